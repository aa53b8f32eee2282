// Searches, tag and bookmark listings on a fixed set of records in a real
// project database, and the search bar's and search page's behaviour.
#include "TestHome.h"
#include "catalog/search/SearchBar.h"
#include "catalog/search/SearchQueries.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/DateText.h"
#include "platform/Forms.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

namespace {

// One row of tblMain. classId places the row in a category: 01 holds 0101 and 0102, 98 is the
// transfer category and 99 the recycle bin. A bookmark of -1 marks the row as bookmarked, and 0
// marks it as not bookmarked.
struct Rec {
    const char* classId;
    const char* title;
    const char* content;
    const char* keywords;
    const char* author;
    int bookmark;
};

// IDs 1 to 9 in this order.
const Rec kRecords[] = {
    {"01", "Qt 网络编程", "<p>使用 QT 框架开发网络程序</p>", "Qt 网络", "张三", 0},
    {"0101", "network basics", "<p>The NETWORK layer</p>", "network,basics", "Alice", -1},
    {"02", "中国历史", "<p>中华人民共和国</p>", "历史 中国", "李四", -1},
    {"98", "Transfer NOTE", "<p>note about network</p>", "note", "", -1},
    {"99", "Deleted network draft", "<p>network</p>", "network", "", -1},
    {"0102", "It's a test", "<p>quote ' inside</p>", "", "", 0},
    {"0102", "Apple pie", "<p>apple</p>", "apple 中国人", "", 0},
    {"02", "C sharp", "<p>c#</p>", "C# Qt*", "", 0},
    {"02", "C one", "<p>c1</p>", "C1 Qtx", "", 0},
    {"02", "CAFÉ 菜单", "<p>Une café, GROẞE STRAẞE</p>", "", "", 0},
    {"02", "Cafe menu", "<p>une cafe, grosse strasse</p>", "", "", 0},
    {"02", "Σοφία", "<p>ΣΟΦΊΑ και ζωή</p>", "", "", 0},
};

// Listing keys are "ID" plus the row ID. Every expectation compares order too, and search and tag
// lists come back newest ID first, e.g. ID5 before ID2.
QStringList keys(const ListFill& fill)
{
    QStringList out;
    for (const ListItemData& i : fill.items)
        out << i.key();
    return out;
}

} // namespace

// init rebuilds project Demo with the records for every test, so each test may close databases or
// clear settings freely.
class TestSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> home;
    // Every message box request made during a test, in order; the handler answers vbOK, so nothing
    // waits for a user.
    QList<MsgBoxRequest> messages;

private slots:
    void init()
    {
        home = std::make_unique<TestHome>();
        home->createCurrentProject(QStringLiteral("Demo"));
        QVERIFY(Load_DB());
        // All rows share one IDKey and one TimeEdit, so every listed date is "24-03-05 14:07".
        for (const Rec& r : kRecords)
            QVERIFY(CurrentDB.execute(
                QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, Keywords, Author, BookMark, TimeEdit)"
                               " VALUES ('20240305140709123', ?, ?, ?, ?, ?, ?, '2024-03-05 14:07:09')"),
                {QString::fromUtf8(r.classId), QString::fromUtf8(r.title), QString::fromUtf8(r.content),
                 QString::fromUtf8(r.keywords), QString::fromUtf8(r.author), r.bookmark}));
        QVERIFY(Load_DB()); // the record total
        messages.clear();
        setMsgBoxHandler([this](const MsgBoxRequest& r) {
            messages << r;
            return int(vbOK);
        });
    }

    void cleanup()
    {
        // The handler captures this, so it is removed before the test home is torn down.
        setMsgBoxHandler({});
        home.reset();
    }

    // Worked cases: NETWORK in titles finds ID2 and also ID5 in the recycle bin (class 99). With
    // the current category and an empty last node, the whole project is searched; limit 2 then
    // keeps ID5 and ID4 of ID5, ID4, ID2. "work*" must start a word, so network does not match. 或
    // works as "or", and "and not" removes ID5's "draft".
    void searches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("lastNode");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        const int all = ScopeAllCategories, cat = ScopeCurrentCategory;
        QTest::newRow("title, any case, recycle bin included") << "NETWORK" << "Title" << all << "" << 0 << QStringList{"ID5", "ID2"};
        QTest::newRow("content upper-case text") << "network" << "Content" << all << "" << 0 << QStringList{"ID5", "ID4", "ID2"};
        QTest::newRow("lower-case finds upper") << "qt" << "Title" << all << "" << 0 << QStringList{"ID1"};
        QTest::newRow("chinese word") << "中国" << "Title" << all << "" << 0 << QStringList{"ID3"};
        QTest::newRow("chinese or") << "网络 或 历史" << "Title" << all << "" << 0 << QStringList{"ID3", "ID1"};
        QTest::newRow("and not") << "network and not draft" << "Title" << all << "" << 0 << QStringList{"ID2"};
        QTest::newRow("category with sub-categories") << "network" << "Content" << cat << "01" << 0 << QStringList{"ID2"};
        QTest::newRow("transfer category") << "network" << "Content" << cat << "98" << 0 << QStringList{"ID4"};
        QTest::newRow("root scope with limit") << "network" << "Content" << cat << "" << 2 << QStringList{"ID5", "ID4"};
        QTest::newRow("all scope ignores the category") << "network" << "Content" << all << "01" << 0 << QStringList{"ID5", "ID4", "ID2"};
        QTest::newRow("quote found as one quote") << "It's" << "Title" << all << "" << 0 << QStringList{"ID6"};
        QTest::newRow("prefix pattern") << "net* basics" << "Title" << all << "" << 0 << QStringList{"ID2"};
        QTest::newRow("prefix pattern anchors") << "work* x*" << "Title" << all << "" << 0 << QStringList{};
        QTest::newRow("keywords field") << "network" << "Keywords" << all << "" << 0 << QStringList{"ID5", "ID2"};
        QTest::newRow("author field") << "alice" << "Author" << all << "" << 0 << QStringList{"ID2"};
        QTest::newRow("injection stays a pattern") << "x')or('1'='1" << "Title" << all << "" << 0 << QStringList{};
        QTest::newRow("percent is no wildcard") << "%" << "Title" << all << "" << 0 << QStringList{};
        // Letters outside ASCII match in either case, their accents kept.
        QTest::newRow("accented title, other case") << "Café" << "Title" << all << "" << 0 << QStringList{"ID10"};
        QTest::newRow("accented content, other case") << "CAFÉ" << "Content" << all << "" << 0 << QStringList{"ID10"};
        // The accent is significant: "cafe" finds only ID11 and never ID10's "café".
        QTest::newRow("unaccented finds no accent") << "cafe" << "Content" << all << "" << 0 << QStringList{"ID11"};
        // The lower-case ß in the pattern matches the capital ẞ of STRAẞE, but not ID11's
        // "strasse".
        QTest::newRow("sharp s in both cases") << "straße" << "Content" << all << "" << 0 << QStringList{"ID10"};
        QTest::newRow("greek, other case") << "σοφία" << "Content" << all << "" << 0 << QStringList{"ID12"};
        // The ? stands for exactly one character, here φ.
        QTest::newRow("greek with one unknown") << "σο?ία" << "Title" << all << "" << 0 << QStringList{"ID12"};
    }

    void searches()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(int, scope);
        QFETCH(QString, lastNode);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        const ListFill fill = SearchRecords(text, field, scope, lastNode, limit);
        QVERIFY2(fill.ok(), qPrintable(fill.error));
        QCOMPARE(keys(fill), expected);
        // rowCount must agree with the number of listed items.
        QCOMPARE(fill.rowCount, expected.size());
    }

    // The window's connection keeps the list indexes in its page cache
    // between searches; a job writes on a connection of its own, and the next
    // search must see what it wrote.
    void searchSeesWhatAnotherConnectionWrote()
    {
        const auto titleSearch = [] {
            const IdList found = FindIdsWithProgress(
                SearchWhere(QStringLiteral("network"), QStringLiteral("Title"), ScopeAllCategories, {}), 0);
            return found.ids;
        };
        // Before the job writes, only ID5 and ID2 have "network" in their titles.
        QCOMPARE(titleSearch(), (std::vector<qint64>{5, 2}));
        // A job that writes on its own connection closes the window's open
        // recordset first (its read would hold the file's lock).
        CurrentRS.close();
        Database job;
        QVERIFY(job.open(CurrentDB.path(), Database::Mode::ReadWrite));
        QVERIFY(job.execute(QStringLiteral("UPDATE tblMain SET Title = 'network programming' WHERE ID = 1")));
        QVERIFY(job.execute(QStringLiteral("DELETE FROM tblMain WHERE ID = 5")));
        job.close();
        // ID5 is gone, and ID1's new title now matches, newest ID first.
        QCOMPARE(titleSearch(), (std::vector<qint64>{2, 1}));
    }

    // A ")" can never take the search outside the chosen category.
    void refusedExpressionListsNothing()
    {
        for (const QString& text : {QStringLiteral("a ) or ( b"), QStringLiteral("network ) or ( 中国")}) {
            const ListFill fill = SearchRecords(text, QStringLiteral("Title"), ScopeCurrentCategory, QStringLiteral("01"));
            // The refusal comes as an error that mentions brackets (括号) and an empty list, not as
            // a partial result.
            QVERIFY(!fill.ok());
            QVERIFY(fill.items.isEmpty());
            QVERIFY(fill.error.contains(QStringLiteral("括号")));
        }
        // The same terms, well formed, stay inside category 01.
        const ListFill ok = SearchRecords(QStringLiteral("( network or 中国 )"), QStringLiteral("Title"),
                                          ScopeCurrentCategory, QStringLiteral("01"));
        // Only ID2 (class 0101) lies inside 01; ID3's 中国历史 is in class 02, so the balanced "or"
        // does not leak out of the category.
        QCOMPARE(keys(ok), QStringList{"ID2"});
    }

    void itemStyles()
    {
        const ListFill record = SearchRecords(QStringLiteral("network"), QStringLiteral("Title"), ScopeAllCategories, {});
        QCOMPARE(record.items.size(), 2);
        // The records list newest first, so index 1 is ID2, the bookmarked record.
        const ListItemData& bookmarked = record.items[1]; // ID2
        QCOMPARE(bookmarked.text(), QStringLiteral("network basics"));
        // TimeEdit "2024-03-05 14:07:09" is shown as two-digit year, month, day, hour and minute,
        // with the seconds dropped.
        QCOMPARE(bookmarked.dateText(), QStringLiteral("24-03-05 14:07"));
        QCOMPARE(bookmarked.toolTip(), QStringLiteral("network basics"));
        // A bookmarked record gets large icon 10, small icon 11 and blue text; the plain record
        // below keeps small icon 10 and is not blue.
        QCOMPARE(bookmarked.largeIcon(), 10);
        QCOMPARE(bookmarked.smallIcon(), 11);
        QVERIFY(bookmarked.blue());

        const ListFill plain = TagRecords(QStringLiteral("apple"));
        QCOMPARE(keys(plain), QStringList{"ID7"});
        QCOMPARE(plain.items[0].smallIcon(), 10);
        QVERIFY(!plain.items[0].blue());

        // 12 is the total count from the second Load_DB in init, the one that follows the inserts.
        QCOMPARE(SumStatusText(2), QStringLiteral("Sum: 2 / 12"));
        QCOMPARE(listDateText(QString()), QString()); // a record never saved has no date
        QCOMPARE(listDateText(QStringLiteral("2024-12-31 23:59:59")), QStringLiteral("24-12-31 23:59"));
    }

    void tagListing()
    {
        // Over the whole project, recycle bin included; a tag found inside a longer keyword counts.
        QCOMPARE(keys(TagRecords(QStringLiteral("network"))), (QStringList{"ID5", "ID2"}));
        // ID7 counts through its keyword 中国人.
        QCOMPARE(keys(TagRecords(QStringLiteral("中国"))), (QStringList{"ID7", "ID3"}));
        // Tags match in any case and inside longer keywords: ID9's Qtx and ID8's Qt* both contain
        // QT.
        QCOMPARE(keys(TagRecords(QStringLiteral("QT"))), (QStringList{"ID9", "ID8", "ID1"}));
        // Wildcard characters in a tag are the tag's own text.
        QCOMPARE(keys(TagRecords(QStringLiteral("C#"))), QStringList{"ID8"});
        QCOMPARE(keys(TagRecords(QStringLiteral("Qt*"))), QStringList{"ID8"});
    }

    void bookmarks_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("lastNode");
        QTest::addColumn<QStringList>("expected");
        // Index 1 lists every bookmark outside the recycle bin sorted by title and ignores
        // LastNode. Index 0 lists the bookmarks under LastNode and its sub-categories, so 99 lists
        // nothing. ID5 is bookmarked but sits in the recycle bin.
        QTest::newRow("all, by title, no recycle bin") << 1 << "01" << QStringList{"ID2", "ID4", "ID3"};
        QTest::newRow("category with sub-categories") << 0 << "01" << QStringList{"ID2"};
        QTest::newRow("transfer category") << 0 << "98" << QStringList{"ID4"};
        QTest::newRow("recycle bin lists nothing") << 0 << "99" << QStringList{};
        QTest::newRow("root lists as all") << 0 << "" << QStringList{"ID2", "ID4", "ID3"};
        QTest::newRow("no bookmarks in category") << 0 << "0102" << QStringList{};
    }

    void bookmarks()
    {
        QFETCH(int, index);
        QFETCH(QString, lastNode);
        QFETCH(QStringList, expected);
        // BookmarkRecords reads the category from SysSettings.LastNode, so it is set before the
        // call.
        SysSettings.LastNode = lastNode;
        const ListFill fill = BookmarkRecords(index);
        QVERIFY2(fill.ok(), qPrintable(fill.error));
        QCOMPARE(keys(fill), expected);
        // Bookmark listings use icon 11 in both sizes and no tooltip, unlike search listings.
        for (const ListItemData& i : fill.items) {
            QCOMPARE(i.largeIcon(), 11);
            QCOMPARE(i.smallIcon(), 11);
            QVERIFY(i.toolTip().isEmpty());
            QCOMPARE(i.dateText(), QStringLiteral("24-03-05 14:07"));
        }
    }

    // With no last project, the listing is still ok but empty, not an error.
    void bookmarksWithoutProject()
    {
        SysSettings.LastProject.clear();
        const ListFill fill = BookmarkRecords(1);
        QVERIFY(fill.ok());
        QVERIFY(fill.items.isEmpty());
    }

    void barChecks()
    {
        SearchBar bar;
        QSignalSpy requested(&bar, &SearchBar::searchRequested);

        // Blanks only are dropped quietly: no message and no request.
        bar.setSearchBoxText(QStringLiteral("   "));
        bar.cmdSearch_Click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(requested.count(), 0);

        // One character and twenty-one characters are both refused. The text is still stored in
        // tmpSearchstring and stays in the box.
        for (const QString& wrong : {QStringLiteral("a"), QStringLiteral("一二三四五六七八九十一二三四五六七八九十一")}) {
            messages.clear();
            bar.setSearchBoxText(wrong);
            bar.cmdSearch_Click();
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].prompt, QStringLiteral("检索字符串长度不得小于 2 或 大于 20 ！"));
            QCOMPARE(messages[0].style, int(vbInformation));
            QCOMPARE(tmpSearchstring, wrong);
            QCOMPARE(bar.searchBoxText(), wrong);
        }
        QCOMPARE(requested.count(), 0);
        QVERIFY(bar.history().entries().isEmpty());

        messages.clear();
        // A bracket that could break out of the category is refused before any request and before
        // the history is touched.
        bar.setSearchBoxText(QStringLiteral("a ) or ( b"));
        bar.cmdSearch_Click();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].prompt.contains(QStringLiteral("括号")));
        QCOMPARE(requested.count(), 0);
        QVERIFY(bar.history().entries().isEmpty());

        messages.clear();
        // Two and twenty characters are the accepted limits. The three spellings of network each
        // emit a request, but the history keeps only the first, "Network", so matching entries are
        // not added again.
        for (const QString& ok : {QStringLiteral("ab"), QStringLiteral("一二三四五六七八九十一二三四五六七八九十"),
                                  QStringLiteral("Network"), QStringLiteral("network"), QStringLiteral("NETWORK")}) {
            bar.setSearchBoxText(ok);
            bar.cmdSearch_Click();
        }
        QVERIFY(messages.isEmpty());
        QCOMPARE(requested.count(), 5);
        QCOMPARE(bar.history().entries(), (QStringList{"ab", "一二三四五六七八九十一二三四五六七八九十", "Network"}));
        QCOMPARE(bar.txtSearchString->count(), 3);
        QCOMPARE(tmpSearchstring, QStringLiteral("NETWORK"));
        // Searching does not empty the box by itself: the list fill does.
        QCOMPARE(bar.searchBoxText(), QStringLiteral("NETWORK"));

        // The list fill the main window runs on the request.
        bar.comFields->setCurrentIndex(1);
        bar.comClass->setCurrentIndex(1);
        // These rows match the earlier content search over the whole project, ID5 in the recycle
        // bin included.
        QCOMPARE(keys(bar.runBarSearch()), (QStringList{"ID5", "ID4", "ID2"}));
        bar.comClass->setCurrentIndex(0);
        SysSettings.LastNode = QStringLiteral("01");
        // With the other class choice, the search follows SysSettings.LastNode, so only ID2 under
        // 01 is found.
        QCOMPARE(keys(bar.runBarSearch()), QStringList{"ID2"});
    }

    void barDoesNothingWithoutProject()
    {
        // Without a project even a too-short text gives no message, so the project check comes
        // before the length rule, and tmpSearchstring stays empty.
        CloseAllDB();
        SearchBar bar;
        QSignalSpy requested(&bar, &SearchBar::searchRequested);
        bar.setSearchBoxText(QStringLiteral("a"));
        bar.cmdSearch_Click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(requested.count(), 0);
        QVERIFY(tmpSearchstring.isEmpty());
    }

    void typedCharacters()
    {
        SearchBar bar;
        QSignalSpy requested(&bar, &SearchBar::searchRequested);
        // Keys go where the user types: to the combo box, which hands them
        // to its line edit.
        QLineEdit* edit = bar.txtSearchString->lineEdit();
        QWidget* box = bar.txtSearchString;
        QTest::keyClicks(box, QStringLiteral("ab"));
        // Each refused key leaves the text as it was and raises one vbOKOnly message; the brackets
        // [ and ] are refused as well.
        for (const char c : {'[', ':', '"', '|', '\'', '/', '\\', '<', '>', ']'}) {
            messages.clear();
            QTest::keyClick(box, c);
            QCOMPARE(edit->text(), QStringLiteral("ab"));
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].prompt, QStringLiteral("检索词不能包含： / \\ : ' \" < > |"));
            QCOMPARE(messages[0].style, int(vbOKOnly));
        }
        messages.clear();
        // Operators and brackets can be typed; only the characters above are filtered.
        QTest::keyClicks(box, QStringLiteral(" & ( !"));
        QCOMPARE(edit->text(), QStringLiteral("ab & ( !"));
        QVERIFY(messages.isEmpty());
        // Pasted text is not filtered.
        edit->setText(QStringLiteral("a:b"));
        QCOMPARE(edit->text(), QStringLiteral("a:b"));
        // Enter searches.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(tmpSearchstring, QStringLiteral("a:b"));
        // The count stays 1, so the combo box's own Enter handling adds no duplicate to the list.
        QCOMPARE(bar.txtSearchString->count(), 1); // no second entry from the combo box itself
        // The history is offered in the list, never completed into what is typed.
        edit->clear();
        // "a" is a prefix of the history entry "a:b", yet the box does not complete it.
        QTest::keyClick(box, 'a');
        QCOMPARE(edit->text(), QStringLiteral("a"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(tmpSearchstring, QStringLiteral("a"));
    }

    void pageSearch()
    {
        SearchBar bar;
        QSignalSpy pages(&bar, &SearchBar::writeViewPage);
        QSignalSpy listed(&bar, &SearchBar::pageSearchListed);

        // The argument pairs the search text with a field choice; "content" here searches Content.
        bar.RunPageSearch({QStringLiteral("network"), QStringLiteral("content")});
        QVERIFY(messages.isEmpty());
        // The home page is written first and then written again with the result line, which
        // carries the count 3.
        QCOMPARE(pages.count(), 2);
        QCOMPARE(pages[0][0].toString(), HomePageHtml());
        QCOMPARE(pages[1][0].toString(), HomePageHtml(QStringLiteral("约有 <B>3</B> 项符合 <B>network</B> 代码的查询结果")));
        QCOMPARE(listed.count(), 1);
        const ListFill fill = listed[0][0].value<ListFill>();
        QCOMPARE(keys(fill), (QStringList{"ID5", "ID4", "ID2"}));
        // Page-search items get a longer tooltip and no date, unlike the bar's listing; the box is
        // emptied and the text enters the history.
        QCOMPARE(fill.items[2].toolTip(), QStringLiteral("Here's the tooltip for network basics"));
        QVERIFY(fill.items[2].dateText().isEmpty());
        QCOMPARE(tmpSearchstring, QStringLiteral("network"));
        QVERIFY(bar.searchBoxText().isEmpty());
        QCOMPARE(bar.history().entries(), QStringList{"network"});

        // "keywords" searches Keywords; an unknown choice searches titles.
        pages.clear();
        listed.clear();
        bar.RunPageSearch({QStringLiteral("中国"), QStringLiteral("keywords")});
        QCOMPARE(keys(listed[0][0].value<ListFill>()), (QStringList{"ID7", "ID3"}));
        // An unknown field choice, even one shaped like an expression, searches titles, so only
        // ID2's "basics" is found.
        bar.RunPageSearch({QStringLiteral("basics"), QStringLiteral("Title) or (1")});
        QCOMPARE(keys(listed[1][0].value<ListFill>()), QStringList{"ID2"});
        QVERIFY(messages.isEmpty());
    }

    void pageSearchNothingFoundEscapesText()
    {
        SearchBar bar;
        QSignalSpy pages(&bar, &SearchBar::writeViewPage);
        // Nothing matches, so a vbInformation message is raised. The text is HTML-escaped in the
        // result line and never written as markup.
        bar.RunPageSearch({QStringLiteral("<b>x</b>"), QStringLiteral("title")});
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].prompt, QStringLiteral("无相关记录 ！"));
        QCOMPARE(messages[0].style, int(vbInformation));
        QCOMPARE(messages[0].title, QStringLiteral("Velnomark"));
        QCOMPARE(pages.count(), 2);
        const QString page = pages[1][0].toString();
        QVERIFY(page.contains(QStringLiteral("约有 <B>0</B> 项符合 <B>&lt;b&gt;x&lt;/b&gt;</B> 代码的查询结果")));
        QVERIFY(!page.contains(QStringLiteral("<b>x</b>")));
    }

    void pageSearchRefusals()
    {
        SearchBar bar;
        QSignalSpy pages(&bar, &SearchBar::writeViewPage);
        QSignalSpy listed(&bar, &SearchBar::pageSearchListed);
        // Page-search refusals use vbOKOnly, while the bar uses vbInformation; the box keeps the
        // text and no list is sent.
        bar.RunPageSearch({QStringLiteral("x"), QStringLiteral("title")});
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].prompt, QStringLiteral("检索字符串长度不得小于 2 或 大于 20 ！"));
        QCOMPARE(messages[0].style, int(vbOKOnly));
        QCOMPARE(bar.searchBoxText(), QStringLiteral("x"));
        QCOMPARE(pages.count(), 1); // the page written again, without a result line
        QCOMPARE(listed.count(), 0);

        // Blanks only pass the length rule but form no condition.
        messages.clear();
        // Three blanks pass the length rule but form no condition, so the message reports empty
        // input and the history stays empty.
        bar.RunPageSearch({QStringLiteral("   "), QStringLiteral("title")});
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].prompt.contains(QStringLiteral("为空")));
        QCOMPARE(listed.count(), 0);
        QVERIFY(bar.history().entries().isEmpty());

        // No project database: nothing at all.
        CloseAllDB();
        messages.clear();
        bar.RunPageSearch({QStringLiteral("network"), QStringLiteral("title")});
        QVERIFY(messages.isEmpty());
        // The count is unchanged since the blank case, so no further page is written once the
        // project is closed.
        QCOMPARE(pages.count(), 2);
    }
};

// SearchBar is a widget, so this test needs a full application, unlike the keyword test.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
