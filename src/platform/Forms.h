#pragma once
#include <QColor>
#include <QRect>
#include <QFont>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace vnk {

// ---- twips -----------------------------------------------------------------
// Sizes and positions in the layout tables are twips: 15 twips to a pixel.
constexpr int kTwipsPerPixel = 15;
int twipsToPixels(int twips);
int twipsToPixels(double twips);
int pixelsToTwips(int pixels);
// A place and size given in twips (left, top, width, height), in pixels.
QRect twipsRect(int left, int top, int width, int height);

// ---- colours ---------------------------------------------------------------
// Colour numbers in the form &H00BBGGRR, or &H800000nn for system colour nn.
QColor colorFromNumber(quint32 number);
quint32 numberFromColor(const QColor& color);
// "#RRGGBB" text as the record page settings keep it.
QString htmlColorText(const QColor& color);

// ---- message boxes ---------------------------------------------------------
enum MsgBoxStyle : int {
    vbOKOnly = 0, vbOKCancel = 1, vbAbortRetryIgnore = 2, vbYesNoCancel = 3, vbYesNo = 4, vbRetryCancel = 5,
    vbCritical = 16, vbQuestion = 32, vbExclamation = 48, vbInformation = 64,
    vbDefaultButton2 = 256, vbDefaultButton3 = 512,
};
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct MsgBoxRequest {
    QString prompt;
    int style = vbOKOnly;
    QString title;
};
// Shows a modal message box with programTitle() (platform/ProgramTitle.h)
// as its title unless one is given.
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = {}, QWidget* parent = nullptr);
// A question answered alone (the quit question): while it is open, every
// other message box waits until it has been answered and shows then, so
// that a click meant for one never answers the other.
// `onAnswer` hears the answer before the waiting boxes show.
int MsgBoxAlone(const QString& prompt, int style = vbOKOnly, const QString& title = {}, QWidget* parent = nullptr,
                const std::function<void(int)>& onAnswer = {});
// Returns once no question asked alone is open: a box whose words depend on
// its answer (a job's end during the quit question) is made after it.
void WaitForAloneQuestion();
// Tests replace the dialog with a handler that records the request and answers.
using MsgBoxHandler = std::function<int(const MsgBoxRequest&)>;
void setMsgBoxHandler(MsgBoxHandler handler);

// Asks for a line of text, `text` holding the proposal and then the answer;
// false on Cancel. The title is programTitle() unless one is given.
bool InputBox(const QString& prompt, const QString& title, QString& text, QWidget* parent = nullptr);
// Tests replace the dialog with a handler that answers.
using InputBoxHandler = std::function<bool(const QString& prompt, const QString& title, QString& text)>;
void setInputBoxHandler(InputBoxHandler handler);

// ---- plain text -----------------------------------------------------------
// A tool tip that shows `text` exactly as it is. Qt takes any tip that looks
// like markup for rich text (and would load the pictures it names), so such
// a text goes escaped; every other text is returned unchanged.
QString plainToolTip(const QString& text);

// ---- fonts -----------------------------------------------------------------
// Windows font names mapped to installed ones (宋体 and the like to Noto CJK).
QString mapFontFamily(const QString& windowsName);
QFont mapFont(const QString& windowsName, double pointSize, bool bold = false);

// ---- persisted control properties -----------------------------------------
// Each key has a read default (used when missing) and a write default (a value
// equal to it is not stored), not always equal.
class PropertyBag {
public:
    QVariant read(const QString& key, const QVariant& readDefault) const;
    void write(const QString& key, const QVariant& value, const QVariant& writeDefault);
    bool contains(const QString& key) const { return m_values.contains(key); }
    const QVariantMap& values() const { return m_values; }
    void setValues(const QVariantMap& values) { m_values = values; }
    void clear() { m_values.clear(); }

private:
    QVariantMap m_values;
};

// ---- the pointer -----------------------------------------------------------
// The hourglass while a job runs; restored when the object goes.
class Hourglass {
public:
    Hourglass();
    ~Hourglass();
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
};

// Lets the window system breathe during a long job on the one thread.
void DoEvents();

} // namespace vnk
