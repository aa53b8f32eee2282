/*
 * Holds the fixed texts of the e-book's project, contents and index files, and the helpers that
 * fill them. Every text is filled through FillMarkers, which makes one left-to-right pass, so
 * inserted values are never scanned again. EBookProjectBytes builds the GBK project file from the
 * template, the search setting and the shared file names. AttributeText and IndexEntryText keep
 * titles from ending an attribute value or a tag.
 */
#include "publish/EBookTexts.h"

#include "platform/Gbk.h"

namespace vnk {

QString EBookProjectTemplate()
{
    // The window definition stands on its own line after its section name,
    // or the compiler loses it; it names the files as they are written.
    return QStringLiteral(
        "[Options]\r\n"
        "Compatibility = 1.1 Or later\r\n"
        "Compiled file = E-BOOK.CHM\r\n"
        "Contents file= E-Book.HHC\r\n"
        "Index file= E-Book.HHK\r\n"
        "Default topic =E-BOOK.HTM\r\n"
        "Auto Index=Yes\r\n"
        "Display compile progress=Yes\r\n"
        "Enhanced decompilation=Yes\r\n"
        "Full-text search=$SEARCH$\r\n"
        "Language=0x804 中文(中国)\r\n"
        "Title=$TITLE$\r\n"
        "\r\n"
        "[WINDOWS]\r\n"
        "main=,\"E-Book.HHC\",\"E-Book.HHK\",\"E-BOOK.HTM\",\"E-BOOK.HTM\",,,,,0x1420,0xFA,0x10304E,"
        "[80,60,800,600],0x0,0x0,,,,,0\r\n"
        "[FILES]\r\n"
        "E-BOOK.HTM");
}

// The template's last line, the title page, has no line end, so one is added before the shared
// files are listed one per line.
QByteArray EBookProjectBytes(const QString& bookTitle, bool fullTextSearch, const QStringList& moreFiles)
{
    QString text = FillMarkers(EBookProjectTemplate(),
                               {{QStringLiteral("$TITLE$"), bookTitle + QStringLiteral(" - Velnomark")},
                                {QStringLiteral("$SEARCH$"), fullTextSearch ? QStringLiteral("Yes") : QStringLiteral("No")}})
        + QStringLiteral("\r\n");
    for (const QString& file : moreFiles)
        text += file + QStringLiteral("\r\n");
    return gbkEncode(text);
}

QString SitemapHeader()
{
    return QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\r\n"
        "<HTML>\r\n"
        "<HEAD>\r\n"
        "<meta name=\"GENERATOR\" content=\"Microsoft&reg; HTML Help Workshop 4.1\">\r\n"
        "<!-- Sitemap 1.0 -->\r\n"
        "</HEAD><BODY>\r\n"
        "<OBJECT type=\"text/site properties\">\r\n"
        "\t <param name=\"ImageType\" value=\"Folder\">\r\n"
        "</OBJECT>\r\n");
}

QString CategoryEntryTemplate()
{
    return QStringLiteral(
        "<LI> <OBJECT type=\"text/sitemap\">\r\n"
        "\t<param name=\"Name\" value=\"$CATEGORY$\">\r\n"
        "\t</OBJECT>\r\n");
}

QString RecordEntryTemplate()
{
    return QStringLiteral(
        "\t<LI> <OBJECT type=\"text/sitemap\">\r\n"
        "\t\t<param name=\"Name\" value=\"$TITLE$\">\r\n"
        "\t\t<param name=\"Local\" value=\"$IDKEY$\">\r\n"
        "\t\t</OBJECT>");
}

QString ContentsFooter()
{
    return QStringLiteral("\r\n</BODY>\r\n</HTML>");
}

QString IndexFooter()
{
    return QStringLiteral("</UL>\r\n</BODY>\r\n</HTML>");
}

// Values are tried in list order and the first whose marker begins at this "$" wins, so a marker
// that is a prefix of another must come later.
QString FillMarkers(const QString& text, const MarkerValues& values)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1Char('$'), from);
        if (at < 0)
            break;
        const QStringView rest = QStringView(text).mid(at);
        const QPair<QString, QString>* hit = nullptr;
        for (const auto& v : values) {
            if (rest.startsWith(v.first)) {
                hit = &v;
                break;
            }
        }
        // A "$" with no marker behind it is copied, and the scan goes on just after it: with
        // "$Title$" set to "A", the text "$5 $Title$" becomes "$5 A".
        if (!hit) {
            out += QStringView(text).mid(from, at + 1 - from);
            from = at + 1;
            continue;
        }
        out += QStringView(text).mid(from, at - from);
        out += hit->second;
        // The scan resumes after the marker, not after the value, which is why a value is never
        // searched again.
        from = at + hit->first.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString AttributeText(const QString& text)
{
    // toHtmlEscaped covers "&", "<", ">" and the double quote; the apostrophe is added so
    // single-quoted values are safe too.
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

QString IndexEntryText(const QString& title, const QString& pageFile)
{
    QString name = title;
    name.replace(QLatin1Char('>'), QChar(0xFF1E)); // ">" ends the tag wherever it stands
    for (const QChar c : {QLatin1Char('\r'), QLatin1Char('\n'), QLatin1Char('\t')})
        name.replace(c, QLatin1Char(' '));
    QString entry = RecordEntryTemplate();
    // A title holding only double quotes goes inside single quotes. With both kinds, the
    // apostrophe stays and each double quote becomes its full-width form.
    if (name.contains(QLatin1Char('"'))) {
        if (name.contains(QLatin1Char('\'')))
            name.replace(QLatin1Char('"'), QChar(0xFF02)); // both quotes: the title keeps one as it is
        else
            entry.replace(QStringLiteral("value=\"$TITLE$\""), QStringLiteral("value='$TITLE$'"));
    }
    return FillMarkers(entry, {{QStringLiteral("$TITLE$"), name}, {QStringLiteral("$IDKEY$"), pageFile}});
}

} // namespace vnk
