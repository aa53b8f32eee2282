#pragma once
// A single-page manual as documentation sites write it, for the large-page
// measurements: a style block, a table of contents of links, then chapters
// of nested sections, each with headings, paragraphs with inline styles and
// links, code in <pre>, tables and notes. The same text for the same size.
#include <QString>

// The whole page (doctype, head with its style block, body) of about
// `bytes` bytes in UTF-8.
QString manualPageHtml(qsizetype bytes);
