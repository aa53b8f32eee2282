#pragma once
#include "core/projects/ProjectPreview.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace vnk {

// "项目同步": two projects side by side, each with its folder, name, record
// count and category tree. It only looks: both databases are opened
// read-only and closed when the window closes. While it is open the main
// window (its parent) is disabled.
class frmSynchronize : public QDialog {
    Q_OBJECT
public:
    explicit frmSynchronize(QWidget* mainWindow = nullptr);
    ~frmSynchronize() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QTreeWidget* TreeView2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    QString Project1Name;
    QString Project2Name;

    // The folder dialog; tests replace it. Gives a folder or "" on cancel.
    std::function<QString(QWidget* owner, const QString& prompt)> chooseFolder;

    void Load_DB1();
    void Load_DB2();
    void Fill_Tree1();
    void Fill_Tree2();
    // Lets the user pick a project folder: the path with a trailing "/", or ""
    // (with a message) when the folder holds no project.
    QString BrowseProjectFolder();

    // The two sides (for the main window's tests and for tests of this window).
    ProjectPreviewSide& side1() { return m_side1; }
    ProjectPreviewSide& side2() { return m_side2; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    struct Side {
        QLabel* title;
        QString caption; // "项目 1" or "项目 2"
        QTreeWidget* tree;
        QLineEdit* folder;
        QString* name;
        ProjectPreviewSide* data;
    };
    Side side(int n);
    // False (the user told why, when there is a file) when nothing opened.
    bool loadDb(const Side& s);
    void fillTree(const Side& s);
    void openProject(int n);
    void cmdOK_Click();
    void release();

    ProjectPreviewSide m_side1;
    ProjectPreviewSide m_side2;
};

} // namespace vnk
