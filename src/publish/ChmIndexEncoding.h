#pragma once
// The encoding of the e-book's index file and the locale the compiler reads
// it in. A reader that has no binary index (xchm, chmlib's users) decodes the
// index file by the book's language, code page 936; the compiler builds the
// binary index from the same file in its locale's encoding. GB18030 serves
// both: it reads as GBK wherever GBK holds the title, and the compiler under
// a GB18030 locale takes every character in. Without that locale generated
// the index stays UTF-8 under C.UTF-8, which every system has: the binary
// index is then right and a reader decoding by language is not.
#include <QByteArray>
#include <QString>

namespace vnk {

// "zh_CN.GB18030" when the system has it, else "C.UTF-8".
QString ChmIndexLocale();
// The index text in the encoding of that locale.
QByteArray ChmIndexBytes(const QString& text);

} // namespace vnk
