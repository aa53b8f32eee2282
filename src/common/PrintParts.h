#pragma once
// The script a record page carries to be printed in parts (see
// platform/browser/PagePrint.h): both programs' record pages take it in, so
// that a long record's print lays out one part at a time.
#include <QString>

namespace vnk {

// Its name where a page template takes it in: "/*VNK_INCLUDE PrintParts.js*/".
inline constexpr char kPrintPartsScriptName[] = "PrintParts.js";

// The script: it defines vnkPrintInParts(contentOf), which a page calls with
// a function that finds its content block; printParts() and printPart(k) are
// then the page's own.
QString PrintPartsScript();

// A page script of both programs by its file name; "" for any other name.
QString sharedPageScript(const QString& name);

} // namespace vnk
