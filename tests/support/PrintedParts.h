#pragma once
// A long page laid out for print as the program prints it, a part at a time
// (the page's printParts()/printPart(k)), and the text of every sheet the
// engine gives for it: what the print draws, told by its text. The numbered
// paragraphs of a long test record are found there in order.
#include "platform/browser/WebBrowser.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QtTest>

namespace printedparts {

// Paragraph i of a long test record, told by its number ("P00001Q"); a
// small font keeps the sheets few.
inline QString paragraph(int i)
{
    return QStringLiteral("<p style=\"font-size:3px;line-height:4px;margin:0\">P%1Q knowledge base text of the "
                          "record, long enough to fill a line of the print.</p>")
        .arg(i, 5, 10, QLatin1Char('0'));
}

// `count` paragraphs: one after another, or each in a section of its own.
inline QString paragraphs(int count, bool inSections)
{
    QString blocks;
    for (int i = 1; i <= count; ++i)
        blocks += inSections ? QStringLiteral("<div class=\"section\">") + paragraph(i) + QStringLiteral("</div>\n")
                             : paragraph(i) + QLatin1Char('\n');
    return blocks;
}

// A script that is true when the page holds paragraphs 1 to `count` under
// `selector` (for instance "#iContent p"), each once, in order.
inline QString allParagraphsInOrder(const QString& selector, int count)
{
    return QStringLiteral("(function () { var ps = document.querySelectorAll('%1'); if (ps.length != %2) return false;"
                          " for (var i = 0; i < ps.length; ++i) if (+ps[i].textContent.slice(1, 6) != i + 1) return false;"
                          " return true; })()")
        .arg(selector).arg(count);
}

// The text of each sheet, part after part; `parts` the number the page gave
// (0: printed whole). The page is shown whole again at the end.
inline void sheetsOf(vnk::WebBrowser* view, const QPageLayout& layout, QStringList* sheets, int* parts)
{
    *parts = view->evaluate(QStringLiteral("printParts()")).toInt();
    for (int k = 0; k < std::max(*parts, 1); ++k) {
        if (*parts > 0)
            QVERIFY(view->evaluate(QStringLiteral("printPart(%1)").arg(k)).toBool());
        QByteArray pdf;
        bool done = false;
        view->page()->printToPdf([&](const QByteArray& bytes) { pdf = bytes, done = true; }, layout);
        QTRY_VERIFY_WITH_TIMEOUT(done, 300000);
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument doc;
        doc.load(&buffer);
        QCOMPARE(doc.status(), QPdfDocument::Status::Ready);
        for (int page = 0; page < doc.pageCount(); ++page)
            sheets->append(doc.getAllText(page).text());
    }
    view->evaluate(QStringLiteral("printPart(-1)"));
}

// Paragraphs 1 to `count` each stand once on the sheets, in order.
inline void everyParagraphOnce(const QStringList& sheets, int count)
{
    static const QRegularExpression number(QStringLiteral("P(\\d{5})Q"));
    int expected = 1;
    for (const QString& sheet : sheets)
        for (const QRegularExpressionMatch& m : number.globalMatch(sheet)) {
            QCOMPARE(m.captured(1).toInt(), expected);
            ++expected;
        }
    QCOMPARE(expected, count + 1);
}

} // namespace printedparts
