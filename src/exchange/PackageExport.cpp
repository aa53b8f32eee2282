#include "exchange/PackageExport.h"

#include "catalog/CategoryCodes.h"
#include "core/WorkJournal.h"
#include "exchange/cZip.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "records/keys/StoredNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace vnk {

QString exportCondition(const ExportSelection& selection, QVariantList& params)
{
    QString where = subtreeCondition(selection.code, params) + QStringLiteral(" AND ClassID < '98'");
    if (selection.byDate) {
        // Both days whole, whatever the time of day the records carry.
        where += QStringLiteral(" AND substr(TimeEdit, 1, 10) >= ? AND substr(TimeEdit, 1, 10) <= ?");
        params << selection.from.toString(Qt::ISODate) << selection.to.toString(Qt::ISODate);
    }
    return where;
}

qint64 CountExportRecords(Database& db, const ExportSelection& selection)
{
    QVariantList params;
    const QString where = exportCondition(selection, params);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain WHERE ") + where, params).toLongLong();
}

QString PackagePath(const QString& folder, const QString& nodeText)
{
    QString name = nodeText;
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c.unicode() < 32)
            c = QLatin1Char('_');
    return QDir::cleanPath(folder + QLatin1Char('/') + name + QStringLiteral(".ZIP"));
}

StoredFiles::StoredFiles(const QString& folder)
{
    // Links are left out: a package carries the project's own files only.
    // The iterator judges the kind of each entry by its directory entry,
    // without a look at the file: a project may hold tens of thousands.
    for (QDirIterator it(folder, QDir::Files | QDir::NoSymLinks); it.hasNext();) {
        const QString name = it.nextFileInfo().fileName();
        m_names.insert(name.toLower(), name);
    }
}

QStringList ReferencedFiles(const QString& content, const StoredFiles& files)
{
    // A stored name: 17 digits, the point and the extension. The extension
    // may run on into text written right after it, so the longest existing
    // name counts.
    static const QRegularExpression stored(QStringLiteral("[0-9]{17}[.]+[A-Za-z0-9_]+"));
    QStringList found;
    QSet<QString> seen;
    for (auto it = stored.globalMatch(content); it.hasNext();) {
        const QString match = it.next().captured();
        const qsizetype point = match.lastIndexOf(QLatin1Char('.'));
        for (qsizetype end = match.size(); end > point + 1; --end) {
            const QString name = files.find(match.left(end));
            if (name.isEmpty())
                continue;
            if (!seen.contains(name.toLower())) {
                seen.insert(name.toLower());
                found << name;
            }
            break;
        }
    }
    return found;
}

namespace {

// Category names by code, the first row of a code counting.
QHash<QString, QString> categoryNames(Database& db)
{
    QHash<QString, QString> names;
    for (Recordset rs = db.query(QStringLiteral("SELECT ClassID, Category FROM tblCategory ORDER BY rowid")); !rs.eof();
         rs.moveNext()) {
        const QString code = rs.text(QStringLiteral("ClassID"));
        if (!names.contains(code))
            names.insert(code, rs.text(QStringLiteral("Category")));
    }
    return names;
}

QString classRoute(const QHash<QString, QString>& names, const QString& code)
{
    QString route;
    for (int n = 1; n <= code.size() / 2; ++n) {
        const auto it = names.constFind(code.left(2 * n));
        if (it != names.constEnd())
            route += QStringLiteral(" → ") + *it;
    }
    return route;
}

QList<PackageNode> exportedNodes(Database& db, const QString& code)
{
    QVariantList params;
    const QString where = subtreeCondition(code, params);
    QList<PackageNode> nodes;
    for (Recordset rs = db.query(QStringLiteral("SELECT ClassID, Category, TmpPageID, TmpContentID FROM tblCategory WHERE ")
                                     + where + QStringLiteral(" AND ClassID < '98' ORDER BY ClassID, rowid"),
                                 params);
         !rs.eof(); rs.moveNext())
        nodes << PackageNode{rs.text(QStringLiteral("ClassID")), rs.text(QStringLiteral("Category")),
                             rs.text(QStringLiteral("TmpPageID")), rs.text(QStringLiteral("TmpContentID"))};
    return nodes;
}

// The attachment rows of the exported records by record key, each key's in
// the order they were added: read at once rather than a query a record.
QHash<QString, QList<PackageAttachment>> exportedAttachments(Database& db, const QString& where, const QVariantList& params)
{
    QHash<QString, QList<PackageAttachment>> rows;
    for (Recordset a = db.query(QStringLiteral("SELECT ForeignKey, FileName, FileSize, FileType, FileTime, FileTitle,"
                                               " FilePath FROM tblAttachment WHERE ForeignKey IN (SELECT IDKey FROM tblMain WHERE ")
                                    + where + QStringLiteral(") ORDER BY rowid"),
                                params);
         !a.eof(); a.moveNext()) {
        const PackageAttachment row{a.text(QStringLiteral("ForeignKey")), a.text(QStringLiteral("FileName")),
                                    a.text(QStringLiteral("FileSize")),   a.text(QStringLiteral("FileType")),
                                    a.text(QStringLiteral("FileTime")),   a.text(QStringLiteral("FileTitle")),
                                    a.text(QStringLiteral("FilePath"))};
        rows[row.ForeignKey] << row;
    }
    return rows;
}

QString bookMarkText(const QVariant& v)
{
    return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

ExportResult ExportXMLDB(Database& db, const ExportJob& job)
{
    ExportResult result;
    QVariantList params;
    const QString where = exportCondition(job.selection, params);
    const qint64 count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain WHERE ") + where, params).toLongLong();
    if (count == 0) {
        result.status = ExportResult::Empty;
        return result;
    }

    QDir().mkpath(job.workFolder);
    const QString document = QDir(job.workFolder).filePath(QStringLiteral("XMLDB.XML"));
    XmlDbWriter writer;
    if (!writer.open(document)) {
        result.status = ExportResult::DocumentFailed;
        result.detail = DiskFullText(writer.errorString(), job.workFolder);
        return result;
    }
    writer.writeNodes(exportedNodes(db, job.selection.code));
    writer.beginItems();

    const QHash<QString, QString> names = categoryNames(db);
    const QHash<QString, QList<PackageAttachment>> attachments = exportedAttachments(db, where, params);
    const StoredFiles files(job.attachmentFolder);
    QStringList members;
    qint64 number = 0;
    // The records by their numbers, chosen first: chosen by category and
    // then put in order, the whole of their text would be sorted before
    // the first one is read.
    Recordset rs = db.query(QStringLiteral("SELECT IDKey, ClassID, Title, Author, Keywords, Content, Others, Source, Creator,"
                                           " Editor, BookMark, TimeCreate, TimeEdit FROM tblMain WHERE ID IN"
                                           " (SELECT ID FROM tblMain WHERE ")
                                + where + QStringLiteral(") ORDER BY ID"),
                            params);
    for (; !rs.eof(); rs.moveNext()) {
        PackageItem item;
        item.IDKey = rs.text(QStringLiteral("IDKey"));
        item.ClassID = rs.text(QStringLiteral("ClassID"));
        item.ClassName = names.value(item.ClassID);
        item.ClassRoute = classRoute(names, item.ClassID);
        item.Title = rs.text(QStringLiteral("Title"));
        item.Author = rs.text(QStringLiteral("Author"));
        item.Keywords = rs.text(QStringLiteral("Keywords"));
        item.Content = rs.text(QStringLiteral("Content"));
        item.Others = rs.text(QStringLiteral("Others"));
        item.Source = rs.text(QStringLiteral("Source"));
        item.Creator = rs.text(QStringLiteral("Creator"));
        item.Editor = rs.text(QStringLiteral("Editor"));
        item.BookMark = bookMarkText(rs.field(QStringLiteral("BookMark")));
        item.TimeCreate = rs.text(QStringLiteral("TimeCreate"));
        item.TimeEdit = rs.text(QStringLiteral("TimeEdit"));
        members << ReferencedFiles(item.Content, files);

        item.attachments = attachments.value(item.IDKey);
        // A package must import back: a stored name the import refuses (a
        // project made elsewhere) stops the export with its reason.
        for (const PackageAttachment& row : std::as_const(item.attachments)) {
            if (isStoredFileName(row.FileName))
                continue;
            writer.finish();
            QFile::remove(document);
            result.status = ExportResult::DocumentFailed;
            result.detail = QStringLiteral("记录“%1”的附件文件名“%2”无效，这样的数据交换文件无法导入。\n"
                                           "请先删除该附件，再重新添加。")
                                .arg(item.Title, row.FileName);
            return result;
        }
        for (const PackageAttachment& row : std::as_const(item.attachments)) {
            // Only a bare name can name a stored file.
            const QString stored = isPlainName(row.FileName) ? files.find(row.FileName) : QString();
            if (!stored.isEmpty())
                members << stored;
        }
        ++number;
        writer.writeItem(item);
        if ((job.onRecord && !job.onRecord(number, count, item.Title)) || (job.stopped && job.stopped())) {
            writer.finish();
            QFile::remove(document);
            result.status = ExportResult::Stopped;
            return result;
        }
    }
    rs.close();
    result.records = number;
    if (!writer.finish()) {
        QFile::remove(document);
        result.status = ExportResult::DocumentFailed;
        result.detail = DiskFullText(writer.errorString(), job.workFolder);
        return result;
    }

    members << document;
    // The package is written under a name of the job's own beside the
    // target and renamed over it when whole. A note in the work area names
    // that file until then: a start after a kill removes it.
    const QFileInfo target(job.packagePath);
    const QString partial = target.absoluteDir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".vnkpart-")
                                                          + QString::number(QRandomGenerator::global()->generate64(), 36));
    const auto journal = WorkJournal::forPartialFile(partial);
    if (!journal->isValid()) {
        QFile::remove(document);
        result.status = ExportResult::ZipFailed;
        result.detail = journal->errorString();
        return result;
    }
    ZipHooks hooks;
    bool stopped = false;
    if (job.onZip)
        hooks.progress = [&](const QString& message) { stopped = !job.onZip(message) || stopped; };
    hooks.share = job.onZipShare;
    // Asked while each member is written, a block at a time: a stop is heard
    // within the largest member too.
    hooks.stopRequested = [&] { return stopped || (job.stopped && job.stopped()); };
    ZipWriteResult zipped = ZipFiles(job.attachmentFolder, members, partial, hooks);
    QFile::remove(document);
    if (zipped.ok() && hooks.stopRequested())
        zipped = ZipWriteResult{ZipWriteResult::Cancelled, {}, 0};
    QString error;
    if (zipped.ok() && !replaceFile(partial, job.packagePath, &error))
        zipped = ZipWriteResult{ZipWriteResult::WriteFailed, error, 0};
    if (!zipped.ok())
        QFile::remove(partial);
    result.members = zipped.members;
    if (!zipped.ok()) {
        result.status = zipped.status == ZipWriteResult::Cancelled ? ExportResult::Stopped : ExportResult::ZipFailed;
        result.detail = zipped.detail;
    }
    return result;
}

} // namespace vnk
