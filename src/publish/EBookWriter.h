#pragma once
// Writes the e-book work files into the project folder: the project file,
// the title page, the contents file with one page per record, and the index.
// Runs on any thread: it reads the project through its own connections.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

class QTreeWidgetItem;

namespace vnk {

class Database;

// A node of the category tree as the export found it: "C" the project root,
// "C" + code a category; children in the tree's order.
struct EBookNode {
    QString key;
    QString text;
    std::vector<EBookNode> children;
};
// The node with its whole subtree, taken from the main window's tree.
EBookNode EBookNodeFromTree(const QTreeWidgetItem* item);

struct EBookSource {
    QString workFolder;     // the project folder
    QString databaseFile;   // the project's database
    EBookNode node;         // the exported node
    QString builtInTemplate;
    QString titlePage;      // the e-book's title page
};

struct EBookWriteResult {
    bool ok = false;
    bool stopped = false;
    QString error;
    QStringList files;      // every work file written, names inside the work folder
    int pages = 0;
    qint64 bytes = 0;       // of all the work files
    int searchablePages = 0; // pages with a word the full-text search can find
    QStringList sharedFiles; // the scripts and styles the pages share
};

class EBookWriter {
public:
    // Called after each record page with its log line.
    using PageDone = std::function<void(const QString& logLine)>;
    static EBookWriteResult write(const EBookSource& source, const PageDone& pageDone = {},
                                  const std::atomic_bool* stop = nullptr);
};

// The number of records the export covers: below the node's code, outside
// the transfer category and the recycle bin.
qint64 EBookRecordCount(Database& db, const QString& nodeKey);
// About the bytes of the work files for those records (their texts as
// stored, a little more than the pages take).
qint64 EBookWorkBytes(Database& db, const QString& nodeKey);

} // namespace vnk
