#pragma once
// The package import window: the package to merge into the open project,
// and the job with its log and progress. The container category is the
// code the main window left in NewCategoryID.
#include "exchange/ExchangeWindow.h"

#include <QPointer>
#include <functional>

class QGroupBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;

namespace vnk {

class CategoryTree;
class RecordList;

class frmImportXML : public ExchangeWindow {
    Q_OBJECT
public:
    // Opens the window; the main window stays disabled until it closes, and
    // its tree and list are refilled after an import.
    static frmImportXML* Open(QWidget* mainWindow, CategoryTree* tree, RecordList* list);

    QGroupBox* frame1 = nullptr;
    QLineEdit* InPath = nullptr;
    CommandButton* cmdBrowseInPath = nullptr;
    QFrame* Frame2 = nullptr;
    QPlainTextEdit* txtMessage = nullptr;
    CommandButton* cmdImport = nullptr;
    CommandButton* cmdCancel = nullptr;

    // The open-file dialog; tests replace it.
    std::function<QString(QWidget* owner)> browseZipFile;

protected:
    void showLines(const QStringList& lines) override;

private:
    frmImportXML(QWidget* mainWindow, CategoryTree* tree, RecordList* list);
    void Form_Load();
    void BrowseZipFile();
    void cmdImport_Click();
    void RunImport(const QString& containerCode, const QStringList& filesNotMoved);

    QPointer<CategoryTree> m_tree;
    QPointer<RecordList> m_list;
};

} // namespace vnk
