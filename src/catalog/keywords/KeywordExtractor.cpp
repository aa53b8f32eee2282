#include "catalog/keywords/KeywordExtractor.h"

#include "core/RunState.h"
#include "platform/Database.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vnk {

namespace {

constexpr int kLongest = 5;
constexpr int kShortest = 2;

struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>{}(s); }
};
struct ViewEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
};
using WordSet = std::unordered_set<std::u16string, ViewHash, ViewEqual>;

std::u16string_view viewOf(const QString& s, qsizetype from, qsizetype length)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()) + from, static_cast<size_t>(length)};
}

// The dictionary in memory: loaded once from the word dictionary file, so
// that a look-up costs a hash probe, not a query. A capture's keywords are
// worked out beside the window, so it is shared between threads: it loads
// on a connection of its own, and one thread at a time uses it.
class Dictionary {
public:
    std::mutex lock;

    // Under `lock`. Null when there is no dictionary file.
    const WordSet* wordsOf(const QString& path)
    {
        if (path.isEmpty())
            return nullptr;
        const QFileInfo file(path);
        const QString identity = file.absoluteFilePath() + QLatin1Char('|')
            + QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|')
            + QString::number(file.size());
        if (identity != m_identity) {
            m_identity = identity;
            load(path);
        }
        return &m_words;
    }

private:
    void load(const QString& path)
    {
        m_words.clear();
        Database db;
        if (!db.open(path, Database::Mode::ReadOnly))
            return;
        Recordset rs = db.query(QStringLiteral("SELECT word FROM wordall"));
        for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
            QString w = rs.field(0).toString();
            // A candidate never begins with a blank that the stored word
            // lacks, and the stored word is compared with its trailing
            // blanks removed: "中国  " still finds "中国".
            if (w.startsWith(QLatin1Char(' ')))
                continue;
            while (w.endsWith(QLatin1Char(' ')))
                w.chop(1);
            if (w.size() >= kShortest && w.size() <= kLongest)
                m_words.emplace(viewOf(w, 0, w.size()));
        }
    }

    QString m_identity;
    WordSet m_words;
};

Dictionary& dictionary()
{
    static Dictionary d;
    return d;
}

} // namespace

QString KeywordDictionaryFile()
{
    return WordLibDB.isOpen() ? WordLibDB.path() : QString();
}

int KeywordDictionarySize()
{
    const QString path = KeywordDictionaryFile();
    const std::lock_guard<std::mutex> held(dictionary().lock);
    const WordSet* words = dictionary().wordsOf(path);
    return words ? static_cast<int>(words->size()) : 0;
}

QString ExtractKeywords(const QString& text)
{
    return ExtractKeywordsWith(text, KeywordDictionaryFile());
}

QString ExtractKeywordsWith(const QString& text, const QString& dictionaryFile)
{
    const std::lock_guard<std::mutex> held(dictionary().lock);
    const WordSet* words = dictionary().wordsOf(dictionaryFile);
    if (!words || words->empty())
        return {};

    // Quotes are never part of a candidate.
    QString work = text;
    work.remove(QLatin1Char('"'));
    work.remove(QLatin1Char('\''));

    // Forward maximum matching: the longest dictionary word at the position,
    // else one character on.
    QStringList found;
    qsizetype pos = 0;
    const qsizetype n = work.size();
    while (pos < n) {
        qsizetype matched = 0;
        for (int len = kLongest; len >= kShortest; --len) {
            const qsizetype take = std::min<qsizetype>(len, n - pos);
            if (take < kShortest)
                break;
            // A shorter rest of the text is tried once per length, as written.
            if (words->find(viewOf(work, pos, take)) != words->end()) {
                found.append(work.mid(pos, take));
                matched = take;
                break;
            }
        }
        pos += matched > 0 ? matched : 1;
    }

    // A word is kept only when it lies nowhere inside the words kept so far:
    // a repeat, or a part of a longer word found earlier, is dropped. Words
    // hold no blank, so "inside the kept text" is "inside one kept word".
    QStringList kept;
    std::unordered_set<std::u16string, ViewHash, ViewEqual> partsOfKept;
    for (const QString& foundWord : found) {
        // A stored word with a blank inside counts as the pieces between its blanks.
        for (const QString& w : foundWord.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (partsOfKept.find(viewOf(w, 0, w.size())) != partsOfKept.end())
                continue;
            kept.append(w);
            for (qsizetype from = 0; from < w.size(); ++from)
                for (qsizetype len = 1; from + len <= w.size(); ++len)
                    partsOfKept.emplace(viewOf(w, from, len));
        }
    }
    return kept.join(QLatin1Char(' '));
}

} // namespace vnk
