#pragma once
// Reading pages and text files whose encoding nobody states for sure.
#include <QByteArray>
#include <QString>

namespace vnk {

// A page's bytes as text: a byte-order mark first, then the charset its
// server named (`headerCharset`), then the one its <meta> declares, then
// UTF-8 when the bytes are valid UTF-8, else GBK. A charset this system does
// not know counts as none.
QString DecodeHtmlBytes(const QByteArray& bytes, const QString& headerCharset = QString());
// A text file's bytes: a byte-order mark, else UTF-8 when valid, else GBK.
QString DecodeTextBytes(const QByteArray& bytes);
// True when the bytes are valid UTF-8.
bool isValidUtf8(const QByteArray& bytes);
// Removes a UTF-8 character cut short at the end of a prefix of a file.
void chopPartialUtf8(QByteArray& bytes);

// The largest page file the single page import takes as a record.
inline constexpr qint64 kMaxPageFileBytes = 32 << 20;

// A page file read line by line, each line followed by CR LF (the last one
// too). False in `ok` when the file cannot be read or is larger than
// kMaxPageFileBytes (`tooLarge` then), which is not read past that size.
QString ReadHtmlFile(const QString& path, bool* ok = nullptr, bool* tooLarge = nullptr);

// The text of the page's last title element (the tags in any letter case),
// entities decoded and blanks and line breaks run together; "" without one.
QString HtmlPageTitle(const QString& html);

} // namespace vnk
