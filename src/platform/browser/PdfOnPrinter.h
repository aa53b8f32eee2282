#pragma once
#include <QByteArray>
#include <QString>

class QPrinter;

namespace vnk {

// Puts a PDF the page made onto `printer`: written as it is when the printer
// writes a PDF file, otherwise each page drawn as a picture on a page of the
// printer (the PDF was laid out for the printer's paper, margins included).
// False with `error` when the PDF cannot be read or nothing can be written.
bool putPdfOnPrinter(const QByteArray& pdf, QPrinter* printer, QString* error);

} // namespace vnk
