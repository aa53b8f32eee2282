#pragma once
// In-place label editing of the tree and the list: the new text reaches the
// item only when the owner accepts it (the AfterLabelEdit rule).
#include <QStyledItemDelegate>
#include <functional>

namespace vnk {

class LabelEditDelegate : public QStyledItemDelegate {
public:
    // Returns false to keep the old text (the cancel flag).
    using AfterLabelEdit = std::function<bool(const QModelIndex& index, const QString& newText)>;
    LabelEditDelegate(AfterLabelEdit handler, QObject* parent) : QStyledItemDelegate(parent), m_handler(std::move(handler)) {}

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = editor->property("text").toString();
        if (text == index.data(Qt::DisplayRole).toString())
            return; // nothing typed: no edit to confirm
        if (m_handler(index, text))
            model->setData(index, text, Qt::EditRole);
    }

private:
    AfterLabelEdit m_handler;
};

} // namespace vnk
