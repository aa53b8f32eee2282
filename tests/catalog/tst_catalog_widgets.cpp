// The category tree and the record list, offscreen: fill order and keys,
// clicks, editing, drag and drop, deletion, purge and the list commands.
#include "TestFiles.h"
#include "TestHome.h"
#include "TestWait.h"
#include "WindowAnswers.h"
#include "catalog/DeleteJob.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Forms.h"

#include <QLineEdit>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace vnk;

namespace {

// Each test builds one Fixture on the stack. It creates a current project named 项目 in a fresh test
// home, records every message box and answers it from a queue, and links the category tree and the
// record list in both directions. The link lets a node click refill the list and lets the list
// reach the tree. The destructor removes the handlers again.
struct Fixture {
    TestHome home;
    QString folder;
    CategoryTree tree;
    RecordList list;
    // Every message box request in the order it was raised, so a check can read the prompt or
    // title of the last one, or compare counts to prove that nothing asked.
    QList<MsgBoxRequest> boxes;
    QList<int> answers; // answers to questions, in order; OK otherwise

    Fixture()
    {
        // The same project name comes back as the root node's text and as the folder that
        // attachment() builds its paths from.
        folder = home.createCurrentProject(QStringLiteral("项目"));
        // Queued answers are taken first-in first-out, and an empty queue yields vbOK. Any action
        // that asks a question therefore needs vbYes pushed onto answers just before it, or it
        // sees OK instead.
        setMsgBoxHandler([this](const MsgBoxRequest& r) {
            boxes << r;
            return answers.isEmpty() ? int(vbOK) : answers.takeFirst();
        });
        // Both links are set before any fill, because a node click in Treeview_NodeClick lists its
        // records through the list.
        tree.setRecordList(&list);
        list.setCategoryTree(&tree);
        // A fixed size gives the rows real geometry, which visualItemRect needs when drop() and
        // the mouse presses aim at a node's centre.
        tree.resize(300, 400);
        list.resize(300, 400);
    }
    // The handlers capture this, or locals of a test function, so they are reset here rather than
    // left to outlive the fixture.
    ~Fixture()
    {
        setMsgBoxHandler({});
        setInputBoxHandler({});
    }
    // Loads the database before filling. Tests that must insert rows before the first fill call
    // Load_DB themselves and fill later.
    void open()
    {
        QVERIFY(Load_DB());
        tree.Fill_TreeCategories();
    }
    // QVERIFY in a helper only returns from the helper. A failed insert marks the test failed, but
    // the caller goes on.
    void category(const char* code, const QString& name)
    {
        QVERIFY(CurrentDB.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)"),
                                  {QString::fromLatin1(code), name}));
    }
    // The fixed TimeEdit makes the date column predictable: '2024-05-06 07:08:09' is listed as
    // "24-05-06 07:08". The insert's result is not checked. The returned row id is what the list's
    // keys ("ID<id>") and classOf use.
    qint64 record(const QString& classId, const QString& title, const QString& content = {}, const QString& key = {})
    {
        CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeEdit) VALUES (?,?,?,?,"
                                         "'2024-05-06 07:08:09')"),
                          {key, classId, title, content});
        return CurrentDB.lastInsertId();
    }
    QString classOf(qint64 id) { return CurrentDB.scalar(QStringLiteral("SELECT ClassID FROM tblMain WHERE ID = ?"), {id}).toString(); }
    // Column 0 of each row in display order, so comparisons also check the list's ordering.
    QStringList listTitles() const
    {
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i)
            out << list.textAt(i);
        return out;
    }
    // setRightButtonFlag(true) before Treeview_NodeClick makes the click fill the list.
    // nodeClicksAndPopup shows that with false the click only changes the selection.
    void click(const QString& key)
    {
        QVERIFY(tree.selectKey(key));
        list.setRightButtonFlag(true);
        tree.Treeview_NodeClick();
    }
    // Select|Rows adds to the selection, and setCurrentIndex with NoUpdate moves the current row
    // without touching it. After the loop all given ids are selected and the last one is current.
    // An id that is not listed fails QVERIFY.
    void selectItems(const QList<qint64>& ids)
    {
        list.clearSelection();
        for (qint64 id : ids) {
            const int row = list.rowOfKey(QStringLiteral("ID%1").arg(id));
            QVERIFY(row >= 0);
            list.selectionModel()->select(list.indexOfRow(row), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            list.selectionModel()->setCurrentIndex(list.indexOfRow(row), QItemSelectionModel::NoUpdate);
        }
    }
    // Sends the enter, move and drop events to the viewport at the target's centre, in the order a
    // real drag delivers them. The tree is shown and scrolled first so that the rectangle is on
    // screen. The mime data stays owned by the caller, so one object can be dropped several times.
    void drop(QMimeData* mime, const QString& targetKey)
    {
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QTreeWidgetItem* target = tree.nodeByKey(targetKey);
        QVERIFY(target);
        tree.scrollToItem(target);
        const QPoint pos = tree.visualItemRect(target).center();
        QDragEnterEvent enter(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
        QDropEvent dropEvent(pos, Qt::MoveAction, mime, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &dropEvent);
    }
    QString attachment(const QString& name) const { return ProjectAttachmentFolder(QStringLiteral("项目")) + QLatin1Char('/') + name; }
};

// Every row of a query as "a|b|c".
QStringList testRows(Database& db, const QString& sql, const QVariantList& params = {})
{
    // Field values go through toString, so a NULL field shows as an empty part between the bars.
    QStringList out;
    for (Recordset rs = db.query(sql, params); !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << rs.field(i).toString();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Only direct children, in the tree's current order, which is what the ordering checks compare.
QStringList childKeys(const QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << CategoryTree::keyOf(node->child(i));
    return out;
}

} // namespace

class TestCatalogWidgets : public QObject {
    Q_OBJECT
private slots:
    // The categories are inserted out of order, with an orphan (0305, whose parent 03 does not
    // exist) and a second row for code 01.
    void fillOrderAndKeys()
    {
        Fixture f;
        QVERIFY(Load_DB());
        f.category("01", QStringLiteral("乙"));
        f.category("00", QStringLiteral("甲"));
        f.category("0101", QStringLiteral("b"));
        f.category("0100", QStringLiteral("c"));
        f.category("0103", QStringLiteral("a"));
        f.category("0305", QStringLiteral("orphan"));
        f.category("01", QStringLiteral("duplicate"));
        f.tree.Fill_TreeCategories();
        // Three top-level nodes: the root C, the node showing 中转站, and E. C00 comes before C01
        // although 01 was inserted first. The duplicate 01 yields no second node.
        QCOMPARE(f.tree.topLevelItemCount(), 3);
        QCOMPARE(CategoryTree::keyOf(f.tree.topLevelItem(0)), QStringLiteral("C"));
        QCOMPARE(f.tree.topLevelItem(0)->text(0), QStringLiteral("项目"));
        QCOMPARE(f.tree.topLevelItem(1)->text(0), QStringLiteral("中转站"));
        QCOMPARE(CategoryTree::keyOf(f.tree.topLevelItem(2)), QStringLiteral("E"));
        QCOMPARE(f.tree.selectedKey(), QStringLiteral("C"));
        QVERIFY(f.tree.topLevelItem(0)->isExpanded());
        QCOMPARE(childKeys(f.tree.topLevelItem(0)), QStringList({QStringLiteral("C00"), QStringLiteral("C01")}));
        QTreeWidgetItem* c01 = f.tree.nodeByKey(QStringLiteral("C01"));
        QCOMPARE(c01->text(0), QStringLiteral("乙"));
        QVERIFY(!c01->isExpanded());
        // Children in name order, whatever their codes.
        QCOMPARE(childKeys(c01), QStringList({QStringLiteral("C0103"), QStringLiteral("C0101"), QStringLiteral("C0100")}));
        // The orphan gets no node, because its parent code has none.
        QVERIFY(!f.tree.nodeByKey(QStringLiteral("C0305")));
        QCOMPARE(f.tree.nodeIndex(f.tree.nodeByKey(QStringLiteral("E"))), 3);

        f.tree.selectKey(QStringLiteral("C01"));
        // C01 has children 0100, 0101 and 0103, so the first free two-digit suffix is 02, giving
        // 0102. From the child C0103 with 0 the same level is searched, so the answer is again
        // 0102. At the root, 00 and 01 are taken, giving 02. E yields an empty code.
        QCOMPARE(f.tree.GetNewClassID(QStringLiteral("C01"), -1), QStringLiteral("0102"));
        f.tree.selectKey(QStringLiteral("C0103"));
        QCOMPARE(f.tree.GetNewClassID(QStringLiteral("C0103"), 0), QStringLiteral("0102"));
        f.tree.selectKey(QStringLiteral("C"));
        QCOMPARE(f.tree.GetNewClassID(QStringLiteral("C"), -1), QStringLiteral("02"));
        f.tree.selectKey(QStringLiteral("E"));
        QCOMPARE(f.tree.GetNewClassID(QStringLiteral("E"), -1), QString());
    }

    void nodeClicksAndPopup()
    {
        Fixture f;
        QVERIFY(Load_DB());
        f.category("01", QStringLiteral("A"));
        f.category("0100", QStringLiteral("A0"));
        f.record(QStringLiteral("01"), QStringLiteral("a"));
        f.record(QStringLiteral("0100"), QStringLiteral("a0"));
        f.record(QStringLiteral("98"), QStringLiteral("t"));
        f.record(QStringLiteral("99"), QStringLiteral("bin"));
        // RecordTotal supplies the denominator of the list status, so one bin record reads "Sum: 1
        // / 4".
        RecordTotal = 4;
        f.tree.Fill_TreeCategories();
        QSignalSpy status(&f.tree, &CategoryTree::statusText);
        QSignalSpy listStatus(&f.list, &RecordList::statusText);
        QSignalSpy pie(&f.tree, &CategoryTree::pieChartRequested);
        tmpSearchstring = QStringLiteral("old");

        // Clicking E stores 99 as LastNode and lists only the bin's record. The tree status shows
        // the name, the key and 3, and the click clears the old search string.
        f.click(QStringLiteral("E"));
        QCOMPARE(SysSettings.LastNode, QStringLiteral("99"));
        QCOMPARE(status.last().at(1).toString(), QStringLiteral("ClassName: 回收站( E | 3 )"));
        QCOMPARE(f.listTitles(), QStringList{QStringLiteral("bin")});
        QCOMPARE(listStatus.last().at(1).toString(), QStringLiteral("Sum: 1 / 4"));
        QVERIFY(tmpSearchstring.isEmpty());

        // The root lists every record outside the bin, newest insert first (t, a0, a), and asks
        // once for the pie chart.
        f.click(QStringLiteral("C"));
        QCOMPARE(SysSettings.LastNode, QString());
        QCOMPARE(f.listTitles(), QStringList({QStringLiteral("t"), QStringLiteral("a0"), QStringLiteral("a")}));
        QCOMPARE(pie.count(), 1);

        // Sub-categories listed until the mark is set.
        f.click(QStringLiteral("C01"));
        // C01 lists its own record and that of its sub-category 0100. After the exclude action is
        // triggered, which emits true, only a is left.
        QCOMPARE(f.listTitles(), QStringList({QStringLiteral("a0"), QStringLiteral("a")}));
        QSignalSpy exclude(&f.tree, &CategoryTree::excludeSubclassChanged);
        f.tree.action(QStringLiteral("mnuTreeView_excludeSubclass"))->trigger();
        QVERIFY(f.tree.excludeSubclass());
        QCOMPARE(exclude.last().at(0).toBool(), true);
        QCOMPARE(f.listTitles(), QStringList{QStringLiteral("a")});

        // A right press selects without listing.
        f.tree.selectKey(QStringLiteral("D"));
        // With the flag false, the selection of D does not refill the list, which still shows the
        // previous result.
        f.list.setRightButtonFlag(false);
        f.tree.Treeview_NodeClick();
        QCOMPARE(f.listTitles(), QStringList{QStringLiteral("a")});
        // preparePopup copies the selected node's code (98 for D) into LastNode and enables the
        // menu by node. On D adding, deleting and emptying are off. On E emptying is on. On the
        // root only a sub-category can be added.
        f.tree.preparePopup();
        QCOMPARE(SysSettings.LastNode, QStringLiteral("98"));
        const auto enabled = [&](const char* name) { return f.tree.action(QString::fromLatin1(name))->isEnabled(); };
        QVERIFY(!enabled("mnuTreeview_AddSubcat") && !enabled("mnuTreeview_DelCat") && !enabled("mnuTreeview_DumpTrashbin"));
        f.tree.selectKey(QStringLiteral("E"));
        f.tree.preparePopup();
        QCOMPARE(SysSettings.LastNode, QStringLiteral("99"));
        QVERIFY(enabled("mnuTreeview_DumpTrashbin"));
        f.tree.selectKey(QStringLiteral("C"));
        f.tree.preparePopup();
        QVERIFY(enabled("mnuTreeview_AddSubcat") && !enabled("mnuTreeview_AddCat") && !enabled("mnuTreeview_RenCat"));
    }

    void addRenameDelete()
    {
        Fixture f;
        f.open();
        // The input handler hands out these answers in order. "it's" is refused with the quote
        // message and the command asks again, so one Add_Cat call uses the first two answers. The
        // second is stored trimmed as 第一, and AddSubcategory takes 子.
        QStringList answers{QStringLiteral("it's"), QStringLiteral("  第一  "), QStringLiteral("子")};
        setInputBoxHandler([&](const QString&, const QString&, QString& text) {
            text = answers.takeFirst();
            return true;
        });
        f.tree.commandButtonClick(QStringLiteral("Add_Cat")); // root selected: a top-level category
        QCOMPARE(f.boxes.first().prompt, QStringLiteral("字符  [']  不可用"));
        QCOMPARE(SysSettings.LastNode, QStringLiteral("00"));
        QCOMPARE(f.tree.selectedKey(), QStringLiteral("C00"));
        QCOMPARE(f.tree.currentItem()->text(0), QStringLiteral("第一"));
        f.tree.AddSubcategory();
        QCOMPARE(f.tree.selectedKey(), QStringLiteral("C0000"));

        // After vbYes, deleting C0000 moves its record to the bin (99), removes the node and
        // selects the parent C00, whose code becomes LastNode.
        const qint64 r = f.record(QStringLiteral("0000"), QStringLiteral("r"));
        f.answers << vbYes;
        f.tree.DeleteCategory();
        QCOMPARE(f.boxes.last().prompt, QStringLiteral("所有下级分类及相关记录将被清除，确认？"));
        QCOMPARE(f.classOf(r), QStringLiteral("99"));
        QVERIFY(!f.tree.nodeByKey(QStringLiteral("C0000")));
        QCOMPARE(f.tree.selectedKey(), QStringLiteral("C00"));
        QCOMPARE(SysSettings.LastNode, QStringLiteral("00"));

        // Renaming the recycle bin is refused and keeps its text.
        f.tree.selectKey(QStringLiteral("E"));
        // Renames go through the tree's delegate with a standalone editor, as an in-place edit
        // would. E is refused and keeps 回收站, blank text is refused, and any other text is stored
        // as typed, spaces included. Adding a category, by contrast, trims.
        QModelIndex bin = f.tree.currentIndex();
        auto* delegate = f.tree.itemDelegate();
        QLineEdit editor;
        editor.setText(QStringLiteral("新名"));
        delegate->setModelData(&editor, f.tree.model(), bin);
        QCOMPARE(f.tree.currentItem()->text(0), QStringLiteral("回收站"));
        QCOMPARE(f.boxes.last().prompt, QStringLiteral("系统目录，不可重命名！"));
        f.tree.selectKey(QStringLiteral("C00"));
        editor.setText(QStringLiteral("  "));
        delegate->setModelData(&editor, f.tree.model(), f.tree.currentIndex());
        QCOMPARE(f.boxes.last().prompt, QStringLiteral("类别名称不能为空！"));
        editor.setText(QStringLiteral(" 新名 "));
        delegate->setModelData(&editor, f.tree.model(), f.tree.currentIndex());
        QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID='00'")).toString(),
                 QStringLiteral(" 新名 "));
    }

    void dropRecordsOnTransferAndBin()
    {
        Fixture f;
        QVERIFY(Load_DB());
        f.category("01", QStringLiteral("A"));
        const qint64 a = f.record(QStringLiteral("01"), QStringLiteral("a"));
        const qint64 b = f.record(QStringLiteral("01"), QStringLiteral("b"));
        const qint64 c = f.record(QStringLiteral("01"), QStringLiteral("c"));
        f.tree.Fill_TreeCategories();
        f.click(QStringLiteral("C01"));
        f.selectItems({a, c});
        // The text "Lv2Tv" marks a drag of list records. Dropping it on D moves only the selected
        // a and c to 98, and the list is refilled with b alone.
        QMimeData mime;
        mime.setText(QStringLiteral("Lv2Tv"));
        f.drop(&mime, QStringLiteral("D"));
        QCOMPARE(f.classOf(a), QStringLiteral("98"));
        QCOMPARE(f.classOf(c), QStringLiteral("98"));
        QCOMPARE(f.classOf(b), QStringLiteral("01"));
        QCOMPARE(f.listTitles(), QStringList{QStringLiteral("b")});

        // The root takes no records; other data is ignored.
        f.selectItems({b});
        // The root is not a drop target for records, and a text other than "Lv2Tv" is ignored even
        // on E. The real drag on E then moves b to the bin.
        f.drop(&mime, QStringLiteral("C"));
        QCOMPARE(f.classOf(b), QStringLiteral("01"));
        QMimeData other;
        other.setText(QStringLiteral("hello"));
        f.drop(&other, QStringLiteral("E"));
        QCOMPARE(f.classOf(b), QStringLiteral("01"));
        f.drop(&mime, QStringLiteral("E"));
        QCOMPARE(f.classOf(b), QStringLiteral("99"));
    }

    void dropCategoryMovesSubtree()
    {
        Fixture f;
        QVERIFY(Load_DB());
        // Each category is named by its code. 0103 has two children, and 02 already has 0200 and
        // 0201.
        for (const char* c : {"01", "0103", "010300", "010301", "02", "0200", "0201"})
            f.category(c, QString::fromLatin1(c));
        const qint64 r = f.record(QStringLiteral("010301"), QStringLiteral("deep"));
        f.tree.Fill_TreeCategories();
        f.tree.expandAll();
        f.tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        // A press on the node makes it the drag source.
        QTreeWidgetItem* source = f.tree.nodeByKey(QStringLiteral("C0103"));
        // A press and release on C0103 records it as the drag source. The mime data carries its
        // key in the category format.
        QTest::mousePress(f.tree.viewport(), Qt::LeftButton, {}, f.tree.visualItemRect(source).center());
        QTest::mouseRelease(f.tree.viewport(), Qt::LeftButton, {}, f.tree.visualItemRect(source).center());
        QMimeData mime;
        mime.setData(QStringLiteral("application/x-velnomark-category"), "C0103");
        f.answers << vbYes;
        // The move, once confirmed, gives 0103 the first free code under 02, which is 0202. Its
        // children follow as 020200 and 020201, and the record in 010301 follows to 020201. The
        // same node object is kept under its new key, selected, stored as LastNode and listed.
        f.drop(&mime, QStringLiteral("C02"));
        QCOMPARE(f.boxes.last().prompt, QStringLiteral(" 是否将  \"0103\" 移动到 \"02\" 下？"));
        QCOMPARE(f.classOf(r), QStringLiteral("020201"));
        QVERIFY(f.tree.nodeByKey(QStringLiteral("C0202")) == source);
        QVERIFY(f.tree.nodeByKey(QStringLiteral("C020200")));
        QVERIFY(f.tree.nodeByKey(QStringLiteral("C020201")));
        QVERIFY(!f.tree.nodeByKey(QStringLiteral("C0103")));
        QCOMPARE(f.tree.selectedKey(), QStringLiteral("C0202"));
        QCOMPARE(SysSettings.LastNode, QStringLiteral("0202"));
        QCOMPARE(f.listTitles(), QStringList{QStringLiteral("deep")});
        QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT group_concat(ClassID, ' ') FROM (SELECT ClassID FROM tblCategory ORDER BY ClassID)"))
                     .toString(),
                 QStringLiteral("01 02 0200 0201 0202 020200 020201"));

        // On its own parent: nothing; on the recycle bin: refused after the question.
        const int asked = f.boxes.size();
        // Dropping on the node's own parent returns without a question, since the box count is
        // unchanged. Dropping on E asks, then refuses with the invalid-target message and leaves
        // the record where it was.
        f.tree.moveCategoryNode(source, f.tree.nodeByKey(QStringLiteral("C02")));
        QCOMPARE(f.boxes.size(), asked);
        f.answers << vbYes;
        f.tree.moveCategoryNode(source, f.tree.nodeByKey(QStringLiteral("E")));
        QCOMPARE(f.boxes.last().prompt, QStringLiteral("拖放目标无效！"));
        QCOMPARE(f.classOf(r), QStringLiteral("020201"));
    }

    void moveOntoFullCategoryIsRefused()
    {
        Fixture f;
        QVERIFY(Load_DB());
        f.category("01", QStringLiteral("full"));
        // arg(n, 2, 10, '0') fills every child code from 0100 to 0199 (n = 7 gives 0107, n = 99
        // gives 0199), so 01 has no free two-digit suffix left.
        for (int n = 0; n < 100; ++n)
            CurrentDB.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES (?, 'c')"),
                              {QStringLiteral("01%1").arg(n, 2, 10, QLatin1Char('0'))});
        f.category("02", QStringLiteral("mover"));
        const qint64 r = f.record(QStringLiteral("02"), QStringLiteral("r"));
        f.tree.Fill_TreeCategories();
        f.answers << vbYes;
        // The move under the full category is refused with a "Maximum exceeded: " message. The
        // record keeps 02, and node C02 stays.
        f.tree.moveCategoryNode(f.tree.nodeByKey(QStringLiteral("C02")), f.tree.nodeByKey(QStringLiteral("C01")));
        QVERIFY(f.boxes.last().prompt.startsWith(QStringLiteral("Maximum exceeded: ")));
        QCOMPARE(f.classOf(r), QStringLiteral("02"));
        QVERIFY(f.tree.nodeByKey(QStringLiteral("C02")));
    }

    // Two records show one picture: purging the first keeps it, emptying the
    // bin of the second removes it.
    void purgeSharedPictureAndEmptyBin()
    {
        // Record a refers to the PNG in an img tag and to the GIF by its bare name. Record b
        // refers only to the PNG. Both files are created empty.
        Fixture f;
        QVERIFY(Load_DB());
        f.category("03", QStringLiteral("c"));
        const QString pic = QStringLiteral("20240101120000111.png");
        for (const QString& name : {pic, QStringLiteral("20240101120000222.gif")}) {
            QFile file(f.attachment(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString html = QStringLiteral("<img src=\"%1\">").arg(pic);
        const qint64 a = f.record(QStringLiteral("03"), QStringLiteral("a"), html + QStringLiteral("20240101120000222.gif"));
        const qint64 b = f.record(QStringLiteral("03"), QStringLiteral("b"), html);
        f.tree.Fill_TreeCategories();
        QSignalSpy deletedPage(&f.list, &RecordList::deletedPageRequested);

        f.click(QStringLiteral("C03"));
        // LastItem is set to a's id so that its clearing after the delete can be seen. The delete
        // moves a to the bin and the list shows b. It also requests the deleted-record page once.
        SysSettings.LastItem = QString::number(a);
        f.selectItems({a});
        f.answers << vbYes;
        f.list.DeleteSelectedRecords();
        QCOMPARE(f.boxes.last().prompt, QStringLiteral(" 真的要删除所选记录吗？ "));
        QCOMPARE(f.classOf(a), QStringLiteral("99"));
        QCOMPARE(f.listTitles(), QStringList{QStringLiteral("b")});
        QVERIFY(SysSettings.LastItem.isEmpty());
        QCOMPARE(deletedPage.count(), 1);

        // Deleting from the bin removes a for good. Its GIF goes, but the PNG stays because b
        // still names it.
        f.click(QStringLiteral("E"));
        f.selectItems({a});
        f.answers << vbYes;
        f.list.DeleteSelectedRecords();
        QVERIFY(f.list.rowCount() == 0);
        QVERIFY(QFile::exists(f.attachment(pic)));
        QVERIFY(!QFile::exists(f.attachment(QStringLiteral("20240101120000222.gif"))));

        // Nothing selected: no question, nothing deleted.
        f.click(QStringLiteral("C03"));
        // With nothing selected, no box is raised and nothing is deleted.
        f.list.clearSelection();
        const int asked = f.boxes.size();
        f.list.DeleteSelectedRecords();
        QCOMPARE(f.boxes.size(), asked);

        // Move b to the bin, then empty it from the category listing.
        f.selectItems({b});
        // b goes to the bin and a new record is added to 03. Emptying the bin while 03 is listed
        // still empties it. The last file reference is gone, so the PNG is removed, one row
        // remains, and 03 is listed again.
        f.answers << vbYes;
        f.list.DeleteSelectedRecords();
        f.record(QStringLiteral("03"), QStringLiteral("stays"));
        f.click(QStringLiteral("C03"));
        f.answers << vbYes;
        f.list.EmptyRecycleBin();
        QCOMPARE(f.boxes.last().title, QStringLiteral("ZephSys"));
        QVERIFY(!QFile::exists(f.attachment(pic)));
        QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain")).toInt(), 1);
        QCOMPARE(f.listTitles(), QStringList{QStringLiteral("stays")});
    }

    // Deletions run beside the window: it paints under the busy pointer,
    // only the progress box takes clicks, and its Cancel stops the job with
    // nothing changed. Run again, the bin is emptied and its files go.
    void deletionsRunBesideTheWindow()
    {
        // Thirty bin records, each naming its own attachment. The name pads i to four digits after
        // a thirteen-digit prefix, so i = 7 gives 20240101120000007.gif.
        Fixture f;
        f.open();
        f.category("01", QStringLiteral("A"));
        QStringList files;
        QList<qint64> binned;
        for (int i = 0; i < 30; ++i) {
            const QString name = QStringLiteral("2024010112000%1.gif").arg(i, 4, 10, QLatin1Char('0'));
            testfiles::writeFile(f.attachment(name), "GIF");
            files << name;
            binned << f.record(QStringLiteral("99"), QStringLiteral("t%1").arg(i), QStringLiteral("<img src=\"%1\">").arg(name));
        }
        const qint64 a = f.record(QStringLiteral("01"), QStringLiteral("a"));
        const qint64 b = f.record(QStringLiteral("01"), QStringLiteral("b"));
        f.tree.Fill_TreeCategories();
        f.click(QStringLiteral("C01"));
        f.tree.show();
        f.list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.list) && QTest::qWaitForWindowExposed(&f.tree));

        // The step hook blocks in atomic wait while release is false, so the job cannot go on or
        // finish until a check in the box callback sets it and wakes the waiters.
        std::atomic<bool> release{false};
        setDeleteJobStepHook([&release] {
            release.wait(false); // until the test lets the job go on
        });
        // Once the box shows: the state of the window, then `then` (in the box).
        struct Seen {
            bool busy = false, painted = false, treeKept = false;
        } seen;
        // whileRunning only arms the watch and returns before the box appears. The inner callback
        // therefore copies then, since a reference to the parameter would dangle by the time it
        // runs. f and seen live until the test ends.
        const auto whileRunning = [&](const std::function<void(QProgressDialog*)>& then) {
            whenJobBoxShows(&f.list, QStringLiteral("frmDeleteProgress"), [&, then](QProgressDialog* box) {
                seen.busy = f.list.cursor().shape() == Qt::WaitCursor;
                // A click on another node starts nothing: the selection stays.
                systemClick(f.tree.viewport(), f.tree.visualItemRect(f.tree.nodeByKey(QStringLiteral("C"))).center());
                seen.treeKept = f.tree.selectedKey() == QStringLiteral("C01");
                seen.painted = paintsNow(&f.list);
                then(box);
            });
        };

        // Emptying the bin, stopped: nothing changes.
        whileRunning([&](QProgressDialog* box) {
            // Cancel is clicked before release is set. The job cannot take another step until
            // after the cancel, and so stops with all thirty records and their files intact and
            // the pointer back to the arrow.
            systemClick(box->findChild<QPushButton*>());
            release = true;
            release.notify_all();
        });
        f.answers << vbYes;
        f.list.EmptyRecycleBin();
        QVERIFY(seen.busy && seen.painted && seen.treeKept);
        QCOMPARE(f.list.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID = '99'")).toInt(), 30);
        for (const QString& name : files)
            QVERIFY(QFile::exists(f.attachment(name)));

        // Two records to the bin by the Delete key, the job let go.
        release = false;
        seen = {};
        whileRunning([&](QProgressDialog*) {
            release = true;
            release.notify_all();
        });
        f.selectItems({a, b});
        f.answers << vbYes;
        f.list.setFocus();
        QTest::keyClick(&f.list, Qt::Key_Delete);
        QVERIFY(seen.busy && seen.painted && seen.treeKept);
        QCOMPARE(f.classOf(a), QStringLiteral("99"));
        QCOMPARE(f.classOf(b), QStringLiteral("99"));
        QCOMPARE(f.list.rowCount(), 0);

        // The bin emptied to its end.
        setDeleteJobStepHook({});
        f.answers << vbYes;
        f.list.EmptyRecycleBin();
        QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain")).toInt(), 0);
        for (const QString& name : files)
            QVERIFY(!QFile::exists(f.attachment(name)));
    }

    // The first open of a large project makes its list indexes beside the
    // window: the window paints while the box says what is happening. A
    // writer of another program holds the file until the box is seen; made
    // on the window's thread, the indexes would wait that writer out and fail.
    void firstOpenMakesListIndexesBeside()
    {
        Fixture f;
        f.tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        // A second connection to the project file, unrelated to CurrentDB, writes rows before the
        // first open so that the open finds a large project.
        Database writer;
        QVERIFY(writer.open(ProjectDatabaseFile(QStringLiteral("项目"))));
        QVERIFY(writer.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Source) VALUES ('k', '01', 't', 'HTTPS://A.example/x')")));
        // Large: ten records of a megabyte each.
        for (int i = 0; i < 10; ++i)
            QVERIFY(writer.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content) VALUES (?, '01', 'big', ?)"),
                                   {QStringLiteral("b%1").arg(i), QString(512 * 1024, QChar(0x77e5))}));
        // BEGIN IMMEDIATE takes the write lock and holds it until the timer sees the box. The
        // index build can only finish after the COMMIT below, so it must still be running while
        // the window handles events.
        QVERIFY(writer.execute(QStringLiteral("BEGIN IMMEDIATE")));
        bool seen = false, painted = false, whole = false;
        // The timer looks every 20 ms for a visible box named frmListIndexes, as a top-level
        // window or inside one. It checks painting and layout once, then commits to free the lock.
        // The seen flag and stop() keep it from acting twice, and a failing QVERIFY here only
        // leaves the lambda.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, &f.tree, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = w->objectName() == QLatin1String("frmListIndexes") ? w
                                                                                 : w->findChild<QProgressDialog*>(QStringLiteral("frmListIndexes"));
                if (seen || !box || !box->isVisible())
                    continue;
                seen = true;
                watch.stop();
                painted = paintsNow(&f.tree);
                // Its text and bar whole, on a box of fixed size: a box the
                // user may resize gets a grip bar that looks like a cut edge.
                const auto* label = box->findChild<QLabel*>();
                const auto* bar = box->findChild<QProgressBar*>();
                // whole requires a fixed size (minimum equal to maximum), a label at least as
                // large as its size hint, and a bar ending more than two pixels above the box's
                // bottom.
                whole = label && bar && box->minimumSize() == box->maximumSize()
                        && label->width() >= label->sizeHint().width() && label->height() >= label->sizeHint().height()
                        && bar->geometry().bottom() < box->height() - 2;
                QVERIFY(writer.execute(QStringLiteral("COMMIT")));
            }
        });
        watch.start();
        // open() returns only after the indexes are built. seen and painted prove the timer ran,
        // and the list painted, during that time.
        f.open();
        QVERIFY(seen && painted);
        QVERIFY(whole);
        // All four list indexes must exist afterwards, and the box must be gone.
        const QStringList made = testRows(CurrentDB, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name IN "
                                                                    "('idx_tblMain_Keywords', 'idx_tblMain_List', 'idx_tblMain_Order', "
                                                                    "'idx_tblMain_Source') ORDER BY name"));
        QCOMPARE(made.size(), 4);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QLatin1String("frmListIndexes") || !w->isVisible());
        // The capture's question "saved before?" reads the source index,
        // letter case aside, instead of every record's row.
        const QStringList plan = testRows(CurrentDB, QStringLiteral("EXPLAIN QUERY PLAN SELECT 1 FROM tblMain WHERE Source = ? "
                                                                    "COLLATE NOCASE LIMIT 1"), {QStringLiteral("https://a.example/X")});
        // The lookup passes a value that differs in letter case from the stored Source. The plan
        // must use idx_tblMain_Source, and on failure the plan text is printed.
        QVERIFY2(plan.join(' ').contains(QLatin1String("idx_tblMain_Source")), qPrintable(plan.join(' ')));
    }

    // A category deleted or moved, and records dropped on a category, write
    // every record they take again: beside the window, under the busy
    // pointer and the box, whose 取消 leaves everything as it was.
    void categoryRewritesRunBesideTheWindow()
    {
        // Twenty records sit in sub-category 0101 so that deleting, moving and dropping each has
        // records to rewrite.
        Fixture f;
        f.open();
        f.category("01", QStringLiteral("A"));
        f.category("0101", QStringLiteral("A1"));
        f.category("02", QStringLiteral("B"));
        QList<qint64> ids;
        for (int i = 0; i < 20; ++i)
            ids << f.record(QStringLiteral("0101"), QStringLiteral("r%1").arg(i));
        f.tree.Fill_TreeCategories();
        f.click(QStringLiteral("C01"));
        f.tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));

        std::atomic<bool> release{false};
        // The same blocking hook as for deletions holds category rewrites. letGo sets release and
        // wakes the job.
        setDeleteJobStepHook([&release] { release.wait(false); });
        const auto letGo = [&release] {
            release = true;
            release.notify_all();
        };
        bool busy = false, painted = false;
        // stop is copied into the callback, which runs after whileRunning has returned. Flags and
        // release are reset first so that each use starts held and unobserved.
        const auto whileRunning = [&](bool stop) {
            busy = painted = false;
            release = false;
            whenJobBoxShows(&f.tree, QStringLiteral("frmDeleteProgress"), [&, stop](QProgressDialog* box) {
                busy = f.tree.cursor().shape() == Qt::WaitCursor;
                painted = paintsNow(&f.tree);
                if (stop)
                    systemClick(box->findChild<QPushButton*>());
                letGo();
            });
        };
        // The category codes in sorted order, joined by spaces. An empty table gives an empty
        // string, which the final check compares against.
        const auto categories = [] {
            return CurrentDB.scalar(QStringLiteral("SELECT group_concat(ClassID, ' ') FROM (SELECT ClassID FROM tblCategory ORDER BY ClassID)"))
                .toString();
        };

        // Deleting 01, stopped: nothing changed.
        whileRunning(true);
        // Deleting 01 from the menu, confirmed and then cancelled in the box, leaves the codes,
        // the records and node C0101 as they were.
        f.answers << vbYes;
        f.tree.action(QStringLiteral("mnuTreeview_DelCat"))->trigger();
        QVERIFY(busy && painted);
        QCOMPARE(f.tree.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(categories(), QStringLiteral("01 0101 02"));
        QCOMPARE(f.classOf(ids.first()), QStringLiteral("0101"));
        QVERIFY(f.tree.nodeByKey(QStringLiteral("C0101")));

        // 01 moved below 02, to its end.
        whileRunning(false);
        // 02 has no children, so 01 becomes 0200 and its child 0101 becomes 020001. All twenty
        // records move with it.
        f.answers << vbYes;
        f.tree.moveCategoryNode(f.tree.nodeByKey(QStringLiteral("C01")), f.tree.nodeByKey(QStringLiteral("C02")));
        QVERIFY(busy && painted);
        QCOMPARE(categories(), QStringLiteral("02 0200 020001"));
        QCOMPARE(f.classOf(ids.last()), QStringLiteral("020001"));
        QVERIFY(f.tree.nodeByKey(QStringLiteral("C020001")));

        // Records dropped on 02, stopped, then to their end.
        f.click(QStringLiteral("C020001"));
        // The first pass cancels and keeps all twenty records in 020001 and in the list. The
        // second runs to the end, moving them to 02 and emptying the list.
        QMimeData mime;
        mime.setText(QStringLiteral("Lv2Tv"));
        for (const bool stop : {true, false}) {
            f.selectItems(ids);
            whileRunning(stop);
            f.drop(&mime, QStringLiteral("C02"));
            QVERIFY(busy && painted);
            QCOMPARE(f.classOf(ids.first()), stop ? QStringLiteral("020001") : QStringLiteral("02"));
            QCOMPARE(f.list.rowCount(), stop ? ids.size() : 0);
        }

        // The category deleted, to its end.
        whileRunning(false);
        // The watch is armed before the click because the click starts no job. Deleting 02 then
        // removes every category and puts the records in the bin. The hook is cleared so that no
        // later job blocks.
        f.answers << vbYes;
        f.click(QStringLiteral("C02"));
        f.tree.action(QStringLiteral("mnuTreeview_DelCat"))->trigger();
        QCOMPARE(categories(), QString());
        QCOMPARE(f.classOf(ids.first()), QStringLiteral("99"));
        setDeleteJobStepHook({});
    }

    // The rows' titles, dates and bookmarks come from the list order's index
    // when the bookmark is yes or no, and from the table otherwise.
    void listRowsWhateverTheBookmark()
    {
        // Bookmarks of -1, 0, 1, 0 and 5. Any non-zero value counts as bookmarked, so -1 and 5
        // must show as such. Each content is about two thousand paragraphs long.
        Fixture f;
        QVERIFY(Load_DB());
        f.category("01", QStringLiteral("A"));
        const QList<QVariant> marks = {-1, 0, 1, 0, 5};
        QHash<QString, bool> blueOf;
        for (int i = 0; i < marks.size(); ++i) {
            const qint64 id = f.record(QStringLiteral("01"), QStringLiteral("记录%1").arg(i), QStringLiteral("<p>内容</p>").repeated(2000));
            QVERIFY(CurrentDB.execute(QStringLiteral("UPDATE tblMain SET BookMark = ? WHERE ID = ?"), {marks[i], id}));
            blueOf.insert(QStringLiteral("记录%1").arg(i), marks[i].toInt() != 0);
        }
        f.tree.Fill_TreeCategories();
        f.click(QStringLiteral("C01"));
        QCOMPARE(f.list.rowCount(), marks.size());
        QStringList titles = f.listTitles();
        // The titles are sorted before comparing because the order is not what this checks. Every
        // row still shows the fixed date.
        titles.sort();
        QCOMPARE(titles, QStringList({"记录0", "记录1", "记录2", "记录3", "记录4"}));
        for (int row = 0; row < f.list.rowCount(); ++row) {
            QCOMPARE(f.list.textAt(row, 1), QStringLiteral("24-05-06 07:08"));
            QCOMPARE(f.list.bookmarkedAt(row), blueOf.value(f.list.textAt(row)));
        }
    }

    void listKeysAndCommands()
    {
        Fixture f;
        QVERIFY(Load_DB());
        f.category("01", QStringLiteral("A"));
        const qint64 a = f.record(QStringLiteral("01"), QStringLiteral("a"), {}, QStringLiteral("20240101120000001"));
        const qint64 b = f.record(QStringLiteral("01"), QStringLiteral("b'<x>"), {}, QStringLiteral("20240101120000002"));
        f.tree.Fill_TreeCategories();
        f.click(QStringLiteral("C01"));
        // Keys are "ID" plus the row id. b was inserted last, so it is row 0.
        QCOMPARE(f.list.keyAt(0), QStringLiteral("ID%1").arg(b));
        QCOMPARE(f.list.textAt(0, 1), QStringLiteral("24-05-06 07:08"));

        // Down shows the record selected after the key.
        QSignalSpy show(&f.list, &RecordList::showRecordRequested);
        // The list must be shown for the key press. With the flag true, Down from row 0 selects a,
        // stores its id as LastItem, asks once to show it and leaves the mode in View.
        f.list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        f.list.setCurrentIndex(f.list.indexOfRow(0));
        f.list.setRightButtonFlag(true);
        QTest::keyClick(&f.list, Qt::Key_Down);
        QCOMPARE(SysSettings.LastItem, QString::number(a));
        QCOMPARE(show.count(), 1);
        QCOMPARE(SysMode, EditMode::View);

        // Bookmark: blue at once, first after the next fill.
        f.list.BookmarkAdd();
        // The row turns blue at once. After the refill a comes before b, so bookmarked records
        // sort first.
        QCOMPARE(f.list.indexOfRow(1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
        f.tree.Treeview_NodeClick();
        QCOMPARE(f.listTitles().first(), QStringLiteral("a"));

        // Inner link: refused while viewing, an escaped link while editing.
        QSignalSpy script(&f.list, &RecordList::editorScriptRequested);
        // In View mode the link is refused and no script is sent. In Edit mode the script links to
        // "PID" plus b's IDKey and HTML-escapes the title's angle brackets while keeping its
        // quote. The HTML is backslash-escaped inside the script's string.
        f.selectItems({b});
        f.list.InsertInnerLink();
        QCOMPARE(f.boxes.last().prompt, QStringLiteral(" 请切换到编辑状态执行此操作。"));
        QCOMPARE(script.count(), 0);
        SysMode = EditMode::Edit;
        f.list.InsertInnerLink();
        QCOMPARE(script.last().at(0).toString(),
                 QStringLiteral("VerifyFocus();insertHTML(\"<A href=\\\"http://PID20240101120000002\\\" > b'&lt;x&gt;</A><BR>\");"));

        // Rename through the label edit: blank refused, else stored as typed.
        QLineEdit editor;
        // List renames also go through the delegate. Blank text is refused with a message, and
        // anything else is stored as typed, surrounding spaces included.
        const QModelIndex index = f.list.indexOfRow(f.list.rowOfKey(QStringLiteral("ID%1").arg(b)));
        editor.setText(QStringLiteral("   "));
        f.list.itemDelegate()->setModelData(&editor, f.list.model(), index);
        QCOMPARE(f.boxes.last().prompt, QStringLiteral("标题不能为空！"));
        editor.setText(QStringLiteral(" new "));
        f.list.itemDelegate()->setModelData(&editor, f.list.model(), index);
        QCOMPARE(CurrentDB.scalar(QStringLiteral("SELECT Title FROM tblMain WHERE ID = ?"), {b}).toString(), QStringLiteral(" new "));

        // A search fill is a search only when asked for.
        QSignalSpy cleared(&f.list, &RecordList::searchTextClearRequested);
        // With 1 the fill keeps only titles containing "new". Fill_ListView then lists both
        // records again, and the two fills together emit two clear requests. With 0 and no match,
        // a box says that nothing was found.
        f.list.searchFill(QStringLiteral("new"), QStringLiteral("Title"), 1);
        QCOMPARE(f.listTitles(), QStringList{QStringLiteral(" new ")});
        f.list.Fill_ListView();
        QCOMPARE(f.listTitles().size(), 2);
        QCOMPARE(cleared.count(), 2);
        tmpSearchstring = QStringLiteral("zzz");
        f.list.searchFill(QStringLiteral("zzz"), QStringLiteral("Title"), 0);
        QCOMPARE(f.boxes.last().prompt, QStringLiteral("无相关记录 ！"));
    }
};

QTEST_MAIN(TestCatalogWidgets)
#include "tst_catalog_widgets.moc"
