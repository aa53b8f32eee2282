// The save of a long record runs beside the window: the window paints and
// answers meanwhile, takes no other command, and what comes in the middle
// (a click on another record, the window's close, 取消, the editor page's
// process killed) loses nothing and is told as it went.
#include "RecordWindow.h"

#include "WindowAnswers.h"
#include "catalog/DeleteJob.h"
#include "platform/browser/AnswerInbox.h"

#include <QProgressDialog>
#include <QPushButton>

#include <atomic>
#include <functional>
#include <csignal>

static const QString kSaved = QStringLiteral(" 修改记录已经保存 ");

// Holds every record write on its thread until released (and at the end).
struct HeldWrites {
    std::atomic<bool> released{false};
    HeldWrites()
    {
        setDeleteJobStepHook([this] { released.wait(false); });
    }
    void release()
    {
        released = true;
        released.notify_all();
    }
    ~HeldWrites()
    {
        release();
        setDeleteJobStepHook({});
    }
};

class TestSaveBeside : public QObject {
    Q_OBJECT

    // About 600 KB of paragraphs, ending in `last`.
    static QString longBody(const QString& last)
    {
        QString html;
        for (int i = 0; html.size() < 600000; ++i)
            html += QStringLiteral("<p>第%1段：知识管理 knowledge base 的正文，带有<b>粗体</b>。</p>\n").arg(i);
        return html + QStringLiteral("<p>%1</p>").arg(last);
    }
    static QProgressDialog* writeBox(Fixture& f)
    {
        auto* box = f.w->findChild<QProgressDialog*>(QStringLiteral("frmRecordWrite"));
        return box && box->isVisible() ? box : nullptr;
    }
    // What a test saw while a write was held.
    struct Seen {
        bool box = false, busy = false, painted = false, quiet = false;
    };
    // Once the write's box shows (the write held until then): the sign of
    // the wait, a window that paints under it and nothing told yet; then
    // `during` (inside the save's own wait), then the write goes on.
    static void whileHeld(Fixture& f, HeldWrites& held, Seen& seen, std::function<void(QProgressDialog*)> during)
    {
        whenJobBoxShows(f.w.get(), QStringLiteral("frmRecordWrite"), [&f, &held, &seen, during](QProgressDialog* box) {
            seen.box = true;
            seen.busy = f.w->cursor().shape() == Qt::WaitCursor;
            seen.painted = paintsNow(f.w->ListView);
            seen.quiet = f.messages.isEmpty();
            if (during)
                during(box);
            held.release();
        });
    }
    static void sawTheWait(const Seen& seen)
    {
        QVERIFY(seen.box);
        QVERIFY(seen.busy);
        QVERIFY(seen.painted);
        QVERIFY(seen.quiet);
    }
    // The first record made long, in the editor, `typed` typed where the
    // user clicks, and 保存 pressed; `during` runs while the write is held.
    static void heldSave(Fixture& f, const QString& typed, Seen& seen, std::function<void(QProgressDialog*)> during)
    {
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {longBody(QStringLiteral("长记录终段")), f.first}));
        f.editListedRecord(f.first);
        WebBrowser* editor = f.w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        typeText(editor->focusProxy(), typed);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(typed), kWait);
        f.messages.clear();
        HeldWrites held;
        whileHeld(f, held, seen, std::move(during));
        f.pressSave();
        sawTheWait(seen);
    }
    // The stored body: the long body whole, with `typed` in it.
    static void storedWith(Fixture& f, const QString& typed)
    {
        const QString content = f.field(f.first, "Content");
        QVERIFY(content.contains(typed));
        QVERIFY(content.contains(QStringLiteral("第0段：")));
        QVERIFY(content.contains(QStringLiteral("长记录终段")));
        QVERIFY(content.size() > 600000);
    }

    // The first record made long and shown on the record page, its first
    // paragraph selected.
    static void longRecordSelected(Fixture& f)
    {
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {longBody(QStringLiteral("长记录终段")), f.first}));
        WebBrowser* view = f.w->WebBrowser1;
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.clickRecord(f.first);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("第一篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->isDocumentComplete(), kWait);
        view->evaluate("(function(){var r=document.createRange();"
                       "r.selectNodeContents(document.querySelector('#iContent p'));"
                       "getSelection().removeAllRanges();getSelection().addRange(r);})()");
    }

private slots:
    // A click on the other record and the window's close during the save:
    // the click starts nothing, the close waits for the save and is asked
    // after it; the typed text and the whole body are stored.
    void aClickAndACloseDuringALongSave()
    {
        Fixture f;
        // The program's end, once the close is asked, ends the test's event
        // loops for good: the later tests could wait on nothing.
        int ended = 0;
        f.w->setEndProgram([&] { ++ended; });
        RecordList* list = f.w->ListView;
        QString shownKey, keyDuring;
        bool stayed = false, unwritten = false;
        Seen seen;
        heldSave(f, QStringLiteral("saveX"), seen, [&](QProgressDialog*) {
            shownKey = list->currentKey();
            systemClick(list->viewport(),
                        list->visualRect(list->indexOfRow(list->rowOfKey(QStringLiteral("ID%1").arg(f.second)))).center());
            QCloseEvent close;
            QApplication::sendEvent(f.w->windowHandle(), &close);
            stayed = f.w->isVisible();
            keyDuring = list->currentKey();
            unwritten = f.field(f.first, "Content").indexOf(QStringLiteral("saveX")) < 0;
            f.answer = [](const QString&) { return int(vbYes); };
        });
        QVERIFY(stayed);
        QVERIFY(unwritten);
        QCOMPARE(keyDuring, shownKey);
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        storedWith(f, QStringLiteral("saveX"));
        QCOMPARE(list->currentKey(), shownKey);
        // Asked once the save was done; nothing is left unsaved to ask about.
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->isVisible(), kWait);
        QCOMPARE(ended, 1);
        QVERIFY(!f.messages.contains(kLeaveQuestion));
        QVERIFY(!writeBox(f));
    }

    // 取消 on the box before the row is written: nothing is stored, the user
    // is told so, and the typing stays in the editor to be saved later.
    void aLongSaveStopped()
    {
        Fixture f;
        const QString before = longBody(QStringLiteral("长记录终段"));
        QString stopText;
        Seen seen;
        heldSave(f, QStringLiteral("stopY"), seen, [&](QProgressDialog* box) {
            QPushButton* stop = box->findChild<QPushButton*>();
            if (!stop)
                return;
            stopText = stop->text();
            systemClick(stop);
        });
        QCOMPARE(stopText, QStringLiteral("取消"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.messages.isEmpty(), kWait);
        QCOMPARE(f.messages, QStringList{QStringLiteral("保存已取消，记录没有保存。")});
        QCOMPARE(f.field(f.first, "Content"), before);
        QVERIFY(f.body().contains(QStringLiteral("stopY")));
        QVERIFY(f.w->recordPane->hasUnsavedChanges());

        f.messages.clear();
        // The box gone, the window system gives the window back its keys.
        f.w->activateWindow();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        storedWith(f, QStringLiteral("stopY"));
    }

    // The editor page's process killed during the write: the row is written
    // from what was read, the page comes back with the saved record (not the
    // one opened), and both are told.
    void thePageKilledDuringALongSave()
    {
        Fixture f;
        WebBrowser* editor = f.w->WebBrowser2;
        bool back = false;
        Seen seen;
        heldSave(f, QStringLiteral("killZ"), seen, [&](QProgressDialog*) {
            const qint64 pid = editor->page()->renderProcessPid();
            if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
                return;
            back = QTest::qWaitFor([&] {
                return editor->page()->renderProcessPid() > 0 && editor->page()->renderProcessPid() != pid
                    && editor->isDocumentComplete();
            }, kWait);
        });
        QVERIFY(back);
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.size() >= 2, kWait);
        QCOMPARE(f.messages.at(0), kSaved);
        QVERIFY2(f.messages.at(1).contains(QStringLiteral("已重新载入")), qPrintable(f.messages.at(1)));
        storedWith(f, QStringLiteral("killZ"));
        // The editor holds the saved record again, with nothing unsaved.
        QTRY_COMPARE_WITH_TIMEOUT(editor->elementValue("title"), QStringLiteral("第一篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("killZ")), kWait);
        QVERIFY(!f.w->recordPane->hasUnsavedChanges());
    }

    // The editor page's process killed while the page hands the long body
    // over (its connection held open until then): nothing is written over
    // the stored record, the user is told why, and the editor comes back
    // with the stored record.
    void thePageKilledWhileItHandsTheBodyOver()
    {
        Fixture f;
        const QString before = longBody(QStringLiteral("长记录终段"));
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {before, f.first}));
        f.editListedRecord(f.first);
        WebBrowser* editor = f.w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        typeText(editor->focusProxy(), QStringLiteral("lostW"));
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("lostW")), kWait);
        f.messages.clear();
        std::atomic<bool> opened{false}, released{false};
        AnswerInbox::setOpenedHook([&] {
            opened = true;
            released.wait(false);
        });
        const qint64 pid = editor->page()->renderProcessPid();
        bool killed = false;
        QTimer watch;
        watch.setInterval(10);
        connect(&watch, &QTimer::timeout, [&] {
            if (!killed && opened)
                killed = pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
            // Let go once the engine knows the process is gone.
            if (killed && editor->page()->renderProcessPid() != pid) {
                released = true;
                released.notify_all();
                watch.stop();
            }
        });
        watch.start();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(!f.messages.isEmpty(), kWait);
        released = true;
        released.notify_all();
        AnswerInbox::setOpenedHook({});
        QVERIFY(killed);
        QVERIFY2(f.messages.first().contains(QStringLiteral("记录没有保存")), qPrintable(f.messages.join('|')));
        QCOMPARE(f.field(f.first, "Content"), before);
        QVERIFY(!f.messages.contains(kSaved));
        QTRY_VERIFY_WITH_TIMEOUT(editor->isDocumentComplete() && editor->evaluate("typeof vnkBodyLoaded=='function'&&vnkBodyLoaded()").toBool(),
                                 kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("长记录终段")), kWait);
        QVERIFY(!f.body().contains(QStringLiteral("lostW")));
    }

    // The pen on a long record page: the mark is stored beside the window,
    // into the record marked, whatever is clicked meanwhile.
    void aMarkOnALongPage()
    {
        Fixture f;
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {longBody(QStringLiteral("长记录终段")), f.first}));
        const QString second = f.field(f.second, "Content");
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.clickRecord(f.first);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser1->title(), QStringLiteral("第一篇"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser1->isDocumentComplete(), kWait);
        f.w->WebBrowser1->evaluate("(function(){var r=document.createRange();"
                                   "r.selectNodeContents(document.querySelector('#iContent p'));"
                                   "getSelection().removeAllRanges();getSelection().addRange(r);})()");
        Seen seen;
        {
            HeldWrites held;
            whileHeld(f, held, seen, [&](QProgressDialog*) { f.clickRecord(f.second); });
            QTest::mouseClick(f.w->tbrMarker->button("red"), Qt::LeftButton);
            // The mark is stored once the page has taken it: held till then.
            QTRY_VERIFY_WITH_TIMEOUT(seen.box, kWait);
        }
        sawTheWait(seen);
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.first, "Content").contains("background-color: rgb(255, 0, 0)"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!writeBox(f), kWait);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("长记录终段")));
        QCOMPARE(f.field(f.second, "Content"), second);
        QCOMPARE(f.w->WebBrowser1->title(), QStringLiteral("第一篇"));
    }

    // The record page's process dies while the mark is being stored: the
    // page shown again came from the text before the mark; once the row is
    // written the page shows it as stored, mark and all.
    void theRecordPageDiesWhileAMarkIsStored()
    {
        Fixture f;
        longRecordSelected(f);
        WebBrowser* view = f.w->WebBrowser1;
        const QString red = QStringLiteral("background-color: rgb(255, 0, 0)");
        Seen seen;
        qint64 killed = 0;
        bool shownAgain = false;
        {
            HeldWrites held;
            whileHeld(f, held, seen, [&](QProgressDialog*) {
                killed = view->page()->renderProcessPid();
                if (killed <= 0 || ::kill(pid_t(killed), SIGKILL) != 0)
                    return;
                shownAgain = QTest::qWaitFor([&] {
                    return view->page()->renderProcessPid() > 0 && view->page()->renderProcessPid() != killed
                           && view->isDocumentComplete();
                }, kWait);
            });
            QTest::mouseClick(f.w->tbrMarker->button("red"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(seen.box, kWait);
        }
        QVERIFY(killed > 0);
        QVERIFY(shownAgain);
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.first, "Content").contains(red), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!writeBox(f), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->isDocumentComplete() && view->title() == QStringLiteral("第一篇")
                                     && view->evaluate("document.querySelector('#iContent p').innerHTML").toString().contains(red),
                                 kWait);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("长记录终段")));
    }

    // The pen down, a line dragged over on a long page that takes its time
    // to mark it, and the pen pressed meanwhile (up now): the mark the page
    // made with the pen down is stored all the same.
    void aPenReleasedWhileThePageMarks()
    {
        Fixture f;
        longRecordSelected(f);
        WebBrowser* view = f.w->WebBrowser1;
        const QString yellow = QStringLiteral("background-color: rgb(255, 255, 128)");
        QToolButton* pen = f.w->tbrMarker->button("yellow");
        QTest::mouseClick(pen, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.first, "Content").count(yellow), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->cursor().shape() != Qt::WaitCursor, kWait);
        QVERIFY(pen->isChecked());

        // The page's next mark takes a second and a half; its title says
        // when it has begun (the title reaches the program while the page
        // is still busy).
        QVERIFY(view->evaluate("(function(){window.vnkDowns=0;"
                               "document.addEventListener('mousedown',function(){++vnkDowns;},true);"
                               "window.addEventListener('mouseup',function(){document.title='vnk-marking';"
                               "var t=Date.now()+1500;while(Date.now()<t);},true);"
                               "return true;})()")
                    .toBool());
        const QPoint left = centreOf(view, "document.querySelectorAll('#iContent p')[1]");
        const int halfWidth = view->evaluate("document.querySelectorAll('#iContent p')[1].getBoundingClientRect().width/2").toInt();
        QWidget* surface = view->focusProxy();
        const QPoint from(left.x() - halfWidth + 2, left.y());
        const QPoint to(left.x() + halfWidth - 2, left.y());
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        QTRY_COMPARE_WITH_TIMEOUT(view->evaluate("vnkDowns").toInt(), 1, kWait);
        QTest::mouseMove(surface, to);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
        QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("vnk-marking"), kWait);
        QTest::mouseClick(pen, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!pen->isChecked() && f.w->recordPane->MarkerMode() == QLatin1String("FALSE"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(view->evaluate("document.querySelectorAll('#iContent p')[1].innerHTML").toString().contains(yellow),
                                 kWait);
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.first, "Content").count(yellow), 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(f.w->cursor().shape() != Qt::WaitCursor, kWait);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("长记录终段")));
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestSaveBeside test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_savebeside.moc"
