#include "exchange/PackageImport.h"

#include "catalog/CategoryCodes.h"
#include "core/AppPaths.h"
#include "core/RemoveLater.h"
#include "core/WorkJournal.h"
#include "exchange/Unzip.h"
#include "platform/Database.h"
#include "platform/DateText.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/ReadAhead.h"
#include "platform/WriteBehind.h"
#include "platform/zip/ZipReader.h"
#include "records/html/StyleScope.h"
#include "records/keys/RecordKeys.h"
#include "records/keys/StoredNames.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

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
            if (!isStoredDateText(date) && !date.trimmed().isEmpty() && !ParsePackageDate(date).isValid())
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

// The project's attachment rows by file name in lower case: the record
// each belongs to and the row itself (the first of a name). Read once a job:
// the check and each writing take their own copies.
struct ProjectAttachments {
    QHash<QString, QString> owners;
    QHash<QString, qint64> rowids;
};

ProjectAttachments projectAttachments(Database& db)
{
    ProjectAttachments a;
    for (Recordset rs = db.query(QStringLiteral("SELECT rowid, FileName, ForeignKey FROM tblAttachment ORDER BY rowid"));
         !rs.eof(); rs.moveNext()) {
        const QString name = rs.field(1).toString().toLower();
        if (a.owners.contains(name))
            continue;
        a.owners.insert(name, rs.field(2).toString());
        a.rowids.insert(name, rs.field(0).toLongLong());
    }
    return a;
}

// A package date as the database stores it; null for an empty one. The
// stored form itself is taken as it stands once its day and time are real:
// two dates a record go through here, and a QDateTime in local time looks
// up the time zone each time.
QVariant storedDate(const QString& text)
{
    if (isStoredDateText(text))
        return text;
    if (text.trimmed().isEmpty())
        return QVariant();
    return dateTimeText(ParsePackageDate(text));
}

int bookMarkValue(const QString& text)
{
    return text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("-1") ? -1 : 0;
}

// An item with the values its row stores, ?1 to ?11 of the statements
// below: a package made elsewhere may carry a page's own styles, which style
// the record alone, and the texts go in as UTF-8. Made where the item is
// read, beside the writing of the items before it, so that the writing only
// binds them.
struct StoredItem {
    PackageItem item; // its content is in `values` alone
    QVariantList values;
};

StoredItem storedItem(PackageItem it)
{
    StoredItem s;
    s.values = {Utf8Value(it.Title),  Utf8Value(it.Author), Utf8Value(it.Keywords), Utf8Value(ScopeOwnStyles(it.Content)),
                Utf8Value(it.Others), Utf8Value(it.Source), Utf8Value(it.Creator),  Utf8Value(it.Editor),
                bookMarkValue(it.BookMark), storedDate(it.TimeCreate), storedDate(it.TimeEdit)};
    it.Content.clear();
    s.item = std::move(it);
    return s;
}

// A stored row whose values are an item's, bound as ?1 to ?11.
const QString kSameValues = QStringLiteral("Title IS ?1 AND Author IS ?2 AND Keywords IS ?3 AND Content IS ?4"
                                           " AND Others IS ?5 AND Source IS ?6 AND Creator IS ?7 AND Editor IS ?8"
                                           " AND BookMark IS ?9 AND TimeCreate IS ?10 AND TimeEdit IS ?11");

// Writes the rows of a package's categories and of its items, each item as
// storedItem() made it.
class Writer {
public:
    Writer(Database& db, const QList<PackageNode>& nodes, const QString& container, QHash<QString, qint64> attachmentRows)
        : m_db(db), m_root(nodes.isEmpty() ? QString() : nodes.first().ClassID), m_container(container),
          m_rowids(std::move(attachmentRows))
    {
        for (const PackageNode& n : nodes)
            m_nodeCodes.insert(n.ClassID);
    }

    bool category(const PackageNode& n)
    {
        const QString code = ReRootedCode(n.ClassID, m_root, m_container);
        if (m_codes.contains(code))
            return true; // one row per code
        m_codes.insert(code);
        return m_addCategory.execute({code, n.Category, n.TmpPageID, n.TmpContentID});
    }

    bool container(const QString& name)
    {
        return m_addCategory.execute({m_container, name, QStringLiteral(""), QStringLiteral("")});
    }

    bool item(const StoredItem& stored)
    {
        const PackageItem& it = stored.item;
        // Only the package's own categories have a place below the container;
        // an item of any other goes into the container itself.
        const QString reRooted =
            m_nodeCodes.contains(it.ClassID) ? ReRootedCode(it.ClassID, m_root, m_container) : m_container;
        const QVariant id = m_findRecord.scalar({it.IDKey});
        QVariantList values = stored.values;
        bool ok = false;
        if (id.isValid()) {
            keepReplacedPages();
            // A record the project has already moves into the imported copy.
            // Most often it holds the package's values already: one statement
            // then moves it, reading the row once; else one writes it whole.
            values << reRooted << id;
            ok = m_moveRecord.execute(values) && (m_db.changes() > 0 || m_updateRecord.execute(values));
        } else {
            // A new record stays in a category of the project that has its
            // old code and name.
            values << (hasCategory(it.ClassID, it.ClassName) ? it.ClassID : reRooted) << it.IDKey;
            ok = m_addRecord.execute(values);
        }
        for (const PackageAttachment& a : it.attachments)
            ok = ok && attachment(a);
        return ok;
    }

private:
    // A row replaced in place changes a page the file has, which the
    // journal must hold, and have on the disk, before the page is written
    // back. With the usual cache those pages went back a few at a time, each
    // time after two syncs of the journal, and the rows' pages read to
    // compare were read again. Once a package turns out to replace rows, the
    // cache holds more of them (a few syncs in all), and the journal's pages
    // go to the disk beside the writing, as the file's own do, so that each
    // sync finds little left to write. A new row's page needs no journal: an
    // import of new records keeps the usual cache.
    void keepReplacedPages()
    {
        if (m_replacing)
            return;
        m_replacing = true;
        m_db.execute(QStringLiteral("PRAGMA cache_size = -8192")); // KiB
        m_journalBehind.emplace(m_db.path() + QStringLiteral("-journal"));
    }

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
        QVariantList values = {a.ForeignKey, a.FileName, a.FileSize, a.FileType, a.FileTime, a.FileTitle, a.FilePath};
        const QString key = a.FileName.toLower();
        const auto it = m_rowids.constFind(key);
        if (it != m_rowids.constEnd())
            return m_updateAttachment.execute(values << *it);
        if (!m_addAttachment.execute(values))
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
    bool m_replacing = false;
    std::optional<WriteBehind> m_journalBehind;
    // Each row of a package goes in by one of these.
    Statement m_addCategory{m_db, QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID)"
                                                 " VALUES (?,?,?,?)")};
    Statement m_findRecord{m_db, QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = ? ORDER BY ID LIMIT 1")};
    // A row that holds the package's values (?1 to ?11) only moves to ?12:
    // the statement sets its category alone, so that only the index entries
    // that hold the category move. Any other row is written whole, once.
    Statement m_moveRecord{m_db, QStringLiteral("UPDATE tblMain SET ClassID=?12 WHERE ID=?13 AND ClassID IS NOT ?12 AND ")
                                     + kSameValues};
    Statement m_updateRecord{m_db, QStringLiteral("UPDATE tblMain SET Title=?1, Author=?2, Keywords=?3, Content=?4,"
                                                  " Others=?5, Source=?6, Creator=?7, Editor=?8, BookMark=?9,"
                                                  " TimeCreate=?10, TimeEdit=?11, ClassID=?12 WHERE ID=?13"
                                                  " AND NOT (ClassID IS ?12 AND ")
                                   + kSameValues + QLatin1Char(')')};
    Statement m_addRecord{m_db, QStringLiteral("INSERT INTO tblMain (Title, Author, Keywords, Content, Others, Source,"
                                               " Creator, Editor, BookMark, TimeCreate, TimeEdit, ClassID, IDKey)"
                                               " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")};
    // A row that already holds these values is not written again.
    Statement m_updateAttachment{m_db, QStringLiteral("UPDATE tblAttachment SET ForeignKey=?1, FileName=?2, FileSize=?3,"
                                                      " FileType=?4, FileTime=?5, FileTitle=?6, FilePath=?7 WHERE rowid=?8"
                                                      " AND NOT (ForeignKey IS ?1 AND FileName IS ?2 AND FileSize IS ?3"
                                                      " AND FileType IS ?4 AND FileTime IS ?5 AND FileTitle IS ?6"
                                                      " AND FilePath IS ?7)")};
    Statement m_addAttachment{m_db, QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName, FileSize, FileType,"
                                                   " FileTime, FileTitle, FilePath) VALUES (?,?,?,?,?,?,?)")};
};

ImportResult failed(ImportResult::Status status, const QString& message)
{
    ImportResult r;
    r.status = status;
    r.message = message;
    return r;
}

// The project database refused a write: the transaction goes back whole.
ImportResult databaseFailed(const Database& db)
{
    return failed(ImportResult::DatabaseFailed,
                  QStringLiteral("无法写入项目数据库，没有导入任何内容。\n") + db.lastError());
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

// Moves the package's stored files into `staged`, a folder of the job's own
// inside the attachment folder, where they wait for the commit that names
// them. Anything else the package holds stays behind. False (and `failedName`
// set) when one could not be moved, or `stopped` answered true.
bool stageFiles(const QString& from, const QString& staged, const std::function<bool()>& stopped,
                const std::function<void(qint64, qint64)>& progress, QString& failedName)
{
    QFileInfoList files;
    for (const QFileInfo& f : sortedEntries(from, QDir::Files | QDir::Hidden | QDir::System))
        if (!f.isSymLink() && isStoredFileName(f.fileName()))
            files << f;
    qint64 done = 0;
    for (const QFileInfo& f : std::as_const(files)) {
        if (stopped && stopped())
            return false;
        if (!QFile::rename(f.filePath(), QDir(staged).filePath(f.fileName()))) {
            failedName = f.fileName();
            return false;
        }
        if (progress && (++done % 64 == 0 || done == files.size()))
            progress(done, files.size());
    }
    return true;
}

// The checked items on their way from the reading to the writing. The
// reader waits while it is full, until the writer has taken half; either
// side may give up, and the other then stops waiting. Each side wakes the
// other only where it may be waiting (an empty queue, a queue taken down to
// half): a wake-up for every item costs both threads a switch each time.
class ItemQueue {
public:
    // The reader's side. The nodes read so far go with the first item.
    bool push(StoredItem item, const QList<PackageNode>& nodes)
    {
        std::unique_lock lock(m_mutex);
        if (m_items.size() >= kRoom)
            m_space.wait(lock, [this] { return m_items.size() <= kRoom / 2 || m_abandoned; });
        if (m_abandoned)
            return false;
        if (!m_started)
            m_nodes = nodes;
        m_started = true;
        m_items.push_back(std::move(item));
        if (m_items.size() == 1)
            m_ready.notify_one();
        return true;
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_one();
    }
    bool started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    bool abandoned()
    {
        std::lock_guard lock(m_mutex);
        return m_abandoned;
    }

    // The writer's side.
    enum Take { Taken, Waiting, Closed };
    // The next item, or Waiting after a tenth of a second without one, so
    // that the writer can look for a stop.
    Take take(StoredItem& item)
    {
        std::unique_lock lock(m_mutex);
        if (!m_ready.wait_for(lock, std::chrono::milliseconds(100), [this] { return !m_items.empty() || m_closed; }))
            return Waiting;
        if (m_items.empty())
            return Closed;
        item = std::move(m_items.front());
        m_items.pop_front();
        if (m_items.size() == kRoom / 2)
            m_space.notify_one();
        return Taken;
    }
    QList<PackageNode> nodes()
    {
        std::lock_guard lock(m_mutex);
        return m_nodes;
    }
    void abandon()
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_space.notify_all();
    }

private:
    static constexpr size_t kRoom = 256;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<StoredItem> m_items;
    QList<PackageNode> m_nodes;
    bool m_started = false, m_closed = false, m_abandoned = false;
};

// The document as its reader takes it, counted: how far the reading has
// come. Opened again (a reader that begins anew), it opens its source again
// and counts from the start.
class CountedDevice : public QIODevice {
public:
    explicit CountedDevice(QIODevice& source)
        : m_source(source)
    {
    }
    bool open(OpenMode mode) override
    {
        if (!m_source.isOpen() && !m_source.open(mode & ~QIODevice::Unbuffered)) {
            setErrorString(m_source.errorString());
            return false;
        }
        m_count = 0;
        return QIODevice::open(mode | QIODevice::Unbuffered);
    }
    void close() override
    {
        m_source.close();
        QIODevice::close();
    }
    bool isSequential() const override { return true; }
    qint64 count() const { return m_count; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = m_source.read(data, maxSize);
        if (n > 0)
            m_count += n;
        else if (n < 0)
            setErrorString(m_source.errorString());
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_source;
    std::atomic<qint64> m_count{0};
};

// The categories and the container row, first of all the rows.
bool storeCategories(Writer& writer, const QList<PackageNode>& nodes, const QString& containerName)
{
    for (const PackageNode& n : nodes)
        if (!writer.category(n))
            return false;
    return writer.container(containerName);
}

// One import, in the steps a reader can follow: the package unpacked and its
// document found, the files' staging set up beside the project's files, the
// document read and checked while its rows are written, the rows written
// again or shown once the whole document is known, and last the commit and
// the files placed. Whatever the job holds is let go in the reverse order of
// its members, on every road out: the reading joined, the transaction rolled
// back, the staging stopped and waited for, the staged files removed unless
// committed, and the work folder emptied.
class PackageImporter {
public:
    PackageImporter(Database& db, const ImportJob& job) : m_db(db), m_job(job) {}

    ImportResult run()
    {
        if (auto early = unpack())
            return *early;
        if (auto early = setUpStaging())
            return *early;
        if (auto early = readCheckAndWrite())
            return *early;
        if (auto early = writeKnownRows())
            return *early;
        return commitAndPlace();
    }

private:
    // The files a stopped or failed job leaves in the work folder go.
    struct Cleanup {
        QString folder;
        ~Cleanup()
        {
            if (!folder.isEmpty())
                emptyFolder(folder);
        }
    };
    // Removed with what it holds unless the rows that name its files were
    // committed; after the files' unpacking has ended, and before the note.
    struct StagedFolder {
        QString path;
        bool committed = false;
        ~StagedFolder()
        {
            if (!path.isEmpty() && !committed)
                removeRecursive(path);
        }
    };
    struct Staging {
        UnzipResult unzipped;
        bool staged = false;
        QString notStaged; // the file that could not be moved; empty: stopped
        qint64 files = 0;
    };
    struct Abandon {
        std::atomic<bool>& flag;
        ~Abandon() { flag = true; }
    };
    struct Join {
        ItemQueue& queue;
        std::future<bool>& reading;
        ~Join()
        {
            queue.abandon();
            if (reading.valid())
                reading.wait();
        }
    };

    // Every name and size of the package is checked before anything is read.
    // The document is then read straight from the package while the other
    // members come out beside it; a package that asks for a password comes
    // out whole first, so that it asks once.
    std::optional<ImportResult> unpack()
    {
        // Whatever an earlier job left in the work folder is never read.
        removeRecursive(m_job.workFolder);
        QDir().mkpath(m_job.workFolder);
        if (!isValidClassId(m_job.containerCode))
            return failed(ImportResult::NoContainer, QStringLiteral("所选分类的子分类已满（100 个），不能再导入数据。"));

        listZip(m_job.packagePath, m_entries);
        m_beside = std::none_of(m_entries.cbegin(), m_entries.cend(), [](const ZipEntry& e) { return e.encrypted; });
        UnzipHooks hooks;
        hooks.progress = m_job.onUnzip;
        hooks.passwordPrompt = m_job.passwordPrompt;
        if (m_beside)
            hooks.include = [](const QString&) { return false; };
        const UnzipResult unzipped = UnzipPackage(m_job.packagePath, m_job.workFolder, hooks);
        if (!unzipped.ok()) {
            emptyFolder(m_job.workFolder);
            return failed(unzipped.status == UnzipResult::Cancelled ? ImportResult::Stopped : ImportResult::UnzipFailed,
                          UnzipMessage(unzipped, m_job.packagePath));
        }
        m_cleanup.folder = m_job.workFolder;
        // The unpacking starts here: a stop asked for already is heard at once.
        if (m_beside && m_job.onUnzip && !m_job.onUnzip(0, 1))
            return failed(ImportResult::Stopped, UnzipMessage(UnzipResult{UnzipResult::Cancelled}));

        findDocument();
        if (m_beside ? m_documentIndex < 0 : !QFileInfo(m_documentFile).isFile())
            return failed(ImportResult::NoDocument, QStringLiteral("数据交换文件中没有 XMLDB.XML 文件，不能导入。"));
        return std::nullopt;
    }

    // The document as the unpacking would leave it: the member of its exact
    // name (the last, which would overwrite the others), else the first of
    // its names in another letter case.
    void findDocument()
    {
        for (int i = 0; i < m_entries.size(); ++i) {
            const ZipEntry& e = m_entries[i];
            if (e.directory || !isDocumentName(e.name))
                continue;
            const bool exact = e.name == QLatin1String("XMLDB.XML");
            if (m_documentIndex < 0 || exact
                || (m_entries[m_documentIndex].name != QLatin1String("XMLDB.XML") && e.name < m_entries[m_documentIndex].name))
                m_documentIndex = i;
        }
        m_documentFile = findCaseInsensitive(m_job.workFolder, QStringLiteral("XMLDB.XML"));
    }

    std::unique_ptr<QIODevice> openDocument() const
    {
        std::unique_ptr<QIODevice> device;
        // A member is unpacked beside the reading of what it holds.
        if (m_beside)
            device = std::make_unique<ReadAheadDevice>(std::make_unique<ZipMemberDevice>(m_job.packagePath, m_documentIndex));
        else
            device = std::make_unique<QFile>(m_documentFile);
        device->open(QIODevice::ReadOnly);
        return device;
    }

    // A member that could not be read back as written fails the job as the
    // unpacking would, whatever its text looked like.
    static std::optional<UnzipResult> damaged(QIODevice& device)
    {
        auto* ahead = dynamic_cast<ReadAheadDevice*>(&device);
        if (!ahead || (ahead->isOpen() && !ahead->failed()))
            return std::nullopt;
        const auto& member = dynamic_cast<const ZipMemberDevice&>(ahead->source());
        return member.status().ok() ? std::nullopt : std::optional(member.status());
    }

    static ImportResult unreadable(QIODevice& device, const XmlDbReader& reader)
    {
        if (!device.isOpen())
            return failed(ImportResult::Unreadable, QStringLiteral("不能读取 XMLDB.XML 文件，没有导入任何内容。\n")
                                                        + FileErrorText(device));
        return failed(ImportResult::Unreadable, unreadableText(reader));
    }

    // The files go in with the rows, whatever ends the program meanwhile:
    // first a note for the next start, then the files into a folder of their
    // own beside the project's files (while the rows are written), then the
    // commit that names them, and last the renames among them. A start after
    // a kill finds the note and moves the staged files in if the rows were
    // committed, else removes them. The container's rows before the job tell
    // which: the commit adds one.
    std::optional<ImportResult> setUpStaging()
    {
        const qint64 containerRowsBefore =
            m_db.scalar(QStringLiteral("SELECT count(*) FROM tblCategory WHERE ClassID = ?"), {m_job.containerCode})
                .toLongLong();
        QDir().mkpath(m_job.attachmentFolder);
        m_staged = QDir(m_job.attachmentFolder)
                       .filePath(QStringLiteral(".import-") + QString::number(QRandomGenerator::global()->generate64(), 36));
        m_journal = WorkJournal::forStagedFiles(m_db.path(), m_job.containerCode, containerRowsBefore, m_staged,
                                                m_job.attachmentFolder);
        if (!m_journal->isValid())
            return failed(ImportResult::DatabaseFailed,
                          QStringLiteral("无法记录导入作业，没有导入任何内容。\n") + m_journal->errorString());
        if (!QDir().mkdir(m_staged))
            return failed(ImportResult::DatabaseFailed, QStringLiteral("无法在附件文件夹中创建文件夹，没有导入任何内容：\n")
                                                            + QDir::toNativeSeparators(m_staged));
        m_stagedFolder.path = m_staged;
        startStaging();
        return std::nullopt;
    }

    // The other members are unpacked (unless they are already) and staged
    // beside the reading and the rows. Until the records are counted they
    // show on the progress bar; a job that ends early tells them to stop,
    // and waits for them before the folders are emptied.
    void startStaging()
    {
        m_rest = std::async(std::launch::async, [this] {
            const ImportJob& job = m_job;
            const auto stopped = [&] { return m_abandoned || (job.stopped && job.stopped()); };
            Staging s;
            if (m_beside) {
                UnzipHooks h;
                h.include = [](const QString& entry) { return !isDocumentName(entry); };
                h.progress = [&](qint64 done, qint64 total) {
                    if (stopped())
                        return false;
                    // The document's reading drives the bar where it is told.
                    return m_counted || job.onRead || !job.onUnzip || job.onUnzip(done, total);
                };
                s.unzipped = UnzipPackage(job.packagePath, job.workFolder, h);
                if (!s.unzipped.ok())
                    return s;
            }
            // Counted only: while the document is read, its reading is what
            // the window tells.
            const auto staging = [&](qint64 done, qint64) { s.files = done; };
            s.staged = stageFiles(job.workFolder, m_staged, stopped, staging, s.notStaged);
            return s;
        });
    }

    // All rows go in within one transaction: whatever ends the job early
    // rolls them back. The document is read and checked on a thread of its
    // own; the checked items are written here as they come. A Node after the
    // first item could change where the earlier ones belong: the rows are
    // then written again, from a second reading, once the whole document is
    // known. Nothing read is kept meanwhile: holding every item would cost
    // more than reading a document again in that rare case.
    std::optional<ImportResult> readCheckAndWrite()
    {
        m_transaction.emplace(m_db);
        if (!m_transaction->ok())
            return databaseFailed(m_db);
        // The pages the rows fill go to the disk beside the writing, not all
        // at the commit.
        m_writeBehind.emplace(m_db.path());

        m_document = openDocument();
        m_readDocument.emplace(*m_document);
        if (m_document->isOpen())
            m_readDocument->open(QIODevice::ReadOnly);
        m_documentSize = m_beside ? m_entries[m_documentIndex].size : QFileInfo(m_documentFile).size();
        if (m_job.onRead)
            m_job.onRead(0, m_documentSize, 0);
        m_attachments = projectAttachments(m_db);
        m_check.emplace(m_job.containerCode, m_attachments.owners);
        m_reading = std::async(std::launch::async, [this] { return readDocument(); });

        writeAsRead();
        m_queue.abandon();
        const bool readable = m_reading.get();
        if (m_dbFailed)
            return databaseFailed(m_db);
        if (m_stopped || m_halted)
            return failed(ImportResult::Stopped, stoppedText());
        if (const auto bad = damaged(*m_document))
            return failed(ImportResult::UnzipFailed, UnzipMessage(*bad));
        if (!m_check->problem.isEmpty())
            return failed(ImportResult::Invalid,
                          QStringLiteral("数据交换文件中的数据无效，没有导入任何内容。\n") + m_check->problem);
        if (!readable)
            return unreadable(*m_document, m_reader);
        m_counted = true;
        if (m_job.onCount)
            m_job.onCount(m_check->items);
        return std::nullopt;
    }

    // The reading thread: every node and item checked, the items queued for
    // the writing.
    bool readDocument()
    {
        PackageCheck& check = *m_check;
        const bool read = m_reader.read(
            *m_readDocument,
            [&](const PackageNode& n) {
                if (m_queue.started())
                    m_lateNodes = true;
                return check.node(n);
            },
            [&](const PackageItem& it) {
                if (m_job.stopped && m_job.stopped()) {
                    m_halted = true;
                    return false;
                }
                if (!check.item(it))
                    return false;
                if (m_job.onRead && check.items % 64 == 0)
                    m_job.onRead(m_readDocument->count(), m_documentSize, check.items);
                return m_lateNodes || m_queue.push(storedItem(it), check.nodes);
            });
        // The parser may stop at the root's end: the member is read to its
        // own end all the same, where its check sum is compared.
        while (read && !m_readDocument->read(1 << 16).isEmpty()) {
        }
        if (read && m_job.onRead)
            m_job.onRead(m_documentSize, m_documentSize, check.items);
        m_queue.close();
        return read;
    }

    // The window thread's side: the queued items written as they come.
    void writeAsRead()
    {
        for (StoredItem item;;) {
            const ItemQueue::Take taken = m_queue.take(item);
            if (m_job.stopped && m_job.stopped()) {
                m_stopped = true;
                return;
            }
            if (taken == ItemQueue::Closed)
                return;
            if (taken == ItemQueue::Waiting)
                continue;
            if (!m_writer) {
                m_writer.emplace(m_db, m_queue.nodes(), m_job.containerCode, m_attachments.rowids);
                m_dbFailed = !storeCategories(*m_writer, m_queue.nodes(), m_job.containerName);
            }
            if (m_dbFailed || !m_writer->item(item)) {
                m_dbFailed = true;
                return;
            }
            m_titles << item.item.Title;
        }
    }

    // Every row written is shown; the rest are written as they are shown.
    bool shown(const QString& title)
    {
        ++m_result.records;
        m_stopped = m_job.onItem && !m_job.onItem(m_result.records, m_check->items, title);
        return !m_stopped;
    }

    std::optional<ImportResult> writeKnownRows()
    {
        if (!m_lateNodes && m_writer) {
            for (const QString& title : std::as_const(m_titles))
                if (!shown(title))
                    break;
        } else if (auto early = writeAgain()) {
            return early;
        }
        if (m_dbFailed)
            return databaseFailed(m_db);
        if (m_stopped)
            return failed(ImportResult::Stopped, stoppedText());
        return std::nullopt;
    }

    // The rows written where the first nodes put them (or none written yet):
    // begin again with the whole document known.
    std::optional<ImportResult> writeAgain()
    {
        if (m_writer) {
            m_writer.reset();
            m_transaction.reset();
            m_transaction.emplace(m_db);
            if (!m_transaction->ok())
                return databaseFailed(m_db);
        }
        m_writer.emplace(m_db, m_check->nodes, m_job.containerCode, m_attachments.rowids);
        if (!storeCategories(*m_writer, m_check->nodes, m_job.containerName))
            return databaseFailed(m_db);
        if (m_check->items == 0)
            return std::nullopt;
        const auto store = [this](const PackageItem& it) {
            if (!m_writer->item(storedItem(it))) {
                m_dbFailed = true;
                return false;
            }
            return shown(it.Title);
        };
        const std::unique_ptr<QIODevice> again = openDocument();
        const bool complete = m_reader.read(*again, {}, store);
        while (complete && !again->read(1 << 16).isEmpty()) {
        }
        if (const auto bad = damaged(*again))
            return failed(ImportResult::UnzipFailed, UnzipMessage(*bad));
        if (!complete && !m_dbFailed && !m_stopped)
            return unreadable(*again, m_reader);
        return std::nullopt;
    }

    // The staged files waited for, the commit that names them, and the files
    // moved in among the project's.
    ImportResult commitAndPlace()
    {
        const Staging files = m_rest.get();
        if (files.unzipped.status == UnzipResult::Cancelled)
            return failed(ImportResult::Stopped, stoppedText());
        if (!files.unzipped.ok())
            return failed(ImportResult::UnzipFailed, UnzipMessage(files.unzipped));
        if (!files.staged && files.notStaged.isEmpty())
            return failed(ImportResult::Stopped, stoppedText());
        if (!files.staged)
            return failed(ImportResult::DatabaseFailed,
                          DiskFullText(QStringLiteral("不能把文件放入附件文件夹，没有导入任何内容：") + files.notStaged,
                                       m_job.attachmentFolder));
        if (m_job.onFiles)
            m_job.onFiles(files.files, files.files, false);
        if (!m_transaction->commit())
            return databaseFailed(m_db);
        m_writeBehind.reset();
        m_stagedFolder.committed = true;
        m_result.categories = int(m_check->nodes.size());
        if (m_job.onFiles)
            m_job.onFiles(0, 0, true);
        // The files a package replaces go into a work folder, removed later:
        // right after they were written their removal would hold the import's end.
        const auto replaced = MakeJobFolder(QStringLiteral("replaced"));
        if (replaced->isValid())
            replaced->setAutoRemove(false);
        m_result.filesNotMoved =
            MoveStagedFiles(m_staged, m_job.attachmentFolder, replaced->isValid() ? replaced->path() : QString());
        if (replaced->isValid())
            RemoveLater(replaced->path());
        return m_result;
    }

    Database& m_db;
    const ImportJob& m_job;
    // The package and its document.
    QList<ZipEntry> m_entries;
    bool m_beside = false;
    int m_documentIndex = -1;
    QString m_documentFile;
    Cleanup m_cleanup;
    // The staging of its files.
    QString m_staged;
    std::unique_ptr<WorkJournal> m_journal;
    StagedFolder m_stagedFolder;
    std::atomic<bool> m_counted{false}, m_abandoned{false};
    std::future<Staging> m_rest;
    Abandon m_abandon{m_abandoned};
    // The rows. The write-behind's descriptor outlives the transaction
    // (members go in reverse order): a descriptor of the file closed while
    // the transaction holds the file's lock would drop the process's locks
    // on it (they are POSIX locks) before a failed job's rollback.
    std::optional<WriteBehind> m_writeBehind;
    std::optional<Transaction> m_transaction;
    // The reading.
    std::unique_ptr<QIODevice> m_document;
    std::optional<CountedDevice> m_readDocument;
    qint64 m_documentSize = 0;
    ProjectAttachments m_attachments; // as they were before the job
    std::optional<PackageCheck> m_check;
    XmlDbReader m_reader;
    ItemQueue m_queue;
    std::atomic<bool> m_halted{false}, m_lateNodes{false};
    std::future<bool> m_reading;
    Join m_join{m_queue, m_reading};
    // The writing.
    std::optional<Writer> m_writer;
    QStringList m_titles; // of the rows written before the records are counted
    ImportResult m_result;
    bool m_stopped = false, m_dbFailed = false;
};

} // namespace

ImportResult ImportPackage(Database& db, const ImportJob& job)
{
    return PackageImporter(db, job).run();
}

} // namespace vnk
