#include "core/KeptEdit.h"

#include "core/AppPaths.h"
#include "core/WorkJournal.h"
#include "platform/FileOps.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace vnk {

QString KeepUnsavedEdit(const QString& project, const QString& title, const QList<QPair<QString, QString>>& boxes,
                        const QString& body, QString* error)
{
    const QString folder = QDir(ProjectFolder(project)).filePath(QStringLiteral("未保存的修改"));
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法建立文件夹：") + QDir::toNativeSeparators(folder);
        return {};
    }
    // A name any file system takes: the title without separators or
    // control characters, cut short.
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString name = QString(title).replace(unsafe, QStringLiteral("_")).trimmed().left(40);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("记录") + name;
    const QString page = QDir(folder).filePath(
        name + QLatin1Char(' ') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hhmmss")) + QStringLiteral(".htm"));
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n")
                       .arg(title.toHtmlEscaped());
    for (const auto& [caption, text] : boxes)
        html += QStringLiteral("<p><b>%1：</b>%2</p>\n").arg(caption.toHtmlEscaped(), text.toHtmlEscaped());
    html += QStringLiteral("<hr>\n") + body + QStringLiteral("\n</body></html>\n");
    if (!atomicWrite(page, html.toUtf8(), error))
        return {};
    // The note after the page: a kill between the two leaves a page untold,
    // never a note naming nothing.
    const auto note = WorkJournal::forKeptEdit(page, title);
    if (!note->isValid()) {
        if (error)
            *error = note->errorString();
        return page; // kept all the same; only the next start's word is missing
    }
    note->keep();
    return page;
}

QString KeptEditText(const QString& title, const QString& page)
{
    return QStringLiteral("程序上次被结束时，正在编辑的记录“%1”有尚未保存的修改，记录没有改变；"
                          "这些修改另存在文件中：\n%2\n可以打开该文件，把需要的内容复制到记录中。")
        .arg(title, QDir::toNativeSeparators(page));
}

} // namespace vnk
