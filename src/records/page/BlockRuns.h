#pragma once
// A long body cut into runs of top-level blocks, each run in an element of
// its own, so that the page can leave the runs out of sight without layout
// (see RecordPageTemplate.htm): the engine watches every such element for
// coming into sight, so a few hundred runs cost far less than tens of
// thousands of blocks.
//
// A cut is made only where the markup is sure to stand at the top level and
// where a line ends anyway (before or after a block, after a line break), so
// the body's own elements are never split or nested anew. From the first
// markup that is not plain enough to be sure of (an end tag that closes
// nothing open, "/>" on an HTML element, an unclosed comment), no more cuts
// are made: the rest stays as written.
#include <QList>
#include <QString>

namespace vnk {

// Marks the element of a run; the page's content is stored without them.
inline constexpr char kBlockRunAttribute[] = "data-vnk-run";

struct BlockRun {
    qsizetype from = 0, to = 0;   // the run's markup in the body
    qsizetype textChars = 0;      // characters outside tags
    int blocks = 0;               // top-level elements
};

// The runs of at least `runChars` characters each (the last may be shorter);
// none when the body would not be cut in two.
QList<BlockRun> findBlockRuns(const QString& html, qsizetype runChars);

// A body that is one holder of blocks (a div, a section): a page kept whole
// stands in the block its style is scoped to, and manuals put their chapters
// in one or two blocks of their own. Its blocks cannot be gathered in runs:
// the page's own style may name them as the holder's children. The holder
// a few holders deep whose blocks are left out of sight one by one instead:
// where its start tag's name ends; -1 without one.
qsizetype findBlockHolder(const QString& html);
// Marks that holder; the page's content is stored without it.
inline constexpr char kBlockHolderAttribute[] = "data-vnk-holder";

// The body with each run put in its marked element, or else its holder of
// blocks marked; unchanged without either.
QString gatherBlockRuns(const QString& html, qsizetype runChars = 16 * 1024);

} // namespace vnk
