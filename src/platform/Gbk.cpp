#include "platform/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vnk {

QByteArray gbkEncode(const QString& text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return text.toLatin1();
    QByteArray out = encoder.encode(text);
    return out;
}

QString gbkDecode(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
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
