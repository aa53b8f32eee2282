#pragma once
// Damage made to measure: one page of a table overwritten, as a bad sector or
// a torn write leaves it, and the rows that page held.
#include "platform/Database.h"

#include <QFile>
#include <QList>
#include <QtGlobal>

namespace damage {

inline int pageSize(const QString& file)
{
    vnk::Database db;
    db.open(file, vnk::Database::Mode::ReadOnly);
    return db.scalar(QStringLiteral("PRAGMA page_size")).toInt();
}

// The leaf pages of a table (or index), in file order.
inline QList<int> leafPages(const QString& file, const QString& table)
{
    vnk::Database db;
    db.open(file, vnk::Database::Mode::ReadOnly);
    QList<int> pages;
    vnk::Recordset rs = db.query(
        QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno"), {table});
    for (; !rs.eof(); rs.moveNext())
        pages << rs.field(0).toInt();
    return pages;
}

inline qint64 readVarint(const QByteArray& b, int& at)
{
    qint64 v = 0;
    for (int i = 0; i < 9 && at < b.size(); ++i) {
        const auto c = static_cast<unsigned char>(b[at++]);
        if (i == 8)
            return (v << 8) | c;
        v = (v << 7) | (c & 0x7f);
        if (!(c & 0x80))
            break;
    }
    return v;
}

// The rowids stored on a table's leaf page, read from the file's bytes.
inline QList<qint64> rowidsOnPage(const QString& file, int page)
{
    const int size = pageSize(file);
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(qint64(page - 1) * size))
        return {};
    const QByteArray b = f.read(size);
    const int header = page == 1 ? 100 : 0;
    if (b.size() < header + 8 || static_cast<unsigned char>(b[header]) != 0x0D)
        return {};
    const int cells = (static_cast<unsigned char>(b[header + 3]) << 8) | static_cast<unsigned char>(b[header + 4]);
    QList<qint64> rowids;
    for (int i = 0; i < cells; ++i) {
        int at = (static_cast<unsigned char>(b[header + 8 + 2 * i]) << 8)
                 | static_cast<unsigned char>(b[header + 9 + 2 * i]);
        readVarint(b, at); // payload size
        rowids << readVarint(b, at);
    }
    return rowids;
}

// The pages of a table of one kind ('leaf', 'internal', or 'overflow': the
// first page of each chain), in file order; `withRoot` false leaves the root
// page out.
inline QList<int> pagesOf(const QString& file, const QString& table, const QString& kind, bool withRoot = true)
{
    vnk::Database db;
    db.open(file, vnk::Database::Mode::ReadOnly);
    QList<int> pages;
    vnk::Recordset rs = db.query(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = ? "
                                                "AND (? OR path <> '/') AND (pagetype <> 'overflow' OR substr(path, -7) = '+000000') "
                                                "ORDER BY pageno"),
                                 {table, kind, withRoot});
    for (; !rs.eof(); rs.moveNext())
        pages << rs.field(0).toInt();
    return pages;
}

// Writes random runs of bytes into a page, as a failing disk leaves it: the
// page may still look like a page, with cells that claim any rowid.
inline bool scramblePage(const QString& file, int page, quint32 seed)
{
    const int size = pageSize(file);
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    quint32 x = seed * 2654435761u + 1;
    auto next = [&x] { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return x; };
    for (int run = 0; run < 6; ++run) {
        QByteArray bytes(16 + int(next() % 48), Qt::Uninitialized);
        for (char& c : bytes)
            c = char(next());
        if (!f.seek(qint64(page - 1) * size + next() % (size - bytes.size())) || f.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

// Gives one cell of a table leaf a rowid far beyond the table's, written over
// the start of the cell's record as a torn write would.
inline bool wildRowid(const QString& file, int page, int cell)
{
    const int size = pageSize(file);
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * size))
        return false;
    const QByteArray b = f.read(size);
    const int header = page == 1 ? 100 : 0;
    int at = (static_cast<unsigned char>(b[header + 8 + 2 * cell]) << 8)
             | static_cast<unsigned char>(b[header + 9 + 2 * cell]);
    readVarint(b, at); // payload size
    const QByteArray wild("\x94\xaa\xd6\xbb\x7a", 5); // 5,458,206,202
    return f.seek(qint64(page - 1) * size + at) && f.write(wild) == wild.size();
}

// Overwrites one page with bytes that no page can hold.
inline bool smashPage(const QString& file, int page)
{
    const int size = pageSize(file);
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * size))
        return false;
    return f.write(QByteArray(size, '\xde')) == size;
}

} // namespace damage
