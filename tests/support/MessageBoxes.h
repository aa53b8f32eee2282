#pragma once
#include "platform/Forms.h"

#include <QList>

// Answers every message box of the program while it lives, noting each
// request; held by RAII so that a failing check leaves no handler behind.
struct Answers {
    QList<vnk::MsgBoxRequest> seen;
    int answer = vnk::vbYes;
    Answers()
    {
        vnk::setMsgBoxHandler([this](const vnk::MsgBoxRequest& r) {
            seen << r;
            return answer;
        });
    }
    ~Answers() { vnk::setMsgBoxHandler({}); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
};
