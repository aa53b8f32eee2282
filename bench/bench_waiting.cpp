// Jobs that run beside the window, on a copy of the large project: how long
// each takes and the longest time the window's event loop went without a
// turn meanwhile (a 10 ms timer ticks whenever the loop turns). Each is
// printed with min/median/max over its runs and against its reference.
#include "BenchClicks.h"
#include "BenchProject.h"
#include "BenchRegistry.h"

#include "app/mainwindow/frmMain.h"
#include "capture/BatchImport.h"
#include "capture/DocumentText.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/WaitBeside.h"
#include "records/html/HttpFetch.h"
#include "records/html/ResourceLocaliser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

struct Timing {
    double totalMs = 0;
    double longestStallMs = 0;
};

// Runs `job` on the window's thread: how long it took, and the longest time
// the window's event loop went without a turn meanwhile.
Timing timed(const std::function<void()>& job)
{
    QElapsedTimer clock;
    clock.start();
    const double stall = longestPause(job);
    return {clock.nsecsElapsed() / 1e6, stall};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

QString spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? QStringLiteral("-")
                     : QStringLiteral("%1/%2/%3").arg(v.front(), 0, 'f', 1).arg(median(v), 0, 'f', 1).arg(v.back(), 0, 'f', 1);
}

struct Runs {
    std::vector<double> total, stall;
    void add(const Timing& t)
    {
        total.push_back(t.totalMs);
        stall.push_back(t.longestStallMs);
    }
};

// A server on 127.0.0.1 that takes every request and never answers.
class DeadServer {
public:
    DeadServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection())
                s->setParent(&m_server);
        });
    }
    QString address(int n) const { return QStringLiteral("http://127.0.0.1:%1/p%2.gif").arg(m_server.serverPort()).arg(n); }

private:
    QTcpServer m_server;
};

} // namespace

VNK_BENCH("waiting: jobs beside the window")
{
    using namespace vnk;
    const QString copy = QStringLiteral("WaitingBench");
    if (!openBenchCopy(ctx, copy)) {
        report(QStringLiteral("waiting: could not copy the large project"), 0, LoadDbError());
        return;
    }
    setMsgBoxHandler([](const MsgBoxRequest&) { return int(vbYes); });

    // A record save with five dead picture sources, against one time-out.
    {
        DeadServer dead;
        const FetchLimits before = fetchLimits();
        setFetchLimits({1000, 1000, before.maxBytes});
        QString html;
        for (int i = 0; i < 5; ++i)
            html += QStringLiteral("<img src=\"%1\">").arg(dead.address(i));
        Runs five, one;
        for (int i = 0; i < 3; ++i) {
            five.add(timed([&] { SaveHtmlImages(html); }));
            one.add(timed([&] { FetchUrl(QUrl(dead.address(9))); }));
        }
        setFetchLimits(before);
        report(QStringLiteral("record save, five dead picture sources (median)"), median(five.total),
               QStringLiteral("min/med/max %1 ms; one time-out %2 ms: %3 x; longest stall %4 ms")
                   .arg(spread(five.total), spread(one.total)).arg(median(five.total) / median(one.total), 0, 'f', 2)
                   .arg(spread(five.stall)),
               QStringLiteral("<= 1.2 x one time-out, stall < 500 ms"));
    }

    // A 50 MB page read for the batch import beside the window, against the
    // same read on the window's thread.
    {
        const QString page = privateWorkFolder(QStringLiteral("vnk-bench-waiting")) + QStringLiteral("/big.htm");
        {
            QFile f(page);
            f.open(QIODevice::WriteOnly);
            f.write("<html><head><title>Big</title></head><body>");
            const QByteArray para = QStringLiteral("<p>大量文字 knowledge base 内容 %1</p>\n").toUtf8();
            while (f.size() < 50LL * 1024 * 1024)
                f.write(para);
            f.write("</body></html>");
        }
        Runs beside, direct;
        for (int i = 0; i < 3; ++i) {
            beside.add(timed([&] {
                auto out = std::make_shared<ImportedText>();
                runBeside([out, page] {
                    const DocumentText doc = ReadDocumentText(page);
                    *out = ImportedTextOf(page, doc, TitleSource::DocumentTitle);
                });
            }));
            direct.add(timed([&] { ImportedTextOf(page, ReadDocumentText(page), TitleSource::DocumentTitle); }));
        }
        QFile::remove(page);
        report(QStringLiteral("batch import, a 50 MB page read and converted (median)"), median(beside.total),
               QStringLiteral("min/med/max %1 ms, longest stall %2 ms; on the window's thread %3 ms")
                   .arg(spread(beside.total), spread(beside.stall), spread(direct.total)),
               QStringLiteral("stall < 500 ms, time <= 1.1 x the read alone"));
    }

    SetDefaultConfig();
    SysSettings.LastProject = copy;
    frmMain w;
    w.resize(1200, 800);
    w.Form_Load({});
    w.show();
    QCoreApplication::processEvents();

    // 10,000 selected records deleted into the bin, and put back.
    {
        CurrentDB.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES ('97', '等待')"));
        w.TreeView->Fill_TreeCategories();
        Runs runs;
        int selected = 0;
        for (int i = 0; i < 3; ++i) {
            CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = '97' WHERE ID % 10 = 4"));
            clickNode(w, QStringLiteral("C97"));
            QCoreApplication::processEvents();
            w.ListView->selectAll();
            selected = w.ListView->rowCount();
            runs.add(timed([&] { w.ListView->DeleteSelectedRecords(); }));
        }
        CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = '97' WHERE ID % 10 = 4"));
        report(QStringLiteral("select all, Delete: records to the bin (median)"), median(runs.total),
               QStringLiteral("%1 records; min/med/max %2 ms, longest stall %3 ms").arg(selected).arg(spread(runs.total), spread(runs.stall)),
               QStringLiteral("stall < 500 ms"));
    }

    // A recycle bin of about 1,515 records emptied (each run another share).
    {
        Runs runs;
        qint64 binned = 0;
        for (int i = 0; i < 3; ++i) {
            CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = '99' WHERE ID % 66 = ?"), {i + 1});
            binned = CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID = '99'")).toLongLong();
            runs.add(timed([&] { w.ListView->EmptyRecycleBin(); }));
        }
        report(QStringLiteral("empty the recycle bin (median)"), median(runs.total),
               QStringLiteral("%1 records; min/med/max %2 ms, longest stall %3 ms").arg(binned).arg(spread(runs.total), spread(runs.stall)),
               QStringLiteral("stall < 500 ms"));
    }

    setMsgBoxHandler(nullptr);
    w.setEndProgram([] {});
    CloseAllDB();
}
