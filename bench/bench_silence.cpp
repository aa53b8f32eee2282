// The longest silence of the window (the longest time its event loop went
// without a turn; a 10 ms timer ticks whenever it turns) during steps that
// used to hold it on the large project: the first open, which makes the
// list indexes; the capture's question "saved before?"; and the end of a
// whole-page capture (the page's text worked over and stored).
#include "BenchProject.h"
#include "BenchRegistry.h"

#include "capture/CaptureSave.h"
#include "capture/CaptureText.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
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

} // namespace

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
        std::vector<double> stall, download, work, store, total;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer clock;
            clock.start();
            QString page, content;
            download.push_back(longestPause([&] { page = DownloadPageHtml(server.address()); }));
            work.push_back(longestPause([&] {
                content = CapturedContent(SaveMode::WholePage, {}, {}, server.address(), [&page](const QString&) { return page; });
            }));
            store.push_back(longestPause([&] {
                CaptureFields f;
                f.title = QStringLiteral("网页");
                f.source = server.address();
                f.code = QStringLiteral("98");
                f.content = content;
                WriteCapturedRecord(CurrentDB, f);
            }));
            total.push_back(clock.nsecsElapsed() / 1e6);
            stall.push_back(std::max({download.back(), work.back(), store.back()}));
        }
        report(QStringLiteral("silence: whole-page capture of a 5 MB page (longest silence)"), medianOf(stall),
               QStringLiteral("min/med/max %1 ms (download %2, page worked over %3, stored %4); the capture %5 ms")
                   .arg(spreadOf(stall), spreadOf(download), spreadOf(work), spreadOf(store), spreadOf(total)),
               QStringLiteral("< 100 ms"));
    }
    CloseAllDB();
    removeRecursive(ProjectFolder(copy));
}
