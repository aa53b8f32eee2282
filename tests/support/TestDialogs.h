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
