#pragma once
// What a drag brings to the floating window, read from its data as the
// desktop offers it: which kinds of data it offers (they decide where the
// title and the source come from), the content as HTML with its visible
// text, and the source address that browsers put beside a selection.
#include <QString>
#include <QStringList>

class QMimeData;

namespace vnk {

struct DragOffer {
    bool plainText = false;   // text of any kind
    bool unicodeText = false; // text as Unicode (every text or HTML on this desktop)
    bool metafile = false;    // a drawing beside the text: a word processor's drag
    bool fileList = false;    // files or addresses
};
DragOffer OfferOf(const QMimeData* data);

struct DroppedContent {
    QString html; // what the record's content starts from
    QString text; // its visible text
    QStringList pictureCopies; // dropped pictures copied for the save
    bool isEmpty() const { return html.trimmed().isEmpty(); }
};

// The content of a drop. HTML is taken as the fragment the browser gave
// (the part inside its body); plain text becomes HTML that shows its lines;
// files become their pictures (copied into `picturesFolder`, where the save
// takes them from) or their names; web addresses become links.
DroppedContent ContentOfDrop(const QMimeData* data, const QString& picturesFolder);

// The address of the page a selection was dragged out of, where the browser
// says it; else the address of a dragged link; else "".
QString SourceAddressOf(const QMimeData* data);
// The title a browser gives with a dragged link, else "".
QString LinkTitleOf(const QMimeData* data);
// The name of the first local file of a dragged file list, else "": the
// title a file drop proposes (its text is only the files' addresses).
QString DroppedFileTitle(const QMimeData* data);

// The part of an HTML text that a page's body would hold: between the
// fragment markers when there are any, else inside the body element when
// there is one, else the whole text; a leading charset declaration removed.
QString BodyFragment(const QString& html);

} // namespace vnk
