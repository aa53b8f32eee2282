#pragma once
// The batch import's records: each document the user ticked becomes one
// record under the import prefix, its title and body from its plain text.
#include "capture/DocumentText.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

namespace vnk {

class Database;
class Transaction;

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

class BatchImporter {
public:
    BatchImporter(Database& db, BatchImportOptions options);
    ~BatchImporter();

    // The category the records go to: a row named after the searched folder
    // unless one with the prefix exists, written with the first record, so
    // that an import stopped or failed before any record leaves no empty
    // category. False with `error` when the prefix is no category code.
    bool prepareCategory(QString* error = nullptr);

    // Writes the record of one document read by ReadDocumentText; its ID,
    // or 0 with `error` set. Rows are committed in groups; commit() ends a
    // group at once.
    qint64 importDocument(const QString& path, const DocumentText& doc, QString* error = nullptr);
    // The same with the title and content ImportedTextOf gave for the document.
    qint64 importText(const QString& path, const ImportedText& imported, QString* error = nullptr);
    void commit();

    const BatchImportOptions& options() const { return m_options; }

private:
    Database& m_db;
    BatchImportOptions m_options;
    QString m_newCategory; // the name of the category still to write, else ""
    std::unique_ptr<Transaction> m_group;
    int m_inGroup = 0;
    QElapsedTimer m_groupAge;
};

} // namespace vnk
