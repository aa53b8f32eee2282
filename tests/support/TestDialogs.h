#pragma once
// Answers the program's message boxes and input boxes while it lives and
// records what they asked; gone with the scope, even when a check fails.
#include "platform/Forms.h"

#include <QList>
#include <QStringList>
#include <functional>

class MessageBoxes {
public:
    explicit MessageBoxes(int answer = vnk::vbOK);
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    QList<vnk::MsgBoxRequest> seen;
    // The answer: from `answerFor` when set, else the next of `answers`,
    // else `answer`.
    std::function<int(const vnk::MsgBoxRequest&)> answerFor;
    QList<int> answers;
    int answer;
    QStringList prompts() const;
    // A box whose text holds `part` was shown.
    bool shown(const QString& part) const;
};

class InputBoxes {
public:
    using Answer = std::function<bool(const QString& prompt, const QString& title, QString& text)>;
    explicit InputBoxes(Answer answer);
    ~InputBoxes();
    InputBoxes(const InputBoxes&) = delete;
    InputBoxes& operator=(const InputBoxes&) = delete;
};

class QTimer;

// The program's real message boxes while it lives (no answering hook): each
// one shown is recorded and answered with Return at the widget that has the
// keys, as a user answers it. A box whose keys never arrive stays open.
// `waitBoxes` names wait boxes: a message shown while one of them stands is
// noted in `shownDuringWait`.
class RealMessageBoxes {
public:
    explicit RealMessageBoxes(const QStringList& waitBoxes = {});
    ~RealMessageBoxes();
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    QStringList texts;
    QStringList shownDuringWait;

private:
    QTimer* m_watch;
    QStringList m_waitBoxes;
};
