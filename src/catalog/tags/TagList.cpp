/*
 * Turns the keywords of all records into the tag list. JoinKeywords glues the records into one
 * blank-separated text. BuildTagRows splits that text, keeps each distinct word once and counts
 * every word in the same text with a single WordCounter pass. CountOccurrences gives the same
 * case-blind, overlapping count for one word by repeated search. TagSort remembers the column and
 * direction that order the rows once a header has been clicked.
 */
#include "catalog/tags/TagList.h"

#include <QSet>
#include <algorithm>
#include <unordered_map>
#include <vector>

namespace vnk {

namespace {

// Lowers one UTF-16 unit at a time, so the result has exactly s.size() units.
std::u16string lowered(const QString& s)
{
    std::u16string out;
    out.reserve(static_cast<size_t>(s.size()));
    for (QChar c : s)
        out.push_back(c.toLower().unicode());
    return out;
}

// Counts many words in one text at once (Aho-Corasick): each position of the
// text is visited once, and a word's count is the number of positions at
// which it ends, overlaps and words inside words included.
class WordCounter {
public:
    // Node 0 is the root. add() returns it for an empty word, and hits() reports 0 for it, so an
    // empty word never counts.
    WordCounter() { m_nodes.emplace_back(); }

    // Every add() must come before count(). The same word added twice returns the same node, so
    // both share one count.
    int add(const std::u16string& word)
    {
        int at = 0;
        for (char16_t c : word) {
            auto it = m_nodes[at].next.find(c);
            if (it == m_nodes[at].next.end()) {
                m_nodes.emplace_back();
                const int created = static_cast<int>(m_nodes.size()) - 1;
                m_nodes[at].next.emplace(c, created);
                at = created;
            } else {
                at = it->second;
            }
        }
        return at;
    }

    // Hits are only ever added to, never reset, so use one count() per counter. Example with words
    // "ab" and "b" over " ab b": the walk ends at root, a, ab, root, b. Then ab's hit flows to its
    // fail node b, giving "ab" 1 and "b" 2, the "b" inside "ab" included. Nodes are summed deepest
    // first, so each has all its hits before passing them on.
    void count(const std::u16string& text)
    {
        linkFailures();
        int state = 0;
        for (char16_t c : text) {
            state = step(state, c);
            ++m_nodes[state].hits;
        }
        // A word ends wherever a longer match ending there has it as a suffix.
        for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
            m_nodes[m_nodes[*it].fail].hits += m_nodes[*it].hits;
    }

    qint64 hits(int node) const { return node == 0 ? 0 : m_nodes[node].hits; }

private:
    struct Node {
        std::unordered_map<char16_t, int> next;
        int fail = 0;
        qint64 hits = 0;
    };

    // Follows fail links until some node has an edge for c; at the root with no edge the walk
    // stays at 0.
    int step(int state, char16_t c) const
    {
        for (;;) {
            const auto it = m_nodes[state].next.find(c);
            if (it != m_nodes[state].next.end())
                return it->second;
            if (state == 0)
                return 0;
            state = m_nodes[state].fail;
        }
    }

    // Works breadth first, so a node's fail link is set before any deeper node needs it; children
    // of the root keep fail 0.
    void linkFailures()
    {
        m_order.clear();
        for (const auto& [c, child] : m_nodes[0].next)
            m_order.push_back(child);
        for (size_t i = 0; i < m_order.size(); ++i) {
            const int u = m_order[i];
            for (const auto& [c, v] : m_nodes[u].next) {
                m_nodes[v].fail = step(m_nodes[u].fail, c);
                m_order.push_back(v);
            }
        }
    }

    std::vector<Node> m_nodes;
    std::vector<int> m_order; // breadth first, root left out
};

} // namespace

QString JoinKeywords(const QStringList& keywordsPerRecord)
{
    QString joined;
    for (const QString& k : keywordsPerRecord)
        joined += QLatin1Char(' ') + k;
    joined.remove(QLatin1Char(','));
    return joined;
}

qint64 CountOccurrences(const QString& text, const QString& word)
{
    if (text.isEmpty() || word.isEmpty() || word.size() > text.size())
        return 0;
    const std::u16string t = lowered(text);
    const std::u16string w = lowered(word);
    qint64 n = 0;
    // Resuming one unit after each hit counts overlaps: "aa" in "aaa" gives 2.
    for (size_t at = t.find(w); at != std::u16string::npos; at = t.find(w, at + 1))
        ++n;
    return n;
}

QVector<TagRow> BuildTagRows(const QStringList& keywordsPerRecord)
{
    const QString joined = JoinKeywords(keywordsPerRecord);
    const QStringList words = joined.split(QLatin1Char(' '));

    // Each word once, at its last occurrence; shown with the last word on top.
    QVector<TagRow> rows;
    QSet<QString> seen;
    // Walking from the end keeps a word where it last occurs: " x y x" gives rows x, y. Empty
    // pieces from the leading blank or doubled blanks are skipped.
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        const QString& w = words[i];
        if (w.isEmpty() || seen.contains(w))
            continue;
        seen.insert(w);
        rows.push_back({w, 0});
    }

    WordCounter counter;
    std::vector<int> nodes;
    nodes.reserve(static_cast<size_t>(rows.size()));
    for (const TagRow& r : rows) // lowered: "Tag" and "tag" share one count
        nodes.push_back(counter.add(lowered(r.tag)));
    counter.count(lowered(joined));
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].count = counter.hits(nodes[static_cast<size_t>(i)]);
    return rows;
}

void TagSort::columnClick(int headerIndex)
{
    // Converts to 0-based. The remembered column starts at 0, so a first click on header 1 sorts
    // the tags descending, while a first click on header 2 sorts the counts ascending.
    const int c = headerIndex - 1;
    if (c == m_column)
        m_descending = !m_descending;
    m_column = c;
    m_sorted = true;
}

bool TagSort::before(const TagRow& a, const TagRow& b) const
{
    // Descending only swaps the operands. Equal keys give false both ways, so the stable sort
    // keeps their order.
    const TagRow& x = m_descending ? b : a;
    const TagRow& y = m_descending ? a : b;
    if (m_column == 1)
        return x.count < y.count;
    return x.tag.compare(y.tag, Qt::CaseInsensitive) < 0;
}

void TagSort::apply(QVector<TagRow>& rows) const
{
    if (m_sorted)
        std::stable_sort(rows.begin(), rows.end(), [this](const TagRow& a, const TagRow& b) { return before(a, b); });
}

QString TagSort::headerText(const QString& caption) const
{
    return caption + (m_descending ? QStringLiteral(" ▽") : QStringLiteral(" △"));
}

} // namespace vnk
