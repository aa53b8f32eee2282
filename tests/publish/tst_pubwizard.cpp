// The frame of both publication wizards: steps, pages, captions and buttons,
// the questions on leaving, and the project database around the wizard.
#include "PublishFixture.h"
#include "publish/DiskFolder.h"
#include "publish/frmPubDisk.h"
#include "publish/frmPubWeb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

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

// The program's real message boxes, answered as a user does, by a click on
// one of their buttons: `answer` gives the button's text for a prompt, or
// nothing to leave the box open. Records each box once, with how many
// message boxes were in sight when it showed.
// Sees every message box as it is shown (an application-wide event filter:
// a box that a job's end closes between two turns of the loop is seen too)
// and answers it by a click on its button.
struct RealBoxes : QObject {
    struct Seen {
        QString prompt;
        int inSight = 0;
    };
    QList<Seen> seen;
    std::function<QString(const QString& prompt)> answer;
    QTimer poll;

    RealBoxes()
    {
        QCoreApplication::instance()->installEventFilter(this);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const QString button = answer(box->text());
            for (QAbstractButton* b : box->buttons())
                if (!button.isEmpty() && b->text() == button) {
                    clickOn(b);
                    return;
                }
        });
        poll.start(20);
    }
    ~RealBoxes() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(object);
        if (box && event->type() == QEvent::Show) {
            int inSight = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                inSight += qobject_cast<QMessageBox*>(w) && (w->isVisible() || w == box);
            seen << Seen{box->text(), inSight};
        }
        return false;
    }
    QStringList prompts() const
    {
        QStringList p;
        for (const Seen& s : seen)
            p << s.prompt;
        return p;
    }
};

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

    // The job ends while "退出发布？" stands open (the user has not answered):
    // the question goes, the end is shown alone, and after it the wizard
    // goes with the main window enabled and the project open again. With
    // 是 at once the job stops or ends, whichever comes first, and the
    // wizard goes all the same.
    void quittingWhileTheJobEnds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reply");
        QTest::newRow("disk 退出, left open") << "disk" << "button" << "";
        QTest::newRow("disk ✕, left open") << "disk" << "close box" << "";
        QTest::newRow("web ✕, left open") << "web" << "close box" << "";
        QTest::newRow("web ✕, 是") << "web" << "close box" << "是";
    }
    void quittingWhileTheJobEnds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        QFETCH(QString, reply);
        Project p;
        MainWindowStandIn main;
        QTemporaryDir place;
        if (!QFileInfo::exists(DiskViewerProgram()))
            writeFile(PublishDiskFolder() + QStringLiteral("/Zeph_DuvU2.0"), "viewer program");
        Load_DB();
        QPointer<frmPubWizard> w = openWizard(kind, &main);
        QStringList openedFolders;
        w->openFolder = [&](const QString& folder) { openedFolders << folder; };
        clickOn(w->Label1.at(1));
        typeText(w->txtLocation, place.path() + QLatin1Char('/'));
        clickOn(w->Label1.at(w->lastStep()));

        RealBoxes boxes;
        const QString done = QStringLiteral(" 发布作业完成！是否打开目标文件夹？");
        boxes.answer = [&](const QString& prompt) {
            if (prompt == QStringLiteral("退出发布？"))
                return reply;
            return prompt == done ? QStringLiteral("否") : QStringLiteral("确定");
        };
        clickOn(w->cmdFinish);
        QVERIFY(w->isPublishing());
        QVERIFY(!w->cmdFinish->isEnabled());
        if (how == QLatin1String("button"))
            clickOn(w->cmdCancel);
        else
            w->windowHandle()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);

        const QStringList prompts = boxes.prompts();
        QVERIFY2(prompts.size() == 2 && prompts.at(0) == QStringLiteral("退出发布？"), qPrintable(prompts.join('|')));
        const bool finished = prompts.at(1) == done;
        QVERIFY2(finished || prompts.at(1).startsWith(QStringLiteral("发布已停止")), qPrintable(prompts.at(1)));
        if (reply.isEmpty())
            QVERIFY(finished); // nobody said 是
        QCOMPARE(boxes.seen.at(1).inSight, 1); // the question had gone
        QVERIFY(openedFolders.isEmpty());
        QVERIFY(main.isEnabled());
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // A whole publication, or nothing at all.
        const QStringList left = QDir(place.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (finished) {
            QCOMPARE(left.size(), 1);
            QVERIFY(QFileInfo::exists(place.path() + QLatin1Char('/') + left.at(0) + QStringLiteral("/Database/database.mdb")));
        } else {
            QCOMPARE(left, QStringList());
        }
    }

    void locationBrowse()
    {
        Fixture f;
        QPointer<frmPubWeb> w = frmPubWeb::Open(&f.main);
        QCOMPARE(w->txtLocation->text(), DataFolder() + QStringLiteral("/TEMP/"));
        QVERIFY(QFileInfo(DataFolder() + QStringLiteral("/TEMP")).isDir());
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
