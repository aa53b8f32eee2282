#pragma once
// The category tree that the capture's save dialog and the import wizard
// show for choosing where records go: the project root "C", optionally the
// transfer category "D" and the recycle bin "E", and one node "C" + ClassID
// per category of the open project. It changes nothing in the project.
#include <QHash>
#include <QTreeWidget>

namespace vnk {

class CategoryPicker : public QTreeWidget {
    Q_OBJECT
public:
    explicit CategoryPicker(QWidget* parent = nullptr);

    // Rebuilds the tree from tblCategory of CurrentDB; the root ends selected
    // and expanded. A row whose parent is not in the tree is skipped. When
    // the rows cannot be read, gives why and leaves the tree as it was.
    QString fill(bool withSystemNodes);

    QTreeWidgetItem* nodeByKey(const QString& key) const;
    static QString keyOf(const QTreeWidgetItem* node);
    QString selectedKey() const;
    QString selectedText() const;
    bool selectKey(const QString& key, bool scrollIntoView = false);
    // The lowest free child code of a node ("" when it has 100 children).
    QString newChildCode(const QString& key) const;

signals:
    // The user chose a node, by the mouse or the keys.
    void NodeClick();

private:
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& text, const QIcon& icon);

    QHash<QString, QTreeWidgetItem*> m_nodes;
    bool m_filling = false;
};

} // namespace vnk
