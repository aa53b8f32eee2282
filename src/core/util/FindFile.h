#pragma once
#include <QFileInfoList>
#include <QString>

namespace vnk {

// Attribute bits as the import code tests them.
enum FileAttributeBits : int {
    vbReadOnly = 1,
    vbHidden = 2,
    vbDirectory = 16,
    vbArchive = 32,
};

// True when `name` matches the wildcard pattern as a Windows file search
// matches it: "*" and "?" without regard to case, "*.*" also for names
// without a point, "*." for names without an extension, "?" matching
// nothing before a point or at the end, and a name that is no 8.3 name also
// matched through its short name, so "*.htm" finds "page.html" and "*.doc"
// finds "report.docx", as the import has always found them.
bool WindowsWildcardMatch(const QString& pattern, const QString& name);

// The short 8.3 name the Windows file system gives a long name (first of
// its kind, "~1"), or the name itself in upper case when it is a valid 8.3
// name already.
QString ShortName83(const QString& name);

// Walks the entries of one folder that match a wildcard pattern, one at a
// time: Find, FileAttributes as needed, then FindNext until it returns the
// empty text. Entries come in name order ("." and ".." first, when they
// match); the listing is taken when Find runs.
// Symbolic links to folders and dangling links are left out, so that a walk
// of a folder tree cannot run in a circle; links to files count as files.
class cFindFile {
public:
    cFindFile() = default;
    ~cFindFile() = default;
    cFindFile(const cFindFile&) = delete;
    cFindFile& operator=(const cFindFile&) = delete;

    // strFile: a folder, a separator ("/" or "\") and the pattern. Returns
    // the first matching name (without the folder), or the empty text. With
    // blnShowError a running search is only replaced when the user agrees,
    // and "nothing found" is reported in a message box.
    QString Find(const QString& strFile, bool blnShowError);
    // The next matching name; the empty text at the end, which closes the
    // search.
    QString FindNext();
    // The attribute bits of the entry returned last; 0 while no search is open.
    int FileAttributes() const;

private:
    void close();

    struct Entry {
        QString name;
        int attributes = 0;
    };
    QList<Entry> m_entries;
    qsizetype m_current = -1; // -1: no search open
};

} // namespace vnk
