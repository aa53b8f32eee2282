#pragma once
// Where a publication or a package goes: the folder the user typed or chose,
// joined with the name of what the job makes there. Checked before any work,
// so that a job of minutes never ends on a place it could not use, and so
// that nothing is written into the user's projects.
#include <QString>

namespace vnk {

enum class TargetKind { Folder, File };

struct TargetPlace {
    QString path;    // the folder joined with the name; empty when refused
    QString refusal; // why the place cannot be used, naming what was typed
    bool ok() const { return refusal.isEmpty(); }
};

// The typed folder, blanks around it removed (blanks inside a name stay, and
// so do those of a folder that has them at the end of its name).
QString TypedFolder(const QString& typed);

// "" when `typed` names an existing folder outside the data folder's
// PROJECTS/ (and so outside every project); else the refusal in words.
// An empty text is refused too: callers that have a default put it first.
QString TargetFolderRefusal(const QString& typed);

// The folder checked as above, joined with `name`; what has that name there
// already must be of the job's kind (a folder, or a plain file it replaces),
// never a link.
TargetPlace CheckTargetPlace(const QString& typed, const QString& name, TargetKind kind);

} // namespace vnk
