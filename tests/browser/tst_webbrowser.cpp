// The embedded browser over the real engine: one executable, since each one
// starts the engine's processes.
#include "SmallFileSystem.h"
#include "TestWait.h"
#include "WindowAnswers.h"
#include "platform/Forms.h"
#include "platform/browser/WebBrowser.h"

#include <QApplication>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QProgressDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QStringEncoder>
#include <QTest>

using namespace vnk;

// Receives the addresses handed to the system browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class TestWebBrowser : public QObject {
    Q_OBJECT

    std::unique_ptr<WebBrowser> m_browser;
    QList<NavigationRequest> m_navs;
    std::function<bool(const NavigationRequest&)> m_cancelIf;
    QList<MsgBoxRequest> m_boxes;

    WebBrowser& b() { return *m_browser; }

    // Writes a document and waits until it is complete.
    quint64 write(const QString& html, const DocumentOptions& options)
    {
        QSignalSpy done(m_browser.get(), &WebBrowser::DocumentComplete);
        const quint64 id = b().writeDocument(html, options);
        if (!waitUntil([&] { return done.count() > 0; }))
            qWarning("document did not complete");
        return id;
    }
    // Waits for one more navigation to reach the handler.
    bool waitNavigations(qsizetype count)
    {
        return waitUntil([&] { return m_navs.size() >= count; });
    }
    // Waits for `count` navigations to addresses holding `marker`.
    bool waitNavigationTo(const QString& marker, qsizetype count = 1)
    {
        return waitUntil([&] {
            return std::count_if(m_navs.begin(), m_navs.end(),
                                 [&](const NavigationRequest& r) { return r.url.contains(marker); }) >= count;
        });
    }
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    int number(const QString& script)
    {
        bool ok = false;
        const int n = b().evaluate(script, &ok).toInt();
        return ok ? n : -1;
    }

    // A page of `sheets` sheets of dense text, each sheet drawn large in a PDF.
    static QString denseSheets(int sheets)
    {
        QString html = QStringLiteral("<html><head><style>@page{margin:10mm} body{margin:0;font-size:9px}"
                                      " div.sheet{height:270mm;overflow:hidden;break-after:page}</style></head><body>");
        quint32 seed = 7;
        for (int sheet = 0; sheet < sheets; ++sheet) {
            html += QStringLiteral("<div class='sheet'>");
            for (int i = 0; i < 4000; ++i) {
                seed = seed * 1103515245u + 12345u;
                html += QChar(0x4e00 + int((seed >> 8) % 2000));
                if (i % 7 == 0)
                    html += QLatin1Char(' ');
            }
            html += QStringLiteral("</div>");
        }
        return html + QStringLiteral("</body></html>");
    }
    // A page printed in three parts of 2, 1 and 1 sheets; "whole" shows when it is not printing.
    static QString pageInParts()
    {
        return QStringLiteral(
            "<html><head><style>@page{margin:10mm} body{margin:0}"
            " div.sheet{height:250mm;break-after:page;print-color-adjust:exact;-webkit-print-color-adjust:exact}"
            "</style></head><body><p id='whole'>whole</p><script>"
            "var colours=['#ff0000','#00ff00','#0000ff'], pages=[2,1,1];"
            "function printParts(){return 3;}"
            "function printPart(k){"
            " if(k===window.hangAt){for(;;){}}"
            " if(k<0){document.body.firstElementChild.outerHTML=\"<p id='whole'>whole</p>\";return;}"
            " var h='';for(var i=0;i<pages[k];++i)h+=\"<div class='sheet' style='background:\"+colours[k]+\"'></div>\";"
            " document.body.firstElementChild.outerHTML='<div>'+h+'</div>';}"
            "</script></body></html>");
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        m_browser = std::make_unique<WebBrowser>();
        m_browser->resize(800, 600);
        m_browser->show();
        m_navs.clear();
        m_boxes.clear();
        m_cancelIf = [](const NavigationRequest&) { return false; };
        connect(m_browser.get(), &WebBrowser::BeforeNavigate2, this,
                [this](const NavigationRequest& r, bool& cancel) {
                    m_navs.append(r);
                    cancel = m_cancelIf(r);
                });
        setMsgBoxHandler([this](const MsgBoxRequest& r) {
            m_boxes.append(r);
            return int(vbOK);
        });
    }
    void cleanup()
    {
        m_browser.reset();
        setMsgBoxHandler({});
    }

    void policyMetaPlacement_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">";
        QTest::newRow("plain") << QByteArray("<html><body>x") << meta + "<html><body>x";
        QTest::newRow("doctype") << QByteArray("  <!DOCTYPE html>\n<html>") << "  <!DOCTYPE html>" + meta + "\n<html>";
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF<!doctype html><p>") << "\xEF\xBB\xBF<!doctype html>" + meta + "<p>";
        QTest::newRow("gbk bytes") << QByteArray("<p>\xD6\xD0</p>") << meta + "<p>\xD6\xD0</p>";
        QTest::newRow("utf-16") << QByteArray("\xFF\xFE<\0p\0>\0", 8) << "\xEF\xBB\xBF" + meta + "<p>";
        // The doctype is looked for near the start: a character cut in two
        // there must not hide it.
        const QString head = QStringLiteral("<!doctype html>");
        const QString tail = QString(4095 - head.size(), QLatin1Char('a')) + QStringLiteral("\U0001F600<p>");
        QTest::newRow("utf-16, a pair cut where the search stops")
            << QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE).encode(head + tail)
            << "\xEF\xBB\xBF" + head.toUtf8() + meta + tail.toUtf8();
    }
    void policyMetaPlacement()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        QCOMPARE(withPolicyMeta(input, QStringLiteral("script-src 'none'")), expected);
        QCOMPARE(withPolicyMeta(input, QString()), input);   // a program page is served as written
    }

    void largeDocumentFromMemory()
    {
        // Far past the 2 MB that a data: address allows.
        QString html = QStringLiteral("<html><head><meta http-equiv='Content-Type' content='text/html; charset=gb2312'>"
                                      "</head><body><p id='first'>知识库 first</p>");
        const QString line = QStringLiteral("<p>中文与 English text 混排的一行，用来把文档撑大。0123456789</p>\n");
        const qsizetype lineBytes = line.toUtf8().size();
        for (qsizetype bytes = html.toUtf8().size(); bytes < 5 * 1024 * 1024; bytes += lineBytes)
            html += line;
        html += QStringLiteral("<p id='last'>最后一行</p></body></html>");
        QSignalSpy done(m_browser.get(), &WebBrowser::DocumentComplete);
        const quint64 id = b().writeDocument(html, DocumentOptions::recordPage());
        // Read at once: the call waits for the document.
        QCOMPARE(b().elementValue("last"), QStringLiteral("最后一行"));
        QCOMPARE(b().elementValue("first"), QStringLiteral("知识库 first"));
        QVERIFY(waitUntil([&] { return done.count() == 1; }));   // raised once the read has its answer
        QCOMPARE(b().currentDocumentId(), id);
        QVERIFY(b().documentHtml().toUtf8().size() > 5 * 1024 * 1024);
    }

    // Kills the page's process; true once the page shows `value` again in a new one.
    bool killPageAndSeeItBack(const QString& value)
    {
        const qint64 pid = b().page()->renderProcessPid();
        if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
            return false;
        return waitUntil([&] {
            const qint64 now = b().page()->renderProcessPid();
            return now > 0 && now != pid && b().elementValue("p") == value;
        });
    }

    // The page's process dies: the page shows again once; a second death
    // of the same page is told, and nothing loads it again.
    void pageComesBackWhenItsProcessDies()
    {
        QList<QUrl> lost;
        bool tellItself = false;
        connect(m_browser.get(), &WebBrowser::pageProcessLost, this, [&](const QUrl& url, bool& told) {
            lost.append(url);
            told = tellItself;
        });
        b().writeDocument(QStringLiteral("<html><body><p id='p'>还在</p></body></html>"), DocumentOptions::recordPage());
        QCOMPARE(b().elementValue("p"), QStringLiteral("还在"));
        const QUrl shown = b().url();
        QVERIFY(killPageAndSeeItBack(QStringLiteral("还在")));
        QVERIFY(lost.isEmpty());
        QVERIFY(m_boxes.isEmpty());

        const quint64 loads = b().loadsStarted();
        const qint64 pid = b().page()->renderProcessPid();
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        QVERIFY(waitUntil([&] { return !m_boxes.isEmpty(); }));
        QCOMPARE(lost, QList<QUrl>{shown});
        QVERIFY2(m_boxes[0].prompt.startsWith(QStringLiteral("无法显示页面")), qPrintable(m_boxes[0].prompt));
        QCOMPARE(b().loadsStarted(), loads);
        QVERIFY(b().isDocumentComplete());
        // A wait on the lost page ends at once, without an answer.
        bool ok = true;
        b().evaluate(QStringLiteral("1"), &ok);
        QVERIFY(!ok);

        // Another page is shown again once too; a handler may tell the loss itself.
        tellItself = true;
        b().writeDocument(QStringLiteral("<html><body><p id='p'>新的</p></body></html>"), DocumentOptions::recordPage());
        QVERIFY(waitUntil([&] { return b().elementValue("p") == QStringLiteral("新的"); }));
        QVERIFY(killPageAndSeeItBack(QStringLiteral("新的")));
        QVERIFY(::kill(pid_t(b().page()->renderProcessPid()), SIGKILL) == 0);
        QVERIFY(waitUntil([&] { return lost.size() == 2; }));
        QCOMPARE(m_boxes.size(), 1);
    }

    // A page whose load does not end (a server that never answers): a call
    // on it shows the box of a wait, whose 取消 ends the call as the user's stop.
    void aWaitOnALoadingPageStopsFromItsBox()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        b().navigate(QUrl(QStringLiteral("http://127.0.0.1:%1/page.htm").arg(silent.serverPort())));
        QVERIFY(waitUntil([&] { return silent.hasPendingConnections(); }));
        bool clicked = false;
        whenJobBoxShows(m_browser.get(), QStringLiteral("frmPageWaitProgress"), [&](QProgressDialog* box) {
            auto* cancel = box->findChild<QPushButton*>();
            QVERIFY(cancel && cancel->text() == QStringLiteral("取消"));
            clicked = true;
            systemClick(cancel);
        });
        bool ok = true;
        b().evaluate(QStringLiteral("1"), &ok);
        QVERIFY(clicked);
        QVERIFY(!ok);
        QVERIFY(b().lastCallStopped());
        auto* box = m_browser->findChild<QProgressDialog*>(QStringLiteral("frmPageWaitProgress"));
        QVERIFY(!box || !box->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        // The browser goes on: another page answers.
        write(QStringLiteral("<html><body><p id='p'>好</p></body></html>"), DocumentOptions::recordPage());
        QCOMPARE(b().elementValue("p"), QStringLiteral("好"));
        QVERIFY(!b().lastCallStopped());
    }

    // A page naming a named pipe (or a device) by a file address: the pipe
    // is not read, the load ends, the picture after it shows.
    void fileAddressesReadOnlyRegularFiles()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QImage picture(7, 5, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("after.png"))));
        const QString html = QStringLiteral("<html><body><p id='p'>有</p><img src='%1'><img src='/dev/zero'>"
                                            "<img id='after' src='%2'></body></html>")
                                 .arg(QUrl::fromLocalFile(pipe).toString(),
                                      QUrl::fromLocalFile(dir.filePath(QStringLiteral("after.png"))).toString());
        QSignalSpy done(m_browser.get(), &WebBrowser::DocumentComplete);
        b().writeDocument(html, DocumentOptions::recordPage());
        QVERIFY(waitUntil([&] { return done.count() > 0; }));
        QCOMPARE(number(QStringLiteral("document.getElementById('after').naturalWidth")), 7);
        // Whatever happened, no reader is left waiting on the pipe.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        const int why = errno;
        if (fd >= 0)
            ::close(fd);
        QVERIFY2(fd < 0 && why == ENXIO, "something opened the pipe");
    }

    void readAndSetFields()
    {
        write(QStringLiteral(
                  "<html><body><form name='myform'>"
                  "<input id='name' value='旧值'><input type='checkbox' id='chk' checked>"
                  "<input type='hidden' name='hid' value='h'>"
                  "<textarea id='ta'></textarea><select id='sel'><option value='10'>快</option>"
                  "<option value='40'>慢</option></select>"
                  "<input type='radio' name='searchfield' value='title' checked>"
                  "<input type='radio' name='searchfield' value='content'></form>"
                  "<div id='box'><b>粗</b></div>"
                  "<script>function add(a,b){return a+b;} function echo(s){return '['+s+']';}</script>"
                  "</body></html>"),
              DocumentOptions::programPage());

        // Values that would break a script if pasted between quotes.
        const QStringList values = {QStringLiteral("plain"), QStringLiteral("它's \"quoted\""),
                                    QStringLiteral("back\\slash\\"), QStringLiteral("line\nbreak\r\n"),
                                    QStringLiteral("</script><script>x()</script>"), QStringLiteral("${x}`tick`"),
                                    QStringLiteral("\u2028sep\u2029"), QString()};
        for (const QString& v : values) {
            QVERIFY(b().setElementValue("name", v));
            QCOMPARE(b().elementValue("name"), QString(v).remove('\r').remove('\n'));   // one-line field
            QVERIFY(b().setElementValue("ta", v));
            QCOMPARE(b().elementValue("ta"), QString(v).replace("\r\n", "\n"));
        }
        QCOMPARE(b().elementValue("hid"), QStringLiteral("h"));   // by name
        QVERIFY(!b().setElementValue("nosuch", "x"));
        QCOMPARE(b().elementValue("nosuch"), QString());

        QVERIFY(b().elementChecked("chk"));
        QVERIFY(b().setElementChecked("chk", false));
        QVERIFY(!b().elementChecked("chk"));
        QCOMPARE(b().checkedValue("searchfield"), QStringLiteral("title"));

        // Several fields in one call, and one write for several.
        QVERIFY(b().writeElements({{"sel", "40"}, {"chk", true}, {"name", "新值"}}));
        QVERIFY(!b().writeElements({{"name", "x"}, {"missing", "y"}}));
        const auto read = b().readElements({"sel", "chk", "name", "box", "missing"});
        QCOMPARE(read["sel"].value, QStringLiteral("40"));
        QCOMPARE(read["sel"].tag, QStringLiteral("SELECT"));
        QVERIFY(read["chk"].checked);
        QCOMPARE(read["chk"].type, QStringLiteral("checkbox"));
        QCOMPARE(read["name"].value, QStringLiteral("x"));
        QCOMPARE(read["box"].value, QStringLiteral("粗"));
        QVERIFY(!read["missing"].found);

        QCOMPARE(b().innerHtml("box"), QStringLiteral("<b>粗</b>"));
        QVERIFY(b().setInnerHtml("box", QStringLiteral("约有 <B>3</B> 项'\"")));
        QCOMPARE(b().innerHtml("box"), QStringLiteral("约有 <b>3</b> 项'\""));
        QVERIFY(b().setElementStyle("box", "background-color", "rgb(1, 2, 3)"));
        QCOMPARE(b().evaluate("document.getElementById('box').style.backgroundColor").toString(),
                 QStringLiteral("rgb(1, 2, 3)"));

        bool ok = false;
        QCOMPARE(b().callFunction("add", {2, 3}, &ok).toInt(), 5);
        QVERIFY(ok);
        QCOMPARE(b().callFunction("echo", {QStringLiteral("'); alert('x")}).toString(),
                 QStringLiteral("['); alert('x]"));
        b().callFunction("nosuch", {}, &ok);
        QVERIFY(!ok);
        QVERIFY(m_boxes.isEmpty());
    }

    void clickElement()
    {
        write(QStringLiteral("<html><body><input id='out' value=''>"
                             "<button id='go' onclick=\"document.getElementById('out').value='clicked';"
                             "alert('两次输入的密码不一致！')\">go</button></body></html>"),
              DocumentOptions::programPage());
        QVERIFY(b().clickElement("go"));
        QCOMPARE(b().elementValue("out"), QStringLiteral("clicked"));
        // The page's alert comes up as the program's message box.
        QVERIFY(waitUntil([&] { return m_boxes.size() == 1; }));
        QCOMPARE(m_boxes[0].prompt, QStringLiteral("两次输入的密码不一致！"));
        QVERIFY(!b().clickElement("missing"));
    }

    void navigationsReachTheHandler()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("page2.htm"), "<html><body><p id='p'>second page</p></body></html>"));
        const quint64 id = write(QStringLiteral("<html><body><input id='q' value='问'>"
                                                "<a id='cmd' href='%SEARCH%'>search</a>"
                                                "<a id='next' href='page2.htm'>next</a>"
                                                "<a id='blank' href='%SAVE%' target='_blank'>new</a>"
                                                "<button id='open' onclick=\"window.open('%SAVECONFIG%')\">o</button>"
                                                "</body></html>"),
                                 DocumentOptions::programPage(dir.path()));

        // A cancelled command address: the handler runs outside the engine's
        // callback, so it can read the page; the page stays.
        QString readInHandler;
        m_cancelIf = [&](const NavigationRequest& r) {
            if (!r.url.contains("%SEARCH%") && !r.url.contains("%SAVE"))
                return false;
            readInHandler = b().elementValue("q");
            return true;
        };
        QVERIFY(b().clickElement("cmd"));
        QVERIFY(waitNavigations(1));
        QVERIFY2(m_navs[0].url.endsWith("/%SEARCH%"), qPrintable(m_navs[0].url));
        QVERIFY(m_navs[0].rawUrl.toString(QUrl::FullyEncoded).contains("%25SEARCH%25"));
        QVERIFY(m_navs[0].trusted);
        QVERIFY(m_navs[0].userAction);
        QVERIFY(!m_navs[0].newWindow);
        QCOMPARE(m_navs[0].sourceDocument, id);
        QCOMPARE(readInHandler, QStringLiteral("问"));
        QCOMPARE(b().currentDocumentId(), id);
        QCOMPARE(b().elementValue("q"), QStringLiteral("问"));

        // Links with a target and window.open are caught the same way.
        QVERIFY(b().clickElement("blank"));
        QVERIFY(waitNavigations(2));
        QVERIFY(m_navs[1].newWindow);
        QVERIFY(m_navs[1].url.endsWith("/%SAVE%"));
        QVERIFY(m_navs[1].trusted);
        QVERIFY(b().clickElement("open"));
        QVERIFY(waitNavigations(3));
        QVERIFY(m_navs[2].newWindow);
        QVERIFY(m_navs[2].url.endsWith("/%SAVECONFIG%"));
        QVERIFY(m_navs[2].trusted);
        QCOMPARE(b().currentDocumentId(), id);

        // Not cancelled: a page of the base folder loads here.
        QSignalSpy done(m_browser.get(), &WebBrowser::DocumentComplete);
        QVERIFY(b().clickElement("next"));
        QVERIFY(waitUntil([&] { return done.count() > 0; }));
        QVERIFY(m_navs.size() == 4);
        QCOMPARE(b().elementValue("p"), QStringLiteral("second page"));
        QVERIFY(b().url().toString().endsWith("page2.htm"));
    }

    void commandFromForeignPageIsNotTrusted()
    {
        const QString links = QStringLiteral("<html><body><a id='cmd' href='%SEARCH%'>x</a>"
                                             "<a id='blank' href='%SEARCH%' target='_blank'>y</a></body></html>");
        m_cancelIf = [](const NavigationRequest&) { return true; };

        // The program's trusted page, then a record page written after it.
        write(links, DocumentOptions::programPage());
        QVERIFY(b().clickElement("cmd"));
        QVERIFY(waitNavigations(1));
        QVERIFY(m_navs[0].trusted);

        const quint64 record = write(links, DocumentOptions::recordPage());
        QVERIFY(b().clickElement("cmd"));
        QVERIFY(b().clickElement("blank"));
        QVERIFY(waitNavigations(3));
        for (int i : {1, 2}) {
            QVERIFY2(m_navs[i].url.contains("%SEARCH%"), qPrintable(m_navs[i].url));
            QVERIFY(!m_navs[i].trusted);
            QCOMPARE(m_navs[i].sourceDocument, record);
        }

        // A page loaded from a file is nobody's command page either.
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("links.htm"), links.toUtf8()));
        QSignalSpy done(m_browser.get(), &WebBrowser::DocumentComplete);
        b().navigate(dir.filePath("links.htm"));
        QVERIFY(waitUntil([&] { return done.count() > 0; }));
        QVERIFY(b().clickElement("cmd"));
        QVERIFY(waitNavigations(4));
        QVERIFY(!m_navs[3].trusted);
        QCOMPARE(m_navs[3].sourceDocument, quint64(0));
        QVERIFY(m_navs[3].url.contains("%SEARCH%"));
    }

    void recordScriptDoesNotRun()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("att.htm"), "<html><body><script>top.attRan=1;document.title='ran'</script>"
                                                   "<p id='a'>attachment</p></body></html>"));
        QVERIFY(writeFile(dir.filePath("pic.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                                                   "<script>window.svgRan=1</script><rect width='10' height='10'/></svg>"));
        const QString body = QStringLiteral(
            "<html><body onload='window.onloadRan=1'><script>window.inlineRan=1</script>"
            "<img src='nothing.png' onerror='window.onerrorRan=1'>"
            "<a id='js' href='javascript:window.linkRan=1'>js</a>"
            "<iframe src='att.htm'></iframe><a id='att' href='att.htm'>att</a>"
            "<script nonce='NONCE1'>window.nonceRan=1</script><a id='mark' href='%MARK%'>m</a></body></html>");
        const QString probe = QStringLiteral(
            "[window.inlineRan,window.onloadRan,window.onerrorRan,window.linkRan,window.attRan,window.nonceRan]"
            ".map(function(v){return v?1:0}).join('')");

        // The same text as a program page runs all of it (proof that the probe
        // sees script running).
        write(body, DocumentOptions::programPage(dir.path()));
        QVERIFY(b().clickElement("js"));
        QVERIFY(waitUntil([&] { return b().evaluate(probe).toString() == QStringLiteral("111111"); }));

        // A link clicked after the script link is handled after it: once its
        // navigation arrives, the script link has had its chance.
        m_cancelIf = [](const NavigationRequest& r) { return r.url.contains(QLatin1String("%MARK%")); };
        write(body, DocumentOptions::recordPage(dir.path()));
        QVERIFY(b().clickElement("js"));
        QVERIFY(b().clickElement("mark"));
        QVERIFY(waitNavigationTo(QStringLiteral("%MARK%"), 1));
        QCOMPARE(b().evaluate(probe).toString(), QStringLiteral("000000"));

        // Only the script that carries the document's nonce.
        DocumentOptions nonce{dir.path(), false, ScriptPolicy::Nonce, QStringLiteral("NONCE1")};
        write(body, nonce);
        QVERIFY(b().clickElement("js"));
        QVERIFY(b().clickElement("mark"));
        QVERIFY(waitNavigationTo(QStringLiteral("%MARK%"), 2));
        QCOMPARE(b().evaluate(probe).toString(), QStringLiteral("000001"));

        // An HTML file of the base folder opened from a record runs no script.
        write(body, DocumentOptions::recordPage(dir.path()));
        QSignalSpy done(m_browser.get(), &WebBrowser::DocumentComplete);
        QVERIFY(b().clickElement("att"));
        QVERIFY(waitUntil([&] { return done.count() > 0; }));
        QCOMPARE(b().elementValue("a"), QStringLiteral("attachment"));
        QCOMPARE(b().evaluate("window.attRan ? 1 : 0").toInt(), 0);
        QVERIFY(b().title() != QStringLiteral("ran"));

        // So does an SVG picture opened as a page; as a picture it still shows.
        write(QStringLiteral("<html><body><img id='i' src='pic.svg'><a id='svg' href='pic.svg'>s</a></body></html>"),
              DocumentOptions::recordPage(dir.path()));
        QCOMPARE(number("document.getElementById('i').naturalWidth"), 10);
        done.clear();
        QVERIFY(b().clickElement("svg"));
        QVERIFY(waitUntil([&] { return done.count() > 0; }));
        QCOMPARE(b().evaluate("window.svgRan ? 1 : 0").toInt(), 0);
    }

    void relativePictureResolves()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("base/Sub"));
        const QString base = root.filePath("base");
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(base + "/pic.png"));
        QVERIFY(img.scaled(20, 10).save(base + "/Sub/Pic2.PNG"));
        QVERIFY(img.scaled(12, 12).save(root.filePath("outside.png")));
        QVERIFY(QFile::link(root.filePath("outside.png"), base + "/link.png"));
        const QString absolute = QUrl::fromLocalFile(root.filePath("outside.png")).toString();

        write(QStringLiteral("<html><body><img id='a' src='pic.png'><img id='b' src='sub/pic2.png'>"
                             "<img id='c' src='../outside.png'><img id='d' src='link.png'>"
                             "<img id='e' src='%1'><img id='f' src='%2'></body></html>")
                  .arg(absolute, QString("..%2Foutside.png")),
              DocumentOptions::recordPage(base));
        const auto width = [this](const char* id) {
            return number(QStringLiteral("document.getElementById('%1').naturalWidth").arg(id));
        };
        QCOMPARE(width("a"), 40);
        QCOMPARE(width("b"), 20);   // found without regard to letter case
        QCOMPARE(width("c"), 0);    // outside the base folder
        QCOMPARE(width("d"), 0);    // a link leading out of it
        QCOMPARE(width("e"), 12);   // a file:// address
        QCOMPARE(width("f"), 0);
    }

    void externalAddressesOpenOnlyOnClick()
    {
        UrlCatcher catcher;
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        const quint64 id = write(QStringLiteral("<html><body><a id='web' href='http://example.com/a%20b?x=1'>w</a>"
                                                "<a id='sec' href='https://example.com/' target='_blank'>s</a>"
                                                "<a id='mail' href='mailto:a@example.com'>m</a>"
                                                "<a id='mark' href='%MARK%'>k</a></body></html>"),
                                 DocumentOptions::recordPage());
        m_cancelIf = [](const NavigationRequest& r) { return r.url.contains(QLatin1String("%MARK%")); };
        QVERIFY(b().clickElement("web"));
        QVERIFY(b().clickElement("sec"));
        QVERIFY(b().clickElement("mail"));
        QVERIFY(b().clickElement("mark"));
        QVERIFY(waitUntil([&] { return catcher.urls.size() == 2; }));
        // The mail link was handled before the last link: it opened nothing.
        QVERIFY(waitNavigationTo(QStringLiteral("%MARK%")));
        QCOMPARE(catcher.urls.size(), 2);
        QCOMPARE(catcher.urls[0], QUrl("http://example.com/a%20b?x=1"));
        QCOMPARE(catcher.urls[1], QUrl("https://example.com/"));
        QCOMPARE(m_navs[0].url, QStringLiteral("http://example.com/a b?x=1"));
        QCOMPARE(b().currentDocumentId(), id);

        // A page that sends itself away opens nothing: the decision is made
        // as the navigation is handled.
        m_navs.clear();
        write(QStringLiteral("<html><head><meta http-equiv='refresh' content='0;url=http://example.com/r'>"
                             "</head><body>r</body></html>"),
              DocumentOptions::recordPage());
        QVERIFY(waitNavigationTo(QStringLiteral("example.com/r")));
        QVERIFY(!m_navs.last().userAction);
        QCOMPARE(catcher.urls.size(), 2);
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    void synchronousCallsWaitAndGuard()
    {
        // Work asked for while the document loads runs on the new document.
        b().writeDocument("<html><body><input id='x' value='one'></body></html>", DocumentOptions::programPage());
        b().writeDocument("<html><body><input id='x' value='two'></body></html>", DocumentOptions::programPage());
        QVERIFY(!b().isDocumentComplete());
        QString seen;
        b().whenComplete([&] { seen = QStringLiteral("queued"); });
        QCOMPARE(b().elementValue("x"), QStringLiteral("two"));
        QCOMPARE(seen, QStringLiteral("queued"));

        // A script that does not answer within a limit the caller set; a
        // call from inside the wait is refused.
        b().setScriptTimeout(300);
        bool innerOk = true;
        QTimer::singleShot(50, this, [&] { b().evaluate("1", &innerOk); });
        bool ok = true;
        const QVariant value = b().evaluate("var t=Date.now();while(Date.now()-t<3000){};1", &ok);
        QVERIFY(!ok);                 // a time-out is a failure, never an answer
        QVERIFY(!value.isValid());
        QVERIFY(!innerOk);
        b().setScriptTimeout(0);
        QCOMPARE(b().evaluate("1+1", &ok).toInt(), 2);
        QVERIFY(ok);
    }

    // A page that is slow to answer (its script asks for a file until the
    // file says "go"): the call shows the busy pointer, the window paints,
    // and a click meanwhile is dropped, never replayed afterwards.
    void slowAnswerKeepsTheWindowPaintingAndDropsClicks()
    {
        QTemporaryDir dir;
        const QString flag = dir.filePath(QStringLiteral("flag.txt"));
        QVERIFY(writeFile(flag, "wait"));
        CountingButton other;
        QVERIFY(other.exposed());
        write(QStringLiteral("<html><body><input id='x' value='v'></body></html>"), DocumentOptions::programPage(dir.path()));

        bool busy = false;
        bool paintedMeanwhile = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            const QCursor* pointer = QApplication::overrideCursor();
            if (!pointer || pointer->shape() != Qt::WaitCursor)
                return;
            watch.stop();
            busy = true;
            systemClick(&other);
            paintedMeanwhile = paintsNow(&other);
            writeFile(flag, "go");
        });
        watch.start();
        bool ok = false;
        const QVariant answer = b().evaluate(
            QStringLiteral("(function(){for(;;){var x=new XMLHttpRequest();x.open('GET','flag.txt',false);x.send();"
                           "if(x.responseText.indexOf('go')>=0)return document.getElementById('x').value;}})()"),
            &ok);
        QVERIFY(ok);
        QCOMPARE(answer.toString(), QStringLiteral("v"));
        QVERIFY(busy);
        QVERIFY(paintedMeanwhile);
        QVERIFY(!QApplication::overrideCursor());
        QCoreApplication::processEvents();
        QCOMPARE(other.clicks, 0);
    }

    void navigateToLocalFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("帮助 文件"));
        const QString path = dir.filePath("帮助 文件/help.htm");
        QVERIFY(writeFile(path, "<html><body><p id='h'>help</p></body></html>"));
        QSignalSpy done(m_browser.get(), &WebBrowser::DocumentComplete);
        b().navigate(path);
        QCOMPARE(b().elementValue("h"), QStringLiteral("help"));
        QVERIFY(waitUntil([&] { return done.count() == 1; }));   // raised once the read has its answer
        QCOMPARE(b().currentDocumentId(), quint64(0));
    }

    void printSaveAndCopy()
    {
        write(QStringLiteral("<html><head><title>T</title></head><body><p>打印 PRINTMARK</p></body></html>"),
              DocumentOptions::recordPage());
        QTemporaryDir dir;
        QSignalSpy printed(m_browser.get(), &WebBrowser::printEnded);
        QVERIFY(b().printToFile(dir.filePath("out.pdf")));
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        QCOMPARE(printed.first().first().toBool(), true);
        QFile pdf(dir.filePath("out.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");

        QSignalSpy saved(m_browser.get(), &WebBrowser::saveFinished);
        QVERIFY(b().saveTo(dir.filePath("saved.mht"), QWebEngineDownloadRequest::MimeHtmlSaveFormat));
        QVERIFY(waitUntil([&] { return saved.count() > 0; }));
        QCOMPARE(saved.first().at(0).toBool(), true);
        QFile mht(dir.filePath("saved.mht"));
        QVERIFY(mht.open(QIODevice::ReadOnly));
        QVERIFY(mht.readAll().contains("PRINTMARK"));

        // The preview paints through the same printer path, synchronously.
        int pages = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            auto* widget = dialog ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
            if (widget && widget->pageCount() > 0)
                pages = widget->pageCount();
            if (dialog && pages > 0)
                dialog->reject();
        });
        poll.start(100);
        b().printPreview();
        poll.stop();
        QCOMPARE(pages, 1);

        QApplication::clipboard()->clear();
        b().selectAll();
        b().copy();
        QVERIFY(waitUntil([] { return QApplication::clipboard()->text().contains(QStringLiteral("打印 PRINTMARK")); }));
    }

    // A page that prints in parts is printed part by part, in order, each
    // part's pages drawn on the printer; the page is shown whole again after.
    // A stop ends the job after the sheet being drawn, and tells no failure.
    void printInParts()
    {
        // Part k fills `pages[k]` sheets with its colour.
        write(QStringLiteral(
                  "<html><head><style>@page{margin:10mm} body{margin:0}"
                  " div.sheet{height:250mm;break-after:page;print-color-adjust:exact;-webkit-print-color-adjust:exact}"
                  "</style></head><body><p id='whole'>whole</p><script>"
                  "var colours=['#ff0000','#00ff00','#0000ff'], pages=[1,2,1];"
                  "function printParts(){return 3;}"
                  "function printPart(k){"
                  " if(k<0){document.body.firstElementChild.outerHTML=\"<p id='whole'>whole</p>\";return;}"
                  " var h='';for(var i=0;i<pages[k];++i)h+=\"<div class='sheet' style='background:\"+colours[k]+\"'></div>\";"
                  " document.body.firstElementChild.outerHTML='<div>'+h+'</div>';}"
                  "</script></body></html>"),
              DocumentOptions::programPage());
        QTemporaryDir dir;
        QSignalSpy printed(m_browser.get(), &WebBrowser::printEnded);
        QSignalSpy progress(m_browser.get(), &WebBrowser::printProgress);
        QVERIFY(b().printToFile(dir.filePath("parts.pdf")));
        QVERIFY(!b().printToFile(dir.filePath("second.pdf")));   // one print at a time
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        QCOMPARE(printed.first().first().toBool(), true);
        QVERIFY(!QFileInfo::exists(dir.filePath("second.pdf")));
        QCOMPARE(progress.last().at(1).toInt(), 3);
        QPdfDocument pdf;
        QCOMPARE(pdf.load(dir.filePath("parts.pdf")), QPdfDocument::Error::None);
        const QList<QRgb> expected = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
        QCOMPARE(pdf.pageCount(), int(expected.size()));
        for (int page = 0; page < pdf.pageCount(); ++page) {
            const QImage sheet = pdf.render(page, QSize(100, 141));
            const QRgb centre = sheet.pixel(50, 70);
            QVERIFY2(qAbs(qRed(centre) - qRed(expected[page])) < 40 && qAbs(qGreen(centre) - qGreen(expected[page])) < 40
                         && qAbs(qBlue(centre) - qBlue(expected[page])) < 40,
                     qPrintable(QStringLiteral("page %1: %2").arg(page).arg(centre, 8, 16)));
        }
        QVERIFY(waitUntil([&] { return b().elementValue("whole") == QStringLiteral("whole"); }));

        // Stopped at its first sheet: the file holds the sheets drawn so far.
        m_boxes.clear();
        printed.clear();
        connect(m_browser.get(), &WebBrowser::printProgress, this, [&](int, int, int sheets) {
            if (sheets == 1)
                b().stopPrint();
        });
        QVERIFY(b().printToFile(dir.filePath("stopped.pdf")));
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        QCOMPARE(printed.first().first().toBool(), false);
        QVERIFY(b().lastPrintStopped());
        QPdfDocument stopped;
        QCOMPARE(stopped.load(dir.filePath("stopped.pdf")), QPdfDocument::Error::None);
        QCOMPARE(stopped.pageCount(), 1);
        QVERIFY(waitUntil([&] { return b().elementValue("whole") == QStringLiteral("whole"); }));
        QCoreApplication::processEvents();
        QVERIFY(m_boxes.isEmpty());
    }

    // A print whose file cannot be written says so, in words, and leaves no
    // file (nor its work file); it stops at the sheet that failed. The next
    // print, elsewhere, writes its whole PDF: one failure spoils nothing.
    void printWhoseFileCannotBeWritten_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("disk full after a sheet") << true;
        QTest::newRow("read-only") << false;
    }
    void printWhoseFileCannotBeWritten()
    {
        QFETCH(bool, full);
        write(denseSheets(4), DocumentOptions::recordPage());
        QTemporaryDir dir;
        QSignalSpy printed(m_browser.get(), &WebBrowser::printEnded);
        // The room one sheet takes, measured: the small disk holds one and a half.
        b().printer()->setPageRanges(QPageRanges());
        QVERIFY(b().printToFile(dir.filePath("one.pdf")));
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        QVERIFY(printed[0][0].toBool());
        const qint64 whole = QFileInfo(dir.filePath("one.pdf")).size();
        QVERIFY(whole > 0);
        SmallFileSystem small(std::max<qint64>(whole * 3 / 8, 64 * 1024),
                              full ? SmallFileSystem::Writable : SmallFileSystem::ReadOnly);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));

        printed.clear();
        int mostSheets = 0;
        QMetaObject::Connection watch = connect(m_browser.get(), &WebBrowser::printProgress, this,
                                                [&](int, int, int sheets) { mostSheets = std::max(mostSheets, sheets); });
        const QString pdf = small.path() + QStringLiteral("/打印.pdf");
        QVERIFY(b().printToFile(pdf));
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        disconnect(watch);
        QCOMPARE(printed[0][0].toBool(), false);
        QVERIFY(!b().lastPrintStopped());
        QVERIFY(waitUntil([&] { return !m_boxes.isEmpty(); }));
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].prompt.startsWith(QStringLiteral("打印失败：无法写入文件")), qPrintable(m_boxes[0].prompt));
        QVERIFY2(m_boxes[0].prompt.contains(full ? QStringLiteral("磁盘空间不足") : QStringLiteral("只读文件系统")),
                 qPrintable(m_boxes[0].prompt));
        QVERIFY(mostSheets < 4);   // it did not count on past the full disk
        QCOMPARE(QDir(small.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QVERIFY(b().lastPrintFile().isEmpty());

        m_boxes.clear();
        printed.clear();
        QVERIFY(b().printToFile(dir.filePath("next.pdf")));
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        QVERIFY(printed[0][0].toBool());
        QCOMPARE(b().lastPrintFile(), dir.filePath("next.pdf"));
        QVERIFY(fileBytes(dir.filePath("next.pdf")).trimmed().endsWith("%%EOF"));
        QPdfDocument next;
        QCOMPARE(next.load(dir.filePath("next.pdf")), QPdfDocument::Error::None);
        QCOMPARE(next.pageCount(), 4);
        QCoreApplication::processEvents();
        QVERIFY(m_boxes.isEmpty());
    }

    // The page's process dies between two parts of a print, twice in a row:
    // the program stays, each print ends with one word, the file keeps the
    // sheets of the part printed before (a PDF that opens), the page shows
    // again, and a print after it is whole. It dies before the page is asked
    // for the next part, or while the page lays it out.
    void pageProcessDiesBetweenParts_data()
    {
        QTest::addColumn<bool>("whileLaidOut");
        QTest::newRow("before the part is asked for") << false;
        QTest::newRow("while the part is laid out") << true;
    }
    void pageProcessDiesBetweenParts()
    {
        QFETCH(bool, whileLaidOut);
        write(pageInParts(), DocumentOptions::programPage());
        QTemporaryDir dir;
        QSignalSpy printed(m_browser.get(), &WebBrowser::printEnded);
        for (int round = 0; round < 2; ++round) {
            m_boxes.clear();
            printed.clear();
            qint64 killed = 0;
            // Killed the moment the second part starts, before the page is asked for it.
            // Laid out: the page keeps busy in the part's layout until its process is killed,
            // after the page was asked for it.
            if (whileLaidOut)
                QCOMPARE(number(QStringLiteral("window.hangAt = 1")), 1);
            QMetaObject::Connection watch = connect(m_browser.get(), &WebBrowser::printProgress, this, [&](int part, int, int) {
                if (part != 1 || killed)
                    return;
                killed = b().page()->renderProcessPid();
                if (whileLaidOut)
                    QTimer::singleShot(0, this, [killed] { ::kill(pid_t(killed), SIGKILL); });
                else
                    ::kill(pid_t(killed), SIGKILL);
            });
            const QString pdf = dir.filePath(QStringLiteral("parts%1.pdf").arg(round));
            QVERIFY(b().printToFile(pdf));
            QVERIFY(waitUntil([&] { return printed.count() > 0; }));
            disconnect(watch);
            QVERIFY(killed > 0);
            QCOMPARE(printed[0][0].toBool(), false);
            QVERIFY(waitUntil([&] { return !m_boxes.isEmpty(); }));
            QVERIFY2(m_boxes[0].prompt.startsWith(QStringLiteral("打印失败：显示页面的进程意外结束。")),
                     qPrintable(m_boxes[0].prompt));
            QVERIFY2(m_boxes[0].prompt.contains(QStringLiteral("只有失败之前打印的 2 页")), qPrintable(m_boxes[0].prompt));
            QPdfDocument kept;
            QCOMPARE(kept.load(pdf), QPdfDocument::Error::None);
            QCOMPARE(kept.pageCount(), 2);
            QVERIFY(waitUntil([&] {
                const qint64 now = b().page()->renderProcessPid();
                return now > 0 && now != killed && b().elementValue("whole") == QStringLiteral("whole");
            }));
            QCOMPARE(m_boxes.size(), 1);
        }
        printed.clear();
        QVERIFY(b().printToFile(dir.filePath("whole.pdf")));
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        QVERIFY(printed[0][0].toBool());
        QPdfDocument whole;
        QCOMPARE(whole.load(dir.filePath("whole.pdf")), QPdfDocument::Error::None);
        QCOMPARE(whole.pageCount(), 4);
        QCOMPARE(m_boxes.size(), 1);
    }

    // The user's range of sheets holds for a page printed in parts; a stop
    // before the first sheet leaves no file.
    void pageRangeAndStopOfAPageInParts()
    {
        write(pageInParts(), DocumentOptions::programPage());
        QTemporaryDir dir;
        QSignalSpy printed(m_browser.get(), &WebBrowser::printEnded);
        QPageRanges ranges;
        ranges.addRange(2, 3);
        b().printer()->setPageRanges(ranges);
        b().printer()->setOutputFormat(QPrinter::PdfFormat);
        b().printer()->setOutputFileName(dir.filePath("range.pdf"));
        b().printWithoutDialog();
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        QVERIFY(printed[0][0].toBool());
        QPdfDocument pdf;
        QCOMPARE(pdf.load(dir.filePath("range.pdf")), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), 2);
        // Sheet 2 is the first part's second (red), sheet 3 the second part's (green).
        const QList<QRgb> expected = {qRgb(255, 0, 0), qRgb(0, 255, 0)};
        for (int page = 0; page < 2; ++page) {
            const QRgb centre = pdf.render(page, QSize(100, 141)).pixel(50, 70);
            QVERIFY2(qAbs(qRed(centre) - qRed(expected[page])) < 40 && qAbs(qGreen(centre) - qGreen(expected[page])) < 40,
                     qPrintable(QStringLiteral("page %1: %2").arg(page).arg(centre, 8, 16)));
        }
        b().printer()->setPageRanges(QPageRanges());

        // Stopped before its first sheet: no file, and no failure told.
        printed.clear();
        b().printer()->setOutputFileName(dir.filePath("none.pdf"));
        b().printWithoutDialog();
        b().stopPrint();
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        QVERIFY(b().lastPrintStopped());
        QCOMPARE(b().lastPrintPages(), 0);
        QVERIFY(b().lastPrintFile().isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("range.pdf")});
        QCoreApplication::processEvents();
        QVERIFY(m_boxes.isEmpty());
    }

    // Printed to a PDF file, the sheets of every part keep their text, for a
    // reader to find and copy, in order, on the paper and margins chosen (A5
    // across, 25 mm at the left).
    void printToAFileKeepsTheTextOnThePaperChosen()
    {
        write(QStringLiteral(
                  "<html><head><style>body{margin:0;font-size:12pt} p{margin:0}</style></head><body>"
                  "<p id='whole'>whole</p><script>"
                  "function printParts(){return 3;}"
                  "function printPart(k){"
                  " if(k<0){document.body.firstElementChild.outerHTML=\"<p id='whole'>whole</p>\";return;}"
                  " document.body.firstElementChild.outerHTML='<div><p>知识库 PART'+k+'A</p>'"
                  "  +(k==1?'<p style=\"break-before:page\">知识库 PART1B</p>':'')+'</div>';}"
                  "</script></body></html>"),
              DocumentOptions::programPage());
        const QPageLayout before = b().printer()->pageLayout();
        b().printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                                 QMarginsF(25, 10, 10, 10), QPageLayout::Millimeter));
        QTemporaryDir dir;
        QSignalSpy printed(m_browser.get(), &WebBrowser::printEnded);
        QVERIFY(b().printToFile(dir.filePath("text.pdf")));
        QVERIFY(waitUntil([&] { return printed.count() > 0; }));
        b().printer()->setPageLayout(before);
        QVERIFY(printed[0][0].toBool());
        QPdfDocument pdf;
        QCOMPARE(pdf.load(dir.filePath("text.pdf")), QPdfDocument::Error::None);
        const QStringList marks = {QStringLiteral("PART0A"), QStringLiteral("PART1A"), QStringLiteral("PART1B"),
                                   QStringLiteral("PART2A")};
        QCOMPARE(pdf.pageCount(), int(marks.size()));
        const QSize across = QPageSize(QPageSize::A5).sizePoints().transposed();
        for (int page = 0; page < pdf.pageCount(); ++page) {
            const QPdfSelection text = pdf.getAllText(page);
            QVERIFY2(text.text().contains(QStringLiteral("知识库")) && text.text().contains(marks[page]),
                     qPrintable(QStringLiteral("sheet %1: %2").arg(page + 1).arg(text.text())));
            const QSizeF paper = pdf.pagePointSize(page);
            QVERIFY2(qAbs(paper.width() - across.width()) < 2 && qAbs(paper.height() - across.height()) < 2,
                     qPrintable(QStringLiteral("sheet %1: %2 x %3 pt").arg(page + 1).arg(paper.width()).arg(paper.height())));
            // 25 mm are 71 points.
            QVERIFY2(text.boundingRectangle().left() > 64 && text.boundingRectangle().left() < 80,
                     qPrintable(QStringLiteral("sheet %1: text from %2 pt").arg(page + 1).arg(text.boundingRectangle().left())));
        }
        QVERIFY(waitUntil([&] { return b().elementValue("whole") == QStringLiteral("whole"); }));
        QCoreApplication::processEvents();
        QVERIFY(m_boxes.isEmpty());
    }

    // The page's process dies again while a read waits on the page: the wait
    // ends at once without an answer, and the loss is told once, after it,
    // never over the wait.
    // A page call sets no time of its own: one that works past the ten
    // seconds calls once had brings its value; one whose page's process is
    // killed under it fails (no empty value taken for an answer), and a call
    // asked right after waits for the page shown again in a new process.
    void pageCallsEndByTheirAnswerOrThePagesDeath()
    {
        b().writeDocument(QStringLiteral("<html><body><p id='p'>久</p></body></html>"), DocumentOptions::recordPage());
        QCOMPARE(b().elementValue("p"), QStringLiteral("久"));
        bool ok = false;
        const QVariant late = b().evaluate(
            QStringLiteral("(function(){var t=Date.now();while(Date.now()-t<11000){}"
                           "return document.getElementById('p').innerText;})()"),
            &ok);
        QVERIFY(ok);
        QCOMPARE(late.toString(), QStringLiteral("久"));

        const qint64 pid = b().page()->renderProcessPid();
        bool boxSeen = false;
        QTimer killer;
        connect(&killer, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmPageWaitProgress") && w->isVisible() && !boxSeen) {
                    boxSeen = true;
                    ::kill(pid_t(pid), SIGKILL);
                }
        });
        killer.start(20);
        ok = true;
        const QVariant none = b().evaluate(QStringLiteral("(function(){for(;;){}})()"), &ok);
        killer.stop();
        QVERIFY(boxSeen);
        QVERIFY(!ok);
        QVERIFY(!none.isValid());
        QVERIFY(!b().lastCallStopped());
        QVERIFY(!b().isPageLost());
        // The page shows again, in a new process.
        QVERIFY(waitUntil([&] { return b().elementValue("p") == QStringLiteral("久"); }));
        QVERIFY(b().page()->renderProcessPid() != pid);
    }

    // A page asked for is one load, however late the engine takes it up:
    // work that waits for no other page to come up keeps waiting for it.
    // A program page whose command link writes the next page at once (the
    // link held back, the new page asked for right after): the engine now
    // and then stops the new load with the held-back one. The new page must
    // still come, and its load end only when it is shown.
    void aPageWrittenRightAfterAHeldBackLinkIsShown()
    {
        m_cancelIf = [](const NavigationRequest& r) { return r.url.contains("%SEARCH%"); };
        for (int i = 0; i < 100; ++i) {
            write(QStringLiteral("<html><body><a id='cmd' href='%SEARCH%'>x</a></body></html>"),
                  DocumentOptions::programPage());
            QVERIFY(waitUntil([&] { return b().isDocumentComplete(); }));
            const qsizetype before = m_navs.size();
            QVERIFY(b().clickElement("cmd"));
            QVERIFY(waitNavigations(before + 1));
            const QString text = QStringLiteral("第%1页").arg(i);
            const quint64 id = b().writeDocument(QStringLiteral("<html><body><p id='p'>%1</p></body></html>").arg(text),
                                                 DocumentOptions::programPage());
            QVERIFY(waitUntil([&] { return b().isDocumentComplete(); }));
            QCOMPARE(b().currentDocumentId(), id);
            QCOMPARE(b().elementValue("p"), text);
        }
    }
    void aLoadAskedForCountsOnce()
    {
        const quint64 before = b().loadsStarted();
        b().writeDocument(QStringLiteral("<html><body><p id='p'>一</p></body></html>"), DocumentOptions::recordPage());
        QCOMPARE(b().loadsStarted(), before + 1);
        QVERIFY(waitUntil([&] { return b().isDocumentComplete(); }));
        QCOMPARE(b().elementValue("p"), QStringLiteral("一"));
        QCOMPARE(b().loadsStarted(), before + 1);
    }

    void pageLostDuringAWait()
    {
        b().writeDocument(QStringLiteral("<html><body><p id='p'>等</p></body></html>"), DocumentOptions::recordPage());
        QCOMPARE(b().elementValue("p"), QStringLiteral("等"));
        QVERIFY(killPageAndSeeItBack(QStringLiteral("等")));
        const qint64 second = b().page()->renderProcessPid();
        // Killed once the wait's box shows (the page keeps busy until then).
        bool boxSeen = false;
        QTimer killer;
        connect(&killer, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmPageWaitProgress") && w->isVisible() && !boxSeen) {
                    boxSeen = true;
                    ::kill(pid_t(second), SIGKILL);
                }
        });
        killer.start(20);
        bool ok = true;
        // A script that keeps the page busy until its process is gone.
        b().evaluate(QStringLiteral("(function(){for(;;){}})()"), &ok);
        killer.stop();
        QVERIFY(boxSeen);
        QVERIFY(!ok);
        QVERIFY(!b().lastCallStopped());
        QCOMPARE(m_boxes.size(), 0);
        QVERIFY(waitUntil([&] { return !m_boxes.isEmpty(); }));
        QVERIFY2(m_boxes[0].prompt.startsWith(QStringLiteral("无法显示页面")), qPrintable(m_boxes[0].prompt));
        QCoreApplication::processEvents();
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY(b().isPageLost());
    }

    void contextMenuSignal()
    {
        write(QStringLiteral("<html><body style='height:500px'>menu</body></html>"), DocumentOptions::recordPage());
        int asked = 0;
        connect(m_browser.get(), &WebBrowser::ContextMenu, this, [&](const QPoint&, bool& handled) {
            ++asked;
            handled = true;
        });
        QWidget* target = b().focusProxy() ? b().focusProxy() : m_browser.get();
        QTest::mouseClick(target, Qt::RightButton, {}, QPoint(50, 50));
        QVERIFY(waitUntil([&] { return asked == 1; }));
    }

    void chineseScreenshot()
    {
        write(QStringLiteral(
                  "<html><head><meta http-equiv='Content-Type' content='text/html; charset=gb2312'></head>"
                  "<body style='font-family:宋体;font-size:16px;background:#fafafa'>"
                  "<h2>知识库记录页</h2><p>这是一段中文正文：检索、分类、附件与关键字。繁體字也能顯示。</p>"
                  "<table border=1 cellpadding=4><tr><td>标题</td><td>作者</td></tr>"
                  "<tr><td>示例记录</td><td>张三</td></tr></table></body></html>"),
              DocumentOptions::recordPage());
        // Painted once something other than the background shows.
        const auto colourCount = [this] {
            const QImage image = b().grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); y += 4)
                for (int x = 0; x < image.width(); x += 4)
                    colours.insert(image.pixel(x, y));
            return colours.size();
        };
        QVERIFY(waitUntil([&] { return colourCount() > 2; }));
        const QImage shot = b().grab().toImage();
        // VNK_SHOTS names a folder to keep the picture in for a look.
        const QString shots = qEnvironmentVariable("VNK_SHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(shot.save(shots + "/chinese-page.png"));
        }
    }
};

int main(int argc, char** argv)
{
    // The scheme must be known before the application object exists.
    registerWebSchemes();
    QApplication app(argc, argv);
    TestWebBrowser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webbrowser.moc"
