// The editor among the other ways of the main window: a project opened under
// it, records rewritten under it (an import, another writer), and the
// commands that leave it. Nothing typed goes without a question, and no save
// writes one project's record into another or over a newer row.
#include "RecordWindow.h"
#include "WindowAnswers.h"

#include "app/mainwindow/MainStatusBar.h"
#include "catalog/search/SearchBar.h"
#include "catalog/templates/frmTemplate.h"
#include "controls/commandbutton/CommandButton.h"
#include "exchange/PackageExport.h"
#include "exchange/frmExportXML.h"
#include "exchange/frmImportXML.h"
#include "platform/CloseLater.h"
#include "records/editor/PasteSign.h"
#include "platform/MainHold.h"

#include <QComboBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <csignal>

static const QString kSaved = QStringLiteral(" 修改记录已经保存 ");
static const QString kChangedElsewhere = QStringLiteral("该记录已被修改");
static const QString kNoCurrentRecord = QStringLiteral("当前记录为空，如添加新记录，请继续。");

class TestEditorSeams : public QObject {
    Q_OBJECT

    static void openProject(Fixture& f, const QString& name)
    {
        f.w->menus.mnuFile_OpenProject->trigger();
        QTreeWidget* projects = f.w->projectPane->lvProjects;
        QTRY_VERIFY_WITH_TIMEOUT(projects->isVisible(), kWait);
        QTreeWidgetItem* row = projects->findItems(name, Qt::MatchExactly).value(0);
        QVERIFY(row);
        const QPoint at = projects->visualItemRect(row).center();
        QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(projects->viewport(), Qt::LeftButton, {}, at);
    }
    // What the window shows of a project just opened: the home page, the
    // editor behind it with its button up, no record's category or key.
    static void showsAFreshProject(Fixture& f)
    {
        QVERIFY(!f.w->Toolbar->button(4)->isChecked());
        QCOMPARE(SysMode, EditMode::View);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->addresses->shownPage(f.w->WebBrowser1), PageKind::Home, kWait);
        QCOMPARE(f.w->StatusBar->text(5), QString());
        QCOMPARE(f.w->StatusBar->text(6), QString());
        QComboBox* scope = f.w->fraSearch->comClass;
        QCOMPARE(scope->count(), 1);
        QCOMPARE(scope->currentText(), QStringLiteral("所有分类"));
    }
    // A click on the save mark beside the box of `field`.
    static void clickSaveMark(Fixture& f, const char* field)
    {
        WebBrowser* editor = f.w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, QStringLiteral("document.querySelector('[data-command=\"%Save%1%\"]')")
                                               .arg(QLatin1String(field))));
    }
    static QStringList rowIn(const QString& project, qint64 id)
    {
        Database db;
        if (!db.open(ProjectDatabaseFile(project), Database::Mode::ReadOnly))
            return {QStringLiteral("not opened")};
        QStringList out;
        for (const char* name : {"Title", "Keywords", "Content"})
            out << db.scalar(QStringLiteral("SELECT %1 FROM tblMain WHERE ID = ?").arg(QLatin1String(name)), {id}).toString();
        return out;
    }

    // A body past the length at which the editor lays it out in runs, of
    // plain paragraphs, as records of megabytes are.
    static QString longBody()
    {
        QString html;
        for (int i = 0; html.size() < 300000; ++i)
            html += QStringLiteral("<p>第%1段：知识管理 knowledge base 的正文，带有<b>粗体</b>。</p>\n").arg(i);
        return html;
    }
    // The record list's 新建 in category 01: the editor prepared for a new
    // record, its editing surface clicked; the surface.
    static QWidget* newRecordClicked(Fixture& f)
    {
        f.w->recordPane->ShowNewRecord();
        WebBrowser* editor = f.w->WebBrowser2;
        if (!QTest::qWaitFor([&] { return f.editorUp() && editor->evaluate("vnkBodyLoaded()").toBool(); }, kWait))
            return nullptr;
        QWidget* surface = editor->focusProxy();
        QTest::mouseClick(surface, Qt::LeftButton, {}, centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        return surface;
    }
    static QString editorMode(Fixture& f) { return f.w->WebBrowser2->evaluate("CKEDITOR.instances.editorArea.mode").toString(); }

    // A click on 源码: the editor shows the body's source.
    static void openSourceView(Fixture& f)
    {
        WebBrowser* editor = f.w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_button__source')"));
        QTRY_COMPARE_WITH_TIMEOUT(editorMode(f), QStringLiteral("source"), kWait);
    }
    // Kills the editor page's process as the kernel's out-of-memory killer
    // does; its id, or 0 when there was none to kill.
    static qint64 killEditorPage(Fixture& f)
    {
        const qint64 pid = f.w->WebBrowser2->page()->renderProcessPid();
        return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0 ? pid : 0;
    }
    // The editor back on record `id` in a new page process, its body in.
    static void seeEditorBack(Fixture& f, qint64 killed, const QString& title)
    {
        WebBrowser* editor = f.w->WebBrowser2;
        QTRY_VERIFY_WITH_TIMEOUT(editor->page()->renderProcessPid() > 0 && editor->page()->renderProcessPid() != killed,
                                 kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.editorUp(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), title, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
    }
    // Typed where the user clicks, in the part of a long body in sight.
    static void typeWhereClicked(Fixture& f, const QString& text)
    {
        WebBrowser* editor = f.w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        typeText(editor->focusProxy(), text);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(text), kWait);
    }
    static bool toldThat(Fixture& f, const QString& words)
    {
        return std::any_of(f.messages.cbegin(), f.messages.cend(), [&](const QString& m) { return m.contains(words); });
    }

private slots:
    // A record of P in the editor, typed into, then Q opened (No at the
    // question): Q's record of the same number stays untouched by any save,
    // and the window shows nothing of P. Back to P with Yes: Q's record is
    // saved first. The project opened again starts afresh as well.
    void aProjectOpenedUnderTheEditor()
    {
        Fixture f({QStringLiteral("Q")});
        {
            Database q;
            QVERIFY(q.open(ProjectDatabaseFile("Q")));
            QVERIFY(q.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','别的')"));
            QVERIFY(q.execute("INSERT INTO tblMain (IDKey, ClassID, Title, Content, Keywords, TimeEdit) VALUES "
                              "('20260202000000101','01','Q的记录','<p>Q的正文</p>','Q词','2026-02-02 00:00:00')"));
            // The same number as P's record: the trap a stale record id falls into.
            QCOMPARE(q.scalar("SELECT ID FROM tblMain").toLongLong(), f.first);
        }
        const QStringList pBefore = rowIn("P", f.first), qBefore = rowIn("Q", f.first);
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("P里写的"));
        f.typeIntoBox("keywords", QStringLiteral(" kw"));

        f.answer = [](const QString&) { return int(vbNo); };
        openProject(f, "Q");
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Q"));
        showsAFreshProject(f);
        testShot(f.w.get(), "project-opened-under-the-editor");
        // Every way to save finds nothing to write.
        f.messages.clear();
        f.pressSave();
        f.w->menus.Edit_Save->trigger();
        QVERIFY(!f.messages.contains(kSaved));
        QCOMPARE(rowIn("Q", f.first), qBefore);
        QCOMPARE(rowIn("P", f.first), pBefore);
        QCOMPARE(CurrentDB.scalar("SELECT count(*) FROM tblMain").toInt(), 1);

        // Q's own record edits and saves as ever.
        f.answer = [](const QString&) { return int(vbNo); };
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 1, kWait);
        f.editRecord(f.first);
        QCOMPARE(f.w->StatusBar->text(6), QStringLiteral("IDKey: 20260202000000101"));
        QVERIFY(!f.body().contains(QStringLiteral("P里写的")));
        f.typeIntoBody(QStringLiteral("Q里写的"));
        f.messages.clear();
        f.answer = [](const QString&) { return int(vbYes); };
        openProject(f, "P");
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, kSaved}));
        QCOMPARE(SysSettings.LastProject, QStringLiteral("P"));
        showsAFreshProject(f);
        QVERIFY(rowIn("Q", f.first).at(2).contains(QStringLiteral("Q里写的")));
        QCOMPARE(rowIn("Q", f.first).at(0), QStringLiteral("Q的记录"));
        QCOMPARE(rowIn("P", f.first), pBefore);

        // P again, over its own record page: the category and key go too.
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->StatusBar->text(5), QStringLiteral("ClassName: 资料"), kWait);
        QCOMPARE(f.w->fraSearch->comClass->count(), 2);
        f.messages.clear();
        openProject(f, "P");
        QVERIFY(f.messages.isEmpty());
        showsAFreshProject(f);
    }

    // An import that rewrites the record in the editor asks first; after it
    // the editor shows the record as imported, and a save goes on from there.
    // An export asks too, so that the package holds what was typed.
    void anImportUnderAnEditedRecord()
    {
        Fixture f({QStringLiteral("Src")});
        const QString package = f.home.path() + QStringLiteral("/same.ZIP");
        {
            Database src;
            QVERIFY(src.open(ProjectDatabaseFile("Src")));
            QVERIFY(src.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','资料'),('0101','移入类')"));
            QVERIFY(src.execute("INSERT INTO tblMain (IDKey, ClassID, Title, Content, Keywords, TimeEdit) VALUES "
                                "('20260101000000101','0101','导入的标题','<p>导入的正文</p>','知识','2026-03-01 00:00:00')"));
            ExportJob job;
            job.attachmentFolder = ProjectAttachmentFolder("Src");
            job.workFolder = f.home.path() + QStringLiteral("/work");
            QVERIFY(QDir().mkpath(job.workFolder));
            job.packagePath = package;
            job.selection.code = QStringLiteral("01");
            QCOMPARE(int(ExportXMLDB(src, job).status), int(ExportResult::Ok));
        }
        const QStringList first = f.row(f.first);
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("导入前写的"));

        // Cancel: no package is read or written, the typing stays.
        f.answer = [](const QString&) { return int(vbCancel); };
        f.w->menus.Data_ExportData->trigger();
        f.w->menus.Data_ImportData->trigger();
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, kLeaveQuestion}));
        QVERIFY(!f.w->findChild<frmExportXML*>());
        QVERIFY(!f.w->findChild<frmImportXML*>());
        QVERIFY(f.body().contains(QStringLiteral("导入前写的")));

        // No drops the typing; the import goes on.
        f.messages.clear();
        f.answer = [](const QString& prompt) { return int(prompt == kLeaveQuestion ? vbNo : vbYes); };
        f.w->menus.Data_ImportData->trigger();
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QTRY_VERIFY_WITH_TIMEOUT(f.w->findChild<frmImportXML*>(), kWait);
        auto* import = f.w->findChild<frmImportXML*>();
        QSignalSpy closed(import, &ExchangeWindow::unloaded);
        import->InPath->setFocus();
        import->InPath->selectAll();
        QTest::keyClicks(import->InPath, package);
        QTest::mouseClick(import->cmdImport, Qt::LeftButton, {}, import->cmdImport->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWait);
        QVERIFY(f.messages.contains(QStringLiteral("导入作业完成！")));
        QCOMPARE(f.field(f.first, "Title"), QStringLiteral("导入的标题"));
        QCOMPARE(f.field(f.first, "Content"), QStringLiteral("<p>导入的正文</p>"));

        // The editor shows the record as stored now.
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser2->elementValue("title"), QStringLiteral("导入的标题"), kWait);
        const QString movedTo = CurrentDB.scalar("SELECT Category FROM tblCategory WHERE ClassID = ?", {f.field(f.first, "ClassID")}).toString();
        // Moved by the package into another category: the category box follows.
        QCOMPARE(movedTo, QStringLiteral("移入类"));
        QCOMPARE(f.w->WebBrowser2->elementValue("category"), movedTo);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser2->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QVERIFY(f.body().contains(QStringLiteral("导入的正文")));
        QVERIFY(!f.body().contains(QStringLiteral("导入前写的")));
        // The window in front again, as the user's click makes it.
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        f.typeIntoBody(QStringLiteral("导入后写的"));
        f.messages.clear();
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{kSaved}, kWait);
        QCOMPARE(f.field(f.first, "Title"), QStringLiteral("导入的标题"));
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("导入的正文")));
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("导入后写的")));
        QVERIFY(first != f.row(f.first));
    }

    // Whatever else wrote the row after the editor was filled, a save asks before it writes over it: Cancel writes
    // nothing and keeps the typing, No shows the stored row, Yes writes.
    void aSaveOverARowChangedElsewhereAsks()
    {
        Fixture f;
        f.editListedRecord(f.first);
        // Written by another path of the program, which shares the window's connection.
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Title = '别处改的', Content = '<p>别处的正文</p>' WHERE ID = ?", {f.first}));
        const QStringList elsewhere = f.row(f.first);
        f.typeIntoBody(QStringLiteral("冲突时写的"));

        f.answer = [](const QString&) { return int(vbCancel); };
        f.pressSave();
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.first().startsWith(kChangedElsewhere));
        QCOMPARE(f.row(f.first), elsewhere);
        QVERIFY(f.body().contains(QStringLiteral("冲突时写的")));
        QCOMPARE(f.w->WebBrowser2->elementValue("title"), QStringLiteral("第一篇"));

        // Leaving the record asks the save question, then this one: No shows the stored row.
        f.messages.clear();
        f.answer = [](const QString& prompt) { return int(prompt == kLeaveQuestion ? vbYes : vbNo); };
        f.clickRecord(f.second);
        QCOMPARE(f.messages.size(), 2);
        QVERIFY(f.messages.at(1).startsWith(kChangedElsewhere));
        QCOMPARE(f.row(f.first), elsewhere);

        f.messages.clear();
        f.editRecord(f.first);
        QCOMPARE(f.w->WebBrowser2->elementValue("title"), QStringLiteral("别处改的"));
        QVERIFY(f.body().contains(QStringLiteral("别处的正文")));
        QVERIFY(!f.body().contains(QStringLiteral("冲突时写的")));
        QVERIFY(f.messages.isEmpty());

        // Yes writes what the editor holds.
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Keywords = '别处的词' WHERE ID = ?", {f.first}));
        f.typeIntoBody(QStringLiteral("覆盖时写的"));
        f.answer = [](const QString&) { return int(vbYes); };
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), 2, kWait);
        QVERIFY(f.messages.at(0).startsWith(kChangedElsewhere));
        QCOMPARE(f.messages.at(1), kSaved);
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("覆盖时写的")));
        QCOMPARE(f.field(f.first, "Keywords"), QStringLiteral("知识"));
        // Saved: the next save has nothing to ask.
        f.messages.clear();
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{kSaved}, kWait);

        // A box's own save mark asks the same; Cancel writes nothing.
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Title = '又被改的' WHERE ID = ?", {f.first}));
        f.typeIntoBox("keywords", QStringLiteral(" 新词"));
        f.messages.clear();
        f.answer = [](const QString&) { return int(vbCancel); };
        clickSaveMark(f, "Keywords");
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), 1, kWait);
        QVERIFY(f.messages.first().startsWith(kChangedElsewhere));
        QCOMPARE(f.field(f.first, "Keywords"), QStringLiteral("知识"));
        QCOMPARE(f.field(f.first, "Title"), QStringLiteral("又被改的"));
    }

    // A box's save mark writes its four fields only: a body changed
    // elsewhere neither makes it ask nor is undone by it. The full save,
    // which writes the body, still asks.
    void aFieldSaveLooksOnlyAtItsFields()
    {
        Fixture f;
        f.editListedRecord(f.first);
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Content = '<p>别处的正文</p>' WHERE ID = ?", {f.first}));
        f.typeIntoBox("keywords", QStringLiteral(" 新词"));
        f.messages.clear();
        f.answer = [](const QString&) { return int(vbCancel); };
        clickSaveMark(f, "Keywords");
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.first, "Keywords"), QStringLiteral("知识 新词"), kWait);
        QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('|')));
        QCOMPARE(f.field(f.first, "Content"), QStringLiteral("<p>别处的正文</p>"));
        QCOMPARE(f.w->WebBrowser2->elementValue("keywords"), QStringLiteral("知识 新词"));

        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.size(), 1, kWait);
        QVERIFY(f.messages.first().startsWith(kChangedElsewhere));
        QCOMPARE(f.field(f.first, "Content"), QStringLiteral("<p>别处的正文</p>"));
    }

    // The record in the editor deleted (编辑 stays pressed): a save writes
    // nothing, neither into the deleted row nor as a new one. The editor is
    // made ready for a new record with its message, and only the next save
    // adds one.
    void aSaveWithNoCurrentRecordWritesNothing()
    {
        Fixture f;
        f.editListedRecord(f.first);
        f.answer = [](const QString&) { return int(vbYes); };
        f.typeIntoBody(QStringLiteral("删除前写的"));
        f.w->Toolbar->button(5)->click();   // 删除
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.first, "ClassID"), QStringLiteral("99"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->isEnabled(), kWait);   // the deletion has ended
        QVERIFY(f.w->Toolbar->button(4)->isChecked());
        const QStringList before = f.row(f.first);
        const int rows = CurrentDB.scalar("SELECT count(*) FROM tblMain").toInt();
        f.messages.clear();
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{kNoCurrentRecord}, kWait);
        QCOMPARE(CurrentDB.scalar("SELECT count(*) FROM tblMain").toInt(), rows);
        QCOMPARE(f.field(f.first, "Title"), before.at(0));
        QCOMPARE(f.field(f.first, "Content"), before.at(3));
        // Ready for a new record: empty boxes, the mode button down.
        QCOMPARE(SysMode, EditMode::AddNew);
        QVERIFY(f.w->Toolbar->button(4)->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser2->elementValue("keywords"), QString(), kWait);

        // The next save adds what is typed now as a record of its own.
        f.typeIntoBox("title", QStringLiteral("新的一篇"));
        f.messages.clear();
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(CurrentDB.scalar("SELECT count(*) FROM tblMain").toInt(), rows + 1, kWait);
        const qint64 added = CurrentDB.scalar("SELECT max(ID) FROM tblMain").toLongLong();
        QVERIFY(f.field(added, "Title").endsWith(QStringLiteral("新的一篇")));
        QVERIFY(!f.field(added, "Content").contains(QStringLiteral("删除前写的")));
        QCOMPARE(f.field(f.first, "Content"), before.at(3));
    }

    // The source view left on for a short record, then a long one: the long
    // body opens in the editing surface at once (its source view would hold
    // the editor for minutes), and it saves and edits as any other.
    void aLongBodyLeavesTheSourceView()
    {
        Fixture f;
        const QString body = longBody();
        CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {body, f.second});
        f.editListedRecord(f.first);
        WebBrowser* editor = f.w->WebBrowser2;
        openSourceView(f);

        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), QStringLiteral("第二篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QCOMPARE(editorMode(f), QStringLiteral("wysiwyg"));
        QVERIFY(editor->evaluate("document.querySelector('.cke_button__source').classList.contains('cke_button_off')").toBool());
        QVERIFY(editor->evaluate("CKEDITOR.instances.editorArea.editable().$.querySelector('[data-vnk-run]')!==null").toBool());
        // Saved untouched, it is stored exactly as it was.
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        QCOMPARE(f.field(f.second, "Content"), body);
        f.typeIntoBox("keywords", QStringLiteral(" kw"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        QCOMPARE(f.field(f.second, "Keywords"), QStringLiteral("知识 kw"));
        QCOMPARE(f.field(f.second, "Content"), body);

        // Back on the short record, the editing surface stays.
        f.clickRecord(f.first);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), QStringLiteral("第一篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QCOMPARE(editorMode(f), QStringLiteral("wysiwyg"));
    }

    // Keys typed right after a save stay in the editor and count as a
    // change: the save neither puts the body back nor takes them for saved.
    void keysAfterASaveStay()
    {
        Fixture f;
        f.editListedRecord(f.second);
        f.typeIntoBody(QStringLiteral("保存前"));
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        QVERIFY(f.field(f.second, "Content").contains(QStringLiteral("保存前")));
        QVERIFY(!f.w->WebBrowser2->evaluate("vnkBodyChanged()").toBool());
        f.typeMoreIntoBody(QStringLiteral("xyz"));
        QVERIFY(f.body().contains(QStringLiteral("保存前xyz")));
        QVERIFY(f.w->WebBrowser2->evaluate("vnkBodyChanged()").toBool());
        f.messages.clear();
        f.answer = [](const QString&) { return int(vbCancel); };
        f.clickRecord(f.first);
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{kLeaveQuestion}, kWait);
        QVERIFY(!f.field(f.second, "Content").contains(QStringLiteral("xyz")));
    }

    // A save while the editor page is busy (a long body going in or being
    // copied out) waits for it, the wait box shown, and saves; a page that
    // does not answer within a load limit set on it fails with the message
    // and writes nothing.
    void aSaveWaitsForABusyEditorPage()
    {
        Fixture f;
        f.editListedRecord(f.first);
        f.typeIntoBox("keywords", QStringLiteral(" kw"));
        WebBrowser* editor = f.w->WebBrowser2;
        // Copying the body out takes a second and a half, far past a script
        // limit set on the editor.
        QVERIFY(editor->evaluate("(function(){window.vnkBusyMs=1500;document.getElementById('gethtml')"
                                 ".addEventListener('click',function(){var t=Date.now()+vnkBusyMs;while(Date.now()<t);});"
                                 "return true;})()").toBool());
        editor->setScriptTimeout(200);
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        QCOMPARE(f.field(f.first, "Keywords"), QStringLiteral("知识 kw"));
        editor->setScriptTimeout(0);

        f.typeIntoBox("keywords", QStringLiteral("2"));
        QVERIFY(editor->evaluate("(function(){vnkBusyMs=3000;return true;})()").toBool());
        editor->setScriptTimeout(200);
        editor->setLoadTimeout(200);
        f.messages.clear();
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{QStringLiteral("编辑页面没有响应，记录没有保存。")}, kWait);
        editor->setScriptTimeout(0);
        editor->setLoadTimeout(0);
        QCOMPARE(f.field(f.first, "Keywords"), QStringLiteral("知识 kw"));

        // 取消 on the wait's box is the user's own stop, and said as such.
        QVERIFY(editor->evaluate("(function(){vnkBusyMs=8000;return true;})()").toBool());
        bool clicked = false;
        whenJobBoxShows(f.w.get(), QStringLiteral("frmPageWaitProgress"), [&clicked](QProgressDialog* box) {
            clicked = true;
            systemClick(box->findChild<QPushButton*>());
        });
        f.messages.clear();
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.messages, QStringList{QStringLiteral("保存已取消，记录没有保存。")}, kWait);
        QVERIFY(clicked);
        QCOMPARE(f.field(f.first, "Keywords"), QStringLiteral("知识 kw"));
    }

    // The options page and the template manager leave the editor: each asks
    // first. A new editor look after the options page keeps what was saved.
    void optionsAndTemplatesAskFirst()
    {
        Fixture f;
        WebBrowser* view = f.w->WebBrowser1;
        QToolButton* mode = f.w->Toolbar->button(4);
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("选项前写的"));

        f.answer = [](const QString&) { return int(vbCancel); };
        f.w->menus.mnuSysConfig->trigger();
        f.w->menus.System_TemplateManage->trigger();
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, kLeaveQuestion}));
        QVERIFY(mode->isChecked());
        QVERIFY(!f.w->findChild<frmTemplate*>());
        QVERIFY(f.w->addresses->shownPage(view) != PageKind::Options);
        QVERIFY(f.body().contains(QStringLiteral("选项前写的")));

        f.messages.clear();
        f.answer = [](const QString&) { return int(vbYes); };
        f.w->menus.mnuSysConfig->trigger();
        QCOMPARE(f.messages, (QStringList{kLeaveQuestion, kSaved}));
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("选项前写的")));
        QVERIFY(!mode->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(f.w->addresses->shownPage(view), PageKind::Options, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->isDocumentComplete(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(view->elementValue("EditorStyle"), QStringLiteral("gray"), kWait);
        QVERIFY(view->setElementValue("EditorStyle", "mini"));
        f.messages.clear();
        QVERIFY(view->clickElement("SaveConfig"));
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(QStringLiteral("成功保存当前设置！")), kWait);
        QCOMPARE(SysSettings.EditorStyle, QStringLiteral("mini"));
        // The editor again, in its new look, with the record as saved.
        f.editRecord(f.first);
        QVERIFY(f.body().contains(QStringLiteral("选项前写的")));

        // No at the template manager drops the typing; its end shows the page.
        f.typeIntoBody(QStringLiteral("模板前写的"));
        f.messages.clear();
        f.answer = [](const QString&) { return int(vbNo); };
        f.w->menus.System_TemplateManage->trigger();
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QTRY_VERIFY_WITH_TIMEOUT(f.w->findChild<frmTemplate*>(), kWait);
        f.w->findChild<frmTemplate*>()->close();
        QTRY_VERIFY_WITH_TIMEOUT(f.w->isEnabled(), kWait);
        QVERIFY(!mode->isChecked());
        QVERIFY(!f.field(f.first, "Content").contains(QStringLiteral("模板前写的")));
        f.messages.clear();
        f.editRecord(f.first);
        QVERIFY(!f.body().contains(QStringLiteral("模板前写的")));
        QVERIFY(f.messages.isEmpty());
    }

    // The editor page's process dies at some moment. No save ever writes a
    // surface that was not filled from the record: the editor comes back
    // filled with the record (what was typed and not saved cannot be read
    // from a dead process), the user is told, the window answers, and the
    // next save stores exactly the record and what was typed after.
    void theEditorPageDies_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("idle") << QStringLiteral("idle");
        QTest::newRow("after typing") << QStringLiteral("typed");
        QTest::newRow("during a save") << QStringLiteral("saving");
    }
    void theEditorPageDies()
    {
        QFETCH(QString, moment);
        Fixture f;
        WebBrowser* editor = f.w->WebBrowser2;
        f.editListedRecord(f.first);
        const QStringList stored = f.row(f.first);
        const QString storedBody = f.field(f.first, "Content");
        f.messages.clear();

        qint64 killed = 0;
        if (moment == QLatin1String("saving")) {
            // Killed while the save waits for the page to copy the body out.
            f.typeIntoBox("keywords", QStringLiteral(" kw"));
            QVERIFY(editor->evaluate("(function(){document.getElementById('gethtml').addEventListener('click',"
                                     "function(){var t=Date.now()+60000;while(Date.now()<t);});return true;})()")
                        .toBool());
            QTimer killer;
            connect(&killer, &QTimer::timeout, this, [&] {
                for (QWidget* box : QApplication::topLevelWidgets())
                    if (!killed && box->isVisible() && box->objectName() == QLatin1String("frmPageWaitProgress"))
                        killed = killEditorPage(f);
            });
            killer.start(50);
            f.pressSave();
            QTRY_VERIFY_WITH_TIMEOUT(killed != 0, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(toldThat(f, QStringLiteral("记录没有保存")), kWait);
            QVERIFY(!f.messages.contains(kSaved));
        } else {
            if (moment == QLatin1String("typed"))
                f.typeIntoBody(QStringLiteral("未存"));
            killed = killEditorPage(f);
            QVERIFY(killed);
        }
        QCOMPARE(f.row(f.first), stored);
        seeEditorBack(f, killed, QStringLiteral("第一篇"));
        QVERIFY(f.body().contains(QStringLiteral("知识管理")));
        QVERIFY(!f.body().contains(QStringLiteral("未存")));
        QCOMPARE(editor->elementValue("keywords"), QStringLiteral("知识"));
        QTRY_VERIFY_WITH_TIMEOUT(toldThat(f, QStringLiteral("编辑页面的进程意外结束，已重新载入")), kWait);

        f.typeIntoBody(QStringLiteral("Q补充"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        const QString saved = f.field(f.first, "Content");
        QVERIFY2(saved.contains(QStringLiteral("第一篇的正文：知识管理")) && saved.contains(QStringLiteral("Q补充")),
                 qPrintable(saved));
        QVERIFY(!saved.contains(QStringLiteral("未存")));
        QCOMPARE(f.field(f.first, "Keywords"), QStringLiteral("知识"));
        QVERIFY(saved != storedBody);
        // The window answers: another record comes into the editor.
        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), QStringLiteral("第二篇"), kWait);
    }

    // The editor page dies twice after a save. In a row (dead again before
    // the record is known back in the page, as a record that kills the page
    // each time): the editor closes, told, and the record page shows the row
    // as stored, the save in it; 编辑 opens it in a fresh page. Long after
    // the record came back (typed on meanwhile): a first death again,
    // refilled and told that what was typed since is gone; the editor stays
    // open and the next save keeps the record.
    void theEditorPageDiesTwice_data()
    {
        QTest::addColumn<bool>("inARow");
        QTest::newRow("in a row") << true;
        QTest::newRow("long after the refill") << false;
    }
    void theEditorPageDiesTwice()
    {
        QFETCH(bool, inARow);
        Fixture f;
        WebBrowser* view = f.w->WebBrowser1;
        QToolButton* mode = f.w->Toolbar->button(4);
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("已存"));
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        const QStringList stored = f.row(f.first);
        QVERIFY(stored[3].contains(QStringLiteral("已存")));

        f.messages.clear();
        qint64 again = 0;
        setMsgBoxHandler([&](const MsgBoxRequest& r) {
            f.messages << r.prompt;
            if (inARow && !again && r.prompt.contains(QStringLiteral("已重新载入")))
                again = killEditorPage(f);
            return int(vbOK);
        });
        const qint64 killed = killEditorPage(f);
        QVERIFY(killed);

        if (inARow) {
            QTRY_VERIFY_WITH_TIMEOUT(toldThat(f, QStringLiteral("再次意外结束，编辑器已关闭")), kWait);
            QVERIFY(again);
            QTRY_VERIFY_WITH_TIMEOUT(!mode->isChecked(), kWait);
            QCOMPARE(f.row(f.first), stored);
            // The record page in front, written from the row.
            QWidget* front = view->parentWidget()->childAt(view->geometry().center());
            QVERIFY(front == view || view->isAncestorOf(front));
            QTRY_VERIFY_WITH_TIMEOUT(view->isDocumentComplete() && view->documentText().contains(QStringLiteral("已存")),
                                     kWait);
            f.editRecord(f.first);
            QVERIFY(f.body().contains(QStringLiteral("已存")));
            return;
        }

        seeEditorBack(f, killed, QStringLiteral("第一篇"));
        // The record came back into the page; the user works on.
        QTRY_COMPARE_WITH_TIMEOUT(f.w->recordPane->editorContents(), RecordPane::Contents::Filled, kWait);
        f.typeIntoBody(QStringLiteral("死后打"));
        QVERIFY(killEditorPage(f));
        QTRY_COMPARE_WITH_TIMEOUT(f.messages.filter(QStringLiteral("已重新载入")).size(), 2, kWait);
        QVERIFY2(f.messages.last().contains(QStringLiteral("之后未保存的修改无法取回")), qPrintable(f.messages.last()));
        QVERIFY(!toldThat(f, QStringLiteral("编辑器已关闭")));
        QVERIFY(mode->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(f.editorUp() && f.w->WebBrowser2->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QVERIFY(f.body().contains(QStringLiteral("已存")));
        QVERIFY(!f.body().contains(QStringLiteral("死后打")));
        QCOMPARE(f.row(f.first), stored);

        f.typeIntoBody(QStringLiteral("再存"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        const QString saved = f.field(f.first, "Content");
        QVERIFY2(saved.contains(QStringLiteral("已存")) && saved.contains(QStringLiteral("再存")), qPrintable(saved));
    }

    // The record page dies twice in a row with the editor behind it holding
    // a record: told once, and nothing of the editor shows through the dead
    // page (its frame would look alive, but take no key and no save). A
    // click on the record shows the row as stored again.
    void theRecordPageDiesTwice()
    {
        Fixture f;
        WebBrowser* view = f.w->WebBrowser1;
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("已存"));
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        f.w->Toolbar->button(4)->click();
        auto showsTheRow = [&] {
            return view->isDocumentComplete() && view->documentText().contains(QStringLiteral("已存"));
        };
        QTRY_VERIFY_WITH_TIMEOUT(showsTheRow(), kWait);
        f.messages.clear();
        qint64 pid = view->page()->renderProcessPid();
        QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(view->page()->renderProcessPid() > 0 && view->page()->renderProcessPid() != pid
                                     && showsTheRow(),
                                 kWait);
        pid = view->page()->renderProcessPid();
        QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(toldThat(f, QStringLiteral("无法显示页面")), kWait);
        QCOMPARE(f.messages.size(), 1);

        // The record area is blank but for the notice: no tool bar, no box.
        const QRect area(view->mapTo(f.w.get(), QPoint(0, 0)), view->size());
        const QImage shot = f.w->grab().toImage();
        QCOMPARE(shot.size(), f.w->size());
        const QRgb blank = shot.pixel(area.topLeft() + QPoint(5, 5));
        QCOMPARE(QColor(blank), QColor(Qt::white));
        int seen = 0;
        QStringList differing;
        for (int y = area.top() + 2; y < area.bottom() - 2; y += 6)
            for (int x = area.left() + 2; x < area.right() - 2; x += 6) {
                // Where the page is in sight, away from the notice's line.
                QWidget* top = f.w->childAt(x, y);
                if (!top || !(top == view || view->isAncestorOf(top)) || qAbs(y - area.center().y()) <= 30)
                    continue;
                ++seen;
                if (shot.pixel(x, y) != blank)
                    differing << QStringLiteral("%1,%2").arg(x).arg(y);
            }
        QVERIFY(seen > 1000);
        QVERIFY2(differing.isEmpty(), qPrintable(differing.mid(0, 20).join(QLatin1Char(' '))));

        f.clickRecord(f.first);
        QTRY_VERIFY_WITH_TIMEOUT(showsTheRow(), kWait);
        QVERIFY(!view->findChild<QWidget*>(QStringLiteral("lostPageNotice"))->isVisible());
    }

    // The record page dies between two pens: shown again, it holds the
    // first mark, as stored; the second pen keeps both in the row, and the
    // page print and 另存为 read holds both.
    void theRecordPageDiesBetweenTwoPens()
    {
        Fixture f;
        WebBrowser* view = f.w->WebBrowser1;
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?",
                                  {QStringLiteral("<p>甲行文字</p><p>乙行文字</p>"), f.second}));
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("第二篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->isDocumentComplete(), kWait);
        const auto selectLine = [view](int line) {
            return view
                ->evaluate(QStringLiteral("(function(){var r=document.createRange();"
                                          "r.selectNodeContents(document.querySelectorAll('#iContent p')[%1]);"
                                          "getSelection().removeAllRanges();getSelection().addRange(r);return true;})()")
                               .arg(line))
                .toBool();
        };
        const QString yellow = QStringLiteral("background-color: rgb(255, 255, 128)");
        const QString green = QStringLiteral("background-color: rgb(0, 255, 0)");
        QVERIFY(selectLine(0));
        QTest::mouseClick(f.w->tbrMarker->button("yellow"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.second, "Content").contains(yellow), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->cursor().shape() != Qt::WaitCursor, kWait);

        const qint64 pid = view->page()->renderProcessPid();
        QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(view->page()->renderProcessPid() > 0 && view->page()->renderProcessPid() != pid
                                     && view->isDocumentComplete(),
                                 kWait);
        // Shown again: the row as stored, with its mark.
        QTRY_VERIFY_WITH_TIMEOUT(view->innerHtml("iContent").contains(yellow), kWait);

        QVERIFY(selectLine(1));
        QTest::mouseClick(f.w->tbrMarker->button("green"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.second, "Content").contains(green), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->cursor().shape() != Qt::WaitCursor, kWait);
        const QString stored = f.field(f.second, "Content");
        QVERIFY2(stored.contains(yellow) && stored.contains(QStringLiteral("甲行文字")), qPrintable(stored));
        QVERIFY(f.messages.isEmpty());

        // The page shows both, and what it would be shown again from (its
        // process dying once more) is the row with both.
        const QString page = view->documentHtml();
        QVERIFY(page.contains(yellow) && page.contains(green));
        const WrittenDocument* again = DocumentStore::instance().find(view->currentDocumentId());
        QVERIFY(again);
        const QString reloaded = QString::fromUtf8(again->html);
        QVERIFY(reloaded.contains(yellow) && reloaded.contains(green));
        QCOMPARE(f.field(f.second, "Content"), stored);
    }

    // The page's process dies while " 修改记录已经保存 " is open: the editor
    // is filled again with what was just saved, and the next save keeps it.
    void theEditorPageDiesWhileTheSaveIsTold()
    {
        Fixture f;
        WebBrowser* editor = f.w->WebBrowser2;
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("新存"));
        qint64 killed = 0;
        f.answer = [&](const QString&) { return int(vbOK); };
        setMsgBoxHandler([&](const MsgBoxRequest& r) {
            f.messages << r.prompt;
            if (r.prompt == kSaved && !killed) {
                // The box's own event loop: the page dies and comes back
                // while it is open.
                killed = killEditorPage(f);
                QTest::qWaitFor([&] {
                    return editor->page()->renderProcessPid() > 0 && editor->page()->renderProcessPid() != killed
                           && f.editorUp() && editor->evaluate("vnkBodyLoaded()").toBool();
                }, kWait);
            }
            return int(vbOK);
        });
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        QVERIFY(killed);
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("新存")));
        seeEditorBack(f, killed, QStringLiteral("第一篇"));
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("新存")), kWait);

        f.typeIntoBody(QStringLiteral("Q补充"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        const QString saved = f.field(f.first, "Content");
        QVERIFY2(saved.contains(QStringLiteral("知识管理")) && saved.contains(QStringLiteral("新存"))
                     && saved.contains(QStringLiteral("Q补充")),
                 qPrintable(saved));
    }

    // Another record clicked with changes held; the page's process dies while
    // the question is open and the editor is refilled. Yes then saves
    // nothing of the refill and says the changes were not stored; No and
    // Cancel behave as they did.
    void theEditorPageDiesUnderTheLeaveQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(vbYes);
        QTest::newRow("no") << int(vbNo);
        QTest::newRow("cancel") << int(vbCancel);
    }
    void theEditorPageDiesUnderTheLeaveQuestion()
    {
        QFETCH(int, answer);
        Fixture f;
        WebBrowser* editor = f.w->WebBrowser2;
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("未存"));
        const QStringList stored = f.row(f.first);
        const QString storedTime = f.field(f.first, "TimeEdit");
        qint64 killed = 0;
        setMsgBoxHandler([&](const MsgBoxRequest& r) {
            f.messages << r.prompt;
            if (r.prompt != kLeaveQuestion || killed)
                return (r.style & 7) == vbOKOnly ? int(vbOK) : int(vbCancel);
            // The question's own event loop: the page dies and is refilled
            // (and says so) while it is open.
            killed = killEditorPage(f);
            QTest::qWaitFor([&] { return toldThat(f, QStringLiteral("已重新载入")); }, kWait);
            return answer;
        });
        f.messages.clear();
        f.clickRecord(f.second);
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kLeaveQuestion), kWait);
        QVERIFY(killed);
        QTRY_VERIFY_WITH_TIMEOUT(toldThat(f, QStringLiteral("已重新载入")), kWait);
        if (answer == vbYes)
            QTRY_VERIFY_WITH_TIMEOUT(toldThat(f, QStringLiteral("编辑器中的内容已不存在，记录没有保存")), kWait);
        QVERIFY(!f.messages.contains(kSaved));
        QCOMPARE(f.row(f.first), stored);
        QCOMPARE(f.field(f.first, "TimeEdit"), storedTime);
        const QString shown = answer == vbCancel ? QStringLiteral("第一篇") : QStringLiteral("第二篇");
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), shown, kWait);
        QVERIFY(!f.body().contains(QStringLiteral("未存")));
    }

    // The page's process dies, the editor is refilled, the user types and
    // saves; much later it dies again: that is no death in a row (a record
    // that kills the page each time), so the editor is refilled again with
    // what was saved, stays open, and the next save keeps everything.
    void theEditorPageDiesAgainAfterASave()
    {
        Fixture f;
        WebBrowser* editor = f.w->WebBrowser2;
        QToolButton* mode = f.w->Toolbar->button(4);
        f.editListedRecord(f.first);
        f.messages.clear();
        qint64 killed = killEditorPage(f);
        QVERIFY(killed);
        seeEditorBack(f, killed, QStringLiteral("第一篇"));
        QTRY_VERIFY_WITH_TIMEOUT(toldThat(f, QStringLiteral("编辑页面的进程意外结束，已重新载入")), kWait);

        f.typeIntoBody(QStringLiteral("一死后"));
        f.typeIntoBox("keywords", QStringLiteral(" 补"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("一死后")));

        f.messages.clear();
        killed = killEditorPage(f);
        QVERIFY(killed);
        seeEditorBack(f, killed, QStringLiteral("第一篇"));
        QTRY_VERIFY_WITH_TIMEOUT(toldThat(f, QStringLiteral("编辑页面的进程意外结束，已重新载入")), kWait);
        QVERIFY(!toldThat(f, QStringLiteral("编辑器已关闭")));
        QVERIFY(mode->isChecked());
        QVERIFY(f.body().contains(QStringLiteral("一死后")));
        QCOMPARE(editor->elementValue("keywords"), QStringLiteral("知识 补"));

        f.typeIntoBody(QStringLiteral("二死后"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        const QString saved = f.field(f.first, "Content");
        QVERIFY2(saved.contains(QStringLiteral("知识管理")) && saved.contains(QStringLiteral("一死后"))
                     && saved.contains(QStringLiteral("二死后")),
                 qPrintable(saved));
        QCOMPARE(f.field(f.first, "Keywords"), QStringLiteral("知识 补"));
    }

    // The pen on a record page of megabytes: its marks are taken off and its
    // styles scoped beside the window, under the busy pointer. A second
    // click on the pen and a click on another record meanwhile start
    // nothing; the record stored is the page's body with the one mark.
    void thePenOnALongRecordStoresWhatThePageShows()
    {
        Fixture f;
        QString body;
        for (int i = 0; body.size() < 1500000; ++i)
            body += QStringLiteral("<p>第%1段：知识管理 knowledge base 的正文，带有<b>粗体</b>。</p>\n").arg(i);
        body += QStringLiteral("<p>末段</p>");
        CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {body, f.first});
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.clickRecord(f.first);
        WebBrowser* view = f.w->WebBrowser1;
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("第一篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->isDocumentComplete(), kWait);
        view->evaluate("(function(){var r=document.createRange();"
                       "r.selectNodeContents(document.querySelector('#iContent p'));"
                       "getSelection().removeAllRanges();getSelection().addRange(r);})()");
        QToolButton* pen = f.w->tbrMarker->button("red");
        bool clickedDuring = false;
        QTimer during;
        connect(&during, &QTimer::timeout, this, [&] {
            if (clickedDuring || f.w->cursor().shape() != Qt::WaitCursor)
                return;
            clickedDuring = true;
            QTest::mouseClick(pen, Qt::LeftButton);
            f.clickRecord(f.second);
        });
        during.start(2);
        f.messages.clear();
        QTest::mouseClick(pen, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.first, "Content").contains("background-color: rgb(255, 0, 0)"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->cursor().shape() != Qt::WaitCursor, kWait);
        during.stop();
        QVERIFY(clickedDuring);
        const QString stored = f.field(f.first, "Content");
        QVERIFY(stored.startsWith(QStringLiteral("<p><span style=\"background-color: rgb(255, 0, 0)")));
        QVERIFY(stored.endsWith(QStringLiteral("<p>末段</p>")));
        // Every paragraph there as it was, the first one marked.
        const QString tail = body.mid(body.indexOf(QStringLiteral("<p>第1段")));
        QVERIFY2(stored.endsWith(tail), qPrintable(stored.left(600)));
        QCOMPARE(stored.count(QStringLiteral("background-color")), 1);
        QVERIFY(!stored.contains(QStringLiteral("data-vnk")));
        // The clicks during the save started nothing: the pen is still down,
        // the record page still the marked record's.
        QVERIFY(pen->isChecked());
        QCOMPARE(view->title(), QStringLiteral("第一篇"));
        QVERIFY(f.messages.isEmpty());
    }

    // A long record: 编辑, 源码 (the source in the program's own text box),
    // the mode button to the record page and back to the editor. The body
    // comes back in the editing surface with its buttons live, and what is
    // typed there is what is saved.
    void aLongBodyBackFromTheSourceViewSavesWhatItShows()
    {
        Fixture f;
        const QString body = longBody();
        CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {body, f.first});
        f.editListedRecord(f.first);
        WebBrowser* editor = f.w->WebBrowser2;
        QToolButton* mode = f.w->Toolbar->button(4);
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_button__source')"));
        QPlainTextEdit* source = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((source = editor->findChild<QPlainTextEdit*>("txtSource")) && source->isVisible()
                                     && !source->isReadOnly(),
                                 kWait);
        QTest::mouseClick(mode, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!source->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!mode->isChecked(), kWait);
        QTest::mouseClick(mode, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(mode->isChecked(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(editorMode(f), QStringLiteral("wysiwyg"), kWait);
        QVERIFY(editor->evaluate("document.querySelector('.cke_button__source').classList.contains('cke_button_off')").toBool());
        QVERIFY(editor->evaluate("document.querySelector('.cke_button__bold').classList.contains('cke_button_off')").toBool());
        QCOMPARE(editor->evaluate("getComputedStyle(document.getElementById('vnkLoading')).display").toString(),
                 QStringLiteral("none"));

        typeWhereClicked(f, QStringLiteral("SRCON"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        const QString saved = f.field(f.first, "Content");
        QVERIFY(saved.contains(QStringLiteral("SRCON")));
        QVERIFY(saved.contains(QStringLiteral("第0段：知识管理")));
        QVERIFY(saved.size() >= body.size() - body.count(QLatin1Char('\n')));
    }

    // The editor page dies while the program's own 源码 box holds what was
    // typed in it, which never lived in the page: the box stays with it
    // over the body filled in again, in front, and the save stores it.
    void theEditorPageDiesUnderTheSourceView()
    {
        Fixture f;
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {longBody(), f.first}));
        f.editListedRecord(f.first);
        WebBrowser* editor = f.w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_button__source')"));
        QPlainTextEdit* source = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((source = editor->findChild<QPlainTextEdit*>("txtSource")) && source->isVisible()
                                     && !source->isReadOnly(),
                                 kWait);
        QTest::mouseClick(source->viewport(), Qt::LeftButton, {}, QPoint(8, 8));
        QTest::keyClick(source, Qt::Key_Home, Qt::ControlModifier);
        typeText(source, QStringLiteral("SRCKEEP"));
        QVERIFY(source->toPlainText().startsWith(QStringLiteral("SRCKEEP")));
        f.messages.clear();

        const qint64 killed = killEditorPage(f);
        QVERIFY(killed);
        seeEditorBack(f, killed, QStringLiteral("第一篇"));
        QTRY_VERIFY_WITH_TIMEOUT(toldThat(f, QStringLiteral("源码框中的正文保留未变")), kWait);
        QVERIFY(source->isVisible());
        QVERIFY(source->toPlainText().startsWith(QStringLiteral("SRCKEEP<p>第0段")));
        // In front of the page shown anew, where the user sees it.
        const QPoint middle = source->mapTo(f.w.get(), source->rect().center());
        QWidget* atMiddle = f.w->childAt(middle);
        QVERIFY(atMiddle == source || source->isAncestorOf(atMiddle));

        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        const QString saved = f.field(f.first, "Content");
        QVERIFY2(saved.startsWith(QStringLiteral("SRCKEEP")), qPrintable(saved.left(200)));
        QVERIFY(saved.contains(QStringLiteral("第1段：知识管理")));
    }

    // From one long record to another while the second's body is on its
    // way (held here until the test lets it come): the boxes show the
    // second record at once, the first's body stays veiled and takes no key,
    // and a key typed meanwhile is in neither record nor on screen.
    void aKeyTypedWhileALongBodyLoadsLandsNowhere()
    {
        Fixture f;
        const QString firstBody = longBody();
        const QString secondBody = longBody().replace(QStringLiteral("知识管理"), QStringLiteral("乙记录"));
        CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {firstBody, f.first});
        CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {secondBody, f.second});
        f.editListedRecord(f.first);
        WebBrowser* editor = f.w->WebBrowser2;
        // The next body's fetch waits until vnkHold is false: a body that
        // takes seconds to come, as a record of megabytes does.
        QVERIFY(editor->evaluate("(function(){window.vnkHold=true;var send=XMLHttpRequest.prototype.send;"
                                 "XMLHttpRequest.prototype.send=function(){var x=this,a=arguments;"
                                 "(function later(){if(window.vnkHold)setTimeout(later,20);else send.apply(x,a);})();};"
                                 "return true;})()")
                    .toBool());
        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), QStringLiteral("第二篇"), kWait);
        QVERIFY(!editor->evaluate("vnkBodyLoaded()").toBool());
        QVERIFY(f.body().contains(QStringLiteral("知识管理")));
        QCOMPARE(editor->evaluate("getComputedStyle(document.getElementById('vnkLoading')).display").toString(),
                 QStringLiteral("flex"));
        QCOMPARE(editor->evaluate("CKEDITOR.instances.editorArea.editable().$.isContentEditable").toBool(), false);

        QWidget* surface = editor->focusProxy();
        QTest::mouseClick(surface, Qt::LeftButton, {}, centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        typeText(surface, QStringLiteral("KEYX"));
        // The key went through the window system before this read.
        QVERIFY(editor->evaluate("true").toBool());
        QVERIFY(!f.body().contains(QStringLiteral("KEYX")));

        QVERIFY(editor->evaluate("(function(){window.vnkHold=false;return true;})()").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QVERIFY(f.body().contains(QStringLiteral("乙记录")));
        QVERIFY(!f.body().contains(QStringLiteral("KEYX")));
        QCOMPARE(editor->evaluate("getComputedStyle(document.getElementById('vnkLoading')).display").toString(),
                 QStringLiteral("none"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        QCOMPARE(f.field(f.second, "Content"), secondBody);
        QCOMPARE(f.field(f.first, "Content"), firstBody);
        // Editable again once its body is in. Ctrl+End shows the caret at
        // the body's end, and what is typed then lands there.
        QTest::mouseClick(surface, Qt::LeftButton, {}, centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        QTest::keyClick(surface, Qt::Key_End, Qt::ControlModifier);
        // The caret in the last paragraph, laid out and in sight.
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("(function(){var w=CKEDITOR.instances.editorArea.window.$;"
                                                  "var last=w.document.body.lastElementChild.lastElementChild;"
                                                  "var s=w.getSelection(),r=last.getBoundingClientRect();"
                                                  "return s.rangeCount>0&&last.contains(s.anchorNode)&&r.height>0"
                                                  "&&r.top<w.innerHeight&&r.bottom>0;})()")
                                     .toBool(),
                                 kWait);
        typeText(surface, QStringLiteral("乙后"));
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("乙后")), kWait);
        const QString now = f.body();
        QVERIFY2(now.indexOf(QStringLiteral("乙后")) > now.lastIndexOf(QStringLiteral("段：")), qPrintable(now.right(200)));
    }

    // While a job holds the main window, the editor looks held: veiled, its
    // boxes grey; live again once the job gives the window back.
    void theEditorLooksHeldWhileAJobHoldsTheWindow()
    {
        Fixture f;
        f.editListedRecord(f.first);
        WebBrowser* editor = f.w->WebBrowser2;
        const QString veiled = QStringLiteral("document.body.classList.contains('vnk-held')"
                                              "&&getComputedStyle(document.body,'::after').position=='fixed'");
        QVERIFY(!editor->evaluate(veiled).toBool());
        {
            Hold job(f.w.get(), MainHold::Job{QStringLiteral("批量导入"), [] {}});
            QTRY_VERIFY_WITH_TIMEOUT(!f.w->isEnabled(), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate(veiled).toBool(), kWait);
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.w->isEnabled(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->evaluate(veiled).toBool(), kWait);
        f.typeIntoBody(QStringLiteral("放开后"));
    }

    // A save of a long record stores its pictures and writes its row on the
    // window's thread: the wait shows meanwhile, and is gone with the save.
    void aSaveShowsItsWait()
    {
        Fixture f;
        f.editListedRecord(f.first);
        std::optional<Qt::CursorShape> during;
        f.w->recordPane->setPictureStore([&](const QString& html) {
            during = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
            return html;
        });
        f.typeIntoBody(QStringLiteral("等一下"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        QVERIFY(during.has_value());
        QCOMPARE(*during, Qt::WaitCursor);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("等一下")));
    }

    // A paste of a long body: the veil says the paste is under way before
    // the editor's filters hold the page, and the pasted body is saved.
    void aLongPasteShowsItsWait()
    {
        Fixture f;
        f.editListedRecord(f.second);
        WebBrowser* editor = f.w->WebBrowser2;
        QVERIFY(f.watchVeil());
        auto* data = new QMimeData;
        data->setHtml(longBody().replace(QStringLiteral("知识管理"), QStringLiteral("粘贴的")));
        data->setText(QStringLiteral("粘贴的"));
        QGuiApplication::clipboard()->setMimeData(data);
        typeWhereClicked(f, QStringLiteral("贴前"));
        QTest::keyClick(editor->focusProxy(), Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("第3000段：粘贴的")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(editor->evaluate("getComputedStyle(document.getElementById('vnkLoading')).display").toString(),
                                  QStringLiteral("none"), kWait);
        QVERIFY(f.veilShowed(QStringLiteral("正在粘贴，请稍候……")));
        // At the caret: after what was typed, the record's own text first.
        QString now = f.body();
        QVERIFY2(now.indexOf(QStringLiteral("第二篇")) < now.indexOf(QStringLiteral("贴前"))
                     && now.indexOf(QStringLiteral("贴前")) < now.indexOf(QStringLiteral("第0段：粘贴的")),
                 qPrintable(now.left(300)));
        // One undo step takes the paste back; pasted again, it is there.
        QWidget* surface = editor->focusProxy();
        QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!f.body().contains(QStringLiteral("粘贴的")), kWait);
        QVERIFY(f.body().contains(QStringLiteral("贴前")));
        QTest::keyClick(surface, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("第3000段：粘贴的")), kWait);
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        const QString saved = f.field(f.second, "Content");
        QVERIFY(saved.contains(QStringLiteral("第3000段：粘贴的")));
        QVERIFY(saved.indexOf(QStringLiteral("贴前")) < saved.indexOf(QStringLiteral("第0段：粘贴的")));
    }

    // A paste of megabytes into a new record (新建): in at once, not after
    // the minute the editor's own insertion takes, with no empty line
    // before it; saved as it was pasted.
    void aLongPasteIntoANewRecord()
    {
        Fixture f;
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        QString pasted;
        for (int i = 0; pasted.size() < 400000; ++i)
            pasted += QStringLiteral("<p>第%1段：新粘贴 knowledge base，带有<b>粗体</b>。</p>").arg(i);
        pasted += QStringLiteral("<p>粘贴末段</p>");
        auto* data = new QMimeData;
        data->setHtml(pasted);
        data->setText(QStringLiteral("新粘贴"));
        QGuiApplication::clipboard()->setMimeData(data);
        QWidget* surface = newRecordClicked(f);
        QVERIFY(surface);
        QTest::keyClick(surface, Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("粘贴末段")), kWait);
        typeText(surface, QStringLiteral("后加"));
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("后加")), kWait);
        f.messages.clear();
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 3, kWait);
        const qint64 id = CurrentDB.scalar("SELECT max(ID) FROM tblMain").toLongLong();
        const QString saved = f.field(id, "Content");
        QVERIFY2(saved.startsWith(QStringLiteral("<p>第0段：新粘贴")), qPrintable(saved.left(200)));
        QVERIFY2(saved.trimmed().endsWith(QStringLiteral("<p>粘贴末段后加</p>")), qPrintable(saved.right(200)));
        QCOMPARE(saved.count(QStringLiteral("段：新粘贴")), pasted.count(QStringLiteral("段：新粘贴")));
    }

    // 新建, a paste of megabytes of lines, and the window's close while the
    // paste's wait stands: nothing is asked over the wait; once the paste
    // is in, the close asks the save question first, and 是 stores the new
    // record with all of the paste.
    void aCloseDuringALongPasteWaitsForIt()
    {
        Fixture f;
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        QString pasted;
        for (int i = 0; pasted.size() < 3000000; ++i)
            pasted += QStringLiteral("第%1行：关闭时的粘贴 knowledge base\n").arg(i);
        pasted += QStringLiteral("粘贴末行");
        QGuiApplication::clipboard()->setText(pasted);
        QWidget* surface = newRecordClicked(f);
        QVERIFY(surface);
        f.typeIntoBox("title", QStringLiteral("粘贴记录"));
        QTest::mouseClick(surface, Qt::LeftButton, {},
                          centreOf(f.w->WebBrowser2, "document.querySelector('.cke_wysiwyg_frame')"));
        f.messages.clear();
        f.answer = [](const QString& prompt) { return prompt.contains(QStringLiteral("退出")) ? int(vbNo) : int(vbYes); };
        QTest::keyClick(surface, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(f.w->recordPane->pasteSign()->isShown());
        f.w->close();
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.w->isVisible());
        QVERIFY(CloseLater::pending(f.w.get()));

        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(QStringLiteral("真要退出吗？")), kWait);
        QCOMPARE(f.messages.first(), kLeaveQuestion);
        QVERIFY(!f.w->recordPane->pasteSign()->isShown());
        QVERIFY(f.w->isVisible());
        QVERIFY(!CloseLater::pending(f.w.get()));
        const qint64 id = CurrentDB.scalar("SELECT max(ID) FROM tblMain").toLongLong();
        QVERIFY(id > f.second);
        QVERIFY(f.field(id, "Title").endsWith(QStringLiteral("粘贴记录")));
        const QString saved = f.field(id, "Content");
        QVERIFY2(saved.contains(QStringLiteral("第0行：关闭时的粘贴")) && saved.contains(QStringLiteral("粘贴末行")),
                 qPrintable(saved.left(200)));
        QCOMPARE(saved.count(QStringLiteral("关闭时的粘贴")), pasted.count(QStringLiteral("关闭时的粘贴")));
    }

    // A second close while the first one's save question stands (the window
    // system's close reaches the window while the save's wait lets it): not
    // asked on its own. One question, the typing saved and told, then the quit question;
    // 否 there keeps the program.
    void aSecondCloseDuringTheLeaveQuestion()
    {
        Fixture f;
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("两次关闭"));
        f.messages.clear();
        bool closedAgain = false;
        f.answer = [&](const QString& prompt) {
            if (prompt == kLeaveQuestion && !closedAgain) {
                closedAgain = true;
                QCloseEvent second;
                QCoreApplication::sendEvent(f.w->windowHandle(), &second);
            }
            return prompt.contains(QStringLiteral("退出")) ? int(vbNo) : int(vbYes);
        };
        f.w->close();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(QStringLiteral("真要退出吗？")), kWait);
        QVERIFY(closedAgain);
        QVERIFY2(f.messages == (QStringList{kLeaveQuestion, kSaved, QStringLiteral("真要退出吗？")}), qPrintable(f.messages.join(" / ")));
        QVERIFY(f.w->isVisible());
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("两次关闭")));
        // The program is at rest again: the next close is asked as the first was.
        f.messages.clear();
        f.w->close();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(QStringLiteral("真要退出吗？")), kWait);
        QVERIFY(f.w->isVisible());
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestEditorSeams test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_editorseams.moc"
