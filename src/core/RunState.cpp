/*
 * Defines the shared run-time globals with their start values, and the notifier, which is made
 * once on first use. ResetRunState puts each global back: it closes every database through
 * Database::closeAll, replaces the recordsets with empty ones, and clears the saved-config note.
 */
#include "core/RunState.h"

namespace vnk {

SysSettingsRecord SysSettings;
QString DefaultUserName;
QString CurrentPassword;
Database CurrentDB;
Recordset CurrentRS;
Recordset CategoryRS;
QString DBPath;
Database WordLibDB;
int LastState = 0;
EditMode SysMode = EditMode::View;
QVariant IDKey;
QString tmpSearchstring;
QVariant NewCategoryID;
qint64 RecordTotal = 0;
QString LoadDbErrorText;
bool WordLibWanted = false;

RunStateNotifier& RunStateNotifier::instance()
{
    static RunStateNotifier notifier;
    return notifier;
}

void ResetRunState()
{
    Database::closeAll();
    CurrentRS = Recordset();
    CategoryRS = Recordset();
    SysSettings = SysSettingsRecord();
    DefaultUserName.clear();
    CurrentPassword.clear();
    DBPath.clear();
    LastState = 0;
    SysMode = EditMode::View;
    IDKey = QVariant();
    tmpSearchstring.clear();
    NewCategoryID = QVariant();
    RecordTotal = 0;
    LoadDbErrorText.clear();
    WordLibWanted = false;
    SetConfigUnsavedSaid(false);
}

} // namespace vnk
