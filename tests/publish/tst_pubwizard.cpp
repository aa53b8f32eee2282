// The frame of both publication wizards: steps, pages, captions and buttons,
// the questions on leaving, and the project database around the wizard.
#include "PublishFixture.h"
#include "publish/frmPubDisk.h"
#include "publish/frmPubWeb.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace vnk;
using namespace publishtest;

namespace {

struct Fixture : Project {
    Boxes boxes;
    MainWindowStandIn main;
    Fixture() { Load_DB(); }
};

frmPubWizard* openWizard(const QString& kind, QWidget* main)
{
    if (kind == QLatin1String("disk"))
        return frmPubDisk::Open(main);
    return frmPubWeb::Open(main);
}

// The one page in sight, by its step.
int shownPage(frmPubWizard* w)
{
    int shown = -1;
    for (int i = 0; i < w->picStart.size(); ++i) {
        if (w->picStart.at(i)->isVisible()) {
            if (shown >= 0)
                return -2;
            shown = i;
        }
    }
    return shown;
}

} // namespace

class TestPubWizard : public QObject {
    Q_OBJECT
private slots:
    void stepsPagesAndCaptions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("nextPrefix");
        QTest::addColumn<int>("lastTop");
        QTest::newRow("disk") << "disk" << QStringList({"开始", "标题与位置", "启动界面设置", "主体风格设置", "附加信息设置", "完成"})
                              << "光盘发布向导 - " << 200;
        QTest::newRow("web") << "web" << QStringList({"开始", "发布位置", "风格设置", "附加信息设置", "完成"})
                             << "网络数据库发布向导 - " << 150;
    }
    void stepsPagesAndCaptions()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, steps);
        QFETCH(QString, nextPrefix);
        QFETCH(int, lastTop);
        Fixture f;
        QPointer<frmPubWizard> w = openWizard(kind, &f.main);
        QVERIFY(w);
        QVERIFY(!f.main.isEnabled());
        const int last = int(steps.size()) - 1;
        QCOMPARE(w->Label1.size(), steps.size());
        for (int i = 0; i <= last; ++i)
            QCOMPARE(w->Label1.at(i)->text(), steps.at(i));

        // Opened on the first page.
        QCOMPARE(w->windowTitle(), QStringLiteral("VevI Publish Wizard - 开始"));
        QCOMPARE(shownPage(w), 0);
        QVERIFY(!w->cmdBack->isEnabled() && w->cmdNext->isEnabled());

        // Next through every step.
        for (int n = 1; n <= last; ++n) {
            clickOn(w->cmdNext);
            QCOMPARE(w->currentStep(), n);
            QCOMPARE(shownPage(w), n);
            shot(w, kind + QStringLiteral("-page%1").arg(n));
            QCOMPARE(w->windowTitle(), nextPrefix + steps.at(n));
            QVERIFY(w->cmdBack->isEnabled());
            QCOMPARE(w->cmdNext->isEnabled(), n != last);
        }
        QCOMPARE(w->picStart.at(last)->y(), twipsToPixels(lastTop));
        QCOMPARE(w->picStart.at(last)->x(), twipsToPixels(2400));

        // Back to the first page.
        for (int n = last - 1; n >= 0; --n) {
            clickOn(w->cmdBack);
            QCOMPARE(shownPage(w), n);
            QCOMPARE(w->windowTitle(), QStringLiteral("VevI Publish Wizard - ") + steps.at(n));
            QVERIFY(w->cmdNext->isEnabled());
            QCOMPARE(w->cmdBack->isEnabled(), n != 0);
        }
        QCOMPARE(w->picStart.at(0)->y(), twipsToPixels(150));
        QCOMPARE(w->picStart.at(1)->y(), twipsToPixels(9000)); // below the visible area

        // Step labels reach any step.
        clickOn(w->Label1.at(last));
        QCOMPARE(shownPage(w), last);
        QCOMPARE(w->windowTitle(), QStringLiteral("VevI Publish Wizard - 完成"));
        QVERIFY(w->cmdBack->isEnabled() && !w->cmdNext->isEnabled());
        clickOn(w->Label1.at(2));
        QVERIFY(w->cmdBack->isEnabled() && w->cmdNext->isEnabled());
        clickOn(w->Label1.at(0));
        QCOMPARE(shownPage(w), 0);
        QVERIFY(!w->cmdBack->isEnabled() && w->cmdNext->isEnabled());
        for (int i = 0; i <= last; ++i)
            QCOMPARE(w->Label1.at(i)->font().bold(), i == 0);
        QVERIFY(f.boxes.seen.isEmpty());
        w->close();
    }

    void leavingAsksAndReopensTheProject_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("disk") << "disk";
        QTest::newRow("web") << "web";
    }
    void leavingAsksAndReopensTheProject()
    {
        QFETCH(QString, kind);
        Fixture f;
        QPointer<frmPubWizard> w = openWizard(kind, &f.main);
        clickOn(w->cmdNext);

        // Esc presses "退出"; No keeps everything as it was.
        f.boxes.answers << vbNo;
        QTest::keyClick(w, Qt::Key_Escape);
        QCOMPARE(f.boxes.seen.size(), 1);
        QCOMPARE(f.boxes.seen.at(0).prompt, QStringLiteral("退出发布？"));
        QCOMPARE(f.boxes.seen.at(0).title, QStringLiteral("VevI Wizard"));
        QCOMPARE(f.boxes.seen.at(0).style, int(vbYesNo | vbQuestion));
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->currentStep(), 1);
        QVERIFY(!f.main.isEnabled());

        // Yes closes it.
        f.boxes.answers << vbYes;
        clickOn(w->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QVERIFY(f.main.isEnabled());
        QVERIFY(CurrentDB.isOpen());
    }

    void closeBoxAsksNothingAndReopensClosedDatabases()
    {
        Fixture f;
        QPointer<frmPubDisk> w = frmPubDisk::Open(&f.main);
        QSignalSpy reopened(w.data(), &frmPubWizard::wizardClosed);
        // A title of blanks: the job closes every database, then refuses.
        clickOn(w->Label1.at(1));
        typeText(w->txtDiskTitle, QStringLiteral("   "));
        clickOn(w->Label1.at(5));
        clickOn(w->cmdFinish);
        QCOMPARE(f.boxes.prompts(), QStringList({QStringLiteral("请输入光盘名称（Disk Title）！")}));
        QVERIFY(!CurrentDB.isOpen());
        QVERIFY(!QFileInfo::exists(ProgramFolder() + QStringLiteral("/   .DSK")));

        w->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QCOMPARE(f.boxes.seen.size(), 1); // no question
        QCOMPARE(reopened.size(), 1);
        QCOMPARE(reopened.at(0).at(0).toBool(), true);
        QVERIFY(CurrentDB.isOpen());
        QVERIFY(f.main.isEnabled());
    }

    void locationBrowse()
    {
        Fixture f;
        QPointer<frmPubWeb> w = frmPubWeb::Open(&f.main);
        QCOMPARE(w->txtLocation->text(), ProgramFolder() + QLatin1Char('/'));
        QString answer = QStringLiteral("/");
        w->browseForFolder = [&](QWidget*, const QString& prompt) {
            return prompt == QStringLiteral("请选择导出文件的目标位置") ? answer : QStringLiteral("wrong prompt");
        };
        clickOn(w->Label1.at(1));
        clickOn(w->cmdBrowseTarget);
        QCOMPARE(w->txtLocation->text(), QStringLiteral("/"));
        answer = QStringLiteral("/srv/www");
        clickOn(w->cmdBrowseTarget);
        QCOMPARE(w->txtLocation->text(), QStringLiteral("/srv/www/"));
        answer.clear();
        clickOn(w->cmdBrowseTarget);
        QCOMPARE(w->txtLocation->text(), QString());
        w->close();
    }
};

QTEST_MAIN(TestPubWizard)
#include "tst_pubwizard.moc"
