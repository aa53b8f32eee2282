// The longest silence of the window (the longest time its event loop went
// without a turn; a 10 ms timer ticks whenever it turns) during steps that
// used to hold it on the large project: the first open, which makes the
// list indexes; the capture's question "saved before?"; and the end of a
// whole-page capture (the page's text worked over and stored); and the
// editor's roads in the main window: the pen on a record page of 5 MB, the
// full save of a changed record of 1 MB, a paste of 5 MB into a new record;
// and long bodies in the editor: its source view of a 5 MB body against a
// plain text box of the same text, a paste of 5 MB of short lines of text
// against the same text in one block, the silence of a paste of 5 MB in one
// line and of a 1 MB paste.
// VNK_BENCH_SILENCE=<word>|<word> runs only the cases whose name holds one ("first
// open", "question", "capture", "pen", "save of 5 MB", "paste", "paste of one
// line", "source");
// VNK_BENCH_SILENCE_TRACE=1 prints where each case's longest silence lay on
// the monotonic clock, to be matched with a profile taken with
// perf record -k CLOCK_MONOTONIC.
#include "BenchLoad.h"
#include "BenchVerdict.h"
#include "BenchProject.h"
#include "BenchRegistry.h"
#include "BenchWindow.h"

#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/RecordList.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"
#include "records/editor/SourceView.h"
#include "records/view/HighlighterBar.h"

#include "capture/CaptureSave.h"
#include "capture/CaptureText.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"
#include "platform/FileOps.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QToolButton>
#include <QWebEnginePage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Whether the case named `name` is to run (VNK_BENCH_SILENCE, words
// separated by "|").
bool caseWanted(const char* name)
{
    const QString only = qEnvironmentVariable("VNK_BENCH_SILENCE");
    if (only.isEmpty())
        return true;
    for (const QString& word : only.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (QString::fromLatin1(name).contains(word))
            return true;
    return false;
}

// The monotonic clock in milliseconds, as perf's CLOCK_MONOTONIC stamps read.
double monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

bool tracing()
{
    return qEnvironmentVariableIsSet("VNK_BENCH_SILENCE_TRACE");
}

// longestPause, telling where the longest gap lay when tracing.
template <typename Job>
double tracedPause(const char* what, Job&& job)
{
    QElapsedTimer since;
    double longest = 0, at = 0;
    QTimer tick;
    auto note = [&] {
        const double gap = since.nsecsElapsed() / 1e6;
        if (gap > longest) {
            longest = gap;
            at = monotonicMs();
        }
        since.restart();
    };
    QObject::connect(&tick, &QTimer::timeout, note);
    since.start();
    tick.start(10);
    job();
    note();
    if (tracing())
        std::printf("  trace %s: longest gap %.1f ms, %.3f to %.3f s monotonic\n", what, longest, (at - longest) / 1e3, at / 1e3);
    return longest;
}

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString spreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? QStringLiteral("-")
                     : QStringLiteral("%1/%2/%3").arg(v.front(), 0, 'f', 1).arg(medianOf(v), 0, 'f', 1).arg(v.back(), 0, 'f', 1);
}

// A web server on 127.0.0.1 that answers every request with `body`, on a
// thread of its own: a server is another machine, its work none of the
// window's.
class PageServer {
public:
    explicit PageServer(QByteArray body) : m_body(std::move(body))
    {
        m_thread.start();
        m_server = new QTcpServer;
        m_server->moveToThread(&m_thread);
        QMetaObject::invokeMethod(m_server, [this] { serve(); }, Qt::BlockingQueuedConnection);
    }
    ~PageServer()
    {
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/page.htm").arg(m_port); }

private:
    void serve()
    {
        m_server->listen(QHostAddress::LocalHost);
        m_port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
            while (QTcpSocket* s = m_server->nextPendingConnection()) {
                s->setParent(m_server);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                             + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QByteArray m_body;
    QThread m_thread;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
};

// A web page of about `bytes` of Chinese and English paragraphs, a style
// sheet, scripts and frames.
QByteArray pageOfSize(qint64 bytes)
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>网页</title><style>p { color: #333 } "
                                  ".a b { font-weight: bold }</style><script>var x = 1;</script></head><body>");
    const QString para = QStringLiteral("<p class=\"a\">知识库的网页正文 Knowledge base page text, <b>bold</b>, "
                                        "<a href=\"x.htm\">a link</a> and <span style=\"color:red\">colour</span>.</p>\n");
    int n = 0;
    while (html.size() * 2 < bytes) {
        html += para;
        if (++n % 200 == 0)
            html += QStringLiteral("<iframe src=\"f.htm\"></iframe><script>x++;</script>\n");
    }
    return (html + QStringLiteral("</body></html>")).toUtf8();
}

// The longest time the window's event loop went without a turn between
// start() and stop(), while the loop runs (a wait, a nested loop).
class Silence {
public:
    Silence()
    {
        m_tick.setInterval(10);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
    }
    // `sign`: whether the wait's sign (the busy pointer, a box) stands.
    void start(std::function<bool()> sign = {})
    {
        m_longest = 0;
        m_sign = std::move(sign);
        m_signAfter = -1;
        m_since.start();
        m_from.start();
        m_tick.start();
    }
    double stop()
    {
        note();
        m_tick.stop();
        if (tracing())
            std::printf("  trace: longest gap %.1f ms, %.3f to %.3f s monotonic\n", m_longest, (m_longestAt - m_longest) / 1e3,
                        m_longestAt / 1e3);
        return m_longest;
    }
    // When the sign was first seen after start(); -1 when never.
    double signAfter() const { return m_signAfter; }

private:
    void note()
    {
        const double gap = m_since.nsecsElapsed() / 1e6;
        if (gap > m_longest) {
            m_longest = gap;
            m_longestAt = monotonicMs();
        }
        m_since.restart();
        if (m_sign && m_signAfter < 0 && m_sign())
            m_signAfter = m_from.nsecsElapsed() / 1e6;
    }
    QTimer m_tick;
    QElapsedTimer m_since;
    QElapsedTimer m_from;
    double m_longest = 0;
    double m_longestAt = 0;
    std::function<bool()> m_sign;
    double m_signAfter = -1;
};

// The sign of a wait over `window`: its busy pointer, or a box of the
// program's in front.
bool waitSignOver(QWidget* window)
{
    if (window && window->cursor().shape() == Qt::WaitCursor)
        return true;
    if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
        return true;
    QWidget* modal = QApplication::activeModalWidget();
    return modal && qobject_cast<QProgressDialog*>(modal) && modal->isVisible();
}

// The verdict on a case's longest silence (the median of its runs) against
// 0.1 s and, when the wait showed one, its sign against 0.4 s; `failed`
// runs did not get to their end.
QString silenceVerdict(const QString& what, const std::vector<double>& stalls, const std::vector<double>& signs,
                       int failed = 0)
{
    const double longestMs = median(stalls);
    std::vector<double> shown;
    for (double s : signs)
        if (s >= 0)
            shown.push_back(s);
    const double worst = shown.empty() ? 0 : *std::max_element(shown.begin(), shown.end());
    const QString goal = shown.empty() ? QStringLiteral("silence <= 100 ms") : QStringLiteral("silence <= 100 ms, sign <= 400 ms");
    const std::size_t samples = stalls.size() - std::min(stalls.size(), std::size_t(failed));
    const QString verdict = judgeBound(what, longestMs, QStringLiteral("ms"), goal, longestMs <= 100 && worst <= 400, samples, failed);
    QString text = QStringLiteral("longest silence %1 ms vs 100 ms").arg(longestMs, 0, 'f', 1);
    if (!shown.empty())
        text += QStringLiteral(", sign after %1 ms (worst) vs 400 ms").arg(worst, 0, 'f', 1);
    return text + QStringLiteral(": %1; load %2").arg(verdict, loadAverage());
}

// A record body of about `bytes` in UTF-8: plain paragraphs with emphasis,
// ending in `last`.
QString editorBody(qint64 bytes, const QString& last)
{
    QString html;
    for (int n = 1; html.size() * 3 < bytes; ++n)
        html += QStringLiteral("<p>第%1段：知识管理 knowledge base 的正文，带有<b>粗体</b>和<i>斜体</i>。</p>\n").arg(n);
    return html + QStringLiteral("<p>%1</p>").arg(last);
}

// Runs `script` in `page` without waiting (no nested loop of the program's
// own), until it answers true or `limitMs` passes; the time it took.
double untilPageSays(QWebEnginePage* page, const QString& script, int limitMs)
{
    QElapsedTimer t;
    t.start();
    // Shared with the answers: one may come after this returns. A question
    // left unanswered for long (an answer the engine dropped) is asked
    // again rather than waited on to the limit.
    struct State {
        bool done = false;
        int asked = 0;
        QElapsedTimer since;
    };
    auto state = std::make_shared<State>();
    bool asking = false;
    waitFor([&] {
        if (!state->done && (!asking || state->since.elapsed() > 10000)) {
            asking = true;
            state->since.start();
            const int mine = ++state->asked;
            page->runJavaScript(script, [state, mine, &asking](const QVariant& v) {
                if (mine != state->asked)
                    return;
                state->done = v.toBool();
                asking = false;
            });
        }
        return state->done;
    }, limitMs);
    // The last answer on its way must not land in this frame once it is gone.
    waitFor([&] { return !asking; }, 60000);
    state->asked = -1;
    return state->done ? since(t) : -1;
}

QPoint pageCentreOf(vnk::WebBrowser* b, const QString& element)
{
    const QJsonObject o = QJsonDocument::fromJson(
                              b->evaluate(QStringLiteral("(function(){var r=(%1).getBoundingClientRect();"
                                                         "return JSON.stringify({x:r.left+r.width/2,y:r.top+r.height/2});})()")
                                              .arg(element))
                                  .toString()
                                  .toUtf8())
                              .object();
    return QPoint(qRound(o[QStringLiteral("x")].toDouble()), qRound(o[QStringLiteral("y")].toDouble()));
}

void pressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &up);
}

// Three letters typed, as keys with their text.
void typeAbc(QWidget* w)
{
    pressKey(w, Qt::Key_A, {}, QStringLiteral("a"));
    pressKey(w, Qt::Key_B, {}, QStringLiteral("b"));
    pressKey(w, Qt::Key_C, {}, QStringLiteral("c"));
}

// Plain text of about `bytes` in UTF-8: lines of 100 characters, ending in `last`.
QString textOfLines(qint64 bytes, const QString& last)
{
    QString text;
    const QString filler(94, QChar(0x5B57));
    for (int n = 1; text.size() * 3 < bytes; ++n) {
        text += QStringLiteral("%1行").arg(n, 5, 10, QLatin1Char('0')) + filler + QLatin1Char('\n');
    }
    return text + last;
}

// Plain text of about `bytes` in UTF-8 without a line break (characters
// the HTML writes as entities and a character outside the BMP among them),
// ending in `last`.
QString oneLine(qint64 bytes, const QString& last)
{
    const QString piece = QStringLiteral("知识管理 knowledge & <base> \U0001F600 的正文，");
    QString text;
    while (text.size() * 3 < bytes)
        text += piece;
    return text + last;
}

// Puts `data` on the clipboard, clicks into the editing surface, and times
// Ctrl+V until `end` is in the body and the page's wait is gone: the time,
// the window's longest silence, when the wait the user sees (the program's,
// over the editing surface) was first painted after the key, and when the
// page's own veil showed after the key (by the page's clock; -1 without one).
struct PasteFigures {
    double total = 0;
    double silence = 0;
    double shown = -1;
    double sign = -1;
    bool in = false;
};

// The first paint of the program's paste wait after `clock` started.
class PasteSignPaint : public QObject {
public:
    explicit PasteSignPaint(const QElapsedTimer& clock) : m_clock(clock) { qApp->installEventFilter(this); }
    ~PasteSignPaint() override { qApp->removeEventFilter(this); }
    double at() const { return m_at; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_at < 0 && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("vnkPasteSign"))
            m_at = m_clock.nsecsElapsed() / 1e6;
        return false;
    }

private:
    const QElapsedTimer& m_clock;
    double m_at = -1;
};

// Whether the wait showed within 0.4 s every time (a wait not shown is not).
bool shownInTime(const std::vector<double>& shown)
{
    return !shown.empty() && *std::min_element(shown.begin(), shown.end()) >= 0
           && *std::max_element(shown.begin(), shown.end()) <= 400;
}

PasteFigures timePaste(vnk::WebBrowser* editor, QMimeData* data, const QString& end, Silence& silence)
{
    using namespace vnk;
    editor->evaluate(QStringLiteral(
        "(function(){var v=document.getElementById('vnkLoading');window.vnkBenchVeil=0;window.vnkBenchKey=0;"
        "new MutationObserver(function(){if(!vnkBenchVeil&&getComputedStyle(v).display!='none')vnkBenchVeil=Date.now();})"
        ".observe(v,{attributes:true,childList:true});"
        "CKEDITOR.instances.editorArea.document.$.addEventListener('keydown',function(){if(!vnkBenchKey)vnkBenchKey=Date.now();},true);"
        "return true;})()"));
    QGuiApplication::clipboard()->setMimeData(data);
    clickAt(editor->focusProxy(), pageCentreOf(editor, QStringLiteral("document.querySelector('.cke_wysiwyg_frame')")));
    waitFor([] { return false; }, 300);
    PasteFigures f;
    QElapsedTimer t;
    t.start();
    PasteSignPaint painted(t);
    silence.start();
    pressKey(editor->focusProxy(), Qt::Key_V, Qt::ControlModifier);
    const double in = untilPageSays(
        editor->page(),
        QStringLiteral("(function(){var e=CKEDITOR.instances.editorArea;return !!e.editable()&&e.editable().$.textContent.indexOf(%1)>=0"
                       "&&getComputedStyle(document.getElementById('vnkLoading')).display=='none';})()")
            .arg(WebBrowser::jsLiteral(end)),
        120000);
    f.silence = silence.stop();
    f.total = since(t);
    f.shown = painted.at();
    f.in = in >= 0;
    // By the page's own clock: its first key event to the veil shown.
    if (f.in)
        f.sign = editor->evaluate(QStringLiteral("vnkBenchVeil&&vnkBenchKey?vnkBenchVeil-vnkBenchKey:-1")).toDouble();
    // A Ctrl+V the page never took (the body still empty) is told apart
    // from a paste that is slow: it is left out of the times.
    if (!f.in)
        std::printf("  a paste did not land within the wait; the editor then held %s\n",
                    qPrintable(editor->evaluate(QStringLiteral(
                        "(function(){var e=CKEDITOR.instances.editorArea,n=document.getElementById('vnkNotice');"
                        "return (e.editable()?e.editable().$.textContent.length:-1)+' characters, the page saying \\''"
                        "+(n&&n.style.display!='none'?n.textContent:'')+'\\'';})()")).toString()));
    return f;
}

// The editor prepared for a new record, as 新建 does, its page ready.
void newRecordInEditor(vnk::frmMain& w)
{
    w.recordPane->ShowNewRecord();
    untilPageSays(w.WebBrowser2->page(), QStringLiteral("typeof vnkBodyLoaded=='function'&&vnkBodyLoaded()"), 300000);
}

// A copy of the large project, `copy->project`, with a category 93 holding
// `records` (key, title, body), opened in the main window; none when the
// copy failed (reported).
std::unique_ptr<vnk::frmMain> openWithLongRecords(const BenchContext& ctx, BenchContext* copy,
                                                  const QList<QStringList>& records)
{
    using namespace vnk;
    if (!openBenchCopy(ctx, copy->project)) {
        report(QStringLiteral("silence: could not copy the large project"), 0, LoadDbError());
        return nullptr;
    }
    copy->databasePath = ProjectDatabaseFile(copy->project);
    CurrentDB.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES ('93', '长记录', '', '')"));
    int n = 0;
    for (const QStringList& r : records)
        CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeEdit) VALUES (?, '93', ?, ?, ?)"),
                          {r[0], r[1], r[2], QStringLiteral("2026-12-16 00:00:%1").arg(++n, 2, 10, QLatin1Char('0'))});
    CloseAllDB();
    return openMainWindow(*copy);
}

QMimeData* textData(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

} // namespace

VNK_BENCH("silence: long bodies in the editor (source view, paste of lines)")
{
    using namespace vnk;
    BenchContext copy = ctx;
    copy.project = QStringLiteral("LongBodies");
    const QString fiveMb = editorBody(5LL * 1024 * 1024, QStringLiteral("五兆终段"));
    auto w = openWithLongRecords(ctx, &copy, {{QStringLiteral("20261216000000941"), QStringLiteral("五兆"), fiveMb}});
    if (!w)
        return;
    const qint64 five = CurrentDB.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = '20261216000000941'")).toLongLong();
    WebBrowser* editor = w->WebBrowser2;
    Silence silence;
    clickNode(*w, QStringLiteral("C93"));
    waitFor([&] { return w->ListView->rowCount() == 1; }, 60000);

    atLightAndHeavyLoad([&](const QString& load) {
        const QString at = QStringLiteral("%1, load average %2").arg(load, loadAverage());
        // 源码 on the 5 MB record, then three keys typed into the source
        // (after the third character of the text, where the body stays a
        // plain one): from the click to the keys shown. Against a plain
        // text box given the same text and the same keys.
        if (caseWanted("source")) {
            if (!w->Toolbar->button(4)->isChecked())
                w->Toolbar->button(4)->click();
            clickRow(*w, w->ListView->rowOfKey(QStringLiteral("ID%1").arg(five)));
            untilPageSays(editor->page(), QStringLiteral("typeof vnkBodyLoaded=='function'&&vnkBodyLoaded()&&document.getElementsByName('title')[0].value=='五兆'"),
                          300000);
            SourceView* view = w->recordPane->sourceView();
            std::vector<double> ours, theirs, sign, stall, back;
            QString text;
            for (int i = 0; i < 3; ++i) {
                const QPoint button = pageCentreOf(editor, QStringLiteral("document.querySelector('.cke_button__source')"));
                QElapsedTimer t;
                t.start();
                silence.start();
                clickAt(editor->focusProxy(), button);
                waitFor([&] { return view->isShown(); }, 60000, 0);
                sign.push_back(since(t));
                waitFor([&] { return view->isOpen(); }, 300000, 0);
                QPlainTextEdit* box = view->box();
                pressKey(box, Qt::Key_Home, Qt::ControlModifier);
                for (int k = 0; k < 3; ++k)
                    pressKey(box, Qt::Key_Right, {});
                typeAbc(box);
                box->viewport()->repaint();
                ours.push_back(since(t));
                stall.push_back(silence.stop());
                text = box->toPlainText();
                // 源码 again: the body back in the editing surface.
                QElapsedTimer b;
                b.start();
                clickAt(editor->focusProxy(), button);
                waitFor([&] { return !view->isShown(); }, 60000);
                untilPageSays(editor->page(), QStringLiteral("vnkBodyLoaded()&&!CKEDITOR.instances.editorArea.readOnly"), 300000);
                back.push_back(since(b));
            }
            for (int i = 0; i < 3; ++i) {
                QPlainTextEdit plain(editor);
                plain.setGeometry(view->box()->geometry());
                QElapsedTimer t;
                t.start();
                plain.setPlainText(fiveMb);
                plain.show();
                plain.setFocus();
                pressKey(&plain, Qt::Key_Home, Qt::ControlModifier);
                for (int k = 0; k < 3; ++k)
                    pressKey(&plain, Qt::Key_Right, {});
                typeAbc(&plain);
                plain.viewport()->repaint();
                theirs.push_back(since(t));
            }
            const QString what = QStringLiteral("long bodies: 源码 on a 5 MB body, open + 3 keys (%1)").arg(at);
            const bool keysIn = text.startsWith(QStringLiteral("<p>abc"));
            const double ratio = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
            // Keys lost are a failed run.
            const QString verdict = judge(caseRow(what, figureText(median(ours), QStringLiteral("ms")), QStringLiteral("plain text box"),
                                           figureText(median(theirs), QStringLiteral("ms")), ratio,
                                           QStringLiteral("<= 1.50x, the box within 400 ms")),
                                          ratio > 0 && ratio <= 1.5 && !sign.empty() && median(sign) <= 400, ours.size(),
                                          keysIn ? 0 : 1);
            report(what, median(ours),
                   QStringLiteral("%1; a plain text box of the same text %2: %3x; the box shown after %4; "
                                  "longest silence %5; back in the editing surface after %6; the keys %7: %8")
                       .arg(spread(ours), spread(theirs), QString::number(ratio, 'f', 2), spread(sign), spread(stall), spread(back),
                            keysIn ? QStringLiteral("in") : QStringLiteral("LOST"), verdict),
                   QStringLiteral("<= 1.5x the plain text box, the box within 400 ms"));
        }

        // 5 MB of text in 100-character lines pasted into a new record,
        // against the same lines pasted in one block of HTML (a paragraph
        // a line, as a page copied from a browser gives them).
        if (caseWanted("paste of lines")) {
            std::vector<double> lines, block, sign, shown, stall;
            int in = 0;
            for (int i = 0; i < 2; ++i) {
                for (const bool asText : {true, false}) {
                    newRecordInEditor(*w);
                    const QString end = QStringLiteral("行末%1%2").arg(i).arg(asText);
                    const QString text = textOfLines(5LL * 1024 * 1024, end);
                    QMimeData* data = textData(text);
                    if (!asText)
                        data->setHtml(QStringLiteral("<p>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("</p><p>"))
                                      + QStringLiteral("</p>"));
                    const PasteFigures f = timePaste(editor, data, end, silence);
                    in += f.in;
                    if (!f.in)
                        continue;
                    (asText ? lines : block).push_back(f.total);
                    if (asText) {
                        sign.push_back(f.sign);
                        shown.push_back(f.shown);
                        stall.push_back(f.silence);
                    }
                }
            }
            const QString what = QStringLiteral("long bodies: a paste of 5 MB in lines of 100 characters (%1)").arg(at);
            const double ratio = median(block) > 0 ? median(lines) / median(block) : 0;
            // A paste that did not land is a failed run.
            const QString verdict = judge(caseRow(what, figureText(median(lines), QStringLiteral("ms")),
                                           QStringLiteral("the same lines in one block of HTML"),
                                           figureText(median(block), QStringLiteral("ms")), ratio,
                                           QStringLiteral("<= 1.50x, the wait within 400 ms")),
                                          ratio > 0 && ratio <= 1.5 && shownInTime(shown), lines.size(), 4 - in);
            report(what, median(lines),
                   QStringLiteral("%1; the same lines in one block of HTML %2: %3x; the wait painted %4 after the key, "
                                  "the page's own veil %5; longest silence %6; in %7 of 4: %8")
                       .arg(spread(lines), spread(block), QString::number(ratio, 'f', 2), spread(shown), spread(sign), spread(stall))
                       .arg(in)
                       .arg(verdict),
                   QStringLiteral("<= 1.5x one block, the wait within 400 ms"));
        }

        // 5 MB of text in one line, without a line break, pasted into a new
        // record: the window's longest silence, from Ctrl+V to the text in.
        if (caseWanted("paste of one line")) {
            std::vector<double> stall, total, shown;
            int in = 0;
            for (int i = 0; i < 2; ++i) {
                newRecordInEditor(*w);
                const QString end = QStringLiteral("一行末%1").arg(i);
                const PasteFigures f = timePaste(editor, textData(oneLine(5LL * 1024 * 1024, end)), end, silence);
                in += f.in;
                if (!f.in)
                    continue;
                stall.push_back(f.silence);
                total.push_back(f.total);
                shown.push_back(f.shown);
            }
            const QString what = QStringLiteral("long bodies: a paste of 5 MB in one line, the window's longest silence (%1)").arg(at);
            // A paste that did not land is a failed run.
            const QString verdict = judgeBound(what, median(stall), QStringLiteral("ms"), QStringLiteral("<= 100 ms, the wait within 400 ms"),
                                               !stall.empty() && median(stall) <= 100 && shownInTime(shown), stall.size(), 2 - in);
            report(what, median(stall),
                   QStringLiteral("%1; in %2 of 2 after %3; the wait painted %4 after the key: %5")
                       .arg(spread(stall)).arg(in).arg(spread(total), spread(shown), verdict),
                   QStringLiteral("<= 100 ms, the wait within 400 ms"));
        }

        // The window's longest silence during a paste of 1 MB: of lines of
        // text, and of paragraphs of HTML.
        if (caseWanted("paste of 1 MB")) {
            std::vector<double> text, html;
            for (int i = 0; i < 3; ++i) {
                newRecordInEditor(*w);
                const QString end = QStringLiteral("一兆行末%1").arg(i);
                text.push_back(timePaste(editor, textData(textOfLines(1024LL * 1024, end)), end, silence).silence);
                newRecordInEditor(*w);
                auto* data = new QMimeData;
                const QString last = QStringLiteral("一兆段末%1").arg(i);
                data->setHtml(editorBody(1024LL * 1024, last));
                data->setText(last);
                html.push_back(timePaste(editor, data, last, silence).silence);
            }
            const double worst = std::max(median(text), median(html));
            const QString what = QStringLiteral("long bodies: a paste of 1 MB, the window's longest silence (%1)").arg(at);
            report(what, worst,
                   QStringLiteral("lines of text %1, paragraphs of HTML %2: %3")
                       .arg(spread(text), spread(html),
                            judgeBound(what, worst, QStringLiteral("ms"), QStringLiteral("<= 100 ms"), worst <= 100,
                                       std::min(text.size(), html.size()))),
                   QStringLiteral("<= 100 ms"));
        }
    });
    closeMainWindow(w);
    removeRecursive(ProjectFolder(copy.project));
}

VNK_BENCH("silence: the editor's roads (pen, save, paste)")
{
    using namespace vnk;
    BenchContext copy = ctx;
    copy.project = QStringLiteral("EditorSilence");
    const QString fiveMb = editorBody(5LL * 1024 * 1024, QStringLiteral("五兆终段"));
    const QString oneMb = editorBody(1024LL * 1024, QStringLiteral("一兆终段"));
    // The 5 MB record first in the list, as it was stored later.
    auto w = openWithLongRecords(ctx, &copy, {{QStringLiteral("20261216000000932"), QStringLiteral("一兆"), oneMb},
                                              {QStringLiteral("20261216000000931"), QStringLiteral("五兆"), fiveMb}});
    if (!w)
        return;
    const qint64 five = CurrentDB.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = '20261216000000931'")).toLongLong();
    const qint64 one = CurrentDB.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = '20261216000000932'")).toLongLong();
    auto rowOf = [&](qint64 id) { return w->ListView->rowOfKey(QStringLiteral("ID%1").arg(id)); };
    Silence silence;

    clickNode(*w, QStringLiteral("C93"));
    waitFor([&] { return w->ListView->rowCount() == 2; }, 60000);
    atLightAndHeavyLoad([&](const QString& load) {
    // The pen over a selection on the record page of 5 MB: from the click to
    // the mark stored.
    if (caseWanted("pen")) {
        if (w->Toolbar->button(4)->isChecked())
            w->Toolbar->button(4)->click();
        QToolButton* pen = w->tbrMarker->button(QStringLiteral("yellow"));
        std::vector<double> stall, total, signs;
        int stored = 0;
        for (int i = 0; i < 3; ++i) {
            const quint64 shown = w->recordPane->recordDocument();
            clickRow(*w, rowOf(five));
            waitFor([&] { return w->recordPane->recordDocument() != shown && w->WebBrowser1->isDocumentComplete(); }, 300000);
            w->WebBrowser1->evaluate(QStringLiteral("(function(){var r=document.createRange();"
                                                    "r.selectNodeContents(document.querySelector('#iContent p'));"
                                                    "getSelection().removeAllRanges();getSelection().addRange(r);})()"));
            QElapsedTimer t;
            t.start();
            silence.start([&] { return waitSignOver(w.get()); });
            const qint64 before = dataVersion();
            clickAt(pen, pen->rect().center());
            waitFor([&] { return dataVersion() != before && !waitSignOver(w.get()); }, 300000);
            stall.push_back(silence.stop());
            const bool ok =
                CurrentDB.scalar(QStringLiteral("SELECT instr(Content, 'background-color') > 0 FROM tblMain WHERE ID = ?"), {five}).toBool();
            signs.push_back(silence.signAfter());
            total.push_back(since(t));
            stored += ok;
            clickAt(pen, pen->rect().center());
            CurrentDB.execute(QStringLiteral("UPDATE tblMain SET Content = ? WHERE ID = ?"), {fiveMb, five});
        }
        const QString what = QStringLiteral("silence: the pen on a 5 MB record page, %1 (longest silence)").arg(load);
        report(what, median(stall), QStringLiteral("%1; stored %2 of 3 in %3").arg(spread(stall)).arg(stored).arg(spread(total)),
               silenceVerdict(what, stall, signs, 3 - stored));
    }

    // The full save of a record of 1 MB and of 5 MB with a change typed
    // into it: from the click on 保存 to the row written.
    if (!w->Toolbar->button(4)->isChecked())
        w->Toolbar->button(4)->click();
    struct SaveCase {
        const char* name;
        qint64 id;
        QString title;
    };
    for (const SaveCase& c : {SaveCase{"1 MB", one, QStringLiteral("一兆")}, SaveCase{"5 MB", five, QStringLiteral("五兆")}}) {
        static int saves = 0;
        if (!caseWanted(c.name[0] == '1' ? "save of 1 MB" : "save of 5 MB"))
            continue;
        std::vector<double> stall, total, signs;
        int stored = 0;
        for (int i = 0; i < 3; ++i) {
            clickRow(*w, rowOf(c.id));
            untilPageSays(w->WebBrowser2->page(),
                          QStringLiteral("typeof vnkBodyLoaded=='function'&&vnkBodyLoaded()&&document.getElementsByName('title')[0].value==%1")
                              .arg(WebBrowser::jsLiteral(c.title)),
                          300000);
            const QString mark = QStringLiteral("改%1").arg(++saves);
            w->WebBrowser2->evaluate(QStringLiteral("CKEDITOR.instances.editorArea.insertText(%1),1").arg(WebBrowser::jsLiteral(mark)));
            QElapsedTimer t;
            t.start();
            silence.start([&] { return waitSignOver(w.get()); });
            QToolButton* save = w->Toolbar->button(3);
            const qint64 before = dataVersion();
            clickAt(save, save->rect().center());
            // Until the row is written and the window is done with the save (its wait over).
            waitFor([&] { return dataVersion() != before && !waitSignOver(w.get()); }, 300000);
            stall.push_back(silence.stop());
            const bool ok = CurrentDB.scalar(QStringLiteral("SELECT instr(Content, ?) > 0 FROM tblMain WHERE ID = ?"), {mark, c.id}).toBool();
            signs.push_back(silence.signAfter());
            total.push_back(since(t));
            stored += ok;
        }
        const QString what =
            QStringLiteral("silence: the full save of a changed %1 record, %2 (longest silence)").arg(QLatin1String(c.name), load);
        report(what, median(stall), QStringLiteral("%1; stored %2 of 3 in %3").arg(spread(stall)).arg(stored).arg(spread(total)),
               silenceVerdict(what, stall, signs, 3 - stored));
    }

    // A paste of 5 MB into a new record: from Ctrl+V to the body in the
    // editor; when the page showed its wait, by its own clock.
    if (caseWanted("paste into a new record")) {
        std::vector<double> stall, total, sign, shown;
        int pasted = 0;
        for (int i = 0; i < 2; ++i) {
            newRecordInEditor(*w);
            auto* data = new QMimeData;
            const QString end = QStringLiteral("粘贴终段%1").arg(i);
            data->setHtml(editorBody(5LL * 1024 * 1024, end));
            data->setText(end);
            const PasteFigures f = timePaste(w->WebBrowser2, data, end, silence);
            stall.push_back(f.silence);
            total.push_back(f.total);
            pasted += f.in;
            sign.push_back(f.sign);
            shown.push_back(f.shown);
        }
        const QString what = QStringLiteral("silence: a 5 MB paste into a new record, %1 (longest silence)").arg(load);
        // A paste whose body did not come in is a failed run.
        const QString verdict = judgeBound(what, median(stall), QStringLiteral("ms"), QStringLiteral("< 100 ms, the wait within 400 ms"),
                                           median(stall) < 100 && shownInTime(shown), stall.size() - std::size_t(2 - pasted),
                                           2 - pasted);
        report(QStringLiteral("%1, load average %2").arg(what, loadAverage()), median(stall),
               QStringLiteral("%1; body in %2 of 2 after %3; the wait painted %4 after the key, the page's own veil %5: %6")
                   .arg(spread(stall)).arg(pasted).arg(spread(total), spread(shown), spread(sign), verdict),
               QStringLiteral("< 100 ms, the wait within 400 ms"));
    }
    });
    closeMainWindow(w);
    removeRecursive(ProjectFolder(copy.project));
}

VNK_BENCH("silence: the window's longest silence on the large project")
{
    using namespace vnk;
    const QString copy = QStringLiteral("SilenceBench");
    // The capture's keywords are worked out with the word dictionary, as
    // the main window opens it.
    if (!QFileInfo::exists(WordLibPath()))
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../Velnomark/resources/wordLib1.dat"), WordLibPath());
    OpenWordLibDB();
    // A project opens in a program whose windows show already: the fonts
    // are loaded (the first text of a process reads the font configuration).
    QFontMetrics(QApplication::font()).boundingRect(QStringLiteral("正在为项目建立列表索引"));
    atLightAndHeavyLoad([&](const QString& load) {

    // The first open: the copy without the program's list indexes, as a
    // project made by an older program or another tool has none.
    if (caseWanted("first open")) {
        std::vector<double> stall, total;
        for (int i = 0; i < 3; ++i) {
            CloseAllDB();
            removeRecursive(ProjectFolder(copy));
            QDir().mkpath(ProjectDatabaseFolder(copy));
            QDir().mkpath(ProjectAttachmentFolder(copy));
            if (!Database::backupFile(ctx.databasePath, ProjectDatabaseFile(copy))) {
                report(QStringLiteral("silence: could not copy the large project"), 0, {});
                return;
            }
            {
                Database db;
                db.open(ProjectDatabaseFile(copy));
                Recordset rs = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND substr(name, 1, 12) = 'idx_tblMain_'"));
                QStringList names;
                for (; !rs.eof(); rs.moveNext())
                    names << rs.field(0).toString();
                rs.close();
                for (const QString& name : names)
                    db.execute(QStringLiteral("DROP INDEX \"%1\"").arg(name));
            }
            SysSettings.LastProject = copy;
            DBPath = DatabaseFolderWithSlash(copy);
            QElapsedTimer clock;
            clock.start();
            stall.push_back(tracedPause("first open", [] { Load_DB(); }));
            total.push_back(clock.nsecsElapsed() / 1e6);
        }
        const QString what = QStringLiteral("silence: first open, list indexes made, %1 (longest silence)").arg(load);
        report(what, medianOf(stall), QStringLiteral("min/med/max %1 ms; the open %2 ms").arg(spreadOf(stall), spreadOf(total)),
               silenceVerdict(what, stall, {}));
        std::vector<double> again;
        for (int i = 0; i < 3; ++i)
            again.push_back(longestPause([] { Load_DB(); }));
        const QString later = QStringLiteral("silence: a later open, indexes there, %1 (longest silence)").arg(load);
        report(later, medianOf(again), QStringLiteral("min/med/max %1 ms").arg(spreadOf(again)), silenceVerdict(later, again, {}));
    }

    // The capture's question, for a source that is there and one that is not
    // (one record in a hundred has its page's address).
    if (caseWanted("question")) {
        CurrentDB.execute(QStringLiteral("UPDATE tblMain SET Source = 'https://news.example.com/' || ID || '.htm' WHERE ID % 100 = 0"));
        const QString present = CurrentDB.scalar(QStringLiteral("SELECT Source FROM tblMain WHERE Source <> '' LIMIT 1 OFFSET 500")).toString();
        std::vector<double> stall;
        for (int i = 0; i < 5; ++i) {
            stall.push_back(longestPause([&] { SourceAlreadySaved(CurrentDB, present.toUpper()); }));
            stall.push_back(longestPause([&] { SourceAlreadySaved(CurrentDB, QStringLiteral("https://nowhere.example/%1").arg(i)); }));
        }
        const QString what = QStringLiteral("silence: capture's \"saved before?\" question, %1 (longest silence)").arg(load);
        report(what, medianOf(stall),
               QStringLiteral("min/med/max %1 ms, a source %2").arg(spreadOf(stall), present.isEmpty() ? QStringLiteral("absent") : QStringLiteral("present")),
               silenceVerdict(what, stall, {}));
    }

    // The end of a whole-page capture of a 5 MB page: downloaded, worked
    // over and stored as a new record.
    if (caseWanted("capture")) {
        PageServer server(pageOfSize(5LL * 1024 * 1024));
        // The main window the capture's store runs beside.
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        Silence silence;
        int stored = 0;
        std::vector<double> stall, download, work, store, total, signs;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer clock;
            clock.start();
            QString page, content;
            download.push_back(longestPause([&] { page = DownloadPageHtml(server.address()); }));
            work.push_back(longestPause([&] {
                content = CapturedContent(SaveMode::WholePage, {}, {}, server.address(), [&page](const QString&) { return page; });
            }));
            silence.start([&] { return waitSignOver(&owner); });
            CaptureFields f;
            f.title = QStringLiteral("网页");
            f.source = server.address();
            f.code = QStringLiteral("98");
            f.content = content;
            stored += StoreCapturedRecord(&owner, f).ok;
            store.push_back(silence.stop());
            signs.push_back(silence.signAfter());
            total.push_back(clock.nsecsElapsed() / 1e6);
            stall.push_back(std::max({download.back(), work.back(), store.back()}));
        }
        const QString what = QStringLiteral("silence: whole-page capture of a 5 MB page, %1 (longest silence)").arg(load);
        report(what, medianOf(stall),
               QStringLiteral("min/med/max %1 ms (download %2, page worked over %3, stored %4); stored %5 of 3; the capture %6 ms")
                   .arg(spreadOf(stall), spreadOf(download), spreadOf(work), spreadOf(store))
                   .arg(stored)
                   .arg(spreadOf(total)),
               silenceVerdict(what, stall, signs, 3 - stored));
    }
    });
    CloseAllDB();
    removeRecursive(ProjectFolder(copy));
}
