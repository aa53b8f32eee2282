// The record pane's boxes under a real X server and window manager: a word
// that comes on its own (the editor's page died and was filled again) is
// owned by the main window, whichever window had the keyboard then, stands
// in front of it and takes Return. The test runs its own Xvfb and openbox.
#include "RecordWindow.h"
#include "X11Session.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <csignal>

class TestBoxesInFront : public QObject {
    Q_OBJECT

    static QMessageBox* shownBox(const QString& part)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains(part))
                return box;
        return nullptr;
    }

private slots:
    void initTestCase() { X11_INIT_TEST_CASE(); }

    // Typing unsaved in the editor, the user goes to another of the
    // program's windows; the editor's page dies meanwhile (killed as the
    // out-of-memory killer kills it). The word that the record was filled
    // in again belongs to the main window, as the window manager reads it,
    // stands above it with the keyboard, and Return answers it; the editor
    // then takes keys again.
    void theRefillsWordStandsOverTheMainWindow()
    {
        Fixture f;
        setMsgBoxHandler({}); // the program's own boxes
        f.editListedRecord(f.first);
        f.typeIntoBody(QStringLiteral("x"));

        QWidget other;
        other.setWindowTitle(QStringLiteral("另一个窗口"));
        other.setGeometry(900, 60, 300, 200);
        other.show();
        other.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(x11::activeWindow(), x11::id(&other), kWait);

        // The box holds the test's loop while it stands: it is looked at,
        // and answered, from a timer.
        QTimer watch;
        QPointer<QWidget> owner;
        QString seen;
        bool answered = false;
        connect(&watch, &QTimer::timeout, this, [&] {
            QMessageBox* box = shownBox(QStringLiteral("编辑页面的进程意外结束，已重新载入。"));
            if (!box || answered)
                return;
            owner = box->parentWidget();
            const xcb_window_t b = x11::id(box), main = x11::id(f.w.get());
            seen = QStringLiteral("owned by %1, above the main window %2, active %3")
                       .arg(x11::transientFor(b) == main)
                       .arg(x11::stackedAbove(b, main))
                       .arg(x11::activeWindow() == b);
            if (x11::transientFor(b) == main && x11::stackedAbove(b, main) && x11::activeWindow() == b)
                answered = x11::pressKey(QStringLiteral("Return"));
        });
        watch.start(50);
        const qint64 pid = f.w->WebBrowser2->page()->renderProcessPid();
        QVERIFY(pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0);
        QTRY_VERIFY2_WITH_TIMEOUT(answered, qPrintable(seen), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!shownBox(QStringLiteral("编辑页面的进程意外结束")), kWait);
        watch.stop();
        QCOMPARE(owner.data(), static_cast<QWidget*>(f.w.get()));

        // The questions on leaving, from here on: not saved.
        f.answer = [](const QString&) { return int(vbNo); };
        setMsgBoxHandler([&f](const MsgBoxRequest& r) { return (r.style & 7) == vbOKOnly ? int(vbOK) : f.answer(r.prompt); });
        QTRY_VERIFY_WITH_TIMEOUT(f.editorUp(), kWait);
        f.typeIntoBody(QStringLiteral("y"));
    }
};

int main(int argc, char** argv)
{
    x11::Session session;
    x11::session() = &session;
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestBoxesInFront test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boxesinfront.moc"
