/*
 * Swaps a tree view's header for one that measures each section in the font the model gives it, or
 * else the header's own font, instead of Qt's bold measure. Qt's measure is still used while
 * sections are highlighted or no model is set. usePlainHeader copies three of the old header's
 * settings onto the new one.
 */
#include "platform/PlainHeader.h"

#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeView>

namespace vnk {

PlainHeader::PlainHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

QSize PlainHeader::sectionSizeFromContents(int logicalIndex) const
{
    // A highlighted section is drawn bold: then Qt's own measure is right.
    if (highlightSections() || !model())
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    // A size the model gives for the section wins over any measure.
    const QVariant hint = model()->headerData(logicalIndex, orientation(), Qt::SizeHintRole);
    if (hint.isValid())
        return hint.toSize();
    ensurePolished();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    const QVariant font = model()->headerData(logicalIndex, orientation(), Qt::FontRole);
    opt.fontMetrics = QFontMetrics(font.canConvert<QFont>() ? font.value<QFont>() : this->font());
    // Every section is measured with the sort arrow whenever arrows are shown, so the one that is
    // sorted later needs no wider section than the others.
    if (isSortIndicatorShown())
        opt.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
}

void usePlainHeader(QTreeView* view)
{
    // Only movable sections, the stretched last section and the default alignment are carried
    // over; any other setting of the old header is not.
    const QHeaderView* old = view->header();
    auto* header = new PlainHeader(view);
    if (old) {
        header->setSectionsMovable(old->sectionsMovable());
        header->setStretchLastSection(old->stretchLastSection());
        header->setDefaultAlignment(old->defaultAlignment());
    }
    view->setHeader(header);
}

} // namespace vnk
