// A seeded mix of what a user does and what goes wrong beside it, on the
// real main window under a real X server and window manager: clicks on
// categories and records, 编辑, typing, 保存, the pens, 删除, 新建, a paste,
// menu commands, ✕, Return or Esc on whatever box stands; the page processes
// killed, the database held by another connection, the project's disk filling
// up and emptying again. After every step what must always
// hold is checked: the program has a window a start can raise, a box
// answers Return or Esc, the stored rows are whole, nothing stored is lost
// (a typed word or a pen's mark, once in the row, stays there), and an idle
// program leaves no work folder behind.
//
// VNK_MIX_SEED picks the seed (the suite's is fixed), VNK_MIX_STEPS how many
// steps to take; a failure prints the seed and the steps that led to it.
#include "SmallFileSystem.h"
#include "TestHome.h"
#include "X11Session.h"
#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"
#include "platform/EndSignal.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"
#include "records/view/HighlighterBar.h"

#include <QClipboard>
#include <QDialog>
#include <QMenuBar>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QWebEnginePage>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <thread>

using namespace vnk;

namespace {

constexpr quint32 kSuiteSeed = 20261218;
constexpr int kSuiteSteps = 70;
// How long a box may take to go once answered, and a step to settle: long,
// since a busy machine only makes the program slower.
constexpr qint64 kBoxAnswerMs = 30000;
constexpr qint64 kSettleMs = 60000;

const QStringList kRecords = {QStringLiteral("春天的故事"), QStringLiteral("夏日"), QStringLiteral("秋风"),
                              QStringLiteral("冬雪"), QStringLiteral("山水"), QStringLiteral("江河")};

// What another program does to the database file: holds it for a while,
// from a thread of its own, so the program's waits are the only ones.
class OtherHolder {
public:
    ~OtherHolder() { join(); }
    void holdFor(const QString& file, int ms)
    {
        join();
        m_thread = std::thread([path = file.toUtf8(), ms] {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 2000);
                if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                }
            }
            sqlite3_close(db);
        });
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

// The project's own small disk, which another program fills up and empties:
// a tmpfs under the project folder (see SmallFileSystem.h).
class ProjectDisk {
public:
    explicit ProjectDisk(const QString& folder) : m_folder(made(folder)), m_mount(m_folder, 48 << 20) {}
    bool ok() const { return m_mount.ok(); }
    QString why() const { return m_mount.why(); }
    // Takes all the free room but `leave` bytes; how much it took.
    qint64 fill(qint64 leave)
    {
        struct statvfs fs {};
        if (statvfs(QFile::encodeName(m_folder).constData(), &fs) != 0)
            return 0;
        const qint64 room = qint64(fs.f_bavail) * qint64(fs.f_frsize) - leave;
        QFile filler(fillerPath());
        if (room <= 0 || !filler.open(QIODevice::Append))
            return 0;
        const QByteArray block(1 << 20, 'f');
        qint64 written = 0;
        while (written < room) {
            const qint64 n = filler.write(block.constData(), qMin<qint64>(block.size(), room - written));
            if (n <= 0 || !filler.flush())
                break;
            written += n;
        }
        return written;
    }
    void empty() { QFile::remove(fillerPath()); }

private:
    static QString made(const QString& folder)
    {
        QDir().mkpath(folder);
        return folder;
    }
    QString fillerPath() const { return m_folder + QStringLiteral("/.another-program"); }
    QString m_folder;
    SmallFolder m_mount;
};

// The rows as another reader sees them: whole or not, and each record's body.
struct StoredState {
    QString integrity;
    QMap<qint64, QString> bodies;
};

StoredState readStored(const QString& file)
{
    StoredState s;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        s.integrity = QStringLiteral("cannot open");
        sqlite3_close(db);
        return s;
    }
    sqlite3_busy_timeout(db, 60000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        QStringList lines;
        while (sqlite3_step(st) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        s.integrity = lines.join(QLatin1Char(';'));
    } else {
        s.integrity = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT ID, Content FROM tblMain", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            s.bodies.insert(sqlite3_column_int64(st, 0),
                            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return s;
}

int marksIn(const QString& body)
{
    return int(body.count(QRegularExpression(QStringLiteral("background-color"), QRegularExpression::CaseInsensitiveOption)));
}

// The box a user meets: the top of the modal stack, else any box shown.
QWidget* standingBox()
{
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QMessageBox*>(w) || qobject_cast<QDialog*>(w)))
            return w;
    return nullptr;
}

// Where the keyboard is, as the window manager and Qt say.
QString whereKeysGo(QWidget* box)
{
    const xcb_window_t active = x11::activeWindow();
    QString owner = QStringLiteral("another window");
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && x11::id(w) == active)
            owner = w->objectName() + QLatin1Char(' ') + w->metaObject()->className();
    QWindow* focus = QGuiApplication::focusWindow();
    QWidget* focusWidget = QApplication::focusWidget();
    return QStringLiteral("the window manager's active window is %1%2; Qt's focus window is %3, its focus widget %4")
        .arg(owner, active == x11::id(box) ? QStringLiteral(" (the box)") : QString(),
             focus ? focus->objectName() + QLatin1Char(' ') + focus->title() : QStringLiteral("none"),
             focusWidget ? QString::fromLatin1(focusWidget->metaObject()->className()) + QLatin1Char(' ') + focusWidget->objectName()
                         : QStringLiteral("none"));
}

// The program's thread watched from beside it: a driver that has not run
// for long means that thread stands somewhere no loop turns (a wait that
// never returns, a lock): where it stands is printed, and the run ends.
class Watchdog {
public:
    explicit Watchdog(quint32 seed) : m_seed(seed)
    {
        beat();
        m_thread = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void beat() { m_last.store(QDateTime::currentMSecsSinceEpoch()); }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; })) {
            if (QDateTime::currentMSecsSinceEpoch() - m_last.load() < kStandsMs)
                continue;
            fprintf(stderr, "seed %u: the program's thread has not turned its loop for %lld s; it stands in:\n", m_seed,
                    kStandsMs / 1000);
            const std::string gdb = "gdb -p " + std::to_string(getpid()) + " -batch -ex 'thread 1' -ex 'bt 120' 1>&2";
            [[maybe_unused]] const int rc = std::system(gdb.c_str());
            std::abort();
        }
    }
    static constexpr qint64 kStandsMs = 240000;
    quint32 m_seed;
    std::atomic<qint64> m_last{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// Where the keys went: the last key presses the program was given, and the
// widget each was given to.
class KeyTrail : public QObject {
public:
    KeyTrail() { qApp->installEventFilter(this); }
    QString said() const { return m_trail.join(QStringLiteral(", ")); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            m_trail << QStringLiteral("%1 to %2 %3").arg(QKeySequence(key->key()).toString(),
                                                           watched->metaObject()->className(), watched->objectName());
            if (m_trail.size() > 6)
                m_trail.removeFirst();
        }
        return false;
    }

private:
    QStringList m_trail;
};

// A key reaches a box once the window manager and Qt both give it the
// keyboard; one pressed before goes to the window that had it, as for a user.
bool hasKeyboard(QWidget* box)
{
    return x11::activeWindow() == x11::id(box) && QGuiApplication::focusWindow() == box->windowHandle();
}

QString describe(QWidget* box)
{
    if (auto* m = qobject_cast<QMessageBox*>(box))
        return QStringLiteral("box \"%1\"").arg(m->text().left(60));
    return QStringLiteral("window %1 \"%2\"").arg(box->objectName(), box->windowTitle());
}

class Mix {
public:
    explicit Mix(quint32 seed, int steps) : m_rand(seed), m_seed(seed), m_steps(steps)
    {
        m_disk = std::make_unique<ProjectDisk>(m_home.path() + QStringLiteral("/PROJECTS/P"));
        if (!m_disk->ok()) {
            qInfo("no small disk for the project (%s): it does not fill up in this run", qPrintable(m_disk->why()));
            m_disk.reset();
        }
        m_home.createCurrentProject(QStringLiteral("P"));
        {
            Database db;
            db.open(ProjectDatabaseFile(QStringLiteral("P")));
            db.execute("INSERT INTO tblCategory (ClassID, Category) VALUES ('01','甲类'), ('02','乙类')");
            for (int i = 0; i < kRecords.size(); ++i) {
                QString body;
                for (int p = 0; p < 6; ++p)
                    body += QStringLiteral("<p>%1 第%2段 alpha beta gamma delta 知识管理的正文</p>").arg(kRecords[i]).arg(p + 1);
                db.execute("INSERT INTO tblMain (ClassID, Title, Content, TimeEdit) VALUES (?, ?, ?, ?)",
                           {i % 2 ? QStringLiteral("02") : QStringLiteral("01"), kRecords[i], body,
                            QStringLiteral("2026-01-0%1 00:00:00").arg(i + 1)});
            }
        }
        start();
    }
    ~Mix()
    {
        m_holder.join();
        if (m_w)
            m_w->setEndProgram([] {});
        delete m_w.data();
    }

    // Runs the steps; "" when every check held, else the seed, the steps and what broke.
    QString run()
    {
        m_stored = readStored(ProjectDatabaseFile(QStringLiteral("P")));
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, &driver, [this] { tick(); });
        driver.start(40);
        // The driver keeps working inside every box's and wait's own loop.
        waitUntilDone();
        driver.stop();
        if (m_failure.isEmpty())
            checkNow(QStringLiteral("at the end"));
        if (qEnvironmentVariableIsSet("VNK_MIX_VERBOSE"))
            qInfo("%s", qPrintable(m_log.join(QLatin1Char('\n'))));
        if (m_failure.isEmpty())
            return {};
        return QStringLiteral("seed %1 (VNK_MIX_SEED=%1 to repeat): %2\nsteps:\n  %3")
            .arg(m_seed)
            .arg(m_failure, m_log.join(QStringLiteral("\n  ")));
    }

private:
    void start()
    {
        // The program's own boxes, answered by keys (a logout's end answered them itself).
        setMsgBoxHandler({});
        setInputBoxHandler({});
        SetDefaultConfig();
        SysSettings.LastProject = QStringLiteral("P");
        SysSettings.LastNode = QStringLiteral("01");
        m_w = new frmMain;
        m_w->setEndProgram([this] {
            m_ended = true;
            note(QStringLiteral("(the program ends)"));
        });
        m_w->resize(1100, 760);
        m_w->Form_Load({});
        m_w->show();
        QTest::qWaitForWindowExposed(m_w);
        // A logout's SIGTERM ends the program as its main() has it end
        // (after the browser engine started, which sets the signal's handling).
        onTerminationSignal(m_w, [this] {
            if (m_w)
                m_w->endUnattended();
        });
        m_w->activateWindow();
        m_ended = false;
    }

    // The program's own event loop, as in its main(): a wait or a box opened
    // from it runs one level deeper, as for a user.
    void waitUntilDone()
    {
        QElapsedTimer clock;
        clock.start();
        // A run has a bound of its own, under the suite's limit for a test.
        const qint64 bound = qMax<qint64>(600000, qint64(m_steps) * 8000);
        QEventLoop outer;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &outer, [&] {
            if (QThread::currentThread()->loopLevel() != 1)
                return;
            if (m_done || clock.elapsed() > bound)
                outer.quit();
            // The program ended: the window goes from here, where none of its
            // own code is on the stack, and the program starts again.
            else if (m_ended)
                restart();
        });
        poll.start(50);
        outer.exec();
        if (!m_done && m_failure.isEmpty())
            m_failure = QStringLiteral("the run did not end in %1 s").arg(bound / 1000);
    }

    void fail(const QString& why)
    {
        if (m_failure.isEmpty()) {
            m_failure = why;
            fprintf(stderr, "seed %u: %s (after %d steps)\n", m_seed, qPrintable(why), int(m_log.size()));
            // The loops the failure stands in, when asked: who waits under whom.
            if (qEnvironmentVariableIsSet("VNK_MIX_STACK")) {
                QProcess gdb;
                gdb.setProcessChannelMode(QProcess::ForwardedChannels);
                gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(QCoreApplication::applicationPid()),
                                                  QStringLiteral("-batch"), QStringLiteral("-ex"), QStringLiteral("thread 1"),
                                                  QStringLiteral("-ex"), QStringLiteral("bt 120")});
                gdb.waitForFinished(120000);
            }
        }
        m_done = true;
    }

    // After a failure the boxes still standing are closed by hand, so that
    // the loops under them return and the failure is told.
    void unwind()
    {
        if (m_failure.isEmpty())
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
    }

    void note(const QString& step)
    {
        m_log << QStringLiteral("%1. %2").arg(m_log.size() + 1).arg(step);
        if (qEnvironmentVariableIsSet("VNK_MIX_VERBOSE"))
            fprintf(stderr, "mix: %s\n", qPrintable(m_log.last()));
    }

    // ---- the driver -----------------------------------------------------------------
    void tick()
    {
        m_watchdog.beat();
        if (m_done) {
            unwind();
            return;
        }
        if (m_inTick) {
            answerInsideStep();
            return;
        }
        m_inTick = true;
        const QScopeGuard out([this] { m_inTick = false; });
        if (m_answered) {
            // A box answered must go.
            if (!m_answered->isVisible()) {
                m_answered = nullptr;
            } else if (m_answerClock.elapsed() > kBoxAnswerMs) {
                fail(QStringLiteral("%1 did not answer %2 (%3; the last keys: %4)")
                         .arg(describe(m_answered), m_answerKey, whereKeysGo(m_answered), m_keys.said()));
                return;
            } else {
                return;
            }
        }
        if (m_ended) {
            // The program's end quits every loop it runs (QCoreApplication::exit):
            // a box still up, or one a queued call shows now, goes with it. The
            // program starts again from the outermost loop once they returned.
            if (QWidget* box = standingBox()) {
                note(QStringLiteral("(after the end) %1 goes with the program").arg(describe(box)));
                if (auto* dialog = qobject_cast<QDialog*>(box))
                    dialog->done(0);
                else
                    box->close();
            }
            return;
        }
        if (!m_w) {
            fail(QStringLiteral("the main window is gone while the program runs"));
            return;
        }
        if (m_settling && !settled())
            return;
        m_settling = false;
        if (m_menuItem || m_menuClock.isValid()) {
            pickMenuItem();
            return;
        }
        if (!standingBox() && m_w->isEnabled() && !checkNow(QStringLiteral("after step %1").arg(m_log.size())))
            return;
        if (m_log.size() >= m_steps) {
            finish();
            return;
        }
        step();
    }

    // A question came up inside a step's own wait (a page call, a start):
    // answered with Return as a user would, so that the step goes on.
    void answerInsideStep()
    {
        auto* box = qobject_cast<QMessageBox*>(standingBox());
        if (!box)
            return;
        if (box == m_answeredInside) {
            if (m_insideClock.elapsed() > kBoxAnswerMs)
                fail(QStringLiteral("%1 did not answer Return (inside a step)").arg(describe(box)));
            return;
        }
        if (!keyboardAt(box))
            return;
        m_answeredInside = box;
        m_insideClock.start();
        note(QStringLiteral("Return on %1 (inside the step)").arg(describe(box)));
        x11::pressKey(QStringLiteral("Return"));
    }

    // Whether the last step has come to rest: a box stands, or the window
    // is free and its pages are loaded; or it took too long (not itself a fault).
    bool settled()
    {
        if (standingBox())
            return true;
        if (m_settleClock.elapsed() > kSettleMs)
            return true;
        return m_w && m_w->isEnabled() && m_w->WebBrowser1->isDocumentComplete()
               && (!m_w->recordPane->editorPage().isShown() || m_w->WebBrowser2->isDocumentComplete());
    }

    void settleAfter(const QString& step)
    {
        note(step);
        m_settling = true;
        m_settleClock.start();
    }

    // The program ended (its quit question answered 是): what it stored is
    // checked, and it starts again on the same data folder.
    void restart()
    {
        note(QStringLiteral("(the program ended; started again)"));
        m_holder.join();
        QPointer<frmMain> old = m_w;
        m_w = nullptr;
        delete old.data();
        if (!checkNow(QStringLiteral("after the end")))
            return;
        start();
        settleAfter(QStringLiteral("start"));
    }

    bool checkNow(const QString& when)
    {
        if (m_w && !m_w->isVisible() && !m_w->isMinimized()) {
            fail(when + QStringLiteral(": no window a start can raise"));
            return false;
        }
        const StoredState now = readStored(ProjectDatabaseFile(QStringLiteral("P")));
        if (now.integrity != QStringLiteral("ok")) {
            fail(when + QStringLiteral(": integrity_check says ") + now.integrity);
            return false;
        }
        for (auto it = m_stored.bodies.cbegin(); it != m_stored.bodies.cend(); ++it) {
            const QString body = now.bodies.value(it.key());
            if (!now.bodies.contains(it.key())) {
                fail(when + QStringLiteral(": record %1 is gone").arg(it.key()));
                return false;
            }
            if (marksIn(body) < marksIn(it.value())) {
                fail(when + QStringLiteral(": record %1 lost a stored pen mark (%2 marks, was %3)")
                                .arg(it.key()).arg(marksIn(body)).arg(marksIn(it.value())));
                return false;
            }
            for (const QString& word : m_words)
                if (it.value().contains(word) && !body.contains(word)) {
                    fail(when + QStringLiteral(": record %1 lost the stored word %2").arg(it.key()).arg(word));
                    return false;
                }
        }
        m_stored = now;
        if (m_w && m_w->isEnabled() && !standingBox()) {
            // A job's work folder (<kind>-XXXXXX) goes with its job.
            const QStringList left = QDir(WorkArea()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                         .filter(QRegularExpression(QStringLiteral("^[a-z]+-[A-Za-z0-9]{6}$")));
            if (!left.isEmpty()) {
                fail(when + QStringLiteral(": work folders left while idle: ") + left.join(QStringLiteral(", ")));
                return false;
            }
        }
        return true;
    }

    // ---- the steps ---------------------------------------------------------------------
    void step()
    {
        if (QWidget* box = standingBox()) {
            onBox(box);
            return;
        }
        const int pick = int(m_rand.bounded(100));
        if (pick < 14)
            clickCategory();
        else if (pick < 30)
            clickRecord();
        else if (pick < 40)
            toggleEditor();
        else if (pick < 50)
            typeWord();
        else if (pick < 57)
            save();
        else if (pick < 67)
            pen();
        else if (pick < 71)
            deleteRecord();
        else if (pick < 74)
            newRecord();
        else if (pick < 77)
            paste();
        else if (pick < 83)
            closeWindow();
        else if (pick < 90)
            killPage();
        else if (pick < 93)
            holdDatabase();
        else if (pick < 94)
            endBySignal();
        else if (pick < 96)
            fillOrEmptyDisk();
        else
            openMenu();
    }

    // The steps are taken: what still stands is answered with Return and
    // what still runs is waited for, so that every loop under it returns.
    void finish()
    {
        if (!m_finishClock.isValid()) {
            m_finishClock.start();
            if (m_disk) {
                m_disk->empty();
                note(QStringLiteral("(at the end) the disk empties"));
            }
        }
        if (m_finishClock.elapsed() > 2 * kSettleMs) {
            fail(QStringLiteral("the program did not come to rest after the last step"));
            return;
        }
        QWidget* box = standingBox();
        if (!box) {
            if (m_w && m_w->isEnabled() && checkNow(QStringLiteral("at the end")))
                m_done = true;
            return;
        }
        if (qobject_cast<QProgressDialog*>(box))
            return; // a wait: it ends by itself (a bound watches it)
        answerBox(box, qobject_cast<QMessageBox*>(box) ? QStringLiteral("Return") : QString(), QStringLiteral("(at the end) "));
    }

    // Answers `box` with `key`, or with its ✕ when no key is given; what must
    // follow is watched from then. Not yet while the box waits for the keyboard.
    void answerBox(QWidget* box, const QString& key, const QString& when = {})
    {
        if (!key.isEmpty()) {
            if (!keyboardAt(box))
                return;
            m_answerKey = key;
            x11::pressKey(key);
        } else {
            m_answerKey = QStringLiteral("its ✕");
            x11::closeByWindowManager(box);
        }
        m_answered = box;
        m_answerClock.start();
        settleAfter(when + QStringLiteral("%1 on %2").arg(m_answerKey, describe(box)));
    }

    // False while `box` waits for the keyboard; a box that never gets it fails.
    bool keyboardAt(QWidget* box)
    {
        if (hasKeyboard(box)) {
            m_focusWait = nullptr;
            return true;
        }
        if (m_focusWait != box) {
            m_focusWait = box;
            m_focusClock.start();
        } else if (m_focusClock.elapsed() > kBoxAnswerMs) {
            fail(QStringLiteral("%1 never had the keyboard (%2)").arg(describe(box), whereKeysGo(box)));
        }
        return false;
    }

    // A box stands: answered by a key, or something else arrives under it.
    void onBox(QWidget* box)
    {
        const bool question = qobject_cast<QMessageBox*>(box) != nullptr;
        if (!question && !qobject_cast<QProgressDialog*>(box)) {
            // A dialog or a window of a command's own: left with Esc, or its ✕.
            answerBox(box, qobject_cast<QDialog*>(box) && m_rand.bounded(4) != 0 ? QStringLiteral("Escape") : QString());
            return;
        }
        if (!question) {
            // A wait, or a job's window: mostly left to run; it must end.
            if (m_waitBox != box) {
                m_waitBox = box;
                m_waitClock.start();
            } else if (m_waitClock.elapsed() > 2 * kSettleMs) {
                fail(QStringLiteral("%1 stands for %2 s").arg(describe(box)).arg(m_waitClock.elapsed() / 1000));
                return;
            }
            if (m_rand.bounded(100) != 0)
                return;
        }
        const int pick = int(m_rand.bounded(100));
        if (pick < 10 || !question) {
            pick % 2 ? closeWindow() : killPage();
            return;
        }
        if (pick < 18) {
            killPage();
            return;
        }
        // The key goes where the keyboard is: a box takes it once it has it.
        answerBox(box, pick < 70 ? QStringLiteral("Return") : QStringLiteral("Escape"));
    }

    void click(QWidget* widget, QPoint at)
    {
        const QPoint global = widget->mapToGlobal(at);
        x11::clickAt(global);
    }

    void clickCategory()
    {
        const QString key = m_rand.bounded(2) ? QStringLiteral("C01") : QStringLiteral("C02");
        CategoryTree* tree = m_w->TreeView;
        QTreeWidgetItem* node = tree->nodeByKey(key);
        if (!node) {
            settleAfter(QStringLiteral("no category ") + key);
            return;
        }
        tree->scrollToItem(node);
        click(tree->viewport(), tree->visualItemRect(node).center());
        settleAfter(QStringLiteral("click category ") + key);
    }

    void clickRecord()
    {
        RecordList* list = m_w->ListView;
        if (list->rowCount() == 0) {
            clickCategory();
            return;
        }
        const int row = int(m_rand.bounded(list->rowCount()));
        list->scrollTo(list->indexOfRow(row));
        click(list->viewport(), list->visualRect(list->indexOfRow(row)).center());
        settleAfter(QStringLiteral("click record %1").arg(list->textAt(row)));
    }

    void toggleEditor()
    {
        QWidget* button = m_w->Toolbar->button(4);
        click(button, button->rect().center());
        settleAfter(QStringLiteral("click 编辑"));
    }

    bool editorFilled() const
    {
        return m_w->recordPane->editorPage().isShown() && m_w->recordPane->editorPage().editorReady()
               && m_w->recordPane->editorContents() == RecordPane::Contents::Filled && m_w->WebBrowser2->isDocumentComplete();
    }

    // Clicks into the editing surface; false when it is not there to click.
    bool clickIntoBody()
    {
        if (!editorFilled())
            return false;
        WebBrowser* editor = m_w->WebBrowser2;
        const QString frame = editor->evaluate(QStringLiteral(
            "(function(){var f=document.querySelector('.cke_wysiwyg_frame');if(!f)return '';"
            "var r=f.getBoundingClientRect();return Math.round(r.left+r.width/2)+','+Math.round(r.top+Math.min(40,r.height/2));})()"))
                                  .toString();
        const QStringList xy = frame.split(QLatin1Char(','));
        if (xy.size() != 2)
            return false;
        click(editor->focusProxy(), QPoint(xy[0].toInt(), xy[1].toInt()));
        x11::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+End")});
        return true;
    }

    void typeWord()
    {
        if (!clickIntoBody()) {
            toggleEditor();
            return;
        }
        const QString word = QStringLiteral("w%1x").arg(m_rand.bounded(100000, 999999));
        m_words << word;
        x11::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral(" ") + word});
        settleAfter(QStringLiteral("type %1").arg(word));
    }

    void save()
    {
        QWidget* button = m_w->Toolbar->button(3);
        click(button, button->rect().center());
        settleAfter(QStringLiteral("click 保存"));
    }

    void pen()
    {
        WebBrowser* view = m_w->WebBrowser1;
        if (m_w->recordPane->editorPage().isShown() || !view->isDocumentComplete()) {
            clickRecord();
            return;
        }
        const QStringList keys = {QStringLiteral("yellow"), QStringLiteral("green"), QStringLiteral("blue"),
                                  QStringLiteral("red")};
        const QString key = keys[int(m_rand.bounded(keys.size()))];
        // A few letters of a paragraph selected, as a drag selects them.
        const int paragraph = int(m_rand.bounded(6));
        const bool selected = view->evaluate(QStringLiteral(
            "(function(){var p=document.querySelectorAll('#iContent p')[%1];if(!p||!p.firstChild)return false;"
            "var t=p.firstChild;while(t&&t.nodeType!==3)t=t.firstChild;if(!t||t.length<4)return false;"
            "var r=document.createRange();r.setStart(t,1);r.setEnd(t,Math.min(t.length,4));"
            "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()").arg(paragraph)).toBool();
        QToolButton* button = m_w->tbrMarker->button(key);
        if (!button) {
            settleAfter(QStringLiteral("no pen ") + key);
            return;
        }
        click(button, button->rect().center());
        settleAfter(QStringLiteral("pen %1 on paragraph %2%3").arg(key).arg(paragraph + 1)
                        .arg(selected ? QString() : QStringLiteral(" (nothing selected)")));
    }

    void deleteRecord()
    {
        RecordList* list = m_w->ListView;
        if (list->rowCount() == 0 || list->rowCount() <= 1) {
            clickCategory();
            return;
        }
        const int row = int(m_rand.bounded(list->rowCount()));
        click(list->viewport(), list->visualRect(list->indexOfRow(row)).center());
        x11::xdotool({QStringLiteral("key"), QStringLiteral("Delete")});
        settleAfter(QStringLiteral("Delete on record %1").arg(list->textAt(row)));
    }

    void newRecord()
    {
        QWidget* button = m_w->Toolbar->button(2);
        click(button, button->rect().center());
        settleAfter(QStringLiteral("click 新建"));
    }

    void paste()
    {
        if (!clickIntoBody()) {
            toggleEditor();
            return;
        }
        const QString word = QStringLiteral("p%1x").arg(m_rand.bounded(100000, 999999));
        QString text;
        const int lines = 200 + int(m_rand.bounded(4000));
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("%1 粘贴的第%2行 lorem ipsum\n").arg(word).arg(i);
        QApplication::clipboard()->setText(text);
        x11::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")});
        settleAfter(QStringLiteral("paste %1 lines of %2").arg(lines).arg(word));
    }

    void closeWindow()
    {
        x11::closeByWindowManager(m_w);
        settleAfter(QStringLiteral("✕ on the main window"));
    }

    void killPage()
    {
        const bool editor = m_w->recordPane->editorPage().isShown() ? m_rand.bounded(3) != 0 : m_rand.bounded(5) == 0;
        WebBrowser* browser = editor ? m_w->WebBrowser2 : m_w->WebBrowser1;
        const qint64 pid = browser->page() ? browser->page()->renderProcessPid() : 0;
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        settleAfter(QStringLiteral("kill -9 of the %1's page process%2")
                        .arg(editor ? QStringLiteral("editor") : QStringLiteral("view"))
                        .arg(pid > 0 ? QString() : QStringLiteral(" (none running)")));
    }

    void fillOrEmptyDisk()
    {
        if (!m_disk) {
            holdDatabase();
            return;
        }
        if (m_diskFull) {
            m_disk->empty();
            m_diskFull = false;
            note(QStringLiteral("the disk empties"));
            return;
        }
        // Full to the byte, or a few pages left for a write to begin in.
        const qint64 leave = m_rand.bounded(2) ? 0 : qint64(m_rand.bounded(64)) * 1024;
        const qint64 took = m_disk->fill(leave);
        m_diskFull = true;
        note(QStringLiteral("another program fills the disk (%1 KB, %2 KB left)").arg(took / 1024).arg(leave / 1024));
    }

    // A menu command, as a user picks it: a click on the menu's title, then
    // one on the item once the menu shows.
    void openMenu()
    {
        const MainMenus& m = m_w->menus;
        const QList<QPair<QMenu*, QAction*>> items = {
            {m.File, m.File_Exit},          {m.File, m.File_Print_Preview},   {m.File, m.File_Saveas_Htm},
            {m.Edit, m.Edit_CreateNew},     {m.Edit, m.Edit_Save},            {m.Edit, m.Edit_Modify},
            {m.Edit, m.Edit_Delete},        {m.View, m.View_Edit},            {m.View, m.View_Web},
            {m.View, m.View_ShowTags},      {m.DataManagement, m.Data_ExportData},
            {m.mnuLvProjects, m.System_DbManage}, {m.mnuLvProjects, m.mnuLvProjects_Property},
            {m.Help, m.Help_About}};
        const auto [menu, action] = items[int(m_rand.bounded(items.size()))];
        QMenuBar* bar = m_w->menuBar();
        click(bar, bar->actionGeometry(menu->menuAction()).center());
        m_menu = menu;
        m_menuItem = action;
        m_menuClock.start();
    }

    void pickMenuItem()
    {
        const QString name = m_menu && m_menuItem
                                 ? QString(m_menu->title()).remove(QLatin1String("&")).section(QLatin1Char('('), 0, 0)
                                       + QStringLiteral(" → ") + m_menuItem->text().remove(QLatin1String("&"))
                                 : QStringLiteral("(gone)");
        if (m_menu && m_menuItem && m_menu->isVisible()) {
            const bool greyed = !m_menuItem->isEnabled();
            click(m_menu, m_menu->actionGeometry(m_menuItem).center());
            m_menuClock.invalidate();
            m_menuItem = nullptr;
            settleAfter(QStringLiteral("menu ") + name + (greyed ? QStringLiteral(" (greyed)") : QString()));
            return;
        }
        if (m_menuClock.elapsed() > kBoxAnswerMs || !m_menu || !m_menuItem) {
            // The menu never showed: whatever stands instead is dealt with next.
            x11::pressKey(QStringLiteral("Escape"));
            m_menuClock.invalidate();
            m_menuItem = nullptr;
            note(QStringLiteral("menu %1 did not open").arg(name));
        }
    }

    // A logout: SIGTERM to the program, which ends asking nobody, keeping
    // what the editor holds unsaved beside the record.
    void endBySignal()
    {
        note(QStringLiteral("SIGTERM (a logout)"));
        ::kill(getpid(), SIGTERM);
    }

    void holdDatabase()
    {
        const int ms = 300 + int(m_rand.bounded(2500));
        m_holder.holdFor(ProjectDatabaseFile(QStringLiteral("P")), ms);
        note(QStringLiteral("another program holds the database for %1 ms").arg(ms));
    }

    TestHome m_home;
    QRandomGenerator m_rand;
    quint32 m_seed;
    int m_steps;
    QPointer<frmMain> m_w;
    bool m_ended = false;
    bool m_done = false;
    bool m_inTick = false;
    bool m_settling = false;
    QElapsedTimer m_settleClock;
    QPointer<QWidget> m_answered;
    QPointer<QWidget> m_answeredInside;
    QElapsedTimer m_insideClock;
    QElapsedTimer m_finishClock;
    QPointer<QWidget> m_waitBox;
    QPointer<QWidget> m_focusWait;
    QElapsedTimer m_focusClock;
    QElapsedTimer m_waitClock;
    QString m_answerKey;
    QElapsedTimer m_answerClock;
    OtherHolder m_holder;
    KeyTrail m_keys;
    Watchdog m_watchdog{m_seed};
    std::unique_ptr<ProjectDisk> m_disk;
    bool m_diskFull = false;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_menuItem;
    QElapsedTimer m_menuClock;
    StoredState m_stored;
    QStringList m_words;
    QStringList m_log;
    QString m_failure;
};

} // namespace

class TestSeededMix : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { X11_INIT_TEST_CASE(); }

    void actionsAndFailuresMixed()
    {
        const quint32 seed = qEnvironmentVariableIsSet("VNK_MIX_SEED") ? quint32(qEnvironmentVariableIntValue("VNK_MIX_SEED"))
                                                                       : kSuiteSeed;
        const int steps = qEnvironmentVariableIsSet("VNK_MIX_STEPS") ? qEnvironmentVariableIntValue("VNK_MIX_STEPS")
                                                                     : kSuiteSteps;
        qInfo("seed %u, %d steps", seed, steps);
        Mix mix(seed, steps);
        const QString failure = mix.run();
        // The whole story first: a test's own message is cut short.
        if (!failure.isEmpty())
            fprintf(stderr, "%s\n", qPrintable(failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure.section(QLatin1Char('\n'), 0, 0)));
    }
};

int main(int argc, char** argv)
{
    // The project's small disk is seen by every thread only when the whole
    // process has its own mount namespace before any thread starts.
    SmallFileSystem::ownNamespace();
    x11::Session session;
    x11::session() = &session;
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestSeededMix test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_seededmix.moc"
