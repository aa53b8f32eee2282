#pragma once
// The import wizard's search of a folder (and its sub-folders) for the files
// of the chosen types, with the file search's wildcard rules: letter case
// aside, "*.htm" also finding ".html" and "*.doc" also ".docx". Only
// regular files are listed (never folders, pipes, sockets or devices);
// folders whose names begin with "." are neither searched nor counted.
#include <QString>
#include <QStringList>
#include <functional>

namespace vnk {

// The patterns of the four file types of the wizard, rows 0 to 3.
QStringList importTypePatterns();

// Adds the files of `dir` that match `pattern` (folder and name) to `files`;
// the number of entries `files` holds then. Matching files whose paths are
// longer than the system allows go to `tooLong`.
int FindFilesInSingleDir(const QString& dir, const QString& pattern, QStringList& files, QStringList* tooLong = nullptr);

// Walks `searchPath` and, through the sub-folders that match `pattern`, the
// tree below it: sub-folders (path with a trailing "/") go to `dirs` when
// `dirsOnly` or `both` holds, files to `files` when `dirsOnly` does not or
// `both` holds. Returns the number of sub-folders found at every depth.
// `keepGoing` is asked before each folder is entered; false stops the walk.
// Sub-folders whose paths are longer than the system allows are not
// entered: they go to `unreachable` (with a trailing "/").
int FindAllFiles(const QString& searchPath, const QString& pattern, QStringList* files, QStringList* dirs,
                 bool dirsOnly, bool both = false, const std::function<bool()>& keepGoing = {},
                 QStringList* unreachable = nullptr);

struct FolderSearchResult {
    int folderCount = 0;  // sub-folders, the chosen folder not counted
    QStringList files;    // each file once
    // Files of the chosen types whose names are not UTF-8 or whose paths are
    // longer than the system allows: they cannot be read by name, so they
    // are reported, not listed (folder + name, a GBK name decoded).
    QStringList unreadable;
    // Folders that cannot be entered, their names not UTF-8 or their paths
    // too long (with a trailing "/"): what they hold is not listed.
    QStringList unreachable;
    bool stopped = false; // nothing listed then
};

// The search with sub-folders: every folder of the tree (the chosen one
// first), each searched for `patterns` in turn. `onFolder` is called before
// each folder, of the tree walk and of the file pass (with the folder of the
// file pass); false stops the search.
FolderSearchResult SearchFolderTree(const QString& folder, const QStringList& patterns,
                                    const std::function<bool(const QString& folder)>& onFolder = {});

} // namespace vnk
