#include "TestDialogs.h"

MessageBoxes::MessageBoxes(int answer) : answer(answer)
{
    vnk::setMsgBoxHandler([this](const vnk::MsgBoxRequest& r) {
        seen << r;
        if (answerFor)
            return answerFor(r);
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
