#pragma once
// The run-time state that every subsystem reads: the settings record, the open
// project database and its shared recordsets, and the main window's public
// variables. Nothing else of the program's state is global; what else lives
// as long as the program is a cache (the keyword dictionary's words) or one
// of the platform's single objects (the browser profile and its written
// documents, the dialogs' test hooks).
#include "core/EditMode.h"
#include "core/SysSettings.h"
#include "platform/Database.h"

#include <QObject>
#include <QVariant>

namespace vnk {

extern SysSettingsRecord SysSettings;
extern QString DefaultUserName;   // "ANNOYMOUS" until the file names a user
extern QString CurrentPassword;   // plain text, never written anywhere

extern Database CurrentDB;        // the open project database (opened only by Load_DB)
extern Recordset CurrentRS;       // the shared recordset
extern Recordset CategoryRS;      // the category rows
extern QString DBPath;            // database folder of the open project, with a trailing "/"
extern Database WordLibDB;        // the word dictionary

// Public variables of the main window.
extern int LastState;             // 0 normal, 2 maximised
extern EditMode SysMode;
extern QVariant IDKey;
extern QString tmpSearchstring;
extern QVariant NewCategoryID;

// Kept by Load_DB: the number of records of the open project for the status
// bar, and why the last open failed.
extern qint64 RecordTotal;
extern QString LoadDbErrorText;
// The word dictionary was opened once: it comes back with the project database.
extern bool WordLibWanted;

// Tells windows about changes of the shared state they show.
class RunStateNotifier : public QObject {
    Q_OBJECT
public:
    static RunStateNotifier& instance();
signals:
    // Load_DB counted the records: the first status panel shows "Sum: " + total.
    void recordTotalChanged(qint64 total);
    // Load_DB closed the open project's database and opened one again (another
    // project, the same one after a job, or none when the open failed):
    // whatever was read from the old one (a record in the editor, a record
    // page, a category shown) no longer belongs to what is open.
    void projectReloaded();
};

// Resets every value to its state at program start (used by tests).
void ResetRunState();

} // namespace vnk
