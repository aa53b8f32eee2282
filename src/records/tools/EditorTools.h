#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QTimer;
class QWidget;

namespace vnk {

class WebBrowser;

// The Tool menu's tools around the record editor: the screenshot that lands
// as a picture in the editor page, the accessory programs, and the
// conversion of the record's HTML between traditional and simplified
// characters. `editor` is the browser holding the editor page (content1,
// gethtml, sethtml, VerifyFocus, insertHTML).
class EditorTools : public QObject {
    Q_OBJECT
public:
    EditorTools(QWidget* mainWindow, WebBrowser* editor, QObject* parent = nullptr);

    void Tool_Camera_Click();
    // One look at the clipboard while a screenshot is awaited.
    void Timer2_Timer();
    void Tool_Mspaint_Click();
    void Tool_Calc_Click();
    void Tool_Notepad_Click();
    void Tool_F2J_Click() { ConvertChineseText(QStringLiteral("F2J")); }
    void Tool_J2F_Click() { ConvertChineseText(QStringLiteral("J2F")); }
    // "F2J": traditional to simplified; "J2F": simplified to traditional.
    void ConvertChineseText(const QString& direction);

    // Polls the clipboard every second from a screenshot's start until a
    // picture arrives.
    QTimer* Timer2 = nullptr;
    // Starts the screenshot tool (tests replace it).
    std::function<void()> startScreenshotTool;
    // Run before a tool writes into the editing surface: the body shown
    // elsewhere (the source view) comes back into it first.
    std::function<void()> beforeBodyRewrite;

signals:
    // A screenshot was saved at `path` and inserted into the editor page.
    void pictureInserted(const QString& path);

private:
    void startAccessory(const QString& key);

    QWidget* m_main = nullptr;
    WebBrowser* m_editor = nullptr;
};

} // namespace vnk
