#pragma once
#include <QString>
#include <QVariant>

namespace vnk {

// The 26 voiced and semi-voiced katakana are stored in record text as the
// ASCII tokens "Jn0;" to "Jn25;" (the stored format both programs read).
// toTokens true turns the katakana into tokens (writing to the database),
// false turns the tokens back (showing or editing). An empty, unassigned or
// null value gives the empty text. Returns a new text.
// Kept free of everything but QtCore: the disk viewer compiles its own copy.
QString EscapeKana(const QVariant& text, bool toTokens);

// The table in replacement order: row i pairs kanaToken(i) with kanaForToken(i).
constexpr int kKanaTokenCount = 26;
char16_t kanaForToken(int index);
QString kanaToken(int index);

} // namespace vnk
