/*
 * Searches folders through the cFindFile enumerator and keeps only what QFileInfo reports as
 * regular files. FindAllFiles lists a folder's entries, then descends into its sub-folders one by
 * one, asking a callback before each. SearchFolderTree uses it only to collect the folder list. It
 * then scans each listed folder on its own for every pattern and reports the entries that
 * undecodableEntryNames returns.
 */
#include "capture/FileSearch.h"

#include "core/util/FindFile.h"
#include "platform/FileOps.h"

#include <QFile>
#include <QFileInfo>

#include <climits>

namespace vnk {

namespace {

QString withSlash(const QString& folder)
{
    // Either separator counts as an ending, so a folder given with a trailing backslash gets no
    // second separator.
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('/');
}

bool isFolder(const cFindFile& find)
{
    // Tests the directory bit of the entry the enumerator is on, so it must be called before the
    // next FindNext.
    return (find.FileAttributes() & vbDirectory) != 0;
}

// A path the system refuses to open, however it is spelt.
bool pathTooLong(const QString& path)
{
    // Compared in encoded bytes, not characters: a name whose characters each take several bytes
    // reaches PATH_MAX with fewer characters.
    return QFile::encodeName(path).size() >= PATH_MAX;
}

// Pipes, sockets and devices are no documents: reading one could wait for ever.
bool isRegularFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

} // namespace

QStringList importTypePatterns()
{
    return {QStringLiteral("*.doc"), QStringLiteral("*.htm"), QStringLiteral("*.rtf"), QStringLiteral("*.txt")};
}

int FindFilesInSingleDir(const QString& dir, const QString& pattern, QStringList& files, QStringList* tooLong)
{
    const QString folder = withSlash(dir);
    cFindFile find;
    for (QString name = find.Find(folder + pattern, false); !name.isEmpty(); name = find.FindNext()) {
        if (isFolder(find))
            continue;
        // The length check comes first, so with a tooLong list a too-long path is reported rather
        // than tested; without one, it is only tested as a regular file.
        if (tooLong && pathTooLong(folder + name))
            tooLong->append(folder + name);
        else if (isRegularFile(folder + name))
            files.append(folder + name);
    }
    // The count includes the entries `files` held before the call, not only those added.
    return int(files.size());
}

int FindAllFiles(const QString& searchPath, const QString& pattern, QStringList* files, QStringList* dirs,
                 bool dirsOnly, bool both, const std::function<bool()>& keepGoing, QStringList* unreachable)
{
    const QString folder = withSlash(searchPath);
    int count = 0;
    QStringList subFolders;
    cFindFile find;
    for (QString name = find.Find(folder + pattern, false); !name.isEmpty(); name = find.FindNext()) {
        // Sub-folders are gathered during the listing and entered only after it ends, so this
        // folder's enumeration is finished before the recursion starts its own.
        if (isFolder(find)) {
            // ".", ".." and every folder whose name begins with a point stay
            // out, and a folder is never a file.
            if (!name.startsWith(QLatin1Char('.')))
                subFolders.append(name);
            continue;
        }
        if ((!dirsOnly || both) && files && isRegularFile(folder + name))
            files->append(folder + name);
    }
    for (const QString& name : subFolders) {
        // The callback is asked before each sub-folder; false skips this level's remaining
        // sub-folders, and the count so far is returned.
        if (keepGoing && !keepGoing())
            break;
        // A too-long sub-folder is neither listed, counted nor entered.
        if (pathTooLong(folder + name + QLatin1Char('/'))) {
            if (unreachable)
                unreachable->append(folder + name + QLatin1Char('/'));
            continue;
        }
        if ((dirsOnly || both) && dirs)
            dirs->append(folder + name + QLatin1Char('/'));
        // Each entered sub-folder counts one plus the sub-folders below it: searching X, which
        // holds A, which holds B, returns 2.
        ++count;
        count += FindAllFiles(folder + name, pattern, files, dirs, dirsOnly, false, keepGoing, unreachable);
    }
    return count;
}

FolderSearchResult SearchFolderTree(const QString& folder, const QStringList& patterns,
                                    const std::function<bool(const QString& folder)>& onFolder)
{
    FolderSearchResult result;
    QStringList folders{folder};
    bool go = true;
    QString current = folder;
    // go latches: once onFolder returns false it is not called again, and every later call gives
    // false. During the walk, current is still the chosen folder, so onFolder receives that folder
    // until the file pass sets current.
    auto keepGoing = [&] {
        go = go && (!onFolder || onFolder(current));
        return go;
    };
    // Walks with "*.*" and dirsOnly set, filling only the folder list, which already starts with
    // the chosen folder.
    result.folderCount =
        FindAllFiles(folder, QStringLiteral("*.*"), nullptr, &folders, true, false, keepGoing, &result.unreachable);
    // Every folder is in the list once, so each is searched without going
    // deeper: a sub-folder whose name matches a pattern is not searched twice.
    for (const QString& f : folders) {
        current = f;
        // !go catches a stop made during the walk before onFolder is asked again; a stop empties
        // files but keeps what unreadable and unreachable gathered.
        if (!go || !keepGoing()) {
            result.stopped = true;
            result.files.clear();
            return result;
        }
        for (const QString& pattern : patterns)
            FindFilesInSingleDir(f, pattern, result.files, &result.unreadable);
        QStringList badFolders;
        for (const QString& name : undecodableEntryNames(f, &badFolders)) {
            if (badFolders.contains(name)) {
                // Hidden folders stay out, as those of readable names do.
                if (!name.startsWith(QLatin1Char('.')))
                    result.unreachable << withSlash(f) + name + QLatin1Char('/');
                continue;
            }
            // A name counts once even when several patterns match it.
            for (const QString& pattern : patterns)
                if (WindowsWildcardMatch(pattern, name)) {
                    result.unreadable << withSlash(f) + name;
                    break;
                }
        }
    }
    // Only unreachable is sorted; files and unreadable stay in search order.
    result.unreachable.sort();
    return result;
}

} // namespace vnk
