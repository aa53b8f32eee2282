#pragma once
// This process's memory as /proc tells it: VmRSS (resident now) and VmHWM
// (the highest resident size so far), in bytes; -1 when unreadable.
#include <QByteArray>
#include <QFile>
#include <QString>

inline qint64 processStatusBytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}
