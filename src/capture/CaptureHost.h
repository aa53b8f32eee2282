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
};

// A record the capture or an import just wrote, handed to the main window:
// its category's node is marked (without filling the list), LastNode set;
// a new record goes to the top of the list, selected, and becomes LastItem;
// then the record is shown read-only.
void ShowCapturedRecord(const CaptureHost& host, qint64 id, const QString& code, const QString& title, bool isNew);

} // namespace vnk
