#include "core/util/StrConvert.h"

namespace vnk {

namespace {
const QChar kIdeographicSpace(0x3000);
}

QString StripControlChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 1 || c.unicode() > 31)
            out += c;
    }
    return out;
}

// The steps run in this order on the result of the one before; the order is
// what gives CR LF two "<BR>" and three blanks one ideographic space plus
// "&nbsp;", which stored records and generated pages already hold.
QString TextToHtml(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1String("  "), QString(kIdeographicSpace));
    s.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    s.replace(QLatin1Char('\t'), QString(2, kIdeographicSpace));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QLatin1String("<BR>"));
    return s;
}

QString HtmlToText(const QString& text)
{
    QString s = text;
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("<BR>"), QLatin1String("\r\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    s.replace(QLatin1String("[EOL]"), QLatin1String("\r\n"));
    return s;
}

QString TrimBlanks(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

} // namespace vnk
