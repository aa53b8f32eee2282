/*
 * Turns a list of file and folder specs into a zip archive. members() resolves each spec against
 * the base path, walks folder trees when recursion is on, and names each member through
 * storedName(). Zip() first asks for a password and a comment through signals. It then gives the
 * list to writeZip and passes its progress on as the Progress, Share and Cancel signals.
 * ZipFiles() builds a one-off cZip for named files of one folder and connects caller hooks to
 * those signals.
 */
#include "exchange/cZip.h"

#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>

namespace vnk {

cZip::cZip(QObject* parent)
    : QObject(parent)
{
}

QString cZip::storedName(const QString& path) const
{
    if (!m_storeFolderNames)
        return QFileInfo(path).fileName();
    const QString relative = QDir(m_basePath).relativeFilePath(path);
    // A path outside the base keeps its whole path without the root. Example: base /a/b and path
    // /a/c/f.txt give "../c/f.txt", so the member is named "a/c/f.txt".
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        return QDir::cleanPath(path).mid(1); // outside the base: the whole path, less its root
    return relative;
}

void cZip::addTree(const QString& folder, QList<ZipMember>& list) const
{
    // A folder entry ends in '/' and has no source file.
    if (m_storeDirectories && m_storeFolderNames)
        list << ZipMember{storedName(folder) + QLatin1Char('/'), {}};
    for (const QFileInfo& entry : sortedEntries(folder)) {
        // Symbolic links are skipped, to files and folders alike.
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            addTree(entry.filePath(), list);
        else if (entry.isFile())
            list << ZipMember{storedName(entry.filePath()), entry.filePath()};
    }
}

QList<ZipMember> cZip::members() const
{
    QList<ZipMember> list;
    for (const QString& spec : m_fileSpecs) {
        const QString path = QDir::isAbsolutePath(spec) ? spec : QDir(m_basePath).filePath(spec);
        const QFileInfo info(path);
        // A folder spec without recursion, and a path that is neither folder nor file, add
        // nothing.
        if (info.isDir() && m_recurseSubDirs)
            addTree(path, list);
        else if (info.isFile())
            list << ZipMember{storedName(path), path};
    }
    return list;
}

ZipWriteResult cZip::Zip()
{
    ZipWriteOptions options;
    bool cancel = false;
    if (m_encrypt) {
        emit PasswordRequest(options.password, 255, false, cancel);
        options.password = options.password.trimmed();
        // A password that is empty after trimming counts as a cancel; the result names which
        // request stopped the run.
        if (cancel || options.password.isEmpty())
            return {ZipWriteResult::Cancelled, QStringLiteral("password"), 0};
    }
    if (m_addComment) {
        emit CommentRequest(options.comment, cancel);
        options.comment = options.comment.trimmed();
        if (cancel || options.comment.isEmpty())
            return {ZipWriteResult::Cancelled, QStringLiteral("comment"), 0};
    }
    const QList<ZipMember> list = members();
    // The callback runs many times per member; `announced` limits Progress to once per index.
    int announced = -1;
    return writeZip(m_zipFile, list, options, [&](int index, double fraction) {
        const QString name = list.value(index).name;
        if (index != announced) {
            announced = index;
            emit Progress(1, QStringLiteral("  adding: ") + name);
        }
        emit Share(fraction);
        // Asked while a large member is written too: a stop answers at once.
        bool stop = false;
        emit Cancel(name, stop);
        return !stop;
    });
}

ZipWriteResult ZipFiles(const QString& basePath, const QStringList& names, const QString& archivePath,
                        const ZipHooks& hooks)
{
    cZip zip;
    zip.setZipFile(archivePath);
    zip.setBasePath(basePath);
    for (const QString& name : names) {
        // Each name is resolved letter case aside; hidden files and names with no file are left
        // out.
        const QString path = findCaseInsensitive(basePath, name);
        if (QFileInfo(path).isFile() && !QFileInfo(path).isHidden())
            zip.AddFileSpec(path);
    }
    // The lambdas capture hooks by reference, which holds because zip.Zip() runs before this
    // function returns.
    if (hooks.progress)
        QObject::connect(&zip, &cZip::Progress, [&](int, const QString& message) { hooks.progress(message); });
    if (hooks.share)
        QObject::connect(&zip, &cZip::Share, [&](double fraction) { hooks.share(fraction); });
    if (hooks.stopRequested)
        QObject::connect(&zip, &cZip::Cancel, [&](const QString&, bool& stop) { stop = hooks.stopRequested(); });
    return zip.Zip();
}

} // namespace vnk
