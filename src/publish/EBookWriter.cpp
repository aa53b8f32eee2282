#include "publish/EBookWriter.h"

#include "common/EscapeKana.h"
#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "publish/EBookPage.h"
#include "publish/EBookTexts.h"
#include "common/PageTemplateChoice.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThreadPool>
#include <QTreeWidgetItem>

#include <memory>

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

    EBookWriteResult run()
    {
        if (!writeWhole(kEBookProjectFile,
                        gbkEncode(FillMarkers(EBookProjectTemplate(),
                                              {{QStringLiteral("$TITLE$"), m_source.node.text + QStringLiteral(" - Velnomark")}})
                                  + kCrLf))
            || !writeWhole(kEBookTitlePage, gbkEncode(toCrLf(m_source.titlePage) + kCrLf)))
            return m_result;

        // The contents file is gathered while the pages are written, then
        // written whole: one outer list holding the exported category, which
        // holds its records and sub-categories. Titles GBK cannot hold go as
        // character references.
        put(SitemapHeader());
        put(QStringLiteral("<UL>"));
        if (!writeCategory(m_source.node))
            return m_result;
        put(QStringLiteral("</UL>"));
        put(ContentsFooter());
        if (!writeWhole(kEBookContentsFile, gbkHtmlBytes(m_contents)) || !writeIndex())
            return m_result;
        m_result.ok = true;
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

    bool openOut(QFile& file, const QString& name)
    {
        if (!m_fileSet.contains(name)) {
            m_fileSet.insert(name);
            m_result.files << name;
        }
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failed(name, file.errorString());
        return true;
    }

    // Work files live only until the compiler has read them: a plain write
    // is enough, and the job removes them whatever happens.
    bool writeWhole(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder.filePath(name));
        if (!openOut(file, name))
            return false;
        if (file.write(bytes) != bytes.size())
            return failed(name, file.errorString());
        file.close();
        if (file.error() != QFileDevice::NoError)
            return failed(name, file.errorString());
        return true;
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
        bool writes = true; // false when a later record of the batch has the same key
        bool found = false; // the pool read the record (it may have left the category meanwhile)
        QString error;
    };

    static QString writePage(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
            return file.errorString();
        return {};
    }

    // Up to kBatch records of the category's listing (ID, IDKey, Title).
    static void readBatch(Recordset& rs, std::vector<PageJob>& batch)
    {
        batch.clear();
        for (; !rs.eof() && batch.size() < kBatch; rs.moveNext()) {
            PageJob job;
            job.record.ID = rs.field(0).toLongLong();
            job.record.IDKey = rs.field(1).toString();
            job.record.Title = EscapeKana(rs.field(2), false);
            job.file = RecordPageFileName(job.record.IDKey);
            batch.push_back(std::move(job));
        }
    }

    // A connection of the pool's own: reading the records' texts is most of
    // the work, so each share of a batch reads its own records.
    Database* reader(size_t index)
    {
        while (m_readers.size() <= index) {
            auto db = std::make_unique<Database>();
            if (!db->open(m_source.databaseFile, Database::Mode::ReadOnly)) {
                m_result.error = QStringLiteral("无法打开项目数据库：") + db->lastError();
                return nullptr;
            }
            db->execute(QStringLiteral("PRAGMA mmap_size=1073741824")); // ignored when refused
            m_readers.push_back(std::move(db));
        }
        return m_readers[index].get();
    }

    // Reads the records of one share (jobs in ascending ID) and writes their pages.
    void writeShare(Database& db, const QString& code, const QString& pageTemplate, PageJob* const* jobs, size_t count)
    {
        Recordset rs = db.query(
            QStringLiteral("SELECT ID, Keywords, Content, Author, Others, Creator, Editor, TimeCreate, TimeEdit, Source "
                           "FROM tblMain WHERE ClassID = ? AND ID BETWEEN ? AND ? ORDER BY ID"),
            {code, jobs[0]->record.ID, jobs[count - 1]->record.ID});
        size_t next = 0;
        for (; !rs.eof() && next < count; rs.moveNext()) {
            if (m_stop && m_stop->load())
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
            job.error = writePage(m_folder.filePath(job.file), gbkHtmlBytes(FillRecordPage(pageTemplate, r) + kCrLf));
            r.Content.clear(); // the page is written; the batch keeps only what the contents file needs
        }
        if (rs.failed()) {
            // The rest of the share could not be read: never a book with holes.
            for (size_t i = 0; i < count; ++i)
                if (!jobs[i]->found)
                    jobs[i]->error = rs.lastError();
        }
    }

    // The pages of a batch are made on the pool's threads, each thread a
    // share of the batch in ID order. Two records of one key share a page:
    // the one written last (the later) wins.
    bool submit(std::vector<PageJob>& batch, const QString& code, const QString& pageTemplate)
    {
        QHash<QString, size_t> last;
        for (size_t i = 0; i < batch.size(); ++i)
            if (!batch[i].file.isEmpty())
                last.insert(batch[i].file, i);
        std::vector<PageJob*>& writing = m_writing; // read by the pool's tasks until the batch is done
        writing.clear();
        for (size_t i = 0; i < batch.size(); ++i) {
            PageJob& job = batch[i];
            job.writes = !job.file.isEmpty() && last.value(job.file) == i;
            if (!job.writes)
                continue;
            if (!m_fileSet.contains(job.file)) {
                m_fileSet.insert(job.file);
                m_result.files << job.file; // removed after the job, written or not
            }
            writing.push_back(&job);
        }
        const size_t tasks = qMax<size_t>(1, qMin<size_t>(writing.size(), size_t(m_pool.maxThreadCount())));
        for (size_t t = 0; t < tasks && !writing.empty(); ++t) {
            Database* db = reader(t);
            if (!db)
                return false;
            const size_t from = writing.size() * t / tasks;
            const size_t to = writing.size() * (t + 1) / tasks;
            if (from == to)
                continue;
            m_pool.start([this, db, &code, &pageTemplate, from, to] {
                writeShare(*db, code, pageTemplate, m_writing.data() + from, to - from);
            });
        }
        return true;
    }

    // The batch's entries in the contents file and its progress, in order.
    bool finishBatch(const std::vector<PageJob>& batch)
    {
        for (const PageJob& job : batch) {
            const EBookRecord& r = job.record;
            if (job.file.isEmpty()) {
                // A key that cannot name a file gets no page and no entry.
                if (m_pageDone)
                    m_pageDone(QStringLiteral(" [VNK] 跳过记录（记录关键字无效）：") + r.Title + kCrLf);
                continue;
            }
            if (!job.error.isEmpty())
                return failed(job.file, job.error);
            if (job.writes && !job.found) {
                // Deleted or moved away while the book was being written.
                if (m_pageDone)
                    m_pageDone(QStringLiteral(" [VNK] 跳过记录（导出时已被删除或移走）：") + r.Title + kCrLf);
                continue;
            }
            put(FillMarkers(RecordEntryTemplate(), {{QStringLiteral("$TITLE$"), AttributeText(r.Title)},
                                                    {QStringLiteral("$IDKEY$"), job.file}}));
            m_indexed.push_back({r.Title, r.ID, job.file});
            ++m_result.pages;
            if (m_pageDone)
                m_pageDone(QLatin1Char(' ') + r.Title.toUpper() + kCrLf);
        }
        return true;
    }

    // The category's entry, then one list with its records and its
    // sub-categories (each the same way), when it has any.
    bool writeCategory(const EBookNode& node)
    {
        put(FillMarkers(CategoryEntryTemplate(), {{QStringLiteral("$CATEGORY$"), AttributeText(node.text)}}));
        bool listOpen = false;
        if (!writeCategoryPages(node.key, listOpen))
            return false;
        for (const EBookNode& child : node.children) {
            if (!listOpen) {
                put(QStringLiteral("<UL>"));
                listOpen = true;
            }
            if (!writeCategory(child))
                return false;
        }
        if (listOpen)
            put(QStringLiteral("</UL>"));
        return true;
    }

    // The category's own records; the first opens its list.
    bool writeCategoryPages(const QString& key, bool& listOpen)
    {
        if (key == kRootKey || key == kTransferKey || key == kRecycleKey)
            return true;
        const QString code = codeOf(key);
        Recordset rs = m_db.query(QStringLiteral("SELECT ID, IDKey, Title FROM tblMain WHERE ClassID = ? ORDER BY ID"), {code});
        if (rs.eof())
            return listed(rs);
        const QString pageTemplate = GetPageTemplate(m_db, code, m_source.builtInTemplate);
        put(QStringLiteral("<UL>"));
        listOpen = true;
        // The next batch is read while the pool makes the pages of this one.
        std::vector<PageJob> current, next;
        readBatch(rs, current);
        while (!current.empty()) {
            if (stopped())
                return false;
            const bool started = submit(current, code, pageTemplate);
            readBatch(rs, next);
            m_pool.waitForDone();
            if (!started)
                return false;
            if (stopped() || !finishBatch(current))
                return false;
            std::swap(current, next);
        }
        return listed(rs);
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
        // UTF-8: the compiler reads the index in no other encoding.
        return writeWhole(kEBookIndexFile, text.toUtf8());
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
    QThreadPool m_pool;
    std::vector<PageJob*> m_writing;
    std::vector<std::unique_ptr<Database>> m_readers; // one per share of a batch
    static constexpr size_t kBatch = 512;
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
