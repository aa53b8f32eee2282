#pragma once
#include <QList>
#include <QString>

namespace vnk {

// A small reader of HTML tags as a browser splits them: it finds start and
// end tags with their attributes (quoted with " or ', or unquoted, a ">"
// inside quotes included), passes over comments, declarations and the text
// of script and style elements, and tells where each value stands so that a
// value can be rewritten in place without touching the rest of the text.

struct HtmlAttribute {
    QString name;              // lower case
    qsizetype start = 0;       // first character of the name
    qsizetype end = 0;         // just past the value (or the name when there is none)
    qsizetype valueStart = -1; // first character of the value, inside its quotes; -1 without a value
    qsizetype valueEnd = -1;
    QChar quote;               // '"', '\'' or a null character when unquoted
    QString value;             // as written, entities not decoded
};

struct HtmlTag {
    QString name;        // lower case, without "/"
    bool closing = false;
    qsizetype start = 0; // the "<"
    qsizetype end = 0;   // just past the ">" (the end of the text for a tag left open)
    QList<HtmlAttribute> attributes;

    const HtmlAttribute* attribute(const QString& lowerName) const;
};

// Only the tags named `onlyName` (lower case) when it is given: the others
// are passed over without reading their attributes.
QList<HtmlTag> scanTags(const QString& html, const QString& onlyName = QString());

// Reads a tag from just past its name up to its ">": its attributes into
// `attributes` when given, whether it ends in "/>" into `selfClosing` when
// given. Just past the ">"; -1 when the tag never ends.
qsizetype readTagRest(const QString& html, qsizetype from, QList<HtmlAttribute>* attributes = nullptr,
                      bool* selfClosing = nullptr);

// Character references decoded: &amp; &lt; &gt; &quot; &apos; &nbsp; and the
// numeric ones (&#106; &#x6A;, with or without the ";"). Others stay as written.
QString decodeEntities(const QString& text);

// One change of the text: [start, end) becomes `text`.
struct TextEdit {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
};
// Applies edits that do not overlap, in any order.
QString applyEdits(const QString& text, QList<TextEdit> edits);

} // namespace vnk
