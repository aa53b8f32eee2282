/*
 * Converts list keys to record IDs and back, writes a record's title and bookmark flag, looks up a
 * record's IDKey, and builds the text for the properties box. It also builds the inner-link HTML
 * and the editor script that inserts it at the caret. Each database helper takes the Database it
 * works on and binds its values instead of pasting them into SQL. The two writes report success
 * only when the UPDATE touched a row.
 */
#include "catalog/RecordCommands.h"

#include "catalog/CategoryCodes.h"
#include "platform/Database.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vnk {

qint64 idOfItemKey(const QString& key)
{
    // The key must be "ID" plus 1 to 18 characters; 18 digits always fit a qint64, so "ID42" gives
    // 42 while "ID" gives 0.
    if (!key.startsWith(QStringLiteral("ID")) || key.size() < 3 || key.size() > 20)
        return 0;
    bool ok = false;
    const qint64 id = key.mid(2).toLongLong(&ok);
    // isDigit also accepts digits of other scripts and toLongLong accepts a sign, so each
    // character must be an ASCII digit: "ID-5" and "ID+5" give 0.
    for (QChar c : key.mid(2))
        if (!c.isDigit() || c.unicode() > 127)
            return 0;
    return ok ? id : 0;
}

QString itemKeyOfId(qint64 id)
{
    return QStringLiteral("ID") + QString::number(id);
}

bool renameRecord(Database& db, qint64 id, const QString& title)
{
    // The blank check comes first, so a refused title writes nothing.
    if (isBlankTitle(title))
        return false;
    // The title is stored untrimmed, exactly as passed in.
    if (!db.execute(QStringLiteral("UPDATE tblMain SET Title = ? WHERE ID = ?"), {title, id}))
        return false;
    // changes() counts the rows the UPDATE touched: 0 means no record has the ID, so the result is
    // false even though the statement ran.
    return db.changes() > 0;
}

bool setBookmark(Database& db, qint64 id, bool on)
{
    if (!db.execute(QStringLiteral("UPDATE tblMain SET BookMark = ? WHERE ID = ?"), {on, id}))
        return false;
    return db.changes() > 0;
}

qint64 recordIdOfKey(Database& db, const QString& idKey)
{
    // With no matching row, the scalar is an empty QVariant and toLongLong turns it into 0.
    return db.scalar(QStringLiteral("SELECT ID FROM tblMain WHERE IDKey = ?"), {idKey}).toLongLong();
}

QString recordIDKey(Database& db, qint64 id)
{
    return db.scalar(QStringLiteral("SELECT IDKey FROM tblMain WHERE ID = ?"), {id}).toString();
}

QString innerLinkHtml(const QString& idKey, const QString& title)
{
    // Both key and title are HTML-escaped, so a quote or angle bracket in either cannot end the
    // attribute or the tag early.
    QString link = QStringLiteral("<A href=\"http://PID") + idKey.toHtmlEscaped() + QStringLiteral("\" > ") + title.toHtmlEscaped()
                   + QStringLiteral("</A><BR>");
    // Line breaks are stripped after the string is assembled, so a title containing a newline
    // still yields one line of HTML.
    link.remove(QLatin1Char('\n'));
    link.remove(QLatin1Char('\r'));
    return link;
}

QString insertHtmlScript(const QString& html)
{
    // A one-element JSON array gives a correctly quoted JavaScript string.
    QByteArray json = QJsonDocument(QJsonArray{html}).toJson(QJsonDocument::Compact);
    // Compact JSON of a one-string array is a bracket, the quoted string and a bracket; dropping
    // the first and last byte leaves only the quoted, escaped string.
    json = json.mid(1, json.size() - 2);
    return QStringLiteral("VerifyFocus();insertHTML(") + QString::fromUtf8(json) + QStringLiteral(");");
}

QString recordPropertiesText(Database& db, qint64 id)
{
    Recordset rs = db.query(QStringLiteral("SELECT * FROM tblMain WHERE ID = ?"), {id});
    // An ID with no row gives an empty text.
    if (rs.eof())
        return {};
    const QString classId = rs.text(QStringLiteral("ClassID"));
    QString path;
    // Codes are two characters per level: a six-character code looks up its first 2, 4 and 6
    // characters, from the top category down.
    if (isCategoryCode(classId)) {
        for (int n = 1; n <= classId.size() / 2; ++n) {
            const QVariant name = db.scalar(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = ? LIMIT 1"),
                                            {classId.left(2 * n)});
            if (name.isValid()) // a missing level is skipped
                path += QStringLiteral(" → ") + name.toString();
        }
    }
    // The fields appear in display order, with the category path last.
    const struct { const char* label; QString value; } lines[] = {
        {"作者：", rs.text(QStringLiteral("Author"))},
        {"关键词：", rs.text(QStringLiteral("Keywords"))},
        {"创建者：", rs.text(QStringLiteral("Creator"))},
        {"更新者：", rs.text(QStringLiteral("Editor"))},
        {"创建时间：", rs.text(QStringLiteral("TimeCreate"))},
        {"更新时间：", rs.text(QStringLiteral("TimeEdit"))},
        {"分类信息：", path},
    };
    QString text;
    // A field that is empty or only whitespace gets no line, so a record with none of them gives
    // an empty text.
    for (const auto& line : lines)
        if (!line.value.trimmed().isEmpty())
            text += QString::fromUtf8(line.label) + line.value + QLatin1Char('\n');
    return text;
}

} // namespace vnk
