// The options page in the browser: the program's fill, the page's own
// confirm script and the read-back that SaveSysConfig takes.
#include "TestDialogs.h"
#include "TestWait.h"
#include "TestHome.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/options/OptionsPage.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QtTest>

using namespace vnk;

namespace {

// Records what the options page tries to do instead of letting it act. Alerts are collected in
// alerts. Any navigation whose decoded URL carries the %SAVECONFIG% marker is stored in commands
// and refused, so the page stays loaded for the later read-back.
class Page : public QWebEnginePage {
public:
    // Text of each javaScriptAlert, in the order the page raised them.
    QStringList alerts;
    // Full percent-decoded URL of each refused save navigation; the test counts these to see
    // whether the confirm script sent a command.
    QStringList commands;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        // Decoding first lets the marker be found even when the page percent-encoded it. For
        // example, %25SAVECONFIG%25 decodes to %SAVECONFIG%.
        const QString text = QUrl::fromPercentEncoding(url.toEncoded());
        // data: URLs are never recorded or refused, so a load of page content that itself mentions
        // the marker still goes through.
        if (url.scheme() != QLatin1String("data") && text.contains(QStringLiteral("%SAVECONFIG%"))) {
            commands << text;
            // Returning false cancels the navigation, so the options page is not replaced and its
            // fields can still be read.
            return false;
        }
        return true;
    }
    void javaScriptAlert(const QUrl&, const QString& msg) override { alerts << msg; }
};

// Runs a script and blocks in a local event loop until the result callback quits it or kPatience
// elapses. On timeout the returned QVariant is invalid.
QVariant run(Page& page, const QString& script)
{
    QVariant result;
    QEventLoop loop;
    page.runJavaScript(script, [&](const QVariant& v) {
        result = v;
        loop.quit();
    });
    // Bounds the wait: if the callback never arrives, the loop quits after kPatience and result
    // keeps its default value.
    QTimer::singleShot(kPatience, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

// Loads the options page template and waits for a successful loadFinished. Returns false if none
// comes within waitUntil's limit.
bool load(Page& page)
{
    bool ok = false;
    QObject scope; // the connection ends with this function
    // A fresh page may first report the end of the load it had before.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &scope, [&](bool done) { ok = ok || done; });
    // The base URL is the temp folder with a trailing slash, so relative references in the
    // template resolve inside that folder.
    page.setHtml(OptionsPageTemplate(), QUrl::fromLocalFile(QDir::tempPath() + QStringLiteral("/")));
    return waitUntil([&] { return ok; });
}

} // namespace

class TestOptionsPage : public QObject {
    Q_OBJECT
private slots:
    void fillConfirmAndRead()
    {
        TestHome home;
        OptionsPage options;
        MessageBoxes boxes;
        // Defaults come first so that only the four settings set below differ from them. The check
        // on ShowSysMenu at the end depends on this.
        SetDefaultConfig();
        SysSettings.ShowSysMenu = QStringLiteral("True");
        SysSettings.FontName = QStringLiteral("SimHei");
        SysSettings.BackImage = QStringLiteral("BG02.JPG");
        SysSettings.ShowRemark = QStringLiteral("False");
        // Starts from a known password so the final comparison shows that SaveSysConfig replaced
        // it.
        CurrentPassword = QStringLiteral("old");

        Page page;
        QVERIFY(load(page));
        const QVariantMap filled = options.FillSysConfig();
        run(page, fillSysConfigScript(filled));
        QVariantMap read = parsePageFields(run(page, readSysConfigScript()).toString());
        // Every check box and value field must come back from the page exactly as FillSysConfig
        // produced it.
        for (const QString& id : optionCheckBoxIds() + optionValueIds())
            QCOMPARE(read.value(id), filled.value(id));
        QCOMPARE(read.value(QStringLiteral("PageToken")), filled.value(QStringLiteral("PageToken")));
        // The picture replaces the colour as the preview's background.
        const QString background = run(page, QStringLiteral("document.getElementById('PreviewBlock').style.backgroundImage")).toString();
        QVERIFY2(background.contains(QStringLiteral("/resources/Image/BG02.JPG")), qPrintable(background));
        QCOMPARE(run(page, QStringLiteral("document.getElementById('PreviewBlock').style.fontFamily")).toString(),
                 QStringLiteral("SimHei"));

        // Two different passwords: the page's alert, no command.
        run(page, QStringLiteral("document.getElementById('password2').value='a';document.getElementById('password3').value='b';VerifySubmit();"));
        // The alert arrives asynchronously, so the test waits first; the QCOMPARE then reports the
        // actual alerts if the wait timed out.
        waitUntil([&] { return page.alerts == QStringList({QStringLiteral("两次输入的密码不一致！")}); });
        QCOMPARE(page.alerts, QStringList({QStringLiteral("两次输入的密码不一致！")}));
        // A password mismatch must stop the script before it sends the save navigation.
        QVERIFY(page.commands.isEmpty());

        // A new password with blanks around it, and a changed check box.
        run(page, QStringLiteral("document.getElementById('password2').value='  new pw  ';"
                                 "document.getElementById('password3').value='new pw ';"
                                 "document.getElementById('ShowTitle').checked=false;"
                                 "document.getElementById('ScrollInterval').value='10';VerifySubmit();"));
        // The two password fields differ only by surrounding blanks, yet the page still sends
        // exactly one save command.
        waitUntil([&] { return page.commands.size() == 1; });
        QCOMPARE(page.commands.size(), 1);
        read = parsePageFields(run(page, readSysConfigScript()).toString());
        // The read-back carries the trimmed password: "  new pw  " arrives as "new pw".
        QCOMPARE(read.value(QStringLiteral("password1")).toString(), QStringLiteral("new pw"));
        // SaveSysConfig applies the read map. The edited fields change, and fields the page did
        // not touch keep their filled values.
        QVERIFY(options.SaveSysConfig(read).saved);
        QCOMPARE(CurrentPassword, QStringLiteral("new pw"));
        QCOMPARE(SysSettings.ShowTitle, QStringLiteral("False"));
        QCOMPARE(SysSettings.ScrollInterval, QStringLiteral("10"));
        QCOMPARE(SysSettings.ShowSysMenu, QStringLiteral("True"));
    }
};

int main(int argc, char** argv)
{
    // This attribute must be set before the QApplication exists, as Qt WebEngine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestOptionsPage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_optionspage.moc"
