#pragma once
// The batch import's records: each document the user ticked becomes one
// record under the import prefix, its title and body from its plain text.
#include "capture/DocumentText.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vnk {

class Database;
class Transaction;
class WorkJournal;

// Where a record's title comes from (the wizard's options 1 to 3).
enum class TitleSource {
    DocumentTitle = 1, // the document's own title, else its first line
    FirstLine = 2,     // its first line
    FileName = 3,      // the file's name without its extension
};

struct BatchImportOptions {
    QString prefix;            // the category code the records get
    QString rootFolder;        // the folder searched
    TitleSource titleSource = TitleSource::DocumentTitle;
    bool keepAsAttachment = true; // each document stored as its record's attachment
    QString userName;
    QString attachmentFolder;  // the project's
};

// The title and the content a document gives under `source`: the body as
// HTML that shows its lines; a title that comes out empty is the file's name.
struct ImportedText {
    QString title;
    QString content;
};
ImportedText ImportedTextOf(const QString& path, const DocumentText& doc, TitleSource source);

// One document made ready for its record beside the window: its title and
// body and, when it is kept as an attachment, a whole copy of the file in
// the attachment folder under the temporary name of its stored name.
struct PreparedDocument {
    DocumentText doc;       // ok, error and converterMissing as read
    ImportedText imported;  // when doc.ok
    QString storedName;     // the name the copy takes once its row is committed
    QString partPath;       // the copy under its temporary name, "" when none was made
    QString attachError;    // why no copy was made
};

// Reads the document at `path` and, with a `storedName`, copies it to its
// part in `attachmentFolder`. Runs on any thread; `stopped` is asked between
// shares of the copy (a stopped copy leaves nothing), `progress` told.
PreparedDocument PrepareDocument(const QString& path, TitleSource titles, const QString& attachmentFolder,
                                 const QString& storedName, const std::function<bool()>& stopped = {},
                                 const std::function<void(qint64 done, qint64 total)>& progress = {});

class BatchImporter {
public:
    BatchImporter(Database& db, BatchImportOptions options);
    ~BatchImporter();

    // The category the records go to: a row named after the searched folder
    // unless one with the prefix exists, written with the first record, so
    // that an import stopped or failed before any record leaves no empty
    // category. False with `error` when the prefix is no category code or
    // the import's note cannot be written: while the importer lives, a note
    // in the work area tells the next start, should the program be killed,
    // what the cut import kept.
    bool prepareCategory(QString* error = nullptr);
    // What the import kept so far, in words for a stop: the folder, the
    // records and the category.
    QString keptText() const;

    // Writes the record of one document read by ReadDocumentText; its ID,
    // or 0 with `error` set. Rows are committed in groups; commit() ends a
    // group at once.
    qint64 importDocument(const QString& path, const DocumentText& doc, QString* error = nullptr);
    // The same with the title and content ImportedTextOf gave for the document.
    qint64 importText(const QString& path, const ImportedText& imported, QString* error = nullptr);

    // A new stored name for the copy of the document at `path`, "" when the
    // documents are not kept as attachments. No file has it or its part,
    // so no copy of the open group has it either.
    QString reserveStoredName(const QString& path);
    // Writes the record of a document PrepareDocument made ready, and the
    // row of its copy; the copy takes its stored name when the group is
    // committed. A record whose copy is missing or cannot be filed is
    // noted in recordsWithoutFile(). Its ID, or 0 with `error` set (its
    // copy removed).
    qint64 importPrepared(const QString& path, PreparedDocument& prepared, QString* error = nullptr);

    // Commits the group; the copies of its rows take their stored names.
    // False when the group could not be committed: its rows and copies are gone.
    bool commit();

    // Records imported without their attachment: "title（file）：why" each.
    const QStringList& recordsWithoutFile() const { return m_withoutFile; }
    // Documents whose records were lost because their group failed to commit.
    int lostInCommit() const { return m_lostInCommit; }
    // The same documents named: "file：why" each.
    const QStringList& lostDocuments() const { return m_lostDocuments; }

    // Where a test stops the job to see what a kill there leaves.
    enum class Step { CopyMade, RowsWritten, GroupCommitted };
    std::function<void(Step)> stepHook;

    const BatchImportOptions& options() const { return m_options; }

private:
    Database& m_db;
    BatchImportOptions m_options;
    QString m_newCategory; // the name of the category still to write, else ""
    std::unique_ptr<WorkJournal> m_note;
    qint64 m_recordsBefore = 0; // the category's records before the import
    std::unique_ptr<Transaction> m_group;
    int m_inGroup = 0;
    struct Part {
        QString partPath;
        QString storedName;
    };
    QList<Part> m_parts; // copies of the open group's rows
    QStringList m_withoutFile;
    int m_lostInCommit = 0;
    QStringList m_groupDocuments; // the documents of the open group's rows
    QStringList m_lostDocuments;
    qsizetype m_withoutFileBefore = 0; // recordsWithoutFile() when the group began
    QElapsedTimer m_groupAge;
};

} // namespace vnk
