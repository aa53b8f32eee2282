#include "common/PrintRun.h"

#include "common/PrintLeftovers.h"

#include "platform/Forms.h"
#include "platform/browser/WebBrowser.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <utility>

namespace vnk {

namespace {

const QString kCaption = QStringLiteral("打印");

// Says that a print runs and how far it is. Its 取消 stops the print; Esc
// and its close button do not take the box away.
class PrintBox : public QDialog {
public:
    PrintBox(const QString& text, QWidget* parent, std::function<void()> stop) : QDialog(parent)
    {
        setObjectName(QStringLiteral("printProgress"));
        setWindowTitle(kCaption);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* layout = new QVBoxLayout(this);
        m_text = new QLabel(text, this);
        m_text->setObjectName(QStringLiteral("printText"));
        m_text->setTextFormat(Qt::PlainText);
        m_text->setWordWrap(true);
        layout->addWidget(m_text);
        m_step = new QLabel(QStringLiteral("正在准备页面……"), this);
        m_step->setObjectName(QStringLiteral("printStep"));
        layout->addWidget(m_step);
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, 0);   // busy until the number of parts is known
        m_bar->setTextVisible(false);
        layout->addWidget(m_bar);
        auto* buttons = new QDialogButtonBox(this);
        m_cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        m_cancel->setObjectName(QStringLiteral("printCancel"));
        connect(m_cancel, &QPushButton::clicked, this, [this, stop = std::move(stop)] {
            m_cancel->setEnabled(false);
            m_step->setText(QStringLiteral("正在停止打印……"));
            stop();
        });
        layout->addWidget(buttons);
        setMinimumWidth(320);
    }
    void showProgress(int part, int parts, int pages)
    {
        if (!m_cancel->isEnabled())
            return;
        m_bar->setRange(0, parts);
        m_bar->setValue(part);
        m_step->setText(PrintRun::stepText(part, parts, pages));
    }
    void setText(const QString& text) { m_text->setText(text); }
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    QLabel* m_text;
    QLabel* m_step;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

PrintRun::PrintRun(WebBrowser* browser, QWidget* window) : QObject(window), m_browser(browser), m_window(window)
{
    setObjectName(QStringLiteral("printRun"));
}

PrintRun::~PrintRun() = default;

PrintRun* PrintRun::of(WebBrowser* browser, QWidget* window)
{
    for (auto* run : window->findChildren<PrintRun*>(QString(), Qt::FindDirectChildrenOnly))
        if (run->m_browser == browser)
            return run;
    return new PrintRun(browser, window);
}

QString PrintRun::stepText(int part, int parts, int pages)
{
    return parts > 1 ? QStringLiteral("第 %1 / %2 部分，已打印 %3 页").arg(part + 1).arg(parts).arg(pages)
                     : QStringLiteral("已打印 %1 页").arg(pages);
}

void PrintRun::start()
{
    if (!m_browser || m_quitting || m_asking)
        return;
    if (isRunning() || m_browser->isPrinting()) {
        MsgBox(QStringLiteral("正在打印。请等这次打印结束，或在打印框中点“取消”。"), vbInformation, kCaption, m_window);
        return;
    }
    m_browser->setFocus();
    const QPointer<PrintRun> self(this);
    m_asking = true;
    // The page the list names is printed: a load under way is waited for.
    const bool loaded = m_browser->waitForLoad();
    if (!self)
        return;
    if (!loaded || m_quitting || !m_browser) {
        m_asking = false;
        return;
    }
    QPrinter* printer = m_browser->printer();
    // Each print starts from the whole page: a range chosen for an earlier
    // print stays on the printer, and the dialog keeps it out of sight
    // behind its details, so a later page would be cut without a word.
    printer->setPrintRange(QPrinter::AllPages);
    printer->setPageRanges(QPageRanges());
    int answer = QDialog::Rejected;
    {
        QPrintDialog dialog(printer, m_window);
        dialog.setObjectName(QStringLiteral("printDialog"));
        answer = dialog.exec();
    }
    if (!self)
        return;
    const QString file = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    bool go = answer == QDialog::Accepted && !m_quitting && m_browser && !m_browser->isPrinting();
    if (go && file.isEmpty() && printer->printerName().isEmpty()) {
        MsgBox(QStringLiteral("没有选择打印机，也没有选择要写入的文件。"), vbExclamation, kCaption, m_window);
        go = false;
    }
    // The dialog itself asks before it replaces a file. Something else under
    // that name (a folder, a pipe) is refused.
    if (go && QFileInfo::exists(file) && !QFileInfo(file).isFile()) {
        MsgBox(QStringLiteral("无法打印到：\n%1\n\n它不是普通文件。").arg(nativePath(file)), vbExclamation, kCaption,
               m_window);
        go = false;
    }
    m_asking = false;
    if (go)
        begin(file);
}

void PrintRun::begin(const QString& file)
{
    m_file = file;
    m_fileExisted = !file.isEmpty() && QFileInfo::exists(file);
    // Noted while it runs: a kill leaves the hidden file it writes, which
    // the next start (or print) removes.
    removePrintLeftovers(printNotesFolder());
    m_note = notePrint(file);
    m_printerName = file.isEmpty() ? m_browser->printer()->printerName() : QString();
    const QString where = file.isEmpty() ? QStringLiteral("打印机：") + m_printerName
                                         : QStringLiteral("文件：") + nativePath(file);
    const QPointer<WebBrowser> browser(m_browser);
    const auto stop = [browser] {
        if (browser)
            browser->stopPrint();
    };
    auto* box = new PrintBox(QStringLiteral("正在打印……\n") + where, m_window, stop);
    m_box = box;
    connect(m_browser, &WebBrowser::printProgress, box, &PrintBox::showProgress);
    // Held while the print runs: nothing may replace or delete the page
    // under it. A job of its own: the quit question names it.
    m_hold = Hold(m_window, MainHold::Job{kCaption, stop}, box);
    box->show();
    m_printed = false;
    const auto ended = connect(m_browser, &WebBrowser::printEnded, this, [this](bool ok) {
        m_printed = true;
        finishRun(ok);
    }, Qt::SingleShotConnection);
    // Its end, a failure too, is told here: a quit waits until it has been.
    m_browser->printWithoutDialog(true);
    // A browser that did not start the print never ends this one.
    if (!m_browser->isPrinting()) {
        disconnect(ended);
        finishRun(false);
    }
}

void PrintRun::setQuitting()
{
    m_quitting = true;
    if (auto* box = static_cast<PrintBox*>(m_box.data()))
        box->setText(QStringLiteral("正在打印，打印结束后退出……"));
}

QString PrintRun::failureText(const QString& written) const
{
    QString text = m_browser && !m_browser->lastPrintFailure().isEmpty() ? m_browser->lastPrintFailure()
                                                                         : QStringLiteral("打印失败：没有得到可打印的页面。");
    // The browser names a file that holds some pages; one that holds none is named here.
    if (!m_file.isEmpty() && written.isEmpty())
        text += m_fileExisted ? QStringLiteral("\n文件没有改变：%1").arg(nativePath(m_file))
                              : QStringLiteral("\n没有写出文件：%1").arg(nativePath(m_file));
    return text;
}

void PrintRun::finishRun(bool ok)
{
    if (!isRunning() || m_ending)
        return;
    m_ending = true;
    forgetPrint(std::exchange(m_note, QString()));
    if (m_box) {
        m_box->hide();
        m_box->deleteLater();
    }
    const bool printed = std::exchange(m_printed, false);
    const bool stopped = !ok && m_browser && m_browser->lastPrintStopped();
    const QString written = m_browser ? m_browser->lastPrintFile() : QString();
    const int pages = m_browser ? m_browser->lastPrintPages() : 0;
    // Every end is told but a whole print after a confirmed quit: a failed
    // or stopped one is said before the program ends, with what its file
    // holds. A print the browser never started was explained by it.
    QString text;
    if (!ok && !stopped) {
        if (printed)
            text = failureText(written);
    } else if (stopped && !written.isEmpty()) {
        text = QStringLiteral("打印已取消：文件中只有取消之前打印的 %1 页。\n%2").arg(pages).arg(nativePath(written));
    } else if (stopped) {
        text = m_file.isEmpty() ? QStringLiteral("打印已取消。") : QStringLiteral("打印已取消，没有写出文件。");
    } else if (!m_quitting) {
        text = m_file.isEmpty() ? QStringLiteral("打印完成：已送往打印机“%1”。").arg(m_printerName)
                                : QStringLiteral("打印完成：已写入文件\n%1").arg(nativePath(written.isEmpty() ? m_file : written));
    }
    const int icon = ok || stopped ? vbInformation : vbExclamation;
    // The end is told from the event loop, outside every page wait, and the
    // window is held until it has been: a program that ends after the print
    // (a quit waits for its jobs) ends once its end has been said.
    const QPointer<PrintRun> self(this);
    QTimer::singleShot(0, this, [self, text, ok, icon] {
        WebBrowser::whenNoPageWaits(self, [self, text, ok, icon] {
            if (!text.isEmpty())
                MsgBox(text, icon, kCaption, self->m_window);
            if (!self)
                return;
            self->m_ending = false;
            self->m_hold.release();
            emit self->ended(ok);
        });
    });
}

} // namespace vnk
