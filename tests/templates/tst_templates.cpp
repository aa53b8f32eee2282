// The template manager: what it stores, and its window with the real
// template editor page.
#include "TestHome.h"
#include "TestShot.h"
#include "catalog/CatalogStore.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/templates/TemplateStore.h"
#include "catalog/templates/frmTemplate.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace vnk;

// Limit in milliseconds (60 s) for each wait on the browser page or its editor.
static constexpr int kWait = 60000;

// A fresh project "P" with one category (ClassID '01', named 资料), loaded as CurrentDB. Every
// message box is recorded in `messages` and answered with `answer` instead of being shown.
struct Project {
    TestHome home;
    QStringList messages;
    int answer = vbYes;
    Project()
    {
        home.createCurrentProject("P");
        {
            // The inner scope ends this Database object before Load_DB opens the same project file
            // as CurrentDB.
            Database db;
            db.open(ProjectDatabaseFile("P"));
            db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','资料')");
        }
        SetDefaultConfig();
        SysSettings.LastProject = "P";
        Load_DB();
        // The handler captures `this`, so it must be removed before the Project goes away; the
        // destructor does that.
        setMsgBoxHandler([this](const MsgBoxRequest& r) {
            messages << r.prompt;
            return answer;
        });
    }
    ~Project() { setMsgBoxHandler(nullptr); }
    // Counts every template row in the current database, whatever its mode.
    int rows() { return CurrentDB.scalar("SELECT count(*) FROM tblTemplate").toInt(); }
};

class TestTemplates : public QObject {
    Q_OBJECT

private slots:
    void storedTemplates()
    {
        Project p;
        TemplateFields f{"", "页面模板", "", "设计者", "说明", ""};
        // Empty code is refused before a missing name is, so the same fields give the two messages
        // in turn.
        QCOMPARE(saveTemplate(CurrentDB, f, "2026-01-01 00:00:00").message, QStringLiteral("无法保存空模板"));
        f.code = "<html>$Content$</html>";
        QCOMPARE(saveTemplate(CurrentDB, f, "2026-01-01 00:00:00").message, QStringLiteral("请输模板名称"));
        f.name = "页面一";
        const TemplateSave first = saveTemplate(CurrentDB, f, "2026-01-01 00:00:00");
        QVERIFY(first.ok);
        // A new template gets a TmpID of exactly six digits.
        QVERIFY(QRegularExpression("^[0-9]{6}$").match(first.tmpId).hasMatch());
        // Saved again with its id: the same row, its code, name and time changed.
        f.tmpId = first.tmpId;
        f.code = "<html>v2</html>";
        f.designer = "别人";
        f.modeText = "内容模板";
        // The checks below show what a resave keeps: the designer, the creation time and mode 1
        // stay as first saved, even though designer and modeText were changed here. A content
        // template made through the window is stored with mode 2.
        QVERIFY(saveTemplate(CurrentDB, f, "2026-02-02 00:00:00").ok);
        QCOMPARE(p.rows(), 1);
        const TemplateRow t = listTemplates(CurrentDB).first();
        const std::optional<TemplateRow> full = templateById(CurrentDB, t.id);
        QCOMPARE(full->code, QStringLiteral("<html>v2</html>"));
        QCOMPARE(full->designer, QStringLiteral("设计者"));
        QCOMPARE(full->mode, 1);
        QCOMPARE(full->timeCreate, QStringLiteral("2026-01-01 00:00:00"));
        QCOMPARE(full->timeEdit, QStringLiteral("2026-02-02 00:00:00"));

        // Ids never repeat: the table refuses a second row with one.
        ensureTemplateKeys(CurrentDB);
        // execute returns false because the key set up by ensureTemplateKeys rejects a second row
        // with the same TmpID.
        QVERIFY(!CurrentDB.execute("INSERT INTO tblTemplate (TmpID, tmpMode) VALUES (?, 1)", {first.tmpId}));
        QVERIFY(newTmpId(CurrentDB) != first.tmpId);

        // A content template applied goes in as the content template, whatever the page says.
        const TemplateSave content = saveTemplate(CurrentDB, {"", "内容模板", "内容一", "", "", "<p>x</p>"}, "now");
        // applyTemplate takes the row ID, not the TmpID, so the ID is looked up by TmpID first.
        const qint64 contentId = CurrentDB.scalar("SELECT ID FROM tblTemplate WHERE TmpID = ?", {content.tmpId}).toLongLong();
        // The message names the kind, the template name and the category. Only the content slot of
        // category 01 is filled; its page slot stays empty.
        QCOMPARE(applyTemplate(CurrentDB, "01", "资料", contentId), QStringLiteral("已将 内容模板: 内容一 应用于：资料"));
        QCOMPARE(categoryTemplate(CurrentDB, "01", TemplateKind::Content), content.tmpId);
        QCOMPARE(categoryTemplate(CurrentDB, "01", TemplateKind::Page), QString());
        // An empty class id, or a template ID with no row (999), applies nothing and gives an
        // empty message.
        QCOMPARE(applyTemplate(CurrentDB, "", "P", contentId), QString());
        QCOMPARE(applyTemplate(CurrentDB, "01", "资料", 999), QString());

        QVERIFY(deleteTemplate(CurrentDB, contentId));
        // The row is already gone, so the second delete returns false.
        QVERIFY(!deleteTemplate(CurrentDB, contentId));
    }

    // Drives the manager window with its real browser page. The owner is disabled while the window
    // is open. Edits are made through the page's DOM, then saves and deletes follow. On close the
    // owner is enabled again and the callback has run.
    void managerWindowWithItsEditorPage()
    {
        Project p;
        saveTemplate(CurrentDB, {"", "页面模板", "已有模板", "甲", "旧", "<p>旧的内容</p>"}, "2026-01-01 00:00:00");
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        CategoryTree tree(&owner);
        RecordList list(&owner);
        tree.setRecordList(&list);
        tree.Fill_TreeCategories();
        tree.selectKey("C01");
        bool closed = false;
        // open disables the owner until the window closes; this is checked right after and again
        // after close.
        frmTemplate* w = frmTemplate::open(&tree, &owner, [&closed] { closed = true; });
        QVERIFY(!owner.isEnabled());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->ListView->topLevelItemCount(), 1);
        HostedEditorPage& page = w->editorPage();
        // The page and its editor load asynchronously; nothing in the page is read until both
        // report ready.
        QTRY_VERIFY_WITH_TIMEOUT(page.isShown() && page.editorReady(), kWait);

        // A click on the list shows the template in the page.
        QTreeWidgetItem* item = w->ListView->topLevelItem(0);
        // A real click at the centre of the item's rect goes through the list's own selection
        // handling, not a direct call.
        QTest::mouseClick(w->ListView->viewport(), Qt::LeftButton, {}, w->ListView->visualItemRect(item).center());
        QTRY_COMPARE_WITH_TIMEOUT(w->WebBrowser->elementValue("tmpname"), QStringLiteral("已有模板"), kWait);
        QCOMPARE(w->WebBrowser->elementValue("tmpmode"), QStringLiteral("页面模板"));
        QTRY_VERIFY_WITH_TIMEOUT(w->WebBrowser->evaluate("CKEDITOR.instances.editorArea.getData()").toString().contains("旧的内容"),
                                 kWait);

        testShot(w, "template-manager");

        // Set as the category's template.
        w->action("Setup")->trigger();
        // The Setup action reports through MsgBox, which Project's handler records instead of
        // showing.
        QCOMPARE(p.messages.last(), QStringLiteral("已将 页面模板: 已有模板 应用于：资料"));
        QCOMPARE(categoryTemplate(CurrentDB, "01", TemplateKind::Page),
                 CurrentDB.scalar("SELECT TmpID FROM tblTemplate").toString());

        // A new content template: name typed, saved twice, one row.
        w->action("NewTmpContent")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(w->WebBrowser->elementValue("tmpmode"), QStringLiteral("内容模板"), kWait);
        // A content template is edited as a fragment: the editor comes up anew.
        QTRY_VERIFY_WITH_TIMEOUT(page.editorReady(), kWait);
        // The input's centre is read from the DOM as JSON. The click below uses these page
        // coordinates directly as focus-proxy coordinates.
        const QJsonObject r = QJsonDocument::fromJson(
            w->WebBrowser->evaluate("(function(){var r=document.getElementById('tmpname').getBoundingClientRect();"
                                    "return JSON.stringify({x:r.left+r.width/2,y:r.top+r.height/2});})()")
                .toString().toUtf8()).object();
        QTest::mouseClick(w->WebBrowser->focusProxy(), Qt::LeftButton, {}, QPoint(qRound(r["x"].toDouble()), qRound(r["y"].toDouble())));
        QTest::keyClicks(w->WebBrowser->focusProxy(), "New one");
        QTRY_COMPARE_WITH_TIMEOUT(w->WebBrowser->elementValue("tmpname"), QStringLiteral("New one"), kWait);
        // A point 30 px right and 20 px down from the editor iframe's top-left lands in its body,
        // so the typed keys go into the template content.
        const QJsonObject frame = QJsonDocument::fromJson(
            w->WebBrowser->evaluate("(function(){var r=document.querySelector('.cke_wysiwyg_frame').getBoundingClientRect();"
                                    "return JSON.stringify({x:r.left+30,y:r.top+20});})()")
                .toString().toUtf8()).object();
        QTest::mouseClick(w->WebBrowser->focusProxy(), Qt::LeftButton, {}, QPoint(qRound(frame["x"].toDouble()), qRound(frame["y"].toDouble())));
        QTest::keyClicks(w->WebBrowser->focusProxy(), "body $Content$");
        QTRY_VERIFY_WITH_TIMEOUT(w->WebBrowser->evaluate("CKEDITOR.instances.editorArea.getData()").toString().contains("body"),
                                 kWait);
        // The first save inserts the row, so the list grows to two items.
        w->action("Save")->trigger();
        QCOMPARE(p.messages.last(), QStringLiteral("当前模板已经保存!"));
        QCOMPARE(w->ListView->topLevelItemCount(), 2);
        // The editor page's own save button saves through "%SAVE%": the same row again.
        const QJsonObject b = QJsonDocument::fromJson(
            w->WebBrowser->evaluate("(function(){var r=document.querySelector('.cke_button__save').getBoundingClientRect();"
                                    "return JSON.stringify({x:r.left+r.width/2,y:r.top+r.height/2});})()")
                .toString().toUtf8()).object();
        // The page's save button answers asynchronously, so the wait is for one more recorded
        // message.
        const int before = p.messages.size();
        QTest::mouseClick(w->WebBrowser->focusProxy(), Qt::LeftButton, {}, QPoint(qRound(b["x"].toDouble()), qRound(b["y"].toDouble())));
        QTRY_COMPARE_WITH_TIMEOUT(p.messages.size(), before + 1, kWait);
        // Still two rows: the page save updated the row just inserted, and tmpMode 2 marks it as a
        // content template.
        QCOMPARE(p.rows(), 2);
        QCOMPARE(CurrentDB.scalar("SELECT tmpMode FROM tblTemplate WHERE TmpName = 'New one'").toInt(), 2);
        QVERIFY(CurrentDB.scalar("SELECT TmpCode FROM tblTemplate WHERE TmpName = 'New one'").toString().contains("body $Content$"));

        // Delete asks, and a second delete of the same finds nothing.
        w->CurrentID = CurrentDB.scalar("SELECT ID FROM tblTemplate WHERE TmpName = 'New one'").toString();
        w->action("Delete")->trigger();
        // `answer` is vbYes by default, so the delete goes ahead after the question.
        QCOMPARE(p.messages.last(), QStringLiteral(" 真的要删除当前模板吗？ "));
        QCOMPARE(p.rows(), 1);
        // The row is already gone, so the count stays at one.
        w->action("Delete")->trigger();
        QCOMPARE(p.rows(), 1);

        // Closing enables the owner again and runs the callback given to open.
        w->close();
        QVERIFY(owner.isEnabled());
        QVERIFY(closed);
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestTemplates test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_templates.moc"
