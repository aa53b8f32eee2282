// 打印 of the page shown. Every print asks where it goes (the print
// dialog, which asks before it replaces a file); while it runs a box says so and
// the window is held, so that nothing replaces the page under the print; its
// end is told. The engine cannot stop a print: a quit confirmed meanwhile
// waits for its end.
#include "viewer/frmMain.h"

#include "platform/Forms.h"
#include "platform/browser/WebBrowser.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace vnk::viewer {

namespace {

// Says that a print runs and how far it is. Its 取消 stops the print; Esc
// and its close button do not take the box away.
class PrintBox : public QDialog {
public:
    PrintBox(const QString& text, QWidget* parent, std::function<void()> stop) : QDialog(parent)
    {
        setObjectName(QStringLiteral("printProgress"));
        setWindowTitle(QStringLiteral("打印"));
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("printText"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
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
        m_step->setText(parts > 1 ? QStringLiteral("第 %1 / %2 部分，已打印 %3 页").arg(part + 1).arg(parts).arg(pages)
                                  : QStringLiteral("已打印 %1 页").arg(pages));
    }
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    QLabel* m_step;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

bool frmMain::printRunning() const
{
    return m_printHold.isActive();
}

void frmMain::PrintPage()
{
    if (m_quitting || m_printAsking || printRunning() || webBrowser->isPrinting())
        return;
    webBrowser->setFocus();
    QPrinter* printer = webBrowser->printer();
    const QPointer<frmMain> self(this);
    m_printAsking = true;
    int answer = QDialog::Rejected;
    {
        QPrintDialog dialog(printer, this);
        dialog.setObjectName(QStringLiteral("printDialog"));
        answer = dialog.exec();
    }
    if (!self)
        return;
    const QString file = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    bool go = answer == QDialog::Accepted && !m_quitting;
    if (go && file.isEmpty() && printer->printerName().isEmpty()) {
        MsgBox(QStringLiteral("没有选择打印机，也没有选择要写入的文件。"), vbExclamation, QStringLiteral("打印"), this);
        go = false;
    }
    // The dialog itself asks before it replaces a file. Something else under
    // that name (a pipe would block the writer for good) is refused.
    if (go && QFileInfo::exists(file) && !QFileInfo(file).isFile()) {
        MsgBox(QStringLiteral("无法打印到：\n%1\n\n它不是普通文件。").arg(nativePath(file)), vbExclamation,
               QStringLiteral("打印"), this);
        go = false;
    }
    m_printAsking = false;
    if (go)
        startPrintRun(file);
}

void frmMain::startPrintRun(const QString& file)
{
    m_printFile = file;
    m_printerName = file.isEmpty() ? webBrowser->printer()->printerName() : QString();
    const QString where = file.isEmpty() ? QStringLiteral("打印机：") + m_printerName
                                         : QStringLiteral("文件：") + nativePath(file);
    const QPointer<WebBrowser> browser(webBrowser);
    auto* box = new PrintBox(QStringLiteral("正在打印……\n") + where, this, [browser] {
        if (browser)
            browser->stopPrint();
    });
    m_printBox = box;
    connect(webBrowser, &WebBrowser::printProgress, box, &PrintBox::showProgress);
    // Held while the print runs: nothing may replace or delete the page under it.
    m_printHold = Hold(this, QStringLiteral("打印"), box);
    box->show();
    connect(webBrowser, &WebBrowser::printEnded, this, &frmMain::printRunEnded, Qt::SingleShotConnection);
    webBrowser->printWithoutDialog();
    // A browser that did not start the print (it was already printing) never ends this one.
    if (!webBrowser->isPrinting()) {
        disconnect(webBrowser, &WebBrowser::printEnded, this, &frmMain::printRunEnded);
        printRunEnded(false);
    }
}

void frmMain::printRunEnded(bool ok)
{
    if (!printRunning())
        return;
    if (m_printBox) {
        m_printBox->hide();
        m_printBox->deleteLater();
    }
    m_printHold.release();
    if (m_quitting) {
        // Out of the engine's callback first: the page it answered for goes with the window.
        QTimer::singleShot(0, this, &frmMain::quitWhenIdle);
        return;
    }
    // A failed print is told by the browser itself.
    if (!ok && !webBrowser->lastPrintStopped())
        return;
    QString text;
    if (!ok)
        text = m_printFile.isEmpty() || QFileInfo(m_printFile).size() == 0
                   ? QStringLiteral("打印已取消。")
                   : QStringLiteral("打印已取消：文件中只有取消之前打印的页。\n%1").arg(nativePath(m_printFile));
    else if (m_printFile.isEmpty())
        text = QStringLiteral("打印完成：已送往打印机“%1”。").arg(m_printerName);
    else if (QFileInfo(m_printFile).size() > 0)
        text = QStringLiteral("打印完成：已写入文件\n%1").arg(nativePath(m_printFile));
    else
        text = QStringLiteral("打印没有写出文件：\n%1").arg(nativePath(m_printFile));
    QTimer::singleShot(0, this, [self = QPointer<frmMain>(this), text] {
        if (self)
            MsgBox(text, vbInformation, QStringLiteral("打印"), self);
    });
}

} // namespace vnk::viewer
