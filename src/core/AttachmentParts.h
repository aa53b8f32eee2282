#pragma once
// A copy bound for the attachment folder is written under a name of its own
// ("<stored name>.vnkpart") and takes its stored name only once the row
// naming it is committed. A job killed between the two leaves such a part;
// opening the project finishes it (its row was committed) or removes it.
#include <QString>

namespace vnk {

class Database;

inline const QString kAttachmentPartSuffix = QStringLiteral(".vnkpart");

// The part of `storedName` in `attachmentFolder`.
QString attachmentPartPath(const QString& attachmentFolder, const QString& storedName);

// Gives each part in the folder its stored name when a row of tblAttachment
// names it and no file has that name yet, else removes it. Returns the
// number of parts found.
int FinishAttachmentParts(Database& db, const QString& attachmentFolder);

} // namespace vnk
