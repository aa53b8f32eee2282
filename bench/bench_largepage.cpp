// A large page kept as a record: a single-page manual of about 8 MB saved
// whole (its style block scoped as a capture stores it), shown as a record
// page from a click on its row, against a bare browser view loading the
// page's own file, alternated round for round. Measured: the click to the
// page painted, the page process's peak and settled memory, its memory and
// processor use after moving on to a small record, and the print up to its
// first page printed (and so the print of a long ordinary body of 3.8 MB).
// Each against 1.5x the bare view.
#include "BenchLoad.h"
#include "BenchVerdict.h"
#include "BenchWindow.h"
#include "ManualPage.h"
#include "PaintProbe.h"

#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/browser/PagePrint.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"
#include "records/html/StyleScope.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kCode = QStringLiteral("92");
const QString kManualTitle = QStringLiteral("单页参考手册");
const QString kSmallTitle = QStringLiteral("短记录");
const QString kBodyTitle = QStringLiteral("长正文");
constexpr qsizetype kManualBytes = 8400 * 1024;
constexpr qsizetype kBodyBytes = 3800 * 1024;

// A long ordinary body of about `bytes` bytes in UTF-8: headings,
// paragraphs and code one after another, as a record typed or pasted holds them.
QString longBodyHtml(qsizetype bytes)
{
    QString body;
    for (int i = 1; body.toUtf8().size() < bytes; ++i) {
        QString chunk;
        for (int j = 0; j < 50; ++j, ++i)
            chunk += QStringLiteral("<h3>第 %1 节 知识管理</h3><p>知识库的正文 %1：收集、分类、检索与发布的记录，"
                                    "knowledge base text with <b>bold</b> words and a <a href=\"#s%1\">link</a>.</p>"
                                    "<p>第二段：每条记录可带附件、关键词与备注，也可导出为电子书或光盘。</p>"
                                    "<pre>int section = %1;</pre>\n").arg(i);
        body += chunk;
    }
    return body;
}

// ---- the page process, from /proc ---------------------------------------------------

double statusMb(qint64 pid, const char* key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double residentOf(qint64 pid)
{
    return statusMb(pid, "VmRSS");
}

// The peak since the last resetPeak().
double peakOf(qint64 pid)
{
    return statusMb(pid, "VmHWM");
}

void resetPeak(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (pid > 0 && f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Processor time used so far, in ms.
double cpuMsOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// ---- the fixture ------------------------------------------------------------------

struct Fixture {
    QTemporaryDir files;
    QString manualFile, smallFile, bodyFile;
    int manualRow = -1, smallRow = -1, bodyRow = -1;
    qsizetype manualBytes = 0;
};

void addRecords(vnk::frmMain& w, Fixture& f)
{
    vnk::Database& db = vnk::CurrentDB;
    const QString manual = manualPageHtml(kManualBytes);
    const QString small = QStringLiteral("<p>一条短记录：知识管理 knowledge base 的正文。</p>").repeated(60);
    f.manualBytes = manual.toUtf8().size();
    const auto write = [&](const QString& name, const QString& html) {
        QFile out(f.files.filePath(name));
        out.open(QIODevice::WriteOnly);
        out.write(html.toUtf8());
        return out.fileName();
    };
    f.manualFile = write(QStringLiteral("manual.htm"), manual);
    const QString body = longBodyHtml(kBodyBytes);
    f.bodyFile = write(QStringLiteral("body.htm"), QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>")
                                                      + body + QStringLiteral("</body></html>"));
    f.smallFile = write(QStringLiteral("small.htm"),
                        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") + small
                            + QStringLiteral("</body></html>"));
    if (!db.scalar(QStringLiteral("SELECT ClassID FROM tblCategory WHERE ClassID = ?"), {kCode}).isValid())
        db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?,?,'','')"),
                   {kCode, QStringLiteral("大页面")});
    // Each record added once; a project from an earlier run may lack the later ones.
    const auto add = [&](const QString& idKey, const QString& title, const QString& content) {
        if (!db.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = ?"), {idKey}).isValid())
            db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content) VALUES (?, ?, ?, ?)"),
                       {idKey, kCode, title, content});
    };
    // Stored as a capture of the whole page stores it.
    add(QStringLiteral("20260101000009201"), kManualTitle, vnk::ScopeOwnStyles(manual));
    add(QStringLiteral("20260101000009202"), kSmallTitle, small);
    add(QStringLiteral("20260101000009203"), kBodyTitle, body);
    w.TreeView->Fill_TreeCategories();
    clickNode(w, QStringLiteral("C") + kCode);
    waitFor([&] { return w.ListView->rowCount() == 3; }, 60000);
    for (int i = 0; i < w.ListView->rowCount(); ++i) {
        if (w.ListView->textAt(i) == kManualTitle)
            f.manualRow = i;
        else if (w.ListView->textAt(i) == kSmallTitle)
            f.smallRow = i;
        else if (w.ListView->textAt(i) == kBodyTitle)
            f.bodyRow = i;
    }
    // The small record shown first: every round starts from it.
    const quint64 before = w.recordPane->recordDocument();
    clickRow(w, f.smallRow);
    waitFor([&] { return w.recordPane->recordDocument() != before && w.WebBrowser1->isDocumentComplete(); }, 600000);
}

// ---- one side's round -----------------------------------------------------------

struct Round {
    double ms = 0;          // to the page loaded and its last paint
    double peakMb = 0;      // the page process's peak while loading
    double settledMb = 0;   // once painted and left alone a moment
    double afterSmallMb = 0; // after the small record, left alone
    double afterSmallCpu = 0; // % of a core meanwhile
    bool ok = false;
};

// Waits for `loaded`, then for the page laid out (a page that lays out after
// its load paints nothing meanwhile: the view keeps its last picture), then
// for the view to stay still; the time of the last paint.
bool settle(PaintProbe& probe, QWebEnginePage* page, const std::function<bool()>& loaded, double* ms)
{
    if (!waitFor(loaded, 900000))
        return false;
    bool laidOut = false;
    page->runJavaScript(QStringLiteral("document.body ? document.body.offsetHeight : 0"),
                        [&laidOut](const QVariant&) { laidOut = true; });
    if (!waitFor([&] { return laidOut; }, 900000))
        return false;
    const double laidOutAt = probe.now();
    waitFor([&] { return probe.now() - std::max(laidOutAt, probe.lastPaint()) > 500; }, 600000);
    *ms = std::max(laidOutAt, probe.lastPaint());
    return true;
}

// The process left alone after the small page: its memory and processor use.
void afterSmall(qint64 pid, Round& r)
{
    runEventsFor(1000);
    const double cpu = cpuMsOf(pid);
    runEventsFor(5000);
    r.afterSmallCpu = (cpuMsOf(pid) - cpu) / 50.0;
    r.afterSmallMb = residentOf(pid);
}

Round oursRound(vnk::frmMain& w, const Fixture& f, PaintProbe& probe)
{
    Round r;
    vnk::WebBrowser* view = w.WebBrowser1;
    const auto showRow = [&](int row) {
        const quint64 before = w.recordPane->recordDocument();
        clickRow(w, row);
        return [&w, view, before] {
            return w.recordPane->recordDocument() != before
                   && view->currentDocumentId() == w.recordPane->recordDocument() && view->isDocumentComplete();
        };
    };
    const qint64 pid = view->page()->renderProcessPid();
    resetPeak(pid);
    probe.watch(view);
    probe.start();
    r.ok = settle(probe, view->page(), showRow(f.manualRow), &r.ms);
    r.peakMb = peakOf(view->page()->renderProcessPid());
    runEventsFor(2000);
    r.settledMb = residentOf(view->page()->renderProcessPid());
    probe.start();
    double ignored = 0;
    r.ok = settle(probe, view->page(), showRow(f.smallRow), &ignored) && r.ok;
    afterSmall(view->page()->renderProcessPid(), r);
    return r;
}

Round bareRound(QWebEngineView& bare, const Fixture& f, PaintProbe& probe)
{
    Round r;
    const auto load = [&](const QString& file) {
        auto loaded = std::make_shared<bool>(false);
        QObject::connect(&bare, &QWebEngineView::loadFinished, &bare, [loaded](bool) { *loaded = true; },
                         Qt::SingleShotConnection);
        bare.load(QUrl::fromLocalFile(file));
        return [loaded] { return *loaded; };
    };
    resetPeak(bare.page()->renderProcessPid());
    probe.watch(&bare);
    probe.start();
    r.ok = settle(probe, bare.page(), load(f.manualFile), &r.ms);
    r.peakMb = peakOf(bare.page()->renderProcessPid());
    runEventsFor(2000);
    r.settledMb = residentOf(bare.page()->renderProcessPid());
    probe.start();
    double ignored = 0;
    r.ok = settle(probe, bare.page(), load(f.smallFile), &ignored) && r.ok;
    afterSmall(bare.page()->renderProcessPid(), r);
    return r;
}

// ---- the print ------------------------------------------------------------------

struct PrintStart {
    double firstPageMs = -1;   // -1: none within the limit
    double peakMb = 0;
    int parts = 0;             // the parts the page prints in (0: whole)
};

constexpr int kPrintLimitMs = 15 * 60 * 1000;

PrintStart printOurs(vnk::frmMain& w, int row)
{
    PrintStart p;
    vnk::WebBrowser* view = w.WebBrowser1;
    const quint64 before = w.recordPane->recordDocument();
    clickRow(w, row);
    waitFor([&] { return w.recordPane->recordDocument() != before && view->isDocumentComplete(); }, 600000);
    runEventsFor(1000);
    const qint64 pid = view->page()->renderProcessPid();
    resetPeak(pid);
    QElapsedTimer t;
    t.start();
    auto c = QObject::connect(view, &vnk::WebBrowser::printProgress, [&](int, int parts, int pages) {
        p.parts = parts > 1 ? parts : 0;
        if (pages >= 1 && p.firstPageMs < 0)
            p.firstPageMs = since(t);
    });
    bool ended = false;
    auto e = QObject::connect(view, &vnk::WebBrowser::printEnded, [&](bool) { ended = true; });
    if (view->printToFile(QDir(QDir::tempPath()).filePath(QStringLiteral("vnk-bench-largepage.pdf")))) {
        waitFor([&] { return p.firstPageMs >= 0 || ended; }, kPrintLimitMs);
        p.peakMb = peakOf(pid);
        view->stopPrint();
        waitFor([&] { return ended; }, kPrintLimitMs);
    }
    QObject::disconnect(c);
    QObject::disconnect(e);
    QFile::remove(QDir(QDir::tempPath()).filePath(QStringLiteral("vnk-bench-largepage.pdf")));
    return p;
}

// The bare view's page printed by the same drawing of the engine's PDF.
PrintStart printBare(QWebEngineView& bare, const QString& pageFile)
{
    PrintStart p;
    bool loaded = false;
    QObject::connect(&bare, &QWebEngineView::loadFinished, &bare, [&](bool) { loaded = true; }, Qt::SingleShotConnection);
    bare.load(QUrl::fromLocalFile(pageFile));
    waitFor([&] { return loaded; }, 600000);
    runEventsFor(1000);
    const qint64 pid = bare.page()->renderProcessPid();
    resetPeak(pid);
    QPrinter printer(QPrinter::HighResolution);
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("vnk-bench-largepage-bare.pdf"));
    vnk::PagePrint job(bare.page(), &printer, vnk::PagePrint::Output::FromSettings, file);
    QElapsedTimer t;
    t.start();
    QObject::connect(&job, &vnk::PagePrint::progress, [&](int, int, int pages) {
        if (pages >= 1 && p.firstPageMs < 0)
            p.firstPageMs = since(t);
    });
    bool ended = false;
    QObject::connect(&job, &vnk::PagePrint::finished, [&] { ended = true; });
    job.start();
    waitFor([&] { return p.firstPageMs >= 0 || ended; }, kPrintLimitMs);
    p.peakMb = peakOf(pid);
    job.stop();
    waitFor([&] { return ended; }, kPrintLimitMs);
    QFile::remove(file);
    return p;
}

// ---- the report ---------------------------------------------------------------------

// The medians of the rounds that gave a figure; `failed` rounds gave none.
void reportRatio(const QString& what, const std::vector<double>& ours, const std::vector<double>& theirs,
                 const QString& unit, const QString& detail, const QString& load, int failed)
{
    const QString verdict = judgeRatio(what + QStringLiteral(", ") + load, ours, QStringLiteral("bare view"), theirs, 1.5,
                                       failed, unit);
    report(what, unit == QLatin1String("ms") ? median(ours) : 0,
           QStringLiteral("ours %1 %2, bare view %3 %2; %4; %5; %6, load average %7")
               .arg(median(ours), 0, 'f', 0).arg(unit).arg(median(theirs), 0, 'f', 0)
               .arg(detail, verdict, load, loadAverage()),
           QStringLiteral("<= 1.5 x the bare view"));
}

void measureLargePage(vnk::frmMain& w, QWebEngineView& bare, const Fixture& f, const QString& load)
{
    PaintProbe probe, bareProbe;
    std::vector<double> ms, bareMs, peak, barePeak, settled, bareSettled, after, bareAfter, cpu, bareCpu;
    int failures = 0;
    const int rounds = qEnvironmentVariableIsSet("VNK_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("VNK_BENCH_ROUNDS") : 3;
    for (int i = 0; i < rounds; ++i) {
        const Round o = oursRound(w, f, probe);
        const Round b = bareRound(bare, f, bareProbe);
        if (!o.ok || !b.ok) {
            ++failures;
            continue;
        }
        if (qEnvironmentVariableIsSet("VNK_BENCH_DETAIL"))
            std::printf("  round %d: ours %.0f ms, peak %.0f, settled %.0f, after small %.0f MB %.0f %%; "
                        "bare %.0f ms, peak %.0f, settled %.0f, after small %.0f MB %.0f %%\n",
                        i, o.ms, o.peakMb, o.settledMb, o.afterSmallMb, o.afterSmallCpu, b.ms, b.peakMb, b.settledMb,
                        b.afterSmallMb, b.afterSmallCpu);
        ms.push_back(o.ms), bareMs.push_back(b.ms);
        peak.push_back(o.peakMb), barePeak.push_back(b.peakMb);
        settled.push_back(o.settledMb), bareSettled.push_back(b.settledMb);
        after.push_back(o.afterSmallMb), bareAfter.push_back(b.afterSmallMb);
        cpu.push_back(o.afterSmallCpu), bareCpu.push_back(b.afterSmallCpu);
    }
    const QString size = QStringLiteral("%1 KB manual%2").arg(f.manualBytes / 1024)
                             .arg(failures ? QStringLiteral(", %1 rounds failed").arg(failures) : QString());
    reportRatio(QStringLiteral("8 MB manual: click a row to the page painted (median)"), ms, bareMs,
                QStringLiteral("ms"), size + QStringLiteral(", ours ") + spread(ms) + QStringLiteral(", bare ") + spread(bareMs),
                load, failures);
    reportRatio(QStringLiteral("8 MB manual: page process peak memory (median)"), peak, barePeak,
                QStringLiteral("MB"), size, load, failures);
    reportRatio(QStringLiteral("8 MB manual: page process memory, painted (median)"), settled, bareSettled,
                QStringLiteral("MB"), size, load, failures);
    reportRatio(QStringLiteral("8 MB manual, then a small record: page process memory"), after, bareAfter, QStringLiteral("MB"),
                QStringLiteral("processor meanwhile ours %1 %, bare %2 %").arg(median(cpu), 0, 'f', 1)
                    .arg(median(bareCpu), 0, 'f', 1),
                load, failures);
    // Both shapes a long record prints in: a page kept whole (its holder's
    // blocks) and a long ordinary body (its runs).
    const auto printBoth = [&](const QString& what, int row, const QString& pageFile) {
        const PrintStart po = printOurs(w, row);
        const PrintStart pb = printBare(bare, pageFile);
        // A print that reached no page gives no figure (the bare view's, beside a
        // heavy load, may end without one).
        const auto printed = [](double ms) { return ms < 0 ? std::vector<double>{} : std::vector<double>{ms}; };
        const int oursFailed = po.firstPageMs < 0 ? 1 : 0;
        reportRatio(what + QStringLiteral(": print, to the first page printed"), printed(po.firstPageMs),
                    printed(pb.firstPageMs), QStringLiteral("ms"),
                    QStringLiteral("%1 parts; page process peak ours %2 MB, bare %3 MB")
                        .arg(po.parts).arg(po.peakMb, 0, 'f', 0).arg(pb.peakMb, 0, 'f', 0),
                    load, oursFailed);
        reportRatio(what + QStringLiteral(": print, page process peak memory"), {po.peakMb}, {pb.peakMb},
                    QStringLiteral("MB"), QStringLiteral("to the first page printed"), load, oursFailed);
    };
    printBoth(QStringLiteral("8 MB manual"), f.manualRow, f.manualFile);
    printBoth(QStringLiteral("3.8 MB long body"), f.bodyRow, f.bodyFile);
}

} // namespace

VNK_BENCH("large page: an 8 MB manual as a record page against a bare view")
{
    auto w = openMainWindow(ctx);
    Fixture f;
    addRecords(*w, f);
    QWebEngineView bare;
    bare.resize(w->WebBrowser1->size());
    bare.move(w->geometry().right() + 10, 0);
    bare.show();
    // Its page process started, so that its peak can be taken from the first round.
    bool loaded = false;
    QObject::connect(&bare, &QWebEngineView::loadFinished, &bare, [&](bool) { loaded = true; }, Qt::SingleShotConnection);
    bare.load(QUrl::fromLocalFile(f.smallFile));
    waitFor([&] { return loaded; }, 60000);
    atLightAndHeavyLoad([&](const QString& load) { measureLargePage(*w, bare, f, load); });
    closeMainWindow(w);
}
