/*
 * Builds the HTML page that stands in for a failed load, picking a reason from the engine's error
 * code and naming the file or the address.
 */
#include "platform/browser/LoadFailurePage.h"

#include <QDir>

namespace vnk {

namespace {
// The engine's network errors met when a local file is asked for.
constexpr int kFileNotFound = -6;
constexpr int kFileTooBig = -8;
constexpr int kAccessDenied = -10;
} // namespace

QString LoadFailurePage(const QUrl& url, int errorCode, const QString& localPath)
{
    const QString file = !localPath.isEmpty() ? localPath : url.isLocalFile() ? url.toLocalFile() : QString();
    const bool local = !file.isEmpty();
    const QString where = local ? QDir::toNativeSeparators(file) : url.toDisplayString();
    QString why;
    switch (errorCode) {
    case kFileNotFound:
        why = local ? QStringLiteral("找不到这个文件，它可能已被移动、改名或删除。") : QStringLiteral("找不到这个页面。");
        break;
    case kAccessDenied:
        why = QStringLiteral("没有读取这个文件的权限。");
        break;
    case kFileTooBig:
        why = QStringLiteral("这个文件太大，无法显示。");
        break;
    default:
        // Codes without their own text are shown by number: -105 reads "错误代码 -105". Zero means no
        // code was given, so no number appears.
        why = errorCode != 0 ? QStringLiteral("页面无法打开（错误代码 %1）。").arg(errorCode)
                             : QStringLiteral("页面无法打开。");
        break;
    }
    // Both inserted texts are HTML-escaped, so a path holding < or & shows as written and cannot
    // add markup.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法显示页面</title>"
                          "<style>body{font-family:sans-serif;font-size:14px;margin:24px;color:#333}"
                          "h1{font-size:18px}p.where{word-break:break-all;color:#666}</style></head><body>"
                          "<h1 id=\"failure\">无法显示页面</h1><p id=\"why\">%1</p><p class=\"where\" id=\"where\">%2</p>"
                          "</body></html>")
        .arg(why.toHtmlEscaped(), where.toHtmlEscaped());
}

} // namespace vnk
