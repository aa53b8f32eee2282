#pragma once
// What another program hands over by a drag is taken as a copy: its source
// keeps what it has (a file manager told "moved" deletes the file; a text box
// told "moved" loses its text, whatever the user does next). Drags of the
// program's own (the tree's moves of records and categories) keep theirs.
#include <QPoint>
#include <QString>
#include <QStringList>

class QDropEvent;
class QMimeData;

namespace vnk {

// Accepts a drag enter, move or drop as a copy. A drag whose source offers
// no copy is refused: taking it would take the thing away from its source.
// True when accepted.
bool acceptAsCopy(QDropEvent* event);

// Refuses a drag enter, move or drop: the source is told nothing was taken.
void refuseDrop(QDropEvent* event);

// From the first call on, every drag that comes from another program reaches
// every window and widget of this one with a copy as its only action, so no
// widget (a text box, a web page, a list) answers a move. A drag that offers
// no copy is refused everywhere. Further calls do nothing.
void TakeOutsideDropsAsCopies();

// The local files a drag hands over, read from its address list as the
// desktop wrote it. A name that is not UTF-8 can be reached by no path of
// this program: such files are kept apart, named as well as they can be
// (each unreadable byte a "�").
struct DroppedFiles {
    QStringList paths;
    QStringList unreadableNames;
};
DroppedFiles DroppedLocalFiles(const QMimeData* data);

// The refusal of files whose names are not UTF-8, naming them.
QString UnreadableNamesText(const QStringList& names);

// A short word at the pointer (or at `globalPos`): why a drag or a click is
// refused just now. It stands where the user looks and asks for no answer,
// so it may be said during a wait.
void SayAtPointer(const QString& text, QPoint globalPos = QPoint(-1, -1));

} // namespace vnk
