#include "common/EscapeKana.h"

namespace vnk {

namespace {

// The order is the order of the stored table, not of the syllabary.
constexpr char16_t kKana[kKanaTokenCount] = {
    u'ゴ', u'ガ', u'ギ', u'グ', u'ゲ', u'ザ', u'ジ', u'ズ', u'ヅ', u'デ', u'ド', u'ポ', u'ベ',
    u'プ', u'ビ', u'パ', u'ヴ', u'ボ', u'ペ', u'ブ', u'ピ', u'バ', u'ヂ', u'ダ', u'ゾ', u'ゼ',
};

int kanaIndex(char16_t c)
{
    // All 26 lie in U+30AC..U+30F4; a small lookup keeps the scan linear.
    static const auto table = [] {
        struct T { signed char index[0x30F5 - 0x30AC]; } t{};
        for (auto& v : t.index) v = -1;
        for (int i = 0; i < kKanaTokenCount; ++i) t.index[kKana[i] - 0x30AC] = static_cast<signed char>(i);
        return t;
    }();
    if (c < 0x30AC || c > 0x30F4)
        return -1;
    return table.index[c - 0x30AC];
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Length of the token at `p` ("Jn" + the index written without leading zero
// + ";") and its index, or 0 when no token starts there.
int tokenAt(const QString& s, qsizetype p, int* index)
{
    const qsizetype n = s.size();
    if (p + 3 >= n || s[p] != QLatin1Char('J') || s[p + 1] != QLatin1Char('n') || !isDigit(s[p + 2]))
        return 0;
    const int d1 = s[p + 2].unicode() - '0';
    if (s[p + 3] == QLatin1Char(';')) {
        *index = d1;
        return 4;
    }
    if (d1 == 0 || !isDigit(s[p + 3]) || p + 4 >= n || s[p + 4] != QLatin1Char(';'))
        return 0;
    const int value = d1 * 10 + (s[p + 3].unicode() - '0');
    if (value >= kKanaTokenCount)
        return 0;
    *index = value;
    return 5;
}

} // namespace

char16_t kanaForToken(int index)
{
    return (index >= 0 && index < kKanaTokenCount) ? kKana[index] : u'\0';
}

QString kanaToken(int index)
{
    return QStringLiteral("Jn%1;").arg(index);
}

// One left-to-right pass gives the same text as replacing the 26 rows one
// after another: tokens cannot overlap or nest (each ends in ";" and none
// holds a "J" after its first letter), and a replacement never creates a new
// match, so the order of the rows cannot change the outcome.
QString EscapeKana(const QVariant& text, bool toTokens)
{
    if (text.isNull() || !text.isValid())
        return QString();
    const QString s = text.toString();
    if (s.isEmpty())
        return QString();

    QString out;
    const qsizetype n = s.size();
    if (toTokens) {
        // Text without kana of the table comes back as it is, uncopied.
        qsizetype first = 0;
        while (first < n && kanaIndex(s[first].unicode()) < 0)
            ++first;
        if (first == n)
            return s;
        out.reserve(n + n / 8);
        out += QStringView(s).first(first);
        for (qsizetype p = first; p < n; ++p) {
            const int i = kanaIndex(s[p].unicode());
            if (i < 0) {
                out += s[p];
            } else {
                out += QLatin1String("Jn");
                if (i >= 10)
                    out += QChar(u'0' + i / 10);
                out += QChar(u'0' + i % 10);
                out += QLatin1Char(';');
            }
        }
        return out;
    }
    // Text without a token (nearly every text) comes back as it is, uncopied.
    const QLatin1String start("Jn");
    qsizetype p = s.indexOf(start);
    if (p < 0)
        return s;
    out.reserve(n);
    qsizetype from = 0;
    for (; p >= 0; p = s.indexOf(start, p)) {
        int index = 0;
        const int len = tokenAt(s, p, &index);
        if (len == 0) {
            ++p;
            continue;
        }
        out += QStringView(s).mid(from, p - from);
        out += QChar(kKana[index]);
        p += len;
        from = p;
    }
    out += QStringView(s).mid(from);
    return out;
}

} // namespace vnk
