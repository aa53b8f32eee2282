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
// A GBK decoder that keeps its state between chunks, for large files read
// piece by piece. It reads the same text as the converter library and fails
// on the same bytes, but by a table made once from that library: several
// times faster on a document of tens of megabytes.
class GbkStreamDecoder {
public:
    GbkStreamDecoder();
    QString decode(QByteArrayView bytes);
    // The same written at `out`, which has room for a character for each
    // byte and eight more; gives the end of what was written.
    char16_t* decode(QByteArrayView bytes, char16_t* out);
    // The same text as UTF-8, for a reader that takes UTF-8.
    QByteArray decodeToUtf8(QByteArrayView bytes);
    // The end of the input: a lead byte left without its partner is
    // dropped, as the library drops it.
    void finish();
    bool hasError() const { return m_error; }

private:
    QStringDecoder m_library; // where the table cannot stand in
    int m_lead = -1;          // a lead byte whose partner is in the next chunk
    bool m_error = false;
};

// Texts with CR LF line ends, as the ANSI files are written.
QString toCrLf(const QString& text);

} // namespace vnk
