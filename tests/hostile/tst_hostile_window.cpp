// The main window against hostile data, driven as a user drives it: damaged
// and foreign project databases, links, and names that look like markup.
#include "HostileProject.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "TestWait.h"
#include "app/mainwindow/ProjectListPane.h"
#include "app/mainwindow/frmMain.h"
#include "MainWindowFixture.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "common/DataDamage.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/dbmanager/frmDbManage.h"
#include "platform/Forms.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QToolBar>
#include <QToolTip>
#include <QtTest>
#include <sqlite3.h>
#include <unistd.h>

using namespace vnk;

namespace {

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

int liveStatements()
{
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(CurrentDB.handle(), nullptr); s; s = sqlite3_next_stmt(CurrentDB.handle(), s))
        ++n;
    return n;
}

// What another program (a backup script, the sqlite3 tool) does to the
// project's file while the window is open: a write with a short wait.
QString otherProgramWrites(const QString& file)
{
    sqlite3* other = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(other, 300);
    char* error = nullptr;
    const int rc = sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE tblMain SET Hits = Hits + 1; COMMIT;", nullptr, nullptr,
                                &error);
    const QString said = rc == SQLITE_OK ? QString() : QString::fromUtf8(error ? error : "failed");
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);
    return said;
}

void addCategories(const QString& project, const QStringList& rows)
{
    Database db;
    db.open(ProjectDatabaseFile(project));
    for (const QString& row : rows)
        db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)"),
                   {row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1)});
}

struct Window {
    std::unique_ptr<frmMain> w;
    explicit Window()
    {
        SetDefaultConfig();
        w = openMainWindow({1100, 750});
    }
    QTreeWidgetItem* node(const QString& key) const { return w->TreeView->nodeByKey(key); }
    // 项目管理 → 数据库管理...
    frmDbManage* openManager() const
    {
        w->findChild<QAction*>(QStringLiteral("System_DbManage"))->trigger();
        for (frmDbManage* m : w->findChildren<frmDbManage*>())
            if (m->isVisible())
                return m;
        return nullptr;
    }
    void click(QTreeWidgetItem* item) const
    {
        QTreeWidget* tree = item->treeWidget();
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    // File menu → 打开项目, then a double-click on the project's row.
    void openFromList(const QString& name) const
    {
        w->findChild<QAction*>(QStringLiteral("mnuFile_OpenProject"))->trigger();
        QTreeWidget* list = w->projectPane->lvProjects;
        QVERIFY(waitUntil([&] { return list->isVisible() && list->topLevelItemCount() > 0; }));
        const QList<QTreeWidgetItem*> rows = list->findItems(name, Qt::MatchExactly);
        QCOMPARE(rows.size(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows[0]).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows[0]).center());
    }
};

// The tool tip shown for an item after the pointer rests on it.
QString hoverTip(QAbstractItemView* view, const QModelIndex& index)
{
    QToolTip::hideText();
    const QPoint at = view->visualRect(index).center();
    QTest::mouseMove(view->viewport(), at);
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    waitUntil([] { return QToolTip::isVisible(); });
    return QToolTip::text();
}

} // namespace

class TestHostileWindow : public QObject {
    Q_OBJECT
private slots:
    // Each hostile project as the last project at start-up: one message in
    // the user's words, the file as it was, and the program goes on.
    void hostileProjectAtStartUp_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* k : hostile::kinds())
            QTest::newRow(k) << QString::fromLatin1(k);
    }
    void hostileProjectAtStartUp()
    {
        QFETCH(QString, kind);
        TestHome home;
        home.createProject("Good");
        addCategories("Good", {"01|好的分类"});
        const QString folder = home.createCurrentProject("Bad");
        const hostile::Made made = hostile::make(folder, kind, home.path() + "/elsewhere");
        const QByteArray before = testfiles::readFile(made.file);
        const QDateTime stamp = QFileInfo(made.file).lastModified();

        MessageBoxes boxes;
        Window win;
        QCOMPARE(boxes.seen.size(), 1);
        const QString said = boxes.seen[0].prompt;
        QVERIFY2(said.contains(made.message), qPrintable(said));
        QVERIFY2(!said.contains("SELECT") && !said.contains("sqlite") && !said.contains("tblMain WHERE"), qPrintable(said));
        const bool damagedPage = kind.startsWith("damaged");
        QCOMPARE(CurrentDB.isOpen(), damagedPage); // what is left stays reachable
        if (kind.contains("tblCategory")) {
            // What could be read is shown, and said not to be the whole.
            const int shown = win.node("C")->childCount();
            QVERIFY(shown > 0 && shown < 90);
            testfiles::shot(win.w.get(), "damaged-categories");
        }
        QCOMPARE(testfiles::readFile(made.file), before);
        QCOMPARE(QFileInfo(made.file).lastModified(), stamp);

        boxes.seen.clear();
        win.openFromList("Good");
        QVERIFY(waitUntil([&] { return SysSettings.LastProject == "Good" && win.node("C01"); }));
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(win.node("C")->text(0), QStringLiteral("Good"));
        QVERIFY(win.w->windowTitle().endsWith(QStringLiteral("Good - Velnomark")));
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.prompts().join('\n')));
        QCOMPARE(testfiles::readFile(made.file), before);
    }

    // Names that look like markup stay text in the tree's and the list's
    // tool tips and in a message box; the picture they name is never read.
    void markupNamesStayText()
    {
        TestHome home;
        // A big file where /dev/zero would be endless: read once, it shows.
        const QString big = home.path() + "/big.bin";
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(qint64(400) << 20));
        }
        const QString markup = QStringLiteral("<img src=\"%1\"> 标题").arg(big);
        home.createCurrentProject("P");
        addCategories("P", {"01|" + markup});
        {
            Database db;
            QVERIFY(db.open(ProjectDatabaseFile("P")));
            QVERIFY(db.execute("INSERT INTO tblMain (ClassID, Title, TimeEdit) VALUES ('01', ?, '2026-01-01 10:00:00')", {markup}));
        }
        SysSettings.LastNode = "01";
        Window win;
        QTreeWidgetItem* category = win.node("C01");
        QVERIFY(category);
        QCOMPARE(category->text(0), markup);
        QVERIFY(waitUntil([&] { return win.w->ListView->rowCount() == 1; }));
        const qint64 rss = residentBytes();

        const QList<QPair<QAbstractItemView*, QModelIndex>> hovered = {
            {win.w->TreeView, win.w->TreeView->indexFromItem(category)}, {win.w->ListView, win.w->ListView->indexOfRow(0)}};
        for (const auto& [view, index] : hovered) {
            const QString tip = hoverTip(view, index);
            QVERIFY2(QToolTip::isVisible(), view->objectName().toUtf8());
            // Shown as the text it is: the markup arrives escaped.
            QCOMPARE(QTextDocumentFragment::fromHtml(tip).toPlainText(), markup);
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->inherits("QTipLabel"))
                    testfiles::shot(top, "markup-tip-" + view->objectName());
        }

        // A message box quoting the name (the template reset of the popup).
        MessageBoxes none; // recorded, and then let through to the real box
        setMsgBoxHandler({});
        win.click(category);
        QString boxText;
        Qt::TextFormat format = Qt::AutoText;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                poll.stop();
                testfiles::shot(box, "markup-box");
                for (QLabel* l : box->findChildren<QLabel*>())
                    if (l->text().contains(QStringLiteral("应用于"))) {
                        boxText = l->text();
                        format = l->textFormat();
                    }
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().first()->click();
            }
        });
        poll.start(20);
        win.w->TreeView->action(QStringLiteral("mnuTreeView_TmpFrameList"))->trigger();
        QVERIFY(boxText.endsWith(markup));
        QCOMPARE(format, Qt::PlainText);
        QVERIFY2(residentBytes() - rss < (qint64(100) << 20), qPrintable(QString::number((residentBytes() - rss) >> 20)));
    }

    // A hundred fills through the window leave no statements behind.
    void fillsFreeTheirStatements()
    {
        TestHome home;
        home.createCurrentProject("P");
        addCategories("P", {"01|甲", "02|乙"});
        Window win;
        for (int i = 0; i < 100; ++i)
            win.click(win.node(i % 2 ? "C01" : "C02"));
        QCOMPARE(SysSettings.LastNode, QStringLiteral("01"));
        // The shared recordsets and at most a page reader of the list; a
        // leak would leave one a fill.
        QVERIFY2(liveStatements() <= 4, qPrintable(QString::number(liveStatements())));
    }

    // The window idle on a project holds no read of its file: another
    // program commits at once: after the start, a category's listing, a
    // record shown, the list scrolled to its end, the whole project listed.
    void idleWindowLetsOthersWrite()
    {
        TestHome home;
        home.createCurrentProject("P");
        addCategories("P", {"01|甲", "02|乙"});
        {
            Database db;
            db.open(ProjectDatabaseFile("P"));
            Transaction t(db);
            for (int i = 0; i < 300; ++i)
                db.execute("INSERT INTO tblMain (ClassID, Title, Content, TimeEdit) VALUES (?, ?, 'x', '2026-01-01 00:00:00')",
                           {i % 2 ? "01" : "02", QStringLiteral("记录%1").arg(i)});
            t.commit();
        }
        const QString file = ProjectDatabaseFile("P");
        MessageBoxes boxes;
        Window win;
        QVERIFY(QTest::qWaitForWindowExposed(win.w.get()));
        win.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.w.get()));
        QCOMPARE(otherProgramWrites(file), QString());

        win.click(win.node("C01"));
        RecordList* list = win.w->ListView;
        QVERIFY(waitUntil([&] { return list->rowCount() == 150; }));
        QCOMPARE(otherProgramWrites(file), QString());

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOfRow(2)).center());
        QVERIFY(waitUntil([&] { return SysSettings.LastItem.trimmed() == QString::number(list->idAt(2)); }));
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End); // rows further down read as they come in sight
        QVERIFY(waitUntil([&] { return list->currentIndex().row() == 149; }));
        QCOMPARE(list->textAt(149), QStringLiteral("记录1"));
        QCOMPARE(otherProgramWrites(file), QString());

        win.click(win.node("C"));
        QVERIFY(waitUntil([&] { return list->rowCount() == 300; }));
        QCOMPARE(otherProgramWrites(file), QString());
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.prompts().join('\n')));
        // The window's own reads see what the other program wrote.
        QCOMPARE(CurrentDB.scalar("SELECT min(Hits) FROM tblMain").toInt(), 4);
    }

    // After a restore the tree and the list are those of the restored
    // database: a category added since the backup is gone from both.
    void restoreRefillsTreeAndList()
    {
        TestHome home;
        home.createCurrentProject("P");
        addCategories("P", {"01|旧分类"});
        MessageBoxes boxes(vbYes);
        Window win;
        frmDbManage* manager = win.openManager();
        QVERIFY(manager);
        QSignalSpy done(manager, &frmDbManage::jobFinished);
        QTest::mouseClick(manager->cmdBackupDB, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return done.size() == 1; }));
        QTest::mouseClick(manager->CmdTabClose, Qt::LeftButton);

        // A new category through the tree's tool bar.
        InputBoxes names([](const QString&, const QString&, QString& text) {
            text = QStringLiteral("新分类");
            return true;
        });
        win.click(win.node("C"));
        QToolBar* bar = win.w->TreeView->commandBar();
        QTest::mouseClick(bar->widgetForAction(bar->findChild<QAction*>("Add_Cat")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return win.node("C00") != nullptr; }));

        manager = win.openManager();
        QVERIFY(manager);
        QSignalSpy restored(manager, &frmDbManage::jobFinished);
        manager->tabstrp->setCurrentIndex(1);
        QListWidget* backups = manager->File1;
        QCOMPARE(backups->count(), 1);
        QTest::mouseClick(backups->viewport(), Qt::LeftButton, {}, backups->visualItemRect(backups->item(0)).center());
        QTest::mouseClick(manager->cmdRestoreDB, Qt::LeftButton);
        testfiles::shot(manager, "manager-restoring");
        QVERIFY(waitUntil([&] { return restored.size() == 1; }));
        testfiles::shot(manager, "manager-restored");
        QTest::mouseClick(manager->CmdTabClose, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return CurrentDB.isOpen() && !win.node("C00"); }));
        QVERIFY(win.node("C01"));
        QCOMPARE(win.node("C")->childCount(), 1);
    }
};

QTEST_MAIN(TestHostileWindow)
#include "tst_hostile_window.moc"
