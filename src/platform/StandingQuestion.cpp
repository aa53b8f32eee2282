/*
 * Shows a question and keeps its answer only if the question's text is unchanged once the box
 * closes. Otherwise it asks again, and a change seen while the box is open closes that box through
 * withdrawBox.
 */
#include "platform/StandingQuestion.h"

#include "platform/WaitBeside.h"

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

namespace vnk {

namespace {

// The open box that asks `text`: closed without an answer.
void withdrawBox(const QString& text)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // The text may sit in the box's main or detailed text; only the first visible match is
        // rejected.
        if (box && box->isVisible() && (box->text() == text || box->detailedText() == text)) {
            box->reject();
            return;
        }
    }
}

} // namespace

int AskWhileStanding(const std::function<QString()>& question, const std::function<int(const QString& text)>& ask,
                     const std::function<void(QObject* context, std::function<void()> recheck)>& changed,
                     int withdrawn)
{
    for (bool again = false;; again = true) {
        // What changed under a withdrawn question is told before it is asked
        // again.
        if (again)
            runHeldBackNow();
        const QString text = question();
        if (text.isEmpty())
            return withdrawn;
        int answer = withdrawn;
        {
            // Handed to `changed` as its context, it lives only while this one box is open.
            QObject watch;
            if (changed)
                changed(&watch, [text, &question] {
                    if (question() != text)
                        withdrawBox(text);
                });
            answer = ask(text);
        }
        // A withdrawn box, or an answer to stale text, falls through to ask again.
        if (question() == text)
            return answer;
    }
}

} // namespace vnk
