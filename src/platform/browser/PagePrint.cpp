#include "platform/browser/PagePrint.h"

#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/browser/PdfJoin.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPrinter>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vnk {

// The file a PDF is written to: every write is checked, and the first that
// fails is kept and refuses the rest.
class CheckedFile : public QIODevice {
public:
    explicit CheckedFile(const QString& path) : m_path(path) {}
    ~CheckedFile() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QString path() const { return m_path; }
    bool openNew()
    {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_errno = errno;
            return false;
        }
        return QIODevice::open(QIODevice::WriteOnly);
    }
    // Writes what is held back; the errno of the first write that failed, else 0.
    int settle()
    {
        writeOut();
        return m_errno;
    }
    int failure() const { return m_errno; }
    void close() override
    {
        writeOut();
        QIODevice::close();
        if (m_fd >= 0 && ::close(m_fd) != 0 && !m_errno)
            m_errno = errno;
        m_fd = -1;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (m_errno)
            return -1;
        m_held.append(data, len);
        if (m_held.size() >= kHoldAtMost)
            writeOut();
        return m_errno ? -1 : len;
    }

private:
    static constexpr qsizetype kHoldAtMost = 256 * 1024;
    void writeOut()
    {
        qsizetype done = 0;
        while (!m_errno && m_fd >= 0 && done < m_held.size()) {
            const ssize_t n = ::write(m_fd, m_held.constData() + done, size_t(m_held.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                m_errno = n < 0 ? errno : EIO;
            else
                done += n;
        }
        m_held.clear();
    }

    QString m_path;
    int m_fd = -1;
    int m_errno = 0;
    QByteArray m_held;
};

namespace {

// A printer of its own with the settings the user chose on `from`.
std::unique_ptr<QPrinter> freshPrinter(const QPrinter& from)
{
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(from.outputFormat());
    if (!from.printerName().isEmpty())
        p->setPrinterName(from.printerName());
    p->setResolution(from.resolution());
    p->setPageLayout(from.pageLayout());
    p->setCopyCount(from.copyCount());
    p->setCollateCopies(from.collateCopies());
    p->setDuplex(from.duplex());
    p->setColorMode(from.colorMode());
    p->setFullPage(from.fullPage());
    p->setDocName(from.docName());
    p->setPageOrder(from.pageOrder());
    return p;
}

} // namespace

PagePrint::PagePrint(QWebEnginePage* page, QPrinter* printer, Output output, const QString& pdfFile, QObject* parent)
    : QObject(parent), m_page(page), m_settings(printer), m_output(output), m_pageTimer(new QTimer(this))
{
    // One page drawn per turn of the event loop: the window paints between pages.
    m_pageTimer->setSingleShot(true);
    m_pageTimer->setInterval(0);
    connect(m_pageTimer, &QTimer::timeout, this, &PagePrint::drawNextPage);
    if (m_output == Output::FromSettings) {
        m_pdfPath = !pdfFile.isEmpty() ? pdfFile
                    : printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName()
                                                                      : QString();
        if (!m_pdfPath.isEmpty())
            m_pdfPath = QFileInfo(m_pdfPath).absoluteFilePath();
        // An explicit file prints the whole page; the user's range holds otherwise.
        if (pdfFile.isEmpty())
            m_ranges = printer->pageRanges();
    } else {
        m_ranges = printer->pageRanges();
    }
    if (page)
        connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] { pageGone(); });
}

PagePrint::~PagePrint()
{
    if (m_painter.isActive())
        m_painter.end();
    if (m_file)
        QFile::remove(m_file->path());
}

void PagePrint::start()
{
    if (m_running)
        return;
    m_running = true;
    m_stopAsked = false;
    m_failure.clear();
    m_fileWritten = false;
    m_pageFailed = false;
    m_part = 0;
    m_parts = 1;
    m_sheet = 0;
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
    pageGone();
}

void PagePrint::pageGone()
{
    m_page = nullptr;
    if (!m_running)
        return;
    m_pageFailed = true;
    finish(Result::Failed, QStringLiteral("显示页面的进程意外结束。"));
}

bool PagePrint::pageAnswers() const
{
    if (!m_page)
        return false;
    // The engine hears of a dead page process a moment after it died; a
    // print asked of the page meanwhile ends the whole program inside the
    // engine. Looked at here too, from outside.
    const qint64 pid = m_page->renderProcessPid();
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(512);
    const int close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

void PagePrint::askParts()
{
    if (!pageAnswers())
        return pageGone();
    const QPointer<PagePrint> self(this);
    m_page->runJavaScript(QStringLiteral("typeof printParts === 'function' ? +printParts() : 0"),
                          [self](const QVariant& value) {
                              if (!self || !self->m_running)
                                  return;
                              // No answer at all: the page's process died meanwhile.
                              if (!value.isValid())
                                  return self->pageGone();
                              // A page of its own parts; anything else (nonsense) is one part.
                              const double n = value.toDouble();
                              self->m_inParts = n >= 1 && n < 1e7;
                              self->m_parts = self->m_inParts ? int(n) : 1;
                              self->printPart();
                          });
}

void PagePrint::printPart()
{
    if (m_stopAsked)
        return finish(Result::Stopped);
    if (!pageAnswers())
        return pageGone();
    emit progress(m_part, m_parts, m_pagesPrinted);
    const QPointer<PagePrint> self(this);
    const auto arrived = [self](const QByteArray& pdf) {
        if (self && self->m_running)
            self->partArrived(pdf);
    };
    const QPageLayout layout = m_settings->pageLayout();
    // The page ranges count the sheets of the whole page: the engine applies
    // them to a page of one part, the drawing below to a page in parts.
    if (!m_inParts) {
        m_page->printToPdf(arrived, layout, m_ranges);
        return;
    }
    m_page->runJavaScript(QStringLiteral("printPart(%1), true").arg(m_part), [self, arrived, layout](const QVariant& laid) {
        if (!self || !self->m_running)
            return;
        if (!laid.toBool() || !self->pageAnswers())
            return self->pageGone();
        self->m_page->printToPdf(arrived, layout);
    });
}

bool PagePrint::beginOutput()
{
    if (m_output == Output::OntoPrinter) {
        m_device = m_settings;
    } else if (m_pdfPath.isEmpty()) {
        m_ownPrinter = freshPrinter(*m_settings);
        m_device = m_ownPrinter.get();
    } else {
        // Written beside the file under a hidden name, and put in place whole.
        m_file = std::make_unique<CheckedFile>(hiddenNameBeside(m_pdfPath, QStringLiteral(".printing")));
        if (!m_file->openNew()) {
            const QString folder = QFileInfo(m_pdfPath).absolutePath();
            const QString why = FolderWriteProblem(folder);
            m_failure = QStringLiteral("无法写入文件：%1\n%2")
                            .arg(QDir::toNativeSeparators(m_pdfPath),
                                 why.isEmpty() ? DiskFullText(SystemErrorText(m_file->failure()), QDir::toNativeSeparators(folder))
                                               : why);
            m_file.reset();
            return false;
        }
        m_join = std::make_unique<PdfJoin>();
        m_join->setCreator(QStringLiteral("Velnomark"));
        m_join->setTitle(m_settings->docName());
        return true;
    }
    if (!m_painter.begin(m_device)) {
        m_failure = QStringLiteral("无法开始打印（打印机或文件不能写入）。");
        return false;
    }
    return true;
}

void PagePrint::partArrived(const QByteArray& pdf)
{
    if (pdf.isEmpty()) {
        // Nothing came: most often the page's process died under the print.
        if (!pageAnswers())
            return pageGone();
        return finish(Result::Failed, QStringLiteral("没有得到可打印的页面。"));
    }
    if (joinsParts())
        return joinPart(pdf);
    m_pdf.reset();
    m_pdfBytes = std::make_unique<QByteArray>(pdf);
    m_pdf = std::make_unique<QPdfDocument>();
    auto* buffer = new QBuffer(m_pdfBytes.get(), m_pdf.get());
    buffer->open(QIODevice::ReadOnly);
    m_pdf->load(buffer);
    if (m_pdf->status() != QPdfDocument::Status::Ready || m_pdf->pageCount() <= 0)
        return finish(Result::Failed, QStringLiteral("没有得到可打印的页面。"));
    m_pdfPage = 0;
    m_pageTimer->start();
}

void PagePrint::joinPart(const QByteArray& pdf)
{
    if (m_stopAsked)
        return finish(Result::Stopped);
    if (!m_join && !beginOutput())
        return finish(Result::Failed, m_failure);
    // A page in parts: the user's range is applied here, counting the
    // sheets of the whole page.
    const bool ranged = m_inParts && !m_ranges.isEmpty();
    const int before = m_sheet;
    const int sheets = m_join->add(pdf, [&](int page) { return !ranged || m_ranges.contains(before + page + 1); });
    if (sheets <= 0)
        return finish(Result::Failed, QStringLiteral("没有得到可打印的页面。"));
    m_sheet += sheets;
    m_pagesPrinted = m_join->pageCount();
    if ((ranged && m_sheet >= m_ranges.lastPage()) || ++m_part >= m_parts)
        return finish(Result::Printed);
    printPart();
}

QString PagePrint::writeFailureText() const
{
    const QString folder = QDir::toNativeSeparators(QFileInfo(m_pdfPath).absolutePath());
    const QString error = m_file ? SystemErrorText(m_file->failure()) : QString();
    const QString why = DiskFullText(error, folder);
    return QStringLiteral("无法写入文件：%1\n%2").arg(QDir::toNativeSeparators(m_pdfPath), why);
}

void PagePrint::drawNextPage()
{
    if (!m_running || !m_pdf)
        return;
    if (m_stopAsked)
        return finish(Result::Stopped);
    ++m_sheet;
    // A page in parts: the user's range is applied here, sheet by sheet.
    const bool ranged = m_inParts && !m_ranges.isEmpty();
    if (ranged && m_sheet > m_ranges.lastPage())
        return finish(Result::Printed);
    if (!ranged || m_ranges.contains(m_sheet)) {
        if (!m_painter.isActive() && !beginOutput())
            return finish(Result::Failed, m_failure);
        if (m_pagesPrinted > 0 && !nextSheet())
            return finish(Result::Failed, m_failure);
        // The engine's page holds the paper's margins itself: it covers the whole sheet.
        QPrinter* printer = m_ownPrinter ? m_ownPrinter.get() : m_settings;
        const int res = printer->resolution();
        const QRectF sheet = printer->paperRect(QPrinter::DevicePixel);
        const QRectF printable = printer->pageRect(QPrinter::DevicePixel);
        const QRectF target = sheet.translated(-printable.topLeft());
        const int dpi = std::min(res, kMaxDpi);
        const QSizeF points = m_pdf->pagePointSize(m_pdfPage);
        const QSize pixels = (points * dpi / 72.0).toSize();
        const QImage picture = m_pdf->render(m_pdfPage, pixels.isEmpty() ? QSize(1, 1) : pixels);
        if (picture.isNull())
            return finish(Result::Failed, QStringLiteral("无法绘出第 %1 页。").arg(m_sheet));
        m_painter.drawImage(target, picture);
        ++m_pagesPrinted;
    }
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

bool PagePrint::nextSheet()
{
    if (m_device->newPage())
        return true;
    if (m_failure.isEmpty())
        m_failure = QStringLiteral("无法写出下一页（磁盘已满或打印机出错）。");
    return false;
}

void PagePrint::endOutput(Result& result)
{
    const bool ended = !m_painter.isActive() || m_painter.end();
    if (!m_file) {
        if (!ended && result == Result::Printed) {
            result = Result::Failed;
            m_failure = QStringLiteral("无法完成打印（磁盘已满或打印机出错）。");
        }
        m_ownPrinter.reset();
        return;
    }
    // The file is put in place only with its pages whole: a write that
    // failed leaves none, and neither does a print that took no sheet.
    const QString hidden = m_file->path();
    bool keep = m_pagesPrinted > 0;
    QString joinFailure;
    if (keep && !m_join->write(m_file.get(), &joinFailure) && !m_file->settle()) {
        // Not the disk: the parts themselves could not be joined.
        keep = false;
        result = Result::Failed;
        m_failure = QStringLiteral("无法写出 PDF 文件：%1").arg(joinFailure);
    }
    m_join.reset();
    m_file->close();
    if (keep && m_file->failure()) {
        m_failure = writeFailureText();
        keep = false;
        result = Result::Failed;
    }
    if (keep) {
        QString error;
        if (replaceFile(hidden, m_pdfPath, &error)) {
            m_fileWritten = true;
        } else {
            m_failure = QStringLiteral("无法写入文件：%1\n%2").arg(QDir::toNativeSeparators(m_pdfPath), error);
            result = Result::Failed;
        }
    }
    if (!m_fileWritten)
        QFile::remove(hidden);
    m_file.reset();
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
    if (m_inParts && pageAnswers())
        m_page->runJavaScript(QStringLiteral("printPart(-1)"));
    m_inParts = false;
    if (result == Result::Printed && m_pagesPrinted == 0) {
        result = Result::Failed;
        m_failure = m_ranges.isEmpty() ? QStringLiteral("没有得到可打印的页面。")
                                       : QStringLiteral("所选的页码范围内没有可打印的页。");
    }
    // Ends the job: what was drawn goes to the printer, or into its file.
    endOutput(result);
    emit finished(result);
}

} // namespace vnk
