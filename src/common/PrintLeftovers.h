#pragma once
// A print to a PDF file writes it under a hidden name beside it
// (".<name>.printing") and renames it once whole. A program killed meanwhile
// leaves that file, which may be hundreds of megabytes: each print to a file
// is noted in the program's own notes folder while it runs, and the next
// start removes what the notes of earlier runs name, by that exact hidden
// name only.
#include <QString>

namespace vnk {

// Where this program notes its prints under way (made when needed); "" (as
// it starts) notes nothing.
void setPrintNotesFolder(const QString& folder);
QString printNotesFolder();

// The hidden file a print to `pdfFile` writes before the file is whole.
QString printingFileFor(const QString& pdfFile);

// Notes a print to `pdfFile` under way; the note goes when `forgetPrint`
// is given what this returned ("" when nothing could be noted).
QString notePrint(const QString& pdfFile);
void forgetPrint(const QString& note);

// Removes what the notes in `folder` name (a regular file of a hidden
// ".….printing" name, never through a link) and the notes; the count of
// files removed. Only for notes of a run that has ended.
int removePrintLeftovers(const QString& folder);

} // namespace vnk
