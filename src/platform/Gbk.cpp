#include "platform/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vnk {

// One converter per thread: opening one costs more than encoding a page,
// and the converter library serialises the opening.
QByteArray gbkEncode(const QString& text)
{
    thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return text.toLatin1();
    QByteArray out = encoder.encode(text);
    return out;
}

QString gbkDecode(const QByteArray& bytes)
{
    thread_local QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

bool gbkHolds(const QString& text)
{
    return gbkDecode(gbkEncode(text)) == text;
}

QStringDecoder gbkStreamDecoder()
{
    return QStringDecoder("GBK");
}

QString toCrLf(const QString& text)
{
    QString lf = text;
    lf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lf.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return lf;
}

} // namespace vnk
