#pragma once
// The text of a PDF file, every page, as a reader would copy it out ("" when
// it cannot be read).
#include <QPdfDocument>
#include <QPdfSelection>
#include <QString>

inline QString pdfText(const QString& file)
{
    QPdfDocument pdf;
    if (pdf.load(file) != QPdfDocument::Error::None)
        return {};
    QString text;
    for (int page = 0; page < pdf.pageCount(); ++page)
        text += pdf.getAllText(page).text();
    return text;
}
