#pragma once
#include <QByteArray>
#include <QString>

namespace vnk {

// Text in the GBK (code page 936) encoding, used by every file that the
// program writes or reads in the ANSI code page. Characters GBK cannot hold
// become "?".
QByteArray gbkEncode(const QString& text);
QString gbkDecode(const QByteArray& bytes);

// Texts with CR LF line ends, as the ANSI files are written.
QString toCrLf(const QString& text);

} // namespace vnk
