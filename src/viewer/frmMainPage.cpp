// The record page of the main window.
#include "viewer/frmMain.h"

#include "platform/browser/WebBrowser.h"
#include "common/DataDamage.h"
#include "common/PageTemplateChoice.h"
#include "platform/Forms.h"
#include "viewer/DiskFolder.h"
#include "viewer/DiskListModel.h"
#include "viewer/DiskPage.h"
#include "viewer/ViewerWidgets.h"

#include <QTreeView>

namespace vnk::viewer {

// Shows the record named by SelRecordID, or the selected list row when that is empty, as a page in
// the browser. Every early return leaves the page already in the browser standing.
void frmMain::ShowWebView()
{
    // Raised before any check, so the browser comes to the front even when nothing new is shown.
    webBrowser->raise();
    if (!m_dbOpen || m_listModel->rowCount() == 0)
        return;
    // A current index alone is not enough: the row must also be selected, or nothing is shown.
    if (SelRecordID.isEmpty()) {
        const QModelIndex current = ListView->currentIndex();
        if (!current.isValid() || !ListView->selectionModel()->isSelected(current))
            return;
        SelRecordID = QString::number(m_listModel->idAt(current.row()));
    }
    bool isNumber = false;
    // A value such as " 42 " parses as 42, while text that is not a number stops here without a
    // message.
    const qint64 id = SelRecordID.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return;
    ReadFailure failure;
    const auto record = m_db.record(id, &failure);
    if (failure.failed) {
        ReportReadFailure(failure.error, failure.damaged, this, DamagedData::Disk);
        return;
    }
    // A listed record the file no longer holds: the file was replaced under the viewer.
    if (!record) {
        MsgBox(QStringLiteral("无法显示这条记录：光盘数据库中已没有它（ID %1）。\n数据库文件可能已被替换，请关闭本程序，重新打开光盘。")
                   .arg(id),
               vbExclamation, QStringLiteral("Zeph_DB"), this);
        return;
    }
    QString categoryName, route;
    if (!m_db.categoryRoute(record->classId, &categoryName, &route)) {
        MsgBox(QStringLiteral("无法显示这条记录：光盘数据库中没有它所在的分类（%1）。").arg(record->classId),
               vbExclamation, QStringLiteral("Zeph_DB"), this);
        return;
    }

    // Only the built-in page's own script runs; a stored template's scripts
    // and anything in the record stay inert.
    DocumentOptions options{diskFolder(), false, ScriptPolicy::Nonce, newScriptNonce()};
    // The nonce goes into the built-in page before the comparison below. Only a template that
    // differs from it gets withPrintInParts with the same nonce.
    QString builtIn = DiskPageTemplate();
    builtIn.replace(QStringLiteral("$ScriptNonce$"), options.scriptNonce);
    QString pageTemplate = GetPageTemplate(m_db.db(), record->classId, builtIn);
    if (pageTemplate != builtIn)
        pageTemplate = withPrintInParts(pageTemplate, options.scriptNonce);
    const QString page = buildDiskPage(pageTemplate, *record, {route, SearchText});

    // Rewritten from the record's own id, so " 42 " becomes "42" for later use.
    SelRecordID = QString::number(record->id);
    StatusBar->setPanelText(3, QStringLiteral("ClassName: ") + categoryName);
    StatusBar->setPanelText(4, QStringLiteral("IDKey: ") + record->idKey);
    // Written last, once the template, the route and the status panels are all settled.
    webBrowser->writeDocument(page, options);
}

} // namespace vnk::viewer
