/*
 * Finds where a project database's table definitions differ from the program's template database
 * in ways that change what a write does. definitionOf reads a table's stored CREATE TABLE text,
 * tokenize splits it, and parse turns the items inside the outer parentheses into columns (keyed
 * by name) and table constraints, with the tokens after the closing parenthesis as options.
 * ForeignTableDefinition compares columns, then constraints, then options, then unique index
 * shapes from uniqueIndexes, and returns a message for the first difference it meets.
 */
#include "core/ProjectDbSchema.h"

#include "platform/Database.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace vnk {

namespace {

// One token of a CREATE TABLE statement: names lower case without their
// quotes (SQLite's names ignore case), strings as written.
struct Token {
    // A quoted name holds its lower-case text without quotes; a string literal holds its quotes
    // and case as written; any other token is lower case.
    QString text;
    bool name = false; // a quoted name: never a keyword
    // begin and end mark the token in the SQL as written, quotes included, so parse can cut an
    // item's original text for the message.
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Whitespace and both comment styles are dropped. A quote runs to its closer, or to the end when
// it never closes. A word takes letters, digits, _, $ and ".", so "main.t" and "1.5" are single
// tokens. Every other character is a token of its own.
QList<Token> tokenize(const QString& sql)
{
    QList<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // "[" closes with "]"; every other quote closes with itself.
    const auto closing = [&](QChar open) {
        return open == QLatin1Char('[') ? QLatin1Char(']') : open;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype eol = sql.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`') || c == QLatin1Char('\'')) {
            const QChar close = closing(c);
            qsizetype j = i + 1;
            QString text;
            while (j < n) {
                if (sql[j] == close) {
                    // A doubled quote stands for itself ([…] has no escape).
                    if (close != QLatin1Char(']') && j + 1 < n && sql[j + 1] == close) {
                        // Example: "a""b" gives the name a"b.
                        text += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += sql[j++];
            }
            // One past the closer, or n when the quote never closed. Example: 'x' at i = 0 stops
            // at j = 2, so end = 3.
            const qsizetype end = std::min(j + 1, n);
            // A literal keeps its quotes and case, so DEFAULT 'A' and DEFAULT 'a' compare as
            // different.
            if (c == QLatin1Char('\''))
                tokens.append({sql.mid(i, end - i), false, i, end});
            else
                tokens.append({text.toLower(), true, i, end});
            i = end;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('.')) {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')
                             || sql[j] == QLatin1Char('.')))
                ++j;
            tokens.append({sql.mid(i, j - i).toLower(), false, i, j});
            i = j;
        } else {
            tokens.append({QString(c), false, i, i + 1});
            ++i;
        }
    }
    return tokens;
}

// One column or table constraint of the definition: its tokens after the
// column's name, and its text as written, for the message.
struct Part {
    // For a column the name is left out; for a constraint the leading keyword is kept.
    QStringList tokens;
    // Spans the first to the last token, with whitespace collapsed.
    QString written;
};

struct TableDefinition {
    // A name given twice keeps its last definition.
    QHash<QString, Part> columns; // by lower-case name
    QList<Part> constraints;
    // Every token after the closing parenthesis, commas included: "without rowid, strict" gives
    // four tokens.
    QStringList options;          // WITHOUT ROWID, STRICT
    // True only when the outer parentheses were found and closed.
    bool read = false;
};

// A quoted name never counts, so a column quoted as "primary" stays a column.
bool isKeyword(const Token& t, std::initializer_list<const char*> words)
{
    if (t.name)
        return false;
    for (const char* w : words)
        if (t.text == QLatin1String(w))
            return true;
    return false;
}

// Example: CREATE TABLE t(a INTEGER, b TEXT DEFAULT 'x', UNIQUE(a)) gives column a [integer],
// column b [text, default, 'x'], constraint [unique, (, a, )] and no options.
TableDefinition parse(const QString& sql)
{
    TableDefinition def;
    const QList<Token> tokens = tokenize(sql);
    qsizetype at = 0;
    while (at < tokens.size() && !(tokens[at].text == QLatin1String("(") && !tokens[at].name))
        ++at;
    if (at == tokens.size())
        return def;
    int depth = 1;
    qsizetype itemStart = ++at;
    const auto addItem = [&](qsizetype from, qsizetype to) {
        if (from >= to)
            return;
        Part part;
        part.written = sql.mid(tokens[from].begin, tokens[to - 1].end - tokens[from].begin).simplified();
        // An item starting with one of these keywords is a table constraint; any other item is a
        // column whose first token is its name.
        const bool constraint = isKeyword(tokens[from], {"constraint", "primary", "unique", "check", "foreign"});
        for (qsizetype k = constraint ? from : from + 1; k < to; ++k)
            part.tokens << tokens[k].text;
        if (constraint)
            def.constraints.append(part);
        else
            def.columns.insert(tokens[from].text, part);
    };
    for (; at < tokens.size(); ++at) {
        const Token& t = tokens[at];
        // A quoted name can have "(" or "," as its text, so it must not move the depth or split an
        // item.
        if (t.name)
            continue;
        if (t.text == QLatin1String("("))
            ++depth;
        else if (t.text == QLatin1String(")") && --depth == 0)
            break;
        else if (t.text == QLatin1String(",") && depth == 1) {
            addItem(itemStart, at);
            itemStart = at + 1;
        }
    }
    // The text ended before the matching ")": read stays false.
    if (at == tokens.size())
        return def; // not closed: not a definition we can judge
    addItem(itemStart, at);
    for (++at; at < tokens.size(); ++at)
        def.options << tokens[at].text;
    def.read = true;
    return def;
}

TableDefinition definitionOf(Database& db, const QString& table)
{
    bool ok = false;
    const QVariant sql = db.scalar(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {table}, &ok);
    // A failed query gives an unread definition. An empty sql text also parses as unread, because
    // it has no "(".
    return ok ? parse(sql.toString()) : TableDefinition();
}

// The unique indexes of a table, each as what it makes unique: where it comes
// from (a constraint, the key, CREATE INDEX), partial or not, and its columns
// with their collations and order.
QStringList uniqueIndexes(Database& db, const QString& table, bool* ok)
{
    QStringList found;
    Recordset list = db.query(QStringLiteral("SELECT name, origin, partial FROM pragma_index_list(?) WHERE \"unique\" = 1"),
                              {table});
    *ok = list.isOpen() && !list.failed();
    QStringList names, heads;
    for (; *ok && !list.eof(); list.moveNext()) {
        names << list.field(0).toString();
        // The origin and partial flag, for example "u 0".
        heads << list.field(1).toString() + QLatin1Char(' ') + list.field(2).toString();
    }
    *ok = *ok && !list.failed();
    list.close();
    // The loop stops at the first failing column query; the caller discards the list then.
    for (qsizetype i = 0; *ok && i < names.size(); ++i) {
        QStringList columns;
        Recordset cols = db.query(
            QStringLiteral("SELECT name, coll, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"), {names[i]});
        for (; cols.isOpen() && !cols.eof(); cols.moveNext())
            columns << (cols.field(0).isNull() ? QStringLiteral("(expression)") : cols.field(0).toString().toLower())
                           + QLatin1Char(' ') + cols.field(1).toString().toLower() + QLatin1Char(' ')
                           + cols.field(2).toString();
        *ok = cols.isOpen() && !cols.failed();
        // Example: "u 0: tmpid binary 0", a tab, then the index name. shapeOf drops the name, so
        // indexes that differ only in name compare equal.
        found << heads[i] + QStringLiteral(": ") + columns.join(QStringLiteral(", ")) + QLatin1Char('\t') + names[i];
    }
    return found;
}

QString shapeOf(const QString& index) { return index.section(QLatin1Char('\t'), 0, 0); }

// The unique index the program itself adds to a project (the templates'
// keys, made by the template store on first use).
const QStringList& programsOwnUniqueIndexes(const QString& table)
{
    static const QStringList none;
    // Made by CREATE INDEX ("c"), not partial, on tmpid with the binary collation, ascending.
    static const QStringList templates = {QStringLiteral("c 0: tmpid binary 0")};
    return table.compare(QLatin1String("tblTemplate"), Qt::CaseInsensitive) == 0 ? templates : none;
}

} // namespace

// ok stays false until both definitions and both index lists are read. A difference found earlier
// sets it true at once.
QString ForeignTableDefinition(Database& db, Database& model, const QString& table, bool* ok)
{
    *ok = false;
    const TableDefinition own = definitionOf(model, table);
    const TableDefinition found = definitionOf(db, table);
    if (!own.read || !found.read)
        return {};
    // Only the file's columns are walked; a template column missing from the file is not reported
    // here.
    for (auto it = found.columns.constBegin(); it != found.columns.constEnd(); ++it) {
        const auto mine = own.columns.constFind(it.key());
        // A column of its own may be in the file (an older or newer program
        // added it): a type and a default change no write of ours.
        const bool differs = mine == own.columns.constEnd()
            ? std::any_of(it->tokens.begin(), it->tokens.end(), [](const QString& t) {
                  static const QSet<QString> constraints = {"primary", "unique", "check", "references", "collate",
                                                            "generated", "as", "constraint", "not", "on"};
                  return constraints.contains(t);
              })
            : mine->tokens != it->tokens;
        if (differs) {
            *ok = true;
            return QStringLiteral("表 %1 的列定义“%2”与本程序的不同。").arg(table, it->written);
        }
    }
    for (const Part& c : found.constraints) {
        // Each file constraint needs an equal template constraint in any order; constraints only
        // the template has are not checked.
        if (!std::any_of(own.constraints.begin(), own.constraints.end(), [&](const Part& o) { return o.tokens == c.tokens; })) {
            *ok = true;
            return QStringLiteral("表 %1 带有本程序没有的约束“%2”。").arg(table, c.written);
        }
    }
    // Compared token by token, so order and commas count.
    if (found.options != own.options) {
        *ok = true;
        return QStringLiteral("表 %1 的定义带有本程序没有的选项“%2”。").arg(table, found.options.join(QLatin1Char(' ')));
    }
    bool read = false;
    // The template's indexes plus the one the program adds at run time.
    const QStringList ownIndexes = uniqueIndexes(model, table, &read) + programsOwnUniqueIndexes(table);
    if (!read)
        return {};
    QStringList ownShapes;
    for (const QString& i : ownIndexes)
        ownShapes << shapeOf(i);
    const QStringList indexes = uniqueIndexes(db, table, &read);
    if (!read)
        return {};
    *ok = true;
    // Only shapes found in the file and not in the template count. The message names the index by
    // what follows the tab.
    for (const QString& i : indexes)
        if (!ownShapes.contains(shapeOf(i)))
            return QStringLiteral("表 %1 带有本程序没有的唯一索引 %2。").arg(table, i.section(QLatin1Char('\t'), 1));
    return {};
}

} // namespace vnk
