/*
 * Unpacks a package archive for import and turns each outcome into a message for the user.
 * UnzipPackage either lists the archive's entries (when no folder is given) or extracts them,
 * asking for a password at most once per call, through the hook or else the dialog. UnzipMessage
 * maps each UnzipResult status to its text. NoArchive is handed to noArchiveText, which looks at
 * the path itself to say why it is not an archive.
 */
#include "exchange/Unzip.h"

#include "platform/FileNames.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>

namespace vnk {

// Returns false when the dialog is cancelled or left empty. `password` is overwritten with the
// dialog's text either way.
bool AskUnzipPassword(QString& password)
{
    bool ok = false;
    password = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Velnomark"),
                                     QStringLiteral("Please Enter The Password!"), QLineEdit::Password, QString(), &ok);
    return ok && !password.isEmpty();
}

UnzipResult UnzipPackage(const QString& archivePath, const QString& extractFolder, const UnzipHooks& hooks)
{
    // With no folder, nothing is written to disk: listZip's result is returned with each entry
    // name appended to `written`, so `written` holds archive names rather than extracted paths.
    if (extractFolder.isEmpty()) {
        QList<ZipEntry> entries;
        UnzipResult r = listZip(archivePath, entries);
        for (const ZipEntry& e : entries)
            r.written << e.name;
        return r;
    }
    UnzipOptions options;
    options.include = hooks.include;
    // Once the user leaves the password empty, the other members of this
    // package are refused without asking again.
    bool skipPassword = false;
    QString known;
    // The first entry that needs a password sets the answer. Every later entry gets the remembered
    // password, or an empty one once the user has refused.
    options.password = [&](const QString&) {
        if (!known.isEmpty() || skipPassword)
            return known;
        // Without a hook, the dialog above is used.
        const auto prompt = hooks.passwordPrompt ? hooks.passwordPrompt : AskUnzipPassword;
        QString answer;
        if (!prompt(answer) || answer.isEmpty())
            skipPassword = true;
        else
            known = answer;
        return known;
    };
    if (hooks.progress)
        options.progress = [&](qint64 done, qint64 total, const QString&) { return hooks.progress(done, total); };
    return extractZip(archivePath, extractFolder, options);
}

namespace {

// Checked in order: empty path, folder, missing, not a regular file, unopenable, and read error on
// the first four bytes. Only then are those bytes compared.
QString noArchiveText(const QString& archivePath)
{
    const QFileInfo info(archivePath);
    if (archivePath.isEmpty())
        return QStringLiteral("找不到数据交换文件，或者它不是 ZIP 文件。");
    const QString shown = QDir::toNativeSeparators(archivePath);
    if (info.isDir())
        return QStringLiteral("这是一个文件夹，不是数据交换文件，不能导入：\n") + shown;
    if (!info.exists())
        return QStringLiteral("找不到数据交换文件，不能导入：\n") + shown;
    if (!info.isFile())
        return QStringLiteral("这不是一个普通文件，不能作为数据交换文件导入：\n") + shown;
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取数据交换文件（%1），不能导入：\n").arg(FileErrorText(file)) + shown;
    const QByteArray start = file.read(4);
    if (start.isEmpty() && file.error() != QFileDevice::NoError)
        return QStringLiteral("无法读取数据交换文件（%1），不能导入：\n").arg(FileErrorText(file)) + shown;
    // An empty file, or one beginning with these four bytes, is called incomplete or damaged. Any
    // other start is called not a ZIP file.
    if (start.isEmpty() || start == QByteArray("PK\x03\x04", 4))
        return QStringLiteral("数据交换文件不完整或已损坏（可能没有下载或复制完），不能导入：\n")
               + QDir::toNativeSeparators(archivePath);
    return QStringLiteral("这个文件不是 ZIP 格式的数据交换文件，不能导入：\n") + QDir::toNativeSeparators(archivePath);
}

} // namespace

QString UnzipMessage(const UnzipResult& r, const QString& archivePath)
{
    const QString entry = r.entry;
    // The reason, in the words the platform gives it.
    const QString reason = r.detail.isEmpty() ? QString() : QStringLiteral("（") + SystemReasonText(r.detail) + QStringLiteral("）");
    // Only BadArchive and WriteFailed append the platform's reason, in full-width parentheses. Ok
    // yields an empty string.
    switch (r.status) {
    case UnzipResult::Ok: return {};
    case UnzipResult::NoArchive: return noArchiveText(archivePath);
    case UnzipResult::BadArchive: return QStringLiteral("数据交换文件已损坏，不能读出：") + entry + reason;
    case UnzipResult::UnsafeName: return QStringLiteral("数据交换文件含有指向目标文件夹以外的文件名，已拒绝导入：") + entry;
    case UnzipResult::Special: return QStringLiteral("数据交换文件含有链接或特殊文件，已拒绝导入：") + entry;
    case UnzipResult::TooLarge: return QStringLiteral("数据交换文件解压后过大（超过 4 GB 或磁盘剩余空间），已拒绝导入。");
    case UnzipResult::Oversized: return QStringLiteral("数据交换文件中的文件超出其声明的大小，已拒绝导入：") + entry;
    case UnzipResult::NeedPassword: return QStringLiteral("没有输入密码，不能解压：") + entry;
    case UnzipResult::WrongPassword: return QStringLiteral("密码错误，不能解压：") + entry;
    case UnzipResult::WriteFailed: return QStringLiteral("不能写入解压的文件：") + entry + reason;
    case UnzipResult::Cancelled: return QStringLiteral("解压已停止。");
    }
    return {};
}

} // namespace vnk
