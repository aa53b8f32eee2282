#include "publish/EBookWriter.h"

#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "platform/Database.h"
#include "platform/Gbk.h"
#include "publish/EBookPage.h"
#include "publish/EBookTexts.h"
#include "publish/PageTemplateChoice.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTreeWidgetItem>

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
        const QString nodeTitle = AttributeText(m_source.node.text);
        if (!writeWhole(kEBookProjectFile,
                        gbkEncode(FillMarkers(EBookProjectTemplate(),
                                              {{QStringLiteral("$TITLE$"), m_source.node.text + QStringLiteral(" - Velnomark")}})
                                  + kCrLf))
            || !writeWhole(kEBookTitlePage, gbkEncode(toCrLf(m_source.titlePage) + kCrLf)))
            return m_result;

        m_contents.setFileName(m_folder.filePath(kEBookContentsFile));
        if (!openOut(m_contents, kEBookContentsFile))
            return m_result;
        put(SitemapHeader());
        put(FillMarkers(CategoryEntryTemplate(), {{QStringLiteral("$CATEGORY$"), nodeTitle}}));
        const bool body = writeCategoryPages(m_source.node.key) && writeChildCategories(m_source.node);
        if (body)
            put(ContentsFooter());
        m_contents.close();
        if (!body)
            return m_result;
        if (m_contents.error() != QFileDevice::NoError) {
            failed(kEBookContentsFile, m_contents.errorString());
            return m_result;
        }
        if (!writeIndex())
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
        if (!m_result.files.contains(name))
            m_result.files << name;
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
        m_contents.write(gbkEncode(text + kCrLf));
    }

    bool writeCategoryPages(const QString& key)
    {
        if (key == kRootKey || key == kTransferKey || key == kRecycleKey)
            return true;
        const QString code = codeOf(key);
        Recordset rs = m_db.query(
            QStringLiteral("SELECT ID, IDKey, Title, Keywords, Content, Author, Others, Creator, Editor, TimeCreate, "
                           "TimeEdit, Source FROM tblMain WHERE ClassID = ? ORDER BY ID"),
            {code});
        if (rs.eof())
            return true;
        const QString pageTemplate = GetPageTemplate(m_db, code, m_source.builtInTemplate);
        put(QStringLiteral("<UL>"));
        for (; !rs.eof(); rs.moveNext()) {
            if (stopped())
                return false;
            EBookRecord r;
            r.ID = rs.field(0).toLongLong();
            r.IDKey = rs.field(1).toString();
            r.Title = rs.field(2).toString();
            r.Keywords = rs.field(3).toString();
            r.Content = rs.field(4).toString();
            r.Author = rs.field(5).toString();
            r.Others = rs.field(6).toString();
            r.Creator = rs.field(7).toString();
            r.Editor = rs.field(8).toString();
            r.TimeCreate = rs.field(9).toString();
            r.TimeEdit = rs.field(10).toString();
            r.Source = rs.field(11).toString();
            const QString pageName = RecordPageFileName(r.IDKey);
            if (pageName.isEmpty()) {
                // A key that cannot name a file gets no page and no entry.
                if (m_pageDone)
                    m_pageDone(QStringLiteral(" [VNK] 跳过记录（记录关键字无效）：") + r.Title + kCrLf);
                continue;
            }
            put(FillMarkers(RecordEntryTemplate(), {{QStringLiteral("$TITLE$"), AttributeText(r.Title)},
                                                    {QStringLiteral("$IDKEY$"), pageName}}));
            if (!writeWhole(pageName, gbkHtmlBytes(FillRecordPage(pageTemplate, r) + kCrLf)))
                return false;
            m_written.insert(r.ID);
            ++m_result.pages;
            if (m_pageDone)
                m_pageDone(QLatin1Char(' ') + r.Title.toUpper() + kCrLf);
        }
        put(QStringLiteral("</UL>"));
        return true;
    }

    bool writeChildCategories(const EBookNode& node)
    {
        if (node.children.empty())
            return true;
        put(QStringLiteral("<UL>"));
        for (const EBookNode& child : node.children) {
            put(FillMarkers(CategoryEntryTemplate(), {{QStringLiteral("$CATEGORY$"), AttributeText(child.text)}}));
            if (!writeCategoryPages(child.key) || !writeChildCategories(child))
                return false;
        }
        put(QStringLiteral("</UL>"));
        return true;
    }

    // One flat list in ascending title order, of the records whose page was
    // written: an entry without its page would lead nowhere.
    bool writeIndex()
    {
        QVariantList params;
        const QString where = coveredCondition(codeOf(m_source.node.key), params);
        Recordset rs = m_db.query(QStringLiteral("SELECT ID, IDKey, Title FROM tblMain WHERE ") + where
                                      + QStringLiteral(" ORDER BY Title DESC, ID DESC"),
                                  params);
        QStringList entries;
        for (; !rs.eof(); rs.moveNext()) {
            if (!m_written.contains(rs.field(0).toLongLong()))
                continue;
            entries << FillMarkers(RecordEntryTemplate(),
                                   {{QStringLiteral("$TITLE$"), AttributeText(rs.field(2).toString())},
                                    {QStringLiteral("$IDKEY$"), RecordPageFileName(rs.field(1).toString())}});
        }
        std::reverse(entries.begin(), entries.end());
        const QString text = SitemapHeader() + kCrLf + QStringLiteral("<UL>") + kCrLf + entries.join(QString()) + kCrLf
            + IndexFooter() + kCrLf;
        return writeWhole(kEBookIndexFile, gbkEncode(text));
    }

    const EBookSource& m_source;
    Database& m_db;
    const EBookWriter::PageDone& m_pageDone;
    const std::atomic_bool* m_stop;
    QDir m_folder;
    QFile m_contents;
    QSet<qint64> m_written;
    EBookWriteResult m_result;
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

} // namespace vnk
