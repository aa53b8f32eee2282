#pragma once
// A page printed in parts, so that the engine never lays out more than one
// part for print: a page may say it prints in parts by defining two functions
//   printParts()  -> the number of parts (0 or none: the page is one part)
//   printPart(k)  -> lays out only part k for print; printPart(-1) shows the page again
// For each part the engine gives a PDF in memory. Printed to a PDF file,
// the parts' pages are joined as they are, their text kept (a reader finds
// and copies it); the file is written under a hidden name beside it, every
// write checked, and put in place only whole. Printed on a printer, the
// pages are drawn one by one as pictures onto a fresh printer object, so
// memory stays within one part, whatever the length of the page. A failed
// print so never spoils the next one.
#include <QObject>
#include <QPainter>
#include <QPageRanges>
#include <QPointer>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QPdfDocument;
class QPrinter;
class QFile;
class QTimer;
class QWebEnginePage;

namespace vnk {

class CheckedFile;
class PdfJoin;

class PagePrint : public QObject {
    Q_OBJECT
public:
    enum class Result { Printed, Failed, Stopped };
    enum class Output {
        FromSettings,   // a device of its own, made from the printer's settings
        OntoPrinter,    // drawn onto the printer itself (a preview's)
    };

    // Neither the page nor the printer is owned; both must outlive the print
    // or be let go first (abandon()). `pdfFile`, when given, is the file
    // printed to whatever the printer's own output.
    PagePrint(QWebEnginePage* page, QPrinter* printer, Output output = Output::FromSettings,
              const QString& pdfFile = {}, QObject* parent = nullptr);
    ~PagePrint() override;

    void start();
    // Ends the print after the page being drawn: a PDF file then holds the
    // pages printed so far (none printed: no file); `finished(Stopped)`.
    void stop();
    // The page is gone (its process died): no call reaches it any more, the
    // job ends at once; `finished(Failed)`.
    void abandon();

    bool isRunning() const { return m_running; }
    int part() const { return m_part; }       // from 0
    int parts() const { return m_parts; }
    int pagesPrinted() const { return m_pagesPrinted; }
    QString failure() const { return m_failure; }
    // The PDF file the print went to ("" for a printer).
    QString pdfFile() const { return m_pdfPath; }
    // After the end: the PDF file was put in place (whole, or with the pages
    // printed before a stop or a failure).
    bool fileWritten() const { return m_fileWritten; }
    // The page did not answer a call of this print (its process died).
    bool pageFailed() const { return m_pageFailed; }

    // The raster a printer's pages are drawn at, at most: enough for print, and
    // one page's picture stays a few tens of megabytes.
    static constexpr int kMaxDpi = 300;

signals:
    // Told when a part starts and after each page drawn.
    void progress(int part, int parts, int pagesPrinted);
    void finished(vnk::PagePrint::Result result);

private:
    void askParts();
    void printPart();
    void partArrived(const QByteArray& pdf);
    // Printed to a PDF file: the parts' own pages are joined.
    bool joinsParts() const { return m_output == Output::FromSettings && !m_pdfPath.isEmpty(); }
    // A part's pages put after those before, into the PDF file.
    void joinPart(const QByteArray& pdf);
    void drawNextPage();
    void finish(Result result, const QString& failure = {});
    void pageGone();
    // The page can take a call: not gone, its process running.
    bool pageAnswers() const;
    // The output opened at the first sheet: the hidden file (and the join
    // of the parts) for a PDF file, else the painter on its device.
    bool beginOutput();
    QString writeFailureText() const;
    void endOutput(Result& result);
    // Starts the next sheet; false (the failure set) when the device refused.
    bool nextSheet();

    QPointer<QWebEnginePage> m_page;
    QPrinter* m_settings;
    Output m_output;
    QString m_pdfPath;
    QPageRanges m_ranges;
    std::unique_ptr<QPrinter> m_ownPrinter;
    std::unique_ptr<CheckedFile> m_file;   // the hidden file the PDF goes to first
    std::unique_ptr<PdfJoin> m_join;       // the parts' pages, for that file
    QPagedPaintDevice* m_device = nullptr;
    QPainter m_painter;
    std::unique_ptr<QPdfDocument> m_pdf;
    std::unique_ptr<QByteArray> m_pdfBytes;
    QTimer* m_pageTimer;
    bool m_running = false;
    bool m_inParts = false;   // the page laid out a part of its own
    bool m_stopAsked = false;
    bool m_fileWritten = false;
    bool m_pageFailed = false;
    int m_part = 0;
    int m_parts = 1;
    int m_pdfPage = 0;
    int m_sheet = 0;          // sheets of the whole page seen so far, printed or not
    int m_pagesPrinted = 0;
    QString m_failure;
};

} // namespace vnk
