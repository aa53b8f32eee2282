/*
 * Gathers the record view's extra parts (the attachment pane, the editor tools, page saving, the
 * pie chart and the picture viewer) and wires them to the main window's tree, list and command
 * registry. The constructor creates the parts from the shell and connects the tree's and list's
 * requests, and registerCommands maps command keys onto the parts. The pie chart's counts are read
 * on a worker thread over a read-only connection of its own. When the thread finishes, a ticket
 * number, the view's load count and the open database path decide whether its chart is still
 * shown. Readers still running are waited for and deleted on destruction.
 */
#include "records/tools/ViewExtras.h"

#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/RunState.h"
#include "core/commands/CommandRegistry.h"
#include "platform/Database.h"
#include "platform/browser/WebBrowser.h"
#include "records/chart/PieChart.h"
#include "records/picture/frmFullImage.h"
#include "records/saveas/SavePageAs.h"
#include "records/tools/EditorTools.h"

#include <QAction>
#include <QMenu>
#include <QThread>
#include <QToolBar>
#include <QTreeWidgetItem>

namespace vnk {

ViewExtras::ViewExtras(const ViewExtrasShell& shell, QObject* parent) : QObject(parent), m_shell(shell)
{
    pane = new AttachmentPane(shell.paneParent);
    pane->host = shell.paneHost;
    // tools and saver are children of this object, so they are deleted with it.
    tools = new EditorTools(shell.window, shell.editor, this);
    saver = new SavePageAs(shell.view, shell.window, this);
    if (shell.tree)
        connect(shell.tree, &CategoryTree::pieChartRequested, this, &ViewExtras::ShowPieChart);
    if (shell.list) {
        connect(shell.list, &RecordList::saveAsHtmRequested, saver, &SavePageAs::File_Saveas_Htm_Click);
        // The doc save needs the selected record's title, read at the moment of the request.
        connect(shell.list, &RecordList::saveAsDocRequested, this, [this] { saver->File_Saveas_Doc_Click(selectedTitle()); });
        connect(shell.list, &RecordList::attachmentsClearRequested, pane, &AttachmentPane::Clear);
    }
}

QString ViewExtras::selectedTitle() const
{
    if (!m_shell.list)
        return {};
    // The list keys its rows as "ID" followed by the record ID: record 42 is looked up under
    // "ID42".
    return m_shell.list->textAt(m_shell.list->rowOfKey(QStringLiteral("ID%1").arg(m_shell.list->selectedId())));
}

ViewExtras::~ViewExtras()
{
    // Deleting a running QThread is not allowed, so each reader is waited for first. Only readers
    // whose finished handler has not yet run are still in the list.
    for (QThread* reader : std::as_const(m_pieReaders)) {
        reader->wait();
        delete reader;
    }
}

void ViewExtras::ShowPieChart()
{
    if (SysMode != EditMode::View || !m_shell.showPieChartPage || !CurrentDB.isOpen())
        return;
    // Every request raises the ticket; only the reader holding the latest ticket may show its
    // chart.
    const quint64 ticket = ++m_pieTicket;
    const QString path = CurrentDB.path();
    // The number of page loads the view has started so far; a different count when the reader
    // finishes means another page came up meanwhile.
    const quint64 loads = m_shell.view ? m_shell.view->loadsStarted() : 0;
    auto slices = std::make_shared<QList<PieSlice>>();
    // The thread opens its own read-only Database on the path rather than using the main
    // connection. slices is shared so that the result outlives the thread's lambda and reaches the
    // finished handler.
    QThread* reader = QThread::create([path, slices] {
        Database db;
        if (db.open(path, Database::Mode::ReadOnly))
            *slices = PieSlices(db);
    });
    m_pieReaders.append(reader);
    // With this object as context, the handler runs in this object's thread. The reader is dropped
    // from the list and deleted later whether or not its chart is used.
    connect(reader, &QThread::finished, this, [this, reader, ticket, path, loads, slices] {
        m_pieReaders.removeOne(reader);
        reader->deleteLater();
        // A newer chart was asked for, another page or the editor came up,
        // or the project changed: this one is no longer wanted.
        if (ticket != m_pieTicket || SysMode != EditMode::View || !CurrentDB.isOpen() || CurrentDB.path() != path
            || (m_shell.view && m_shell.view->loadsStarted() != loads) || slices->isEmpty())
            return;
        // Reached only with a non-empty slice list; a failed open in the reader leaves the list
        // empty, and nothing is shown.
        m_shell.showPieChartPage(PieChartPage(*slices));
    });
    reader->start();
}

void ViewExtras::View_PieChart_Click()
{
    if (m_shell.showViewPane)
        m_shell.showViewPane();
    SysMode = EditMode::View;
    // Asked for by name: shown whatever the view was busy with.
    ++m_pieTicket;
    // The ticket raised just before this discards any chart still being read in the background, so
    // its late result cannot replace this one.
    vnk::ShowPieChart(m_shell.showPieChartPage);
}

void ViewExtras::ShowPictureViewer()
{
    FullImageHost host;
    host.floatButtonDown = m_shell.floatButtonDown;
    host.setFloatWindowVisible = m_shell.setFloatWindowVisible;
    host.mainWindow = m_shell.window;
    // Without a shownPictures callback the viewer gets an empty list.
    frmFullImage::ShowPictures(m_shell.shownPictures ? m_shell.shownPictures() : QStringList(), selectedTitle(), host);
}

void ViewExtras::registerCommands(CommandRegistry& r, const std::function<bool()>& projectOpen)
{
    // Saving the page in the view.
    r.add({QStringLiteral("File_Saveas_Htm"), QStringLiteral("mnuWebBrowserContext_SaveAs_Htm")},
          [this] { saver->File_Saveas_Htm_Click(); });
    r.add({QStringLiteral("File_Saveas_Doc"), QStringLiteral("mnuWebBrowserContext_SaveAs_Doc")},
          [this] { saver->File_Saveas_Doc_Click(selectedTitle()); });
    // The record list's items show the selected record's page first: they
    // stand on the record page's command.
    if (RecordList* list = m_shell.list) {
        r.addRequiring(QStringLiteral("View_Web"), {QStringLiteral("mnuListView_SaveAs_Htm")}, [list] { list->SaveAsHtm(); },
                       projectOpen);
        r.addRequiring(QStringLiteral("View_Web"), {QStringLiteral("mnuListView_SaveAs_Doc")}, [list] { list->SaveAsDoc(); },
                       projectOpen);
    }

    r.add(QStringLiteral("View_PieChart"), [this] { View_PieChart_Click(); }, projectOpen);
    r.add({QStringLiteral("mnuWebBrowserContext_ImageFull"), QStringLiteral("StatusBar.8")},
          [this] { ShowPictureViewer(); });

    // The Tool menu.
    r.add(QStringLiteral("Tool_Camera"), [this] { tools->Tool_Camera_Click(); });
    r.add(QStringLiteral("Tool_Mspaint"), [this] { tools->Tool_Mspaint_Click(); });
    r.add(QStringLiteral("Tool_Calc"), [this] { tools->Tool_Calc_Click(); });
    r.add(QStringLiteral("Tool_Notepad"), [this] { tools->Tool_Notepad_Click(); });
    r.add(QStringLiteral("Tool_F2J"), [this] { tools->Tool_F2J_Click(); });
    r.add(QStringLiteral("Tool_J2F"), [this] { tools->Tool_J2F_Click(); });

    // The attachment pane: the page menu's add, the pane's buttons and popup.
    r.add(QStringLiteral("mnuWebBrowserContext_AddAttachment"), [this] { pane->AddAttachmentsFromPage(); }, projectOpen);
    // Pairs each toolbar key and popup key with the pane member it runs, so both entry points
    // share one handler; each is registered with projectOpen below.
    const struct {
        const char* key;
        void (AttachmentPane::*run)();
    } paneCommands[] = {
        {"tbrAttachment.AttatchFile", &AttachmentPane::AddAttachments},
        {"mnuLvAttachment_Add", &AttachmentPane::AddAttachments},
        {"tbrAttachment.DeleteFile", &AttachmentPane::DeleteSelectedAttachments},
        {"mnuLvAttachment_Delete", &AttachmentPane::DeleteSelectedAttachments},
        {"tbrAttachment.ExportFile", &AttachmentPane::ExportAttachments},
        {"mnuLvAttachment_Export", &AttachmentPane::ExportAttachments},
    };
    for (const auto& c : paneCommands)
        r.add(QString::fromLatin1(c.key), [this, run = c.run] { (pane->*run)(); }, projectOpen);
    // The toolbar close passes true and the popup close passes false; what the flag changes lies
    // in ClosePane.
    r.add(QStringLiteral("tbrAttachment.ClosePane"), [this] { pane->ClosePane(true); });
    r.add(QStringLiteral("mnuLvAttachment_Close"), [this] { pane->ClosePane(false); });
    // The pane's own items run their commands themselves; the registry shows
    // whether they may.
    for (QAction* a : pane->tbrAttachment->actions())
        r.bind(a, QStringLiteral("tbrAttachment.") + a->objectName(), false);
    // Toolbar actions were bound under "tbrAttachment." plus the action's object name, matching
    // the keys above. Popup actions are bound by object name alone, with separators skipped.
    for (QAction* a : pane->mnuLvAttachment->actions())
        if (!a->isSeparator())
            r.bind(a, a->objectName(), false);
}

} // namespace vnk
