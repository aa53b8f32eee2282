// Text utilities on large texts: the katakana escape runs over every saved
// record, the digest over whatever it is given. Both must stay linear.
#include "BenchRegistry.h"

#include "core/Md5.h"
#include "common/EscapeKana.h"

#include <QElapsedTimer>

namespace {

// Record-like text of about `chars` characters: Chinese, English, katakana
// (voiced and plain) and the odd near-token.
QString sampleText(qsizetype chars)
{
    const QString piece = QStringLiteral("知识库记录正文 Knowledge base text ガギグ カキク ドラゴン パン Jn1 Jn3; ");
    QString text;
    text.reserve(chars + piece.size());
    while (text.size() < chars)
        text += piece;
    text.truncate(chars);
    return text;
}


volatile qsizetype g_sink = 0; // keeps the results alive

void timeTextOps(qsizetype chars, const QString& goal)
{
    const QString text = sampleText(chars);
    const QString escaped = vnk::EscapeKana(text, true);
    const QString size = QStringLiteral("%1 characters").arg(chars);
    report(QStringLiteral("EscapeKana to tokens"), bestOf(5, [&] { g_sink = vnk::EscapeKana(text, true).size(); }), size, goal);
    report(QStringLiteral("EscapeKana to katakana"), bestOf(5, [&] { g_sink = vnk::EscapeKana(escaped, false).size(); }),
           size, goal);
    report(QStringLiteral("MD5String"), bestOf(5, [&] { g_sink = vnk::MD5String(text).size(); }), size, goal);
}

} // namespace

VNK_BENCH("text utilities")
{
    Q_UNUSED(ctx);
    // A quarter and the whole: the second figures should be about four times
    // the first (linear).
    timeTextOps(256 * 1024, QStringLiteral("a quarter of the 1 MB figure"));
    timeTextOps(1024 * 1024, QStringLiteral("< 20 ms"));
}
