// The viewer on a small disk folder, driven through its window with real
// clicks and keys: tree, list, record page, navigation, search, links and
// report; the folder is the same afterwards.
#include "DiskFixture.h"
#include "ViewerInput.h"
#include "ViewerRun.h"
#include "../support/TestDrops.h"
#include "../support/TestKeys.h"

#include "platform/FileOps.h"
#include "platform/Gbk.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/GraphicButton.h"
#include "viewer/ViewerWidgets.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace vnk;
using namespace vnk::viewer;

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

namespace {

const QString kPicture = QStringLiteral("20080305140300123.png");

// 文学 (01) with 小说 (0101) and 长篇 (010101) below it, 历史 (02), an empty
// 空 (03); records in each, in the transfer category and in the recycle bin.
void fillDisk(DiskFixture& disk)
{
    disk.writeIni({{"DatabaseName", QStringLiteral("演示光盘")}});
    disk.addCategory("01", QStringLiteral("文学"));
    disk.addCategory("0101", QStringLiteral("小说"));
    disk.addCategory("010101", QStringLiteral("长篇"));
    disk.addTemplate("123456", QStringLiteral("<html><head><title>t</title><script>document.title='ran'</script></head>"
                                              "<body><div id='title'>T:$Title$</div>$Content$ $RelatedArticles$</body></html>"));
    disk.addCategory("02", QStringLiteral("历史"), "123456");
    disk.addCategory("03", QStringLiteral("空"));
    disk.addPicture(kPicture, QSize(40, 30));
    disk.addRecord({"01", QStringLiteral("甲 概论"),
                    QStringLiteral("<p id='text'>network and web</p><p><img id='pic' src='%1'></p>"
                                   "<p><a id='web' href='http://example.com/a'>web link</a> "
                                   "<a id='sec' href='https://example.com/s'>secure link</a> "
                                   "<a id='att' href='20080305140300999.doc'>missing attachment</a></p>")
                        .arg(kPicture),
                    QStringLiteral("作者甲"), {}, QStringLiteral("http://example.com/source")});
    disk.addRecord({"0101", QStringLiteral("乙 小说"), QStringLiteral("<p>小说 network</p><script>window.recordScript = 1;</script>")});
    disk.addRecord({"010101", QStringLiteral("丙 长篇"), QStringLiteral("<iframe id='frame' src='http://example.com/framed'></iframe>")});
    disk.addRecord({"02", QStringLiteral("丁 历史"), QStringLiteral("<p>web</p>")});
    disk.addRecord({"98", QStringLiteral("戊 中转"), QStringLiteral("<p>t</p>")});
    disk.addRecord({"99", QStringLiteral("己 回收"), QStringLiteral("<p>r</p>")});
    disk.seal();
}

QString shownTitle(frmMain& w)
{
    return pageText(w, QStringLiteral("title"));
}

QPoint elementCenter(frmMain& w, const QString& id)
{
    bool ok = false;
    const QString json = w.webBrowser
                             ->evaluate(QStringLiteral("JSON.stringify(document.getElementById(%1).getBoundingClientRect())")
                                            .arg(WebBrowser::jsLiteral(id)),
                                        &ok)
                             .toString();
    const QJsonObject r = QJsonDocument::fromJson(json.toUtf8()).object();
    return QPoint(int(r["left"].toDouble() + r["width"].toDouble() / 2), int(r["top"].toDouble() + r["height"].toDouble() / 2));
}

} // namespace

class TestViewerBrowse : public QObject {
    Q_OBJECT

    std::unique_ptr<DiskFixture> m_disk;
    std::unique_ptr<ViewerRun> m_run;
    QMap<QString, QByteArray> m_sums;

    frmMain& w() { return m_run->window(); }

private slots:
    void init()
    {
        m_disk = std::make_unique<DiskFixture>();
        fillDisk(*m_disk);
        m_sums = m_disk->checksums();
        m_run = std::make_unique<ViewerRun>(*m_disk);
        m_run->clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(w().isVisible(), 60000);
    }

    void cleanup()
    {
        m_run.reset();
        // Nothing in the disk folder was written, added or removed.
        QCOMPARE(m_disk->checksums(), m_sums);
        m_disk.reset();
    }

    // Text another program drags in is taken as a copy, also when it
    // proposes a move: its source keeps the text.
    void textDraggedInIsACopy()
    {
        QLineEdit* box = w().txtSearchString->lineEdit();
        QVERIFY(box);
        QMimeData text;
        text.setText(QStringLiteral("小说"));
        QCOMPARE(dragFromOutside(box, &text).told(), Qt::CopyAction);
        QCOMPARE(box->text(), QStringLiteral("小说"));
    }

    void treeAndListings()
    {
        QTreeWidgetItem* root = w().TreeView->topLevelItem(0);
        QCOMPARE(w().TreeView->topLevelItemCount(), 1);   // no nodes for the transfer category or the bin
        QCOMPARE(root->text(0), QStringLiteral("演示光盘"));
        QCOMPARE(root->childCount(), 3);
        QCOMPARE(w().TreeView->itemByKey("C010101")->parent()->parent(), w().TreeView->itemByKey("C01"));
        QCOMPARE(w().listModel()->rowCount(), 0);   // nothing before a click, though the root is selected

        clickNode(w(), "C01");
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), (QStringList{QStringLiteral("丙 长篇"), QStringLiteral("乙 小说"), QStringLiteral("甲 概论")}), 60000);
        QCOMPARE(w().panelText(2), QStringLiteral("Node Items: 3"));
        QCOMPARE(w().panelText(3), QStringLiteral("所选分类：文学"));
        QCOMPARE(w().comCat->currentText(), QStringLiteral("文学"));
        QCOMPARE(w().listModel()->index(0, 1).data().toString(), QStringLiteral("2008-03-05 14:03:00"));
        QCOMPARE(w().listModel()->index(0, 0).data(DiskListModel::KeyRole).toString().left(2), QStringLiteral("ID"));

        clickNode(w(), "C");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 6, 60000);   // every record, bin and transfer included
        clickNode(w(), "C03");
        QTRY_COMPARE_WITH_TIMEOUT(w().panelText(2), QStringLiteral("Node Items: 0"), 60000);

        // Collapse everything, then open everything with the selected node in sight.
        QTest::mouseClick(w().btnContract, Qt::LeftButton);
        QVERIFY(!root->isExpanded());
        QTest::mouseClick(w().btnExpand, Qt::LeftButton);
        for (const char* key : {"C", "C01", "C0101"})
            QVERIFY(w().TreeView->itemByKey(key)->isExpanded());
        QVERIFY(w().TreeView->viewport()->rect().intersects(w().TreeView->visualItemRect(w().TreeView->currentItem())));
    }

    void recordPageFromTheList()
    {
        clickNode(w(), "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 3, 60000);
        clickRow(w(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);
        QCOMPARE(w().panelText(3), QStringLiteral("ClassName: 文学"));
        QVERIFY(w().panelText(4).startsWith(QStringLiteral("IDKey: 2008")));
        QVERIFY(w().listModel()->isGrey(2));
        QVERIFY(!w().listModel()->isGrey(0));
        // The stored picture comes from the disk folder's Attachment folder.
        QTRY_COMPARE_WITH_TIMEOUT(w().webBrowser->evaluate("document.getElementById('pic').naturalWidth").toInt(), 40, 60000);
        QVERIFY(w().webBrowser->evaluate("document.getElementById('pic').getAttribute('src')").toString()
                    == "Attachment/" + kPicture);
        QCOMPARE(w().webBrowser->evaluate("document.getElementById('route').innerText").toString().trimmed(),
                 QStringLiteral("→ 文学"));
        QVERIFY(w().webBrowser->evaluate("document.body.innerHTML").toString().contains(
            "<a href=\"http://example.com/source\" target=\"_blank\">"));
        saveShot(&w(), "record-page");

        // The up key moves the selection and the page follows it.
        QTest::keyClick(w().ListView, Qt::Key_Up);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("乙 小说"), 60000);
        QCOMPARE(w().ListView->currentIndex().row(), 1);
        // The page's own script runs; the record's does not.
        QCOMPARE(w().webBrowser->evaluate("typeof doZoom").toString(), QStringLiteral("function"));
        QCOMPARE(w().webBrowser->evaluate("typeof window.recordScript").toString(), QStringLiteral("undefined"));
        QVERIFY(w().listModel()->isGrey(1));
        // End moves to the last row, and the page follows it too.
        QTest::keyClick(w().ListView, Qt::Key_End);
        QCOMPARE(w().ListView->currentIndex().row(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);
        // A new listing forgets the grey marks.
        clickNode(w(), "C0101");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 2, 60000);
        QVERIFY(!w().listModel()->isGrey(0) && !w().listModel()->isGrey(1));

        // The page button shows the record shown last, whatever the list holds now.
        clickNode(w(), "C02");
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), QStringList{QStringLiteral("丁 历史")}, 60000);
        clickAction(w().Toolbar, "Help");
        QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->url().fileName() == "HELP.HTM", 60000);
        clickAction(w().Toolbar, "WebView");
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);
        // The transfer category's records have a fixed route and the built-in page.
        clickNode(w(), "C");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 6, 60000);
        clickRow(w(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("戊 中转"), 60000);
        QCOMPARE(w().panelText(3), QStringLiteral("ClassName: 中转站"));
    }

    void categoryTemplate()
    {
        // 历史 names a stored page template: its records are shown on it,
        // and a script it carries does not run.
        clickNode(w(), "C02");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 1, 60000);
        clickRow(w(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("T:丁 历史"), 60000);
        QCOMPARE(w().webBrowser->evaluate("document.title").toString(), QStringLiteral("t"));
        QVERIFY(w().webBrowser->evaluate("document.body.innerText").toString().contains("$RelatedArticles$"));
    }

    void sortAndWalk()
    {
        clickNode(w(), "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 3, 60000);
        const QHeaderView* header = w().ListView->header();
        const QPoint titleHeader(header->sectionViewportPosition(0) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleHeader);
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), (QStringList{QStringLiteral("甲 概论"), QStringLiteral("乙 小说"), QStringLiteral("丙 长篇")}), 60000);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, titleHeader);
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), (QStringList{QStringLiteral("丙 长篇"), QStringLiteral("乙 小说"), QStringLiteral("甲 概论")}), 60000);

        // The walk goes by the listing in title order, from past its end.
        clickAction(w().tbrRecords, "Previous");
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);
        clickAction(w().tbrRecords, "Next");   // stays on the last row
        QTRY_COMPARE_WITH_TIMEOUT(w().SelRecordID, QString::number(w().listModel()->idAt(2)), 60000);
        clickAction(w().tbrRecords, "First");
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("丙 长篇"), 60000);
        clickAction(w().tbrRecords, "Previous");   // stays on the first row
        QTRY_COMPARE_WITH_TIMEOUT(w().SelRecordID, QString::number(w().listModel()->idAt(0)), 60000);
        clickAction(w().tbrRecords, "Last");
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);
    }

    void searching()
    {
        MessageBoxes boxes;
        boxes.answer = vbOK;
        clickNode(w(), "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 3, 60000);
        // Body text within the selected category and below it.
        w().txtFields->setFocus();
        QTest::keyClick(w().txtFields, Qt::Key_Down);
        QCOMPARE(w().txtFields->currentText(), QStringLiteral("正文"));
        search(w(), "network");
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), (QStringList{QStringLiteral("乙 小说"), QStringLiteral("甲 概论")}), 60000);
        QCOMPARE(w().panelText(2), QStringLiteral("Node Items: 2"));
        QCOMPARE(w().txtSearchString->currentText(), QString());   // the fill empties the box
        QCOMPARE(w().txtSearchString->count(), 1);
        clickRow(w(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);
        QCOMPARE(w().webBrowser->evaluate("document.getElementById('text').innerHTML").toString(),
                 QStringLiteral("<span style=\" BACKGROUND:#FFFF40; BORDER-BOTTOM: #000000 1px dotted\">NETWORK</span> and web"));

        // Characters that would change the expression never reach the box.
        search(w(), "NET'[]|WORK");
        QTRY_COMPARE_WITH_TIMEOUT(w().SearchText, QStringLiteral("NETWORK"), 60000);
        QCOMPARE(w().txtSearchString->count(), 1);   // the same search in other letters

        // A text of the wrong length changes nothing but says why.
        const QStringList before = listedTitles(w());
        search(w(), "x");
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("检索字符串长度不得小于 2 或 大于 20 ！"));
        QCOMPARE(boxes.seen[0].style, vbOKOnly);
        QCOMPARE(listedTitles(w()), before);
        QCOMPARE(w().SearchText, QStringLiteral("NETWORK"));
        QCOMPARE(w().txtSearchString->count(), 1);

        // Two blanks: accepted, and the category is listed as after a click.
        search(w(), "  ");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 3, 60000);
        QCOMPARE(w().txtSearchString->count(), 2);
        // A node click ends the search.
        search(w(), "web");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 1, 60000);
        clickNode(w(), "C");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 6, 60000);
        QVERIFY(w().SearchText.isEmpty());
    }

    // An expression the database would refuse leaves the list, and the
    // search it came from, as they were, without a word; the box is emptied
    // and the history keeps the expression. A text without a blank is one
    // word, searched as it stands, whatever it holds.
    void expressionsRefusedOrSearched_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found"); // empty: refused
        const QStringList refused;
        QTest::newRow("two opening parentheses") << "( (" << refused;
        QTest::newRow("parenthesis never closed") << "( web" << refused;
        QTest::newRow("parenthesis never opened") << "web )" << refused;
        QTest::newRow("not at the end") << "network not" << refused;
        QTest::newRow("not alone") << " not" << refused;
        QTest::newRow("not between two words") << "network not web" << refused;
        QTest::newRow("and at the start") << "and web" << refused;
        QTest::newRow("or at the end") << "web or" << refused;
        QTest::newRow("a word right after )") << "( network ) web" << refused;
        QTest::newRow("one word that is an operator") << "and" << QStringList{QStringLiteral("甲 概论")};
        QTest::newRow("one word with a parenthesis") << "network)" << QStringList();
        QTest::newRow("well formed") << "web and not link" << QStringList{QStringLiteral("丁 历史")};
    }
    void expressionsRefusedOrSearched()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        MessageBoxes boxes;
        boxes.answer = vbOK;
        clickNode(w(), "C");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 6, 60000);
        w().txtFields->setFocus();
        QTest::keyClick(w().txtFields, Qt::Key_Down);
        search(w(), "network");
        const QStringList hits = {QStringLiteral("乙 小说"), QStringLiteral("甲 概论")};
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), hits, 60000);
        clickRow(w(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);

        const bool refused = found.isEmpty() && text.contains(QLatin1Char(' '));
        search(w(), text);
        QCOMPARE(w().txtSearchString->currentText(), QString());
        QCOMPARE(w().txtSearchString->count(), 2);
        QCOMPARE(w().txtSearchString->itemText(1), text);
        if (refused) {
            QCOMPARE(listedTitles(w()), hits);
            QCOMPARE(w().SearchText, QStringLiteral("network"));
            // The record shown still marks the words of the search listed.
            clickRow(w(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("乙 小说"), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->evaluate("document.body.innerHTML").toString().contains(
                                         QStringLiteral("NETWORK</span>")),
                                     60000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()), found, 60000);
            QCOMPARE(w().SearchText, text);
        }
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.prompts().join('|')));
    }

    void webLinksLeaveOnlyOnClick()
    {
        UrlCatcher catcher;
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        clickNode(w(), "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 3, 60000);
        // A framed web page does not open anything by itself.
        clickRow(w(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("丙 长篇"), 60000);
        clickRow(w(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);
        QWidget* page = w().webBrowser->focusProxy();
        QVERIFY(page);
        QTest::mouseClick(page, Qt::LeftButton, {}, elementCenter(w(), "web"));
        QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 1, 60000);
        QTest::mouseClick(page, Qt::LeftButton, {}, elementCenter(w(), "sec"));
        QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 2, 60000);
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl("http://example.com/a"), QUrl("https://example.com/s")}));
        QCOMPARE(shownTitle(w()), QStringLiteral("甲 概论"));   // the viewer stays where it was
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // A help page or an attachment that is not there is said on a page of
    // our own, in Chinese, naming the file: never the engine's English page.
    void missingPagesSaidInChinese()
    {
        const QString help = resolveCaseInsensitive(m_disk->folder(), QStringLiteral("HELP/HELP.HTM"));
        QFile helpFile(help);
        QVERIFY(helpFile.open(QIODevice::ReadOnly));
        const QByteArray helpBytes = helpFile.readAll();
        helpFile.close();
        QVERIFY(QFile::remove(help));
        clickAction(w().Toolbar, "Help");
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "failure"), QStringLiteral("无法显示页面"), 60000);
        QVERIFY2(pageText(w(), "why").startsWith(QStringLiteral("找不到这个文件")), qPrintable(pageText(w(), "why")));
        QCOMPARE(pageText(w(), "where"), QDir::toNativeSeparators(help));
        QVERIFY(!w().webBrowser->documentText().contains(QStringLiteral("ERR_")));
        m_disk->writeFile(QStringLiteral("HELP/HELP.HTM"), helpBytes);

        clickNode(w(), "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 3, 60000);
        clickRow(w(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);
        QWidget* page = w().webBrowser->focusProxy();
        QVERIFY(page);
        QTest::mouseClick(page, Qt::LeftButton, {}, elementCenter(w(), "att"));
        QTRY_COMPARE_WITH_TIMEOUT(pageText(w(), "failure"), QStringLiteral("无法显示页面"), 60000);
        QVERIFY2(pageText(w(), "where").endsWith(QStringLiteral("20080305140300999.doc")), qPrintable(pageText(w(), "where")));
        QVERIFY(!w().webBrowser->documentText().contains(QStringLiteral("ERR_")));

        // The help button shows the help page again.
        clickAction(w().Toolbar, "Help");
        QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->url() == QUrl::fromLocalFile(help) && w().webBrowser->isDocumentComplete(), 60000);
        QVERIFY(pageText(w(), "failure").isEmpty());
    }

    // A reader without a mouse: the keys start in the tree (an arrow there
    // moves through the categories, never the field box's choice), Tab
    // reaches every tool bar button and Space presses it, and the buttons'
    // keys, named in their tips, do what the buttons do.
    void keyboardOnly()
    {
        activateAgain(w());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(w().TreeView), 60000);
        const auto key = [](int k, Qt::KeyboardModifiers m = {}) { pressKey(Qt::Key(k), m); };
        key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(listedTitles(w()),
                                  (QStringList{QStringLiteral("丙 长篇"), QStringLiteral("乙 小说"), QStringLiteral("甲 概论")}),
                                  60000);
        QCOMPARE(w().txtFields->currentText(), QStringLiteral("标题"));
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w().ListView));
        // The list's focus stands on its first row: Down goes to the second.
        key(Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("乙 小说"), 60000);

        // The record keys walk the listing; F1 shows the help, F5 the record again.
        const QList<QPair<QKeySequence, QString>> walk = {
            {QKeySequence(Qt::ALT | Qt::Key_End), QStringLiteral("甲 概论")},
            {QKeySequence(Qt::ALT | Qt::Key_PageUp), QStringLiteral("乙 小说")},
            {QKeySequence(Qt::ALT | Qt::Key_Home), QStringLiteral("丙 长篇")},
            {QKeySequence(Qt::ALT | Qt::Key_PageDown), QStringLiteral("乙 小说")},
            {QKeySequence(Qt::Key_F1), QString()},
            {QKeySequence(Qt::Key_F5), QStringLiteral("乙 小说")},
        };
        for (const auto& [keys, title] : walk) {
            const QKeyCombination k = keys[0];
            key(k.key(), k.keyboardModifiers());
            if (title.isEmpty())
                QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->url().fileName() == QStringLiteral("HELP.HTM")
                                             && w().webBrowser->isDocumentComplete(), 60000);
            else
                QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), title, 60000);
        }
        QAction* report = w().toolbarAction(QStringLiteral("CreateReoprt"));
        QCOMPARE(report->toolTip(), QStringLiteral("创建报表 (Ctrl+R)"));
        QCOMPARE(w().recordsAction(QStringLiteral("Last"))->toolTip(), QStringLiteral("尾记录 (Alt+End)"));

        // From the search box back along the tool bars to 报表, and Space.
        clickSearchBox(w());
        QStringList passed;
        for (int i = 0; i < 10; ++i) {
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            if (auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget()))
                passed << button->defaultAction()->objectName();
        }
        QCOMPARE(passed, (QStringList{"Last", "Next", "Previous", "First", "About", "Help", "Print", "SaveWeb", "CreateReoprt"}));
        QCOMPARE(QApplication::focusWidget(), w().Toolbar->widgetForAction(report));
        QSignalSpy written(&w(), &frmMain::reportWritten);
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 60000);
        // Ctrl+R makes it again, from the list (on a busy machine the
        // report's box showed meanwhile).
        activateAgain(w());
        w().ListView->setFocus();
        key(Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 2, 60000);
    }

    void report()
    {
        clickNode(w(), "C01");
        QTRY_COMPARE_WITH_TIMEOUT(w().listModel()->rowCount(), 3, 60000);
        QSignalSpy written(&w(), &frmMain::reportWritten);
        clickAction(w().Toolbar, "CreateReoprt");
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 60000);
        const QString report = written[0][0].toString();
        QCOMPARE(QFileInfo(report).fileName(), QStringLiteral("REPORT.HTM"));
        QVERIFY(!report.startsWith(m_disk->folder()));
        QFile f(report);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = gbkDecode(f.readAll());
        QVERIFY(text.contains(QStringLiteral("<TR><TD>1</TD><TD>丙 长篇</TD><TD>长篇</TD><TD>08-3-5</TD></TR>")));
        QVERIFY(text.endsWith("\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(w().webBrowser->url() == QUrl::fromLocalFile(report) && w().webBrowser->isDocumentComplete(), 60000);
        saveShot(&w(), "report");
        // The page button now shows the last listed record.
        clickAction(w().Toolbar, "WebView");
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(w()), QStringLiteral("甲 概论"), 60000);
    }
};

VIEWER_TEST_MAIN(TestViewerBrowse)
#include "tst_viewer_browse.moc"
