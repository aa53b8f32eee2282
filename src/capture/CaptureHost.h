#pragma once
// What the capture and the imports need of the main window: its tree and
// record list, its exit routine, its status bar and its floating-window
// switches. The main window fills this in when it registers the commands.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace vnk {

class CategoryTree;
class RecordList;

struct CaptureHost {
    QPointer<QWidget> mainWindow;
    QPointer<CategoryTree> tree;
    QPointer<RecordList> list;
    std::function<bool()> projectOpen;
    // The exit routine: asks, and ends the program on Yes; false on No.
    std::function<bool()> exitProgram;
    std::function<void(int panel, const QString& text)> statusText;
    // The floating window was hidden from its own menu: the View menu item
    // loses its check and tool-bar button 9 comes up.
    std::function<void()> floatWindowHidden;
    // Before an append to the record the editor holds: its unsaved changes
    // are asked about (是 saves, 否 drops, 取消 stops); true to go on.
    std::function<bool()> settleEditor;
};

// A record the capture or an import just wrote, handed to the main window:
// its category's node is marked and LastNode set. A list that stood for
// another category lists this one's records, the record selected; else a
// new record goes to the top of the list, selected. A new record becomes
// LastItem; then the record is shown read-only.
void ShowCapturedRecord(const CaptureHost& host, qint64 id, const QString& code, const QString& title, bool isNew);

} // namespace vnk
