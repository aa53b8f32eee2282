#include "platform/browser/PagePrint.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPrinter>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>

namespace vnk {

PagePrint::PagePrint(QWebEnginePage* page, QPrinter* printer, QObject* parent)
    : QObject(parent), m_page(page), m_printer(printer), m_pageTimer(new QTimer(this))
{
    // One page drawn per turn of the event loop: the window paints between pages.
    m_pageTimer->setSingleShot(true);
    m_pageTimer->setInterval(0);
    connect(m_pageTimer, &QTimer::timeout, this, &PagePrint::drawNextPage);
}

PagePrint::~PagePrint()
{
    if (m_painter.isActive())
        m_painter.end();
}

void PagePrint::start()
{
    if (m_running)
        return;
    m_running = true;
    m_stopAsked = false;
    m_failure.clear();
    m_part = 0;
    m_parts = 1;
    m_pagesPrinted = 0;
    askParts();
}

void PagePrint::stop()
{
    if (m_running)
        m_stopAsked = true;
}

void PagePrint::abandon()
{
    if (!m_running)
        return;
    m_page = nullptr;
    finish(Result::Failed, QStringLiteral("显示页面的进程意外结束。"));
}

void PagePrint::askParts()
{
    if (!m_page)
        return finish(Result::Failed, QStringLiteral("页面已不存在。"));
    const QPointer<PagePrint> self(this);
    m_page->runJavaScript(QStringLiteral("typeof printParts === 'function' ? +printParts() : 0"),
                          [self](const QVariant& value) {
                              if (!self || !self->m_running)
                                  return;
                              // A page of its own parts; anything else (no answer, nonsense) is one part.
                              const double n = value.toDouble();
                              self->m_inParts = n >= 1 && n < 1e7;
                              self->m_parts = self->m_inParts ? int(n) : 1;
                              self->printPart();
                          });
}

void PagePrint::printPart()
{
    if (!m_page)
        return finish(Result::Failed, QStringLiteral("页面已不存在。"));
    if (m_stopAsked)
        return finish(Result::Stopped);
    emit progress(m_part, m_parts, m_pagesPrinted);
    const QPointer<PagePrint> self(this);
    const auto arrived = [self](const QByteArray& pdf) {
        if (self && self->m_running)
            self->partArrived(pdf);
    };
    // The printer's page ranges count the pages of the whole page: they hold
    // only when the page prints in one part.
    const QPageRanges ranges = m_inParts ? QPageRanges() : m_printer->pageRanges();
    if (!m_inParts) {
        m_page->printToPdf(arrived, m_printer->pageLayout(), ranges);
        return;
    }
    const QPageLayout layout = m_printer->pageLayout();
    m_page->runJavaScript(QStringLiteral("printPart(%1)").arg(m_part), [self, arrived, layout](const QVariant&) {
        if (self && self->m_running && self->m_page)
            self->m_page->printToPdf(arrived, layout);
    });
}

void PagePrint::partArrived(const QByteArray& pdf)
{
    if (pdf.isEmpty())
        return finish(Result::Failed, QStringLiteral("没有得到可打印的页面。"));
    m_pdf.reset();
    m_pdfBytes = std::make_unique<QByteArray>(pdf);
    m_pdf = std::make_unique<QPdfDocument>();
    auto* buffer = new QBuffer(m_pdfBytes.get(), m_pdf.get());
    buffer->open(QIODevice::ReadOnly);
    m_pdf->load(buffer);
    if (m_pdf->status() != QPdfDocument::Status::Ready || m_pdf->pageCount() <= 0)
        return finish(Result::Failed, QStringLiteral("没有得到可打印的页面。"));
    m_pdfPage = 0;
    if (!m_painter.isActive() && !m_painter.begin(m_printer))
        return finish(Result::Failed, QStringLiteral("无法开始打印（打印机或文件不能写入）。"));
    m_pageTimer->start();
}

void PagePrint::drawNextPage()
{
    if (!m_running || !m_pdf)
        return;
    if (m_stopAsked)
        return finish(Result::Stopped);
    if (m_pagesPrinted > 0 && !m_printer->newPage())
        return finish(Result::Failed, QStringLiteral("无法写出下一页（磁盘已满或打印机出错）。"));
    // The engine's page holds the paper's margins itself: it covers the whole sheet.
    const int res = m_printer->resolution();
    const QRectF sheet = m_printer->paperRect(QPrinter::DevicePixel);
    const QRectF printable = m_printer->pageRect(QPrinter::DevicePixel);
    const QRectF target = sheet.translated(-printable.topLeft());
    const int dpi = std::min(res, kMaxDpi);
    const QSizeF points = m_pdf->pagePointSize(m_pdfPage);
    const QSize pixels = (points * dpi / 72.0).toSize();
    const QImage picture = m_pdf->render(m_pdfPage, pixels.isEmpty() ? QSize(1, 1) : pixels);
    if (picture.isNull())
        return finish(Result::Failed, QStringLiteral("无法绘出第 %1 页。").arg(m_pagesPrinted + 1));
    m_painter.drawImage(target, picture);
    ++m_pagesPrinted;
    ++m_pdfPage;
    if (m_pdfPage < m_pdf->pageCount()) {
        emit progress(m_part, m_parts, m_pagesPrinted);
        m_pageTimer->start();
        return;
    }
    m_pdf.reset();
    m_pdfBytes.reset();
    if (++m_part < m_parts)
        return printPart();
    finish(Result::Printed);
}

void PagePrint::finish(Result result, const QString& failure)
{
    if (!m_running)
        return;
    m_running = false;
    m_pageTimer->stop();
    m_pdf.reset();
    m_pdfBytes.reset();
    m_failure = failure;
    // The page shows itself whole again.
    if (m_inParts && m_page)
        m_page->runJavaScript(QStringLiteral("printPart(-1)"));
    m_inParts = false;
    // Ends the job: what was drawn goes to the printer, or stays in the file.
    if (m_painter.isActive() && !m_painter.end() && result == Result::Printed) {
        result = Result::Failed;
        m_failure = QStringLiteral("无法完成打印（磁盘已满或打印机出错）。");
    }
    emit finished(result);
}

} // namespace vnk
