#pragma once
// Content taken from a web page or a page file may bring its own style
// sheet: `<style>body{background:…} p{…}</style>`. Shown inside a record page
// it would restyle the whole page, the record's title, remarks and footer
// included. These functions keep such styles to the content itself.
#include <QString>

namespace vnk {

// The block that holds content with its own style sheet.
inline constexpr char kOwnStyleClass[] = "vnk-own-style";

// Makes `html` style itself only. Each of its style elements gets its rules
// scoped to a block of the class kOwnStyleClass, which then wraps the whole
// content; rules for html, body and :root apply to that block. A whole page
// keeps its style elements and what its body holds: the rest of its head
// goes, its body tag becomes a div tag (the browser would hand a body's
// attributes, a background, a colour, to the record page's own body); a
// whole page without style elements whose body has attributes is cut to
// that block alone, unwrapped. Rules
// scoped before stay as they are, so content stored once and saved again is
// neither scoped nor wrapped twice. `@import` rules go: they would bring in a
// sheet that is not scoped. HTML without style elements, body or html tags
// comes back as it was.
QString ScopeOwnStyles(const QString& html);

// The style sheet `css` with every selector made to select only inside
// `scope` (a selector), at-rules that hold rules (@media, @supports) included.
QString ScopeStyleSheet(const QString& css, const QString& scope);

} // namespace vnk
