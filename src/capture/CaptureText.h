#pragma once
// The text rules of a capture: the title proposed for dragged text, the
// title read from a browser window's caption, the content each save mode
// keeps, and the separators and caption of the append option.
#include <QString>
#include <QStringList>
#include <functional>

namespace vnk {

// The title of dragged text: its first line (the text's first 1000
// characters, leading line breaks passed over). A first line longer than 50
// characters after trimming is cut to 50, stripped of leading blanks and
// ended with "…"; text without a line break gives its first 50 characters,
// stripped of leading blanks, without "…".
QString DraggedTextTitle(const QString& text);

// A browser window's caption up to its first " - " (or " — ", the dash some
// browsers put before their own name); the whole caption when it has none.
QString CaptionTitle(const QString& caption);

// The values of every match of `pattern` (case ignored) in order, each
// followed by "<BR>"; empty when nothing matches.
QString CollectMatches(const QString& pattern, const QString& text);

// Plain text as HTML that shows it as it was: "&", "<", ">" and quotes
// escaped, runs of blanks and TABs kept, every line break (CR LF, CR or LF)
// one "<BR>".
QString PlainTextToHtml(const QString& text);

// The visible text of an HTML fragment, paragraphs and line breaks as line
// feeds. Nothing of the fragment is loaded or run.
QString HtmlVisibleText(const QString& html);

// ---- save modes --------------------------------------------------------------

enum class SaveMode {
    Selection = 0,     // the dropped HTML
    WholePage = 1,     // the page at the source address
    PicturesOnly = 2,  // the dropped HTML's pictures
    TextAsHtml = 3,    // the dropped HTML without its pictures
    PlainText = 4,     // the dropped text
};
QStringList saveModeTexts();

// What a save keeps before its pictures are fetched and its tags filtered.
// `downloadPage` fetches the whole page for SaveMode::WholePage.
QString BuildSaveContent(SaveMode mode, const QString& html, const QString& text, const QString& source,
                         const std::function<QString(const QString&)>& downloadPage);

// ---- appending ---------------------------------------------------------------

QStringList appendSeparatorTexts();
// What stands between the old and the new content for separator `index`.
QString AppendSeparator(int index);
// The append option's caption for the record titled `title`.
QString AppendCaption(const QString& title);

} // namespace vnk
