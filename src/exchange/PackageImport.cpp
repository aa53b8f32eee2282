#include "exchange/PackageImport.h"

#include "catalog/CategoryCodes.h"
#include "exchange/Unzip.h"
#include "platform/Database.h"
#include "platform/DateText.h"
#include "platform/FileOps.h"
#include "records/keys/RecordKeys.h"
#include "records/keys/StoredNames.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <future>

namespace vnk {

QString ReRootedCode(const QString& oldCode, const QString& rootCode, const QString& containerCode)
{
    const qsizetype n = std::clamp<qsizetype>(oldCode.size() - rootCode.size() + 2, 0, oldCode.size());
    return containerCode + oldCode.right(n);
}

bool isTemplateKey(const QString& text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{6})?")));
    return form.match(text).hasMatch();
}

QDateTime ParsePackageDate(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt = parseDateTimeText(t);
    // The Chinese Windows forms without leading zeros; a time alone stands
    // on the zero date.
    for (const QString& form : {QStringLiteral("yyyy-M-d H:mm:ss"), QStringLiteral("yyyy-M-d")})
        if (!dt.isValid())
            dt = QDateTime::fromString(t, form);
    if (const QTime time = QTime::fromString(t, QStringLiteral("H:mm:ss")); !dt.isValid() && time.isValid())
        dt = QDateTime(QDate(1899, 12, 30), time);
    return dt;
}

namespace {

QString quoted(const QString& value)
{
    return QStringLiteral("“") + value + QStringLiteral("”");
}

// What a package must hold before anything of it is stored: every value
// that names a row, a file or a page of the project is checked.
class PackageCheck {
public:
    PackageCheck(const QString& containerCode, QHash<QString, QString> attachmentOwners)
        : m_container(containerCode), m_owners(std::move(attachmentOwners))
    {
    }

    QList<PackageNode> nodes;
    qint64 items = 0;
    QString problem;

    QString root() const { return nodes.isEmpty() ? QString() : nodes.first().ClassID; }

    bool node(const PackageNode& n)
    {
        if (!isValidClassId(n.ClassID))
            return fail(QStringLiteral("分类代码 ") + quoted(n.ClassID) + QStringLiteral(" 无效。"));
        if (!isTemplateKey(n.TmpPageID) || !isTemplateKey(n.TmpContentID))
            return fail(QStringLiteral("分类 ") + quoted(n.Category) + QStringLiteral(" 的模板编号无效。"));
        nodes << n;
        m_nodeCodes.insert(n.ClassID);
        return codeFits(n.ClassID);
    }

    bool item(const PackageItem& it)
    {
        ++items;
        if (!isRecordKey(it.IDKey))
            return fail(QStringLiteral("记录编号 ") + quoted(it.IDKey) + QStringLiteral(" 不是 17 位数字。"));
        // An item of a category the package does not carry (or of none)
        // goes into the container itself.
        if ((!it.ClassID.isEmpty() && !isValidClassId(it.ClassID))
            || (m_nodeCodes.contains(it.ClassID) && !codeFits(it.ClassID)))
            return fail(QStringLiteral("记录 ") + quoted(it.Title) + QStringLiteral(" 的分类代码 ") + quoted(it.ClassID)
                        + QStringLiteral(" 无效。"));
        static const QStringList marks = {QString(), QStringLiteral("True"), QStringLiteral("False"),
                                          QStringLiteral("-1"), QStringLiteral("0")};
        if (!marks.contains(it.BookMark, Qt::CaseInsensitive))
            return fail(QStringLiteral("记录 ") + quoted(it.Title) + QStringLiteral(" 的书签值 ") + quoted(it.BookMark)
                        + QStringLiteral(" 无效。"));
        for (const QString& date : {it.TimeCreate, it.TimeEdit})
            if (!date.trimmed().isEmpty() && !ParsePackageDate(date).isValid())
                return fail(QStringLiteral("记录 ") + quoted(it.Title) + QStringLiteral(" 的日期 ") + quoted(date)
                            + QStringLiteral(" 无效。"));
        for (const PackageAttachment& a : it.attachments) {
            if (!isStoredFileName(a.FileName))
                return fail(QStringLiteral("附件文件名 ") + quoted(a.FileName) + QStringLiteral(" 无效。"));
            if (a.ForeignKey != it.IDKey)
                return fail(QStringLiteral("附件 ") + quoted(a.FileName) + QStringLiteral(" 不属于它所在的记录。"));
            // A stored file belongs to one record: the package may not take
            // over another record's attachment.
            const QString owner = m_owners.value(a.FileName.toLower(), it.IDKey);
            if (owner != it.IDKey)
                return fail(QStringLiteral("附件 ") + quoted(a.FileName) + QStringLiteral(" 已属于另一条记录。"));
            m_owners.insert(a.FileName.toLower(), it.IDKey);
        }
        return true;
    }

private:
    bool codeFits(const QString& code)
    {
        // Codes are checked against the root once it is known: the first Node.
        if (ReRootedCode(code, root(), m_container).size() > kMaxClassIdLength)
            return fail(QStringLiteral("分类层次太深，不能放到所选分类之下。"));
        return true;
    }
    bool fail(const QString& why)
    {
        problem = why;
        return false;
    }

    QString m_container;
    QHash<QString, QString> m_owners;
    QSet<QString> m_nodeCodes;
};

// The owners of the project's attachment rows, by file name in lower case.
QHash<QString, QString> attachmentOwners(Database& db, QHash<QString, qint64>* rowids = nullptr)
{
    QHash<QString, QString> owners;
    for (Recordset rs = db.query(QStringLiteral("SELECT rowid, FileName, ForeignKey FROM tblAttachment ORDER BY rowid"));
         !rs.eof(); rs.moveNext()) {
        const QString name = rs.text(QStringLiteral("FileName")).toLower();
        if (owners.contains(name))
            continue;
        owners.insert(name, rs.text(QStringLiteral("ForeignKey")));
        if (rowids)
            rowids->insert(name, rs.field(0).toLongLong());
    }
    return owners;
}

QVariant storedDate(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QVariant();
    return dateTimeText(ParsePackageDate(text));
}

int bookMarkValue(const QString& text)
{
    return text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("-1") ? -1 : 0;
}

class Writer {
public:
    Writer(Database& db, const QList<PackageNode>& nodes, const QString& container)
        : m_db(db), m_root(nodes.isEmpty() ? QString() : nodes.first().ClassID), m_container(container)
    {
        for (const PackageNode& n : nodes)
            m_nodeCodes.insert(n.ClassID);
        attachmentOwners(db, &m_rowids);
    }

    bool category(const PackageNode& n)
    {
        const QString code = ReRootedCode(n.ClassID, m_root, m_container);
        if (m_codes.contains(code))
            return true; // one row per code
        m_codes.insert(code);
        return m_db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?,?,?,?)"),
                            {code, n.Category, n.TmpPageID, n.TmpContentID});
    }

    bool container(const QString& name)
    {
        return m_db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?,?,'','')"),
                            {m_container, name});
    }

    bool item(const PackageItem& it)
    {
        // Only the package's own categories have a place below the container;
        // an item of any other goes into the container itself.
        const QString reRooted =
            m_nodeCodes.contains(it.ClassID) ? ReRootedCode(it.ClassID, m_root, m_container) : m_container;
        const QVariant id = m_db.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = ? ORDER BY ID LIMIT 1"), {it.IDKey});
        const QVariantList values = {it.Title,  it.Author, it.Keywords, it.Content,
                                     it.Others, it.Source, it.Creator,  it.Editor,
                                     bookMarkValue(it.BookMark), storedDate(it.TimeCreate), storedDate(it.TimeEdit)};
        bool ok = false;
        if (id.isValid()) {
            // A record the project has already moves into the imported copy.
            ok = m_db.execute(QStringLiteral("UPDATE tblMain SET Title=?, Author=?, Keywords=?, Content=?, Others=?, Source=?,"
                                             " Creator=?, Editor=?, BookMark=?, TimeCreate=?, TimeEdit=?, ClassID=? WHERE ID=?"),
                              values + QVariantList{reRooted, id});
        } else {
            // A new record stays in a category of the project that has its
            // old code and name.
            const bool known = hasCategory(it.ClassID, it.ClassName);
            ok = m_db.execute(QStringLiteral("INSERT INTO tblMain (Title, Author, Keywords, Content, Others, Source, Creator,"
                                             " Editor, BookMark, TimeCreate, TimeEdit, ClassID, IDKey)"
                                             " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                              values + QVariantList{known ? it.ClassID : reRooted, it.IDKey});
        }
        for (const PackageAttachment& a : it.attachments)
            ok = ok && attachment(a);
        return ok;
    }

private:
    // The categories do not change while the records go in: each code and
    // name is looked up once.
    bool hasCategory(const QString& code, const QString& name)
    {
        const QString key = code + QLatin1Char('\n') + name;
        const auto it = m_known.constFind(key);
        if (it != m_known.constEnd())
            return *it;
        const bool found = m_db.scalar(QStringLiteral("SELECT 1 FROM tblCategory WHERE ClassID = ? AND Category = ?"
                                                      " COLLATE NOCASE LIMIT 1"),
                                       {code, name})
                               .isValid();
        m_known.insert(key, found);
        return found;
    }

    bool attachment(const PackageAttachment& a)
    {
        const QVariantList values = {a.ForeignKey, a.FileName, a.FileSize, a.FileType, a.FileTime, a.FileTitle, a.FilePath};
        const QString key = a.FileName.toLower();
        const auto it = m_rowids.constFind(key);
        if (it != m_rowids.constEnd())
            return m_db.execute(QStringLiteral("UPDATE tblAttachment SET ForeignKey=?, FileName=?, FileSize=?, FileType=?,"
                                               " FileTime=?, FileTitle=?, FilePath=? WHERE rowid=?"),
                                values + QVariantList{*it});
        if (!m_db.execute(QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName, FileSize, FileType, FileTime,"
                                         " FileTitle, FilePath) VALUES (?,?,?,?,?,?,?)"),
                          values))
            return false;
        m_rowids.insert(key, m_db.lastInsertId());
        return true;
    }

    Database& m_db;
    QString m_root, m_container;
    QSet<QString> m_codes;
    QSet<QString> m_nodeCodes;
    QHash<QString, qint64> m_rowids;
    QHash<QString, bool> m_known;
};

ImportResult failed(ImportResult::Status status, const QString& message)
{
    ImportResult r;
    r.status = status;
    r.message = message;
    return r;
}

// The document's name in the package, letter case aside.
bool isDocumentName(const QString& entry)
{
    return entry.compare(QStringLiteral("XMLDB.XML"), Qt::CaseInsensitive) == 0;
}

QString stoppedText()
{
    return QStringLiteral("导入作业已停止，项目没有任何改变。");
}

// Why the document was not taken in, as the user reads it.
QString unreadableText(const XmlDbReader& reader)
{
    const QString why = reader.errorString();
    return QStringLiteral("不能读取 XMLDB.XML 文件，没有导入任何内容。") + (why.isEmpty() ? QString() : QLatin1Char('\n') + why);
}

// Moves the package's stored files into the attachment folder, replacing
// files of the same name. Anything else the package holds stays behind.
QStringList moveFilesIn(const QString& from, const QString& to)
{
    QStringList notMoved;
    QDir().mkpath(to);
    for (const QFileInfo& f : sortedEntries(from, QDir::Files | QDir::Hidden | QDir::System)) {
        if (f.isSymLink() || !isStoredFileName(f.fileName()))
            continue;
        const QString target = QDir(to).filePath(f.fileName());
        if (QFileInfo(target).isSymLink() || QFileInfo(target).isFile())
            QFile::remove(target);
        if (!QFile::rename(f.filePath(), target))
            notMoved << f.fileName();
    }
    return notMoved;
}

} // namespace

ImportResult ImportPackage(Database& db, const ImportJob& job)
{
    // Whatever an earlier job left in the work folder is never read.
    removeRecursive(job.workFolder);
    QDir().mkpath(job.workFolder);
    if (!isValidClassId(job.containerCode))
        return failed(ImportResult::NoContainer, QStringLiteral("所选分类的子分类已满（100 个），不能再导入数据。"));

    // The document comes out first; the other members come out beside the
    // reading of it and the writing of the rows. A package that asks for a
    // password comes out whole first, so that it asks once.
    QList<ZipEntry> entries;
    listZip(job.packagePath, entries);
    const bool beside = std::none_of(entries.cbegin(), entries.cend(), [](const ZipEntry& e) { return e.encrypted; });
    UnzipHooks hooks;
    hooks.progress = job.onUnzip;
    hooks.passwordPrompt = job.passwordPrompt;
    if (beside)
        hooks.include = isDocumentName;
    const UnzipResult unzipped = UnzipPackage(job.packagePath, job.workFolder, hooks);
    if (!unzipped.ok()) {
        emptyFolder(job.workFolder);
        return failed(unzipped.status == UnzipResult::Cancelled ? ImportResult::Stopped : ImportResult::UnzipFailed,
                      UnzipMessage(unzipped));
    }
    struct Cleanup {
        QString folder;
        ~Cleanup() { emptyFolder(folder); }
    } cleanup{job.workFolder};
    // The rest shows on the progress bar until the records are counted; a
    // job that ends early tells it to stop, and waits for it before the
    // folder is emptied.
    std::atomic<bool> counted{false}, abandoned{false};
    std::future<UnzipResult> rest;
    if (beside)
        rest = std::async(std::launch::async, [&job, &counted, &abandoned] {
            UnzipHooks h;
            h.include = [](const QString& entry) { return !isDocumentName(entry); };
            h.progress = [&](qint64 done, qint64 total) {
                if (abandoned || (job.stopped && job.stopped()))
                    return false;
                return counted || !job.onUnzip || job.onUnzip(done, total);
            };
            return UnzipPackage(job.packagePath, job.workFolder, h);
        });
    struct Abandon {
        std::atomic<bool>& flag;
        ~Abandon() { flag = true; }
    } abandon{abandoned};

    const QString document = findCaseInsensitive(job.workFolder, QStringLiteral("XMLDB.XML"));
    if (!QFileInfo(document).isFile())
        return failed(ImportResult::NoDocument, QStringLiteral("数据交换文件中没有 XMLDB.XML 文件，不能导入。"));

    // First reading: every value is checked, nothing is stored.
    const bool keep = QFileInfo(document).size() <= job.keptDocumentBytes;
    QList<PackageItem> kept;
    PackageCheck check(job.containerCode, attachmentOwners(db));
    XmlDbReader reader;
    bool halted = false;
    const bool readable = reader.read(
        document, [&](const PackageNode& n) { return check.node(n); },
        [&](const PackageItem& it) {
            if (job.stopped && job.stopped()) {
                halted = true;
                return false;
            }
            if (keep)
                kept << it;
            return check.item(it);
        });
    if (halted)
        return failed(ImportResult::Stopped, stoppedText());
    if (!check.problem.isEmpty())
        return failed(ImportResult::Invalid, QStringLiteral("数据交换文件中的数据无效，没有导入任何内容。\n") + check.problem);
    if (!readable)
        return failed(ImportResult::Unreadable, unreadableText(reader));
    counted = true;
    if (job.onCount)
        job.onCount(check.items);

    // Second step: the rows, in one transaction.
    Transaction transaction(db);
    if (!transaction.ok())
        return failed(ImportResult::DatabaseFailed, db.lastError());
    Writer writer(db, check.nodes, job.containerCode);
    ImportResult result;
    for (const PackageNode& n : check.nodes) {
        if (!writer.category(n))
            return failed(ImportResult::DatabaseFailed, db.lastError());
        ++result.categories;
    }
    if (!writer.container(job.containerName))
        return failed(ImportResult::DatabaseFailed, db.lastError());

    bool stopped = false, dbFailed = false;
    const auto store = [&](const PackageItem& it) {
        if (!writer.item(it)) {
            dbFailed = true;
            return false;
        }
        ++result.records;
        stopped = job.onItem && !job.onItem(result.records, check.items, it.Title);
        return !stopped;
    };
    bool complete = true;
    if (keep) {
        for (const PackageItem& it : std::as_const(kept))
            if (!store(it))
                break;
    } else {
        complete = reader.read(document, {}, store);
    }
    if (dbFailed)
        return failed(ImportResult::DatabaseFailed, db.lastError());
    if (stopped)
        return failed(ImportResult::Stopped, stoppedText());
    if (!complete)
        return failed(ImportResult::Unreadable, unreadableText(reader));
    if (rest.valid()) {
        const UnzipResult r = rest.get();
        if (r.status == UnzipResult::Cancelled)
            return failed(ImportResult::Stopped, stoppedText());
        if (!r.ok())
            return failed(ImportResult::UnzipFailed, UnzipMessage(r));
    }
    if (!transaction.commit())
        return failed(ImportResult::DatabaseFailed, db.lastError());

    result.filesNotMoved = moveFilesIn(job.workFolder, job.attachmentFolder);
    return result;
}

} // namespace vnk
