/*
 * Puts a PDF held in memory onto a QPrinter. A printer writing a PDF file gets the bytes unchanged
 * through atomicWrite. Otherwise QPdfDocument reads them from a buffer, and each page is rendered
 * to an image of at most 300 dpi and stretched over the whole paper. FullPageFor keeps the printer
 * in full-page mode for the drawing and sets it back on every return.
 */
#include "platform/browser/PdfOnPrinter.h"

#include "platform/FileOps.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTimer>

#include <algorithm>

namespace vnk {

namespace {

// Pictures finer than this are no sharper on paper, only bigger in memory.
constexpr int kMostDotsPerInch = 300;

// A printer's setting put back when the print is over.
class FullPageFor {
public:
    // Records the printer's full-page setting and turns it on; the destructor restores it,
    // failures included.
    explicit FullPageFor(QPrinter* printer) : m_printer(printer), m_was(printer->fullPage())
    {
        m_printer->setFullPage(true);
    }
    ~FullPageFor() { m_printer->setFullPage(m_was); }
    FullPageFor(const FullPageFor&) = delete;
    FullPageFor& operator=(const FullPageFor&) = delete;

private:
    QPrinter* m_printer;
    bool m_was;
};

} // namespace

bool putPdfOnPrinter(const QByteArray& pdf, QPrinter* printer, QString* error)
{
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        return atomicWrite(printer->outputFileName(), pdf, error);

    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Loading can finish later; a local event loop, ignoring user input, waits until the status
    // leaves Loading.
    if (document.status() == QPdfDocument::Status::Loading) {
        QEventLoop loop;
        QObject::connect(&document, &QPdfDocument::statusChanged, &loop, [&](QPdfDocument::Status status) {
            if (status != QPdfDocument::Status::Loading)
                loop.quit();
        });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() <= 0) {
        *error = QStringLiteral("没有得到可打印的页面。");
        return false;
    }
    FullPageFor fullPage(printer);
    QPainter painter;
    if (!painter.begin(printer)) {
        *error = QStringLiteral("无法开始打印。");
        return false;
    }
    // Example: a 600 dpi printer draws at 300; an A4 page of 595×842 points becomes a 2479×3508
    // image, scaled onto paper measured at the printer's own resolution.
    const int dpi = std::min(printer->resolution(), kMostDotsPerInch);
    const QRectF paper(QPointF(0, 0), printer->pageLayout().fullRectPixels(printer->resolution()).size());
    for (int page = 0; page < document.pageCount(); ++page) {
        // The first page was begun by painter.begin, so only later pages call newPage.
        if (page > 0 && !printer->newPage()) {
            *error = QStringLiteral("无法开始新的一页。");
            painter.end();
            return false;
        }
        const QSizeF points = document.pagePointSize(page);
        const QImage picture = document.render(page, (points * dpi / 72.0).toSize());
        painter.drawImage(paper, picture);
    }
    // The result is end()'s own, false when the device fails to finish the job.
    return painter.end();
}

} // namespace vnk
