#pragma once
// The main window's commands and page addresses that the record pane
// answers, registered under their keys.
#include <functional>

namespace vnk {

class AddressRouter;
class CommandRegistry;
class RecordList;
class RecordPane;

// Edit_CreateNew and Toolbar.AddNew (a new record, stored at once),
// Edit_Save and Toolbar.Save, Edit_Modify and View_Edit (the editor),
// View_Web (the record page), Toolbar.SwitchMode (the mode button), the
// marker pens tbrMarker.<colour>, the record page's menu (its select, copy
// and print; its other items run the view extras' commands), and the record
// list's popup items that lead into the editor. `projectOpen` guards those
// that need a project.
void registerRecordCommands(CommandRegistry& registry, RecordPane* pane, RecordList* list,
                            std::function<bool()> projectOpen);

// "%SAVEMARKER%" from the record page; "%SAVE%", "%SaveTitle%",
// "%SaveAuthor%", "%SaveKeywords%", "%SaveOthers%" and inner links from the
// editor page. Inner links of the record page are the record list's.
void registerRecordAddresses(AddressRouter& router, RecordPane* pane);

// The record list asks the pane to show, edit or prepare records.
void connectRecordList(RecordList* list, RecordPane* pane);

} // namespace vnk
