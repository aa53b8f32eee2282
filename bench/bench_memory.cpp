// The window process's memory after a user's clicks on the large project:
// rows, categories and title searches in the main window, against a bare
// browser window in a process of its own loading the same record pages as
// files as often. Resident memory (VmRSS) of both, and their ratio.
#include "BareViewProcess.h"
#include "BenchVerdict.h"
#include "BenchWindow.h"

#include "app/mainwindow/frmMain.h"
#include "app/mainwindow/MainStatusBar.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"
#include "catalog/search/SearchQueries.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kClicks = 300;

const QStringList kSearchWords = {QStringLiteral("knowledge"), QStringLiteral("database"), QStringLiteral("network"),
                                  QStringLiteral("archive"),   QStringLiteral("picture"),  QStringLiteral("history")};

// A category of each level, top to leaf, different ones as the clicks go on.
QString categoryKey(int n)
{
    const int top = 1 + n % 20, mid = 1 + (n / 3) % 10, leaf = 1 + n % 9;
    const QString a = QStringLiteral("%1").arg(top, 2, 10, QLatin1Char('0'));
    const QString b = QStringLiteral("%1").arg(mid, 2, 10, QLatin1Char('0'));
    const QString c = QStringLiteral("%1").arg(leaf, 2, 10, QLatin1Char('0'));
    switch (n % 3) {
    case 0: return QStringLiteral("C") + a + b + c;
    case 1: return QStringLiteral("C") + a + b;
    default: return QStringLiteral("C") + a;
    }
}

} // namespace

VNK_BENCH("memory: the window process after 300 clicks against a bare browser window")
{
    QTemporaryDir pages;
    auto w = openMainWindow(ctx);
    printMemoryDetail("window open");
    int shown = 0, failures = 0;
    // How quick the clicks stay: a memory saving must not cost them.
    std::vector<double> rowTimes, searchTimes;
    // Nine of ten clicks show a record (the first of them after a click on
    // a category), the tenth is a title search through the bar.
    for (int i = 0; i < kClicks; ++i) {
        if (i % 10 == 9) {
            // Over all the records, as a title search through the bar goes
            // when the user picks it.
            w->fraSearch->comClass->setCurrentIndex(vnk::ScopeAllCategories);
            w->fraSearch->comFields->setCurrentIndex(0);
            // The count of the last listing goes, so that the search's shows.
            w->statusBarPanels()->setText(1, QString());
            QElapsedTimer t;
            t.start();
            searchBar(*w, kSearchWords[(i / 10) % kSearchWords.size()]);
            if (waitFor([&] { return !w->statusBarPanels()->text(1).isEmpty(); }, 60000, 0))
                searchTimes.push_back(since(t));
            continue;
        }
        if (i % 10 == 0) {
            clickNode(*w, categoryKey(i / 10));
            waitFor([&] { return w->ListView->rowCount() > 0; }, 60000);
        }
        const quint64 before = w->recordPane->recordDocument();
        QElapsedTimer t;
        t.start();
        clickRow(*w, (i % 10) % std::max(1, w->ListView->rowCount()));
        if (!waitFor([&] { return w->recordPane->recordDocument() != before && w->WebBrowser1->isDocumentComplete(); },
                     60000)) {
            ++failures;
            continue;
        }
        rowTimes.push_back(since(t));
        // The same page for the bare window, as a file.
        if (const vnk::WrittenDocument* doc = vnk::DocumentStore::instance().find(w->recordPane->recordDocument())) {
            QFile out(pages.filePath(QStringLiteral("%1.htm").arg(shown++, 4, 10, QLatin1Char('0'))));
            if (out.open(QIODevice::WriteOnly))
                out.write(doc->html);
        }
    }
    runEventsFor(1000);
    printMemoryDetail("after the clicks");
    const double ours = residentMb();
    const QString ourKinds = residentByKind();
    const QSize size = w->WebBrowser1->size();
    // Then left alone, as a user reading the page, long enough for the
    // window to give back what the clicks took.
    const int aloneMs = vnk::frmMain::kIdleReleaseMs + 2000;
    runEventsFor(aloneMs);
    printMemoryDetail("left alone");
    const double leftAlone = residentMb();
    // Then minimised, as a user leaves it for a while.
    w->showMinimized();
    runEventsFor(1000);
    printMemoryDetail("minimised");
    const double minimised = residentMb();
    closeMainWindow(w);

    QString bareKinds;
    const double bare = shown ? bareViewResidentMb(pages.path(), kClicks, size, &bareKinds) : -1;
    const double ratio = bare > 0 ? ours / bare : 0;
    const QString what = QStringLiteral("resident memory after 300 clicks (rows, categories, searches)");
    // A page not shown is a failed click; a bare window that could not be
    // measured leaves no figure to compare.
    const CaseRow row = caseRow(what, figureText(ours, QStringLiteral("MB")), QStringLiteral("bare browser window"),
                                bare > 0 ? figureText(bare, QStringLiteral("MB")) : QStringLiteral("-"), ratio,
                                QStringLiteral("<= 1.10x"));
    const QString verdict = judge(row, bare > 0 && ratio <= 1.1, bare > 0 ? rowTimes.size() : 0, failures);
    report(what, 0,
           QStringLiteral("window's process %1 MB; bare browser window %2 MB after %3 loads of the same %4 pages;"
                          " %5 x bare%6; %7")
               .arg(ours, 0, 'f', 0).arg(bare, 0, 'f', 0).arg(kClicks).arg(shown).arg(ratio, 0, 'f', 2)
               .arg(failures ? QStringLiteral(", %1 pages not shown").arg(failures) : QString())
               .arg(verdict),
           QStringLiteral("<= 1.1 x the bare window"));
    report(QStringLiteral("  where it lies, in MB"), 0,
           QStringLiteral("window's process: %1; bare browser window: %2").arg(ourKinds, bareKinds));
    report(QStringLiteral("  the window left alone %1 s then").arg(aloneMs / 1000), 0,
           QStringLiteral("window's process %1 MB").arg(leftAlone, 0, 'f', 0));
    report(QStringLiteral("  the window minimised then"), 0, QStringLiteral("window's process %1 MB").arg(minimised, 0, 'f', 0));
    report(QStringLiteral("  its clicks on rows: record page loaded (median)"), median(rowTimes), spread(rowTimes));
    report(QStringLiteral("  its title searches through the bar (median)"), median(searchTimes), spread(searchTimes));
}
