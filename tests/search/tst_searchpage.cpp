// The search page in a real browser page: its fields read back by the
// program's script, its button and Enter key asking for "%SEARCH%", and the
// result line shown in place of the empty label.
#include "TestWait.h"
#include "catalog/search/SearchPage.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <algorithm>
#include <QtTest>

namespace {

class RecordingPage : public QWebEnginePage {
public:
    QStringList requested;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        const QString address = QUrl::fromPercentEncoding(url.toEncoded());
        if (isMainFrame && url.scheme() != QLatin1String("data") && address.contains(QStringLiteral("%SEARCH%"))) {
            requested << address;
            return false;
        }
        return true;
    }
};

QVariant runScript(QWebEnginePage& page, const QString& script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!waitUntil([&] { return done; }))
        return QStringLiteral("<time-out>");
    return result;
}

bool load(QWebEnginePage& page, const QString& html)
{
    // A navigation the page refused just before may still be stopping; its
    // stop then also stops this load (false). Such a load is asked again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.setHtml(html, QUrl(QStringLiteral("http://velnomark.invalid/")));
        if (!waitUntil([&] { return !loaded.isEmpty(); }))
            return false;
        // A fresh page may first report the end of the load it had before.
        if (waitUntil([&] {
                return std::any_of(loaded.begin(), loaded.end(),
                                   [](const QList<QVariant>& a) { return a.first().toBool(); });
            }, 2000))
            return true;
    }
    return false;
}

} // namespace

class TestSearchPage : public QObject {
    Q_OBJECT
private slots:
    void pageShape()
    {
        const QString page = vnk::HomePageHtml();
        QVERIFY(page.startsWith(QStringLiteral(
            "<html><body oncontextmenu='return false;' scroll='no' topmargin='0' leftmargin='0' bgcolor='#E6E6E6'>")));
        QVERIFY(page.endsWith(QStringLiteral("</body></html>")));
        QCOMPARE(page.count(QStringLiteral("<LABEL></LABEL>")), 1);
        QVERIFY(page.contains(vnk::SearchPageTemplate()));
        QVERIFY(!vnk::SearchPageTemplate().isEmpty());
        const QString line = vnk::SearchResultLine(3, QStringLiteral("a&b"));
        QCOMPARE(line, QStringLiteral("约有 <B>3</B> 项符合 <B>a&amp;b</B> 代码的查询结果"));
        const QString withLine = vnk::HomePageHtml(line);
        QVERIFY(!withLine.contains(QStringLiteral("<LABEL></LABEL>")));
        QVERIFY(withLine.contains(line));
    }

    void parseValues()
    {
        const vnk::PageSearchValues v = vnk::ParsePageSearchValues(
            QStringLiteral("{\"searchstring\":\"中国 \\\"人民\\\"\",\"searchfield\":\"content\"}"));
        QCOMPARE(v.searchString, QStringLiteral("中国 \"人民\""));
        QCOMPARE(v.searchField, QStringLiteral("content"));
        const vnk::PageSearchValues bad = vnk::ParsePageSearchValues(QStringLiteral("not json"));
        QVERIFY(bad.searchString.isEmpty());
        QVERIFY(bad.searchField.isEmpty());
    }

    void inBrowser()
    {
        RecordingPage page;
        QVERIFY(load(page, vnk::HomePageHtml()));

        // The defaults: the title choice is checked, the box is empty.
        vnk::PageSearchValues v = vnk::ParsePageSearchValues(runScript(page, vnk::PageSearchReadScript()).toString());
        QCOMPARE(v.searchString, QString());
        QCOMPARE(v.searchField, QStringLiteral("title"));

        runScript(page, QStringLiteral("document.myform.searchstring.value = '中国 \\'人民\\'';"
                                       "document.getElementById('keywords').checked = true;"));
        v = vnk::ParsePageSearchValues(runScript(page, vnk::PageSearchReadScript()).toString());
        QCOMPARE(v.searchString, QStringLiteral("中国 '人民'"));
        QCOMPARE(v.searchField, QStringLiteral("keywords"));

        // The button and the Enter key ask for the search; nothing else is submitted.
        runScript(page, QStringLiteral("document.myform.searchbutton.click();"));
        QTRY_COMPARE_WITH_TIMEOUT(page.requested.size(), 1, 10000);
        runScript(page, QStringLiteral("var e = new KeyboardEvent('keydown', {keyCode: 13, bubbles: true, cancelable: true});"
                                       "document.myform.searchstring.dispatchEvent(e);"));
        QTRY_COMPARE_WITH_TIMEOUT(page.requested.size(), 2, 10000);
        QVERIFY(page.requested[0].endsWith(QStringLiteral("%SEARCH%")));

        // The word-art is drawn without VML, and the result line shows in its place.
        QCOMPARE(runScript(page, QStringLiteral("document.querySelector('svg text').textContent")).toString(),
                 QStringLiteral("Velnomark"));
        QVERIFY(load(page, vnk::HomePageHtml(vnk::SearchResultLine(3, QStringLiteral("<i>net</i>")))));
        QCOMPARE(runScript(page, QStringLiteral("document.querySelector('.resultline').textContent")).toString(),
                 QStringLiteral("约有 3 项符合 <i>net</i> 代码的查询结果"));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestSearchPage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_searchpage.moc"
