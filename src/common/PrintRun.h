#pragma once
// 打印 of a browser's page, as both programs run it: the print dialog asks
// where (and before it replaces a file); while the print runs a box says how
// far it is, its 取消 stops it, and the window is held so that nothing
// replaces the page under the print; its end is told. One print at a time:
// another 打印 meanwhile says that one runs.
#include "platform/MainHold.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace vnk {

class WebBrowser;

class PrintRun : public QObject {
    Q_OBJECT
public:
    // `window` is the main window held while a print runs; both outlive the run.
    PrintRun(WebBrowser* browser, QWidget* window);
    ~PrintRun() override;

    // The run of `browser`'s prints over `window`, made on first use.
    static PrintRun* of(WebBrowser* browser, QWidget* window);

    // Asks where, then prints. Returns once the print has started (or was
    // not asked for); its end comes through `ended`.
    void start();
    bool isRunning() const { return m_hold.isActive(); }
    bool isAsking() const { return m_asking; }
    // The box that stands while the print runs (null otherwise).
    QWidget* box() const { return m_box; }
    // The program ends once the print has: the box says so, and its end is
    // told only when it did not print whole.
    void setQuitting();

    // The box's texts while the print runs, for a part of a page of several.
    static QString stepText(int part, int parts, int pages);

signals:
    void ended(bool ok);

private:
    void begin(const QString& file);
    void finishRun(bool ok);
    QString failureText(const QString& written) const;

    QPointer<WebBrowser> m_browser;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_box;
    Hold m_hold;
    QString m_file;
    QString m_printerName;
    bool m_fileExisted = false;
    QString m_note;          // the print under way, noted for a start after a kill
    bool m_asking = false;
    bool m_quitting = false;
    bool m_printed = false;  // the browser ran the print, and ended it
    bool m_ending = false;   // its end is being told; the window stays held until then
};

} // namespace vnk
