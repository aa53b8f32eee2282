#pragma once
// The tags of a project: the blank-separated words of tblMain.Keywords, each
// with the number of times it occurs in all keywords, and the order in which
// the tags page shows and sorts them. No widget here.
#include <QString>
#include <QStringList>
#include <QVector>

namespace vnk {

struct TagRow {
    QString tag;
    qint64 count = 0;
};

// The keywords of all records in table order, each preceded by one blank,
// with every "," removed ("a,b" becomes "ab"; full-width commas stay).
QString JoinKeywords(const QStringList& keywordsPerRecord);

// Occurrences of word in text, ignoring letter case; overlapping hits and
// hits inside longer words count. 0 for an empty text or word.
qint64 CountOccurrences(const QString& text, const QString& word);

// The rows of the tags page, top first: each distinct word once (case
// matters), the words in the reverse order of their last occurrences, each
// counted in the joined keywords. One pass over the keywords for all counts.
QVector<TagRow> BuildTagRows(const QStringList& keywordsPerRecord);

// The sort of the tags page's columns: column 0 the tag (text, ignoring
// case), column 1 the count (as a number). A click on the column sorted last
// reverses the order; a click on the other keeps it. Unsorted until the
// first click; the order starts ascending and the remembered column at 0.
class TagSort {
public:
    // A click on header headerIndex (1-based).
    void columnClick(int headerIndex);
    bool sorted() const { return m_sorted; }
    int column() const { return m_column; }
    bool descending() const { return m_descending; }
    // True when a comes before b in the order the list now has.
    bool before(const TagRow& a, const TagRow& b) const;
    // Sorts rows as the list now stands (stable: equal keys keep their order).
    void apply(QVector<TagRow>& rows) const;
    // The clicked header's text: its caption and " ▽" or " △".
    QString headerText(const QString& caption) const;

private:
    int m_column = 0;
    bool m_descending = false;
    bool m_sorted = false;
};

} // namespace vnk
