// The report of the listed records, made on a thread of its own while the
// window paints. One report at a time: the window is held (its input
// visibly refused) from the button until the report's end has been shown. A question or dialog open when the report
// ends (the quit question, the print or save dialog) is answered first, and
// a print under way ends first; the end is shown after them, and the
// progress box never opens over a question.
#include "viewer/frmMain.h"

#include "common/DataDamage.h"
#include "platform/Forms.h"
#include "platform/WaitBeside.h"
#include "platform/browser/WebBrowser.h"
#include "viewer/DiskListModel.h"
#include "viewer/DiskReport.h"
#include "viewer/ViewerWidgets.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace vnk::viewer {

namespace {
// A short report ends before its box would only flash.
constexpr qint64 kReportBoxDelayMs = 500;
} // namespace

bool frmMain::reportJobRunning() const
{
    return m_report && m_report->thread()->isRunning();
}

void frmMain::CreateReport()
{
    if (m_report || m_reportShowing || !m_dbOpen)
        return;
    // Said, so that a report shown earlier is not taken for this list's.
    if (m_listModel->rowCount() == 0) {
        MsgBox(QStringLiteral("列表中没有记录，无法生成报表。"), vbInformation, QStringLiteral("报表"), this);
        return;
    }
    const QTreeWidgetItem* node = TreeView->currentItem();
    const std::shared_ptr<ListResult> rows = m_listModel->rows();
    const std::optional<ListQuery> listing = rows->portableQuery();
    if (!listing) {
        ReportReadFailure(rows->error(), rows->damaged(), this, DamagedData::Disk);
        return;
    }
    m_report = std::make_unique<ReportJob>(m_db.db().path(), m_db.db().mode(), *listing,
                                           ReportInput{node ? node->text(0) : QString(), DiskTitle}, reportPath());
    toolbarAction(QStringLiteral("CreateReoprt"))->setEnabled(false);
    m_reportHold = Hold(this, QStringLiteral("报表"));
    m_reportWait.emplace();
    connect(m_report->thread(), &QThread::finished, this, &frmMain::reportEnded, Qt::QueuedConnection);
    if (!m_reportTell) {
        m_reportTell = new QTimer(this);
        m_reportTell->setInterval(100);
        connect(m_reportTell, &QTimer::timeout, this, &frmMain::tellReportProgress);
    }
    m_reportStarted = QDateTime::currentMSecsSinceEpoch();
    m_reportTell->start();
    m_report->start();
}

void frmMain::tellReportProgress()
{
    if (!m_report || m_quitting)
        return;
    if (!m_reportBox) {
        // Opened by us, and only when no other modal window stands: a box
        // opened over a question would block it and be blocked by it.
        if (QDateTime::currentMSecsSinceEpoch() - m_reportStarted < kReportBoxDelayMs || QApplication::activeModalWidget())
            return;
        auto* box = new QProgressDialog(QStringLiteral("正在生成报表……"), QStringLiteral("取消"), 0, 100, this);
        box->setObjectName(QStringLiteral("reportProgress"));
        box->setWindowTitle(QStringLiteral("报表"));
        box->setWindowModality(Qt::WindowModal);
        box->setAutoReset(false);
        box->setAutoClose(false);
        // 取消 (or Esc) stops the job; its outcome then says it was stopped.
        ReportJob* job = m_report.get();
        connect(box, &QProgressDialog::canceled, this, [this, job] {
            if (m_report.get() == job)
                job->stop();
        });
        m_reportBox = box;
        box->show();
    }
    m_reportBox->setValue(m_report->percent());
}

void frmMain::reportEnded()
{
    if (!m_report || m_report->thread()->isRunning())
        return;
    m_reportWait.reset();
    if (m_reportTell)
        m_reportTell->stop();
    if (m_reportBox) {
        // Ended, not closed: closing the box would read as the reader's 取消.
        m_reportBox->disconnect(this);
        endJobBox(*m_reportBox);
        m_reportBox->deleteLater();
    }
    if (m_quitting) {
        m_report.reset();
        m_reportHold.release();
        quitWhenIdle();
        return;
    }
    const QPointer<frmMain> self(this);
    auto later = [self] {
        if (self)
            QTimer::singleShot(0, self, &frmMain::reportEnded);
    };
    // A page being printed is not replaced by the report under the print.
    if (webBrowser->isPrinting()) {
        connect(webBrowser, &WebBrowser::printEnded, this, later, Qt::SingleShotConnection);
        return;
    }
    // A question or dialog is open: its answer comes first.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            connect(dialog, &QDialog::finished, this, later, Qt::SingleShotConnection);
        else
            connect(modal, &QObject::destroyed, this, later, Qt::SingleShotConnection);
        return;
    }
    showReportEnd();
}

void frmMain::showReportEnd()
{
    const std::unique_ptr<ReportJob> job = std::move(m_report);
    const ReportJob::Outcome& outcome = job->outcome();
    if (outcome.report.lastId)
        SelRecordID = QString::number(outcome.report.lastId);
    if (outcome.report.failure.failed || outcome.report.file.isEmpty() || !outcome.written) {
        m_reportHold.release();
        toolbarAction(QStringLiteral("CreateReoprt"))->setEnabled(true);
    }
    if (outcome.report.failure.failed) {
        ReportReadFailure(outcome.report.failure.error, outcome.report.failure.damaged, this, DamagedData::Disk);
        return;
    }
    if (outcome.report.file.isEmpty())
        return;
    if (!outcome.written) {
        MsgBox(QStringLiteral("无法写入报表文件：\n") + reportPath() + QStringLiteral("\n") + outcome.writeError,
               vbExclamation, QStringLiteral("Zeph_DB"), this);
        return;
    }
    showReportPage();
}

void frmMain::showReportPage()
{
    // A long report takes the engine a few seconds to read: the window
    // stays held and says it is busy until the page stands.
    m_reportShowing = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    webBrowser->navigate(QUrl::fromLocalFile(reportPath()));
    const QPointer<frmMain> self(this);
    QTimer::singleShot(kReportBoxDelayMs, this, [this] {
        if (!m_reportShowing || m_reportBox || m_quitting || QApplication::activeModalWidget())
            return;
        auto* box = new QProgressDialog(QStringLiteral("正在显示报表……"), QString(), 0, 0, this);
        box->setObjectName(QStringLiteral("reportProgress"));
        box->setWindowTitle(QStringLiteral("报表"));
        box->setWindowModality(Qt::WindowModal);
        withoutStopButton(*box);
        m_reportBox = box;
        box->show();
    });
    webBrowser->whenComplete([self] {
        if (self)
            self->reportPageShown();
    });
}

void frmMain::reportPageShown()
{
    if (!m_reportShowing)
        return;
    m_reportShowing = false;
    QApplication::restoreOverrideCursor();
    if (m_reportBox) {
        endJobBox(*m_reportBox);
        m_reportBox->deleteLater();
    }
    // A report that came to stand is sound: a later death of its page is a first.
    webBrowser->pageProvedSound();
    m_reportHold.release();
    toolbarAction(QStringLiteral("CreateReoprt"))->setEnabled(true);
    emit reportWritten(reportPath());
}

} // namespace vnk::viewer
