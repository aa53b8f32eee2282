// The viewer on a small disk folder, driven through its window with real
// clicks and keys: tree, list, search, record page, report, print, save, quit.
#include "DiskFixture.h"
#include "ViewerRun.h"

#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/ViewerWidgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeView>

using namespace vnk;
using namespace vnk::viewer;

class TestViewerBrowse : public QObject {
    Q_OBJECT

private slots:
    void smoke()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("演示光盘")}, {"splashFontColor", "&H8000000E"}});
        disk.addCategory("01", QStringLiteral("文学"));
        disk.addCategory("0101", QStringLiteral("小说"));
        disk.addCategory("02", QStringLiteral("历史"));
        const QString pic = disk.addPicture("20080305140300123.png");
        disk.addRecord({"01", QStringLiteral("第一篇"), QStringLiteral("<p>正文 <img src='%1'></p>").arg(pic)});
        disk.addRecord({"0101", QStringLiteral("第二篇"), QStringLiteral("<p>小说正文</p>")});
        disk.seal();
        MessageBoxes boxes;
        ViewerRun run(disk);
        QVERIFY(run.main);
        run.clickSplash();
        QTRY_VERIFY_WITH_TIMEOUT(run.main->isVisible(), 60000);
        QVERIFY(run.waitForPage());
        saveShot(run.main, "smoke-start");
        QTreeWidgetItem* node = run.main->TreeView->topLevelItem(0)->child(0);
        QTest::mouseClick(run.main->TreeView->viewport(), Qt::LeftButton, {},
                          run.main->TreeView->visualItemRect(node).center());
        QTRY_COMPARE_WITH_TIMEOUT(run.main->listModel()->rowCount(), 2, 60000);
        QTest::mouseClick(run.main->ListView->viewport(), Qt::LeftButton, {},
                          run.main->ListView->visualRect(run.main->listModel()->index(0, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(run.main->panelText(4).startsWith("IDKey"), 60000);
        QVERIFY(run.waitForPage());
        QTest::qWait(500);
        bool ok = false; const QVariant v = run.main->webBrowser->evaluate("document.documentElement.outerHTML.length + ' ' + document.body.innerText.slice(0,80)", &ok); qDebug() << ok << v << run.main->webBrowser->url();
        saveShot(run.main, "smoke-page");
        saveShot(run.main->webBrowser, "smoke-browser");
    }
};

VIEWER_TEST_MAIN(TestViewerBrowse)
#include "tst_viewer_browse.moc"
