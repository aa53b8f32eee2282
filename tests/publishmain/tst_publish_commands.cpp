// The publishing commands through the real main window: its menu items and
// the tree's popup open the e-book window and the two wizards, which keep the
// main window disabled until they close; and the places the user types into
// them and into the package export, each refused before any work or used as
// the chosen folder joined with the name.
#include "../publish/PublishFixture.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "core/SysSettings.h"
#include "controls/commandbutton/CommandButton.h"
#include "exchange/frmExportXML.h"
#include "publish/DiskFolder.h"
#include "publish/frmExportCHM.h"
#include "publish/frmPubDisk.h"
#include "publish/frmPubWeb.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWindow>

#include <sys/stat.h>

using namespace vnk;
using namespace publishtest;

namespace {

struct Fixture : Project {
    Boxes boxes;
    frmMain w;

    Fixture()
    {
        SetDefaultConfig();
        SysSettings.LastProject = name;
        w.resize(1000, 700);
        w.Form_Load();
        w.show();
    }

    void clickNode(const QString& key)
    {
        QTreeWidgetItem* item = w.TreeView->nodeByKey(key);
        QVERIFY(item);
        w.TreeView->scrollToItem(item);
        QTest::mouseClick(w.TreeView->viewport(), Qt::LeftButton, {}, w.TreeView->visualItemRect(item).center());
        QCOMPARE(w.TreeView->selectedKey(), key);
    }

    // The window stands over the main window (its transient child, which a
    // window manager keeps above it) and has come to the front.
    void verifyInFront(QWidget* window)
    {
        QVERIFY(window->windowHandle());
        QCOMPARE(window->windowHandle()->transientParent(), w.windowHandle());
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 60000);
    }

    template <class Window>
    static Window* shown()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(top); window && window->isVisible())
                return window;
        return nullptr;
    }
};

// The four roads that write a publication or a package where the user says.
enum class Road { Disk, Web, EBook, Export };

QString resultName(Road road)
{
    switch (road) {
    case Road::Disk: return QStringLiteral("书库.DSK");
    case Road::Web: return QStringLiteral("书库.WEB");
    case Road::EBook: return QStringLiteral("书库.CHM");
    case Road::Export: return QStringLiteral("书库.ZIP");
    }
    return {};
}

bool makesFolder(Road road)
{
    return road == Road::Disk || road == Road::Web;
}

// A click into the field, then keys to the widget that has the focus.
void typeIntoFocused(QWidget* field, const QString& text)
{
    clickOn(field);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, 60000);
    typeText(QApplication::focusWidget(), text);
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestPublishCommands : public QObject {
    Q_OBJECT
private slots:
    void eBookFromTheMenuAndThePopup()
    {
        Fixture f;
        f.w.TreeView->expandAll();
        f.clickNode(QStringLiteral("C0101"));
        f.w.menus.Data_ExportCHM->trigger();
        QPointer<frmExportCHM> window = Fixture::shown<frmExportCHM>();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("导出 [小说] 为 CHM 电子书。"));
        QVERIFY(!f.w.isEnabled());
        f.verifyInFront(window);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window, 60000);
        QVERIFY(f.w.isEnabled());

        f.clickNode(QStringLiteral("C"));
        f.w.TreeView->action(QStringLiteral("mnuTreeView_ExportCHM"))->trigger();
        window = Fixture::shown<frmExportCHM>();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("导出 [书库] 为 CHM 电子书。"));
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window, 60000);
        QVERIFY(f.boxes.seen.isEmpty());
    }

    void eBookRefusesTheTransferCategoryAndEmptyCategories()
    {
        Fixture f;
        f.clickNode(QStringLiteral("D"));
        f.w.menus.Data_ExportCHM->trigger();
        QCOMPARE(f.boxes.prompts(), QStringList({QStringLiteral("导出源无效！")}));
        f.clickNode(QStringLiteral("C02"));
        f.w.menus.Data_ExportCHM->trigger();
        QCOMPARE(f.boxes.prompts().last(), QStringLiteral("空记录集，导出任务失败！"));
        QVERIFY(!Fixture::shown<frmExportCHM>());
        QVERIFY(f.w.isEnabled());
    }

    void wizardsFromTheMenu()
    {
        Fixture f;
        f.w.menus.System_Publish_Disk->trigger();
        QPointer<frmPubDisk> disk = Fixture::shown<frmPubDisk>();
        QVERIFY(disk);
        QVERIFY(!f.w.isEnabled());
        f.verifyInFront(disk);
        QCOMPARE(disk->windowTitle(), QStringLiteral("VevI Publish Wizard - 开始"));
        disk->close();
        QTRY_VERIFY_WITH_TIMEOUT(!disk, 60000);
        QVERIFY(f.w.isEnabled());
        QVERIFY(CurrentDB.isOpen());

        f.w.menus.System_Publish_Web->trigger();
        QPointer<frmPubWeb> web = Fixture::shown<frmPubWeb>();
        QVERIFY(web);
        QVERIFY(!f.w.isEnabled());
        // Opened right after another window closed, it is in front all the same.
        f.verifyInFront(web);
        web->close();
        QTRY_VERIFY_WITH_TIMEOUT(!web, 60000);
        QVERIFY(f.w.isEnabled());
    }

    // Each place typed into each window: a folder without or with a final
    // "/" or with blanks takes the result inside it; a link, a thing of the
    // wrong kind under the result's name, a file as the place, and a place
    // among the projects are refused before any work, naming what was
    // typed, and nothing is written anywhere.
    void typedPlaces_data()
    {
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("typed");  // <root> stands for the test's folder, <projects> and <project> for the data's
        QTest::addColumn<QString>("folder"); // where the result goes, or the refusal names it
        QTest::addColumn<QString>("refusal"); // "" when the place is taken
        QTest::addColumn<bool>("atNext");     // a wizard refuses it on the place's page already
        const QList<QPair<Road, QString>> roads{{Road::Disk, "disk"}, {Road::Web, "web"}, {Road::EBook, "e-book"},
                                                {Road::Export, "export"}};
        for (const auto& [road, roadName] : roads) {
            const bool folderKind = makesFolder(road);
            auto row = [&](const char* name) { return &QTest::newRow(qPrintable(roadName + QStringLiteral(": ") + name)); };
            *row("folder without a final slash") << int(road) << "<root>/pub" << "<root>/pub" << "" << false;
            *row("folder with a final slash") << int(road) << "<root>/pub/" << "<root>/pub" << "" << false;
            *row("blanks around, a blank inside") << int(road) << "  <root>/my pub/  " << "<root>/my pub" << "" << false;
            if (road == Road::Export)
                *row("a folder whose name ends in a blank") << int(road) << "<root>/end " << "<root>/end " << "" << false;
            *row("a link under the name") << int(road) << "<root>/pub" << "<root>/pub" << "是一个链接" << (road == Road::Disk);
            *row("the wrong kind under the name") << int(road) << "<root>/pub/" << "<root>/pub"
                                                   << (folderKind ? "已有同名文件，" : "已有同名文件夹，") << (road == Road::Disk);
            if (!folderKind)
                *row("a pipe under the name") << int(road) << "<root>/pub" << "<root>/pub" << "已有同名的特殊文件" << false;
            *row("a file as the place") << int(road) << "<root>/pub/afile" << "" << "目标位置不是文件夹" << true;
            *row("the projects folder") << int(road) << "<projects>/" << "" << "项目数据文件夹之内" << true;
            *row("the project") << int(road) << "<project>" << "" << "项目数据文件夹之内" << true;
            *row("its attachment folder") << int(road) << "<project>/Attachment/" << "" << "项目数据文件夹之内" << true;
        }
    }

    void typedPlaces()
    {
        QFETCH(int, road);
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        QFETCH(QString, refusal);
        QFETCH(bool, atNext);
        const Road r = Road(road);
        Fixture f;
        f.boxes.answerFor = [](const MsgBoxRequest& box) { return (box.style & 7) == vbYesNo ? int(vbNo) : int(vbOK); };
        if (!QFileInfo::exists(DiskViewerProgram()))
            writeFile(PublishDiskFolder() + QStringLiteral("/Zeph_DuvU2.0"), "viewer program");
        QTemporaryDir root;
        auto fill = [&](QString text) {
            return text.replace(QStringLiteral("<root>"), root.path())
                .replace(QStringLiteral("<projects>"), ProjectsFolder())
                .replace(QStringLiteral("<project>"), ProjectFolder(f.name));
        };
        typed = fill(typed);
        folder = fill(folder);
        const QString name = resultName(r);
        QDir().mkpath(root.filePath(QStringLiteral("pub")));
        QDir().mkpath(root.filePath(QStringLiteral("my pub")));
        QDir().mkpath(root.filePath(QStringLiteral("elsewhere")));
        QDir().mkpath(root.filePath(QStringLiteral("end ")));
        writeFile(root.filePath(QStringLiteral("pub/afile")), "a file");
        const QString underName = root.filePath(QStringLiteral("pub/") + name);
        if (refusal == QStringLiteral("是一个链接"))
            QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")), underName));
        else if (refusal.startsWith(QStringLiteral("已有同名的特殊文件")))
            QCOMPARE(::mkfifo(QFile::encodeName(underName).constData(), 0600), 0);
        else if (refusal.startsWith(QStringLiteral("已有同名文件夹")))
            QVERIFY(QDir().mkpath(underName));
        else if (refusal.startsWith(QStringLiteral("已有同名文件")))
            QVERIFY(writeFile(underName, "in the way"));
        const QStringList pubBefore = entriesOf(root.filePath(QStringLiteral("pub")));
        const QStringList projectsBefore = entriesOf(ProjectsFolder());
        const QStringList projectBefore = entriesOf(ProjectFolder(f.name));
        const QStringList attachmentsBefore = entriesOf(ProjectAttachmentFolder(f.name));

        f.clickNode(QStringLiteral("C"));
        QPointer<QWidget> window;
        // The refusals seen so far; each press below that is refused adds one.
        int refusals = 0;
        auto refusedNow = [&]() {
            if (f.boxes.seen.size() != refusals + 1)
                return false;
            ++refusals;
            const QString said = f.boxes.seen.last().prompt;
            const QString named = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
            return said.contains(refusal) && said.contains(named) && !said.contains(QStringLiteral(".part"));
        };
        if (r == Road::Disk || r == Road::Web) {
            frmPubWizard* wizard = nullptr;
            if (r == Road::Disk) {
                f.w.menus.System_Publish_Disk->trigger();
                wizard = Fixture::shown<frmPubDisk>();
            } else {
                f.w.menus.System_Publish_Web->trigger();
                wizard = Fixture::shown<frmPubWeb>();
            }
            QVERIFY(wizard);
            window = wizard;
            wizard->openFolder = [](const QString&) {};
            f.verifyInFront(wizard);
            clickOn(wizard->cmdNext);
            QCOMPARE(wizard->currentStep(), 1);
            typeIntoFocused(wizard->txtLocation, typed);
            clickOn(wizard->cmdNext);
            if (atNext && !refusal.isEmpty()) {
                QVERIFY2(refusedNow(), qPrintable(f.boxes.prompts().join(QLatin1Char('|'))));
                QCOMPARE(wizard->currentStep(), 1); // kept on the page, to mend the place
            } else {
                QCOMPARE(f.boxes.seen.size(), 0);
                QCOMPARE(wizard->currentStep(), 2);
            }
            // The job button judges the place again, whichever way its page was reached.
            clickOn(wizard->Label1.last());
            clickOn(wizard->cmdFinish);
            if (!refusal.isEmpty()) {
                QVERIFY2(refusedNow(), qPrintable(f.boxes.prompts().join(QLatin1Char('|'))));
                QVERIFY(!wizard->isPublishing());
                QCOMPARE(wizard->ProgressBar1->value(), 0);
                QCOMPARE(wizard->lblStatus[0]->text(), QStringLiteral("发布没有开始。"));
                wizard->close();
            }
        } else if (r == Road::EBook) {
            f.w.menus.Data_ExportCHM->trigger();
            auto* book = Fixture::shown<frmExportCHM>();
            QVERIFY(book);
            window = book;
            book->openFile = [](const QString&) {};
            f.verifyInFront(book);
            typeIntoFocused(book->InPath, typed);
            clickOn(book->cmdExport);
            if (!refusal.isEmpty()) {
                QVERIFY2(refusedNow(), qPrintable(f.boxes.prompts().join(QLatin1Char('|'))));
                QVERIFY(!book->isExporting());
                QVERIFY(!book->ProgressBar1->isVisible());
                book->close();
            }
        } else {
            f.w.menus.Data_ExportData->trigger();
            auto* exporter = Fixture::shown<frmExportXML>();
            QVERIFY(exporter);
            window = exporter;
            exporter->openFolder = [](const QString&) {};
            f.verifyInFront(exporter);
            typeIntoFocused(exporter->InPath, typed);
            clickOn(exporter->cmdExport);
            if (!refusal.isEmpty()) {
                QVERIFY2(refusedNow(), qPrintable(f.boxes.prompts().join(QLatin1Char('|'))));
                QVERIFY(!exporter->isRunning());
                exporter->close();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window, 120000);
        QVERIFY(f.w.isEnabled());

        if (refusal.isEmpty()) {
            // The result inside the folder typed, and nothing beside the folder.
            QCOMPARE(f.boxes.seen.size(), 1);
            const QString result = folder + QLatin1Char('/') + name;
            if (makesFolder(r))
                QVERIFY2(QFileInfo(result).isDir() && !entriesOf(result).isEmpty(), qPrintable(result));
            else
                QVERIFY2(QFileInfo(result).isFile() && QFileInfo(result).size() > 0, qPrintable(result));
            QCOMPARE(entriesOf(root.path()), QStringList({"elsewhere", "end ", "my pub", "pub"}));
            QStringList expected = folder.endsWith(QStringLiteral("/pub")) ? QStringList({"afile"}) : QStringList();
            expected << name;
            expected.sort();
            QCOMPARE(entriesOf(folder), expected);
        } else {
            // Nothing written: not beside the place, not through the link, not among the projects.
            QCOMPARE(entriesOf(root.filePath(QStringLiteral("pub"))), pubBefore);
            QCOMPARE(entriesOf(root.filePath(QStringLiteral("elsewhere"))), QStringList());
            QCOMPARE(entriesOf(ProjectsFolder()), projectsBefore);
            QCOMPARE(entriesOf(ProjectFolder(f.name)), projectBefore);
            QCOMPARE(entriesOf(ProjectAttachmentFolder(f.name)), attachmentsBefore);
        }
    }
};

QTEST_MAIN(TestPublishCommands)
#include "tst_publish_commands.moc"
