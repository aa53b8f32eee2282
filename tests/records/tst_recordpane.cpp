// The record pane with its real browsers and the real editor page: showing,
// editing and saving records with keys and clicks, inner links, command
// addresses and the highlighter.
#include "TestHome.h"
#include "TestShot.h"
#include "PdfColours.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "catalog/CatalogAddresses.h"
#include "core/commands/AddressRouter.h"
#include "core/commands/CommandRegistry.h"
#include "records/RecordCommands.h"
#include "records/RecordPane.h"
#include "records/html/StyleScope.h"
#include "records/page/RecordPage.h"
#include "records/view/HighlighterBar.h"

#include <QClipboard>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QtTest>
#include <signal.h>

using namespace vnk;

static constexpr int kWait = 60000;


struct Fixture {
    TestHome home;
    QWidget window;
    QWidget* right = nullptr;
    CategoryTree* tree = nullptr;
    RecordList* list = nullptr;
    WebBrowser* view = nullptr;
    WebBrowser* editor = nullptr;
    HighlighterBar* marker = nullptr;
    RecordPane* pane = nullptr;
    CommandRegistry registry;
    AddressRouter router;
    QMap<int, QString> panels;
    bool modeDown = false;
    QStringList messages;

    Fixture()
    {
        home.createCurrentProject("P");
        {
            Database db;
            db.open(ProjectDatabaseFile("P"));
            db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','资料')");
        }
        SetDefaultConfig();
        SysSettings.LastProject = "P";
        SysSettings.UserName = "测试员";
        setMsgBoxHandler([this](const MsgBoxRequest& r) {
            messages << r.prompt;
            return int(vbOK);
        });
        Load_DB();
        auto* layout = new QHBoxLayout(&window);
        auto* left = new QWidget(&window);
        auto* leftLayout = new QVBoxLayout(left);
        marker = new HighlighterBar(left);
        tree = new CategoryTree(left);
        list = new RecordList(left);
        tree->setRecordList(list);
        leftLayout->addWidget(marker);
        leftLayout->addWidget(tree);
        leftLayout->addWidget(list);
        right = new QWidget(&window);
        layout->addWidget(left, 1);
        layout->addWidget(right, 3);
        editor = new WebBrowser(right);
        view = new WebBrowser(right);
        pane = new RecordPane(view, editor, list, tree, &window);
        pane->setHighlighterBar(marker);
        pane->setStatusText([this](int p, const QString& t) { panels[p] = t; });
        pane->setModeButton([this] { return modeDown; }, [this](bool d) { modeDown = d; });
        router.attach(view);
        router.attach(editor);
        registerRecordAddresses(router, pane);
        registerCatalogAddresses(router, list);
        registerRecordCommands(registry, pane, list, [] { return true; });
        connectRecordList(list, pane);
        window.resize(1300, 800);
        window.show();
        const QRect r(QPoint(0, 0), right->size());
        view->setGeometry(r);
        editor->setGeometry(r);
        tree->Fill_TreeCategories();
        pane->loadEditorPage();
    }
    ~Fixture() { setMsgBoxHandler(nullptr); }

    qint64 add(const QString& title, const QString& content, const QString& keywords = {},
               const QString& classId = "98")
    {
        const qint64 n = CurrentDB.scalar("SELECT count(*) FROM tblMain").toLongLong();
        CurrentDB.execute("INSERT INTO tblMain (IDKey, ClassID, Title, Content, Keywords, TimeEdit) VALUES (?,?,?,?,?,?)",
                          {QStringLiteral("20260101000000%1").arg(100 + n), classId, title, content, keywords,
                           "2026-01-01 00:00:00"});
        return CurrentDB.lastInsertId();
    }
    QString field(qint64 id, const QString& name)
    {
        return CurrentDB.scalar(QStringLiteral("SELECT %1 FROM tblMain WHERE ID = ?").arg(name), {id}).toString();
    }
    // A click on the category's node lists its records.
    void listCategory(const QString& key)
    {
        QTreeWidgetItem* node = tree->nodeByKey(key);
        QVERIFY(node);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        QCOMPARE(tree->currentItem(), node);
    }
    void select(qint64 id)
    {
        QVERIFY(list->selectKey(QStringLiteral("ID%1").arg(id)));
        SysSettings.LastItem = QString::number(id);
    }
    bool editorUp()
    {
        return pane->editorPage().isShown() && pane->editorPage().editorReady();
    }
    // The record listed, selected and shown in the editor with its body in.
    bool openInEditor(qint64 id)
    {
        listCategory("D");
        select(id);
        SysMode = EditMode::Edit;
        pane->ShowRecord();
        return QTest::qWaitFor([&] { return editorUp(); }, kWait)
            && QTest::qWaitFor([&] { return editor->evaluate("vnkBodyLoaded()").toBool(); }, kWait);
    }
    QString editorData()
    {
        return editor->evaluate("CKEDITOR.instances.editorArea.getData()").toString();
    }
};

// The centre of an element in the browser's widget, from a script that
// gives the element; inside the editor's frame when `inFrame`.
static QPoint centreOf(WebBrowser* b, const QString& element, bool inFrame = false)
{
    const QString script =
        inFrame ? QStringLiteral("(function(){var f=document.querySelector('.cke_wysiwyg_frame');"
                                 "var fr=f.getBoundingClientRect();var e=(function(document){return %1;})"
                                 "(f.contentDocument);var r=e.getBoundingClientRect();"
                                 "return JSON.stringify({x:fr.left+r.left+Math.min(r.width/2,20),y:fr.top+r.top+r.height/2});})()")
                      .arg(element)
                : QStringLiteral("(function(){var r=(%1).getBoundingClientRect();"
                                 "return JSON.stringify({x:r.left+r.width/2,y:r.top+r.height/2});})()")
                      .arg(element);
    const QJsonObject o = QJsonDocument::fromJson(b->evaluate(script).toString().toUtf8()).object();
    return QPoint(qRound(o["x"].toDouble()), qRound(o["y"].toDouble()));
}

// Where an element's text stands.
static QRect textRect(WebBrowser* b, const QString& element)
{
    const QString script = QStringLiteral("(function(){var g=document.createRange();g.selectNodeContents(%1);"
                                          "var r=g.getBoundingClientRect();"
                                          "return JSON.stringify({x:r.left,y:r.top,w:r.width,h:r.height});})()")
                               .arg(element);
    const QJsonObject o = QJsonDocument::fromJson(b->evaluate(script).toString().toUtf8()).object();
    return QRect(qRound(o["x"].toDouble()), qRound(o["y"].toDouble()), qRound(o["w"].toDouble()),
                 qRound(o["h"].toDouble()));
}

static void click(WebBrowser* b, const QPoint& p)
{
    QTest::mouseClick(b->focusProxy(), Qt::LeftButton, {}, p);
}

// Typed text, one key event per character (Chinese included).
static void type(WebBrowser* b, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, b->focusProxy(), Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class TestRecordPane : public QObject {
    Q_OBJECT

private slots:
    void editAndSaveWithKeysAndClicks()
    {
        Fixture f;
        const QString pic = "20260101000000111.jpg";
        const qint64 id = f.add("标题Jn1;", "<p>正文ガ</p><p><img src=\"" + pic + "\"></p>");
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(ProjectAttachmentFolder("P") + "/" + pic));
        f.listCategory("D");
        f.select(id);
        SysMode = EditMode::Edit;
        f.pane->ShowRecord();
        QVERIFY(f.modeDown);
        QCOMPARE(f.panels[5], QStringLiteral("ClassName: 中转站"));
        QCOMPARE(f.panels[8], QStringLiteral("1"));
        QTRY_VERIFY_WITH_TIMEOUT(f.editorUp(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.editorData().contains("正文ガ"), kWait);
        QVERIFY(f.editorData().contains("../../projects/P/Attachment/" + pic));
        // The title box shows the katakana its token stands for.
        QCOMPARE(f.editor->elementValue("title"), QStringLiteral("标题ガ"));
        QCOMPARE(f.editor->elementValue("category"), QStringLiteral("中转站"));
        // The stored picture shows in the editor: the relative prefix reaches the project.
        QTRY_COMPARE_WITH_TIMEOUT(f.editor->evaluate("document.querySelector('.cke_wysiwyg_frame').contentDocument"
                                                     ".querySelector('img').naturalWidth").toInt(),
                                  30, kWait);
        testShot(&f.window, "editor");

        // A new title typed into its box and saved with the box's own save mark.
        click(f.editor, centreOf(f.editor, "document.getElementById('title')"));
        QTest::keyClick(f.editor->focusProxy(), Qt::Key_End);
        type(f.editor, "新]");
        QTRY_COMPARE_WITH_TIMEOUT(f.editor->elementValue("title"), QStringLiteral("标题ガ新]"), kWait);
        click(f.editor, centreOf(f.editor, "document.querySelector('[data-command=\"%SaveTitle%\"]')"));
        QTRY_COMPARE_WITH_TIMEOUT(f.field(id, "Title"), QStringLiteral("标题ガ新]"), kWait);
        QCOMPARE(f.list->textAt(f.list->rowOfKey(QStringLiteral("ID%1").arg(id))), QStringLiteral("标题ガ新]"));

        // Words typed into the body, saved with the editor's save button.
        click(f.editor, centreOf(f.editor, "document.querySelector('p')", true));
        QTest::keyClick(f.editor->focusProxy(), Qt::Key_End);
        type(f.editor, "abc");
        QTRY_VERIFY_WITH_TIMEOUT(f.editorData().contains("正文ガabc"), kWait);
        click(f.editor, centreOf(f.editor, "document.querySelector('.cke_button__save')"));
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{" 修改记录已经保存 "}, kWait);
        const QString content = f.field(id, "Content");
        QVERIFY2(content.contains("正文Jn1;abc"), qPrintable(content));
        QVERIFY(content.contains("src=\"" + pic + "\""));
        QCOMPARE(f.field(id, "Editor"), QStringLiteral("测试员"));
        QCOMPARE(SysMode, EditMode::Edit);
    }

    // The page gets the body exactly (line ends, characters beyond the basic
    // plane, a mark that is not at the start), and stores it back as it came.
    void untouchedBodyIsStoredAsItCame()
    {
        for (const QString& body :
             {QStringLiteral("<P ALIGN=center>Odd   <B>markup</B>&nbsp;&#x41;<BR><IMG SRC=20260101000000111.jpg>\r\n"),
              QStringLiteral("<p>markup \U0001F600\r\n\u00A0</p>\uFEFF\r\n")}) {
            Fixture f;
            const qint64 id = f.add("t", body);
            f.listCategory("D");
            f.select(id);
            SysMode = EditMode::Edit;
            f.pane->ShowRecord();
            QTRY_VERIFY_WITH_TIMEOUT(f.editorUp(), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(f.editorData().contains("markup"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(f.editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
            QCOMPARE(f.editor->evaluate("document.getElementById('content1').value").toString(),
                     QString(body).replace("SRC=2026", "SRC=../../projects/P/Attachment/2026"));
            click(f.editor, centreOf(f.editor, "document.querySelector('.cke_button__save')"));
            QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), 1, kWait);
            QCOMPARE(f.field(id, "Content"), body);
            // A body that starts with a byte-order mark keeps it on its way.
            const QString marked = QStringLiteral("\uFEFF<p>markup</p>");
            QVERIFY(f.pane->editorPage().fillInputs({{"content1", marked}}, true).ok);
            QTRY_VERIFY_WITH_TIMEOUT(f.editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
            QCOMPARE(f.editor->evaluate("document.getElementById('content1').value.charCodeAt(0)").toInt(), 0xFEFF);
        }
    }

    // A body goes into the open editing document; what the editor gives back
    // is what its own setData gives for the same body, short or long, and
    // the body counts as unchanged until the user types.
    void bodyLoadedInPlaceGivesWhatSetDataGives()
    {
        const QString pic = "20260101000000111.jpg";
        const QString part = "<h2>标题</h2><p>第一段<b>粗体</b>和<i>斜体</i></p>\n"
                             "<table border=\"1\"><tr><td>甲</td><td>乙</td></tr><tr><td colspan=\"2\">丙</td></tr></table>\n"
                             "<p><img src=\"" + pic + "\" width=\"30\"></p><ul><li>一</li><li>二</li></ul>"
                             "<script>window.parent.vnkScriptRan=1;</script>\n";
        QString longBody;
        while (longBody.size() < 300 * 1024)
            longBody += part;
        // Long and plain: paragraphs of text and emphasis only.
        QString plainBody;
        for (int n = 1; plainBody.size() < 300 * 1024; ++n)
            plainBody += QStringLiteral("<p>第%1段：知识 base 的正文，带有<b>粗体</b>和<i>斜体</i>。</p>\n").arg(n);
        const QStringList mixed = {"<td colspan=\"2\">丙</td>", "<script>window.parent.vnkScriptRan=1;</script>"};
        struct Case {
            QString body;
            bool isLong;
            QStringList holds;
        };
        for (const Case& c : {Case{part + "<p>末段</p>", false, mixed}, Case{longBody + "<p>末段</p>", true, mixed},
                              Case{plainBody, true, {"<p>第2段：知识 base 的正文，带有<b>粗体</b>和<i>斜体</i>。</p>"}}}) {
            Fixture f;
            const qint64 id = f.add("t", c.body);
            QVERIFY(f.openInEditor(id));
            QVERIFY(!f.editor->evaluate("vnkBodyChanged()").toBool());
            QCOMPARE(f.editor->evaluate("window.vnkScriptRan===undefined&&document.querySelector("
                                        "'.cke_wysiwyg_frame').contentWindow.vnkScriptRan===undefined").toBool(),
                     true);
            QCOMPARE(f.editor->evaluate("CKEDITOR.instances.editorArea.editable().hasClass('vnk-long')").toBool(),
                     c.isLong);
            // On screen only, a long body stands in runs of blocks.
            QCOMPARE(f.editor->evaluate("CKEDITOR.instances.editorArea.editable().$.querySelectorAll("
                                        "':scope > [data-vnk-run]').length > 1").toBool(),
                     c.isLong);
            const QString inPlace = f.editorData();
            for (const QString& piece : c.holds)
                QVERIFY2(inPlace.contains(piece), qPrintable(piece));
            QVERIFY(!inPlace.contains("vnk-long"));
            QVERIFY(f.editor->evaluate("(function(){var e=CKEDITOR.instances.editorArea;window.vnkWritten=null;"
                                       "e.setData(document.getElementById('content1').value,{callback:function(){"
                                       "window.vnkWritten=e.getData();}});return true;})()").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(!f.editor->evaluate("window.vnkWritten").isNull(), kWait);
            QCOMPARE(f.editor->evaluate("window.vnkWritten").toString(), inPlace);
            // Undo works on the body loaded: a paragraph typed away comes back.
            if (c.body == plainBody) {
                const QString count = "CKEDITOR.instances.editorArea.editable().$.querySelectorAll('p').length";
                const int before = f.editor->evaluate(count).toInt();
                QVERIFY(f.editor->evaluate("(function(){var e=CKEDITOR.instances.editorArea;e.fire('saveSnapshot');"
                                           "e.editable().$.firstChild.remove();e.fire('saveSnapshot');"
                                           "e.execCommand('undo');return true;})()").toBool());
                QCOMPARE(f.editor->evaluate(count).toInt(), before);
            }
        }
    }

    // A body of plain paragraphs goes into the editing surface without the
    // editor's own conversion, as exactly what that conversion makes of it;
    // a body the conversion would change in any way goes through it.
    void plainBodyIsWhatTheEditorWouldMakeOfIt()
    {
        Fixture f;
        const qint64 id = f.add("t", "<p>x</p>");
        QVERIFY(f.openInEditor(id));
        const struct {
            QString body;
            bool plain;
        } cases[] = {
            {"<p>第1段：<b>粗体</b>和<i>斜体</i>。</p>\n<p>二</p>\n", true},
            {" \n\t<p>a</p>\r\n  <h2>b</h2>\n<h6>c</h6> ", true},
            {"<p>a <b>b</b> <i>c</i> d</p>", true},
            {"<p><strong><em>x</em></strong><u>y</u><s>z</s><sub>1</sub><sup>2</sup></p>", true},
            {"<p>x&amp;y&lt;z&gt;&nbsp;w \"q\" 'a' ©\u00ad😀 {C}</p>", true},
            {"<p><b>x</b><b>y</b></p><h1><i>a</i> <i>b</i></h1><p>&nbsp;x&nbsp;</p>", true},
            // White space the editor trims or collapses.
            {"<p> a</p>", false}, {"<p>a </p>", false}, {"<p>a  b</p>", false}, {"<p>a\nb</p>", false},
            {"<p>a\tb</p>", false}, {"<p><b> x</b></p>", false}, {"<p><b>x </b>y</p>", false},
            // Empty, unclosed or badly nested elements it fills, drops or mends.
            {"<p></p>", false}, {"<p><b></b>x</p>", false}, {"<p><b><i></i></b>x</p>", false},
            {"<p><b>x<i>y</b></i></p>", false}, {"<p><b><b>x</b></b></p>", false}, {"<p>x</b></p>", false},
            {"<p><b>x</p>", false}, {"<p>x</h1>", false}, {"<p>x<p>y</p></p>", false}, {"<P>x</P>", false},
            {"<p>a</p ><p>b</p>", false}, {"", false}, {"  ", false},
            // Text outside a block, other elements, attributes.
            {"<p>x</p>y", false}, {"y<p>x</p>", false}, {"<p>x</p>\u3000", false}, {"<p>x</p><div>y</div>", false},
            {"<p>x<br>y</p>", false}, {"<p><span>x</span></p>", false}, {"<p class=\"a\">x</p>", false},
            {"<p onclick=\"f()\">x</p>", false}, {"<p>x<img src=\"a.jpg\"></p>", false}, {"<p>a<b >x</b></p>", false},
            // Scripts, comments, the editor's own markers.
            {"<p>x</p><script>alert(1)</script>", false}, {"<p>x<!-- c --></p>", false},
            {"<!-- c --><p>x</p>", false}, {"<p>{cke_protected}x</p>", false}, {"<p>a\u200bb</p>", false},
            // Characters and entities it writes another way.
            {"<p>x&quot;y</p>", false}, {"<p>x&copy;y</p>", false}, {"<p>x&#169;y</p>", false},
            {"<p>x & y</p>", false}, {"<p>x > y</p>", false}, {"<p>a\u00a0b</p>", false},
        };
        for (const auto& c : cases) {
            const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{c.body}).toJson(QJsonDocument::Compact));
            const QJsonArray got = QJsonDocument::fromJson(
                f.editor->evaluate(QStringLiteral("(function(b){var e=CKEDITOR.instances.editorArea;"
                                                  "e._.dataStore={id:1};return JSON.stringify("
                                                  "[vnkPlainBodyHtml(b),e.dataProcessor.toHtml(b)]);})(%1[0])")
                                       .arg(literal)).toString().toUtf8()).array();
            QCOMPARE(got.size(), 2);
            QVERIFY2(got[0].isNull() != c.plain, qPrintable(c.body));
            if (c.plain)
                QCOMPARE(got[0].toString(), got[1].toString());
        }
    }

    // A long body's blocks stand in runs on the editing surface, and edits
    // across a run's edge behave as across two blocks; nothing of the runs
    // reaches the stored body, and a body left as loaded (untouched, or
    // changed and undone) is stored as it came.
    void longBodyEditsAcrossRunsAsAcrossBlocks()
    {
        Fixture f;
        QString body;
        int count = 0;
        while (body.size() <= kLongBodyChars * 6 / 5)
            body += QStringLiteral("<p>第%1段 知识管理的正文</p>\n").arg(++count);
        const qint64 id = f.add("长", body);
        QVERIFY(f.openInEditor(id));
        const QString surface = "CKEDITOR.instances.editorArea.editable().$";
        const QString runs = surface + ".querySelectorAll(':scope > [data-vnk-run]')";
        const int runCount = f.editor->evaluate(runs + ".length").toInt();
        QVERIFY2(runCount > 1 && runCount < count / 50, qPrintable(QString::number(runCount)));
        QCOMPARE(f.editor->evaluate(surface + ".childElementCount").toInt(), runCount);
        QCOMPARE(f.editor->evaluate("getComputedStyle(" + runs + "[0]).contentVisibility").toString(),
                 QStringLiteral("auto"));
        // Across the edge of two runs, blocks stand as far apart as inside one.
        const QString secondRun = runs + "[1]";
        const auto gapBetween = [&](const QString& upper, const QString& lower) {
            return f.editor->evaluate(QStringLiteral("(function(){var a=%1,b=%2;b.scrollIntoView();"
                                                     "return b.getBoundingClientRect().top-a.getBoundingClientRect().bottom;})()")
                                          .arg(upper, lower)).toDouble();
        };
        const double inside = gapBetween(secondRun + ".firstElementChild", secondRun + ".firstElementChild.nextElementSibling");
        QVERIFY(inside > 0);
        QCOMPARE(gapBetween(runs + "[0].lastElementChild", secondRun + ".firstElementChild"), inside);

        // Saved untouched: stored as it came.
        f.editor->evaluate("window.scrollTo(0,0)");
        click(f.editor, centreOf(f.editor, "document.querySelector('.cke_button__save')"));
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), 1, kWait);
        QCOMPARE(f.field(id, "Content"), body);

        // Backspace at the start of the second run's first block joins it to
        // the block before it, in the first run.
        const QString joined = f.editor->evaluate(secondRun + ".firstElementChild.textContent").toString();
        const QString before = f.editor->evaluate(runs + "[0].lastElementChild.textContent").toString();
        f.editor->evaluate(secondRun + ".firstElementChild.scrollIntoView();window.scrollTo(0,0)");
        click(f.editor, centreOf(f.editor, secondRun + ".firstElementChild", true));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == f.editor->focusProxy(), kWait);
        QTest::keyClick(f.editor->focusProxy(), Qt::Key_Home);
        // Typed and undone: the body counts as unchanged again.
        type(f.editor, "x");
        QTRY_VERIFY_WITH_TIMEOUT(f.editor->evaluate("vnkBodyChanged()").toBool(), kWait);
        QTest::keyClick(f.editor->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!f.editor->evaluate("vnkBodyChanged()").toBool(), kWait);
        QCOMPARE(f.editor->evaluate(runs + ".length").toInt(), runCount);
        QTest::keyClick(f.editor->focusProxy(), Qt::Key_Backspace);
        QTRY_VERIFY_WITH_TIMEOUT(f.editor->evaluate("vnkBodyChanged()").toBool(), kWait);
        f.editor->evaluate("window.scrollTo(0,0)");
        click(f.editor, centreOf(f.editor, "document.querySelector('.cke_button__save')"));
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), 2, kWait);
        const QString stored = f.field(id, "Content");
        QVERIFY2(stored.contains("<p>" + before + joined + "</p>"), qPrintable(before + joined));
        QCOMPARE(stored.count("<p>"), count - 1);
        QVERIFY(!stored.contains("vnk"));
        QVERIFY(!stored.contains("<div"));
        // A run emptied by editing leaves nothing in the body.
        const int emptied = f.editor->evaluate(secondRun + ".childElementCount").toInt();
        f.editor->evaluate(secondRun + ".innerHTML='<br>'");
        const QString data = f.editorData();
        QCOMPARE(data.count("<p>"), count - 1 - emptied);
        QVERIFY(!data.contains("<br") && !data.contains("<div"));
    }

    // Whether the body changed is told by any change to the editing surface,
    // even one that raises no editor event (a word an input method or a
    // spell-checker replaces), and in the source view; a change put back
    // is no change.
    void bodyChangedSeesChangesWithoutEditorEvents()
    {
        Fixture f;
        const qint64 id = f.add("t", "<p id=\"a\">第一段<b>粗体</b></p><p>第二段</p>");
        QVERIFY(f.openInEditor(id));
        const QString surface = "CKEDITOR.instances.editorArea.editable().$.querySelector('#a')";
        QVERIFY(!f.editor->evaluate("vnkBodyChanged()").toBool());
        const struct {
            const char* what;
            QString change, back;
        } steps[] = {
            {"text", surface + ".firstChild.data='第1段'", surface + ".firstChild.data='第一段'"},
            {"attribute", surface + ".setAttribute('title','x')", surface + ".removeAttribute('title')"},
            {"element", surface + ".appendChild(document.createElement('i')).textContent='斜'",
             surface + ".lastChild.remove()"},
        };
        for (const auto& s : steps) {
            QVERIFY2(f.editor->evaluate("vnkMarkSaved(),!vnkBodyChanged()").toBool(), s.what);
            f.editor->evaluate(s.change);
            QVERIFY2(f.editor->evaluate("vnkBodyChanged()").toBool(), s.what);
            f.editor->evaluate(s.back);
            QVERIFY2(!f.editor->evaluate("vnkBodyChanged()").toBool(), s.what);
        }

        // Typed into in the source view.
        f.editor->evaluate("window.vnkInSource=false;CKEDITOR.instances.editorArea.setMode('source',"
                           "function(){window.vnkInSource=true;})");
        QTRY_VERIFY_WITH_TIMEOUT(f.editor->evaluate("window.vnkInSource").toBool(), kWait);
        QVERIFY(!f.editor->evaluate("vnkBodyChanged()").toBool());
        f.editor->evaluate("var t=CKEDITOR.instances.editorArea.editable().$;t.value=t.value+'<p>源</p>'");
        QVERIFY(f.editor->evaluate("vnkBodyChanged()").toBool());
    }

    void newRecordSavedWhileTheEditorPageLoads()
    {
        Fixture f;
        const qint64 other = f.add("别的记录", "不可改动");
        f.listCategory("C01");
        QGuiApplication::clipboard()->setText(QString(50, QChar(u'长')) + "\nsecond line");
        // The page is still loading: the fill and the save wait for it.
        f.pane->loadEditorPage();
        f.pane->ShowNewRecord();
        QCOMPARE(SysMode, EditMode::AddNew);
        SysSettings.LastItem = QString::number(other);
        f.pane->SaveRecordField("Author");   // no row yet: stored as a new record
        const qint64 id = CurrentDB.scalar("SELECT max(ID) FROM tblMain").toLongLong();
        QVERIFY(id != other);
        QCOMPARE(f.field(id, "Title"), QString(40, QChar(u'长')) + "...");
        QCOMPARE(f.field(id, "ClassID"), QStringLiteral("01"));
        QCOMPARE(f.field(other, "Content"), QStringLiteral("不可改动"));
        QCOMPARE(f.list->textAt(0), QString(40, QChar(u'长')) + "...");
        QVERIFY(f.list->selectionModel()->isRowSelected(0, {}));
        QCOMPARE(SysSettings.LastItem, QString::number(id));
        QCOMPARE(SysMode, EditMode::Edit);
        QCOMPARE(f.editor->elementValue("category"), QStringLiteral("资料"));
        QVERIFY(f.messages.isEmpty());
    }

    void insertHtmlKeepsQuotesAndLineBreaks()
    {
        Fixture f;
        const qint64 id = f.add("t", "<p>x</p>");
        f.listCategory("D");
        f.select(id);
        f.pane->ShowRecord();
        QTRY_VERIFY_WITH_TIMEOUT(f.editorUp(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.editorData().contains("<p>x</p>"), kWait);
        QVERIFY(f.pane->insertIntoEditor("<a href=\"http://PID20260101000000100\">it's \"q\"\nline</a>"));
        QTRY_VERIFY_WITH_TIMEOUT(f.editorData().contains("it&#39;s &quot;q&quot;") || f.editorData().contains("it's \"q\""),
                                 kWait);
        QVERIFY(f.editorData().contains("http://PID20260101000000100"));
    }

    void innerLinksAndCommandsFromTheRecordPage()
    {
        Fixture f;
        const qint64 b = f.add("目标记录", "<p>B</p>");
        const QString keyB = f.field(b, "IDKey");
        const QString bodyA = "<p><a id='cmd' href='%SAVEMARKER%'>命令</a></p><p><a id='inner' href='http://PID" + keyB
                              + "'>内部链接</a></p>";
        const qint64 a = f.add("起始记录", bodyA);
        f.listCategory("D");
        f.select(a);
        SysMode = EditMode::View;
        f.pane->ShowWebView();
        QTRY_VERIFY_WITH_TIMEOUT(f.view->isDocumentComplete() && f.view->title() == "起始记录", kWait);
        // A command address in the record's own links does nothing.
        CurrentDB.execute("UPDATE tblMain SET Content = 'changed elsewhere' WHERE ID = ?", {a});
        click(f.view, centreOf(f.view, "document.getElementById('cmd')"));
        click(f.view, centreOf(f.view, "document.getElementById('inner')"));
        QTRY_COMPARE_WITH_TIMEOUT(f.view->title(), QStringLiteral("目标记录"), kWait);
        QCOMPARE(SysSettings.LastItem, QString::number(b));
        QCOMPARE(f.field(a, "Content"), QStringLiteral("changed elsewhere"));

        // A right-click shows the program's page menu only when the setting says exactly "True".
        QMenu* menu = f.pane->mnuWebBrowserContext();
        SysSettings.ShowSysMenu = "true";
        QTest::mouseClick(f.view->focusProxy(), Qt::RightButton, {}, QPoint(40, 40));
        QVERIFY(!menu->isVisible());
        SysSettings.ShowSysMenu = "True";
        QTest::mouseClick(f.view->focusProxy(), Qt::RightButton, {}, QPoint(40, 40));
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kWait);
        QVERIFY(!f.pane->pageAction("mnuWebBrowserContext_ImageFull")->isEnabled());
        menu->hide();
        // Script in a record never runs.
        const qint64 c = f.add("脚本", "<p id='p'>x</p><script>document.title='ran';</script>"
                                        "<img src='none.png' onerror=\"document.title='ran'\">");
        f.listCategory("D");
        f.select(c);
        f.pane->ShowWebView();
        QTRY_VERIFY_WITH_TIMEOUT(f.view->isDocumentComplete() && f.view->elementValue("p") == "x", kWait);
        QCOMPARE(f.view->title(), QStringLiteral("脚本"));
    }

    // A body past the long bound: only the runs of blocks in sight are laid
    // out, and the page still shows whole, spaced as a short one, keeps its
    // search marks, links and pens. A body whose own markup never closes is
    // shown all the same.
    void longRecordPageWorksAsAShortOne()
    {
        Fixture f;
        const qint64 target = f.add("目标记录", "<p>B</p>");
        QString blocks;
        int count = 0;
        while (blocks.size() <= kLongBodyChars)
            blocks += QStringLiteral("<p>第%1段 知识管理的正文 knowledge base text.</p>").arg(++count);
        const QString last = "<p id='last'>apple pear <a id='inner' href='http://PID" + f.field(target, "IDKey")
                             + "'>内部链接</a></p>";
        const qint64 open = f.add("未闭合", blocks + last + "<textarea>never closed <!-- nor this");
        const qint64 id = f.add("长记录", blocks + last);
        const qint64 shortOne = f.add("短记录", "<p id='only'>short</p>");
        f.listCategory("D");
        SysMode = EditMode::View;
        tmpSearchstring = "pear";
        const auto show = [&](qint64 record, const QString& title) {
            f.select(record);
            f.pane->ShowWebView();
            QTRY_VERIFY_WITH_TIMEOUT(f.view->isDocumentComplete() && f.view->title() == title, kWait);
        };
        const auto shownHeight = [&](const QString& element) {
            return f.view->evaluate(QStringLiteral("(function(){var e=%1;return e?e.getBoundingClientRect().height:-1;})()")
                                        .arg(element)).toDouble();
        };
        const QString firstBlock = QStringLiteral("document.querySelector('#iContent > p')");
        const auto layout = [&](const QString& element) {
            return f.view->evaluate(QStringLiteral("getComputedStyle(%1).contentVisibility").arg(element)).toString();
        };

        show(shortOne, "短记录");
        QCOMPARE(layout(firstBlock), QStringLiteral("visible"));

        show(open, "未闭合");
        QVERIFY(shownHeight("document.getElementById('iContainer')") > 0);
        QVERIFY(shownHeight("document.getElementById('last')") > 0);

        show(id, "长记录");
        const QString firstRun = QStringLiteral("document.querySelector('#iContent > [data-vnk-run]')");
        QCOMPARE(layout(firstRun), QStringLiteral("auto"));
        const int runs = f.view->evaluate("document.querySelectorAll('#iContent > [data-vnk-run]').length").toInt();
        QVERIFY2(runs > 1 && runs < count / 50, qPrintable(QString::number(runs)));
        QVERIFY(shownHeight("document.getElementById('iTitle')") > 0);
        // Across the edge of two runs, blocks stand as far apart as inside one.
        const auto gapBetween = [&](const QString& upper, const QString& lower) {
            return f.view->evaluate(QStringLiteral("(function(){var a=%1,b=%2;b.scrollIntoView();"
                                                   "return b.getBoundingClientRect().top-a.getBoundingClientRect().bottom;})()")
                                        .arg(upper, lower)).toDouble();
        };
        const QString secondRun = QStringLiteral("document.querySelectorAll('#iContent > [data-vnk-run]')[1]");
        const double inside = gapBetween(secondRun + ".firstElementChild", secondRun + ".firstElementChild.nextElementSibling");
        QCOMPARE(inside, 15.0);
        QCOMPARE(gapBetween(firstRun + ".lastElementChild", secondRun + ".firstElementChild"), inside);
        // The last block, scrolled into sight, is laid out with its search mark.
        f.view->evaluate("document.getElementById('last').scrollIntoView()");
        QTRY_VERIFY_WITH_TIMEOUT(shownHeight("document.querySelector('#last [data-vnk-search]')") > 0, kWait);
        // Marked with the pen there: stored, every block kept.
        f.view->evaluate("(function(){var t=document.getElementById('last').firstChild;var r=document.createRange();"
                         "r.setStart(t,0);r.setEnd(t,5);var s=getSelection();s.removeAllRanges();s.addRange(r);})()");
        QTest::mouseClick(f.marker->button("yellow"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.field(id, "Content").contains("background-color"), kWait);
        const QString stored = f.field(id, "Content");
        QCOMPARE(stored.count("<p"), count + 1);
        QVERIFY(stored.contains(QStringLiteral("第%1段").arg(count)));
        QVERIFY(!stored.contains("vnk-"));
        QTest::mouseClick(f.marker->button("yellow"), Qt::LeftButton);
        QCOMPARE(f.view->elementValue("sMarkerMode"), QStringLiteral("FALSE"));
        // Its inner link, clicked where it stands, opens the other record.
        click(f.view, centreOf(f.view, "document.getElementById('inner')"));
        QTRY_COMPARE_WITH_TIMEOUT(f.view->title(), QStringLiteral("目标记录"), kWait);
        QCOMPARE(SysSettings.LastItem, QString::number(target));
    }

    // A long page is out of sight until all of it is in: meanwhile the page
    // before stays on screen, with no empty page painted over it, and the
    // long one is painted once shown whole. A page process that dies
    // meanwhile leaves the view painting the page shown again.
    void longRecordPageIsPaintedOnceWhole()
    {
        Fixture f;
        QString blocks;
        int count = 0;
        while (blocks.size() <= kLongBodyChars * 6 / 5)
            blocks += QStringLiteral("<p>第%1段 知识管理的正文 knowledge base text.</p>").arg(++count);
        const qint64 shortOne = f.add("短记录", "<p>short</p>");
        const qint64 longOne = f.add("长记录", blocks);
        f.listCategory("D");
        SysMode = EditMode::View;
        // When the view paints, on the clock the page tells its times by.
        struct Paints : QObject {
            QList<qint64> at;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    at << QDateTime::currentMSecsSinceEpoch();
                return false;
            }
        } paints;
        const auto clickRow = [&](qint64 id) {
            const QModelIndex index = f.list->indexOfRow(f.list->rowOfKey(QStringLiteral("ID%1").arg(id)));
            f.list->scrollTo(index);
            QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.list->visualRect(index).center());
        };
        const auto shown = [&](const QString& title) {
            return f.view->isDocumentComplete() && f.view->title() == title;
        };
        const auto shownWhole = [&] {
            return f.view->evaluate("document.documentElement.classList.contains('vnk-shown')").toBool();
        };
        clickRow(shortOne);
        QTRY_VERIFY_WITH_TIMEOUT(shown("短记录"), kWait);
        f.view->installEventFilter(&paints);
        f.view->focusProxy()->installEventFilter(&paints);

        for (const bool killed : {false, true}) {
            if (!shown("短记录"))
                clickRow(shortOne);
            QTRY_VERIFY_WITH_TIMEOUT(shown("短记录") && f.view->updatesEnabled(), kWait);
            paints.at.clear();
            const qint64 process = f.view->page()->renderProcessPid();
            clickRow(longOne);
            // The view paints the long page once it is shown whole.
            qint64 paintedFrom = 0;
            if (killed) {
                // Its process dies while the page comes in: shown again, painted.
                paintedFrom = QDateTime::currentMSecsSinceEpoch();
                ::kill(pid_t(process), SIGKILL);
                QTRY_VERIFY_WITH_TIMEOUT(f.view->page()->renderProcessPid() != process && shown("长记录") && shownWhole(),
                                         kWait);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(shown("长记录") && shownWhole(), kWait);
                // From the start of its text to all of it in: nothing painted.
                const QJsonArray span = QJsonDocument::fromJson(f.view->evaluate(
                    "JSON.stringify([performance.timing.domLoading,performance.timing.domContentLoadedEventEnd])")
                                                                    .toString().toUtf8()).array();
                const qint64 from = qint64(span[0].toDouble()), to = qint64(span[1].toDouble());
                QVERIFY2(from > 0 && to >= from, qPrintable(QStringLiteral("%1 %2").arg(from).arg(to)));
                for (const qint64 t : paints.at)
                    QVERIFY2(t <= from || t >= to, qPrintable(QStringLiteral("painted %1 ms into the load of %2 ms")
                                                                  .arg(t - from).arg(to - from)));
                paintedFrom = to;
            }
            QTRY_VERIFY_WITH_TIMEOUT(!paints.at.isEmpty() && paints.at.last() >= paintedFrom && f.view->updatesEnabled(), kWait);
            QVERIFY(f.view->evaluate("document.getElementById('iContent').getBoundingClientRect().height").toDouble() > 0);
        }
    }

    // A long page kept whole (its style scoped, its body in the blocks the
    // page and the keeping put round it) leaves its blocks out of sight
    // too, inside those blocks: clicked in the list it shows whole, in its
    // own style, and prints whole; the next record clicked shows as itself.
    void longPageKeptWholeShowsAndPrintsWhole()
    {
        Fixture f;
        QString sections;
        int count = 0;
        while (sections.size() <= kLongBodyChars * 6 / 5)
            sections += QStringLiteral("<div class=\"section\"><h2>第%1节</h2><p>知识管理 knowledge base 的正文，"
                                       "<a href=\"#s1\">链接</a>。</p><pre>int x = %1;</pre></div>\n").arg(++count);
        const QString page = "<!DOCTYPE html><html><head><title>手册</title><style>h2 { color: rgb(0, 0, 255); }"
                             " .document > h1 { color: rgb(0, 128, 0); }</style></head><body><div class=\"document\">"
                             "<h1>参考手册</h1>" + sections + "<p id=\"end\" style=\"background: rgb(255, 0, 255); height: 60px\">全文完</p>"
                             "</div></body></html>";
        const qint64 id = f.add("单页手册", ScopeOwnStyles(page));
        const qint64 small = f.add("短记录", "<p id='only'>short</p>");
        f.listCategory("D");
        SysMode = EditMode::View;
        const auto clickRow = [&](qint64 record) {
            QVERIFY(f.list->selectKey(QStringLiteral("ID%1").arg(record)));
            const QModelIndex index = f.list->currentIndex();
            f.list->scrollTo(index);
            QTest::mouseClick(f.list->viewport(), Qt::LeftButton, {}, f.list->visualRect(index).center());
        };
        clickRow(id);
        QTRY_VERIFY_WITH_TIMEOUT(f.view->isDocumentComplete() && f.view->title() == "单页手册", kWait);
        // Its sections are left out of sight one by one.
        QCOMPARE(f.view->evaluate("getComputedStyle(document.querySelector('#iContent .section')).contentVisibility").toString(),
                 QStringLiteral("auto"));
        // Every block there, in the page's own style.
        QCOMPARE(f.view->evaluate("document.querySelectorAll('#iContent .section').length").toInt(), count);
        QCOMPARE(f.view->evaluate("getComputedStyle(document.querySelector('#iContent h2')).color").toString(),
                 QStringLiteral("rgb(0, 0, 255)"));
        QCOMPARE(f.view->evaluate("getComputedStyle(document.querySelector('#iContent h1')).color").toString(),
                 QStringLiteral("rgb(0, 128, 0)"));
        f.view->evaluate("document.getElementById('end').scrollIntoView()");
        QTRY_VERIFY_WITH_TIMEOUT(f.view->evaluate("document.getElementById('end').getBoundingClientRect().height").toDouble() > 0,
                                 kWait);
        // Printed whole: the last block on the last sheet.
        QTemporaryDir dir;
        QSignalSpy printed(f.view, &WebBrowser::printEnded);
        QVERIFY(f.view->printToFile(dir.filePath("manual.pdf")));
        QTRY_VERIFY_WITH_TIMEOUT(printed.count() > 0, 300000);
        QCOMPARE(printed.first().first().toBool(), true);
        QPdfDocument pdf;
        QCOMPARE(pdf.load(dir.filePath("manual.pdf")), QPdfDocument::Error::None);
        QVERIFY(pdf.pageCount() > count / 20);
        QVERIFY(pdfShowsColour(dir.filePath("manual.pdf"), qRgb(255, 0, 255)));
        // The record clicked next is the page shown.
        clickRow(small);
        QTRY_VERIFY_WITH_TIMEOUT(f.view->isDocumentComplete() && f.view->title() == "短记录", kWait);
        QCOMPARE(f.view->elementValue("only"), QStringLiteral("short"));
        QCOMPARE(f.view->evaluate("document.querySelectorAll('[data-vnk-holder], .section').length").toInt(), 0);
    }

    void highlighterMarksAndStoresTheSelection()
    {
        Fixture f;
        const qint64 id = f.add("标记", "<p id='w'>apple pear</p><p>other</p>");
        f.listCategory("D");
        f.select(id);
        SysMode = EditMode::View;
        tmpSearchstring = "apple";
        f.pane->ShowWebView();
        QTRY_VERIFY_WITH_TIMEOUT(f.view->isDocumentComplete() && f.view->title() == "标记", kWait);
        testShot(&f.window, "recordpage");
        // Text selected first, then the yellow pen pressed: marked and stored at once.
        f.view->evaluate("(function(){var t=document.getElementById('w').lastChild;var r=document.createRange();"
                         "r.setStart(t,1);r.setEnd(t,5);var s=getSelection();s.removeAllRanges();s.addRange(r);})()");
        QTest::mouseClick(f.marker->button("yellow"), Qt::LeftButton);
        QVERIFY(f.marker->isDown("yellow"));
        QCOMPARE(f.pane->MarkerMode(), QStringLiteral("TRUE"));
        QCOMPARE(f.pane->MarkerBackColor(), QStringLiteral("#FFFF80"));
        QTRY_VERIFY_WITH_TIMEOUT(f.field(id, "Content").contains("background-color"), kWait);
        const QString stored = f.field(id, "Content");
        QVERIFY2(stored.contains(">pear</span>"), qPrintable(stored));
        QVERIFY(stored.contains("apple"));              // the search mark's capitals were never the record's
        QVERIFY(!stored.contains("data-vnk-search"));
        QVERIFY(!stored.contains("file:"));

        // With the pen down, a word selected by the mouse is marked on release.
        const QRect words = textRect(f.view, "document.querySelectorAll('#iContent p')[1]");
        QWidget* surface = f.view->focusProxy();
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(words.left() + 1, words.center().y()));
        QTest::mouseMove(surface, words.center());
        QTest::mouseMove(surface, QPoint(words.right() + 2, words.center().y()));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(words.right() + 2, words.center().y()));
        QTRY_VERIFY_WITH_TIMEOUT(f.field(id, "Content").contains(QRegularExpression("<span[^>]*background-color[^>]*>other</span>")),
                                 kWait);

        // Green pressed: yellow comes up. Pressed again: marking ends.
        QTest::mouseClick(f.marker->button("green"), Qt::LeftButton);
        QVERIFY(!f.marker->isDown("yellow"));
        QCOMPARE(f.view->elementValue("sBackColor"), QStringLiteral("#00FF00"));
        QTest::mouseClick(f.marker->button("green"), Qt::LeftButton);
        QCOMPARE(f.view->elementValue("sMarkerMode"), QStringLiteral("FALSE"));
        QCOMPARE(f.pane->MarkerBackColor(), QStringLiteral("#00FF00"));

        // On a page without the highlighter every pen comes up.
        f.router.pageWritten(f.view, f.view->writeDocument("<p>home</p>", DocumentOptions::programPage()),
                             PageKind::Home);
        QTRY_VERIFY_WITH_TIMEOUT(f.view->isDocumentComplete() && f.view->documentText().contains("home"), kWait);
        QTest::mouseClick(f.marker->button("red"), Qt::LeftButton);
        QVERIFY(!f.marker->isDown("red"));
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestRecordPane test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_recordpane.moc"
