// Category codes, listing queries, category moves and deletes, record
// deletion and purge, template choice and record commands, without widgets.
#include "TestHome.h"
#include "catalog/CatalogStore.h"
#include "catalog/CategoryCodes.h"
#include "platform/DateText.h"
#include "catalog/ListQueries.h"
#include "catalog/search/SearchQueries.h"
#include "catalog/RecordCommands.h"
#include "core/AppPaths.h"
#include "core/ListIndexes.h"
#include "core/RunState.h"
#include "platform/Database.h"

#include <QtTest>

using namespace vnk;

namespace {

// Splits a space-separated list of codes, skipping empty parts: "0100 0101 0103" gives three
// codes, and an empty string gives an empty list.
QStringList codes(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Builds two-digit, zero-padded numbers from from to to inclusive, each behind prefix: range(0,
// 99, "01") gives the 100 codes 0100 to 0199, which fill one level. If from is past to, the list
// is empty.
QStringList range(int from, int to, const QString& prefix = {})
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << prefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return out;
}

// Creates the project 测试 under a TestHome and opens its database on a connection of its own, apart
// from CurrentDB; the helpers write rows through that connection and read them back.
struct Project {
    TestHome home;
    QString folder;
    Database db;
    Project()
    {
        folder = home.createCurrentProject(QStringLiteral("测试"));
        db.open(ProjectDatabaseFile(QStringLiteral("测试")));
    }
    QString attachments() const { return ProjectAttachmentFolder(QStringLiteral("测试")); }
    // Both timestamps are fixed, so any order the listings show comes from ID and bookmark and not
    // from time. Returns the new row's ID, which later steps use to update or delete the record.
    qint64 addRecord(const QString& classId, const QString& title, bool bookmark = false, const QString& content = {},
                     const QString& idKey = {})
    {
        db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeCreate, TimeEdit, BookMark)"
                                  " VALUES (?,?,?,?,'2024-01-02 03:04:05','2024-05-06 07:08:09',?)"),
                   {idKey, classId, title, content, bookmark});
        return db.lastInsertId();
    }
    // A refused row is recorded as a failure. The QVERIFY returns only from this helper, so the
    // calling test goes on.
    void addCategory(const QString& code, const QString& name) { QVERIFY(addCategoryRow(db, code, name)); }
    // Runs the query with its bound parameters and collects Title in row order, so a comparison
    // also checks the query's ORDER BY.
    QStringList titles(const SqlQuery& q)
    {
        QStringList out;
        Recordset rs = db.query(q.sql, q.params);
        for (; !rs.eof(); rs.moveNext())
            out << rs.text(QStringLiteral("Title"));
        return out;
    }
    // Reads the first column of a plain SQL statement as strings, in the order the rows come.
    QStringList column(const QString& sql)
    {
        QStringList out;
        Recordset rs = db.query(sql);
        for (; !rs.eof(); rs.moveNext())
            out << rs.field(0).toString();
        return out;
    }
    // Writes a one-byte file into the attachment folder, giving the purge tests a file they can
    // see disappear. The file is closed when f goes out of scope.
    void touch(const QString& name)
    {
        QFile f(attachments() + QLatin1Char('/') + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    bool exists(const QString& name) const { return QFile::exists(attachments() + QLatin1Char('/') + name); }
};

} // namespace

class TestCatalogLogic : public QObject {
    Q_OBJECT
private slots:
    // key is a tree key (C the root, C plus a code, D the transfer category, E the recycle bin).
    // Mode -1 asks for a new child of that node and mode 0 for a new sibling, chosen among the
    // codes given. An empty expected code means no code is free.
    void newClassIdTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QStringList>("siblings");
        QTest::addColumn<QString>("expected");
        // The first free code is always the lowest one: a gap at 0102 wins over 0104. A node
        // without children starts at 00, so C0304 gives 030400.
        QTest::newRow("empty project, child of root") << "C" << -1 << QStringList() << QStringList() << "00";
        QTest::newRow("gap among children") << "C01" << -1 << codes("0100 0101 0103") << QStringList() << "0102";
        QTest::newRow("gap among siblings") << "C0103" << 0 << QStringList() << codes("0100 0101 0103") << "0102";
        QTest::newRow("childless category") << "C0304" << -1 << QStringList() << QStringList() << "030400";
        QTest::newRow("full level of children") << "C01" << -1 << range(0, 99, "01") << QStringList() << "";
        QTest::newRow("full level of siblings") << "C0150" << 0 << QStringList() << range(0, 99, "01") << "";
        QTest::newRow("last free child is 99") << "C01" << -1 << range(0, 98, "01") << QStringList() << "0199";
        // At the top level 98 and 99 belong to the transfer category and the recycle bin, so 00 to
        // 97 already fill the level, while 00 to 96 leave 97.
        QTest::newRow("top level skips 98 and 99") << "C" << -1 << range(0, 97) << QStringList() << "";
        QTest::newRow("top level sibling skips 98") << "C05" << 0 << QStringList() << range(0, 97) << "";
        QTest::newRow("top level takes 97") << "C" << -1 << range(0, 96) << QStringList() << "97";
        QTest::newRow("transfer category") << "D" << -1 << QStringList() << QStringList() << "";
        QTest::newRow("recycle bin") << "E" << 0 << QStringList() << codes("00 01") << "";
    }
    void newClassIdTable()
    {
        QFETCH(QString, key);
        QFETCH(int, mode);
        QFETCH(QStringList, children);
        QFETCH(QStringList, siblings);
        QFETCH(QString, expected);
        QCOMPARE(newClassId(key, mode, children, siblings), expected);
    }

    // Codes are pairs of digits. "99" alone is the recycle bin's code and no category, but "0099"
    // is one. An odd length, a quote or 204 characters are refused.
    void codesAndKeys()
    {
        QCOMPARE(codeOfKey(QStringLiteral("C")), QString());
        QCOMPARE(codeOfKey(QStringLiteral("D")), QStringLiteral("98"));
        QCOMPARE(codeOfKey(QStringLiteral("E")), QStringLiteral("99"));
        QCOMPARE(codeOfKey(QStringLiteral("C0102")), QStringLiteral("0102"));
        QCOMPARE(keyOfCode(QStringLiteral("99")), QStringLiteral("E"));
        QCOMPARE(keyOfCode(QString()), QStringLiteral("C"));
        QVERIFY(isCategoryCode(QStringLiteral("0099")));
        QVERIFY(!isCategoryCode(QStringLiteral("99")));
        QVERIFY(!isCategoryCode(QStringLiteral("013")));
        QVERIFY(!isCategoryCode(QStringLiteral("01' OR '1")));
        QVERIFY(!isCategoryCode(QString(204, QLatin1Char('1'))));
        // The subtree's upper bound is the code with its last character raised by one ('9' becomes
        // ':' in ASCII), so every code from 0109 up to but not including 010: starts with 0109.
        const CodeRange r = subtreeRange(QStringLiteral("0109"));
        QCOMPARE(r.lower, QStringLiteral("0109"));
        QCOMPARE(r.upper, QStringLiteral("010:"));
    }

    // A fixed set of records: root order, bookmark first, sub-categories on
    // and off, the transfer category, the recycle bin, limits, search, tag.
    void listingQueries()
    {
        Project p;
        p.addCategory(QStringLiteral("01"), QStringLiteral("A"));
        p.addCategory(QStringLiteral("0100"), QStringLiteral("A1"));
        p.addCategory(QStringLiteral("02"), QStringLiteral("B"));
        p.addCategory(QStringLiteral("10"), QStringLiteral("K"));
        p.addRecord(QStringLiteral("01"), QStringLiteral("a-old"));
        p.addRecord(QStringLiteral("0100"), QStringLiteral("a1"));
        p.addRecord(QStringLiteral("01"), QStringLiteral("a-mark"), true);
        p.addRecord(QStringLiteral("01"), QStringLiteral("a-new"));
        p.addRecord(QStringLiteral("02"), QStringLiteral("b"));
        p.addRecord(QStringLiteral("98"), QStringLiteral("transfer"));
        p.addRecord(QStringLiteral("99"), QStringLiteral("binned"));
        p.addRecord(QStringLiteral("10"), QStringLiteral("k"));
        // A record whose ClassID is a single digit, which no category code matches; it still shows
        // in the root listing.
        p.addRecord(QStringLiteral("0"), QStringLiteral("odd short code"));
        p.db.execute(QStringLiteral("UPDATE tblMain SET Keywords = 'tag1 x' WHERE Title IN ('b','binned')"));

        // node and selected are codes, exclude leaves out records of sub-categories, and n limits
        // the rows, with 0 meaning no limit. The titles are joined with commas.
        const auto list = [&](const QString& node, const QString& selected, bool exclude, int n) {
            return p.titles(categoryListQuery(node, selected, exclude, n)).join(QLatin1Char(','));
        };
        // IDs run a-old 1 to odd short code 9. The root listing puts the bookmarked record first
        // and then the rest by descending ID, and it leaves out binned (99). The limit of 3 is
        // applied after that ordering.
        QCOMPARE(list({}, {}, false, 0), QStringLiteral("a-mark,odd short code,k,transfer,b,a-new,a1,a-old"));
        QCOMPARE(list({}, {}, false, 3), QStringLiteral("a-mark,odd short code,k"));
        QCOMPARE(list(QStringLiteral("01"), QStringLiteral("01"), false, 0), QStringLiteral("a-mark,a-new,a1,a-old"));
        QCOMPARE(list(QStringLiteral("01"), QStringLiteral("01"), true, 0), QStringLiteral("a-mark,a-new,a-old"));
        QCOMPARE(list(QStringLiteral("01"), QStringLiteral("01"), false, 2), QStringLiteral("a-mark,a-new"));
        QCOMPARE(list(QStringLiteral("98"), {}, false, 0), QStringLiteral("transfer"));
        QCOMPARE(list(QStringLiteral("99"), {}, false, 1), QStringLiteral("binned"));
        QCOMPARE(list(QStringLiteral("0100"), QStringLiteral("0100"), false, 0), QStringLiteral("a1"));
        // "1" must not select "10": codes are compared whole or by prefix of pairs.
        QCOMPARE(list(QStringLiteral("10"), QStringLiteral("10"), false, 0), QStringLiteral("k"));

        // Search results come newest ID first with no bookmark precedence, and across all
        // categories they include the recycle bin and the transfer category.
        auto search = [&](int scope, const QString& node, int n) {
            const ListQuery q = SearchListQuery(QStringLiteral("a or bin"), QStringLiteral("Title"), scope, node, n);
            return p.titles({q.sql, q.params}).join(QLatin1Char(','));
        };
        QCOMPARE(search(ScopeAllCategories, {}, 0), QStringLiteral("binned,transfer,a-new,a-mark,a1,a-old"));
        QCOMPARE(search(ScopeCurrentCategory, QStringLiteral("01"), 0), QStringLiteral("a-new,a-mark,a1,a-old"));
        QCOMPARE(search(ScopeCurrentCategory, QStringLiteral("01"), 1), QStringLiteral("a-new"));
        // tag1 matches the keywords of both b and the binned record, and "*" matches nothing,
        // because it is taken as text and not as a wildcard.
        const ListQuery tag = TagListQuery(QStringLiteral("tag1"));
        QCOMPARE(p.titles({tag.sql, tag.params}).join(QLatin1Char(',')), QStringLiteral("binned,b"));
        const ListQuery star = TagListQuery(QStringLiteral("*"));
        QCOMPARE(p.titles({star.sql, star.params}).size(), 0);
        // The list shows the year with two digits and drops the seconds.
        QCOMPARE(listDateText(QStringLiteral("2024-05-06 07:08:09")), QStringLiteral("24-05-06 07:08"));
    }

    // The record list's searches read only IDs, without ORDER BY, through the
    // list indexes where they hold the field; the rows and their order must
    // be those of the full query, newest first.
    void searchIdsMatchTheOrderedQuery()
    {
        Project p;
        // With the list indexes present, the ID searches below read through them wherever they
        // hold the field.
        QVERIFY(CreateListIndexes(p.db));
        p.addRecord(QStringLiteral("01"), QStringLiteral("Äpfel 7 knowledge"), false, QStringLiteral("<p>Network äpfel</p>"));
        p.addRecord(QStringLiteral("0101"), QStringLiteral("äpfel know-how"), true, QStringLiteral("network 42"));
        p.addRecord(QStringLiteral("10"), QStringLiteral("KNOWLEDGE base"), false, QStringLiteral("netzwerk"));
        p.addRecord(QStringLiteral("1"), QStringLiteral("odd code knowledge"), false, QStringLiteral("Kno1ledge"));
        p.addRecord(QStringLiteral("99"), QStringLiteral("binned knowledge"), false, QStringLiteral("knowledge"));
        p.addRecord(QStringLiteral("0102"), QString(), false, QStringLiteral("no title 50%_x"));
        p.db.execute(QStringLiteral("UPDATE tblMain SET Keywords = 'C# tag', Author = 'Zhang San' WHERE ClassID IN ('01','99')"));
        p.db.execute(QStringLiteral("UPDATE tblMain SET Keywords = 'C1 tag', Author = 'zhang' WHERE ClassID = '10'"));
        // FindIdsWithProgress is given no database, so the same project file is also opened as
        // CurrentDB; it is closed at the end of the test.
        QVERIFY(CurrentDB.open(ProjectDatabaseFile(QStringLiteral("测试"))));

        // Reads the IDs that the full, ordered query returns, as the reference order for each
        // case.
        const auto ids = [&](const ListQuery& ordered) {
            QStringList out;
            Recordset rs = p.db.query(ordered.sql, ordered.params);
            for (; !rs.eof(); rs.moveNext())
                out << rs.field(QStringLiteral("ID")).toString();
            return out;
        };
        const auto found = [](const IdList& list) {
            QStringList out;
            for (qint64 id : list.ids)
                out << QString::number(id);
            return out;
        };
        // expected is the number of rows the ordered query must return, so a case cannot pass by
        // both sides finding nothing.
        struct Case {
            QString text, field;
            int scope;
            QString node;
            int limit;
            int expected;
        };
        // Worked counts: "knowledge" matches four titles in any letter case (01, 10, 1 and 99) but
        // not "know-how". In Content, "#" stands for one digit (Kno1ledge only), "?" for any one
        // character and [wz] for one of a set (netzwerk only). "zhang" in Author finds three
        // records, the binned one included.
        const QList<Case> cases = {
            {QStringLiteral("knowledge"), QStringLiteral("Title"), ScopeAllCategories, {}, 0, 4},
            {QStringLiteral("äpfel"), QStringLiteral("Title"), ScopeAllCategories, {}, 0, 2}, // case folded beyond ASCII
            {QStringLiteral("knowledge or know-how"), QStringLiteral("Title"), ScopeCurrentCategory, QStringLiteral("01"), 0, 2},
            {QStringLiteral("knowledge"), QStringLiteral("Title"), ScopeCurrentCategory, QStringLiteral("10"), 0, 1},
            {QStringLiteral("knowledge"), QStringLiteral("Title"), ScopeCurrentCategory, QString(), 2, 2}, // the newest two
            {QStringLiteral("network"), QStringLiteral("Content"), ScopeAllCategories, {}, 0, 2},
            {QStringLiteral("Kno#ledge"), QStringLiteral("Content"), ScopeAllCategories, {}, 0, 1},
            {QStringLiteral("net[wz]?erk"), QStringLiteral("Content"), ScopeAllCategories, {}, 0, 1},
            {QStringLiteral("50%_"), QStringLiteral("Content"), ScopeAllCategories, {}, 0, 1},
            {QStringLiteral("zhang"), QStringLiteral("Author"), ScopeCurrentCategory, QStringLiteral("01"), 0, 1},
            {QStringLiteral("zhang"), QStringLiteral("Author"), ScopeAllCategories, {}, 0, 3},
            {QStringLiteral("C?"), QStringLiteral("Keywords"), ScopeAllCategories, {}, 0, 3},
        };
        // For every case the IDs found must equal those of the ordered query, one by one. The
        // limit is passed on only when the scope is not all categories.
        const auto check = [&] {
            for (const Case& c : cases) {
                const QStringList ordered = ids(SearchListQuery(c.text, c.field, c.scope, c.node, c.limit));
                const IdList list = FindIdsWithProgress(SearchWhere(c.text, c.field, c.scope, c.node),
                                                        c.scope == ScopeAllCategories ? 0 : c.limit);
                QVERIFY2(list.ok(), qPrintable(list.error));
                QCOMPARE(found(list), ordered);
                QVERIFY2(ordered.size() == c.expected, qPrintable(c.text + QLatin1Char(' ') + ordered.join(QLatin1Char(','))));
            }
        };
        check();
        // IDs far apart: a scan reads ranges of IDs side by side. Records on
        // the bounds of two and of four ranges (1 to 20000 cut at 5001,
        // 10001, 15001) are read once each, in order.
        QVERIFY(p.db.execute(QStringLiteral("UPDATE tblMain SET ID = CASE ID WHEN 2 THEN 5001 WHEN 3 THEN 10001"
                                            " WHEN 4 THEN 15001 WHEN 5 THEN 7000 WHEN 6 THEN 20000 ELSE ID END")));
        // Confirms the renumbering before the cases run again.
        ListQuery byId;
        byId.sql = QStringLiteral("SELECT ID FROM tblMain ORDER BY ID");
        QCOMPARE(ids(byId),
                 (QStringList{"1", "5001", "7000", "10001", "15001", "20000"}));
        check();
        // A tag is literal text: "C#" is not "C1".
        QCOMPARE(found(FindIdsWithProgress(TagWhere(QStringLiteral("C#")), 0)), ids(TagListQuery(QStringLiteral("C#"))));
        // Only the records in 01 and 99 carry "C#"; the one in 10 with "C1" is not counted.
        QCOMPARE(ids(TagListQuery(QStringLiteral("C#"))).size(), 2);
        // A refused expression runs nothing.
        QVERIFY(!FindIdsWithProgress(SearchWhere(QStringLiteral("a )"), QStringLiteral("Title"), ScopeAllCategories, {}), 0).ok());
        CurrentDB.close();
    }

    // IDs as index scans give them, in runs, sorted newest first as ORDER BY ID DESC would.
    void idsSortNewestFirstWhateverTheirRuns()
    {
        // 37 and 40 have no common factor, so (i * 37) % 40 + 1 is a permutation of 1 to 40 (1,
        // 38, 35, ...), broken into many short runs.
        std::vector<qint64> many; // more runs than are merged: sorted instead
        for (int i = 0; i < 40; ++i)
            many.push_back((i * 37) % 40 + 1);
        const std::vector<std::vector<qint64>> cases = {
            {},
            {5},
            {1, 2, 3, 9, 12},                // ascending (the keywords' index)
            {12, 9, 3, 2, 1},                // already in order
            {30, 20, 10, 25, 15, 5},         // two descending runs (bookmarked, then not)
            {9, 4, 8, 3, 7, 2, 6, 1, 5},     // several short runs
            {3, 1, 2, 10, 8, 9, 4, 7, 5, 6}, // runs of every length
            many,
        };
        // ids is taken by value, so each case is sorted in a copy. The reference order is
        // std::sort with std::greater, the same as ORDER BY ID DESC.
        for (std::vector<qint64> ids : cases) {
            std::vector<qint64> expected = ids;
            std::sort(expected.begin(), expected.end(), std::greater<qint64>());
            SortIdsDescending(ids);
            QCOMPARE(ids, expected);
        }
    }

    // Moving 0103 (children 010300, 010301) below 02 (children 0200, 0201).
    void moveRewritesBothTables()
    {
        Project p;
        for (const char* c : {"01", "0103", "010300", "010301", "02", "0200", "0201", "0104"})
            p.addCategory(QString::fromLatin1(c), QString::fromLatin1(c));
        for (const char* c : {"0103", "010300", "010301", "0104", "02"})
            p.addRecord(QString::fromLatin1(c), QString::fromLatin1(c));
        // 0202 is the first free child of 02, because 0200 and 0201 exist.
        QCOMPARE(checkCategoryMove(p.db, QStringLiteral("0103"), QStringLiteral("0202")), MoveCheck::Ok);
        // The move replaces the prefix 0103 with 0202 in both tables, so 010300 becomes 020200.
        // 0104 and its record stay where they are.
        QVERIFY(moveCategorySubtree(p.db, QStringLiteral("0103"), QStringLiteral("0202")));
        QCOMPARE(p.column(QStringLiteral("SELECT ClassID FROM tblCategory ORDER BY ClassID")).join(QLatin1Char(' ')),
                 QStringLiteral("01 0104 02 0200 0201 0202 020200 020201"));
        QCOMPARE(p.column(QStringLiteral("SELECT Title || '>' || ClassID FROM tblMain ORDER BY ID")).join(QLatin1Char(' ')),
                 QStringLiteral("0103>0202 010300>020200 010301>020201 0104>0104 02>02"));
    }

    void moveRefusals()
    {
        Project p;
        p.addCategory(QStringLiteral("01"), QStringLiteral("A"));
        p.addCategory(QStringLiteral("0100"), QStringLiteral("A0"));
        p.addCategory(QStringLiteral("0305"), QStringLiteral("orphan"));
        // The chain starts from "02" without creating it, and then adds 0200, 020000 and so on,
        // one pair at a time, until the code reaches 200 characters.
        QString deep = QStringLiteral("02");
        while (deep.size() < 200) {
            deep += QStringLiteral("00");
            p.addCategory(deep, QStringLiteral("deep"));
        }
        p.addRecord(QStringLiteral("0100"), QStringLiteral("r"));
        // An empty destination code, meaning no free code was found, is answered with TargetFull.
        QCOMPARE(checkCategoryMove(p.db, QStringLiteral("01"), QString()), MoveCheck::TargetFull);
        // 0100 below the 200-character code: 202 characters, allowed; 01
        // with its child would need 204.
        QCOMPARE(checkCategoryMove(p.db, QStringLiteral("0100"), deep + QStringLiteral("00")), MoveCheck::Ok);
        QCOMPARE(checkCategoryMove(p.db, QStringLiteral("01"), deep + QStringLiteral("00")), MoveCheck::CodeTooLong);
        // A category cannot be moved below its own child.
        QCOMPARE(checkCategoryMove(p.db, QStringLiteral("01"), QStringLiteral("0100")), MoveCheck::Invalid);
        QCOMPARE(checkCategoryMove(p.db, QStringLiteral("01"), QStringLiteral("03")), MoveCheck::Invalid);
        QCOMPARE(moveRefusalText(MoveCheck::TargetFull), QStringLiteral("Maximum exceeded: \r\n\r\nSubcategory added exceeds # 100"));
        // A code that fails the code check is refused before anything is rewritten, so the record
        // stays in 0100.
        QVERIFY(!moveCategorySubtree(p.db, QStringLiteral("01' OR '1"), QStringLiteral("04")));
        QCOMPARE(p.column(QStringLiteral("SELECT ClassID FROM tblMain")), QStringList{QStringLiteral("0100")});
    }

    void moveIsAllOrNothing()
    {
        Project p;
        p.addCategory(QStringLiteral("01"), QStringLiteral("A"));
        p.addRecord(QStringLiteral("01"), QStringLiteral("r"));
        // A trigger makes the second table's rewrite fail.
        QVERIFY(p.db.execute(QStringLiteral("CREATE TRIGGER t BEFORE UPDATE ON tblMain BEGIN SELECT RAISE(ABORT, 'no'); END")));
        QVERIFY(!moveCategorySubtree(p.db, QStringLiteral("01"), QStringLiteral("02")));
        QCOMPARE(p.column(QStringLiteral("SELECT ClassID FROM tblCategory")), QStringList{QStringLiteral("01")});
        // Deleting also has to update tblMain (its records go to the recycle bin), so it fails the
        // same way and leaves the category in place.
        QVERIFY(!deleteCategorySubtree(p.db, QStringLiteral("01")));
        QCOMPARE(p.column(QStringLiteral("SELECT ClassID FROM tblCategory")), QStringList{QStringLiteral("01")});
        // After both failures no transaction is left open on the connection.
        QVERIFY(!p.db.inTransaction());
    }

    void deleteCategory()
    {
        Project p;
        for (const char* c : {"03", "0304", "030401", "04"})
            p.addCategory(QString::fromLatin1(c), QString::fromLatin1(c));
        for (const char* c : {"03", "0304", "030401", "04", "98"})
            p.addRecord(QString::fromLatin1(c), QString::fromLatin1(c));
        // Removes 03 and everything below it, and moves their three records into the recycle bin
        // (99). 04 and the transfer record keep their codes.
        QVERIFY(deleteCategorySubtree(p.db, QStringLiteral("03")));
        QCOMPARE(p.column(QStringLiteral("SELECT ClassID FROM tblCategory")), QStringList{QStringLiteral("04")});
        QCOMPARE(p.column(QStringLiteral("SELECT ClassID FROM tblMain ORDER BY ID")).join(QLatin1Char(' ')),
                 QStringLiteral("99 99 99 04 98"));
        // An empty code stands for the root: every category goes, and every record, including the
        // one in the transfer category, ends up in 99.
        QVERIFY(deleteCategorySubtree(p.db, QString()));
        QCOMPARE(p.column(QStringLiteral("SELECT count(*) FROM tblCategory")), QStringList{QStringLiteral("0")});
        QCOMPARE(p.column(QStringLiteral("SELECT DISTINCT ClassID FROM tblMain")), QStringList{QStringLiteral("99")});
    }

    void addAndRenameCategory()
    {
        Project p;
        // A new name is trimmed and cut to 50 characters.
        QCOMPARE(newCategoryName(QStringLiteral("  名称  ")), QStringLiteral("名称"));
        QCOMPARE(newCategoryName(QString(60, QLatin1Char('x'))).size(), 50);
        // 98 is the transfer category's code and cannot be added as a category row.
        QVERIFY(!addCategoryRow(p.db, QStringLiteral("98"), QStringLiteral("x")));
        QVERIFY(addCategoryRow(p.db, QStringLiteral("00"), QStringLiteral("x")));
        // A rename is not cut to 50 characters as newCategoryName is: a 64-character name is
        // stored with 63.
        QVERIFY(renameCategoryRow(p.db, QStringLiteral("00"), QStringLiteral(" 新 ") + QString(60, QLatin1Char('y'))));
        QCOMPARE(p.column(QStringLiteral("SELECT length(Category) FROM tblCategory")), QStringList{QStringLiteral("63")});
        QVERIFY(!renameCategoryRow(p.db, QStringLiteral("01"), QStringLiteral("x")));
    }

    // Deleting moves to the recycle bin; deleting there purges, keeping a
    // picture that another record still shows.
    void deleteAndPurge()
    {
        Project p;
        // Stored files are named with a 17-digit stamp and an extension; the 555.png file is named
        // by no record at all.
        const QString shared = QStringLiteral("20240101120000111.jpg");
        const QString own = QStringLiteral("20240101120000222.jpeg");
        const QString attached = QStringLiteral("20240101120000333.doc");
        const QString otherAttached = QStringLiteral("20240101120000444.txt");
        for (const QString& f : {shared, own, attached, otherAttached, QStringLiteral("20240101120000555.png")})
            p.touch(f);
        const qint64 a = p.addRecord(QStringLiteral("0304"), QStringLiteral("a"), false,
                                     QStringLiteral("<img src=\"%1\"><img src='%2'>").arg(shared, own.toUpper()),
                                     QStringLiteral("20240101120000001"));
        const qint64 b = p.addRecord(QStringLiteral("01"), QStringLiteral("b"), false, QStringLiteral("<img src=\"%1\">").arg(shared),
                                     QStringLiteral("20240101120000002"));
        p.db.execute(QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName) VALUES ('20240101120000001', ?)"), {attached});
        // An attachment row whose name holds a path, pointing at a file outside the attachment
        // folder.
        p.db.execute(QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName) VALUES ('20240101120000001', '../outside.txt')"));
        // Another record's attachment row names the same file as record a's content.
        p.db.execute(QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName) VALUES ('x', ?)"), {otherAttached});
        // Record a's content also names otherAttached, a file that another record's attachment row
        // lists.
        p.db.execute(QStringLiteral("UPDATE tblMain SET Content = Content || ? WHERE ID = ?"), {otherAttached, a});
        QFile outside(p.folder + QStringLiteral("/outside.txt"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();

        // A record outside the recycle bin is only moved to 99, and no file is touched.
        DeleteResult r = deleteRecords(p.db, {a}, p.attachments());
        QVERIFY(r.ok);
        QCOMPARE(r.movedToBin, QList<qint64>{a});
        QVERIFY(r.filesDeleted.isEmpty());
        QCOMPARE(p.db.scalar(QStringLiteral("SELECT ClassID FROM tblMain WHERE ID = ?"), {a}).toString(), QStringLiteral("99"));

        // a is already in the bin, so it is purged, while b is moved to the bin. Each record is
        // handled according to where it stands.
        r = deleteRecords(p.db, {a, b}, p.attachments());
        QVERIFY(r.ok);
        QCOMPARE(r.purged, QList<qint64>{a});
        QCOMPARE(r.movedToBin, QList<qint64>{b});
        QVERIFY(p.exists(shared));           // record b still shows it
        QVERIFY(!p.exists(own));             // four-letter extension, other case
        QVERIFY(!p.exists(attached));
        QVERIFY(p.exists(otherAttached));    // another attachment row names it
        QVERIFY(outside.exists());           // a name with a path is never used
        QCOMPARE(p.column(QStringLiteral("SELECT count(*) FROM tblAttachment WHERE ForeignKey = '20240101120000001'")),
                 QStringList{QStringLiteral("0")});

        // Emptying the bin purges b. Now that no other record shows the shared picture, it is
        // deleted, while the 555.png file, which no purged record named, stays.
        r = emptyRecycleBin(p.db, p.attachments());
        QCOMPARE(r.purged, QList<qint64>{b});
        QVERIFY(!p.exists(shared));
        QVERIFY(p.exists(QStringLiteral("20240101120000555.png")));
        QCOMPARE(p.column(QStringLiteral("SELECT count(*) FROM tblMain")), QStringList{QStringLiteral("0")});
    }

    // A purged record's picture stays while any other content names it,
    // whatever the letter case of its extension or what stands around it.
    void purgeKeepsWhatOthersName()
    {
        Project p;
        const QStringList names = {QStringLiteral("20240101120000101.gif"), QStringLiteral("20240101120000102.png"),
                                   QStringLiteral("20240101120000103.jpg"), QStringLiteral("20240101120000104.bmp")};
        QString content;
        for (const QString& n : names) {
            p.touch(n);
            content += QStringLiteral("<img src=\"%1\">").arg(n);
        }
        // Record gone sits in the bin, so deleting it purges it at once.
        const qint64 gone = p.addRecord(QStringLiteral("99"), QStringLiteral("gone"), false, content,
                                        QStringLiteral("20240101120000009"));
        // The names appear in a different case, buried in other characters, followed by a query
        // string, and, for 104, without the extension.
        p.addRecord(QStringLiteral("01"), QStringLiteral("keeps"), false,
                    QStringLiteral("<img src='20240101120000101.GIF'> x920240101120000102.pngx "
                                   "<a href='20240101120000103.jpg?x=1'>20240101120000104</a>"),
                    QStringLiteral("20240101120000010"));
        const DeleteResult r = deleteRecords(p.db, {gone}, p.attachments());
        QCOMPARE(r.purged, QList<qint64>{gone});
        // Keeping a file uses a looser match than storedFileNames: a name buried in other
        // characters still counts. Only the bmp goes, because the other content never names 104
        // with its extension.
        QCOMPARE(r.filesDeleted, QStringList{names[3]});
        for (int i = 0; i < 3; ++i)
            QVERIFY2(p.exists(names[i]), qPrintable(names[i]));
        QVERIFY(!p.exists(names[3]));
    }

    void storedNames()
    {
        // 18 digits or trailing letters make no name, but a leading letter is allowed. The
        // upper-case JPEG repeat is not listed a second time.
        QCOMPARE(storedFileNames(QStringLiteral("<img src='20240101120000123.jpeg'> 20240101120000123.JPEG "
                                                "120240101120000123.gif 20240101120000124.gifxx x20240101120000125.png")),
                 QStringList({QStringLiteral("20240101120000123.jpeg"), QStringLiteral("20240101120000125.png")}));
    }

    void templates()
    {
        Project p;
        p.addCategory(QStringLiteral("01"), QStringLiteral("A"));
        // Inserts one template with tmpMode 1 and one with tmpMode 2. The checks below accept the
        // first only as a page template and the second only as a content template.
        p.db.execute(QStringLiteral("INSERT INTO tblTemplate (TmpID, tmpMode) VALUES ('123456', 1), ('654321', 2)"));
        QVERIFY(setCategoryTemplate(p.db, QStringLiteral("01"), TemplateKind::Page, QStringLiteral("123456")));
        QVERIFY(setCategoryTemplate(p.db, QStringLiteral("01"), TemplateKind::Content, QStringLiteral("654321")));
        QVERIFY(!setCategoryTemplate(p.db, QStringLiteral("01"), TemplateKind::Page, QStringLiteral("654321")));
        // An empty ID clears the choice, and clearing it again still succeeds.
        QVERIFY(setCategoryTemplate(p.db, QStringLiteral("01"), TemplateKind::Page, QString()));
        QVERIFY(setCategoryTemplate(p.db, QStringLiteral("01"), TemplateKind::Page, QString()));
        QCOMPARE(categoryTemplate(p.db, QStringLiteral("01"), TemplateKind::Page), QString());
        QCOMPARE(categoryTemplate(p.db, QStringLiteral("01"), TemplateKind::Content), QStringLiteral("654321"));
        // Fails because the project has no category 02.
        QVERIFY(!setCategoryTemplate(p.db, QStringLiteral("02"), TemplateKind::Page, QString()));
        QCOMPARE(templateAppliedText(TemplateKind::Page, QStringLiteral("默认模板"), QStringLiteral("A")),
                 QStringLiteral("已将页面模板 默认模板 应用于：A"));
    }

    void recordCommands()
    {
        Project p;
        p.addCategory(QStringLiteral("01"), QStringLiteral("甲"));
        p.addCategory(QStringLiteral("0102"), QStringLiteral("乙"));
        const qint64 id = p.addRecord(QStringLiteral("0102"), QStringLiteral("t"), false, {}, QStringLiteral("20240101120000001"));
        const qint64 binned = p.addRecord(QStringLiteral("99"), QStringLiteral("u"));
        // A key counts only as "ID" followed by digits; anything else gives 0.
        QCOMPARE(idOfItemKey(QStringLiteral("ID42")), 42);
        QCOMPARE(idOfItemKey(QStringLiteral("ID4x")), 0);
        QCOMPARE(idOfItemKey(QStringLiteral("X42")), 0);
        QVERIFY(!renameRecord(p.db, id, QStringLiteral("   ")));
        // A blank title is refused, but a real one is stored exactly as given, spaces and markup
        // included.
        QVERIFY(renameRecord(p.db, id, QStringLiteral(" It's <new> ")));
        QCOMPARE(p.column(QStringLiteral("SELECT Title FROM tblMain WHERE ID = 1")), QStringList{QStringLiteral(" It's <new> ")});
        QVERIFY(setBookmark(p.db, id, true));
        // A set bookmark is stored as -1.
        QCOMPARE(p.column(QStringLiteral("SELECT BookMark FROM tblMain WHERE ID = 1")), QStringList{QStringLiteral("-1")});

        const QString link = innerLinkHtml(recordIDKey(p.db, id), QStringLiteral("a'b\"<c>\r\nd"));
        // The text is HTML-escaped except for the single quote, its CR LF is dropped and it is led
        // by a space. The link carries the record's IDKey behind PID.
        QCOMPARE(link, QStringLiteral("<A href=\"http://PID20240101120000001\" > a'b&quot;&lt;c&gt;d</A><BR>"));
        // Backslashes and double quotes are escaped for the script's string; single quotes pass
        // through unchanged.
        QCOMPARE(insertHtmlScript(QStringLiteral("a'b\\c\"")), QStringLiteral("VerifyFocus();insertHTML(\"a'b\\\\c\\\"\");"));

        p.db.execute(QStringLiteral("UPDATE tblMain SET Author = 'me', Keywords = ' ' WHERE ID = ?"), {id});
        // The properties leave out keywords that are only blank, and they end with the category
        // path, from the root down.
        const QString props = recordPropertiesText(p.db, id);
        QVERIFY(props.startsWith(QStringLiteral("作者：me\n")));
        QVERIFY(!props.contains(QStringLiteral("关键词：")));
        QVERIFY(props.endsWith(QStringLiteral("分类信息： → 甲 → 乙\n")));
        // A record in the recycle bin has no category line.
        QVERIFY(!recordPropertiesText(p.db, binned).contains(QStringLiteral("分类信息：")));
    }
};

// The searches run beside a window: after a short quiet wait they turn the
// pointer and may show their box, as in the program, so a GUI application.
QTEST_MAIN(TestCatalogLogic)
#include "tst_catalog_logic.moc"
