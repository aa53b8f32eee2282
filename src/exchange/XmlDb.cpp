/*
 * Writes and reads the XMLDB document of a package. On the writing side, each record is built as
 * text. Each value travels as it stands, in CDATA, as character references or as <?char N?>
 * instructions, depending on what it holds. XmlDbWriter then encodes each line to GBK and ends it
 * with CR LF, and expects the calls open, writeNodes, beginItems, writeItem for each item, then
 * finish. On the reading side, a decoder is chosen from the document's first bytes, and the
 * template readRecords walks the tokens for both the program's scanner (FastParser) and
 * QXmlStreamReader (Parser). XmlDbReader::read tries the scanner first; when the scanner is
 * unsure, read rewinds the device and reads again with the general parser, skipping the pieces
 * already handed over.
 */
#include "exchange/XmlDb.h"

#include "exchange/XmlDbScanner.h"
#include "platform/Gbk.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace vnk {

namespace {

// The declaration always names gb2312 although the lines are encoded as GBK; the reader maps that
// name to its GBK decoder.
const QString kDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\" ?>");
// Written once by finish, after the item list; the reader walks past it as an element it does not
// know.
const QString kDeveloper = QStringLiteral("<Developer>Tamrel_Oskvy</Developer>");
// The processing-instruction target that elementText turns back into a single character.
const QString kCharTarget = QStringLiteral("char");

// The Char production of XML 1.0: tab, LF, CR and the ranges without surrogates, U+FFFE and
// U+FFFF. Any other character cannot appear in a document even as a reference, which is why <?char
// N?> exists.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The code points of a text; a lone surrogate stands as itself.
template <typename F>
void forEachCodePoint(const QString& text, F&& f)
{
    // Hands f each code point together with its UTF-16 text (one unit or a valid pair), so that
    // gbkHolds can judge a supplementary character as a whole.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text[i + 1]), text.mid(i, 2));
            ++i;
        } else {
            f(char32_t(c.unicode()), QString(c));
        }
    }
}

// Decimal, as elementText parses it: U+0001 gives <?char 1?>.
QString charInstruction(char32_t c) { return QStringLiteral("<?char %1?>").arg(uint(c)); }
// Hexadecimal in lowercase: code point 0x1F600 gives &#x1f600;.
QString charReference(char32_t c) { return QStringLiteral("&#x%1;").arg(uint(c), 0, 16); }

// True when a value can be written as it stands between the given markup.
bool standsAsIs(const QString& value, bool cdata)
{
    for (QChar c : value) {
        const ushort u = c.unicode();
        // CR is refused as well, because an XML reader turns a literal CR into LF; it has to
        // travel as &#13; to come back unchanged.
        if (u < 0x20 && u != 0x9 && u != 0xA)
            return false; // CR and the forbidden characters
        // Any surrogate half, paired or not, sends the value to the slower path, which weighs
        // pairs as whole code points.
        if (u >= 0xD800 && u <= 0xDFFF)
            return false;
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        // Markup characters only matter outside CDATA; inside a section only the terminator
        // matters, and it is checked below.
        if (!cdata && (c == QLatin1Char('&') || c == QLatin1Char('<') || c == QLatin1Char('>')))
            return false;
    }
    if (cdata && value.contains(QLatin1String("]]>")))
        return false;
    // Last, the whole value must be encodable in GBK, because the writer encodes every line with
    // gbkEncode.
    return gbkHolds(value);
}

// Splits the value into CDATA sections and puts the unfit characters between them as markup.
// Example: a]]>b gives <![CDATA[a]]]]>&gt;<![CDATA[b]]>, which the reader joins back into a]]>b.
QString cdata(const QString& value)
{
    if (standsAsIs(value, true))
        return QStringLiteral("<![CDATA[") + value + QStringLiteral("]]>");
    QString out;
    bool open = false;
    QString previous; // the last two characters written inside the section
    // Closes any open section before the markup and forgets the last characters, because the next
    // section starts fresh.
    auto outside = [&](const QString& markup) {
        if (open)
            out += QStringLiteral("]]>");
        open = false;
        previous.clear();
        out += markup;
    };
    forEachCodePoint(value, [&](char32_t c, const QString& text) {
        // CR is tested first, because inside CDATA a reader would turn it into LF. Characters XML
        // forbids come next, since only an instruction can carry them. Then a > after ]] leaves
        // the section on its own, so the two brackets stay inside it. Last, characters outside GBK
        // become references.
        if (c == 0xD)
            outside(QStringLiteral("&#13;"));
        else if (!isXmlChar(c))
            outside(charInstruction(c));
        else if (c == U'>' && previous == QLatin1String("]]"))
            outside(QStringLiteral("&gt;"));
        else if (!gbkHolds(text))
            outside(charReference(c));
        else {
            // A section is opened only when a character that fits arrives, so runs of markup never
            // leave empty sections between them.
            if (!open)
                out += QStringLiteral("<![CDATA[");
            open = true;
            out += text;
            // Keeps only the last two UTF-16 units written in the section, which is enough to spot
            // ]].
            previous = (previous + text).right(2);
        }
    });
    if (open)
        out += QStringLiteral("]]>");
    // out stays empty only for an empty value, and that value still gets a section of its own.
    return out.isEmpty() ? QStringLiteral("<![CDATA[]]>") : out;
}

// Text content outside CDATA: markup characters become entities, and the same CR, instruction and
// reference rules as in cdata apply.
QString escapedText(const QString& value)
{
    if (standsAsIs(value, false))
        return value;
    QString out;
    forEachCodePoint(value, [&](char32_t c, const QString& text) {
        // Every code point is written once, either as its own text or as the one markup that
        // stands for it.
        if (c == U'&')
            out += QStringLiteral("&amp;");
        else if (c == U'<')
            out += QStringLiteral("&lt;");
        else if (c == U'>')
            out += QStringLiteral("&gt;");
        else if (c == 0xD)
            out += QStringLiteral("&#13;");
        else if (!isXmlChar(c))
            out += charInstruction(c);
        else if (!gbkHolds(text))
            out += charReference(c);
        else
            out += text;
    });
    return out;
}

// A double-quoted attribute value. Tab, LF and CR become references, because attribute-value
// normalization would otherwise read them back as spaces.
QString attribute(const QString& value)
{
    QString out;
    forEachCodePoint(value, [&](char32_t c, const QString& text) {
        switch (c) {
        case U'&': out += QStringLiteral("&amp;"); return;
        case U'<': out += QStringLiteral("&lt;"); return;
        case U'>': out += QStringLiteral("&gt;"); return;
        case U'"': out += QStringLiteral("&quot;"); return;
        case 0x9: out += QStringLiteral("&#9;"); return;
        case 0xA: out += QStringLiteral("&#10;"); return;
        case 0xD: out += QStringLiteral("&#13;"); return;
        default: break;
        }
        // Characters XML forbids are left out of the attribute entirely.
        if (!isXmlChar(c))
            return; // an attribute has no way to carry it
        out += gbkHolds(text) ? text : charReference(c);
    });
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// An element appended to `out` in place: an item's line is made of
// fifteen and more, and a text made and copied for each cost the export
// more than its reading of the records.
void plain(QString& out, QLatin1StringView name, const QString& value)
{
    out += QLatin1Char('<') + name + QLatin1Char('>');
    // Most values need no escaping and go straight into out.
    if (standsAsIs(value, false))
        out += value;
    else
        out += escapedText(value);
    out += QLatin1String("</") + name + QLatin1Char('>');
}

// The CDATA counterpart of plain; it builds the section directly in out when the value fits as it
// stands.
void wrapped(QString& out, QLatin1StringView name, const QString& value)
{
    out += QLatin1Char('<') + name + QLatin1Char('>');
    if (standsAsIs(value, true)) {
        out += QLatin1String("<![CDATA[");
        out += value;
        out += QLatin1String("]]>");
    } else {
        out += cdata(value);
    }
    out += QLatin1String("</") + name + QLatin1Char('>');
}

} // namespace

// Puts every Node element on one line and follows them with the closing </Nodes>, whose opening
// tag writeNodes writes on a line of its own. An empty list yields only the closing tag.
QString xmlDbNodesLine(const QList<PackageNode>& nodes)
{
    QString line;
    for (const PackageNode& n : nodes)
        line += QStringLiteral("<Node ClassID=") + attribute(n.ClassID) + QStringLiteral(" Category=") + attribute(n.Category)
            + QStringLiteral(" TmpPageID=") + attribute(n.TmpPageID) + QStringLiteral(" TmpContentID=")
            + attribute(n.TmpContentID) + QStringLiteral("/>");
    return line + QStringLiteral("</Nodes>");
}

QString xmlDbItemText(const PackageItem& item)
{
    QString t;
    // An estimate: 512 characters for the tags and short fields, plus the four fields most likely
    // to be long, so a common item needs no regrowth.
    t.reserve(512 + item.Content.size() + item.Title.size() + item.ClassRoute.size() + item.Others.size());
    t += QLatin1String("<Item>");
    // The fields are written in this order, but the reader matches them by name and accepts any
    // order. Identifiers and times go unwrapped; the other fields go in CDATA.
    plain(t, QLatin1StringView("IDKey"), item.IDKey);
    plain(t, QLatin1StringView("ClassID"), item.ClassID);
    wrapped(t, QLatin1StringView("ClassName"), item.ClassName);
    wrapped(t, QLatin1StringView("ClassRoute"), item.ClassRoute);
    wrapped(t, QLatin1StringView("Title"), item.Title);
    wrapped(t, QLatin1StringView("Author"), item.Author);
    wrapped(t, QLatin1StringView("Keywords"), item.Keywords);
    wrapped(t, QLatin1StringView("Content"), item.Content);
    wrapped(t, QLatin1StringView("Others"), item.Others);
    wrapped(t, QLatin1StringView("Source"), item.Source);
    wrapped(t, QLatin1StringView("Creator"), item.Creator);
    wrapped(t, QLatin1StringView("Editor"), item.Editor);
    wrapped(t, QLatin1StringView("BookMark"), item.BookMark);
    plain(t, QLatin1StringView("TimeCreate"), item.TimeCreate);
    plain(t, QLatin1StringView("TimeEdit"), item.TimeEdit);
    // The list element appears only when there are attachments; the reader finds Attachment
    // elements by name wherever they stand in the item.
    if (!item.attachments.isEmpty()) {
        t += QStringLiteral("<AttachmentList>");
        for (const PackageAttachment& a : item.attachments) {
            t += QStringLiteral("<Attachment>");
            plain(t, QLatin1StringView("ForeignKey"), a.ForeignKey);
            plain(t, QLatin1StringView("FileName"), a.FileName);
            plain(t, QLatin1StringView("FileSize"), a.FileSize);
            plain(t, QLatin1StringView("FileType"), a.FileType);
            plain(t, QLatin1StringView("FileTime"), a.FileTime);
            wrapped(t, QLatin1StringView("FileTitle"), a.FileTitle);
            wrapped(t, QLatin1StringView("FilePath"), a.FilePath);
            t += QStringLiteral("</Attachment>");
        }
        t += QStringLiteral("</AttachmentList>");
    }
    return t + QStringLiteral("</Item>");
}

// ---- writer ------------------------------------------------------------------

bool XmlDbWriter::open(const QString& path)
{
    // Truncate empties an existing file. A failed open leaves m_ok false, which turns every later
    // write into a no-op.
    m_file.setFileName(path);
    m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (m_ok) {
        writeLine(kDeclaration);
        writeLine(QStringLiteral("<XMLDB>"));
    }
    return m_ok;
}

void XmlDbWriter::writeLine(const QString& line)
{
    // After the first failure nothing more is written, so finish reports that failure.
    if (!m_ok)
        return;
    // Each line is its GBK bytes followed by CR LF; a short write marks the whole file as failed.
    const QByteArray bytes = gbkEncode(line) + "\r\n";
    if (m_file.write(bytes) != bytes.size())
        m_ok = false;
}

void XmlDbWriter::writeNodes(const QList<PackageNode>& nodes)
{
    // No nodes means no Nodes element at all, not an empty one.
    if (nodes.isEmpty())
        return;
    writeLine(QStringLiteral("<Nodes>"));
    writeLine(xmlDbNodesLine(nodes));
}

void XmlDbWriter::beginItems()
{
    writeLine(QStringLiteral("<ItemList>"));
}

void XmlDbWriter::writeItem(const PackageItem& item)
{
    writeLine(xmlDbItemText(item));
}

bool XmlDbWriter::finish()
{
    // These lines are skipped once m_ok is false, but the file is still closed.
    writeLine(QStringLiteral("</ItemList>"));
    writeLine(kDeveloper);
    writeLine(QStringLiteral("</XMLDB>"));
    // The flush is attempted only on an open file; a failed flush fails the whole write.
    if (m_file.isOpen() && !m_file.flush())
        m_ok = false;
    m_file.close();
    return m_ok;
}

// ---- reader ------------------------------------------------------------------

namespace {

// QChar and char16_t are both a single UTF-16 unit, so the pointer is reinterpreted as it stands.
char16_t* asText(QChar* end)
{
    return reinterpret_cast<char16_t*>(end);
}

// The document's text from its bytes: the program's own GBK decoder, or the
// library's for the other encodings.
struct DocumentDecoder {
    // Set for the GBK family of names; otherwise other does the decoding.
    std::optional<GbkStreamDecoder> gbk;
    QStringDecoder other;

    // The text as UTF-8, the parser's own encoding.
    QByteArray decode(QByteArrayView bytes)
    {
        // The general parser's path: each piece becomes UTF-8 for QXmlStreamReader.
        return gbk ? gbk->decodeToUtf8(bytes) : QString(other.decode(bytes)).toUtf8();
    }
    QByteArray finish()
    {
        // The library decoder flushes any partial sequence it holds when given an empty view;
        // finish on the GBK decoder yields no further text.
        if (!gbk)
            return QString(other.decode(QByteArrayView())).toUtf8();
        gbk->finish();
        return {};
    }
    // The text as UTF-16 written at `out` (room for a character a byte and
    // eight more); the end of what was written.
    char16_t* decode(QByteArrayView bytes, char16_t* out)
    {
        // The scanner's path: UTF-16 is written straight into the scanner's buffer, with no
        // intermediate string.
        return gbk ? gbk->decode(bytes, out) : asText(other.appendToBuffer(reinterpret_cast<QChar*>(out), bytes));
    }
    char16_t* finish(char16_t* out)
    {
        if (!gbk)
            return asText(other.appendToBuffer(reinterpret_cast<QChar*>(out), QByteArrayView()));
        gbk->finish();
        return out;
    }
    // Both readers check this after each piece they decode.
    bool hasError() const { return gbk ? gbk->hasError() : other.hasError(); }
    QString name() const { return gbk ? QStringLiteral("GBK") : QString::fromLatin1(other.name()); }
};

// Wraps a library decoder and leaves gbk empty.
DocumentDecoder library(QStringDecoder d)
{
    DocumentDecoder out;
    out.other = std::move(d);
    return out;
}

// The decoder for the encoding the document names: its byte-order mark,
// else its declaration (gb2312 and the other GBK names, GB18030, UTF-8),
// else UTF-8 as XML has it. None, with the reason, for any other.
std::optional<DocumentDecoder> documentDecoder(const QByteArray& head, QString* why)
{
    // A byte-order mark settles the encoding before any declaration is looked at. why must not be
    // null, and it is written only when no decoder is returned.
    if (head.startsWith("\xFF\xFE"))
        return library(QStringDecoder(QStringConverter::Utf16LE));
    if (head.startsWith("\xFE\xFF"))
        return library(QStringDecoder(QStringConverter::Utf16BE));
    if (head.startsWith("\xEF\xBB\xBF"))
        return library(QStringDecoder(QStringConverter::Utf8));
    // A UTF-16 document without a mark is recognized by its first two characters with their zero
    // bytes, and refused with a reason.
    if (head.startsWith(QByteArray("<\0?\0", 4)) || head.startsWith(QByteArray("\0<\0?", 4))) {
        *why = QStringLiteral("文件是 UTF-16 编码，但开头没有字节顺序标记。");
        return std::nullopt;
    }
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml\\s[^>]*?encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    // The head is read as Latin-1, one character per byte, which is enough to match an ASCII
    // declaration whatever the real encoding is.
    const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(head));
    // No declaration, or a declaration without an encoding, means UTF-8.
    if (!m.hasMatch())
        return library(QStringDecoder(QStringConverter::Utf8));
    // The name is matched regardless of case or surrounding spaces, so GB2312 and gb2312 are
    // treated alike.
    const QString name = m.captured(1).trimmed().toLower();
    static const QStringList gbk = {QStringLiteral("gb2312"), QStringLiteral("gbk"), QStringLiteral("cp936"),
                                    QStringLiteral("windows-936"), QStringLiteral("x-gbk"), QStringLiteral("ms936"),
                                    QStringLiteral("gb_2312-80"), QStringLiteral("euc-cn")};
    // GBK holds every gb2312 document, and the program's own documents
    // declare gb2312 but hold GBK.
    if (gbk.contains(name)) {
        DocumentDecoder out;
        out.gbk.emplace();
        return out;
    }
    if (name == QLatin1String("gb18030"))
        return library(QStringDecoder("GB18030"));
    if (name == QLatin1String("utf-8") || name == QLatin1String("utf8"))
        return library(QStringDecoder(QStringConverter::Utf8));
    // A declared UTF-16 without a mark gets its own reason; any other name is reported as the
    // document wrote it, not lowercased.
    if (name.startsWith(QLatin1String("utf-16")))
        *why = QStringLiteral("文件声明为 UTF-16 编码，但开头没有字节顺序标记。");
    else
        *why = QStringLiteral("不支持文件声明的编码“%1”。").arg(m.captured(1));
    return std::nullopt;
}

} // namespace

// The tokens the records are made of, from either parser.
enum class Part { Start, End, Text, Instruction, Other, Invalid };

// The document is decoded in pieces in the encoding it names and fed to the
// general parser as UTF-8, so that the gb2312 declaration (which GBK-only
// characters would break) is not used and a large document is never held
// whole. Bytes that are no text in that encoding stop the reading: nothing
// is taken in garbled.
struct XmlDbReader::Parser {
    // Not owned; readByLibrary points it at the device before calling open.
    QIODevice* file = nullptr;
    DocumentDecoder decoder;
    QXmlStreamReader xml;
    // Set once the end of the device has been fed; after that, feed refuses to add more.
    bool fed = false;

    bool open(QString* why)
    {
        // peek leaves the bytes in place, so the first chunk read still begins at the start of the
        // document.
        std::optional<DocumentDecoder> d = documentDecoder(file->peek(1024), why);
        if (!d)
            return false;
        decoder = std::move(*d);
        // The parser is handed UTF-8 made here: text handed to it first
        // tells it to keep to UTF-8 whatever the declaration names.
        xml.addData(QString());
        return true;
    }

    // Adds the next piece, up to 1 MiB, to the parser. Returns false once the end has already been
    // given or the bytes failed to decode.
    bool feed()
    {
        if (fed)
            return false;
        const QByteArray chunk = file->read(1 << 20);
        if (chunk.isEmpty()) {
            // The end, or a device that failed: its reader tells which.
            xml.addData(decoder.finish());
            fed = true;
            // The finished decoder's tail goes in first, so that a decoding error at the very end
            // is reported like any other.
            return checked();
        }
        xml.addData(decoder.decode(chunk));
        return checked();
    }

    bool checked()
    {
        if (!decoder.hasError())
            return true;
        // Raised as a custom error, so parserErrorText passes this message through unchanged.
        xml.raiseError(QStringLiteral("文件中有不属于 %1 编码的字节。").arg(decoder.name()));
        return false;
    }

    Part next()
    {
        for (;;) {
            // The parser starts with no data, so the first readNext reports a premature end, which
            // triggers the first feed. Each later shortage is met the same way until fed is set.
            switch (xml.readNext()) {
            case QXmlStreamReader::Invalid:
                // When there is nothing more to feed, a premature end stays Invalid and its error
                // is reported.
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
                    continue;
                return Part::Invalid;
            case QXmlStreamReader::StartElement: return Part::Start;
            case QXmlStreamReader::EndElement: return Part::End;
            case QXmlStreamReader::Characters: return Part::Text;
            case QXmlStreamReader::ProcessingInstruction: return Part::Instruction;
            // The document's start and end, comments, a DTD and the like carry nothing for the
            // records.
            default: return Part::Other;
            }
        }
    }
    bool atEnd() const { return xml.atEnd(); }
    QStringView name() const { return xml.name(); }
    QStringView text() const { return xml.text(); }
    QStringView target() const { return xml.processingInstructionTarget(); }
    QStringView data() const { return xml.processingInstructionData(); }
    // Raises a custom error, so the refusal becomes the reader's message.
    void refuse(const QString& why) { xml.raiseError(why); }

    PackageNode node() const
    {
        // An absent attribute gives an empty string.
        const QXmlStreamAttributes a = xml.attributes();
        return {a.value(QLatin1String("ClassID")).toString(), a.value(QLatin1String("Category")).toString(),
                a.value(QLatin1String("TmpPageID")).toString(), a.value(QLatin1String("TmpContentID")).toString()};
    }
};

namespace {

// The program's own scanner with the same face. Anything it is unsure of
// leaves it unsure, and the document goes to the general parser.
struct FastParser {
    XmlDbScanner scanner;
    // Set on any token the scanner cannot decide and on any refusal; readFast then turns the
    // outcome into Invalid.
    bool unsure = false;

    Part next()
    {
        switch (scanner.next()) {
        case XmlDbScanner::StartElement: return Part::Start;
        case XmlDbScanner::EndElement: return Part::End;
        case XmlDbScanner::Characters: return Part::Text;
        case XmlDbScanner::Instruction: return Part::Instruction;
        case XmlDbScanner::EndOfDocument: return Part::Other;
        case XmlDbScanner::Unsure: break;
        }
        unsure = true;
        return Part::Invalid;
    }
    bool atEnd() const { return scanner.atEnd(); }
    QStringView name() const { return scanner.name(); }
    QStringView text() const { return scanner.text(); }
    QStringView target() const { return scanner.target(); }
    QStringView data() const { return scanner.data(); }
    // The message is dropped because the general parser reads the document again and produces its
    // own.
    void refuse(const QString&) { unsure = true; }

    PackageNode node() const
    {
        return {scanner.attribute(u"ClassID"), scanner.attribute(u"Category"), scanner.attribute(u"TmpPageID"),
                scanner.attribute(u"TmpContentID")};
    }
};

// The text of the element just started, with everything inside it.
template <typename P>
QString elementText(P& p)
{
    QString out;
    // Depth counts nested elements, so a child's text is joined into the value; the walk ends at
    // the element's own end tag.
    for (int depth = 1; depth > 0;) {
        switch (p.next()) {
        case Part::Start: ++depth; break;
        case Part::End: --depth; break;
        case Part::Text:
            if (out.isEmpty())
                out = p.text().toString(); // most values are one piece
            else
                out += p.text();
            break;
        case Part::Instruction:
            if (p.target() == kCharTarget) {
                bool ok = false;
                const char32_t code = p.data().trimmed().toUInt(&ok);
                // Example: <?char 13?> has the data 13 and gives one CR; a code point above U+FFFF
                // becomes a surrogate pair. Data that is not a number, or lies beyond U+10FFFF,
                // adds nothing.
                if (ok && code <= 0x10FFFF)
                    out += code > 0xFFFF ? QString::fromUcs4(&code, 1) : QString(QChar(char16_t(code)));
            }
            break;
        // On Invalid the text gathered so far is returned. The failure stays recorded in the
        // parser, as unsure for the scanner or as the general parser's error, and the callers
        // report it.
        case Part::Invalid: return out;
        case Part::Other: break;
        }
    }
    return out;
}

// The first element of each name counts, wherever it stands in the record;
// `seen` holds a bit for each field already set.
template <typename P, typename Record>
bool setField(P& p, Record& r, std::initializer_list<std::pair<const char16_t*, QString Record::*>> fields,
              quint32& seen)
{
    const QStringView name = p.name();
    // Bit i stands for the i-th entry of fields: 15 bits for an item and 7 for an attachment,
    // within the 32 that seen holds.
    quint32 bit = 1;
    for (const auto& [fieldName, member] : fields) {
        if (name == fieldName) {
            // A repeated element is still read through to its end so that the walk stays in step,
            // but only the first value is kept.
            const QString value = elementText(p);
            if (!(seen & bit)) {
                seen |= bit;
                r.*member = value;
            }
            return true;
        }
        bit <<= 1;
    }
    // An unknown name is left to the caller, which counts its depth.
    return false;
}

// The order of these entries fixes each field's bit in seen.
const auto kItemFields = {
    std::pair{u"IDKey", &PackageItem::IDKey},       std::pair{u"ClassID", &PackageItem::ClassID},
    std::pair{u"ClassName", &PackageItem::ClassName}, std::pair{u"ClassRoute", &PackageItem::ClassRoute},
    std::pair{u"Title", &PackageItem::Title},       std::pair{u"Author", &PackageItem::Author},
    std::pair{u"Keywords", &PackageItem::Keywords}, std::pair{u"Content", &PackageItem::Content},
    std::pair{u"Others", &PackageItem::Others},     std::pair{u"Source", &PackageItem::Source},
    std::pair{u"Creator", &PackageItem::Creator},   std::pair{u"Editor", &PackageItem::Editor},
    std::pair{u"BookMark", &PackageItem::BookMark}, std::pair{u"TimeCreate", &PackageItem::TimeCreate},
    std::pair{u"TimeEdit", &PackageItem::TimeEdit}};
const auto kAttachmentFields = {
    std::pair{u"ForeignKey", &PackageAttachment::ForeignKey}, std::pair{u"FileName", &PackageAttachment::FileName},
    std::pair{u"FileSize", &PackageAttachment::FileSize},     std::pair{u"FileType", &PackageAttachment::FileType},
    std::pair{u"FileTime", &PackageAttachment::FileTime},     std::pair{u"FileTitle", &PackageAttachment::FileTitle},
    std::pair{u"FilePath", &PackageAttachment::FilePath}};

// Read means the document ended; Stopped means a handler returned false; Invalid means the parser
// failed or was unsure.
enum class Outcome { Read, Stopped, Invalid };

// Each Node and each Item of the document in document order, by either
// parser.
template <typename P>
Outcome readRecords(P& p, const XmlDbReader::NodeHandler& onNode, const XmlDbReader::ItemHandler& onItem)
{
    // Tells a stop by a handler apart from a failure, since readItem returns false for both.
    bool stopped = false;
    auto stop = [&] {
        stopped = true;
        return false;
    };
    auto readAttachment = [&]() -> std::optional<PackageAttachment> {
        PackageAttachment a;
        quint32 seen = 0;
        // Unknown children raise the depth and their end tags lower it; setField consumes each
        // known field whole.
        for (int depth = 1; depth > 0;) {
            const Part part = p.next();
            if (part == Part::Invalid)
                return std::nullopt;
            if (part == Part::End)
                --depth;
            else if (part == Part::Start && !setField(p, a, kAttachmentFields, seen))
                ++depth;
        }
        return a;
    };
    auto readItem = [&]() -> bool {
        PackageItem item;
        quint32 seen = 0;
        for (int depth = 1; depth > 0;) {
            const Part part = p.next();
            if (part == Part::Invalid)
                return false;
            if (part == Part::End) {
                --depth;
                continue;
            }
            if (part != Part::Start)
                continue;
            const QStringView name = p.name();
            if (name == u"Item") {
                p.refuse(QStringLiteral("an Item inside an Item"));
                return false;
            }
            // A Node inside an item is handed over at once, before the item itself; its end tag
            // balances the depth.
            if (name == u"Node") {
                if (onNode && !onNode(p.node()))
                    return stop();
                ++depth;
            } else if (name == u"Attachment") {
                // readAttachment consumes everything up to the attachment's end tag, so the depth
                // is unchanged; an AttachmentList around it counts as an unknown element.
                const auto a = readAttachment();
                if (!a)
                    return false;
                item.attachments << *a;
            } else if (!setField(p, item, kItemFields, seen)) {
                ++depth;
            }
        }
        // With no handler the reading carries on; a handler's false marks the stop.
        return !onItem || onItem(item) || stop();
    };

    while (!p.atEnd()) {
        const Part part = p.next();
        if (part == Part::Invalid)
            return Outcome::Invalid;
        // Everything outside Node and Item, such as XMLDB, Nodes, ItemList and Developer, is
        // walked through and ignored.
        if (part != Part::Start)
            continue;
        if (p.name() == u"Node") {
            if (onNode && !onNode(p.node()))
                return Outcome::Stopped;
        } else if (p.name() == u"Item") {
            if (!readItem())
                return stopped ? Outcome::Stopped : Outcome::Invalid;
        }
    }
    return Outcome::Read;
}

// The device at its start again: a file seeks, a member or another stream
// opens anew.
// The parser's complaint as the user reads it. Ours are Chinese already, and
// so are those of Qt's translation; what neither covers is said in Chinese
// here, never in the parser's English.
QString parserErrorText(const QXmlStreamReader& xml)
{
    const QString text = xml.errorString();
    // Custom errors are either the decoder's message or a refusal raised here, and they are shown
    // as they stand.
    if (xml.error() == QXmlStreamReader::CustomError)
        return text;
    // The limit is found by its English wording, which only an untranslated message carries.
    if (text.contains(QLatin1String("entity expansion limit")))
        return QStringLiteral("实体展开后的字符数超过了上限，文件可能是恶意构造的。");
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("文件意外结束，可能不完整。");
    // A message counts as Chinese if it holds any character in the CJK Unified Ideographs block,
    // U+4E00 to U+9FFF.
    const bool chinese = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
    if (chinese)
        return text;
    if (xml.error() == QXmlStreamReader::UnexpectedElementError)
        return QStringLiteral("文件中有意外的元素。");
    return QStringLiteral("文件不是格式正确的 XML 文档。");
}

bool restart(QIODevice& device)
{
    // A random-access device seeks back to the start; a sequential one is closed and opened again
    // in the mode it had, and a failure here leaves read with the device's error.
    if (!device.isSequential())
        return device.seek(0);
    const QIODevice::OpenMode mode = device.openMode();
    device.close();
    return device.open(mode);
}

} // namespace

namespace {

// Decodes the device itself, chunk by chunk, into the scanner's buffer.
Outcome readFast(QIODevice& device, const XmlDbReader::NodeHandler& onNode, const XmlDbReader::ItemHandler& onItem)
{
    QString why;
    std::optional<DocumentDecoder> decoder = documentDecoder(device.peek(1024), &why);
    // With no decoder the result is Invalid; the fallback meets the same refusal and reports its
    // reason.
    if (!decoder)
        return Outcome::Invalid;
    // One 1 MiB buffer is reused for every read; it is left uninitialized because each read
    // overwrites the part it uses.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    bool finished = false;
    FastParser p{XmlDbScanner([&](char16_t* out) -> char16_t* {
        // Chunks as the general parser reads them, so that a byte of another
        // encoding stops both before the same records.
        while (!finished) {
            const qint64 n = device.read(chunk.data(), chunk.size());
            // A read of zero bytes and a failed read both end the input, and the decoder is then
            // finished.
            finished = n <= 0;
            char16_t* const end = finished ? decoder->finish(out) : decoder->decode(QByteArrayView(chunk.data(), n), out);
            // nullptr is returned for bytes the encoding does not hold.
            if (decoder->hasError())
                return nullptr;
            // A chunk can yield no text, so reading goes on until text appears or the input ends;
            // returning out itself means there is no more text.
            if (end != out)
                return end;
        }
        return out;
    })};
    const Outcome outcome = readRecords(p, onNode, onItem);
    // A walk that ended normally after the scanner was unsure still goes to the general parser.
    return outcome == Outcome::Read && p.unsure ? Outcome::Invalid : outcome;
}

} // namespace

bool XmlDbReader::read(const QString& path, const NodeHandler& onNode, const ItemHandler& onItem)
{
    QFile file(path);
    // A file that will not open is reported without any attempt at parsing.
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = FileErrorText(file);
        m_stopped = false;
        return false;
    }
    return read(file, onNode, onItem);
}

bool XmlDbReader::read(QIODevice& device, const NodeHandler& onNode, const ItemHandler& onItem)
{
    // Each read starts with fresh results.
    m_error.clear();
    m_stopped = false;
    m_fellBack = false;
    if (!m_scannerFirst)
        return readByLibrary(device, onNode, onItem);

    // The pieces handed over are counted: should the general parser have to
    // read the document after all, it hands over only those that follow.
    qint64 handed = 0;
    // Node and item calls share one counter, because both parsers hand pieces over in the same
    // document order.
    const NodeHandler countedNode = onNode ? NodeHandler([&](const PackageNode& n) {
        ++handed;
        return onNode(n);
    })
                                           : NodeHandler();
    const ItemHandler countedItem = onItem ? ItemHandler([&](const PackageItem& it) {
        ++handed;
        return onItem(it);
    })
                                           : ItemHandler();
    // Stopped is final: the handler asked to stop, so there is no second reading.
    switch (readFast(device, countedNode, countedItem)) {
    case Outcome::Read: return true;
    case Outcome::Stopped: m_stopped = true; return false;
    case Outcome::Invalid: break;
    }
    m_fellBack = true;
    // If the device cannot go back to its start, the device's error is the result.
    if (!restart(device)) {
        m_error = FileErrorText(device);
        return false;
    }
    // Example: the scanner handed over two nodes and three items before giving up, so skip is 5.
    // The general parser's first five pieces then pass without reaching the handlers, and the
    // sixth is the first new one.
    qint64 skip = handed;
    const NodeHandler laterNode = onNode ? NodeHandler([&](const PackageNode& n) { return skip-- > 0 || onNode(n); })
                                         : NodeHandler();
    const ItemHandler laterItem = onItem ? ItemHandler([&](const PackageItem& it) { return skip-- > 0 || onItem(it); })
                                         : ItemHandler();
    return readByLibrary(device, laterNode, laterItem);
}


// Reads the device from its current position with QXmlStreamReader; when open fails, m_error
// already holds the decoder's reason.
bool XmlDbReader::readByLibrary(QIODevice& device, const NodeHandler& onNode, const ItemHandler& onItem)
{
    Parser p;
    p.file = &device;
    if (!p.open(&m_error))
        return false;
    if (readRecords(p, onNode, onItem) == Outcome::Stopped) {
        m_stopped = true;
        return false;
    }
    // Checked whatever the outcome, because elementText can swallow an Invalid and let the walk
    // end as Read.
    if (p.xml.hasError()) {
        // The parser's line and column are added to its message.
        m_error = QStringLiteral("%1（第 %2 行，第 %3 列）")
                      .arg(parserErrorText(p.xml))
                      .arg(p.xml.lineNumber())
                      .arg(p.xml.columnNumber());
        return false;
    }
    return true;
}

} // namespace vnk
