#include "capture/DocumentText.h"

#include "capture/CaptureText.h"
#include "capture/HtmlFile.h"
#include "platform/RegularFile.h"
#include "platform/convert/DocumentConverter.h"

#include <QFileInfo>

namespace vnk {

namespace {

enum class Kind { Page, Text, Document };

Kind kindOf(const QString& path)
{
    // ".htm" also stands for ".html" and the like, as the search finds them.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.startsWith(QLatin1String("htm")) || suffix == QLatin1String("xhtml"))
        return Kind::Page;
    if (suffix == QLatin1String("txt"))
        return Kind::Text;
    return Kind::Document;
}

bool readBytes(const QString& path, QByteArray& bytes, DocumentText& doc)
{
    bool whole = false;
    if (!readRegularFilePrefix(path, kMaxDocumentBytes, bytes, &whole)) {
        doc.error = QStringLiteral("无法读取文件：") + path;
        return false;
    }
    doc.cut = !whole;
    if (doc.cut)
        chopPartialUtf8(bytes); // a character cut in two would make it read as GBK
    return true;
}

QString unifyLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

bool needsConverter(const QString& path)
{
    return kindOf(path) == Kind::Document;
}

DocumentText ReadDocumentText(const QString& path)
{
    DocumentText doc;
    QByteArray bytes;
    switch (kindOf(path)) {
    case Kind::Page: {
        if (!readBytes(path, bytes, doc))
            return doc;
        const QString html = DecodeHtmlBytes(bytes);
        doc.title = HtmlPageTitle(html);
        doc.text = HtmlVisibleText(html);
        doc.ok = true;
        return doc;
    }
    case Kind::Text:
        if (!readBytes(path, bytes, doc))
            return doc;
        doc.text = unifyLineBreaks(DecodeTextBytes(bytes));
        doc.ok = true;
        return doc;
    case Kind::Document: {
        const DocumentConverter::Result converted =
            DocumentConverter::convert(path, QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt"));
        doc.converterMissing = converted.missing;
        if (!converted.ok) {
            doc.error = converted.error;
            return doc;
        }
        if (!readBytes(converted.outputFile, bytes, doc))
            return doc;
        doc.text = unifyLineBreaks(DecodeTextBytes(bytes));
        doc.ok = true;
        return doc;
    }
    }
    return doc;
}

QString CutImportedBody(const QString& body)
{
    if (body.size() <= kMaxImportedBody)
        return body;
    return body.left(kMaxImportedBody) + QStringLiteral("\u2026\u2026");
}

TitleAndBody SplitTitleAndBody(const QString& text)
{
    QString t = unifyLineBreaks(text);
    qsizetype from = 0;
    while (from < t.size() && from < 101 && t.at(from) == QLatin1Char('\n'))
        ++from;
    t = t.mid(from);
    TitleAndBody out;
    const qsizetype lf = t.indexOf(QLatin1Char('\n'));
    if (lf < 0) {
        out.body = CutImportedBody(t);
        return out;
    }
    QString title = t.left(lf);
    qsizetype lead = 0;
    while (lead < title.size() && title.at(lead) == QLatin1Char(' '))
        ++lead;
    out.title = title.mid(lead);
    out.body = CutImportedBody(t.mid(lf + 1));
    return out;
}

} // namespace vnk
