#pragma once
// A stored attachment is written under a hidden name of its own until the
// row that names it is committed, and only then renamed to its stored name:
// a kill at any moment leaves either a part the next open can finish or
// remove, or a stored file with its row, never a half file under a stored name.
#include <QString>

namespace vnk {

class Database;

// The hidden name a stored name is written under: ".<name>.part".
QString AttachmentPartName(const QString& storedName);

// The part of `storedName` in `attachmentFolder`.
QString attachmentPartPath(const QString& attachmentFolder, const QString& storedName);

// Whether a file name in an attachment folder is such a part.
bool isAttachmentPartName(const QString& fileName);

// Finishes what a killed store left in an attachment folder: a part whose
// stored name a row of tblAttachment names (and whose stored file is not
// there) gets that name; every other part is removed. Nothing else in the
// folder is touched, and nothing at all unless the folder lies in the data
// folder's projects and is reached without a link.
void FinishAttachmentParts(Database& db, const QString& folder);

} // namespace vnk
