/*
 * Matches file names against Windows-style wildcard patterns and runs a search over one folder
 * with them. compilePattern turns a pattern into items that carry the DOS meanings of "*", "?" and
 * ".". Matcher decides one name against those items. matchesLongOrShort tries the name first and
 * then its generated 8.3 short name. cFindFile::Find lists the folder once and keeps each matching
 * entry with its attribute bits in m_entries. FindNext and FileAttributes then walk that list
 * through m_current, where -1 means no search is open and close returns to that state.
 */
#include "core/util/FindFile.h"

#include "platform/FileOps.h"
#include "platform/Forms.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace vnk {

namespace {

// The pattern after the rewriting a Windows file search applies before it
// matches: "?" always, "*" before a point, and a point before "*", "?" or
// the end get their DOS meanings.
enum class Op { Literal, Star, Qm, DosStar, DosDot };
struct PatternItem {
    Op op;
    QChar ch;
};

// Each pattern character becomes one item, chosen by what follows it. Literals are stored
// case-folded, as the name is, so case is ignored. For "*.*", the first "*" becomes DosStar, the
// point DosDot and the last "*" Star.
std::vector<PatternItem> compilePattern(const QString& pattern)
{
    std::vector<PatternItem> items;
    items.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        const QChar next = i + 1 < pattern.size() ? pattern[i + 1] : QChar();
        if (c == QLatin1Char('?'))
            items.push_back({Op::Qm, c});
        else if (c == QLatin1Char('*'))
            items.push_back({next == QLatin1Char('.') ? Op::DosStar : Op::Star, c});
        else if (c == QLatin1Char('.') && (next.isNull() || next == QLatin1Char('*') || next == QLatin1Char('?')))
            items.push_back({Op::DosDot, c});
        else
            items.push_back({Op::Literal, c.toCaseFolded()});
    }
    return items;
}

// Matching over (pattern position, name position) with a memo, so every
// pair is decided once: quadratic at worst, never exponential.
class Matcher {
public:
    // m_memo has one cell for each item index from 0 to the item count and each name index from 0
    // to n, with -1 meaning not yet decided. m_width is n+1 so the end-of-name position has a cell
    // too.
    Matcher(const std::vector<PatternItem>& items, const QString& name)
        : m_items(items), m_name(name.toCaseFolded()), m_lastDot(m_name.lastIndexOf(QLatin1Char('.'))),
          m_width(m_name.size() + 1), m_memo(static_cast<size_t>((items.size() + 1) * m_width), -1)
    {
    }
    bool run() { return match(0, 0); }

private:
    bool match(size_t i, qsizetype j)
    {
        signed char& memo = m_memo[i * static_cast<size_t>(m_width) + static_cast<size_t>(j)];
        if (memo < 0)
            memo = compute(i, j) ? 1 : 0;
        return memo == 1;
    }

    bool compute(size_t i, qsizetype j)
    {
        const qsizetype n = m_name.size();
        // With the pattern used up, the name must be used up as well.
        if (i == m_items.size())
            return j == n;
        const PatternItem& item = m_items[i];
        switch (item.op) {
        case Op::Literal:
            return j < n && m_name[j] == item.ch && match(i + 1, j + 1);
        case Op::Star:
            for (qsizetype k = j; k <= n; ++k)
                if (match(i + 1, k))
                    return true;
            return false;
        case Op::DosStar: {
            // Anything up to, not past, the last point of the name.
            const qsizetype limit = (m_lastDot >= j) ? m_lastDot : n;
            for (qsizetype k = j; k <= limit; ++k)
                if (match(i + 1, k))
                    return true;
            return false;
        }
        case Op::Qm:
            if (j == n || m_name[j] == QLatin1Char('.')) {
                // At a point or the end it matches nothing, with every "?" after it.
                size_t k = i;
                while (k < m_items.size() && m_items[k].op == Op::Qm)
                    ++k;
                return match(k, j);
            }
            return match(i + 1, j + 1);
        case Op::DosDot:
            // A DosDot at the end of the name matches nothing, so "*." matches "readme". With
            // "a.b", DosStar stops at the point, and the "b" left over fails at the end of the
            // pattern.
            if (j == n)
                return match(i + 1, j);
            return m_name[j] == QLatin1Char('.') && match(i + 1, j + 1);
        }
        return false;
    }

    const std::vector<PatternItem>& m_items;
    const QString m_name;
    const qsizetype m_lastDot;
    const qsizetype m_width;
    std::vector<signed char> m_memo;
};

bool matches(const std::vector<PatternItem>& items, const QString& name)
{
    return Matcher(items, name).run();
}

QString shortName83(const QString& name);

// The long name, and when it is no 8.3 name its short name as well.
bool matchesLongOrShort(const std::vector<PatternItem>& items, const QString& name)
{
    if (matches(items, name))
        return true;
    // A valid 8.3 name comes back as the same name in upper case, so the case-insensitive compare
    // skips a second, identical match.
    const QString shortName = shortName83(name);
    return shortName.compare(name, Qt::CaseInsensitive) != 0 && matches(items, shortName);
}

// Width of a text in the ANSI code page: two bytes for every non-ASCII letter.
int ansiWidth(const QString& s)
{
    int w = 0;
    for (const QChar c : s)
        w += c.unicode() < 128 ? 1 : 2;
    return w;
}

QString leftByWidth(const QString& s, int width)
{
    QString out;
    int w = 0;
    for (const QChar c : s) {
        // A two-wide character that would cross the limit is dropped whole, never split.
        w += c.unicode() < 128 ? 1 : 2;
        if (w > width)
            break;
        out += c;
    }
    return out;
}

bool isShortNameInvalidChar(QChar c)
{
    return QStringLiteral(" +,;=[]").contains(c);
}

QString cleanShortPart(const QString& part)
{
    QString out;
    for (const QChar c : part) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('.'))
            continue;
        out += isShortNameInvalidChar(c) ? QLatin1Char('_') : c;
    }
    return out.toUpper();
}

QString shortName83(const QString& name)
{
    // These two are kept as they stand; otherwise ".." would count as invalid and turn into "~1".
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString ext = dot >= 0 ? name.mid(dot + 1) : QString();
    // For "report.docx" the extension is 4 wide, so the name is invalid and becomes
    // "REPORT~1.DOC". "page.html" becomes "PAGE~1.HTM", which is why "*.htm" finds it.
    bool valid = name.count(QLatin1Char('.')) <= 1
                 && !base.isEmpty() && ansiWidth(base) <= 8 && ansiWidth(ext) <= 3 && !(dot >= 0 && ext.isEmpty());
    for (const QChar c : name)
        valid = valid && !isShortNameInvalidChar(c);
    if (valid)
        return name.toUpper();
    const QString shortBase = leftByWidth(cleanShortPart(base), 6) + QStringLiteral("~1");
    const QString shortExt = leftByWidth(cleanShortPart(ext), 3);
    return shortExt.isEmpty() ? shortBase : shortBase + QLatin1Char('.') + shortExt;
}

} // namespace

QString ShortName83(const QString& name)
{
    return shortName83(name);
}

bool WindowsWildcardMatch(const QString& pattern, const QString& name)
{
    return matchesLongOrShort(compilePattern(pattern), name);
}

QString cFindFile::Find(const QString& strFile, bool blnShowError)
{
    if (m_current >= 0) {
        // When the user declines, the running search stays open untouched and the empty text is
        // returned.
        if (blnShowError && MsgBox(QStringLiteral("Cancel the current search?"), vbYesNo + vbQuestion) != vbYes)
            return QString();
        close();
    }

    const qsizetype sep = qMax(strFile.lastIndexOf(QLatin1Char('/')), strFile.lastIndexOf(QLatin1Char('\\')));
    const QString folder = sep < 0 ? QStringLiteral(".") : (sep == 0 ? strFile.left(1) : strFile.left(sep));
    const QString pattern = strFile.mid(sep + 1);

    QList<Entry> found;
    if (!pattern.isEmpty() && QFileInfo(folder).isDir()) {
        const std::vector<PatternItem> items = compilePattern(pattern);
        auto accept = [&](const QString& name) { return matchesLongOrShort(items, name); };
        // A Windows file search lists "." and ".." first; callers skip them.
        for (const QString& dots : {QStringLiteral("."), QStringLiteral("..")}) {
            if (accept(dots))
                found.append({dots, vbDirectory});
        }
        for (const QFileInfo& info : sortedEntries(folder)) {
            // Links to folders and dangling links are dropped before matching, so they never
            // appear in a walk.
            if (info.isSymLink() && (info.isDir() || !info.exists()))
                continue;
            const QString name = info.fileName();
            if (!accept(name))
                continue;
            int attributes = info.isDir() ? vbDirectory : vbArchive;
            if (!info.isWritable())
                attributes |= vbReadOnly;
            if (name.startsWith(QLatin1Char('.')))
                attributes |= vbHidden;
            found.append({name, attributes});
        }
    }

    // Any earlier search was already closed above, so a failed Find leaves no search open.
    if (found.isEmpty()) {
        if (blnShowError)
            MsgBox(strFile + QStringLiteral("counld not be found!"), vbExclamation);
        return QString();
    }
    m_entries = found;
    m_current = 0;
    return m_entries.first().name;
}

QString cFindFile::FindNext()
{
    if (m_current < 0)
        return QString();
    // Stepping past the last entry closes the search, so m_current is never at or beyond the list
    // size while it is non-negative; FileAttributes relies on that when it indexes.
    if (++m_current >= m_entries.size()) {
        close();
        return QString();
    }
    return m_entries[m_current].name;
}

int cFindFile::FileAttributes() const
{
    return m_current >= 0 ? m_entries[m_current].attributes : 0;
}

void cFindFile::close()
{
    m_entries.clear();
    m_current = -1;
}

} // namespace vnk
