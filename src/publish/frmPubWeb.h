#pragma once
// The web publication wizard: the place, the skin and the site's settings,
// the publisher's texts, and the job that writes the web folder.
#include "publish/WebFolder.h"
#include "publish/frmPubWizard.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vnk {

class frmPubWeb : public frmPubWizard {
    Q_OBJECT
public:
    // Opens the wizard, modeless, and disables the main window until it
    // closes; nothing while no project is open.
    static frmPubWeb* Open(QWidget* mainWindow);

    explicit frmPubWeb(QWidget* mainWindow = nullptr);
    ~frmPubWeb() override;

    QLabel* lblWelcome = nullptr;
    QGroupBox* fraTarget = nullptr;
    QPushButton* cmdBrowseTarget = nullptr;
    QLabel* Image1 = nullptr;          // the skin's preview
    QListWidget* lstSkinScheme = nullptr;
    QLineEdit* txtMaxPerPage = nullptr;
    QComboBox* comAllowDownload = nullptr;
    QComboBox* comAllowCopyText = nullptr;
    QLineEdit* txtProjectName = nullptr;

    void Load_SkinScheme();
    void cmdFinish_Click();

protected:
    void jobRunning(bool running) override;
    QString stepRefusal(int step) const override;

private:
    void buildPages();
    void skinClick();

    bool m_hourglass = false;
};

} // namespace vnk
