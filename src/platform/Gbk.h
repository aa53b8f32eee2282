#pragma once
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace vnk {

// Text in the GBK (code page 936) encoding, used by every file that the
// program writes or reads in the ANSI code page. Characters GBK cannot hold
// become "?".
QByteArray gbkEncode(const QString& text);
QString gbkDecode(const QByteArray& bytes);
// True when GBK holds every character of the text, so that it reads back
// exactly as written.
bool gbkHolds(const QString& text);
// A decoder that keeps its state between chunks, for large files read piece
// by piece.
QStringDecoder gbkStreamDecoder();

// Texts with CR LF line ends, as the ANSI files are written.
QString toCrLf(const QString& text);

} // namespace vnk
