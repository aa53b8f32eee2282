#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vnk {

// The project properties window: name (editable unless the project is open),
// size, modification date and location; "确定" renames the folder.
class frmProperty : public QDialog {
    Q_OBJECT
public:
    explicit frmProperty(const QString& projectName, QWidget* parent = nullptr);

    QTabWidget* ctlTabs1 = nullptr;
    QLabel* Image1 = nullptr;
    QLineEdit* txtCaption = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* lblLastEditTime = nullptr;
    QLabel* lblLocation = nullptr;
    QPushButton* Command3 = nullptr; // "打开目录..."
    QPushButton* Command1 = nullptr; // "确定"
    QPushButton* Command2 = nullptr; // "取消"

    QString projectName() const { return m_name; }

signals:
    void projectRenamed(const QString& oldName, const QString& newName);
    // "打开目录...": the main window opens the folder in the file manager.
    void openFolderRequested(const QString& folder);

private:
    void Command1_Click();
    void Command3_Click();

    QString m_name;
};

} // namespace vnk
