// The properties window and the two-project preview.
#include "CrashedDb.h"
#include "TestDialogs.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/projects/ProjectCommands.h"
#include "core/projects/ProjectStore.h"
#include "core/projects/frmProperty.h"
#include "core/projects/frmSynchronize.h"
#include "common/DataDamage.h"
#include "HostileProject.h"
#include "platform/Database.h"
#include "platform/Forms.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

using namespace vnk;

namespace {

// Inserts the given number of tblMain rows (ClassID '01', title 't'), then one tblCategory row for
// each ClassID and name pair.
void fillProject(const QString& name, int records, const QList<QPair<QString, QString>>& categories)
{
    Database db;
    QVERIFY(db.open(ProjectDatabaseFile(name)));
    for (int i = 0; i < records; ++i)
        QVERIFY(db.execute(QStringLiteral("INSERT INTO tblMain (ClassID, Title) VALUES ('01', 't')")));
    for (const auto& c : categories)
        QVERIFY(db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)"), {c.first, c.second}));
}

// Flattens a tree depth-first into column-0 texts, indented two spaces per level. For example, a
// grandchild item reads "    " followed by its text.
QStringList treeLines(QTreeWidget* tree)
{
    QStringList lines;
    // A std::function is used so the lambda can call itself for each child.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return lines;
}

} // namespace

class TestProjectWindows : public QObject {
    Q_OBJECT
private slots:
    void properties()
    {
        TestHome home;
        MessageBoxes boxes;
        QVERIFY(createProject(QStringLiteral("Open")).ok);
        QVERIFY(createProject(QStringLiteral("Other")).ok);
        QVERIFY(createProject(QStringLiteral("Taken")).ok);
        QVERIFY(openProject(QStringLiteral("Open")).ok);
        QWidget main;
        ProjectCommands commands(&main);
        QString opened;
        commands.openFolder = [&](const QString& f) { opened = f; };

        // The open project: the name is a fixed label.
        frmProperty* w = commands.ShowProperties(QStringLiteral("Open"));
        QCOMPARE(w->windowTitle(), QStringLiteral("属性"));
        QCOMPARE(w->ctlTabs1->tabText(0), QStringLiteral("属性"));
        QVERIFY(!main.isEnabled());
        QVERIFY(w->isEnabled());
        // For the open project, the editable name box is hidden and a fixed label shows the name
        // instead.
        QVERIFY(w->txtCaption->isHidden());
        QCOMPARE(w->lblCaption->text(), QStringLiteral("Open"));
        QVERIFY(w->lblSize->text().startsWith(QStringLiteral("大小: ")));
        QVERIFY(w->lblSize->text().endsWith(QStringLiteral("M")));
        QCOMPARE(w->lblLocation->text(), QStringLiteral("位置: ") + ProjectsFolder() + QStringLiteral("/Open"));
        // Command3 opens the project folder through the openFolder hook.
        w->Command3->click();
        QCOMPARE(opened, ProjectFolder(QStringLiteral("Open")));
        // Command1 closes the window, main is enabled again, and nothing is renamed.
        w->Command1->click();
        QVERIFY(main.isEnabled());
        QVERIFY(QFileInfo(ProjectsFolder() + QStringLiteral("/Open")).isDir());

        // Another project: rename through the box, trimmed.
        QSignalSpy renamed(&commands, &ProjectCommands::projectRenamed);
        w = commands.ShowProperties(QStringLiteral("Other"));
        QVERIFY(!w->txtCaption->isHidden());
        QVERIFY(w->lblCaption->isHidden());
        w->txtCaption->setText(QStringLiteral("taken"));
        // "taken" collides with Taken regardless of case.
        w->Command1->click(); // a name in use: told, and the window stays
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("与已有项目重名，请更改项目名称。"));
        QVERIFY(w->isVisible());
        QVERIFY(!main.isEnabled());
        w->txtCaption->setText(QStringLiteral("  新名称 "));
        w->Command1->click();
        // projectRenamed carries the old name and the trimmed new name.
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed[0], QVariantList({QStringLiteral("Other"), QStringLiteral("新名称")}));
        QVERIFY(QFileInfo(ProjectsFolder() + QStringLiteral("/新名称")).isDir());
        QVERIFY(!QFileInfo::exists(ProjectsFolder() + QStringLiteral("/Other")));
        QVERIFY(main.isEnabled());

        // Cancel renames nothing.
        w = commands.ShowProperties(QStringLiteral("Taken"));
        w->txtCaption->setText(QStringLiteral("Else"));
        // Command2 is cancel: the typed name is discarded.
        w->Command2->click();
        QVERIFY(QFileInfo(ProjectsFolder() + QStringLiteral("/Taken")).isDir());
        QVERIFY(main.isEnabled());
        // Runs pending deferred deletions, so any window queued for deletion is destroyed while
        // main and home still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void preview()
    {
        TestHome home;
        MessageBoxes boxes;
        QVERIFY(createProject(QStringLiteral("Left")).ok);
        QVERIFY(createProject(QStringLiteral("Right")).ok);
        QVERIFY(createProject(QStringLiteral("Empty")).ok);
        // Left gets three records and four categories. 0501's parent 05 has no row.
        fillProject(QStringLiteral("Left"), 3,
                    {{QStringLiteral("01"), QStringLiteral("甲")}, {QStringLiteral("0101"), QStringLiteral("甲一")},
                     {QStringLiteral("02"), QStringLiteral("乙")},
                     {QStringLiteral("0501"), QStringLiteral("孤儿")}}); // its parent 05 has no row
        fillProject(QStringLiteral("Right"), 1, {{QStringLiteral("01"), QStringLiteral("丙")}});
        QVERIFY(openProject(QStringLiteral("Left")).ok);
        // Left's database bytes before the preview, to prove later that previewing writes nothing.
        const QByteArray leftBefore = [] {
            QFile f(ProjectDatabaseFile(QStringLiteral("Left")));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        QWidget main;
        ProjectCommands commands(&main);
        frmSynchronize* w = commands.ShowPreview();
        QVERIFY(!main.isEnabled());
        QVERIFY(w->isEnabled());
        QCOMPARE(w->windowTitle(), QStringLiteral("项目同步"));
        QCOMPARE(w->Text1->text(), ProjectsFolder() + QStringLiteral("/Left/"));
        // The label shows the project name and its tblMain record count.
        QCOMPARE(w->Label1->text(), QStringLiteral("项目 1: Left (3)"));
        QCOMPARE(w->Label2->text(), QStringLiteral("项目 2"));
        // Categories hang under the root by ClassID prefix. The orphan 0501 is placed directly
        // under the root after the others rather than dropped, and a fixed item always follows the
        // root.
        QCOMPARE(treeLines(w->TreeView1),
                 QStringList({QStringLiteral("Left"), QStringLiteral("  乙"), QStringLiteral("  甲"), QStringLiteral("    甲一"),
                              QStringLiteral("  孤儿"), QStringLiteral("中转站")}));
        QVERIFY(w->side1().isOpen());
        QCOMPARE(w->side1().databasePath(), ProjectDatabaseFile(QStringLiteral("Left")));

        // A folder without a project changes nothing.
        QString chosen = home.path() + QStringLiteral("/resources");
        w->chooseFolder = [&](QWidget*, const QString&) { return chosen; };
        w->Command2->click();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("未找到项目文件，请重新选择！"));
        QCOMPARE(boxes.seen[0].title, QStringLiteral("选择项目位置"));
        QCOMPARE(w->Label2->text(), QStringLiteral("项目 2"));
        QVERIFY(w->Text2->text().isEmpty());

        // The right side: Right, then Empty replaces it.
        chosen = ProjectsFolder() + QStringLiteral("/Right");
        w->Command2->click();
        QCOMPARE(w->Label2->text(), QStringLiteral("项目 2: Right (1)"));
        QCOMPARE(treeLines(w->TreeView2), QStringList({QStringLiteral("Right"), QStringLiteral("  丙"), QStringLiteral("中转站")}));
        chosen = ProjectsFolder() + QStringLiteral("/Empty");
        // A second choice replaces the first side entirely. Text2 ends with a slash.
        w->Command2->click();
        QCOMPARE(w->Label2->text(), QStringLiteral("项目 2: Empty (0)"));
        QCOMPARE(w->Text2->text(), ProjectsFolder() + QStringLiteral("/Empty/"));
        QCOMPARE(treeLines(w->TreeView2), QStringList({QStringLiteral("Empty"), QStringLiteral("中转站")}));

        boxes.seen.clear();
        // The two sides have different project names, so OK refuses with a message.
        w->cmdOK->click();
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("项目 1 与 项目 2 名称不符，不可同步！"));
        QCOMPARE(boxes.seen[0].title, QStringLiteral("项目同步"));
        w->Project2Name = w->Project1Name;
        w->cmdOK->click();
        // With equal names no further message appears.
        QCOMPARE(boxes.seen.size(), 1); // equal names: nothing

        // Watches the window so the test can see it deleted after cancel.
        QPointer<frmSynchronize> guard(w);
        // Cancel closes both preview connections and re-enables main. The window is then deleted
        // on the next deferred-delete pass.
        w->cmdCancel->click();
        QVERIFY(main.isEnabled());
        QVERIFY(!w->side1().isOpen());
        QVERIFY(!w->side2().isOpen());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        QFile f(ProjectDatabaseFile(QStringLiteral("Left")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Left's database file is byte-for-byte unchanged by the preview.
        QCOMPARE(f.readAll(), leftBefore);
    }

    void previewReadsOnly()
    {
        TestHome home;
        QVERIFY(createProject(QStringLiteral("P")).ok);
        ProjectPreviewSide side;
        QVERIFY(side.open(ProjectsFolder() + QStringLiteral("/P/")));
        QCOMPARE(side.recordCount(), qint64(0));
        QCOMPARE(side.tree(QStringLiteral("P")).size(), 2);
        // Opened read-only: a write through the preview's connection fails.
        QVERIFY(!side.database().execute(QStringLiteral("INSERT INTO tblMain (ClassID) VALUES ('01')")));
        QCOMPARE(side.recordCount(), qint64(0));
        // The home folder is not a project folder. open fails and leaves the side closed.
        QVERIFY(!ProjectPreviewSide::isProjectFolder(home.path()));
        QVERIFY(!side.open(home.path()));
        QVERIFY(!side.isOpen());
    }

    // A damaged project in the preview: said not to be whole, once.
    void previewOfADamagedProjectSaysSo()
    {
        TestHome home;
        MessageBoxes boxes;
        QVERIFY(createProject(QStringLiteral("Torn")).ok);
        hostile::make(ProjectsFolder() + QStringLiteral("/Torn"), QStringLiteral("damaged page of tblCategory"), {});
        QWidget main;
        frmSynchronize w(&main);
        // The window lives on the stack here, so deletion on close must be off.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.chooseFolder = [](QWidget*, const QString&) { return ProjectsFolder() + QStringLiteral("/Torn"); };
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        // Exactly one message, the common damage text, for the whole preview.
        QCOMPARE(boxes.prompts(), QStringList{DatabaseDamageMessage()});
        // Sorted before the first row comes: nothing of it could be shown.
        QVERIFY(w.TreeView2->topLevelItem(0)->childCount() < 90);
        w.close();
    }

    // Project 2 left by a crashed writer shows its last committed state; a
    // file that cannot be read is said to be damaged, never shown empty.
    void previewOfACrashedOrUnreadableProject()
    {
        TestHome home;
        MessageBoxes boxes;
        QVERIFY(createProject(QStringLiteral("Crashed")).ok);
        fillProject(QStringLiteral("Crashed"), 200, {{QStringLiteral("01"), QStringLiteral("甲")}, {QStringLiteral("02"), QStringLiteral("乙")}});
        const QString crashed = ProjectDatabaseFile(QStringLiteral("Crashed"));
        // Leaves a journal of uncommitted changes behind. The preview must show the committed 200
        // records and two categories.
        QVERIFY(crashed::leaveHotJournal(crashed, "UPDATE tblCategory SET Category = 'x'; DELETE FROM tblMain; "
                                                  "CREATE TABLE filler (b); INSERT INTO filler SELECT randomblob(60000) "
                                                  "FROM tblCategory"));
        QVERIFY(createProject(QStringLiteral("Garbage")).ok);
        {
            QFile f(ProjectDatabaseFile(QStringLiteral("Garbage")));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Replaces Garbage's database with 8192 bytes that are not a database.
            f.write(QByteArray(8192, 'z'));
        }
        QWidget main;
        frmSynchronize w(&main);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        QString chosen = ProjectsFolder() + QStringLiteral("/Crashed");
        w.chooseFolder = [&](QWidget*, const QString&) { return chosen; };
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        QCOMPARE(boxes.prompts(), QStringList());
        QCOMPARE(w.Label2->text(), QStringLiteral("项目 2: Crashed (200)"));
        QCOMPARE(treeLines(w.TreeView2), QStringList({QStringLiteral("Crashed"), QStringLiteral("  乙"), QStringLiteral("  甲"),
                                                      QStringLiteral("中转站")}));
        // Opening the crashed project rolled back and removed its journal.
        QVERIFY(!QFileInfo::exists(crashed + QStringLiteral("-journal")));

        chosen = ProjectsFolder() + QStringLiteral("/Garbage");
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].prompt.contains(QStringLiteral("已损坏或不是数据库文件")), qPrintable(boxes.seen[0].prompt));
        // The icon part of the style is the critical icon.
        QCOMPARE(boxes.seen[0].style & 0xF0, int(vbCritical));
        QCOMPARE(w.TreeView2->topLevelItemCount(), 0);
        // With no readable database, the label shows the name without a count, and the tree stays
        // empty.
        QCOMPARE(w.Label2->text(), QStringLiteral("项目 2: Garbage"));
        w.close();
    }

    void previewWithoutProject()
    {
        TestHome home;
        QWidget main;
        frmSynchronize w(&main);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        // With no project open, side 1 stays empty, and closing still re-enables main.
        QVERIFY(w.Text1->text().isEmpty());
        QCOMPARE(w.TreeView1->topLevelItemCount(), 0);
        w.close();
        QVERIFY(main.isEnabled());
    }
};

QTEST_MAIN(TestProjectWindows)
#include "tst_projectwindows.moc"
