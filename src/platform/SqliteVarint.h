#pragma once
// Reading the bytes of a database file as SQLite lays them out.
#include <QtGlobal>

namespace vnk {

// A variable-length integer of a database page read from `b` at `at`, no
// further than `end`; false when it runs past it.
inline bool readSqliteVarint(const uchar* b, int& at, int end, quint64* value)
{
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const uchar c = b[at++];
        if (i == 8) {
            v = (v << 8) | c;
            break;
        }
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80))
            break;
    }
    *value = v;
    return true;
}

} // namespace vnk
