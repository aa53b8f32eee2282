#pragma once
// A pull scanner for XMLDB.XML written for the documents the program and
// its packages carry: plain elements with ASCII names, a few attributes,
// text, CDATA, the five predefined entities, character references, comments
// and processing instructions. It works on the decoded text in place and
// keeps its buffers from chunk to chunk, several times faster than the
// general parser. Whatever lies outside that (a DOCTYPE, a namespace
// prefix, a name beyond ASCII, a malformed or cut document) makes it stop
// as unsure: the caller then reads the document with the general parser,
// which accepts or refuses it and says why.
#include <QString>
#include <QStringView>
#include <functional>
#include <string>
#include <vector>

namespace vnk {

class XmlDbScanner {
public:
    enum Token { StartElement, EndElement, Characters, Instruction, EndOfDocument, Unsure };

    // Writes the next piece of the document's text at `out`, which has room
    // for kChunkRoom characters, and gives the end of what was written: `out`
    // itself at the document's end, nullptr when its text cannot be had.
    using Source = std::function<char16_t*(char16_t* out)>;
    static constexpr qsizetype kChunkRoom = (qsizetype(1) << 20) + 8;

    explicit XmlDbScanner(Source source) : m_source(std::move(source)) {}

    // Unsure stays the answer once given.
    Token next();
    bool atEnd() const { return m_done; }

    // Of the element just started (or ended).
    QStringView name() const { return QStringView(m_buf.data() + m_name, m_nameSize); }
    // An attribute of the element just started; null when it has none of
    // that name.
    QString attribute(QStringView name) const;
    // Of Characters: the text, references resolved and line ends made LF.
    QStringView text() const { return m_text; }
    // Of an Instruction.
    QStringView target() const { return QStringView(m_buf.data() + m_name, m_nameSize); }
    QStringView data() const { return m_text; }

private:
    enum Step { Done, Skipped, NeedMore, Bad };
    Step scan(Token& token);
    Step text(qsizetype& at, Token& token);
    Step markup(qsizetype& at, Token& token);
    // Moves `i` past the name that starts there.
    Step pastName(qsizetype& i) const;
    Step startTag(qsizetype& at);
    Step endTag(qsizetype& at);
    Step instruction(qsizetype& at, Token& token);
    Step comment(qsizetype& at);
    Step cdata(qsizetype& at);
    Step declaration(qsizetype at, qsizetype end);
    bool more();
    // Where `what` stands from `from` on, or -1 (more text needed). The
    // one search that ends a token: its next search goes on from here.
    qsizetype find(qsizetype from, QStringView what);
    // Checks the characters of [from, to) and resolves what they hold into
    // m_text: references when `references`, line ends, and in an attribute
    // value white space made blanks.
    bool content(qsizetype from, qsizetype to, bool references, bool attributeValue);

    Source m_source;
    std::vector<char16_t> m_buf;
    qsizetype m_pos = 0, m_end = 0;
    qsizetype m_looked = 0; // of the token at m_pos, searched without finding its end
    bool m_sourceDone = false, m_sourceFailed = false;
    bool m_started = false; // past the first character of the document
    bool m_rootSeen = false, m_done = false, m_unsure = false, m_pendingEnd = false;
    int m_depth = 0;
    std::u16string m_open;             // the names of the open elements, one after the other
    std::vector<qsizetype> m_openStarts;
    qsizetype m_name = 0, m_nameSize = 0;
    QStringView m_text;
    QString m_scratch;                 // text that had something to resolve
    struct Attribute {
        qsizetype name, size;
        QString value;
    };
    std::vector<Attribute> m_attributes;
    size_t m_attributeCount = 0;
};

} // namespace vnk
