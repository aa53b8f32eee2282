#pragma once
#include <QString>

class QWidget;

namespace vnk {

// A read of the project database ended in an error: what was read is not the
// whole, so the program says so instead of showing it as if it were.
QString DatabaseDamageMessage();
// Shows the message; a job whose reads fail reports it once.
void ReportDatabaseDamage(QWidget* parent = nullptr);

} // namespace vnk
