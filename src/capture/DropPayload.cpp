/*
 * Reads a drag's QMimeData in three independent ways. OfferOf only inspects which formats are
 * present. ContentOfDrop builds the HTML and visible text a record starts from. SourceAddressOf,
 * LinkTitleOf and DroppedFileTitle pick out the page address, link title and file name.
 * ContentOfDrop takes only the first kind present, preferring HTML, then file and address lists,
 * then plain text. Dropped pictures are copied into the given folder as they are read, and their
 * paths are returned beside the HTML that refers to them.
 */
#include "capture/DropPayload.h"

#include "capture/CaptureText.h"
#include "records/keys/RecordKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

namespace vnk {

namespace {

// The data of Mozilla's address types is UTF-16 ("address\ntitle").
QString mozText(const QMimeData* data, const QString& format)
{
    const QByteArray bytes = data->data(format);
    if (bytes.isEmpty())
        return {};
    // Taken as UTF-16 when the byte count is even and the second byte is zero, as it is for a
    // little-endian first character below U+0100; otherwise read as UTF-8.
    const bool utf16 = bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.at(1) == '\0';
    QString text = utf16 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
                         : QString::fromUtf8(bytes);
    // Everything from the first NUL on is dropped, so a terminating NUL never reaches the address
    // or title.
    const qsizetype nul = text.indexOf(QChar(0));
    return nul >= 0 ? text.left(nul) : text;
}

QStringList lines(const QString& text)
{
    QString t = text;
    // Only CR LF is unified; a lone CR does not split a line here.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(QLatin1Char('\n'));
}

bool isWebAddress(const QString& text)
{
    const QUrl url(text.trimmed());
    const QString scheme = url.scheme().toLower();
    // Only http and https addresses with a host name count; a file address or a bare word does
    // not.
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isPictureFile(const QFileInfo& file)
{
    static const QStringList kinds = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                                      QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("webp")};
    // The suffix must be one of the listed picture types, letter case aside, and the path must be
    // an existing regular file.
    return file.isFile() && kinds.contains(file.suffix().toLower());
}

QString attributeText(const QString& text)
{
    // toHtmlEscaped leaves single quotes as they are, so they are written as a character reference
    // here, letting the text stand inside an attribute value quoted either way.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// A Windows-style HTML clip ("Version:0.9 … SourceURL:…") names its page.
QString clipHeaderValue(const QString& html, const QString& name)
{
    // Only a clip whose text begins with its version line has a header. Its lines are those before
    // the first "<", and the whole text is searched when there is none.
    if (!html.startsWith(QLatin1String("Version:")))
        return {};
    const qsizetype header = html.indexOf(QLatin1Char('<'));
    for (const QString& line : lines(html.left(header < 0 ? html.size() : header)))
        if (line.startsWith(name + QLatin1Char(':')))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

} // namespace

DragOffer OfferOf(const QMimeData* data)
{
    DragOffer offer;
    if (!data)
        return offer;
    // HTML alone sets unicodeText but not plainText.
    offer.plainText = data->hasText();
    // Formatted text is Unicode text too: a page's selection may come as HTML alone.
    offer.unicodeText = data->hasText() || data->hasHtml();
    offer.fileList = data->hasUrls();
    for (const QString& format : data->formats()) {
        const QString f = format.toLower();
        // Any format whose lowered name contains or begins with one of these names marks the drag
        // as carrying a drawing.
        if (f.contains(QLatin1String("gdimetafile")) || f.contains(QLatin1String("x-openoffice-emf"))
            || f.contains(QLatin1String("x-openoffice-wmf")) || f.startsWith(QLatin1String("image/x-emf"))
            || f.startsWith(QLatin1String("image/emf")) || f.contains(QLatin1String("enhanced metafile")))
            offer.metafile = true;
    }
    return offer;
}

QString BodyFragment(const QString& html)
{
    QString h = html;
    static const QRegularExpression start(QStringLiteral("<!--\\s*StartFragment\\s*-->"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression end(QStringLiteral("<!--\\s*EndFragment\\s*-->"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyOpen(QStringLiteral("<body\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyClose(QStringLiteral("</body\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charset(QStringLiteral("^\\s*<meta\\s+(charset|http-equiv)[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch s = start.match(h);
    // Fragment markers win over the body element; with a start marker but no end marker, the
    // fragment runs to the end of the text. This branch returns before the charset removal.
    if (s.hasMatch()) {
        const QRegularExpressionMatch e = end.match(h, s.capturedEnd());
        return h.mid(s.capturedEnd(), (e.hasMatch() ? e.capturedStart() : h.size()) - s.capturedEnd());
    }
    const QRegularExpressionMatch b = bodyOpen.match(h);
    if (b.hasMatch()) {
        const QRegularExpressionMatch e = bodyClose.match(h, b.capturedEnd());
        // Without a closing tag, the body runs to the end of the text.
        h = h.mid(b.capturedEnd(), (e.hasMatch() ? e.capturedStart() : h.size()) - b.capturedEnd());
    }
    // The pattern is anchored to the text's start, so only one meta element standing first, after
    // blanks, is removed.
    return h.remove(charset);
}

DroppedContent ContentOfDrop(const QMimeData* data, const QString& picturesFolder)
{
    DroppedContent c;
    if (!data)
        return c;
    // When HTML is offered, URLs and plain text are not read for content, though offered text
    // still supplies the visible text.
    if (data->hasHtml()) {
        c.html = BodyFragment(data->html());
        c.text = data->hasText() ? data->text() : HtmlVisibleText(c.html);
        return c;
    }
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                const QFileInfo file(url.toLocalFile());
                // A picture is copied only when a folder is given; the folder is created as
                // needed, and the copy gets a generated name with the original suffix.
                if (isPictureFile(file) && !picturesFolder.isEmpty()) {
                    QDir().mkpath(picturesFolder);
                    const QString copy = QDir(picturesFolder).filePath(GetRndFileName(file.suffix(), picturesFolder));
                    if (QFile::copy(file.absoluteFilePath(), copy)) {
                        c.pictureCopies << copy;
                        c.html += QStringLiteral("<IMG src=\"") + attributeText(QUrl::fromLocalFile(copy).toString())
                            + QStringLiteral("\"><BR>");
                        // A failed copy falls through to the file-name paragraph below, and the
                        // picture is not listed among the copies.
                        continue;
                    }
                }
                c.html += QStringLiteral("<P>") + file.fileName().toHtmlEscaped() + QStringLiteral("</P>");
            } else if (isWebAddress(url.toString())) {
                const QString address = url.toString();
                c.html += QStringLiteral("<A href=\"") + attributeText(address) + QStringLiteral("\">")
                    + address.toHtmlEscaped() + QStringLiteral("</A><BR>");
            }
        }
        // The visible text comes from the built HTML, so it holds the file names and addresses.
        c.text = HtmlVisibleText(c.html);
        return c;
    }
    if (data->hasText()) {
        c.text = data->text();
        // Plain text is the last choice, used only when neither HTML nor URLs are offered.
        c.html = PlainTextToHtml(c.text);
    }
    return c;
}

QString SourceAddressOf(const QMimeData* data)
{
    if (!data)
        return {};
    // The private Mozilla address is tried before the public one; in each, only the first line,
    // the address, is used.
    for (const QString& format : {QStringLiteral("text/x-moz-url-priv"), QStringLiteral("text/x-moz-url")}) {
        const QString first = lines(mozText(data, format)).value(0).trimmed();
        if (isWebAddress(first))
            return first;
    }
    if (data->hasHtml()) {
        // The clip header is read only when neither Mozilla format holds a web address.
        const QString source = clipHeaderValue(data->html(), QStringLiteral("SourceURL"));
        if (isWebAddress(source))
            return source;
    }
    return {};
}

QString LinkTitleOf(const QMimeData* data)
{
    if (!data)
        return {};
    // The second line of the Mozilla address data is the title; empty when the data has one line
    // or none.
    return lines(mozText(data, QStringLiteral("text/x-moz-url"))).value(1).trimmed();
}

QString DroppedFileTitle(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    // Non-local URLs are passed over, so a list of web addresses alone gives no title.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return QFileInfo(url.toLocalFile()).fileName();
    return {};
}

} // namespace vnk
