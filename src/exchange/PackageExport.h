#pragma once
// The package export job: the records of a category subtree (or of the
// whole project), optionally only those edited between two days, with the
// stored files they use, as a zip package holding XMLDB.XML.
#include "exchange/XmlDb.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace vnk {

class Database;

struct ExportSelection {
    QString code;        // the category; "" for the whole project
    bool byDate = false; // only records whose TimeEdit lies on a day from `from` to `to`
    QDate from, to;
};

// The records to export: outside the transfer category and the recycle bin.
QString exportCondition(const ExportSelection& selection, QVariantList& params);
qint64 CountExportRecords(Database& db, const ExportSelection& selection);

// Where the package of a node goes: the folder, the node's text (with "/"
// and control characters made "_", so the name stays in the folder) and ".ZIP".
QString PackagePath(const QString& folder, const QString& nodeText);

// The stored files of the attachment folder by their names in lower case.
class StoredFiles {
public:
    explicit StoredFiles(const QString& folder);
    // The name as it stands in the folder, or "" when there is none.
    QString find(const QString& name) const { return m_names.value(name.toLower()); }

private:
    QHash<QString, QString> m_names;
};

// The stored files a record's Content refers to, each once (letter case
// aside) in order of first mention, as their names stand in the folder.
QStringList ReferencedFiles(const QString& content, const StoredFiles& files);

struct ExportJob {
    QString attachmentFolder;
    QString workFolder;  // XMLDB.XML is written here, never among the stored files
    QString packagePath;
    ExportSelection selection;
    // After each record (1-based); false stops the job.
    std::function<bool(qint64 number, qint64 count, const QString& title)> onRecord;
    // While the archive is written; false stops the job.
    std::function<bool(const QString& message)> onZip;
    // The share of the archive written, 0 to 1, a few times a member.
    std::function<void(double fraction)> onZipShare;
    // Asked between records and while each member of the archive is
    // written; true stops the job.
    std::function<bool()> stopped;
};

struct ExportResult {
    enum Status { Ok, Stopped, Empty, DocumentFailed, ZipFailed };
    Status status = Ok;
    QString detail;
    qint64 records = 0;
    int members = 0;
};

// Writes XMLDB.XML and the package. A stopped, failed or killed job leaves
// no package behind (an earlier file at the path stays as it was; what a
// kill leaves is removed at the next start).
ExportResult ExportXMLDB(Database& db, const ExportJob& job);

} // namespace vnk
