#pragma once
#include <QString>
#include <QStringList>

namespace vnk {

// The accessory programs of the Tool menu: "Paint", "Calc" and "Notepad".
// Each is started by the command line named in resources/Accessories.ini
// (section [Programs]), else by the first of a few usual desktop programs
// found on the search path; it runs on its own, unwatched.

// The program and its arguments for a key; empty when none is found.
QStringList AccessoryCommand(const QString& key);

// Starts it. False with a message for the user when nothing can be started.
bool StartAccessory(const QString& key, QString* error = nullptr);

} // namespace vnk
