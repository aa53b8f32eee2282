#pragma once
#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

namespace vnk {

// The About box: picture, name and version, OK, and a contact block that a
// click on the picture reveals. It closes (and is deleted) by OK, Esc, a link
// or its close box, and then enables its owner, the main window.
class frmAbout : public QWidget {
    Q_OBJECT
public:
    // The owner is not the Qt parent: a child of a disabled main window would
    // be disabled with it. The box only stands above it and centres on it.
    explicit frmAbout(QWidget* owner = nullptr);

    // Creates and shows a new box beside the owner (modeless).
    static frmAbout* showBox(QWidget* owner);

    // Opens the link with the desktop's handler; a link that cannot be opened
    // is reported with a message.
    void ExecuteLink(const QString& link);

    void Image1_Click();        // reveal or hide the contact block
    void lblHomepage_Click();
    void lblMail_Click();
    bool contactShown() const { return m_expanded; }

    QGroupBox* Frame1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* lblVersion = nullptr;
    QPushButton* Command1 = nullptr;
    QGroupBox* framer2 = nullptr;
    QLabel* lblInfo[2] = {nullptr, nullptr};
    QLabel* lblMail = nullptr;
    QLabel* lblHomepage = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setClientHeightTwips(int twips);

    QPointer<QWidget> m_owner;
    bool m_expanded = false;
};

} // namespace vnk
