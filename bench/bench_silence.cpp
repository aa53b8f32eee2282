// The longest silence of the window (the longest time its event loop went
// without a turn; a 10 ms timer ticks whenever it turns) during steps that
// used to hold it on the large project: the first open, which makes the
// list indexes; the capture's question "saved before?"; and the end of a
// whole-page capture (the page's text worked over and stored); and the
// editor's roads in the main window: the pen on a record page of 5 MB, the
// full save of a changed record of 1 MB, a paste of 5 MB into a new record.
#include "BenchLoad.h"
#include "BenchProject.h"
#include "BenchRegistry.h"
#include "BenchWindow.h"

#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/RecordList.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"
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
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressDialog>
#include <QToolButton>
#include <QWebEnginePage>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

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

// A web server on 127.0.0.1 that answers every request with `body`.
class PageServer {
public:
    explicit PageServer(QByteArray body) : m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(&m_server);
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
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/page.htm").arg(m_server.serverPort()); }

private:
    QByteArray m_body;
    QTcpServer m_server;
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
        return m_longest;
    }
    // When the sign was first seen after start(); -1 when never.
    double signAfter() const { return m_signAfter; }

private:
    void note()
    {
        m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
        m_since.restart();
        if (m_sign && m_signAfter < 0 && m_sign())
            m_signAfter = m_from.nsecsElapsed() / 1e6;
    }
    QTimer m_tick;
    QElapsedTimer m_since;
    QElapsedTimer m_from;
    double m_longest = 0;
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

// "met" / "NOT met" for a longest silence against 0.1 s and, when the wait
// showed one, its sign against 0.4 s.
QString silenceVerdict(double longestMs, const std::vector<double>& signs)
{
    QString text = QStringLiteral("longest silence %1 ms vs 100 ms: %2")
                       .arg(longestMs, 0, 'f', 1)
                       .arg(longestMs <= 100 ? QStringLiteral("met") : QStringLiteral("NOT met"));
    std::vector<double> shown;
    for (double s : signs)
        if (s >= 0)
            shown.push_back(s);
    if (!shown.empty()) {
        const double worst = *std::max_element(shown.begin(), shown.end());
        text += QStringLiteral("; sign after %1 ms (worst) vs 400 ms: %2")
                    .arg(worst, 0, 'f', 1)
                    .arg(worst <= 400 ? QStringLiteral("met") : QStringLiteral("NOT met"));
    }
    return text + QStringLiteral("; load %1").arg(loadAverage());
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
    bool done = false;
    bool asking = false;
    waitFor([&] {
        if (!asking && !done) {
            asking = true;
            page->runJavaScript(script, [&](const QVariant& v) {
                done = v.toBool();
                asking = false;
            });
        }
        return done;
    }, limitMs);
    // An answer still on its way must not land in this frame once it is gone.
    waitFor([&] { return !asking; }, 60000);
    return done ? since(t) : -1;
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

void pressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &up);
}

} // namespace

VNK_BENCH("silence: the editor's roads (pen, save, paste)")
{
    using namespace vnk;
    BenchContext copy = ctx;
    copy.project = QStringLiteral("EditorSilence");
    if (!openBenchCopy(ctx, copy.project)) {
        report(QStringLiteral("silence: could not copy the large project"), 0, LoadDbError());
        return;
    }
    copy.databasePath = ProjectDatabaseFile(copy.project);
    CurrentDB.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES ('93', '长记录', '', '')"));
    const QString fiveMb = editorBody(5LL * 1024 * 1024, QStringLiteral("五兆终段"));
    const QString oneMb = editorBody(1024LL * 1024, QStringLiteral("一兆终段"));
    CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeEdit) VALUES "
                                     "('20261216000000931', '93', '五兆', ?, '2026-12-16 00:00:01'), "
                                     "('20261216000000932', '93', '一兆', ?, '2026-12-16 00:00:00')"),
                      {fiveMb, oneMb});
    CloseAllDB();
    auto w = openMainWindow(copy);
    const qint64 five = CurrentDB.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = '20261216000000931'")).toLongLong();
    const qint64 one = CurrentDB.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = '20261216000000932'")).toLongLong();
    auto rowOf = [&](qint64 id) { return w->ListView->rowOfKey(QStringLiteral("ID%1").arg(id)); };
    Silence silence;

    // The pen over a selection on the record page of 5 MB: from the click to
    // the mark stored.
    {
        clickNode(*w, QStringLiteral("C93"));
        waitFor([&] { return w->ListView->rowCount() == 2; }, 60000);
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
            clickAt(pen, pen->rect().center());
            const bool ok = waitFor([&] {
                return CurrentDB.scalar(QStringLiteral("SELECT instr(Content, 'background-color') > 0 FROM tblMain WHERE ID = ?"), {five})
                    .toBool();
            }, 300000);
            stall.push_back(silence.stop());
            signs.push_back(silence.signAfter());
            total.push_back(since(t));
            stored += ok;
            clickAt(pen, pen->rect().center());
            CurrentDB.execute(QStringLiteral("UPDATE tblMain SET Content = ? WHERE ID = ?"), {fiveMb, five});
        }
        report(QStringLiteral("silence: the pen on a 5 MB record page (longest silence)"), median(stall),
               QStringLiteral("%1; stored %2 of 3 in %3").arg(spread(stall)).arg(stored).arg(spread(total)),
               silenceVerdict(median(stall), signs));
    }

    // The full save of a record of 1 MB and of 5 MB with a change typed
    // into it: from the click on 保存 to the row written.
    w->Toolbar->button(4)->click();
    struct SaveCase {
        const char* name;
        qint64 id;
        QString title;
    };
    for (const SaveCase& c : {SaveCase{"1 MB", one, QStringLiteral("一兆")}, SaveCase{"5 MB", five, QStringLiteral("五兆")}}) {
        std::vector<double> stall, total, signs;
        int stored = 0;
        for (int i = 0; i < 3; ++i) {
            clickRow(*w, rowOf(c.id));
            untilPageSays(w->WebBrowser2->page(),
                          QStringLiteral("typeof vnkBodyLoaded=='function'&&vnkBodyLoaded()&&document.getElementsByName('title')[0].value==%1")
                              .arg(WebBrowser::jsLiteral(c.title)),
                          300000);
            const QString mark = QStringLiteral("改%1").arg(i);
            w->WebBrowser2->evaluate(QStringLiteral("CKEDITOR.instances.editorArea.insertText(%1),1").arg(WebBrowser::jsLiteral(mark)));
            QElapsedTimer t;
            t.start();
            silence.start([&] { return waitSignOver(w.get()); });
            QToolButton* save = w->Toolbar->button(2);
            clickAt(save, save->rect().center());
            const bool ok = waitFor([&] {
                return CurrentDB.scalar(QStringLiteral("SELECT instr(Content, ?) > 0 FROM tblMain WHERE ID = ?"), {mark, c.id}).toBool();
            }, 300000);
            // Until the window is done with the save (its wait over).
            waitFor([&] { return !waitSignOver(w.get()); }, 60000);
            stall.push_back(silence.stop());
            signs.push_back(silence.signAfter());
            total.push_back(since(t));
            stored += ok;
        }
        report(QStringLiteral("silence: the full save of a changed %1 record (longest silence)").arg(QLatin1String(c.name)),
               median(stall), QStringLiteral("%1; stored %2 of 3 in %3").arg(spread(stall)).arg(stored).arg(spread(total)),
               silenceVerdict(median(stall), signs));
    }

    // A paste of 5 MB into a new record: from Ctrl+V to the body in the
    // editor; when the page showed its wait, by its own clock.
    {
        std::vector<double> stall, total, sign;
        int pasted = 0;
        for (int i = 0; i < 2; ++i) {
            w->recordPane->ShowNewRecord();
            WebBrowser* editor = w->WebBrowser2;
            untilPageSays(editor->page(), QStringLiteral("typeof vnkBodyLoaded=='function'&&vnkBodyLoaded()"), 300000);
            editor->evaluate(QStringLiteral(
                "(function(){var v=document.getElementById('vnkLoading');window.vnkBenchVeil=0;window.vnkBenchKey=0;"
                "new MutationObserver(function(){if(!vnkBenchVeil&&getComputedStyle(v).display!='none')vnkBenchVeil=Date.now();})"
                ".observe(v,{attributes:true,childList:true});"
                "CKEDITOR.instances.editorArea.document.$.addEventListener('keydown',function(){if(!vnkBenchKey)vnkBenchKey=Date.now();},true);"
                "return true;})()"));
            auto* data = new QMimeData;
            const QString end = QStringLiteral("粘贴终段%1").arg(i);
            data->setHtml(editorBody(5LL * 1024 * 1024, end));
            data->setText(end);
            QGuiApplication::clipboard()->setMimeData(data);
            clickAt(editor->focusProxy(), pageCentreOf(editor, QStringLiteral("document.querySelector('.cke_wysiwyg_frame')")));
            waitFor([] { return false; }, 300);
            QElapsedTimer t;
            t.start();
            silence.start();
            pressKey(editor->focusProxy(), Qt::Key_V, Qt::ControlModifier);
            const double in = untilPageSays(
                editor->page(),
                QStringLiteral("(function(){var e=CKEDITOR.instances.editorArea;return !!e.editable()&&e.editable().$.textContent.indexOf(%1)>=0"
                               "&&getComputedStyle(document.getElementById('vnkLoading')).display=='none';})()")
                    .arg(WebBrowser::jsLiteral(end)),
                600000);
            stall.push_back(silence.stop());
            total.push_back(since(t));
            pasted += in >= 0;
            const double veil = editor->evaluate(QStringLiteral("vnkBenchVeil&&vnkBenchKey?vnkBenchVeil-vnkBenchKey:-1")).toDouble();
            sign.push_back(veil);
        }
        report(QStringLiteral("silence: a 5 MB paste into a new record (longest silence)"), median(stall),
               QStringLiteral("%1; body in %2 of 2 after %3; the page's wait shown %4 after the key")
                   .arg(spread(stall)).arg(pasted).arg(spread(total), spread(sign)),
               QStringLiteral("< 100 ms, the wait shown at once"));
    }
    closeMainWindow(w);
    removeRecursive(ProjectFolder(copy.project));
}

VNK_BENCH("silence: the window's longest silence on the large project")
{
    using namespace vnk;
    const QString copy = QStringLiteral("SilenceBench");

    // The first open: the copy without the program's list indexes, as a
    // project made by an older program or another tool has none.
    {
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
            stall.push_back(longestPause([] { Load_DB(); }));
            total.push_back(clock.nsecsElapsed() / 1e6);
        }
        report(QStringLiteral("silence: first open, list indexes made (longest silence)"), medianOf(stall),
               QStringLiteral("min/med/max %1 ms; the open %2 ms").arg(spreadOf(stall), spreadOf(total)),
               QStringLiteral("< 100 ms, a box while it lasts"));
        std::vector<double> again;
        for (int i = 0; i < 3; ++i)
            again.push_back(longestPause([] { Load_DB(); }));
        report(QStringLiteral("silence: a later open, indexes there (longest silence)"), medianOf(again),
               QStringLiteral("min/med/max %1 ms").arg(spreadOf(again)), QStringLiteral("< 100 ms"));
    }

    // The capture's question, for a source that is there and one that is not
    // (one record in a hundred has its page's address).
    {
        CurrentDB.execute(QStringLiteral("UPDATE tblMain SET Source = 'https://news.example.com/' || ID || '.htm' WHERE ID % 100 = 0"));
        const QString present = CurrentDB.scalar(QStringLiteral("SELECT Source FROM tblMain WHERE Source <> '' LIMIT 1 OFFSET 500")).toString();
        std::vector<double> stall;
        for (int i = 0; i < 5; ++i) {
            stall.push_back(longestPause([&] { SourceAlreadySaved(CurrentDB, present.toUpper()); }));
            stall.push_back(longestPause([&] { SourceAlreadySaved(CurrentDB, QStringLiteral("https://nowhere.example/%1").arg(i)); }));
        }
        report(QStringLiteral("silence: capture's \"saved before?\" question (longest silence)"), medianOf(stall),
               QStringLiteral("min/med/max %1 ms, a source %2").arg(spreadOf(stall), present.isEmpty() ? QStringLiteral("absent") : QStringLiteral("present")),
               QStringLiteral("< 100 ms"));
    }

    // The end of a whole-page capture of a 5 MB page: downloaded, worked
    // over and stored as a new record.
    {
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
        report(QStringLiteral("silence: whole-page capture of a 5 MB page (longest silence)"), medianOf(stall),
               QStringLiteral("min/med/max %1 ms (download %2, page worked over %3, stored %4); stored %5 of 3; the capture %6 ms")
                   .arg(spreadOf(stall), spreadOf(download), spreadOf(work), spreadOf(store))
                   .arg(stored)
                   .arg(spreadOf(total)),
               silenceVerdict(medianOf(stall), signs));
    }
    CloseAllDB();
    removeRecursive(ProjectFolder(copy));
}
