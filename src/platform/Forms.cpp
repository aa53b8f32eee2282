#include "platform/Forms.h"
#include "platform/MsgBoxAboveAll.h"
#include "platform/ProgramTitle.h"
#include "platform/PromptFit.h"
#include "platform/WaitBeside.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QInputDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextDocument>
#include <QTimer>
#include <QPalette>
#include <QPushButton>
#include <cmath>
#include <utility>

namespace vnk {

int twipsToPixels(int twips)
{
    // Halves round to even: stored layouts were measured that way.
    return static_cast<int>(std::nearbyint(static_cast<double>(twips) / kTwipsPerPixel));
}

int twipsToPixels(double twips)
{
    return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

int pixelsToTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

static QColor systemColor(int index)
{
    const QPalette pal = QApplication::palette();
    switch (index) {
    case 0: return pal.color(QPalette::Window);          // scroll bars
    case 1: return pal.color(QPalette::Window);          // desktop
    case 2: return pal.color(QPalette::Highlight);       // active caption
    case 3: return pal.color(QPalette::Inactive, QPalette::Highlight);
    case 4: return pal.color(QPalette::Window);          // menu
    case 5: return pal.color(QPalette::Base);            // window background
    // Window frame: black in the schemes the program's windows were drawn
    // for. The palette's shadow grey made enabled captions look disabled.
    case 6: return pal.color(QPalette::WindowText);
    case 7: return pal.color(QPalette::WindowText);      // menu text
    case 8: return pal.color(QPalette::Text);            // window text
    case 9: return pal.color(QPalette::HighlightedText); // caption text
    case 10: return pal.color(QPalette::Mid);            // active border
    case 11: return pal.color(QPalette::Mid);            // inactive border
    case 12: return pal.color(QPalette::Dark);           // MDI background
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);         // button face
    case 16: return pal.color(QPalette::Dark);           // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Inactive, QPalette::WindowText);
    case 20: return pal.color(QPalette::Light);          // button highlight
    case 21: return pal.color(QPalette::Shadow);         // 3D dark shadow
    case 22: return pal.color(QPalette::Midlight);       // 3D light
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    default: return pal.color(QPalette::Window);
    }
}

QColor colorFromNumber(quint32 number)
{
    if ((number & 0xFF000000u) == 0x80000000u)
        return systemColor(static_cast<int>(number & 0xFFu));
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

quint32 numberFromColor(const QColor& color)
{
    return static_cast<quint32>(color.red()) | (static_cast<quint32>(color.green()) << 8)
           | (static_cast<quint32>(color.blue()) << 16);
}

QString htmlColorText(const QColor& color)
{
    return color.name(QColor::HexRgb).toUpper();
}

static QString& programTitleSlot()
{
    static QString title;
    return title;
}

void setProgramTitle(const QString& title)
{
    programTitleSlot() = title;
}

QString programTitle()
{
    return programTitleSlot().isEmpty() ? QGuiApplication::applicationName() : programTitleSlot();
}

static MsgBoxHandler& handlerSlot()
{
    static MsgBoxHandler handler;
    return handler;
}

void setMsgBoxHandler(MsgBoxHandler handler)
{
    handlerSlot() = std::move(handler);
}

// The dialogs' test hooks are the only state of this file.
static InputBoxHandler& inputBoxSlot()
{
    static InputBoxHandler handler;
    return handler;
}

void setInputBoxHandler(InputBoxHandler handler)
{
    inputBoxSlot() = std::move(handler);
}

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

bool InputBox(const QString& prompt, const QString& title, QString& text, QWidget* parent)
{
    if (inputBoxSlot())
        return inputBoxSlot()(prompt, title, text);
    QInputDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(title.isEmpty() ? programTitle() : title);
    dialog.setLabelText(prompt);
    // Prompts may quote names from the data.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(text);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.textValue();
    return true;
}

QString FitPromptToScreen(const QString& prompt, int maxLines, int maxChars, bool* shortened)
{
    QStringList lines = QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    bool cut = false;
    if (lines.size() > maxLines) {
        lines = lines.mid(0, maxLines);
        lines << QStringLiteral("……");
        cut = true;
    }
    const int side = std::max(1, (maxChars - 1) / 2);
    for (QString& line : lines)
        if (line.size() > maxChars) {
            line = line.left(side) + QStringLiteral("…") + line.right(side);
            cut = true;
        }
    if (shortened)
        *shortened = cut;
    return cut ? lines.join(QLatin1Char('\n')) : prompt;
}

namespace {

// The question answered alone, while it is open, and the boxes waiting for it.
bool g_aloneOpen = false;
QList<QEventLoop*> g_waitingBoxes;
// The next box stands above every window (see MsgBoxAboveAll).
bool g_aboveAll = false;

void aloneAnswered()
{
    g_aloneOpen = false;
    for (QEventLoop* loop : std::as_const(g_waitingBoxes))
        loop->quit();
}

// Cleared when its box is answered, not when its call returns: a box waiting
// inside that call's event loop must be able to show first.
void waitForAloneQuestion()
{
    while (g_aloneOpen) {
        QEventLoop loop;
        g_waitingBoxes.append(&loop);
        loop.exec();
        g_waitingBoxes.removeOne(&loop);
    }
}

int showMsgBox(const QString& prompt, int style, const QString& title, QWidget* parent,
               const std::function<void(int)>& answered = {});

} // namespace

void WaitForAloneQuestion()
{
    waitForAloneQuestion();
}

int MsgBoxAboveAll(const QString& prompt, int style, const QString& title)
{
    g_aboveAll = true;
    const int answer = MsgBox(prompt, style, title);
    g_aboveAll = false;   // a box answered by a test's handler never took it
    return answer;
}

int MsgBox(const QString& prompt, int style, const QString& title, QWidget* parent)
{
    waitForAloneQuestion();
    return showMsgBox(prompt, style, title, parent);
}

int MsgBoxAlone(const QString& prompt, int style, const QString& title, QWidget* parent,
                const std::function<void(int)>& onAnswer)
{
    waitForAloneQuestion();
    g_aloneOpen = true;
    bool told = false;
    const int answer = showMsgBox(prompt, style, title, parent, [&](int given) {
        told = true;
        if (onAnswer)
            onAnswer(given);
        aloneAnswered();
    });
    if (!told && onAnswer)
        onAnswer(answer);
    if (g_aloneOpen)
        aloneAnswered();
    return answer;
}

namespace {

// The window a box stands over. A box over a hidden window (the main window
// while it loads) or over none opens wherever the window manager puts it:
// under a window that stays on top (the start-up window), where nobody sees
// it and the program seems to hang. Such a box goes over the window that has
// the keyboard, else over a window that stays on top.
QWidget* boxOwner(QWidget* parent)
{
    if (parent && parent->window()->isVisible())
        return parent;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
            return w;
    // Just after a file dialog closes no window is active: the program's
    // window owns the box then, so that it stands in front.
    return waitBoxOwner(parent);
}

int showMsgBox(const QString& prompt, int style, const QString& title, QWidget* parent,
               const std::function<void(int)>& answered)
{
    MsgBoxRequest request{prompt, style, title.isEmpty() ? programTitle() : title};
    if (handlerSlot())
        return handlerSlot()(request);

    QMessageBox box(boxOwner(parent));
    if (std::exchange(g_aboveAll, false))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowTitle(request.title);
    box.setTextFormat(Qt::PlainText); // prompts carry names and values from the data
    // The box grows with its text: a long one would put its buttons off the
    // screen. Its start is shown, the whole kept a click away.
    const QScreen* screen = box.parentWidget() ? box.parentWidget()->screen() : QGuiApplication::primaryScreen();
    const int lineHeight = std::max(1, box.fontMetrics().lineSpacing());
    const int roomLines = screen ? std::max(8, screen->availableGeometry().height() / lineHeight / 2) : 25;
    bool shortened = false;
    box.setText(FitPromptToScreen(prompt, roomLines, 120, &shortened));
    if (shortened)
        box.setDetailedText(prompt);
    switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice { QString text; int result; QMessageBox::ButtonRole role; };
    QList<Choice> choices;
    const QString ok = QStringLiteral("确定"), cancel = QStringLiteral("取消");
    switch (style & 0x7) {
    case vbOKCancel: choices = {{ok, vbOK, QMessageBox::AcceptRole}, {cancel, vbCancel, QMessageBox::RejectRole}}; break;
    case vbAbortRetryIgnore:
        choices = {{QStringLiteral("中止"), vbAbort, QMessageBox::RejectRole},
                   {QStringLiteral("重试"), vbRetry, QMessageBox::AcceptRole},
                   {QStringLiteral("忽略"), vbIgnore, QMessageBox::AcceptRole}};
        break;
    case vbYesNoCancel:
        choices = {{QStringLiteral("是"), vbYes, QMessageBox::YesRole}, {QStringLiteral("否"), vbNo, QMessageBox::NoRole},
                   {cancel, vbCancel, QMessageBox::RejectRole}};
        break;
    case vbYesNo: choices = {{QStringLiteral("是"), vbYes, QMessageBox::YesRole}, {QStringLiteral("否"), vbNo, QMessageBox::NoRole}}; break;
    case vbRetryCancel: choices = {{QStringLiteral("重试"), vbRetry, QMessageBox::AcceptRole}, {cancel, vbCancel, QMessageBox::RejectRole}}; break;
    default: choices = {{ok, vbOK, QMessageBox::AcceptRole}}; break;
    }
    QList<QAbstractButton*> buttons;
    for (const Choice& c : choices)
        buttons << box.addButton(c.text, c.role);
    // A box sizes itself to its text and buttons, and the window manager
    // then cuts a longer title short: keep room for the whole title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(request.title);
        grid->addItem(new QSpacerItem(titleWidth + 160, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    int defaultIndex = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    if (defaultIndex < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[defaultIndex]));
    const auto resultOf = [&](QAbstractButton* clicked) {
        const int index = buttons.indexOf(clicked);
        if (index >= 0)
            return choices[index].result;
        // Closed with Escape or the close button: the cancelling answer.
        for (const Choice& c : choices)
            if (c.result == vbCancel || c.result == vbNo)
                return c.result;
        return choices.first().result;
    };
    if (answered)
        QObject::connect(&box, &QDialog::finished, [&] { answered(resultOf(box.clickedButton())); });
    // An open box is a wait: what comes up meanwhile is said after it, one
    // box at a time. Should a gate stand, the box still takes its own keys.
    WaitUnderWay asking;
    InputGate::admit(&box);
    // The box takes the keyboard once shown: Return answers it, whichever
    // window had the focus before.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.exec();
    return resultOf(box.clickedButton());
}

} // namespace

QString mapFontFamily(const QString& windowsName)
{
    const QString n = windowsName.trimmed();
    static const QStringList serif = {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun"),
                                      QStringLiteral("NSimSun"), QStringLiteral("仿宋"), QStringLiteral("仿宋_GB2312"),
                                      QStringLiteral("FangSong"), QStringLiteral("楷体"), QStringLiteral("楷体_GB2312"),
                                      QStringLiteral("KaiTi")};
    static const QStringList sans = {QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("微软雅黑"),
                                     QStringLiteral("Microsoft YaHei"), QStringLiteral("Tahoma"),
                                     QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Verdana"),
                                     QStringLiteral("MS Shell Dlg"),
                                     // Left to fontconfig it becomes a calligraphic italic face
                                     // without a bold one.
                                     QStringLiteral("Comic Sans MS")};
    for (const QString& s : serif)
        if (n.compare(s, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Noto Serif CJK SC");
    for (const QString& s : sans)
        if (n.compare(s, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Noto Sans CJK SC");
    if (n.isEmpty())
        return QStringLiteral("Noto Sans CJK SC");
    return n;
}

QFont mapFont(const QString& windowsName, double pointSize, bool bold)
{
    QFont font(mapFontFamily(windowsName));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QVariant PropertyBag::read(const QString& key, const QVariant& readDefault) const
{
    auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? readDefault : it.value();
}

void PropertyBag::write(const QString& key, const QVariant& value, const QVariant& writeDefault)
{
    if (value == writeDefault)
        m_values.remove(key);
    else
        m_values.insert(key, value);
}

Hourglass::Hourglass()
{
    if (qApp)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

Hourglass::~Hourglass()
{
    if (qApp)
        QApplication::restoreOverrideCursor();
}

void DoEvents()
{
    if (qApp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace vnk
