#include "publish/EBookWriter.h"

#include "common/EscapeKana.h"
#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "platform/Database.h"
#include "platform/FileNames.h"
#include "platform/Gbk.h"
#include "publish/ChmIndexEncoding.h"
#include "publish/EBookPage.h"
#include "publish/EBookSearchWords.h"
#include "publish/EBookTexts.h"
#include "common/PageTemplateChoice.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThreadPool>
#include <QTreeWidgetItem>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <deque>
#include <memory>
#include <mutex>

namespace vnk {

EBookNode EBookNodeFromTree(const QTreeWidgetItem* item)
{
    EBookNode node;
    if (!item)
        return node;
    node.key = CategoryTree::keyOf(item);
    node.text = item->text(0);
    node.children.reserve(item->childCount());
    for (int i = 0; i < item->childCount(); ++i)
        node.children.push_back(EBookNodeFromTree(item->child(i)));
    return node;
}

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The records the export covers: the node's subtree below "98" as text.
QString coveredCondition(const QString& code, QVariantList& params)
{
    QString where = QStringLiteral("ClassID < '98'");
    if (!code.isEmpty())
        where += QStringLiteral(" AND ") + subtreeCondition(code, params);
    return where;
}

QString codeOf(const QString& key)
{
    QString code = key;
    code.remove(QLatin1Char('C'));
    return code;
}

class Writer {
public:
    Writer(const EBookSource& source, Database& db, const EBookWriter::PageDone& pageDone, const std::atomic_bool* stop)
        : m_source(source), m_db(db), m_pageDone(pageDone), m_stop(stop), m_folder(source.workFolder)
    {
    }

    ~Writer()
    {
        // The pool's tasks use this writer's records and connections.
        m_abort = true;
        m_pool.waitForDone();
    }

    EBookWriteResult run()
    {

        if (!writeWhole(kEBookTitlePage, gbkEncode(toCrLf(m_source.titlePage) + kCrLf)))
            return m_result;

        // Every category's records are listed and their pages handed to the
        // pool as they are listed; the pages are then followed in the
        // listing's order, which is the order of the log.
        if (!openReaders() || !listCategory(m_source.node) || !followAllShares() || !writeRepeatedKeys())
            return m_result;

        // The contents file is written whole: one outer list holding the
        // exported category, which holds its records and sub-categories.
        // Titles GBK cannot hold go as character references.
        put(SitemapHeader());
        put(QStringLiteral("<UL>"));
        putCategory(m_source.node);
        put(QStringLiteral("</UL>"));
        put(ContentsFooter());
        if (!writeWhole(kEBookContentsFile, gbkHtmlBytes(m_contents)) || !writeIndex() || !writeSharedPieces()
            || !writeWhole(kEBookProjectFile, EBookProjectBytes(m_source.node.text, true, m_result.sharedFiles)))
            return m_result;
        m_result.ok = true;
        m_result.bytes = m_bytes;
        m_result.searchablePages = m_searchablePages;
        return m_result;
    }

private:
    bool stopped()
    {
        if (m_stop && m_stop->load()) {
            m_result.stopped = true;
            m_result.error = QStringLiteral("已停止。");
            return true;
        }
        return false;
    }

    bool failed(const QString& name, const QString& why)
    {
        m_result.error = QStringLiteral("无法写入文件 %1：%2").arg(m_folder.filePath(name), why);
        return false;
    }

    void noteFile(const QString& name)
    {
        if (!m_fileSet.contains(name)) {
            m_fileSet.insert(name);
            m_result.files << name; // removed after the job, written or not
        }
    }

    // Work files live only until the compiler has read them: a plain write
    // is enough, and the job removes them whatever happens.
    bool writeWhole(const QString& name, const QByteArray& bytes)
    {
        noteFile(name);
        m_bytes += bytes.size();
        const QString error = writePage(m_folder.filePath(name), bytes);
        return error.isEmpty() || failed(name, error);
    }

    void put(const QString& text)
    {
        m_contents += text;
        m_contents += kCrLf;
    }

    // One record's page, made and written on a thread of the pool.
    struct PageJob {
        EBookRecord record; // ID, IDKey and Title from the listing; the rest read by the pool
        QString file;       // empty: the key cannot name a file
        QString code;       // its category
        const QString* pageTemplate = nullptr;
        bool repeated = false; // an earlier record has the same key: written after the rest
        bool found = false; // the record was read (it may have left the category meanwhile)
        QString error;
    };

    // A run of one category's records, in ascending ID, made by one task.
    struct Share {
        QString code;
        const QString* pageTemplate = nullptr;
        std::vector<PageJob*> jobs;
        size_t lastJob = 0; // index of its last record in the listing
        bool done = false;  // under m_doneLock
    };

    // One call to create, one to write, one to close: thousands of pages go
    // into one folder, and each call beyond those shows in the time.
    static QString writePage(const QString& path, const QByteArray& bytes)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return SystemErrorText(errno);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int why = n < 0 ? errno : ENOSPC;
                ::close(fd);
                return SystemErrorText(why);
            }
            done += n;
        }
        if (::close(fd) != 0 && errno != EINTR)
            return SystemErrorText(errno);
        return {};
    }

    // Connections of the pool's own, one for each of its threads: reading
    // the records' texts is much of the work.
    bool openReaders()
    {
        const int count = qMax(1, m_pool.maxThreadCount());
        for (int i = 0; i < count; ++i) {
            auto db = std::make_unique<Database>();
            if (!db->open(m_source.databaseFile, Database::Mode::ReadOnly)) {
                m_result.error = QStringLiteral("无法打开项目数据库：") + db->lastError();
                return false;
            }
            m_free.push_back(db.get());
            m_readers.push_back(std::move(db));
        }
        return true;
    }

    bool aborted() const { return m_abort.load() || (m_stop && m_stop->load()); }

    // Reads the records of one share (jobs in ascending ID) and writes their pages.
    void writeShare(Database& db, const QString& code, const QString& pageTemplate, PageJob* const* jobs, size_t count)
    {
        Recordset rs = db.query(
            QStringLiteral("SELECT ID, Keywords, Content, Author, Others, Creator, Editor, TimeCreate, TimeEdit, Source "
                           "FROM tblMain WHERE ClassID = ? AND ID BETWEEN ? AND ? ORDER BY ID"),
            {code, jobs[0]->record.ID, jobs[count - 1]->record.ID});
        size_t next = 0;
        for (; !rs.eof() && next < count; rs.moveNext()) {
            if (aborted())
                return;
            const qint64 id = rs.field(0).toLongLong();
            while (next < count && jobs[next]->record.ID < id)
                ++next; // left the category since the listing
            if (next == count || jobs[next]->record.ID != id)
                continue; // not one of the pages this share writes
            PageJob& job = *jobs[next++];
            EBookRecord& r = job.record;
            r.Keywords = rs.field(1).toString();
            r.Content = rs.field(2).toString();
            r.Author = rs.field(3).toString();
            r.Others = EscapeKana(rs.field(4), false);
            r.Creator = rs.field(5).toString();
            r.Editor = rs.field(6).toString();
            r.TimeCreate = rs.field(7).toString();
            r.TimeEdit = rs.field(8).toString();
            r.Source = rs.field(9).toString();
            job.found = true;
            QStringList words;
            // The content as the page shows it: a katakana token is no word.
            const QString shownContent = r.Content.contains(QLatin1String("Jn")) ? EscapeKana(r.Content, false) : r.Content;
            const std::initializer_list<const QString*> texts{&r.Title,  &r.Keywords, &shownContent,
                                                              &r.Author, &r.Others,   &r.Source};
            for (const QString* text : texts)
                AddSearchWords(*text, words);
            if (!words.isEmpty())
                ++m_searchablePages;
            const QByteArray page = gbkHtmlBytes(FillRecordPage(pageTemplate, r) + kCrLf + SearchWordsBlock(words));
            job.error = writePage(m_folder.filePath(job.file), page);
            m_bytes += page.size();
            // The page is written; the listing keeps only what the contents file needs.
            r = EBookRecord{r.ID, r.IDKey, r.Title};
        }
        if (rs.failed()) {
            // The rest of the share could not be read: never a book with holes.
            for (size_t i = 0; i < count; ++i)
                if (!jobs[i]->found)
                    jobs[i]->error = rs.lastError();
        }
    }

    void startShare(Share& share)
    {
        m_pool.start([this, &share] {
            Database* db = nullptr;
            {
                std::lock_guard<std::mutex> lock(m_doneLock);
                db = m_free.back(); // as many as the pool has threads
                m_free.pop_back();
            }
            if (!aborted())
                writeShare(*db, share.code, *share.pageTemplate, share.jobs.data(), share.jobs.size());
            {
                std::lock_guard<std::mutex> lock(m_doneLock);
                m_free.push_back(db);
                share.done = true;
            }
            m_doneSignal.notify_all();
        });
    }

    // The category's records, then its sub-categories', each the same way.
    bool listCategory(const EBookNode& node)
    {
        if (stopped() || !listCategoryPages(node.key))
            return false;
        for (const EBookNode& child : node.children)
            if (!listCategory(child))
                return false;
        return true;
    }

    // Lists the category's own records and hands their pages to the pool in
    // shares. A key met before (two records, one page file) is written after
    // the rest, in the listing's order: the later record's page is the one
    // left.
    bool listCategoryPages(const QString& key)
    {
        if (key == kRootKey || key == kTransferKey || key == kRecycleKey)
            return true;
        const QString code = codeOf(key);
        const size_t begin = m_jobs.size();
        {
            // Read to its end before any page is said done: the listing
            // holds no lock on the project while the log is written.
            Recordset rs = m_db.query(QStringLiteral("SELECT ID, IDKey, Title FROM tblMain WHERE ClassID = ? ORDER BY ID"), {code});
            if (!rs.eof())
                m_templates.push_back(ShareTemplatePieces(GetPageTemplate(m_db, code, m_source.builtInTemplate), m_pieces));
            for (; !rs.eof(); rs.moveNext()) {
                PageJob& job = m_jobs.emplace_back();
                job.record.ID = rs.field(0).toLongLong();
                job.record.IDKey = rs.field(1).toString();
                job.record.Title = EscapeKana(rs.field(2), false);
                job.file = RecordPageFileName(job.record.IDKey);
                job.code = code;
                job.pageTemplate = &m_templates.back();
                job.repeated = !job.file.isEmpty() && m_fileSet.contains(job.file);
                if (!job.file.isEmpty() && !job.repeated)
                    noteFile(job.file);
            }
            m_ranges.insert(key, {begin, m_jobs.size()});
            if (!listed(rs))
                return false;
        }
        Share* share = nullptr;
        for (size_t i = begin; i < m_jobs.size(); ++i) {
            PageJob& job = m_jobs[i];
            if (job.file.isEmpty() || job.repeated)
                continue;
            if (!share) {
                share = &m_shares.emplace_back();
                share->code = code;
                share->pageTemplate = job.pageTemplate;
            }
            share->jobs.push_back(&job);
            share->lastJob = i;
            if (share->jobs.size() == kShare || i + 1 == m_jobs.size()) {
                startShare(*share);
                share = nullptr;
                if (!followShares(kAhead))
                    return false;
            }
        }
        if (share)
            startShare(*share);
        return true;
    }

    // The category's listing was read whole: a damaged file never gives a
    // book with part of its records.
    bool listed(const Recordset& rs)
    {
        if (!rs.failed())
            return true;
        m_result.error = QStringLiteral("无法读取项目数据库：") + rs.lastError();
        return false;
    }

    // Waits for the shares in order, until no more than `ahead` are still
    // to come, and says each page of the listing done.
    bool followShares(size_t ahead)
    {
        while (m_followed + ahead < m_shares.size()) {
            Share& share = m_shares[m_followed];
            {
                std::unique_lock<std::mutex> lock(m_doneLock);
                m_doneSignal.wait(lock, [&] { return share.done; });
            }
            if (stopped() || !sayDone(m_said, share.lastJob + 1))
                return false;
            m_said = share.lastJob + 1;
            ++m_followed;
        }
        return true;
    }

    bool followAllShares()
    {
        if (!followShares(0) || !sayDone(m_said, m_jobs.size()))
            return false;
        m_said = m_jobs.size();
        return true;
    }

    // The log lines of the listing's records [from, to); the repeated keys
    // are said when written.
    bool sayDone(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i) {
            const PageJob& job = m_jobs[i];
            if (job.repeated)
                continue;
            if (!job.error.isEmpty())
                return failed(job.file, job.error);
            sayPage(job);
        }
        return true;
    }

    void sayPage(const PageJob& job)
    {
        if (!m_pageDone)
            return;
        if (job.file.isEmpty())
            m_pageDone(QStringLiteral(" [VNK] 跳过记录（记录关键字无效）：") + job.record.Title + kCrLf);
        else if (!job.found)
            m_pageDone(QStringLiteral(" [VNK] 跳过记录（导出时已被删除或移走）：") + job.record.Title + kCrLf);
        else
            m_pageDone(QLatin1Char(' ') + job.record.Title.toUpper() + kCrLf);
    }

    // The records whose key an earlier record had, one at a time in the
    // listing's order, once every other page is written.
    bool writeRepeatedKeys()
    {
        m_pool.waitForDone();
        for (PageJob& job : m_jobs) {
            if (!job.repeated)
                continue;
            if (stopped())
                return false;
            PageJob* one = &job;
            writeShare(*m_readers.front(), job.code, *job.pageTemplate, &one, 1);
            if (!job.error.isEmpty())
                return failed(job.file, job.error);
            sayPage(job);
        }
        return true;
    }

    // The category's entry, then one list with its records and its
    // sub-categories (each the same way), when it has any. A record whose
    // page was not written has no entry.
    void putCategory(const EBookNode& node)
    {
        put(FillMarkers(CategoryEntryTemplate(), {{QStringLiteral("$CATEGORY$"), AttributeText(node.text)}}));
        bool listOpen = false;
        const auto range = m_ranges.value(node.key);
        if (range.second > range.first) {
            put(QStringLiteral("<UL>"));
            listOpen = true;
        }
        for (size_t i = range.first; i < range.second; ++i) {
            const PageJob& job = m_jobs[i];
            if (job.file.isEmpty() || !job.found)
                continue;
            put(FillMarkers(RecordEntryTemplate(), {{QStringLiteral("$TITLE$"), AttributeText(job.record.Title)},
                                                    {QStringLiteral("$IDKEY$"), job.file}}));
            m_indexed.push_back({job.record.Title, job.record.ID, job.file});
            ++m_result.pages;
        }
        for (const EBookNode& child : node.children) {
            if (!listOpen) {
                put(QStringLiteral("<UL>"));
                listOpen = true;
            }
            putCategory(child);
        }
        if (listOpen)
            put(QStringLiteral("</UL>"));
    }

    // The scripts and styles the pages' templates share, as files of the book.
    bool writeSharedPieces()
    {
        for (const auto& [text, name] : m_pieces) {
            if (!writeWhole(name, gbkEncode(toCrLf(text))))
                return false;
            m_result.sharedFiles << name;
        }
        return true;
    }

    // One flat list in ascending title order (then by record), of the
    // records whose page was written: an entry without its page would lead
    // nowhere.
    bool writeIndex()
    {
        std::sort(m_indexed.begin(), m_indexed.end(), [](const Indexed& a, const Indexed& b) {
            const int c = QString::compare(a.title, b.title);
            return c != 0 ? c < 0 : a.id < b.id;
        });
        QString entries;
        for (const Indexed& e : m_indexed)
            entries += IndexEntryText(e.title, e.file);
        const QString text = SitemapHeader() + kCrLf + QStringLiteral("<UL>") + kCrLf + entries + kCrLf + IndexFooter() + kCrLf;
        return writeWhole(kEBookIndexFile, ChmIndexBytes(text));
    }

    const EBookSource& m_source;
    Database& m_db;
    const EBookWriter::PageDone& m_pageDone;
    const std::atomic_bool* m_stop;
    QDir m_folder;
    QString m_contents;
    struct Indexed {
        QString title;
        qint64 id;
        QString file;
    };
    std::vector<Indexed> m_indexed;
    QSet<QString> m_fileSet;
    EBookWriteResult m_result;
    std::deque<PageJob> m_jobs;        // every listed record, in the contents' order
    std::deque<QString> m_templates;   // each listed category's page template
    SharedPieces m_pieces;             // what the templates share, moved into files
    std::deque<Share> m_shares;
    QHash<QString, std::pair<size_t, size_t>> m_ranges; // a category's records in m_jobs
    std::vector<std::unique_ptr<Database>> m_readers;
    std::vector<Database*> m_free;     // readers no task is using, under m_doneLock
    std::mutex m_doneLock;
    std::condition_variable m_doneSignal;
    std::atomic_bool m_abort{false};
    std::atomic<qint64> m_bytes{0};
    std::atomic<int> m_searchablePages{0};
    QThreadPool m_pool;                // last: waited for before the rest goes
    // Small enough that every thread has work in a category of a few dozen
    // records, large enough that the query per share costs little.
    static constexpr size_t kShare = 16;
    // Shares handed out before the oldest is followed: enough to keep every
    // thread busy, few enough that the log keeps up with the pages.
    static constexpr size_t kAhead = 16;
    size_t m_followed = 0; // shares followed
    size_t m_said = 0;     // records of the listing said done
};

} // namespace

EBookWriteResult EBookWriter::write(const EBookSource& source, const PageDone& pageDone, const std::atomic_bool* stop)
{
    Database db;
    if (!db.open(source.databaseFile, Database::Mode::ReadOnly)) {
        EBookWriteResult result;
        result.error = QStringLiteral("无法打开项目数据库：") + db.lastError();
        return result;
    }
    return Writer(source, db, pageDone, stop).run();
}

qint64 EBookRecordCount(Database& db, const QString& nodeKey)
{
    QVariantList params;
    const QString where = coveredCondition(codeOf(nodeKey), params);
    return db.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ") + where, params).toLongLong();
}

qint64 EBookWorkBytes(Database& db, const QString& nodeKey)
{
    QVariantList params;
    const QString where = coveredCondition(codeOf(nodeKey), params);
    // Each record: its page (content, title and the template's share) and two entries.
    return db.scalar(QStringLiteral("SELECT coalesce(sum(length(CAST(Content AS BLOB)) + 3 * length(CAST(Title AS BLOB)) + 2048), 0)"
                                    " FROM tblMain WHERE ")
                         + where,
                     params)
        .toLongLong();
}

} // namespace vnk
