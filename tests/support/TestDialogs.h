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
    QList<int> answers; // given in order; then `answer`
    int answer;
    QStringList prompts() const;
};

class InputBoxes {
public:
    using Answer = std::function<bool(const QString& prompt, const QString& title, QString& text)>;
    explicit InputBoxes(Answer answer);
    ~InputBoxes();
    InputBoxes(const InputBoxes&) = delete;
    InputBoxes& operator=(const InputBoxes&) = delete;
};
