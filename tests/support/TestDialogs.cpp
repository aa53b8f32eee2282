#include "TestDialogs.h"

MessageBoxes::MessageBoxes(int answer) : answer(answer)
{
    vnk::setMsgBoxHandler([this](const vnk::MsgBoxRequest& r) {
        seen << r;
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

InputBoxes::InputBoxes(Answer answer)
{
    vnk::setInputBoxHandler(std::move(answer));
}

InputBoxes::~InputBoxes()
{
    vnk::setInputBoxHandler({});
}
