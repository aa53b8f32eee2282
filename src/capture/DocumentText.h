#pragma once
// The plain text of a document that the batch import files as a record:
// pages and text files are read here, Word and RTF documents through the
// document converter.
#include <QString>

namespace vnk {

struct DocumentText {
    bool ok = false;
    QString text;        // paragraphs ended by line feeds
    QString title;       // the document's own title, where it has one (a page's title element)
    QString error;
    bool converterMissing = false;
    bool cut = false;    // only the file's first kMaxDocumentBytes were read
};

// The most of a page or text file the batch import reads: far more than a
// record's body needs, and a file of gigabytes costs no more than this.
inline constexpr qint64 kMaxDocumentBytes = 16 << 20;

// True when the file is read through the document converter (anything but
// a page or a text file).
bool needsConverter(const QString& path);

// Why the bytes of a Word or RTF document (.doc, .docx, .rtf) are no such
// document, for the user; "" when they may be one. The converter reads any
// bytes as plain text, so a file of other bytes under such a name would
// become a record of garbage. Taken as documents: a Word 97 file, a zip
// (Word 2007 and later), RTF, a page or XML saved under the name, and text.
QString DocumentContentProblem(const QString& path);

// Reads the text of the file at `path`, by its kind: a page's visible text,
// a text file's text (byte-order mark, UTF-8 or GBK), else the converter's
// plain text of the document; of a longer file, its first kMaxDocumentBytes.
DocumentText ReadDocumentText(const QString& path);

// The longest body a record gets from a document, in characters.
inline constexpr int kMaxImportedBody = 65536;

struct TitleAndBody {
    QString title;
    QString body;
};

// A document's first line as its title, the rest as its body: leading line
// breaks passed over, the title's leading blanks removed; a text without a
// line break gives no title and the whole text as body. A body longer than
// kMaxImportedBody is cut there and ended with "……".
TitleAndBody SplitTitleAndBody(const QString& text);
// The body cut as SplitTitleAndBody cuts it.
QString CutImportedBody(const QString& body);

} // namespace vnk
