#pragma once
// The package export window: where the package goes, all records or those
// edited between two days, and the job with its log and progress.
#include "exchange/ExchangeWindow.h"

#include <functional>

class QGroupBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace vnk {

class CategoryTree;
class MonthPicker;

class frmExportXML : public ExchangeWindow {
    Q_OBJECT
public:
    // Opens the window for the tree node `nodeKey` ("C" the whole project)
    // whose text is `nodeText`; the main window stays disabled until it closes.
    static frmExportXML* Open(QWidget* mainWindow, const QString& nodeKey, const QString& nodeText);

    QFrame* frame1 = nullptr;
    QGroupBox* frame1_1 = nullptr;
    QLineEdit* InPath = nullptr;
    CommandButton* cmdBrowseInPath = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* frame1_2 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QGroupBox* frame1_3 = nullptr;
    QLabel* Label1[2] = {nullptr, nullptr};
    QLineEdit* Text1[2] = {nullptr, nullptr};
    MonthPicker* fraDatePicker = nullptr;
    QFrame* Frame2 = nullptr;
    QListWidget* lstLog = nullptr;
    CommandButton* cmdExport = nullptr;
    CommandButton* cmdCancel = nullptr;

    // The folder dialog and the file manager; tests replace them.
    std::function<QString(QWidget* owner, const QString& prompt)> browseForFolder;
    std::function<void(const QString& folder)> openFolder;

protected:
    void showLines(const QStringList& lines) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmExportXML(QWidget* mainWindow, const QString& nodeKey, const QString& nodeText);
    void Form_Load();
    void cmdBrowseInPath_Click();
    void cmdExport_Click();
    void FinishExport();

    QString m_nodeKey;
    QString m_nodeText;
};

} // namespace vnk
