/*
 * Tests that pictures named in HTML are stored as attachments of the current project and their
 * references rewritten, and that the HTTP fetch underneath is bounded. Each slot builds a
 * temporary home with project "P" through TestHome and serves answers from a web server on
 * 127.0.0.1. It then calls SaveHtmlImages, FetchUrl, AbsoluteLinks, StoredExtension, CopySrcFiles,
 * CopyWordHtmlFiles or CopyToAttachment. It checks the returned HTML, the report counts, the
 * attachment folder, and what the server saw or sent. Fetch limits are global, so init resets them
 * before every slot, and storedNameIn finds the stored names in the output.
 */
#include "TestFiles.h"
#include "TestHome.h"
#include "LocalWebServer.h"
#include "TestWait.h"
#include "WindowAnswers.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "records/html/HttpFetch.h"
#include "records/html/LinkAddresses.h"
#include "records/html/ResourceLocaliser.h"
#include "records/keys/RecordKeys.h"

#include <QDir>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <QStringEncoder>

#include <sys/stat.h>
#include <zlib.h>

using namespace vnk;
using namespace testfiles;

namespace {

// A web server on 127.0.0.1 with a few fixed answers; "/slow.gif" and
// anything else is never answered.
struct LocalServer : LocalWebServer {
    // Installs the one answer callback; requests are matched on their exact target, query
    // included.
    LocalServer()
    {
        answer = [](QTcpSocket* s, const Request& r) {
            // Built once on first use; each value lists status, type, body and extra header lines,
            // and QList::value gives an empty array for a missing fourth entry.
            static const QHash<QByteArray, QList<QByteArray>> answers = {
                {"/a.gif", {"200 OK", "image/gif", "GIF89a-A"}},
                {"/ba.gif", {"200 OK", "image/gif", "GIF89a-BA"}},
                {"/missing.gif", {"404 Not Found", "text/html", "<html>not here</html>"}},
                {"/moved.gif", {"302 Found", "text/html", "", "Location: /new.png\r\n"}},
                {"/new.png", {"200 OK", "image/png", "PNG-NEW"}},
                {"/pic", {"200 OK", "image/jpeg", "JPEG-PIC"}},
                {"/q.gif?a=1&b=2", {"200 OK", "image/gif", "GIF89a-Q"}},
                {"/empty.gif", {"200 OK", "image/gif", ""}},
            };
            // A target that is not in the table gets no reply at all, so its connection stays open
            // until the client gives up; that is how "/slow.gif" times out.
            const auto it = answers.constFind(r.target);
            if (it != answers.constEnd())
                reply(s, it->value(0), it->value(1), it->value(2), it->value(3));
        };
    }
};

// `size` zero bytes packed by gzip.
QByteArray gzipOfZeros(qint64 size)
{
    // Zero-initialised so zalloc, zfree and opaque are null and zlib uses its own allocator.
    z_stream z{};
    // A windowBits of 15 plus 16 asks zlib for a gzip header and trailer rather than the zlib
    // wrapper; level 9 packs tightest. If setup fails, an empty array is returned.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // One 1 MB block of zeros is fed again and again, so 64 MB takes 64 rounds.
    const QByteArray zeros(1 << 20, '\0');
    // Output room is size / 500 plus 4096 bytes; for the 64 MB bomb that is 134217 + 4096 = 138313
    // bytes.
    QByteArray out(qsizetype(size / 500 + 4096), '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // Each round takes at most one block; the last round passes only what is left.
    for (qint64 left = size; left > 0; left -= zeros.size()) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(std::min<qint64>(left, zeros.size()));
        // Z_NO_FLUSH keeps deflate's state running across rounds; only the last round passes
        // Z_FINISH, so the gzip trailer is written.
        deflate(&z, left <= zeros.size() ? Z_FINISH : Z_NO_FLUSH);
    }
    // total_out is what deflate actually wrote; the rest of the buffer is cut off.
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Answers that never end, lie about their size or are no page, each
// bounded in what it sends (128 MB at most a connection) and stopping by
// itself; "/a.gif" is a picture as usual.
struct HostileServer : LocalWebServer {
    // Upper bound, 128 MB, on what any streamed answer sends a connection; the byte checks in the
    // tests stay far below it.
    static constexpr qint64 kMost = 128LL << 20;
    HostileServer()
    {
        answer = [this](QTcpSocket* s, const Request& r) {
            // The common status line and type; each branch adds its own length or encoding header
            // and the blank line that ends the head.
            const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
            // 64 KB piece, the unit most streamed answers repeat.
            const QByteArray piece(0x10000, 'x');
            // Built on the first request and kept: a small gzip body that unpacks to 64 MB, far
            // past the 1 MB limit the tests set.
            static const QByteArray bomb = gzipOfZeros(64LL << 20);
            // The last argument of stream bounds the bytes sent after the head; "/short" shows it,
            // as its body is expected to be exactly five pieces.
            if (r.target == "/trickle")
                stream(s, ok + "Content-Length: 100000\r\n\r\n", "x", 100, 600);
            else if (r.target == "/chunked")
                stream(s, ok + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + piece + "\r\n", 1, kMost);
            else if (r.target == "/4gb")
                stream(s, ok + "Content-Length: 4294967296\r\n\r\n", piece, 1, kMost);
            else if (r.target == "/nolength")
                stream(s, ok + "Connection: close\r\n\r\n", piece, 1, kMost);
            else if (r.target == "/short")
                stream(s, ok + "Connection: close\r\n\r\n", piece, 1, 5 * piece.size());
            else if (r.target == "/loop")
                reply(s, "302 Found", "text/html", "", "Location: /loop\r\n");
            else if (r.target == "/loop-a" || r.target == "/loop-b")
                reply(s, "301 Moved Permanently", "text/html", "", r.target == "/loop-a" ? "Location: /loop-b\r\n" : "Location: loop-a\r\n");
            else if (r.target.startsWith("/chain/"))
                reply(s, "302 Found", "text/html", "", "Location: /chain/" + QByteArray::number(r.target.mid(7).toInt() + 1) + "\r\n");
            else if (r.target.startsWith("/off-the-web/"))
                reply(s, "302 Found", "text/html", "", "Location: " + r.target.mid(13) + "://127.0.0.1/etc/passwd\r\n");
            else if (r.target == "/endless-header")
                stream(s, "HTTP/1.1 200 OK\r\nX-Endless: ", QByteArray(0x10000, 'h'), 1, kMost);
            else if (r.target == "/trickle-header")
                stream(s, "HTTP/1.1 200 OK\r\nX-Endless: ", "h", 100, 600);
            else if (r.target == "/header-lines")
                stream(s, "HTTP/1.1 200 OK\r\n", "X-Line: " + QByteArray(1000, 'l') + "\r\n", 1, kMost);
            else if (r.target == "/gzip-bomb")
                reply(s, "200 OK", "text/html", bomb, "Content-Encoding: gzip\r\n");
            else if (r.target == "/big5")
                reply(s, "200 OK", "text/html; charset=\"Big5\"", QStringEncoder("Big5").encode(QStringLiteral("<p>繁體中文網頁</p>")));
            else if (r.target == "/png")
                reply(s, "200 OK", "image/png", "\x89PNG\r\n\x1A\n-png");
            else if (r.target == "/a.gif")
                reply(s, "200 OK", "image/gif", "GIF89a-A");
            else if (r.target == "/nothing")
                s->disconnectFromHost();
            else if (r.target == "/cut") {
                // The head announces 100000 bytes but only 10 follow before the close, so the
                // client sees the connection end before the body does.
                s->write(ok + "Content-Length: 100000\r\n\r\n" + piece.left(10));
                s->disconnectFromHost();
            }
        };
    }
};

// What a connection may carry past the point where the client should have
// stopped reading: the sockets' own buffers on both sides, never the rest.
constexpr qint64 kInFlight = 24LL << 20;

// Full path of a stored attachment of project "P".
QString attachment(const QString& name) { return QDir(ProjectAttachmentFolder("P")).filePath(name); }

// The stored name a reference became: 17 digits, a point and an extension.
QString storedNameIn(const QString& html, const QString& before)
{
    // Static so it is compiled once; the extension may be empty because \w* matches nothing too.
    static const QRegularExpression re(QStringLiteral("(\\d{17}\\.\\w*)"));
    const qsizetype at = html.indexOf(before);
    // QRegularExpression::match starts at the offset but is not anchored there, so this is the
    // first stored name anywhere after `before`. The result is empty when `before` is absent or no
    // name follows.
    return at < 0 ? QString() : re.match(html, at + before.size()).captured(1);
}

} // namespace

// Each private slot is one test; Qt Test calls init before every one, and _data slots supply rows
// to the slot of the same name.
class TestLocaliser : public QObject {
    Q_OBJECT
private slots:
    // Limits are process-wide, so limits tightened by one test would otherwise carry into the
    // next.
    void init() { setFetchLimits(FetchLimits()); }

    void webPicturesAreStoredAndOnlyTheirReferencesRewritten()
    {
        TestHome home;
        home.createCurrentProject("P");
        LocalServer server;
        const QString b = server.base();
        // Covers repeated addresses in pictures, a link and plain text, an error page, a redirect,
        // an unquoted value, an address with no extension, a query with "&amp;", an empty answer,
        // a relative name and local paths.
        const QString html =
            "<p><img src=\"" + b + "/a.gif\"><IMG alt='x' SRC='" + b + "/a.gif'>"
            "<a href=\"" + b + "/a.gif\">big</a> " + b + "/a.gif in text</p>"
            "<img src=\"" + b + "/ba.gif\"><img src=\"" + b + "/missing.gif\"><img src=" + b + "/moved.gif>"
            "<img src=\"" + b + "/pic\"><img src=\"" + b + "/q.gif?a=1&amp;b=2\"><img src=\"" + b + "/empty.gif\">"
            "<img src=\"images/rel.gif\"><img src=\"file:///etc/hostname\"><img src=\"/etc/hostname\">"
            // Not pictures of the page: markup inside a value, script text, a
            // text area, a comment, another element's name.
            "<a title=\"<img src='" + b + "/t.gif'>\">t</a><SCRIPT>var s='<img src=\"" + b + "/s.gif\">';</script>"
            "<textarea><img src=\"" + b + "/ta.gif\"></textarea><!-- <img src=\"" + b + "/c.gif\"> -->"
            "<imgx src=\"" + b + "/x.gif\">";
        LocaliseReport report;
        // With no owner window and no page address given, relative names like "images/rel.gif"
        // have nothing to resolve against.
        const QString out = SaveHtmlImages(html, &report);

        // The two local files are no pictures: kept, and counted as failed.
        QCOMPARE(report.total, 9);
        // Total 9 is the seven distinct web addresses plus the two local paths, "images/rel.gif"
        // not counted. Five are saved: a, ba, moved, pic and q. The four failed are the 404, the
        // empty answer and both local files.
        QCOMPARE(report.saved, 5);
        QCOMPARE(report.balloonText(), QStringLiteral("Total 9 file/s , 5 saved, 4 failed."));

        // One fetch per distinct address, with the server as referrer; the
        // page's "&amp;" is "&" in the request.
        QStringList targets;
        // Collects every request target the server received, in order.
        for (const auto& r : server.seen)
            targets << QString::fromLatin1(r.target);
        // "/a.gif" is named four times in the page yet fetched once.
        QCOMPARE(targets.count("/a.gif"), 1);
        // None of the look-alikes inside values, script, text area, comment or a different element
        // is requested.
        for (const char* never : {"/t.gif", "/s.gif", "/ta.gif", "/c.gif", "/x.gif"})
            QVERIFY2(!targets.contains(QLatin1String(never)), never);
        QVERIFY(targets.contains("/q.gif?a=1&b=2"));
        // The first request's Referer is the server's root address with its trailing slash.
        QCOMPARE(server.seen.first().header("referer"), (b + "/").toLatin1());

        // The first picture's stored name directly follows the page's first "<p><img src=\"".
        const QString a = storedNameIn(out, "<p><img src=\"");
        QVERIFY(a.endsWith(".gif"));
        QCOMPARE(readFile(attachment(a)), QByteArray("GIF89a-A"));
        // Three uses of the stored name: the two pictures and the link's href, whatever the case
        // of tag and attribute or the quotes used.
        QCOMPARE(out.count(a), 3); // both pictures and the link; the text is left alone
        QVERIFY(out.contains(b + "/a.gif in text"));
        // The ba picture is the first thing after "</p>".
        const QString ba = storedNameIn(out, "</p><img src=\"");
        QVERIFY(ba != a);
        QCOMPARE(readFile(attachment(ba)), QByteArray("GIF89a-BA"));
        // The redirect's picture; the unquoted value gets quotes.
        const QString moved = storedNameIn(out, "missing.gif\"><img src=\"");
        QCOMPARE(readFile(attachment(moved)), QByteArray("PNG-NEW"));
        // The name keeps the address's .gif although the answer was image/png: "PNG-NEW" does not
        // begin with a PNG signature, so the content names no type.
        QVERIFY(moved.endsWith(".gif"));
        // No extension in the address: the answer's type gives it.
        const QString pic = storedNameIn(out, moved + "\"><img src=\"");
        // "/pic" has no extension, so the answer's image/jpeg gives .jpg.
        QVERIFY(pic.endsWith(".jpg"));
        QCOMPARE(readFile(attachment(pic)), QByteArray("JPEG-PIC"));
        // The query address's stored name follows pic's; its content shows the request went out
        // with a plain "&".
        QCOMPARE(readFile(attachment(storedNameIn(out, pic + "\"><img src=\""))), QByteArray("GIF89a-Q"));
        // The error page and the empty answer are not stored, nor are local files that are no pictures.
        for (const char* kept : {"/missing.gif\"", "/empty.gif\"", "\"images/rel.gif\"", "\"file:///etc/hostname\"",
                                 "\"/etc/hostname\""})
            QVERIFY2(out.contains(QString::fromLatin1(kept)), kept);
        // Exactly one file for each of the five saved pictures, so failed fetches leave nothing
        // behind.
        QCOMPARE(QDir(ProjectAttachmentFolder("P")).entryList(QDir::Files).size(), 5);
    }

    // A page address typed with a user and password: a picture named
    // relative to it is fetched from its server without them.
    void relativePictureIsFetchedWithoutThePagesPassword()
    {
        TestHome home;
        home.createCurrentProject("P");
        LocalServer server;
        // The page lies in a folder, but "/a.gif" starts from the root, so the expected target is
        // "/a.gif".
        QUrl page(server.base() + "/dir/page.htm");
        page.setUserName("me");
        page.setPassword("secret");
        LocaliseReport report;
        // No owner window; the page address is the base for relative names.
        SaveHtmlImages("<img src=\"/a.gif\">", &report, nullptr, page);
        QCOMPARE(report.saved, 1);
        QCOMPARE(server.seen.size(), 1);
        QCOMPARE(server.seen.first().target, QByteArray("/a.gif"));
        // On failure the message shows the whole request head.
        QVERIFY2(server.seen.first().header("authorization").isEmpty(), server.seen.first().head.constData());
        // The password appears nowhere in the head, not only in Authorization.
        QVERIFY(!server.seen.first().head.contains("secret"));
    }

    void withoutWebPicturesNothingHappens()
    {
        TestHome home;
        home.createCurrentProject("P");
        // A relative picture with no page address and a web address held only in alt: neither
        // counts.
        const QString html = "<p>text <img src=\"images/a.gif\"> <img alt=\"http://x/a.gif\"></p>";
        LocaliseReport report;
        // The HTML comes back unchanged, character for character.
        QCOMPARE(SaveHtmlImages(html, &report), html);
        QCOMPARE(report.total, 0);
    }

    void aSlowServerIsGivenUp()
    {
        TestHome home;
        home.createCurrentProject("P");
        LocalServer server;
        // Short waiting limits; "/slow.gif" is never answered, so these end the fetch.
        setFetchLimits({300, 1000, 1024});
        const QString html = "<img src=\"" + server.base() + "/slow.gif\">";
        LocaliseReport report;
        // The reference stays as written and the picture counts as failed.
        QCOMPARE(SaveHtmlImages(html, &report), html);
        QCOMPARE(report.total, 1);
        QCOMPARE(report.saved, 0);
    }

    // Five dead sources are asked at once; meanwhile the window paints, a
    // click elsewhere starts nothing (now or later), and the 取消 of the box
    // over the window stops the job, the sources left as they were.
    void deadSourcesAreWaitedForTogetherAndTheBoxStops()
    {
        TestHome home;
        home.createCurrentProject("P");
        // No answer callback is set, so every connection waits until the client leaves.
        LocalWebServer dead; // takes every request and never answers
        setFetchLimits({600000, 600000, 1024}); // only the stop can end them
        QString html;
        // Five distinct addresses, p1 to p5, so none is shared.
        for (int i = 1; i <= 5; ++i)
            html += QStringLiteral("<img src=\"%1/p%2.gif\">").arg(dead.base()).arg(i);

        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        CountingButton other;
        // The button has to be showing before clicks are sent to it below.
        QVERIFY(other.exposed());

        bool together = false;
        bool paintedMeanwhile = false;
        QString text;
        // Runs when the progress box with this object name appears over owner, while
        // SaveHtmlImages is still working. Waiting there for all five requests proves they are in
        // flight at once, not one after another.
        whenJobBoxShows(&owner, QStringLiteral("frmFetchProgress"), [&](QProgressDialog* box) {
            QVERIFY(waitUntil([&] { return dead.seen.size() == 5; }));
            together = true;
            text = box->labelText();
            // A click outside the box while the job runs; clicks is checked at the end to be zero.
            systemClick(&other);
            // The window still paints while the fetches wait, so events keep being processed.
            paintedMeanwhile = paintsNow(&other);
            // Presses the box's button, which stops the job.
            systemClick(box->findChild<QPushButton*>());
        });
        LocaliseReport report;
        // Blocks until the job ends; the callback above runs inside this call.
        const QString out = SaveHtmlImages(html, &report, &owner);
        QVERIFY(together);
        QVERIFY(paintedMeanwhile);
        QCOMPARE(text, QStringLiteral("正在保存网页中的图片，请稍候……"));
        // A stopped job rewrites nothing, and the five pictures count as tried but not saved.
        QCOMPARE(out, html);
        QCOMPARE(report.total, 5);
        QCOMPARE(report.saved, 0);
        QVERIFY(waitUntil([&] { return dead.allDropped(); }));
        // Delivers any click still queued, so a late one would show in clicks.
        QCoreApplication::processEvents();
        QCOMPARE(other.clicks, 0);
        // The box was deleted along with the job, not merely hidden.
        QVERIFY(!owner.findChild<QProgressDialog*>(QStringLiteral("frmFetchProgress"))); // the box went with the job
    }

    // Every answer ends with its connection closed and what was read let go,
    // whether a limit gives it up or the user's 取消 stops it, in whatever
    // part of the answer: nothing is read past that point, however long the
    // server would go on. An answer that ends well keeps its type and the
    // charset its header names.
    void everyAnswerIsBounded_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("said"); // type and charset of a good answer, or part of the failure's words
        // Failures are stored as ints; success rows give 0, which the test body compares with
        // int(FetchFailure::None).
        const int timedOut = int(FetchFailure::TimedOut), tooLarge = int(FetchFailure::TooLarge);
        const int stopped = int(FetchFailure::Stopped), header = int(FetchFailure::HeaderTooLarge);
        QTest::newRow("trickle, time-out") << QByteArray("/trickle") << false << timedOut << "超时";
        QTest::newRow("endless chunked, too large") << QByteArray("/chunked") << false << tooLarge << "超过 1 MB";
        QTest::newRow("4 GB length, too large") << QByteArray("/4gb") << false << tooLarge << "超过 1 MB";
        QTest::newRow("no length, endless, too large") << QByteArray("/nolength") << false << tooLarge << "超过 1 MB";
        // With no length, the server's close ends the body, and this is a success.
        QTest::newRow("no length, closed by the server") << QByteArray("/short") << false << 0 << "text/html;";
        // Each redirect that is not followed, by its own reason.
        const int loop = int(FetchFailure::RedirectLoop);
        QTest::newRow("redirect loop") << QByteArray("/loop") << false << loop << "重定向循环";
        QTest::newRow("redirect loop of two") << QByteArray("/loop-a") << false << loop << "重定向循环";
        // "/chain/N" always redirects to N + 1, so only a count ends it.
        QTest::newRow("30 redirects") << QByteArray("/chain/0") << false << int(FetchFailure::TooManyRedirects)
                                      << "转向次数太多";
        for (const char* scheme : {"file", "ftp", "dict", "gopher", "scp"})
            QTest::addRow("redirect to %s", scheme)
                << "/off-the-web/" + QByteArray(scheme) << false << int(FetchFailure::NotWebRedirect)
                << QStringLiteral("网页转向了 %1://127.0.0.1/etc/passwd：只能取 http 和 https 地址的网页。").arg(QLatin1String(scheme));
        // Three ways a head never ends: one line that keeps growing, line after line, and bytes
        // that trickle in.
        QTest::newRow("endless header line") << QByteArray("/endless-header") << false << header << "头部";
        QTest::newRow("header line after line") << QByteArray("/header-lines") << false << header << "头部";
        QTest::newRow("header line trickling, time-out") << QByteArray("/trickle-header") << false << timedOut << "超时";
        // The body is small, but unpacking it passes the byte limit.
        QTest::newRow("gzip bomb") << QByteArray("/gzip-bomb") << false << tooLarge << "解压后超过 1 MB";
        // The charset appears only as a quoted parameter of Content-Type and comes back lower
        // case, with the type stripped of its parameters.
        QTest::newRow("charset in the header only") << QByteArray("/big5") << false << 0 << "text/html;big5";
        QTest::newRow("a picture") << QByteArray("/png") << false << 0 << "image/png;";
        // The network's own reasons, in the user's words.
        const int network = int(FetchFailure::Network);
        // Two closes, before any answer and in mid-body, each reported as a network error with its
        // own words.
        QTest::newRow("closed without an answer") << QByteArray("/nothing") << false << network << "网络错误：服务器没有回答就断开了连接。";
        QTest::newRow("closed before the end") << QByteArray("/cut") << false << network << "网络错误：服务器在内容传完之前断开了连接。";
        // Cancel rows: the same endless answers, ended only by the box's button.
        QTest::newRow("trickle, 取消") << QByteArray("/trickle") << true << stopped << "取消";
        QTest::newRow("endless chunked, 取消") << QByteArray("/chunked") << true << stopped << "取消";
        QTest::newRow("4 GB length, 取消") << QByteArray("/4gb") << true << stopped << "取消";
        QTest::newRow("no length, endless, 取消") << QByteArray("/nolength") << true << stopped << "取消";
        QTest::newRow("header line trickling, 取消") << QByteArray("/trickle-header") << true << stopped << "取消";
    }
    void everyAnswerIsBounded()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, cancel);
        QFETCH(int, failure);
        QFETCH(QString, said);
        HostileServer server;
        // With cancel, 8 GB is a byte limit no answer reaches, so only the stop ends the fetch;
        // otherwise 1 MB.
        const qint64 maxBytes = cancel ? 8LL << 30 : 1 << 20;
        const bool trickle = path.startsWith("/trickle");
        // Cancel rows get waiting limits no answer reaches. Trickle rows get 1500 for the second
        // value so that a time-out ends them; the rest get 60000 so the byte limit is reached
        // first.
        setFetchLimits({cancel ? 600000 : 5000, cancel ? 600000 : (trickle ? 1500 : 60000), maxBytes});
        QWidget owner;
        owner.show();
        // Bytes streamed when the stop was pressed; it stays -1 on rows without cancel, where it
        // is not used.
        qint64 atStop = -1;
        if (cancel) {
            whenJobBoxShows(&owner, QStringLiteral("frmFetchProgress"), [&](QProgressDialog* box) {
                // Stops only once the answer is under way: 3 bytes for a trickle, 2 MB for the
                // rest, which is past the 1 MB other rows allow.
                QVERIFY(waitUntil([&] { return server.streamed >= (trickle ? 3 : 2 << 20); }));
                atStop = server.streamed;
                systemClick(box->findChild<QPushButton*>());
            });
        }
        bool stopped = false;
        // The empty QString and the stopped flag are passed positionally; stopped reports whether
        // the user ended the fetch.
        const FetchResult result = FetchUrl(QUrl(server.base() + path), {}, &owner, QString(), &stopped);
        QCOMPARE(int(result.failure), failure);
        // The stopped flag is set exactly on the cancel rows.
        QCOMPARE(stopped, cancel);
        if (failure == int(FetchFailure::None)) {
            QVERIFY(result.ok);
            // For example "image/png;" for the picture, its charset being empty.
            QCOMPARE(result.contentType + ';' + result.charset, said);
            // The whole body: five pieces, 327680 bytes of 'x'.
            if (path == "/short")
                QCOMPARE(result.body, QByteArray(5 * 0x10000, 'x'));
        } else {
            QVERIFY(!result.ok);
            // A failed fetch keeps no body, whatever it had read.
            QVERIFY(result.body.isEmpty());
            // The user-facing text for the failure holds the expected words; on failure the
            // message shows it in full.
            QVERIFY2(FetchFailureText(result).contains(said), qPrintable(FetchFailureText(result)));
        }
        QVERIFY(waitUntil([&] { return server.allDropped(); }));
        // With the 1 MB limit, for example, the server may send at most 1 MB + 24 MB = 25 MB, well
        // under the 128 MB it would send if the client kept reading.
        const qint64 bound = (cancel ? atStop : maxBytes) + kInFlight;
        QVERIFY2(server.streamed <= bound, qPrintable(QStringLiteral("%1 bytes sent").arg(server.streamed)));
        // A redirect loop ends at its first round, a chain after ten
        // redirects; the network may send a request again once on a
        // connection the server closed meanwhile.
        const qsizetype most = path.startsWith("/loop") ? 4 : 22;
        QVERIFY2(server.seen.size() <= most, qPrintable(QString::number(server.seen.size())));
    }

    // A server that writes as fast as the connection takes, from a thread
    // of its own: the fetch is cut off at the limit, whatever piles up
    // meanwhile, and its connection closes then, not when the server stops.
    void aFloodIsCutOffAtTheLimit_data()
    {
        // Each row is a response head and the piece the server repeats after it.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("piece");
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
        const QByteArray piece(0x10000, 'f');
        QTest::newRow("endless chunked") << ok + "Transfer-Encoding: chunked\r\n\r\n" << "10000\r\n" + piece + "\r\n";
        QTest::newRow("no length, endless") << ok + "Connection: close\r\n\r\n" << piece;
        QTest::newRow("4 GB length") << ok + "Content-Length: 4294967296\r\n\r\n" << piece;
    }
    void aFloodIsCutOffAtTheLimit()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, piece);
        const qint64 maxBytes = 1 << 20;
        setFetchLimits({10000, 60000, maxBytes});
        // Writes head and pieces from its own thread as fast as the socket takes them, up to the
        // 128 MB cap.
        FloodServer server(head, piece, HostileServer::kMost);
        QWidget owner;
        owner.show();
        // Only the address and owner window are given; the rest take their defaults.
        const FetchResult result = FetchUrl(QUrl(server.base() + "/flood"), {}, &owner);
        QCOMPARE(int(result.failure), int(FetchFailure::TooLarge));
        QVERIFY(result.body.isEmpty());
        // The server thread ends once its connection closes or it has sent all it may;
        // closedByClient says which.
        QVERIFY(waitUntil([&] { return server.isFinished(); }));
        QVERIFY(server.closedByClient);
        // Same bound as above: the 1 MB limit plus what the socket buffers can hold.
        QVERIFY2(server.sent <= maxBytes + kInFlight, qPrintable(QStringLiteral("%1 bytes sent").arg(server.sent)));
    }

    // A picture that never ends is given up at the limit with its
    // connection; the page's other pictures are stored as ever.
    void anEndlessPictureIsGivenUp()
    {
        TestHome home;
        home.createCurrentProject("P");
        HostileServer server;
        setFetchLimits({5000, 60000, 1 << 20});
        // The endless picture comes first, so the second is fetched only if the first is given up.
        const QString html = "<img src=\"" + server.base() + "/chunked\"><img src=\"" + server.base() + "/a.gif\">";
        LocaliseReport report;
        const QString out = SaveHtmlImages(html, &report);
        QCOMPARE(report.total, 2);
        QCOMPARE(report.saved, 1);
        // The endless picture's reference is kept as written.
        QVERIFY(out.startsWith("<img src=\"" + server.base() + "/chunked\">"));
        QVERIFY(waitUntil([&] { return server.allDropped(); }));
        QVERIFY(server.streamed <= (1 << 20) + kInFlight);
        // Only "/a.gif" was stored; nothing of the cut-off answer was written.
        QCOMPARE(QDir(ProjectAttachmentFolder("P")).entryList(QDir::Files).size(), 1);
    }

    // A picture named by a file address or a full path is copied when it is
    // a regular file, a picture by its first bytes and not too large; any
    // other keeps its reference and counts as failed.
    void localPicturesAreCopiedWhenTheyArePictures()
    {
        TestHome home;
        home.createCurrentProject("P");
        QTemporaryDir dir;
        const QByteArray png("\x89PNG\r\n\x1A\n-png-body");
        const QByteArray gif("GIF89a-local");
        writeFile(dir.filePath("my pic.png"), png);
        writeFile(dir.filePath("photo.dat"), gif); // the bytes count, not the name
        writeFile(dir.filePath("notes.jpg"), "just text");
        // 5006 bytes, over the 4096-byte limit set below, although it begins like a GIF.
        writeFile(dir.filePath("big.gif"), "GIF89a" + QByteArray(5000, 'x'));
        // A symbolic link to the PNG; it is expected to be copied.
        QVERIFY(QFile::link(dir.filePath("my pic.png"), dir.filePath("link.png")));
        QVERIFY(QDir(dir.path()).mkdir("folder.png"));
        // A named pipe; mkfifo returns 0 on success.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe.png")).constData(), 0600) == 0);
        // The byte limit applies to local copies as well, as big.gif shows.
        setFetchLimits({10000, 60000, 4096});

        const QString d = dir.path();
        const QString html = "<img src=\"" + QUrl::fromLocalFile(d + "/my pic.png").toString(QUrl::FullyEncoded) + "\">"
                             "<img src=\"" + d + "/photo.dat\"><img src=\"file://" + d + "/link.png\">"
                             "<img src=\"" + d + "/notes.jpg\"><img src=\"" + d + "/big.gif\">"
                             "<img src=\"" + d + "/folder.png\"><img src=\"" + d + "/pipe.png\">"
                             "<img src=\"" + d + "/none.png\">";
        // A picture the project already stores, as the editor shows it: left
        // as it is, not copied again, not counted.
        const QString storedAlready = writeFile(attachment("12345678901234567.png"), png);
        // A file URL to a file already in the attachment folder.
        const QString editorView = "<img src=\"" + QUrl::fromLocalFile(storedAlready).toString() + "\">";
        LocaliseReport report;
        const QString out = SaveHtmlImages(html + editorView, &report);
        // Total 8 is the eight local references; the editor view is not counted. Three are saved:
        // the PNG, photo.dat and the link.
        QCOMPARE(report.total, 8);
        QCOMPARE(report.saved, 3);
        // The PNG named by its encoded file URL is stored with .png.
        const QString first = storedNameIn(out, "<img src=\"");
        QVERIFY(first.endsWith(".png"));
        QCOMPARE(readFile(attachment(first)), png);
        const QString second = storedNameIn(out, first + "\"><img src=\"");
        // photo.dat is stored as .gif: its content decides, not its name.
        QVERIFY(second.endsWith(".gif"));
        QCOMPARE(readFile(attachment(second)), gif);
        // The link's copy holds the PNG's bytes.
        QCOMPARE(readFile(attachment(storedNameIn(out, second + "\"><img src=\""))), png);
        for (const char* kept : {"/notes.jpg\"", "/big.gif\"", "/folder.png\"", "/pipe.png\"", "/none.png\""})
            QVERIFY2(out.contains(d + QString::fromLatin1(kept)), kept);
        QVERIFY(out.endsWith(editorView));
        // Four files: the three copies plus the one stored beforehand, so it was not copied again.
        QCOMPARE(QDir(ProjectAttachmentFolder("P")).entryList(QDir::Files).size(), 4);
    }

    void screenshotsWaitingForTheEditorAreStored()
    {
        TestHome home;
        home.createCurrentProject("P");
        // A screenshot waiting in the pending pictures folder, named by a file URL as the editor
        // would.
        const QString shot = QDir(PendingPicturesFolder()).filePath("SnapShot-test.png");
        writeFile(shot, "PNG-SHOT");
        const QString html = "<div><img src=\"" + QUrl::fromLocalFile(shot).toString() + "\"></div>";
        // Called without a report.
        const QString out = SaveHtmlImages(html);
        const QString name = storedNameIn(out, "<img src=\"");
        QVERIFY(name.endsWith(".png"));
        QCOMPARE(readFile(attachment(name)), QByteArray("PNG-SHOT"));
        // Removed so the pending folder keeps nothing from this test.
        QFile::remove(shot);
    }

    // A page stored away from its server: its own links and style sheet
    // references become full addresses; anything else stays as written.
    void linksOfAStoredPageBecomeFullAddresses_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        const QString page = QStringLiteral("http://docs.example/api/buffer.html");
        QTest::newRow("relative, with a part") << "<a href=\"fs.html#x\">f</a>" << page
                                               << "<a href=\"http://docs.example/api/fs.html#x\">f</a>";
        QTest::newRow("from the root") << "<a href='/'>home</a>" << page << "<a href='http://docs.example/'>home</a>";
        // The unquoted value gains quotes, and "&amp;" stays as the entity.
        QTest::newRow("unquoted, entity") << "<a href=a.html?p=1&amp;q=2>q</a>" << page
                                          << "<a href=\"http://docs.example/api/a.html?p=1&amp;q=2\">q</a>";
        // Style sheet links and area links are rewritten too, and ".." goes up from the page's
        // folder.
        QTest::newRow("style sheet and area") << "<link rel=stylesheet href=\"../s.css\"><area href=\"m.html\">" << page
                                              << "<link rel=stylesheet href=\"http://docs.example/s.css\">"
                                                 "<area href=\"http://docs.example/api/m.html\">";
        // The base element decides where later links point, and is itself left as written.
        QTest::newRow("the page's base") << "<base href=\"/v2/\"><a href=\"b.html\">b</a>" << page
                                         << "<base href=\"/v2/\"><a href=\"http://docs.example/v2/b.html\">b</a>";
        // Fragments, mailto, full addresses and picture sources are not links of the page and stay
        // as written.
        QTest::newRow("kept as written")
            << "<a href=\"#top\">t</a><a href=\"mailto:a@b.example\">m</a><a href=\"https://o.example/x\">o</a><img src=\"p.png\">"
            << page
            << "<a href=\"#top\">t</a><a href=\"mailto:a@b.example\">m</a><a href=\"https://o.example/x\">o</a><img src=\"p.png\">";
        // A page that is not on the web leaves links alone.
        QTest::newRow("no web page") << "<a href=\"x.html\">x</a>" << QStringLiteral("file:///tmp/p.html")
                                     << "<a href=\"x.html\">x</a>";
    }
    void linksOfAStoredPageBecomeFullAddresses()
    {
        QFETCH(QString, html);
        QFETCH(QString, page);
        QFETCH(QString, expected);
        QCOMPARE(AbsoluteLinks(html, QUrl(page)), expected);
    }

    void storedExtension_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("ext");
        // The type gives the extension when the address has none and the content is empty.
        QTest::newRow("host only") << "http://example.com/pic" << "image/jpeg" << QByteArray() << "jpg";
        QTest::newRow("no path") << "http://example.com" << "image/png" << QByteArray() << "png";
        // The path's own extension comes before the type, even a script's.
        QTest::newRow("query") << "http://x/pic.php?id=3" << "image/gif" << QByteArray() << "php";
        QTest::newRow("case kept") << "http://x/A.JPG" << "" << QByteArray() << "JPG";
        // Only the last path segment counts; "c" has none and there is no type, so the result is
        // empty.
        QTest::newRow("folder with a point") << "http://x/a.b/c" << "" << QByteArray() << "";
        // The decoded "j g" is not taken as an extension, so the type gives gif.
        QTest::newRow("blank in the extension") << "http://x/a.j%20g" << "image/gif" << QByteArray() << "gif";
        // A type that is not a picture gives none.
        QTest::newRow("unknown type") << "http://x/p" << "text/html" << QByteArray() << "";
        // What the file is counts first.
        QTest::newRow("no extension, no type, a JPEG") << "http://x/p" << "" << QByteArray("\xFF\xD8\xFF\xE0..JFIF") << "jpg";
        QTest::newRow("a gif address redirected to a JPEG") << "http://x/a.gif" << "image/gif"
                                                             << QByteArray("\xFF\xD8\xFF\xDB") << "jpg";
        QTest::newRow("png") << "http://x/p.php" << "" << QByteArray("\x89PNG\r\n\x1A\n....") << "png";
        QTest::newRow("gif") << "http://x/p" << "" << QByteArray("GIF89a...") << "gif";
        // An explicit length of 16, since the literal holds NUL bytes that would otherwise end it.
        QTest::newRow("webp") << "http://x/p" << "" << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << "webp";
        // RIFF alone is not enough: only a WEBP form gives an extension.
        QTest::newRow("riff that is no picture") << "http://x/p" << "" << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << "";
        // Content that is no picture falls back to the address's extension.
        QTest::newRow("text") << "http://x/p.png" << "" << QByteArray("<html>") << "png";
    }
    void storedExtension()
    {
        QFETCH(QString, url);
        QFETCH(QString, type);
        QFETCH(QByteArray, content);
        QFETCH(QString, ext);
        QCOMPARE(StoredExtension(QUrl(url), type, content), ext);
    }

    void srcFilesAreCopiedFromThePagesOwnFolderOnly()
    {
        TestHome home;
        home.createCurrentProject("P");
        QTemporaryDir outside;
        const QString base = outside.path() + "/docs";
        writeFile(base + "/images/a.gif", "A");
        writeFile(base + "/images/ba.gif", "BA");
        writeFile(base + "/Pics/Upper.GIF", "UP");
        writeFile(base + "/my pic.png", "SPACE");
        writeFile(outside.path() + "/secret.gif", "SECRET");
        // The names differ from the files in letter case, percent-encoding and quoting. Also
        // present are a missing file, a path leaving the folder, a root path, a web address and a
        // style sheet link.
        const QString html = "<img src=\"images/a.gif\"><img SRC='images/ba.gif'><img src=pics/upper.gif>"
                             "<img src=\"my%20pic.png\"><img src=\"images/none.gif\"><img src=\"../secret.gif\">"
                             "<img src=\"/etc/x.gif\"><img src=\"http://x/y.gif\"><link href=\"s.css\">";
        // The folder is passed with its trailing slash.
        const QString out = CopySrcFiles(html, base + "/");

        const QString a = storedNameIn(out, "<img src=\"");
        QCOMPARE(readFile(attachment(a)), QByteArray("A"));
        QVERIFY(a.endsWith(".gif"));
        QCOMPARE(readFile(attachment(storedNameIn(out, a + "\"><img SRC='"))), QByteArray("BA"));
        // "pics/upper.gif" matches "Pics/Upper.GIF" on disk despite the case difference, and its
        // unquoted value gains double quotes.
        QVERIFY(out.contains("<img src=\"" + storedNameIn(out, "'><img src=\"") + "\">"));
        QCOMPARE(readFile(attachment(storedNameIn(out, "'><img src=\""))), QByteArray("UP"));
        // The missing file's reference becomes the full path in the page's folder, right after the
        // stored "my pic.png".
        QVERIFY(out.contains(QRegularExpression("<img src=\"\\d{17}\\.png\"><img src=\"" + QRegularExpression::escape(base)
                                                + "/images/none.gif\">")));
        // References outside the page's folder, web addresses and the style sheet link stay as
        // written.
        for (const char* kept : {"\"../secret.gif\"", "\"/etc/x.gif\"", "\"http://x/y.gif\"", "\"s.css\""})
            QVERIFY2(out.contains(QString::fromLatin1(kept)), kept);
        // Four copies: a, ba, Upper and "my pic".
        QCOMPARE(QDir(ProjectAttachmentFolder("P")).entryList(QDir::Files).size(), 4);
    }

    void wordOutputIsTidiedAndItsFolderCopied()
    {
        TestHome home;
        home.createCurrentProject("P");
        QTemporaryDir work;
        writeFile(work.path() + "/SimpleHTML.files/image001.jpg", "JPG1");
        writeFile(work.path() + "/SimpleHTML.files/image002.wmz", "WMZ");
        // Word-style output: a meta tag, a file list link, a VML picture and a .wmz picture.
        const QString html = "<meta http-equiv=Content-Type content=\"text/html\"><link rel=File-List href=\"x.xml\">"
                             "<v:imagedata src=\"SimpleHTML.files/image001.jpg\" o:title=\"\"></v:imagedata>"
                             "<img src=\"SimpleHTML.files/image002.wmz\">";
        // The allowed extensions are separated by "|", and wmz is not among them.
        const QString out = CopyWordHtmlFiles(html, "jpg|gif|bmp|png|swf|doc|css", work.path());
        // The VML picture becomes the IMG markup that precedes its stored name here.
        const QString name = storedNameIn(out, "<IMG style='WIDTH:100%; HEIGHT:100%'  src=\"");
        QCOMPARE(readFile(attachment(name)), QByteArray("JPG1"));
        // The VML element is closed with "</IMG>"; the .wmz picture, not allowed, keeps its
        // reference.
        QVERIFY(out.endsWith("</IMG><img src=\"SimpleHTML.files/image002.wmz\">"));
        // The meta tag and the file list link are removed.
        QVERIFY(!out.contains("<meta") && !out.contains("<link"));
    }

    void copyToAttachmentTakesFileAddresses()
    {
        TestHome home;
        home.createCurrentProject("P");
        QTemporaryDir dir;
        writeFile(dir.path() + "/My Pictures/a.gif", "GIF");
        // A fresh stored name with the gif extension.
        const QString name = GetRndFileName("gif");
        // The file URL's "%20" is decoded to find "My Pictures".
        QVERIFY(CopyToAttachment(name, "file://" + dir.path() + "/My%20Pictures/a.gif"));
        QCOMPARE(readFile(attachment(name)), QByteArray("GIF"));
        // A stored file is never replaced, and a name is never a path.
        QVERIFY(!CopyToAttachment(name, dir.path() + "/My Pictures/a.gif"));
        // A target name with "../" is refused.
        QVERIFY(!CopyToAttachment("../x.gif", dir.path() + "/My Pictures/a.gif"));
    }
};

// Creates the application and runs every slot; the .moc include is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_MAIN(TestLocaliser)
#include "tst_localiser.moc"
