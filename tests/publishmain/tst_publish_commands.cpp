// The publishing commands through the real main window: its menu items and
// the tree's popup open the e-book window and the two wizards, which keep the
// main window disabled until they close.
#include "../publish/PublishFixture.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "core/SysSettings.h"
#include "publish/frmExportCHM.h"
#include "publish/frmPubDisk.h"
#include "publish/frmPubWeb.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QWindow>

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
};

QTEST_MAIN(TestPublishCommands)
#include "tst_publish_commands.moc"
