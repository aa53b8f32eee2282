#pragma once
// The one read of a program's settings file (the main program's config.xml,
// the disk's sysConfig.ini). Such a file holds a few short values: one
// bounded read takes it whole, and a file over the bound is damaged, never
// read in part or kept in memory.
#include <QByteArray>
#include <QString>

namespace vnk {

constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

struct SettingsFileRead {
    enum State { Missing, Read, Damaged };
    State state = Missing;
    QByteArray bytes;   // the whole file when Read
};

// Missing: no such file. Damaged: not a regular file, unreadable, or over
// `cap` bytes (also when it grew past the bound while being read).
SettingsFileRead ReadSettingsFile(const QString& path, qint64 cap = kMaxSettingsFileBytes);

} // namespace vnk
