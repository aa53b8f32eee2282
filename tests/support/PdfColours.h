#pragma once
// Whether a PDF file shows a colour on any of its sheets: the program prints
// a page as pictures of its parts, so a page is told by its colours, not by
// text.
#include <QImage>
#include <QPdfDocument>
#include <QString>

#include <cstdlib>

inline bool pdfShowsColour(const QString& file, QRgb colour)
{
    QPdfDocument pdf;
    if (pdf.load(file) != QPdfDocument::Error::None)
        return false;
    const auto near = [](int a, int b) { return std::abs(a - b) < 40; };
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const QImage sheet = pdf.render(page, QSize(100, 141));
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x) {
                const QRgb p = sheet.pixel(x, y);
                if (near(qRed(p), qRed(colour)) && near(qGreen(p), qGreen(colour)) && near(qBlue(p), qBlue(colour)))
                    return true;
            }
    }
    return false;
}
