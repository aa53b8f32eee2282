// A record shown as a page: from the click on its row in the main window to
// the page fully painted, against a bare browser view loading the same HTML,
// alternated click for click. "Fully painted" is the last paint of the
// load, never before the load ended; the number of paints says whether the
// user saw the page twice.
// Run it in a real window (QT_QPA_PLATFORM=xcb on a display) as well as
// offscreen.
#include "BenchVerdict.h"
#include "BenchWindow.h"
#include "PaintProbe.h"

#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"
#include "records/view/HighlighterBar.h"

#include <QToolButton>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <sys/resource.h>

namespace {

// A category of two records of about `bytes` of content each, made once.
QString ensureBigCategory(const QString& code, int bytes)
{
    vnk::Database& db = vnk::CurrentDB;
    const QString name = QStringLiteral("大记录 %1 KB").arg(bytes / 1024);
    const QVariant existing = db.scalar(QStringLiteral("SELECT ClassID FROM tblCategory WHERE Category = ?"), {name});
    if (existing.isValid())
        return existing.toString();
    db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?,?,'','')"),
               {code, name});
    QString html;
    int n = 0;
    while (html.toUtf8().size() < bytes)
        html += QStringLiteral("<p>第%1段：知识管理 knowledge base 的正文，带有<b>粗体</b>和<i>斜体</i>。</p>\n").arg(++n);
    for (int i = 0; i < 2; ++i)
        db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("2026010100000%1%2").arg(code).arg(i, 2, 10, QLatin1Char('0')), code,
                    QStringLiteral("大记录 %1").arg(i), html});
    return code;
}

// The categories of the 1 MB and 5 MB records, made once and shown in the tree.
struct BigRecords {
    QString oneMb, fiveMb;
};

BigRecords addBigRecords(vnk::frmMain& w)
{
    BigRecords big{ensureBigCategory(QStringLiteral("94"), 1024 * 1024),
                   ensureBigCategory(QStringLiteral("93"), 5 * 1024 * 1024)};
    w.TreeView->Fill_TreeCategories();
    return big;
}

// The bare view, the size of the program's own view, beside the window.
void showBeside(QWebEngineView& bare, const vnk::frmMain& w, const QWidget* sameSizeAs)
{
    bare.resize(sameSizeAs->size());
    bare.move(w.geometry().right() + 10, 0);
    bare.show();
}

struct Shown {
    double ms = 0;
    double loadedAt = 0;
    int paints = 0;
    bool ok = false;
    QString times; // of every paint
};

// Waits for the load and then for the view to stay still; the figure is the
// last paint.
Shown settle(PaintProbe& probe, const std::function<bool()>& loaded)
{
    Shown s;
    if (!waitFor(loaded, 60000))
        return s;
    const double loadedAt = probe.now();
    waitFor([&] { return probe.now() - std::max(loadedAt, probe.lastPaint()) > 300; }, 60000);
    s.ok = !probe.paints().empty();
    s.ms = s.ok ? std::max(probe.lastPaint(), 0.0) : loadedAt;
    s.paints = int(probe.paints().size());
    for (double p : probe.paints())
        s.times += QString::number(p, 'f', 0) + QLatin1Char(' ');
    s.loadedAt = loadedAt;
    return s;
}

void measure(vnk::frmMain& w, QWebEngineView& bare, PaintProbe& probe, PaintProbe& bareProbe, const QString& what,
             const QString& goal, double goalRatio, double goalMs)
{
    vnk::WebBrowser* view = w.WebBrowser1;
    const QString file = QDir::temp().filePath(QStringLiteral("vnk-bench-page.htm"));
    std::vector<double> ours, theirs;
    int oursPaints = 0, theirsPaints = 0, failures = 0, bytes = 0;
    for (int i = 0; i < 12; ++i) {
        const quint64 before = w.recordPane->recordDocument();
        probe.watch(view);
        probe.start();
        clickRow(w, i % 2);
        const double returned = probe.now();
        const Shown s = settle(probe, [&] {
            return w.recordPane->recordDocument() != before && view->currentDocumentId() == w.recordPane->recordDocument()
                   && view->isDocumentComplete();
        });
        // The same HTML from a file into a bare view.
        const vnk::WrittenDocument* doc = vnk::DocumentStore::instance().find(w.recordPane->recordDocument());
        if (!doc || !s.ok) {
            ++failures;
            continue;
        }
        bytes = doc->html.size();
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(doc->html);
        out.close();
        bool bareLoaded = false;
        auto c = QObject::connect(&bare, &QWebEngineView::loadFinished, [&](bool) { bareLoaded = true; });
        bareProbe.watch(&bare);
        bareProbe.start();
        bare.load(QUrl::fromLocalFile(file));
        const Shown b = settle(bareProbe, [&] { return bareLoaded; });
        QObject::disconnect(c);
        if (qEnvironmentVariableIsSet("VNK_BENCH_DETAIL"))
            std::printf("  window: click returned %.1f, loaded %.1f, painted %.1f (%d: %s); bare: loaded %.1f, painted %.1f (%d)\n",
                        returned, s.loadedAt, s.ms, s.paints, qPrintable(s.times), b.loadedAt, b.ms, b.paints);
        if (i < 2)
            continue; // the first of each: caches warming
        // A paint before the load ended may be a first picture only: the page
        // counts as shown when both its load and its last paint are done.
        ours.push_back(std::max(s.ms, s.loadedAt));
        theirs.push_back(std::max(b.ms, b.loadedAt));
        oursPaints = std::max(oursPaints, s.paints);
        theirsPaints = std::max(theirsPaints, b.paints);
    }
    QFile::remove(file);
    const double ratio = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
    const bool within = (goalRatio <= 0 || ratio <= goalRatio) && (goalMs <= 0 || median(ours) < goalMs) && oursPaints <= 1;
    const QString verdict = judge(caseRow(what, figureText(median(ours), QStringLiteral("ms")), QStringLiteral("bare view"),
                                   figureText(median(theirs), QStringLiteral("ms")), ratio, goal),
                                  within, ours.size(), failures);
    report(what, median(ours),
           QStringLiteral("%1 KB page; window %2, %3 paint(s); bare view %4, %5 paint(s); %6 x bare%7; %8")
               .arg(bytes / 1024).arg(spread(ours)).arg(oursPaints).arg(spread(theirs)).arg(theirsPaints)
               .arg(ratio, 0, 'f', 2).arg(failures ? QStringLiteral(", %1 loads failed").arg(failures) : QString())
               .arg(verdict),
           goal);
}

// A record opened in the editor: from the click on its row (the mode
// button down) until the editor has the body in and the view stands still,
// against a bare browser view loading the same body as a page, alternated
// click for click.
void measureEditor(vnk::frmMain& w, QWebEngineView& bare, PaintProbe& probe, PaintProbe& bareProbe,
                   const QString& code, const QString& what, double goalMs)
{
    vnk::WebBrowser* editor = w.WebBrowser2;
    const QString file = QDir::temp().filePath(QStringLiteral("vnk-bench-body.htm"));
    std::vector<double> ours, theirs, returns;
    int failures = 0, bytes = 0;
    const auto bodyLoaded = [&] {
        return editor->evaluate(QStringLiteral("typeof vnkBodyLoaded=='function'&&vnkBodyLoaded()")).toBool();
    };
    for (int i = 0; i < 7; ++i) {
        const QString title = w.ListView->textAt(i % 2);
        probe.watch(editor);
        probe.start();
        clickRow(w, i % 2);
        const double returned = probe.now();
        const Shown s = settle(probe, [&] {
            return w.recordPane->editorPage().isShown() && editor->elementValue(QStringLiteral("title")) == title
                   && bodyLoaded();
        });
        const QString body = vnk::CurrentDB.scalar(QStringLiteral("SELECT Content FROM tblMain WHERE Title = ? AND ClassID = ?"),
                                                   {title, code}).toString();
        if (!s.ok) {
            ++failures;
            continue;
        }
        bytes = body.toUtf8().size();
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body.toUtf8() + "</body></html>");
        out.close();
        bool bareLoaded = false;
        auto c = QObject::connect(&bare, &QWebEngineView::loadFinished, [&](bool) { bareLoaded = true; });
        bareProbe.watch(&bare);
        bareProbe.start();
        bare.load(QUrl::fromLocalFile(file));
        const Shown b = settle(bareProbe, [&] { return bareLoaded; });
        QObject::disconnect(c);
        if (qEnvironmentVariableIsSet("VNK_BENCH_DETAIL"))
            std::printf("  editor: click returned %.1f, body in %.1f, painted %.1f (%d); bare: loaded %.1f, painted %.1f %s\n",
                        returned, s.loadedAt, s.ms, s.paints, b.loadedAt, b.ms,
                        qPrintable(editor->evaluate(QStringLiteral("JSON.stringify(window.vnkTimes||null)")).toString()));
        if (qEnvironmentVariableIsSet("VNK_BENCH_DETAIL"))
            std::printf("  leave check: %s\n", qPrintable(editor->evaluate(QStringLiteral(
                "(function(){var t=performance.now();var r=vnkBodyChanged();var a=performance.now()-t;"
                "t=performance.now();var s=CKEDITOR.instances.editorArea.checkDirty();"
                "return JSON.stringify({watched:a,changed:r,checkDirty:performance.now()-t,dirty:s});})()")).toString()));
        if (i == 0)
            continue; // the first: the editor page and caches warming
        ours.push_back(std::max(s.ms, s.loadedAt));
        theirs.push_back(std::max(b.ms, b.loadedAt));
        returns.push_back(returned);
    }
    QFile::remove(file);
    const double ratio = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
    const QString goal = QStringLiteral("< %1 ms").arg(goalMs);
    const QString verdict = judge(caseRow(what, figureText(median(ours), QStringLiteral("ms")), QStringLiteral("bare view"),
                                   figureText(median(theirs), QStringLiteral("ms")), ratio, goal),
                                  median(ours) < goalMs, ours.size(), failures);
    report(what, median(ours),
           QStringLiteral("%1 KB body; editor %2 (the click itself %3); bare view %4; %5 x bare%6; %7")
               .arg(bytes / 1024).arg(spread(ours)).arg(spread(returns)).arg(spread(theirs)).arg(ratio, 0, 'f', 2)
               .arg(failures ? QStringLiteral(", %1 loads failed").arg(failures) : QString())
               .arg(verdict),
           goal);
}

// The window thread's processor time and its wake-ups (voluntary context
// switches) so far.
struct ThreadUse {
    double cpuMs = 0;
    long wakeups = 0;
};

ThreadUse threadUse()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3, u.ru_nvcsw};
}

// The window left alone for `seconds` while it shows what it shows.
void idle(const QString& what, int seconds)
{
    QEventLoop settleLoop;
    QTimer::singleShot(1000, &settleLoop, &QEventLoop::quit);
    settleLoop.exec();
    const ThreadUse a = threadUse();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const ThreadUse b = threadUse();
    const double percent = (b.cpuMs - a.cpuMs) / (seconds * 10.0);
    const double perSecond = double(b.wakeups - a.wakeups) / seconds;
    const QString goal = QStringLiteral("< 1 %, a few wake-ups a second");
    const QString verdict =
        judge(caseRow(QStringLiteral("idle, %1").arg(what),
               QStringLiteral("%1 % busy, %2 wake-ups/s").arg(percent, 0, 'f', 2).arg(perSecond, 0, 'f', 1), {}, {}, 0, goal),
              percent < 1 && perSecond < 5, 1);
    report(QStringLiteral("idle, %1").arg(what), 0,
           QStringLiteral("window thread %1 % busy, %2 wake-ups a second over %3 s; %4").arg(percent, 0, 'f', 2)
               .arg(perSecond, 0, 'f', 1).arg(seconds).arg(verdict),
           goal);
}

// A pen of the highlighter bar on the 5 MB record's page (the category
// listed): from the click on the pen over a selection to the body stored.
void markLongPage(vnk::frmMain& w)
{
    std::vector<double> times;
    int stored = 0;
    qsizetype bytes = 0;
    QToolButton* pen = w.tbrMarker->button(QStringLiteral("yellow"));
    for (int i = 0; i < 5; ++i) {
        const quint64 shown = w.recordPane->recordDocument();
        clickRow(w, i % 2);
        waitFor([&] { return w.recordPane->recordDocument() != shown && w.WebBrowser1->isDocumentComplete(); }, 300000);
        const qint64 id = w.ListView->currentKey().mid(2).toLongLong();
        const QVariant before = vnk::CurrentDB.scalar(QStringLiteral("SELECT Content FROM tblMain WHERE ID = ?"), {id});
        bytes = before.toString().toUtf8().size();
        w.WebBrowser1->evaluate(QStringLiteral("(function(){var r=document.createRange();"
                                               "r.selectNodeContents(document.querySelector('#iContent p'));"
                                               "getSelection().removeAllRanges();getSelection().addRange(r);})()"));
        // The row of megabytes is read only once something was written.
        qint64 version = dataVersion();
        const auto markStored = [&] {
            const qint64 now = dataVersion();
            if (now == version)
                return false;
            version = now;
            return vnk::CurrentDB.scalar(QStringLiteral("SELECT instr(Content, 'background-color') > 0 FROM tblMain WHERE ID = ?"), {id})
                .toBool();
        };
        QElapsedTimer t;
        t.start();
        clickAt(pen, pen->rect().center());
        stored += waitFor(markStored, 300000) ? 1 : 0;
        times.push_back(since(t));
        clickAt(pen, pen->rect().center());
        vnk::CurrentDB.execute(QStringLiteral("UPDATE tblMain SET Content = ? WHERE ID = ?"), {before, id});
    }
    const QString what = QStringLiteral("a pen over a selection on the 5 MB record page: mark stored (median)");
    // A mark not stored is a failed run.
    const QString verdict = judgeBound(what, median(times), QStringLiteral("ms"), QStringLiteral("< 500 ms"),
                                       median(times) < 500, std::size_t(stored), int(times.size()) - stored);
    report(what, median(times),
           QStringLiteral("%1 KB body; %2; stored %3 of %4; %5").arg(bytes / 1024).arg(spread(times)).arg(stored)
               .arg(times.size()).arg(verdict),
           QStringLiteral("< 500 ms"));
}

} // namespace

VNK_BENCH("record page: a click on a row to the page painted")
{
    auto w = openMainWindow(ctx);
    const BigRecords big = addBigRecords(*w);
    const QString& bigCode = big.oneMb;
    const QString& hugeCode = big.fiveMb;
    QWebEngineView bare;
    showBeside(bare, *w, w->WebBrowser1);
    PaintProbe probe, bareProbe;

    printMemoryDetail("window open");
    // A usual record of the large project (about 5 KB).
    clickNode(*w, QStringLiteral("C0101"));
    measure(*w, bare, probe, bareProbe, QStringLiteral("click a row: record page painted (median)"),
            QStringLiteral("<= 1.5 x the bare view, one paint"), 1.5, 0);
    printMemoryDetail("after the 5 KB pages");
    clickNode(*w, QStringLiteral("C") + bigCode);
    measure(*w, bare, probe, bareProbe, QStringLiteral("click a row of 1 MB: record page painted (median)"),
            QStringLiteral("< 300 ms, one paint"), 0, 300);
    printMemoryDetail("after the 1 MB pages");
    clickNode(*w, QStringLiteral("C") + hugeCode);
    measure(*w, bare, probe, bareProbe, QStringLiteral("click a row of 5 MB: record page painted (median)"),
            QStringLiteral("< 300 ms, one paint"), 0, 300);
    printMemoryDetail("after the 5 MB pages");
    bare.hide();
    markLongPage(*w);

    // Left alone on a record page, then in the editor.
    clickNode(*w, QStringLiteral("C0101"));
    clickRow(*w, 0);
    waitFor([&] { return w->WebBrowser1->isDocumentComplete(); }, 60000);
    idle(QStringLiteral("a record page shown"), 10);

    // A hundred clicks: records shown one after the other, a title search
    // through the bar every tenth click.
    printMemoryDetail("before the clicks");
    const double before = residentMb();
    int notShown = 0;
    for (int i = 0; i < 100; ++i) {
        if (i % 10 == 9) {
            w->fraSearch->comFields->setCurrentIndex(0);
            searchBar(*w, QStringLiteral("knowledge"));
        } else {
            if (i % 10 == 0)
                clickNode(*w, i % 20 == 0 ? QStringLiteral("C0101") : QStringLiteral("C0202"));
            const quint64 shown = w->recordPane->recordDocument();
            clickRow(*w, i % 10);
            notShown += waitFor([&] { return w->recordPane->recordDocument() != shown && w->WebBrowser1->isDocumentComplete(); },
                                60000) ? 0 : 1;
        }
    }
    const double after = residentMb();
    printMemoryDetail("after the clicks");
    const QString memory = QStringLiteral("resident memory after 100 clicks (records, searches)");
    report(memory, 0,
           QStringLiteral("window's process %1 MB (%2 MB before the clicks); %3 record(s) not shown; %4").arg(after, 0, 'f', 0).arg(before, 0, 'f', 0).arg(notShown)
               .arg(judgeBound(memory, after, QStringLiteral("MB"), QStringLiteral("< 300 MB"), after < 300, after > 0 ? 1 : 0,
                               notShown)),
           QStringLiteral("< 300 MB"));
    closeMainWindow(w);
}

VNK_BENCH("record editor: a click on a row to the body in the editor")
{
    auto w = openMainWindow(ctx);
    const BigRecords big = addBigRecords(*w);
    const QString& mb1 = big.oneMb;
    const QString& mb5 = big.fiveMb;
    QWebEngineView bare;
    showBeside(bare, *w, w->WebBrowser2);
    PaintProbe probe, bareProbe;

    w->Toolbar->button(4)->click();
    clickNode(*w, QStringLiteral("C") + mb1);
    measureEditor(*w, bare, probe, bareProbe, mb1,
                  QStringLiteral("click a row of 1 MB in the editor: body in, painted (median)"), 1000);
    clickNode(*w, QStringLiteral("C") + mb5);
    measureEditor(*w, bare, probe, bareProbe, mb5,
                  QStringLiteral("click a row of 5 MB in the editor: body in, painted (median)"), 3000);
    w->Toolbar->button(4)->click();
    closeMainWindow(w);
}
