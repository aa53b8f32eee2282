// A record shown as a page: from the click on its row in the main window to
// the page fully painted, against a bare browser view loading the same HTML,
// alternated click for click. "Fully painted" is the last paint of the
// load; the number of paints says whether the user saw the page twice.
// Run it in a real window (QT_QPA_PLATFORM=xcb on a display) as well as
// offscreen.
#include "BenchWindow.h"
#include "PaintProbe.h"

#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"

#include <QDir>
#include <QFile>
#include <QWebEngineView>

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

struct Shown {
    double ms = 0;
    int paints = 0;
    bool ok = false;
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
        if (i < 2)
            continue; // the first of each: caches warming
        ours.push_back(s.ms);
        theirs.push_back(b.ms);
        oursPaints = std::max(oursPaints, s.paints);
        theirsPaints = std::max(theirsPaints, b.paints);
    }
    QFile::remove(file);
    const double ratio = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
    const bool met = (goalRatio <= 0 || ratio <= goalRatio) && (goalMs <= 0 || median(ours) < goalMs) && oursPaints <= 1;
    report(what, median(ours),
           QStringLiteral("%1 KB page; window %2, %3 paint(s); bare view %4, %5 paint(s); %6 x bare%7; %8")
               .arg(bytes / 1024).arg(spread(ours)).arg(oursPaints).arg(spread(theirs)).arg(theirsPaints)
               .arg(ratio, 0, 'f', 2).arg(failures ? QStringLiteral(", %1 loads failed").arg(failures) : QString())
               .arg(met ? QStringLiteral("met") : QStringLiteral("NOT met")),
           goal);
}

} // namespace

VNK_BENCH("record page: a click on a row to the page painted")
{
    auto w = openMainWindow(ctx);
    const QString bigCode = ensureBigCategory(QStringLiteral("94"), 1024 * 1024);
    w->TreeView->Fill_TreeCategories();
    QWebEngineView bare;
    bare.resize(w->WebBrowser1->size());
    bare.move(w->geometry().right() + 10, 0);
    bare.show();
    PaintProbe probe, bareProbe;

    // A usual record of the large project (about 5 KB).
    clickNode(*w, QStringLiteral("C0101"));
    measure(*w, bare, probe, bareProbe, QStringLiteral("click a row: record page painted (median)"),
            QStringLiteral("<= 1.5 x the bare view, one paint"), 1.5, 0);
    clickNode(*w, QStringLiteral("C") + bigCode);
    measure(*w, bare, probe, bareProbe, QStringLiteral("click a row of 1 MB: record page painted (median)"),
            QStringLiteral("< 300 ms, one paint"), 0, 300);
    closeMainWindow(w);
}
