#pragma once
// Message boxes of the exchange tests: each is recorded and answered, by
// `answer` when set, else with OK (or No to a question).
#include "platform/Forms.h"

#include <QStringList>
#include <functional>

struct Boxes {
    QList<vnk::MsgBoxRequest> seen;
    std::function<int(const vnk::MsgBoxRequest&)> answer;
    Boxes()
    {
        vnk::setMsgBoxHandler([this](const vnk::MsgBoxRequest& r) {
            seen << r;
            if (answer)
                return answer(r);
            return (r.style & 7) == vnk::vbYesNo ? int(vnk::vbNo) : int(vnk::vbOK);
        });
    }
    ~Boxes() { vnk::setMsgBoxHandler({}); }
    QStringList prompts() const
    {
        QStringList p;
        for (const vnk::MsgBoxRequest& r : seen)
            p << r.prompt;
        return p;
    }
};
