// The command registry and the address router: what an item shows and does
// for a command that is registered, guarded or missing, and which page may
// ask for which command address.
#include "core/commands/AddressRouter.h"
#include "core/commands/CommandRegistry.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void itemsFollowTheirCommands()
    {
        CommandRegistry r;
        QAction save;
        save.setObjectName(QStringLiteral("Edit_Save"));
        QPushButton button;
        r.bind(&save);
        r.bind(&button, QStringLiteral("Toolbar.Save"));
        // Nobody answers yet: shown disabled, and a trigger does nothing.
        QVERIFY(!save.isEnabled());
        QVERIFY(!button.isEnabled());
        QVERIFY(!r.run(QStringLiteral("Edit_Save")));

        int runs = 0;
        bool open = false;
        r.add({QStringLiteral("Edit_Save"), QStringLiteral("Toolbar.Save")}, [&] { ++runs; }, [&] { return open; });
        QVERIFY(save.isEnabled());
        QVERIFY(button.isEnabled());
        // The rule guards the command; the item stays as it is shown.
        save.trigger();
        QCOMPARE(runs, 0);
        open = true;
        save.trigger();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 2);
    }

    void commandsStandingOnAnother()
    {
        CommandRegistry r;
        QAction item;
        int shown = 0;
        r.addRequiring(QStringLiteral("FloatWindow.Show"), {QStringLiteral("mnuFloatWindowSwitcher")}, [&] { ++shown; });
        r.bind(&item, QStringLiteral("mnuFloatWindowSwitcher"));
        QVERIFY(!item.isEnabled());
        QVERIFY(!r.run(QStringLiteral("mnuFloatWindowSwitcher")));
        r.add(QStringLiteral("FloatWindow.Show"), [] {});
        QVERIFY(item.isEnabled());
        item.trigger();
        QCOMPARE(shown, 1);
    }

    // A command address runs only from the page of its kind that the program
    // wrote last into that browser; from any other page it is cancelled.
    void addressesTrustedFromTheirPage()
    {
        WebBrowser browser;
        browser.resize(400, 300);
        browser.show();
        AddressRouter router;
        router.attach(&browser);
        QStringList ran;
        router.add(QStringLiteral("%SAVECONFIG%"), PageKind::Options, [&](const NavigationRequest&) { ran << "save"; });
        router.add([](const QString& url) { return url.toUpper().contains(QLatin1String("PID2")); },
                   PageKind::Record, [&](const NavigationRequest& r) { ran << r.url; });
        QSignalSpy refused(&router, &AddressRouter::refused);
        const QString links = QStringLiteral("<a id='save' href='%SAVECONFIG%'>s</a>"
                                             "<a id='inner' href='http://PID20240101000000123'>i</a>");

        auto write = [&](PageKind kind) {
            const quint64 id = browser.writeDocument(QStringLiteral("<html><body>") + links + QStringLiteral("</body></html>"),
                                                     DocumentOptions::programPage());
            router.pageWritten(&browser, id, kind);
            QTRY_VERIFY_WITH_TIMEOUT(browser.isDocumentComplete(), 60000);
            QCOMPARE(router.shownPage(&browser), kind);
        };

        write(PageKind::Record);
        QVERIFY(browser.clickElement(QStringLiteral("save")));
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 60000);
        QVERIFY(browser.clickElement(QStringLiteral("inner")));
        QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 1, 60000);
        QVERIFY(ran.first().toUpper().contains(QStringLiteral("PID20240101000000123")));

        write(PageKind::Options);
        QVERIFY(browser.clickElement(QStringLiteral("inner")));
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 2, 60000);
        QVERIFY(browser.clickElement(QStringLiteral("save")));
        QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 2, 60000);
        QCOMPARE(ran.last(), QStringLiteral("save"));

        // A page the program did not mark with a kind asks for nothing.
        browser.writeDocument(QStringLiteral("<html><body>") + links + QStringLiteral("</body></html>"),
                              DocumentOptions::programPage());
        QTRY_VERIFY_WITH_TIMEOUT(browser.isDocumentComplete(), 60000);
        QCOMPARE(router.shownPage(&browser), PageKind::None);
        QVERIFY(browser.clickElement(QStringLiteral("save")));
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 3, 60000);
        QCOMPARE(ran.size(), 2);
    }
};

int main(int argc, char** argv)
{
    registerWebSchemes();
    QApplication app(argc, argv);
    TestCommands t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_commands.moc"
