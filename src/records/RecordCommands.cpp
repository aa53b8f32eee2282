#include "records/RecordCommands.h"

#include "catalog/RecordList.h"
#include "common/PrintRun.h"
#include "core/RunState.h"
#include "core/commands/AddressRouter.h"
#include "core/commands/CommandRegistry.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"
#include "records/view/HighlighterBar.h"

#include <QAction>
#include <QToolButton>

namespace vnk {

void registerRecordCommands(CommandRegistry& registry, RecordPane* pane, RecordList* list,
                            std::function<bool()> projectOpen)
{
    auto notViewing = [projectOpen] { return projectOpen() && SysMode != EditMode::View; };

    // A new record is prepared and stored at once.
    registry.add({QStringLiteral("Edit_CreateNew"), QStringLiteral("Toolbar.AddNew")}, [pane] {
        if (!pane->confirmLeaveRecord())
            return;
        SysMode = EditMode::AddNew;
        pane->ShowNewRecord();
        pane->SaveRecord();
    }, projectOpen);
    registry.add({QStringLiteral("Edit_Save"), QStringLiteral("Toolbar.Save")}, [pane] { pane->SaveRecord(); },
                 notViewing);
    registry.add({QStringLiteral("Edit_Modify"), QStringLiteral("View_Edit")}, [pane] { pane->ShowRecord(); },
                 projectOpen);
    // Leaving the editor for the page asks about what it holds unsaved.
    registry.add(QStringLiteral("View_Web"), [pane] {
        if (pane->confirmLeaveRecord())
            pane->ShowWebView();
    }, projectOpen);

    // The mode button has changed its state when this runs.
    registry.add(QStringLiteral("Toolbar.SwitchMode"), [pane, list] {
        const bool edit = pane->modeButtonDown();
        // Released: the editor goes behind the page only after its question;
        // Cancel keeps it in front with what was typed.
        if (!edit && !pane->confirmLeaveRecord()) {
            pane->setModeDown(true);
            return;
        }
        if (list->rowCount() == 0) {
            if (!edit)
                return;
            if (pane->confirmLeaveRecord()) {
                SysMode = EditMode::AddNew;
                pane->ShowNewRecord();
            } else {
                pane->setModeDown(false);
            }
            return;
        }
        const QString shown = SysSettings.LastItem;
        const EditMode mode = SysMode;
        SysSettings.LastItem = list->currentKey().remove(QStringLiteral("ID"));
        if (edit) {
            SysMode = EditMode::Edit;
            if (!pane->ShowRecord()) {
                // The user stays with the editor's unsaved record: the page as it was.
                SysSettings.LastItem = shown;
                SysMode = mode;
                pane->setModeDown(false);
            }
        } else {
            SysMode = EditMode::View;
            pane->ShowWebView();
        }
    }, projectOpen);

    if (HighlighterBar* bar = pane->highlighterBar()) {
        for (const QString& key : HighlighterBar::colourKeys()) {
            const QString command = QStringLiteral("tbrMarker.") + key;
            QPointer<HighlighterBar> guarded(bar);
            registry.add(command, [pane, guarded, key] {
                if (guarded)
                    pane->tbrMarker_ButtonClick(HighlighterBar::colourKeys().indexOf(key) + 2, key, guarded->isDown(key));
            });
            registry.bind(bar->button(key), command);
        }
    }

    // The record page's menu.
    registry.add(QStringLiteral("mnuWebBrowserContext_SelectAll"), [pane] { pane->viewBrowser()->selectAll(); });
    registry.add(QStringLiteral("mnuWebBrowserContext_Copy"), [pane] { pane->viewBrowser()->copy(); });
    registry.add(QStringLiteral("mnuWebBrowserContext_Pint"), [pane] {
        PrintRun::of(pane->viewBrowser(), pane->viewBrowser()->window())->start();
    });
    // Saving the page, the picture viewer and adding attachments are the view
    // extras' commands; their items here run them by key.
    for (QAction* a : pane->pageActions())
        registry.bind(a);
    // Enabled only while the shown record has pictures.
    pane->pageAction(QStringLiteral("mnuWebBrowserContext_ImageFull"))->setEnabled(false);

    // The record list's popup items that lead into the editor.
    registry.add(QStringLiteral("mnuListView_AddNew"), [list] { list->AddNew(); }, projectOpen);
    registry.add(QStringLiteral("mnuListView_Edit"), [list] { list->Edit(); }, projectOpen);
    registry.add(QStringLiteral("mnuListView_InsertInnerLink"), [list] { list->InsertInnerLink(); }, projectOpen);
}

void registerRecordAddresses(AddressRouter& router, RecordPane* pane)
{
    pane->setAddressRouter(&router);
    router.add(QStringLiteral("%SAVEMARKER%"), PageKind::Record,
               [pane](const NavigationRequest& request) { pane->markSaveAsked(request.url, true); });
    // Asked while the record page was being loaded again: its key says
    // whether a mark of the page shown asked.
    QObject::connect(&router, &AddressRouter::refused, pane, [pane](const QString& url) {
        if (url.contains(QLatin1String("%SAVEMARKER%")))
            pane->markSaveAsked(url, false);
    });
    router.add(QStringLiteral("%SAVE%"), PageKind::Editor, [pane](const NavigationRequest&) { pane->SaveRecord(); });
    router.add(QStringLiteral("%SourceView%"), PageKind::Editor,
               [pane](const NavigationRequest& request) {
                   pane->toggleSourceView(request.url.contains(QLatin1String("%AsHanded%")));
               });
    for (const char* field : {"Title", "Author", "Keywords", "Others"}) {
        const QString name = QLatin1String(field);
        router.add(QStringLiteral("%Save") + name + QLatin1Char('%'), PageKind::Editor,
                   [pane, name](const NavigationRequest&) { pane->SaveRecordField(name); });
    }
    // An inner link followed in the editor leaves it without saving.
    router.add([](const QString& url) { return url.toUpper().contains(QLatin1String("PID2")); }, PageKind::Editor,
               [pane](const NavigationRequest& request) { pane->followInnerLink(request.url); });
}

void connectRecordList(RecordList* list, RecordPane* pane)
{
    QObject::connect(list, &RecordList::showRecordRequested, pane, &RecordPane::ShowWebView);
    QObject::connect(list, &RecordList::editRecordRequested, pane, &RecordPane::ShowRecord);
    QObject::connect(list, &RecordList::newRecordRequested, pane, &RecordPane::ShowNewRecord);
    QObject::connect(list, &RecordList::recordRenamed, pane, &RecordPane::recordRenamed);
    QPointer<RecordPane> guarded(pane);
    list->setLeaveCheck([guarded](qint64 targetId) { return !guarded || guarded->confirmLeaveRecord(targetId); },
                        [guarded] { return guarded ? guarded->editorRecordId() : 0; });
    QObject::connect(list, &RecordList::editorScriptRequested, pane, [pane](const QString& script) {
        if (pane->editorPage().isShown())
            pane->editorBrowser()->evaluate(script);
    });
}

} // namespace vnk
