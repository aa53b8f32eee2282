#pragma once
// What the e-book's full-text search can find on a page, handed to the
// compiler's indexer in a form it reads whole.
//
// The compiler (chmcmd) takes words only from runs of the letters a-z and
// the digits in the page's bytes, and only between the tags <BODY> and
// </BODY> as its own simple parser finds them. A page's script with a "<"
// and an apostrophe in it makes that parser miss the <BODY> tag, so no word
// of the page was taken in; a book in which no word at all was taken in
// crashed the compiler. Latin words written against Chinese were glued to
// the second byte of the Chinese character before them, which can be a
// letter in GBK. Chinese itself it cannot take in at all.
#include <QString>
#include <QStringList>

namespace vnk {

// The distinct words of Latin letters and digits in the text of an HTML
// fragment (outside its tags, scripts, styles and comments), in small
// letters, in the order first met. Character references separate words.
void AddSearchWords(const QString& html, QStringList& words);

// The block put after a page's text: it brings the compiler's parser back to
// its text state whatever a script before it did, then gives it the words,
// space separated, in a body of their own. A browser sees a comment and a
// script of a type it neither runs nor shows. Empty without words.
QString SearchWordsBlock(const QStringList& words);

} // namespace vnk
