#pragma once
// The real main window on a small project "P" (two records in category 01),
// with the questions answered as a test says and the messages kept, and
// the clicks and keys a user gives the record list and the editor.
#include "PageInput.h"
#include "TestHome.h"
#include "TestShot.h"
#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/commands/AddressRouter.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"
#include "records/view/HighlighterBar.h"
#include "app/mainwindow/ProjectListPane.h"
#include "core/dbmanager/frmDbManage.h"

#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QToolButton>
#include <QtTest>

using namespace vnk;

inline constexpr int kWait = 60000;
inline const QString kLeaveQuestion = QStringLiteral("是否保存对当前记录的修改？");


// Text as a user types it, into the widget that holds the focus: ASCII by
// keys, other characters as an input method commits them. After a wait box
// (a slow page call on a busy machine shows one) the focus is back only once
// the window system has made the window active again.
inline void typeText(QWidget* w, const QString& text)
{
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), w, kWait);
    keyInText(w, text);
}

struct Fixture {
    TestHome home;
    std::unique_ptr<frmMain> w;
    QStringList messages;
    // The answer to questions (Yes/No/Cancel boxes); OK to the others.
    std::function<int(const QString& prompt)> answer = [](const QString&) { return int(vbOK); };
    qint64 first = 0;
    qint64 second = 0;

    explicit Fixture(const QStringList& otherProjects = {})
    {
        for (const QString& name : otherProjects)
            home.createProject(name);
        home.createProject("P");
        {
            Database db;
            db.open(ProjectDatabaseFile("P"));
            db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','资料')");
            db.execute("INSERT INTO tblMain (IDKey, ClassID, Title, Content, Keywords, TimeEdit) VALUES "
                       "('20260101000000101','01','第一篇','<p>第一篇的正文：知识管理</p><p><a id=\"cmd\" href=\"%SAVE%\">保存?</a></p>','知识','2026-01-01 00:00:00'),"
                       "('20260101000000102','01','第二篇','<p>第二篇</p>','知识','2026-01-02 00:00:00')");
        }
        SetDefaultConfig();
        SysSettings.LastProject = "P";
        SysSettings.UserName = "测试员";
        setMsgBoxHandler([this](const MsgBoxRequest& r) {
            messages << r.prompt;
            return (r.style & 7) == vbOKOnly ? int(vbOK) : answer(r.prompt);
        });
        w = std::make_unique<frmMain>();
        w->resize(1300, 850);
        w->Form_Load({});
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        first = CurrentDB.scalar("SELECT ID FROM tblMain WHERE Title = '第一篇'").toLongLong();
        second = CurrentDB.scalar("SELECT ID FROM tblMain WHERE Title = '第二篇'").toLongLong();
    }
    ~Fixture()
    {
        w.reset();
        setMsgBoxHandler(nullptr);
    }
    void clickNode(const QString& key)
    {
        CategoryTree* tree = w->TreeView;
        QTreeWidgetItem* node = tree->nodeByKey(key);
        QVERIFY(node);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }
    void clickRecord(qint64 id)
    {
        RecordList* list = w->ListView;
        const int row = list->rowOfKey(QStringLiteral("ID%1").arg(id));
        QVERIFY(row >= 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOfRow(row)).center());
    }
    QString field(qint64 id, const QString& name)
    {
        return CurrentDB.scalar(QStringLiteral("SELECT %1 FROM tblMain WHERE ID = ?").arg(name), {id}).toString();
    }
    bool editorUp() { return w->recordPane->editorPage().isShown() && w->recordPane->editorPage().editorReady(); }
    // The editor on record `id`, its body loaded.
    void editRecord(qint64 id)
    {
        clickRecord(id);
        if (!w->Toolbar->button(4)->isChecked())
            w->Toolbar->button(4)->click();
        const QString title = field(id, "Title");
        QTRY_VERIFY_WITH_TIMEOUT(editorUp(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(w->WebBrowser2->elementValue("title"), title, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(w->WebBrowser2->evaluate("vnkBodyLoaded()").toBool(), kWait);
    }
    // The category listed, then the editor on record `id`.
    void editListedRecord(qint64 id)
    {
        clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(w->ListView->rowCount(), 2, kWait);
        editRecord(id);
    }
    // The editor page's requests (the bodies it fetches) wait in vnkHeld
    // until letBodiesGo(), the oldest first.
    bool holdBodies()
    {
        return w->WebBrowser2
            ->evaluate("(function(){window.vnkHeld=[];var send=XMLHttpRequest.prototype.send;"
                       "XMLHttpRequest.prototype.send=function(){var r=this,a=arguments;"
                       "vnkHeld.push(function(){send.apply(r,a);});};return true;})()")
            .toBool();
    }
    bool letBodiesGo()
    {
        return w->WebBrowser2->evaluate("(function(){while(vnkHeld.length)vnkHeld.shift()();return true;})()").toBool();
    }
    QString body() { return w->WebBrowser2->evaluate("CKEDITOR.instances.editorArea.getData()").toString(); }
    // From now on the editor's veil notes each look it takes (its display and
    // text), read back by veilShowed: a veil up between two polls is seen too.
    bool watchVeil()
    {
        return w->WebBrowser2
            ->evaluate("(function(){var v=document.getElementById('vnkLoading');window.vnkVeilSeen=[];"
                       "new MutationObserver(function(){vnkVeilSeen.push(getComputedStyle(v).display+v.firstChild.textContent);})"
                       ".observe(v,{attributes:true,childList:true});return true;})()")
            .toBool();
    }
    bool veilShowed(const QString& text)
    {
        return w->WebBrowser2->evaluate(QStringLiteral("vnkVeilSeen.indexOf(%1)>=0").arg(WebBrowser::jsLiteral(QStringLiteral("flex") + text)))
            .toBool();
    }
    // Typed into the editing surface at its end, as a user types.
    void typeIntoBody(const QString& text)
    {
        WebBrowser* editor = w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        QTest::keyClick(editor->focusProxy(), Qt::Key_End, Qt::ControlModifier);
        typeText(editor->focusProxy(), text);
        QTRY_VERIFY_WITH_TIMEOUT(body().contains(text), kWait);
    }
    // Typed again at the end of the editing surface, where the caret is
    // after typeIntoBody: a second click there would be a double click.
    void typeMoreIntoBody(const QString& text)
    {
        QWidget* surface = w->WebBrowser2->focusProxy();
        QTest::keyClick(surface, Qt::Key_End, Qt::ControlModifier);
        typeText(surface, text);
        QTRY_VERIFY_WITH_TIMEOUT(body().contains(text), kWait);
    }
    // The editor's 源码 button, then `text` typed at the end of the source.
    void typeIntoSource(const QString& text)
    {
        WebBrowser* editor = w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_button__source')"));
        QTRY_COMPARE_WITH_TIMEOUT(editor->evaluate("CKEDITOR.instances.editorArea.mode").toString(), QStringLiteral("source"),
                                  kWait);
        const QString source = "document.querySelector('textarea.cke_source')";
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {}, centreOf(editor, source));
        QTest::keyClick(editor->focusProxy(), Qt::Key_End, Qt::ControlModifier);
        typeText(editor->focusProxy(), text);
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate(source + ".value").toString().contains(text), kWait);
    }
    // Typed at the end of the box `name`.
    void typeIntoBox(const QString& name, const QString& text)
    {
        WebBrowser* editor = w->WebBrowser2;
        const QString before = editor->elementValue(name);
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, QStringLiteral("document.getElementById('%1')").arg(name)));
        QTest::keyClick(editor->focusProxy(), Qt::Key_End);
        typeText(editor->focusProxy(), text);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue(name), before + text, kWait);
    }
    // Ctrl+S as the user presses it: on the main window once it is the
    // active one again. A page's wait box, shown for a slow page call, had
    // it meanwhile; the window system gives it back before the next key,
    // and a key sent before reaches no shortcut.
    void pressSave()
    {
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget*>(w.get()), kWait);
        QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
    }
    QStringList row(qint64 id)
    {
        QStringList out;
        for (const char* name : {"Title", "Author", "Keywords", "Content", "Others", "Source", "ClassID"})
            out << field(id, QLatin1String(name));
        return out;
    }
};
