#pragma once
// The disk publication wizard: the disk's title and place, the viewer's
// splash, its window style, the About box's texts, and the job that writes
// the disk folder.
#include "publish/DiskFolder.h"
#include "publish/frmPubWizard.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QPushButton;

namespace vnk {

class frmPubDisk : public frmPubWizard {
    Q_OBJECT
public:
    // Opens the wizard, modeless, and disables the main window until it
    // closes; nothing while no project is open.
    static frmPubDisk* Open(QWidget* mainWindow);

    explicit frmPubDisk(QWidget* mainWindow = nullptr);

    // Page 1
    QLineEdit* txtDiskTitle = nullptr;
    QPushButton* Command6 = nullptr;
    // Page 2
    QLabel* lblDiskTitle[2] = {};   // 0 the shadow, 1 the title
    QLineEdit* txtFontColor = nullptr;
    QLabel* lblFontColor = nullptr;
    QLineEdit* txtFontName = nullptr;
    QLabel* imgFont = nullptr;
    QLineEdit* txtFontSize = nullptr;
    QCheckBox* chkBgImage = nullptr;
    QLineEdit* txtBgImage = nullptr;
    QPushButton* cmdBrowseImg = nullptr;
    QLabel* imgBackground = nullptr; // the page's background picture
    // Page 3
    QRadioButton* optMainStyle[2] = {};
    // Pages 4 and 5: the publisher's texts and the include box are the frame's.

    // The colour, font and open-file dialogs; tests replace them. An invalid
    // colour, a false result or an empty name means the dialog was cancelled.
    std::function<QColor(QWidget* owner, const QColor& initial)> pickColor;
    std::function<bool(QWidget* owner, QFont& font)> pickFont;
    std::function<QString(QWidget* owner, const QString& title, const QString& filter)> pickImage;

    void cmdFinish_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString stepRefusal(int step) const override;

private:
    void buildPages();
    void colourChanged();
    void fontNameChanged();
    void fontSizeChanged();
    void swatchClick();
    void fontIconClick();
    void showBackground();
};

// A colour number as the settings file keeps it: "&H" and hexadecimal
// digits (a system colour "&H800000nn" too) or decimal digits.
bool parseColourNumber(const QString& text, quint32* number);

} // namespace vnk
