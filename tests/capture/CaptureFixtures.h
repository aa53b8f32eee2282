#pragma once
// Small documents and settings the capture and import tests share.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QtTest>

namespace capturefixtures {

inline QByteArray pngBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An RTF document titled 周报, with two paragraphs ("Weekly 报告 one" and
// "Second paragraph") and an embedded picture.
inline QByteArray rtfDocument()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0 Arial;}}"
                     "{\\info{\\title \\u21608?\\u25253?}}\n"
                     "\\pard Weekly \\u25253?\\u21578? one\\par\n"
                     "\\pard Second paragraph\\par\n"
                     "\\pard{\\pict\\pngblip\\picw8\\pich6\\picwgoal240\\pichgoal180\n";
    rtf += pngBytes().toHex();
    rtf += "}\\par\n}";
    return rtf;
}

// Typed into a box key by key; characters beyond ASCII come as an input
// method gives them, as committed text.
inline void typeInto(QWidget* box, const QString& text)
{
    box->setFocus();
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(box, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(box, &commit);
        }
    }
}

// Hides the document converter (an empty PATH) for the life of the object.
class NoConverter {
public:
    explicit NoConverter(const QString& emptyFolder) : m_path(qgetenv("PATH")) { qputenv("PATH", emptyFolder.toUtf8()); }
    ~NoConverter() { qputenv("PATH", m_path); }
    NoConverter(const NoConverter&) = delete;
    NoConverter& operator=(const NoConverter&) = delete;

private:
    QByteArray m_path;
};

} // namespace capturefixtures
