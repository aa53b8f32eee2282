#include "records/html/StyleScope.h"

#include <QtTest>

using namespace vnk;

class TestStyleScope : public QObject {
    Q_OBJECT
private slots:
    void styleSheet_data()
    {
        QTest::addColumn<QString>("css");
        QTest::addColumn<QString>("scoped");
        QTest::newRow("element") << "p{color:red}" << ".s p{color:red}";
        QTest::newRow("body and html are the scope")
            << "body{background:#ffff00} html{margin:0} :root{--c:red}"
            << ".s{background:#ffff00} .s{margin:0} .s{--c:red}";
        QTest::newRow("body with a class, a child, a descendant")
            << "body.dark{x:1} body > div{x:2} html body p{x:3} html>body{x:4} bodyx{x:5}"
            << ".s.dark{x:1} .s > div{x:2} .s p{x:3} .s{x:4} .s bodyx{x:5}";
        QTest::newRow("selector lists, commas in brackets and strings")
            << "h1, h2,BODY{x:1} a[title=\"a,b\"], p:is(.a,.b){x:2}"
            << ".s h1, .s h2, .s{x:1} .s a[title=\"a,b\"], .s p:is(.a,.b){x:2}";
        QTest::newRow("braces inside a value and a comment")
            << "p{content:\"}\"} /* div{x} */ div{x:1}" << ".s p{content:\"}\"} /* div{x} */ .s div{x:1}";
        QTest::newRow("media and supports are scoped inside")
            << "@media screen{body{x:1} p{x:2}} @supports (display:grid){div{x:3}}"
            << "@media screen{.s{x:1} .s p{x:2}} @supports (display:grid){.s div{x:3}}";
        QTest::newRow("font-face and keyframes stay; import goes; charset stays")
            << "@charset \"gbk\"; @import url(x.css); @font-face{font-family:f} @keyframes k{from{x:0}to{x:1}} *{x:1}"
            << "@charset \"gbk\";  @font-face{font-family:f} @keyframes k{from{x:0}to{x:1}} .s *{x:1}";
        QTest::newRow("comment marks that old pages wrap their rules in")
            << "<!--\np{x:1}\n-->" << "<!--\n.s p{x:1}\n-->";
        QTest::newRow("a rule left open selects nothing") << "p{x:1" << ".s p{x:1";
        QTest::newRow("scoped before: stays") << ".s{x:1} .s p, .s.dark > i{x:2} .sx p{x:3}"
                                              << ".s{x:1} .s p, .s.dark > i{x:2} .s .sx p{x:3}";
    }
    void styleSheet()
    {
        QFETCH(QString, css);
        QFETCH(QString, scoped);
        QCOMPARE(ScopeStyleSheet(css, QStringLiteral(".s")), scoped);
    }

    void ownStylesOfContent()
    {
        const QString wrapped = QStringLiteral("<div class=\"vnk-own-style\">%1</div>");
        // The style elements scoped, the whole wrapped; other tags untouched.
        QCOMPARE(ScopeOwnStyles("<style>body{background:#ffff00} p{color:red}</style><p style=\"x\">t</p>"),
                 wrapped.arg("<style>.vnk-own-style{background:#ffff00} .vnk-own-style p{color:red}</style>"
                             "<p style=\"x\">t</p>"));
        // A whole page: what its body holds after its style elements; the
        // rest of its head and its html tags go, a body with attributes
        // becomes a block with them.
        QCOMPARE(ScopeOwnStyles("<!DOCTYPE html><HTML lang=zh><head><title>页</title><meta charset=utf-8>"
                                "<STYLE type=\"text/css\">p{x:1}</STYLE></head>"
                                "<body bgcolor=yellow><p>t</p><style>i{y:2}</style></BODY></html>\n"),
                 wrapped.arg("<STYLE type=\"text/css\">.vnk-own-style p{x:1}</STYLE>"
                             "<div style=\"background-color:yellow\"><p>t</p><style>.vnk-own-style i{y:2}</style></div>"));
        QCOMPARE(ScopeOwnStyles("<body style=\"background:red\">t</body>"), QStringLiteral("<div style=\"background:red\">t</div>"));
        // The colours only a body honours become the block's style.
        QCOMPARE(ScopeOwnStyles("<body bgcolor=\"ffffcc\" text=#000080 lang=zh style=\"margin:0\">t</body>"),
                 QStringLiteral("<div style=\"background-color:#ffffcc;color:#000080;margin:0\" lang=zh>t</div>"));
        QCOMPARE(ScopeOwnStyles("<html><head><style>p{x:1}</style></head><body><p>t</p></body></html>"),
                 wrapped.arg("<style>.vnk-own-style p{x:1}</style><p>t</p>"));
        // Without style elements a page with a coloured body is its body's
        // block alone: its head goes, nothing is wrapped.
        QCOMPARE(ScopeOwnStyles("<html><head><title>页</title></head>"
                                "<body bgcolor=\"#ffcc00\" style=\"color:#0000ff\"><p>t</p></body></html>"),
                 QStringLiteral("<div style=\"background-color:#ffcc00;color:#0000ff\"><p>t</p></div>"));
        // Stored content saved again is neither scoped nor wrapped twice;
        // text typed after the block stays outside it.
        for (const char* page : {"<style>body{background:red} p{x:1}</style><p>t</p>",
                                 "<html><head><style>p{x:1}</style></head><body bgcolor=red><p>t</p></body></html>",
                                 "<html><head><title>t</title></head><body bgcolor=red><p>t</p></body></html>"}) {
            const QString once = ScopeOwnStyles(QString::fromUtf8(page));
            QCOMPARE(ScopeOwnStyles(once), once);
            QCOMPARE(ScopeOwnStyles(once + "<p>more</p>"), once + "<p>more</p>");
        }
        // A style that hides behind a comment form the browser ends at once
        // is a style element all the same.
        for (const char* comment : {"<!-->", "<!--->", "<!-- x --!>"})
            QCOMPARE(ScopeOwnStyles(QString::fromUtf8(comment) + "<style>body{background:red}</style>x"),
                     wrapped.arg(QString::fromUtf8(comment) + "<style>.vnk-own-style{background:red}</style>x"));
        // "<style>" as text or inside a comment or a value is no style element.
        for (const char* plain : {"<p>a &lt;style&gt; b</p>", "<!-- <style>p{}</style> -->", "<a title=\"<style>\">x</a>",
                                  "<textarea><style>p{}</style></textarea>", "plain text",
                                  "<html><head><title>t</title></head><body><p>x</p></body></html>"})
            QCOMPARE(ScopeOwnStyles(QString::fromUtf8(plain)), QString::fromUtf8(plain));
    }
};

QTEST_GUILESS_MAIN(TestStyleScope)
#include "tst_stylescope.moc"
