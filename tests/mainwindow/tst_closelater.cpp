// The main window closed by the window manager (a real X server and openbox)
// while a box or a wait holds it: Qt hands such a close to nobody, and an
// input gate refuses it. It is asked once the box or the wait is over —
// the quit question comes then — and a wait it came during runs to its end,
// not stopped as by 取消.
#include "../publish/PublishFixture.h"
#include "LocalWebServer.h"
#include "X11Session.h"
#include "app/mainwindow/frmMain.h"
#include "core/SysSettings.h"
#include "core/tray/Tray.h"
#include "platform/CloseLater.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "records/html/HttpFetch.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

using namespace vnk;
using namespace publishtest;

namespace {

x11::Session* g_session = nullptr;

QMessageBox* visibleBox(const QString& part)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains(part))
            return box;
    return nullptr;
}

void press(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

struct Fixture : Project {
    frmMain w;
    int ended = 0;

    Fixture()
    {
        setMsgBoxHandler({}); // the program's own boxes
        SetDefaultConfig();
        SysSettings.LastProject = name;
        w.setEndProgram([this] { ++ended; });
        w.resize(1000, 700);
        w.Form_Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    // The quit question comes (its box runs its own loop, answered from a
    // timer); 否 keeps the program.
    void seeQuitQuestionAndStay()
    {
        bool asked = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            if (QMessageBox* box = visibleBox(QStringLiteral("真要退出吗？"))) {
                asked = true;
                press(box, QStringLiteral("否"));
            }
        });
        answer.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(asked && !visibleBox(QStringLiteral("真要退出吗？")), 60000);
        QVERIFY(w.isVisible());
        QCOMPARE(ended, 0);
    }
};

} // namespace

class TestCloseLater : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!g_session->why.isEmpty())
            QSKIP(qPrintable(g_session->why));
    }

    // A failure box over the main window (an import's, say): the close
    // waits under it and is asked once 确定 is clicked.
    void aCloseDuringAFailureBox()
    {
        Fixture f;
        const QString failure = QStringLiteral("导入失败：文件已损坏。");
        int step = 0;
        bool askedUnderBox = false;
        QTimer script;
        connect(&script, &QTimer::timeout, this, [&] {
            QMessageBox* box = visibleBox(failure);
            if (step == 0 && box) {
                step = x11::closeByWindowManager(&f.w) ? 1 : -1;
            } else if (step == 1 && CloseLater::pending(&f.w)) {
                askedUnderBox = visibleBox(QStringLiteral("真要退出吗？")) != nullptr || !f.w.isVisible();
                step = 2;
                press(box, QStringLiteral("确定"));
            }
        });
        script.start(20);
        // The box's own loop: the script closes the window under it, then answers it.
        MsgBox(failure, vbExclamation, {}, &f.w);
        script.stop();
        QCOMPARE(step, 2);
        QVERIFY(!askedUnderBox);
        f.seeQuitQuestionAndStay();
        QVERIFY(!CloseLater::pending(&f.w));
    }

    // The quit question a kept close raised, closed again by the window
    // manager: that close is kept in turn (the main window stays mapped,
    // the same X window) and asked after 否; put away as into the tray,
    // the window comes back when a second start asks for it.
    void aCloseDuringTheQuestionOfAKeptClose()
    {
        Fixture f;
        const xcb_window_t mainId = x11::id(&f.w);
        const QString failure = QStringLiteral("恢复失败：备份文件已损坏。");
        const QString quit = QStringLiteral("真要退出吗？");
        int step = 0;
        QTimer script;
        connect(&script, &QTimer::timeout, this, [&] {
            if (step == 0 && visibleBox(failure)) {
                step = x11::closeByWindowManager(&f.w) ? 1 : -1;
            } else if (step == 1 && CloseLater::pending(&f.w)) {
                step = 2;
                press(visibleBox(failure), QStringLiteral("确定"));
            } else if (step == 2 && visibleBox(quit)) {
                // The second ✕, under the question the kept close raised.
                step = x11::closeByWindowManager(&f.w) ? 3 : -1;
            } else if (step == 3 && CloseLater::pending(&f.w)) {
                step = 4;
                press(visibleBox(quit), QStringLiteral("否"));
            } else if (step == 4 && visibleBox(quit)) {
                step = 5;
                press(visibleBox(quit), QStringLiteral("否"));
            }
        });
        script.start(20);
        MsgBox(failure, vbExclamation, {}, &f.w);
        QTRY_VERIFY_WITH_TIMEOUT(step == 5 && !visibleBox(quit), 60000);
        script.stop();
        QVERIFY(f.w.isVisible());
        QCOMPARE(f.ended, 0);
        QVERIFY(!CloseLater::pending(&f.w));
        QCOMPARE(x11::id(&f.w), mainId);
        QTRY_VERIFY_WITH_TIMEOUT(x11::stacking().contains(mainId), 60000);

        f.w.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!x11::stacking().contains(mainId), 60000);
        RestoreMainWindow(&f.w); // what a second start's request runs
        QTRY_VERIFY_WITH_TIMEOUT(f.w.isVisible() && x11::stacking().contains(x11::id(&f.w)), 60000);
    }

    // The wait of a picture fetch ("正在保存网页中的图片"): a close during it
    // neither stops the fetch nor is lost; the picture comes, and then the
    // close is asked.
    void aCloseDuringAWait()
    {
        Fixture f;
        LocalWebServer server;
        QPointer<QTcpSocket> waiting;
        server.answer = [&](QTcpSocket* s, const LocalWebServer::Request&) { waiting = s; };
        const QByteArray gif =
            QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
        int step = 0;
        bool askedDuringWait = false;
        QTimer script;
        connect(&script, &QTimer::timeout, this, [&] {
            auto* box = f.w.findChild<QProgressDialog*>();
            if (step == 0 && waiting && box && box->isVisible()) {
                step = x11::closeByWindowManager(&f.w) ? 1 : -1;
            } else if (step == 1 && CloseLater::pending(&f.w)) {
                askedDuringWait = visibleBox(QStringLiteral("真要退出吗？")) != nullptr || !f.w.isVisible();
                step = 2;
                waiting->write("HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: "
                               + QByteArray::number(gif.size()) + "\r\nConnection: close\r\n\r\n" + gif);
                waiting->flush();
            }
        });
        script.start(20);
        bool stopped = true;
        // The wait's own loop: the script closes the window during it, then answers the fetch.
        const QList<FetchResult> results =
            FetchBeside({{QUrl(server.base() + QStringLiteral("/a.gif")), {}}}, 1, &f.w,
                        QStringLiteral("正在保存网页中的图片，请稍候……"), &stopped);
        script.stop();
        QCOMPARE(step, 2);
        QVERIFY(!askedDuringWait);
        QVERIFY(!stopped);
        QCOMPARE(results.size(), 1);
        QVERIFY(results[0].ok);
        QCOMPARE(results[0].body, gif);
        f.seeQuitQuestionAndStay();
    }
};

int main(int argc, char** argv)
{
    x11::Session session;
    g_session = &session;
    if (!session.why.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestCloseLater test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_closelater.moc"
