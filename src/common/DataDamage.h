#pragma once
#include <QString>

class QWidget;

namespace vnk {

class Recordset;

// Whose database a read failed on: the main program's project, or the disk
// the viewer reads.
enum class DamagedData { Project, Disk };

// A read of the database ended in an error: what was read is not the whole,
// so the program says so instead of showing it as if it were.
QString DatabaseDamageMessage(DamagedData data = DamagedData::Project);
// Shows the message. Reads that fail together (a project opening reads the
// total, the tree and the list) give one message: further reports are
// dropped while the message shows and until the event loop runs again.
void ReportDatabaseDamage(QWidget* parent = nullptr, DamagedData data = DamagedData::Project);
// The message of a read that ended in an error: the damage message for a
// damaged file, else the error itself.
QString ReadFailureMessage(const QString& error, bool damaged, DamagedData data = DamagedData::Project);
// Shows ReadFailureMessage(); the same rule of one message.
void ReportReadFailure(const QString& error, bool damaged, QWidget* parent = nullptr,
                       DamagedData data = DamagedData::Project);
// The same for a recordset that failed(); nothing when it did not.
void ReportReadFailure(const Recordset& rs, QWidget* parent = nullptr, DamagedData data = DamagedData::Project);

} // namespace vnk
