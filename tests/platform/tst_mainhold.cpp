// The one counted hold on a main window: windows and jobs take and give back
// their own holds, the main window is enabled only while none is held, and
// the windows that hold it keep working in front of it.
#include "platform/MainHold.h"
#include "platform/OwnedWindow.h"
#include "platform/Forms.h"
#include "platform/WaitBeside.h"

#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include "TestDrops.h"

#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

using namespace vnk;

namespace {

// A main window with one button, and a dialog of its own with one button;
// each counts its clicks.
struct Windows {
    QWidget main;
    QPushButton* mainButton = new QPushButton(QStringLiteral("主"), &main);
    QDialog* owned = new QDialog(&main);
    QPushButton* ownedButton = new QPushButton(QStringLiteral("子"), owned);
    int mainClicks = 0;
    int ownedClicks = 0;

    Windows()
    {
        main.resize(300, 200);
        QObject::connect(mainButton, &QPushButton::clicked, [this] { ++mainClicks; });
        QObject::connect(ownedButton, &QPushButton::clicked, [this] { ++ownedClicks; });
        main.show();
    }
};

} // namespace

class TestMainHold : public QObject {
    Q_OBJECT
private slots:
    // Holds of windows and of code, given back in any order: the main window
    // comes back only with the last, and a real click on it does nothing
    // meanwhile.
    void countedHolds()
    {
        Windows w;
        MainHold* hold = MainHold::of(&w.main);
        QCOMPARE(MainHold::of(w.mainButton), hold);
        QSignalSpy held(hold, &MainHold::heldChanged);

        auto* a = new QDialog(&w.main);
        a->setObjectName(QStringLiteral("a"));
        ShowOverOwner(a, w.mainButton);
        auto b = std::make_unique<Hold>(&w.main, QStringLiteral("b"));
        QCOMPARE(hold->holders(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(!w.main.isEnabled());
        QTest::mouseClick(w.mainButton, Qt::LeftButton);
        QCOMPARE(w.mainClicks, 0);

        a->hide(); // the first holder ends while another still holds
        QCOMPARE(hold->count(), 1);
        QVERIFY(!w.main.isEnabled());
        b.reset();
        QVERIFY(w.main.isEnabled());
        QTest::mouseClick(w.mainButton, Qt::LeftButton);
        QCOMPARE(w.mainClicks, 1);
        QCOMPARE(held.size(), 2); // held once, given back once
        QVERIFY(!hold->isHeld());
    }

    // A window's hold lasts while it is shown: given back when it is hidden
    // or destroyed; showing it again while shown keeps its one hold.
    void windowHoldFollowsTheWindow()
    {
        Windows w;
        MainHold* hold = MainHold::of(&w.main);
        QPointer<QWidget> plain = new QWidget(nullptr, Qt::Window); // owned by nobody Qt knows
        ShowOverOwner(plain, &w.main);
        QVERIFY(!w.main.isEnabled());
        QVERIFY(plain->isEnabled());
        // Kept in front of the window it holds.
        QVERIFY(plain->windowHandle());
        QCOMPARE(plain->windowHandle()->transientParent(), w.main.windowHandle());

        QSignalSpy held(hold, &MainHold::heldChanged);
        ShowOverOwner(plain, &w.main);
        QCOMPARE(hold->count(), 1);
        QVERIFY(held.isEmpty());

        plain->close();
        QVERIFY(w.main.isEnabled());
        ShowOverOwner(plain, &w.main);
        QVERIFY(!w.main.isEnabled());
        delete plain;
        QVERIFY(w.main.isEnabled());

        // A hold taken for a window that goes while it holds.
        auto* box = new QDialog(&w.main);
        Hold h(&w.main, QStringLiteral("box"), box);
        QVERIFY(!w.main.isEnabled());
        delete box;
        QVERIFY(!h.isActive());
        QVERIFY(w.main.isEnabled());
    }

    // The main window's own windows work while it is held: those open before
    // the hold and those opened during it (a question), and a hold that
    // names the main window itself enables nothing.
    void ownedWindowsStayEnabled()
    {
        Windows w;
        w.owned->show();
        {
            Hold h(&w.main, QStringLiteral("job"));
            QVERIFY(!w.mainButton->isEnabled());
            QVERIFY(w.owned->isEnabled());
            QTest::mouseClick(w.ownedButton, Qt::LeftButton);
            QCOMPARE(w.ownedClicks, 1);

            QMessageBox question(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"), QMessageBox::Ok, &w.main);
            question.show();
            QVERIFY(question.isEnabled());
            question.close();

            Hold self(&w.main, QStringLiteral("self"), &w.main);
            Hold inner(&w.main, QStringLiteral("inner"), w.mainButton);
            QVERIFY(!w.main.isEnabled());
            QVERIFY(!w.mainButton->isEnabled());
        }
        QVERIFY(w.main.isEnabled() && w.owned->isEnabled() && w.mainButton->isEnabled());
    }

    // A hold moved keeps the one place in the count; moved onto a live hold,
    // that one is given back.
    void moves()
    {
        Windows w;
        MainHold* hold = MainHold::of(&w.main);
        Hold a(&w.main, QStringLiteral("a"));
        Hold b(std::move(a));
        QVERIFY(!a.isActive() && b.isActive());
        QCOMPARE(hold->holders(), QStringList{QStringLiteral("a")});
        a.release(); // a moved-from hold gives back nothing
        QVERIFY(!w.main.isEnabled());

        Hold c(&w.main, QStringLiteral("c"));
        c = std::move(b);
        QCOMPARE(hold->holders(), QStringList{QStringLiteral("a")});
        QVERIFY(!w.main.isEnabled());
        c = Hold();
        QVERIFY(w.main.isEnabled());

        // A moved window hold is still given back when its window goes.
        auto* box = new QDialog(&w.main);
        Hold d(&w.main, QStringLiteral("box"), box);
        std::vector<Hold> kept;
        kept.push_back(std::move(d));
        kept.reserve(8); // the vector moves it once more
        QVERIFY(!w.main.isEnabled());
        delete box;
        QVERIFY(w.main.isEnabled());
        QVERIFY(!kept.front().isActive());
    }

    // Jobs are listed by name, oldest first, and stopped: each ends later,
    // on its own, and gives its hold back; the wait returns after the last.
    void jobsStopped()
    {
        Windows w;
        MainHold* hold = MainHold::of(&w.main);
        QVERIFY(!hold->hasJobs());
        auto first = std::make_unique<Hold>();
        auto second = std::make_unique<Hold>();
        QStringList ended;
        const auto job = [&](const QString& name, std::unique_ptr<Hold>& h) {
            h = std::make_unique<Hold>(&w.main, MainHold::Job{name, [&, name] {
                                           QTimer::singleShot(0, &w.main, [&, name] {
                                               ended << name;
                                               h.reset();
                                           });
                                       }});
        };
        job(QStringLiteral("批量导入"), first);
        Hold window(&w.main, QStringLiteral("保存选项"));
        job(QStringLiteral("导入单个文档"), second);
        QCOMPARE(hold->jobNames(), (QStringList{QStringLiteral("批量导入"), QStringLiteral("导入单个文档")}));
        QCOMPARE(hold->count(), 3);

        hold->stopJobsAndWait();
        QCOMPARE(ended, (QStringList{QStringLiteral("批量导入"), QStringLiteral("导入单个文档")}));
        QVERIFY(!hold->hasJobs());
        QVERIFY(!w.main.isEnabled()); // the window's hold is not a job's
        window.release();
        QVERIFY(w.main.isEnabled());
        hold->stopJobsAndWait(); // nothing runs: returns at once
    }

    // A job whose work is over while its end is still told: no longer named
    // as running, but still a job the quit waits for; at work again when a
    // second job follows on in the same hold. A window's note of what a
    // quit would drop is read while it holds.
    void endedJobsAndLostWork()
    {
        Windows w;
        MainHold* hold = MainHold::of(&w.main);
        QSignalSpy changed(hold, &MainHold::jobsChanged);
        Hold job(&w.main, MainHold::Job{QStringLiteral("数据库管理"), {}, true});
        QCOMPARE(hold->jobNames(), QStringList{QStringLiteral("数据库管理")});
        QVERIFY(hold->runningJobs().value(0).waited);
        job.setJobEnded();
        QVERIFY(hold->jobNames().isEmpty());
        QVERIFY(hold->hasJobs());
        QCOMPARE(changed.count(), 2);
        job.setJobEnded(false);
        QCOMPARE(hold->jobNames(), QStringList{QStringLiteral("数据库管理")});
        job.release();
        QVERIFY(!hold->hasJobs());

        QWidget dialog(&w.main, Qt::Window);
        MainHold::setLostOnQuit(&dialog, QStringLiteral("捕获的内容"));
        QVERIFY(hold->lostOnQuit().isEmpty());
        Hold shown(&w.main, QStringLiteral("保存选项"), &dialog);
        QCOMPARE(hold->lostOnQuit(), QStringList{QStringLiteral("捕获的内容")});
        shown.release();
        QVERIFY(hold->lostOnQuit().isEmpty());
    }

    // A stop asked from inside a job's own nested wait (a close that came
    // meanwhile) cannot wait there: the job ends once the stop returns, and
    // then the caller goes on.
    void stopFromInsideAJobsWait()
    {
        Windows w;
        MainHold* hold = MainHold::of(&w.main);
        bool jobEnded = false;
        bool calledBack = false;
        QTimer::singleShot(0, &w.main, [&] {
            QEventLoop wait;
            Hold job(&w.main, MainHold::Job{QStringLiteral("导入"), [&wait] { wait.quit(); }});
            QTimer::singleShot(0, &w.main, [&] {
                hold->stopJobsThen(&w.main, [&] { calledBack = true; });
                QVERIFY(!calledBack);
            });
            wait.exec();
            jobEnded = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(calledBack, 30000);
        QVERIFY(jobEnded);
        QVERIFY(w.main.isEnabled());

        bool atOnce = false;
        hold->stopJobsThen(&w.main, [&] { atOnce = true; });
        QVERIFY(atOnce);
    }

    // The window system's close button while a job waits behind an input
    // gate: the gate drops the close and leaves it refused, so Qt keeps the
    // window (a dropped close left accepted closed the window past its own
    // closeEvent, where the quit question is asked). A close the program
    // itself asks for goes on to the window.
    void closeButtonDuringAGatedWait()
    {
        struct Gate : InputGate {
            using InputGate::InputGate;
            using InputGate::eventFilter;
        } gate({}, QStringLiteral("正在导入单个 WORD 文档，请稍候。"));
        QWidget main;
        QCloseEvent fromWindowSystem;
        QSpontaneKeyEvent::setSpontaneous(&fromWindowSystem);
        QVERIFY(gate.eventFilter(&main, &fromWindowSystem));
        QVERIFY(!fromWindowSystem.isAccepted());
        // Refused with a word: the user is told what runs.
        QTRY_COMPARE_WITH_TIMEOUT(wordAtPointer(), QStringLiteral("正在导入单个 WORD 文档，请稍候。"), 60000);
        QCloseEvent fromProgram;
        QVERIFY(!gate.eventFilter(&main, &fromProgram));
    }

    // A box stands and a wait begins inside its loop (a page call after the
    // page's process died): the wait's gate drops what goes elsewhere, but
    // the box keeps its keys, so Esc still answers it there.
    void aBoxKeepsItsKeysUnderAWaitBegunLater()
    {
        QWidget main;
        main.resize(300, 200);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        bool answeredInsideTheWait = false;
        QTimer script;
        connect(&script, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            script.stop();
            InputGate gate({}, QStringLiteral("正在等待页面"));
            QEventLoop wait;
            QTimer keys;
            connect(&keys, &QTimer::timeout, &wait, [&] {
                if (!box->isVisible()) {
                    answeredInsideTheWait = true;
                    wait.quit();
                } else if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == box) {
                    QTest::keyClick(focus, Qt::Key_Escape);
                }
            });
            keys.start(50);
            QTimer::singleShot(60000, &wait, &QEventLoop::quit);
            wait.exec();
            if (!answeredInsideTheWait)
                box->reject(); // deaf under the gate: the test fails below
        });
        script.start(20);
        QCOMPARE(MsgBox(QStringLiteral("真的要删除所选记录吗？"), vbYesNo | vbExclamation, {}, &main), int(vbNo));
        QVERIFY(answeredInsideTheWait);
    }
};

QTEST_MAIN(TestMainHold)
#include "tst_mainhold.moc"
