#pragma once
// A page printed in parts, so that the engine never lays out more than one
// part for print: a page may say it prints in parts by defining two functions
//   printParts()  -> the number of parts (0 or none: the page is one part)
//   printPart(k)  -> lays out only part k for print; printPart(-1) shows the page again
// For each part the engine gives a PDF in memory, and its pages are drawn
// one by one onto the printer. Memory stays within one part, whatever the
// length of the page.
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <memory>

class QPdfDocument;
class QPrinter;
class QTimer;
class QWebEnginePage;

namespace vnk {

class PagePrint : public QObject {
    Q_OBJECT
public:
    enum class Result { Printed, Failed, Stopped };

    // Neither the page nor the printer is owned; both must outlive the print
    // or be let go first (abandon()).
    PagePrint(QWebEnginePage* page, QPrinter* printer, QObject* parent = nullptr);
    ~PagePrint() override;

    void start();
    // Ends the print after the page being drawn: the printer job is ended
    // (a PDF file then holds the pages printed so far); `finished(Stopped)`.
    void stop();
    // The page is gone (its process died): no call reaches it any more, the
    // job ends at once; `finished(Failed)`.
    void abandon();

    bool isRunning() const { return m_running; }
    int part() const { return m_part; }       // from 0
    int parts() const { return m_parts; }
    int pagesPrinted() const { return m_pagesPrinted; }
    QString failure() const { return m_failure; }

    // The raster the PDF pages are drawn at, at most: enough for print, and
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
    void drawNextPage();
    void finish(Result result, const QString& failure = {});

    QPointer<QWebEnginePage> m_page;
    QPrinter* m_printer;
    QPainter m_painter;
    std::unique_ptr<QPdfDocument> m_pdf;
    std::unique_ptr<QByteArray> m_pdfBytes;
    QTimer* m_pageTimer;
    bool m_running = false;
    bool m_inParts = false;   // the page laid out a part of its own
    bool m_stopAsked = false;
    int m_part = 0;
    int m_parts = 1;
    int m_pdfPage = 0;
    int m_pagesPrinted = 0;
    QString m_failure;
};

} // namespace vnk
