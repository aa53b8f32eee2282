#pragma once
// The capture save dialog "保存选项": where captured content becomes a
// record. The user picks a category, a save mode, the title (the title
// button switches between the dragged text's and the browser's), keywords,
// source, author and remarks, and may append the content to the record open
// in the main window instead. The main window stays disabled while the
// dialog is open.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vnk {

class CategoryPicker;
class CommandButton;
class ctlTabs;
class frmFloatWindow;

class frmSaveOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmSaveOptions(frmFloatWindow* floatWindow);

    // The load step: the record open in the main window, the tree, the
    // option lists and the append caption.
    void Form_Load();
    // Shows the dialog beside its floating window and disables the main window.
    void showOwned();
    // "" when the tree was read; else why not (the tree is left as it was).
    QString Fill_TreeCategories();
    void Treeview_NodeClick();
    void cmdTitle_Click();
    void cmdSave_Click();
    // The save itself; false when nothing was written and the dialog stays.
    bool SaveCapturedContent();

    QLabel* Label1 = nullptr;
    QLabel* lblCategory = nullptr;
    CategoryPicker* TreeView = nullptr;
    ctlTabs* ctlTabs1 = nullptr;
    QWidget* framer[3] = {nullptr, nullptr, nullptr}; // 1 and 2 are the pages
    QLabel* lblOption = nullptr;
    QComboBox* Combo2 = nullptr;
    QLineEdit* txtTitle = nullptr;
    CommandButton* cmdTitle = nullptr;
    QLineEdit* txtKeywords = nullptr;
    QLineEdit* txtSource = nullptr;
    QLineEdit* txtAuthor = nullptr;
    QPlainTextEdit* txtOthers = nullptr;
    QCheckBox* Check5 = nullptr;
    QCheckBox* Check1 = nullptr;
    QComboBox* Combo1 = nullptr;
    CommandButton* cmdSave = nullptr;
    CommandButton* cmdCancel = nullptr;
    // Carriers of what was caught, out of sight.
    QPlainTextEdit* txtContent = nullptr;
    QPlainTextEdit* txtContentText = nullptr;
    QLabel* lblContent = nullptr;

signals:
    // The dialog has closed and given the main window back.
    void unloaded();
    // A record was written: its ID.
    void saved(qint64 id);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the dialog as Cancel does.
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TabClick(int previousTab, int newTab);
    void placePages();
    // Tells the floating window that the dialog has gone, once.
    void markUnloaded();

    QPointer<frmFloatWindow> m_float;
    QString m_lastItem; // the record open in the main window at the load
    bool m_unloaded = false;
};

} // namespace vnk
