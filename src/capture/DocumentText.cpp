/*
 * Reads a document's text after sorting its path by suffix into a page, a text file or anything
 * else. Pages and text files are read directly, capped at kMaxDocumentBytes, and decoded. Other
 * files are first checked against their claimed format and only then handed to the document
 * converter, whose plain-text output is read with the same cap. SplitTitleAndBody and
 * CutImportedBody then turn that text into a record's title and body.
 */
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
    // Any suffix beginning with "htm" gives a page; only "txt" is text, and every other suffix, an
    // empty one included, goes to the converter.
    if (suffix.startsWith(QLatin1String("htm")) || suffix == QLatin1String("xhtml"))
        return Kind::Page;
    if (suffix == QLatin1String("txt"))
        return Kind::Text;
    return Kind::Document;
}

bool readBytes(const QString& path, QByteArray& bytes, DocumentText& doc)
{
    bool whole = false;
    // Reads at most kMaxDocumentBytes; whole tells whether that was the entire file, and a failed
    // read sets an error naming the path.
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
    // CR LF must become LF before lone CRs are replaced, or each CR LF would turn into two line
    // feeds: "a\r\nb\rc" gives "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QString DocumentContentProblem(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    // Only the three Word and RTF suffixes are checked; any other file yields no problem.
    if (suffix != QLatin1String("doc") && suffix != QLatin1String("docx") && suffix != QLatin1String("rtf"))
        return {};
    QByteArray head;
    if (!readRegularFilePrefix(path, 4096, head))
        return {}; // the read that follows says why it cannot be read
    static const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // A file opening with either signature is accepted without further checks.
    if (head.startsWith(ole) || head.startsWith("PK\x03\x04"))
        return {};
    // A UTF-8 byte-order mark is dropped from the copy, so the RTF, markup and text checks see the
    // content's first byte.
    QByteArray text = head;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    const QByteArray start = text.trimmed().left(5);
    if (start.startsWith("{\\rtf") || start.startsWith('<'))
        return {};
    // Text: no NUL, and hardly a control character besides line breaks, tabs
    // and page breaks (a text in UTF-16 has its byte-order mark).
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF"))
        return {};
    qsizetype controls = 0;
    bool nul = false;
    for (const char c : std::as_const(text)) {
        const uchar u = uchar(c);
        nul = nul || u == 0;
        // Bytes of 0x80 and above, as in UTF-8 or GBK text, are never counted as controls.
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1b)
            ++controls;
    }
    // Accepted as text when no byte is NUL and control bytes are at most one in a hundred: of 4096
    // bytes read, 40 controls pass (4000 ≤ 4096) and 41 fail (4100).
    if (!nul && controls * 100 <= text.size())
        return {};
    // The message names RTF for a .rtf file and WORD for .doc and .docx.
    return QStringLiteral("文件“%1”不是 %2 文档（它的内容与扩展名不符），没有导入。")
        .arg(info.fileName(), suffix == QLatin1String("rtf") ? QStringLiteral("RTF") : QStringLiteral("WORD"));
}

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
        // The content check runs first, so the converter never gets a file the check rejects.
        if (const QString problem = DocumentContentProblem(path); !problem.isEmpty()) {
            doc.error = problem;
            return doc;
        }
        const DocumentConverter::Result converted =
            DocumentConverter::convert(path, QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt"));
        // Recorded before success is checked, so it is set even when the conversion fails.
        doc.converterMissing = converted.missing;
        if (!converted.ok) {
            doc.error = converted.error;
            return doc;
        }
        // The converter's output file goes through readBytes too, so its text is capped and marked
        // cut like a text file's.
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
    // A body of exactly kMaxImportedBody characters is kept whole. A longer one keeps that many
    // characters and gains two ellipsis characters, so the result is two longer than the limit.
    if (body.size() <= kMaxImportedBody)
        return body;
    return body.left(kMaxImportedBody) + QStringLiteral("\u2026\u2026");
}

TitleAndBody SplitTitleAndBody(const QString& text)
{
    QString t = unifyLineBreaks(text);
    qsizetype from = 0;
    // At most 101 leading line feeds are passed over; with 102, one stays, the first line is empty
    // and so is the title.
    while (from < t.size() && from < 101 && t.at(from) == QLatin1Char('\n'))
        ++from;
    t = t.mid(from);
    TitleAndBody out;
    const qsizetype lf = t.indexOf(QLatin1Char('\n'));
    // With no line feed left, the whole text becomes the body and the title stays empty.
    if (lf < 0) {
        out.body = CutImportedBody(t);
        return out;
    }
    QString title = t.left(lf);
    qsizetype lead = 0;
    // Only spaces are removed from the title's start, not tabs; the title is never cut, only the
    // body.
    while (lead < title.size() && title.at(lead) == QLatin1Char(' '))
        ++lead;
    out.title = title.mid(lead);
    out.body = CutImportedBody(t.mid(lf + 1));
    return out;
}

} // namespace vnk
