#pragma once
// Keyword proposals for a new record: the dictionary words found in a text
// (in practice its title) by forward maximum matching over the word
// dictionary wordLib1.dat (table wordall, column word).
#include <QString>

namespace vnk {

// The keywords of text, separated by single blanks; empty when none is found
// or when the word dictionary (WordLibDB) is not open. text is not changed.
QString ExtractKeywords(const QString& text);

// The same with the dictionary in the file `dictionaryFile` (none when
// empty); safe on any thread: a job beside the window works a capture's
// keywords out with it, the dictionary loading there the first time.
QString ExtractKeywordsWith(const QString& text, const QString& dictionaryFile);

// The file of the word dictionary open now (WordLibDB); empty when none.
QString KeywordDictionaryFile();

// Number of words the dictionary in memory holds (loaded from WordLibDB on
// first use and again when WordLibDB names another file); 0 when none.
int KeywordDictionarySize();

} // namespace vnk
