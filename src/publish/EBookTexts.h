#pragma once
// The fixed texts of the e-book work files and the one rule that fills their
// markers.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vnk {

// Names of the work files in the project folder, spelt the same way in the
// project file, the window definition and on disk (the compiler's lookups
// are case-sensitive here).
inline const QString kEBookProjectFile = QStringLiteral("E-Book.HHP");
inline const QString kEBookTitlePage = QStringLiteral("E-BOOK.HTM");
inline const QString kEBookContentsFile = QStringLiteral("E-Book.HHC");
inline const QString kEBookIndexFile = QStringLiteral("E-Book.HHK");
inline const QString kEBookCompiledFile = QStringLiteral("E-BOOK.CHM");

// Every text below ends without its last line end: the writer adds CR LF.
QString EBookProjectTemplate();   // markers $TITLE$ and $SEARCH$
// The project file in GBK for the book's title, with or without the
// full-text search, naming the files the pages share besides the title page.
QByteArray EBookProjectBytes(const QString& bookTitle, bool fullTextSearch, const QStringList& moreFiles = {});
QString SitemapHeader();
QString CategoryEntryTemplate();  // marker $CATEGORY$
QString RecordEntryTemplate();    // markers $TITLE$ and $IDKEY$
QString ContentsFooter();
QString IndexFooter();

// Fills each marker of `text` where the text holds it, in one pass over the
// text: a value is never searched again, so a title holding "$Content$"
// stays as it is.
using MarkerValues = QList<QPair<QString, QString>>;
QString FillMarkers(const QString& text, const MarkerValues& values);

// A text made safe inside an attribute value in double or single quotes.
QString AttributeText(const QString& text);

// A record's entry in the index file. The compiler takes no entity of that
// file apart, so the title stands as it is, inside the quotes
// it does not hold; only what would end the value or the tag is replaced.
QString IndexEntryText(const QString& title, const QString& pageFile);

} // namespace vnk
