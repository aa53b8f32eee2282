#pragma once
// A list's column header that measures its sections in the font it draws
// them in. Qt's own measures every section in bold, for a section it draws
// bold when highlighted: a list that never highlights one then loads the
// bold face of the interface font only to measure it (for a Chinese face,
// about 5 MB of font file and tables held for as long as the program runs).
#include <QHeaderView>

class QTreeView;

namespace vnk {

class PlainHeader : public QHeaderView {
public:
    explicit PlainHeader(QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

// Gives `view` a plain header in place of its own, with the same movable
// sections, last section stretched and alignment. Call before the header is
// set up further.
void usePlainHeader(QTreeView* view);

} // namespace vnk
