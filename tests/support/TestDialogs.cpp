/*
 * Hooks the program's message and input boxes for as long as an object lives, and always removes
 * the hook in the destructor. RealMessageBoxes leaves the hook empty and instead checks every 20
 * ms for shown QMessageBox windows, records each one's text once and presses Return in it.
 */
#include "TestDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

MessageBoxes::MessageBoxes(int answer) : answer(answer)
{
    vnk::setMsgBoxHandler([this](const vnk::MsgBoxRequest& r) {
        seen << r;
        if (answerFor)
            return answerFor(r);
        // The order of choice: answerFor, then `answers` taken from the front, then the fixed
        // answer. With answers {vbNo} and answer vbYes, the first box gets vbNo and every later
        // box gets vbYes.
        return answers.isEmpty() ? this->answer : answers.takeFirst();
    });
}

MessageBoxes::~MessageBoxes()
{
    vnk::setMsgBoxHandler({});
}

QStringList MessageBoxes::prompts() const
{
    QStringList p;
    for (const vnk::MsgBoxRequest& r : seen)
        p << r.prompt;
    return p;
}

bool MessageBoxes::shown(const QString& part) const
{
    for (const vnk::MsgBoxRequest& r : seen)
        if (r.prompt.contains(part))
            return true;
    return false;
}

InputBoxes::InputBoxes(Answer answer)
{
    vnk::setInputBoxHandler(std::move(answer));
}

InputBoxes::~InputBoxes()
{
    vnk::setInputBoxHandler({});
}

RealMessageBoxes::RealMessageBoxes(const QStringList& waitBoxes) : m_watch(new QTimer), m_waitBoxes(waitBoxes)
{
    vnk::setMsgBoxHandler({});
    QObject::connect(m_watch, &QTimer::timeout, [this] {
        // This is worked out before the boxes are scanned, so a message counts as shown during a
        // wait only while a named wait box is visible on the same tick.
        bool waiting = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            waiting = waiting || (w->isVisible() && m_waitBoxes.contains(w->objectName()));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            // A box stays up across several ticks; the property makes sure its text is recorded
            // only once.
            if (!box->property("recorded").toBool()) {
                box->setProperty("recorded", true);
                texts << box->text();
                if (waiting)
                    shownDuringWait << box->text();
            }
            QWidget* focus = QApplication::focusWidget();
            // Return is pressed only when the focus is inside the box. Until then the box stays
            // open and is tried again on the next tick.
            if (focus && focus->window() == box)
                QTest::keyClick(focus, Qt::Key_Return);
        }
    });
    m_watch->start(20);
}

RealMessageBoxes::~RealMessageBoxes()
{
    delete m_watch;
}
