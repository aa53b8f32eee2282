#pragma once
// The About box: a fixed title, a warning and the publisher's data of the
// disk from the settings file; the home page and the e-mail address can be
// clicked.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vnk::viewer {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label1[2] = {nullptr, nullptr};
    QPlainTextEdit* txtMemo = nullptr;
    QLabel* lblCreator = nullptr;
    QLabel* lblUnit = nullptr;
    QLabel* lblTel = nullptr;
    QLabel* lblEmail = nullptr;
    QLabel* lblHomepage = nullptr;
    QLabel* lblCopyright = nullptr;
    QPushButton* cmdOK = nullptr;

    // The address the home page label opens.
    static QString homepageAddress(const QString& text);
    static QString builtInWarning();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void lblHomepage_Click();
    void lblEmail_Click();
};

} // namespace vnk::viewer
