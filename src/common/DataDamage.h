#pragma once
#include <QString>

class QWidget;

namespace vnk {

class Recordset;

// A read of the project database ended in an error: what was read is not the
// whole, so the program says so instead of showing it as if it were.
QString DatabaseDamageMessage();
// Shows the message. Reads that fail together (a project opening reads the
// total, the tree and the list) give one message: further reports are
// dropped while the message shows and until the event loop runs again.
void ReportDatabaseDamage(QWidget* parent = nullptr);
// A read that ended in an error: the damage message for a damaged file,
// else the error itself; the same rule of one message.
void ReportReadFailure(const QString& error, bool damaged, QWidget* parent = nullptr);
// The same for a recordset that failed(); nothing when it did not.
void ReportReadFailure(const Recordset& rs, QWidget* parent = nullptr);

} // namespace vnk
