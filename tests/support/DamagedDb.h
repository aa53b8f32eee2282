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
