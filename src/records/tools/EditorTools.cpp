#include "records/tools/EditorTools.h"

#include "core/RunState.h"
#include "core/tray/Tray.h"
#include "platform/Forms.h"
#include "platform/WaitBeside.h"
#include "platform/browser/WebBrowser.h"
#include "records/html/ResourceLocaliser.h"
#include "records/keys/RecordKeys.h"
#include "records/tools/AccessoryPrograms.h"
#include "records/tools/ChineseConvert.h"
#include "records/tools/frmScreenGrab.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace vnk {

EditorTools::EditorTools(QWidget* mainWindow, WebBrowser* editor, QObject* parent)
    : QObject(parent), Timer2(new QTimer(this)), m_main(mainWindow), m_editor(editor)
{
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &QTimer::timeout, this, &EditorTools::Timer2_Timer);
    startScreenshotTool = [this] {
        // The screen is taken once the window manager has put the main
        // window away.
        QTimer::singleShot(400, this, [this] {
            frmScreenGrab* grab = frmScreenGrab::start();
            if (!grab)
                return;
            connect(grab, &frmScreenGrab::finished, this, [this](bool taken) {
                // Given up: nothing is awaited any more, so no later picture
                // of another program lands in whatever the editor shows then.
                if (!taken)
                    Timer2->stop();
                if (m_main)
                    RestoreMainWindow(m_main);
            });
        });
    };
}

void EditorTools::Tool_Camera_Click()
{
    Timer2->stop();
    // A picture that was there before is never taken for the screenshot.
    QGuiApplication::clipboard()->clear();
    if (SysMode == EditMode::View) {
        MsgBox(QStringLiteral(" 请切换到编辑状态执行此操作。"), vbOKOnly | vbInformation, QStringLiteral("V.N.K. 2"), m_main);
        return;
    }
    Timer2->start(1000);
    if (m_main)
        m_main->showMinimized();
    DoEvents();
    if (startScreenshotTool)
        startScreenshotTool();
}

void EditorTools::Timer2_Timer()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    // Each screenshot gets a file of its own, so two taken before one save
    // stay two pictures; the record save stores them in the project.
    const QString path = QDir(PendingPicturesFolder()).filePath(QStringLiteral("SnapShot-%1.png").arg(NewIDKey()));
    if (picture.isNull() || !picture.save(path, "PNG"))
        return;
    const QString html = QStringLiteral("<DIV><IMG SRC=\"%1\"></DIV>").arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    bool ok = false;
    if (beforeBodyRewrite)
        beforeBodyRewrite();
    m_editor->callFunction(QStringLiteral("VerifyFocus"));
    m_editor->callFunction(QStringLiteral("insertHTML"), {html}, &ok);
    if (!ok) {
        // The editor page did not take it: the next tick tries again.
        QFile::remove(path);
        return;
    }
    QGuiApplication::clipboard()->clear();
    Timer2->stop();
    emit pictureInserted(path);
}

void EditorTools::startAccessory(const QString& key)
{
    QString error;
    if (!StartAccessory(key, &error))
        MsgBox(error, vbOKOnly | vbExclamation, {}, m_main);
}

void EditorTools::Tool_Mspaint_Click() { startAccessory(QStringLiteral("Paint")); }
void EditorTools::Tool_Calc_Click() { startAccessory(QStringLiteral("Calc")); }
void EditorTools::Tool_Notepad_Click() { startAccessory(QStringLiteral("Notepad")); }

void EditorTools::ConvertChineseText(const QString& direction)
{
    if (SysMode != EditMode::Edit) {
        MsgBox(QStringLiteral("请在编辑状态下执行此操作！"), vbOKOnly | vbInformation, QStringLiteral("VNK2"), m_main);
        return;
    }
    ChineseDirection to;
    if (direction == QLatin1String("F2J"))
        to = ChineseDirection::ToSimplified;
    else if (direction == QLatin1String("J2F"))
        to = ChineseDirection::ToTraditional;
    else
        return;
    if (beforeBodyRewrite)
        beforeBodyRewrite();
    // A body still on its way is not in the page to convert: what the body's
    // input holds meanwhile belongs to the record shown before.
    if (m_editor->evaluate(QStringLiteral("typeof vnkBodyArriving=='function'&&vnkBodyArriving()")).toBool()) {
        MsgBox(QStringLiteral("正文正在载入，请稍候再转换。"), vbOKOnly | vbInformation, QStringLiteral("VNK2"), m_main);
        return;
    }
    // The editor's own HTML first, so that what is converted is what the user sees.
    m_editor->clickElement(QStringLiteral("gethtml"));
    const ElementState content = m_editor->readElements({QStringLiteral("content1")}).value(QStringLiteral("content1"));
    if (!content.found)
        return; // nothing read, nothing written
    bool ok = false;
    QString converted;
    {
        // A long body takes the conversion a second or more: beside the
        // window, which paints under the busy pointer and starts nothing.
        BusyWindow busy(m_editor->window());
        InputGate gate({}, QStringLiteral("正在进行简繁转换，请稍候。"));
        runBeside([&] { converted = ConvertChinese(content.value, to, &ok); });
    }
    if (!ok) {
        MsgBox(QStringLiteral("无法载入简繁转换字表，请检查 OpenCC 是否已正确安装。"), vbOKOnly | vbExclamation, {}, m_main);
        return;
    }
    if (!m_editor->setElementValue(QStringLiteral("content1"), converted))
        return;
    m_editor->clickElement(QStringLiteral("sethtml"));
    m_editor->callFunction(QStringLiteral("VerifyFocus"));
    SysMode = EditMode::Edit;
}

} // namespace vnk
