#pragma once
#include "core/util/StrConvert.h"
#include <QString>

namespace vnk {

// The login's decision, kept apart from the start-up window.
//
// Whether a password is asked is fixed when the settings are read at start-up
// (the digest captured then), never by looking for config.xml at the moment of
// the login: removing the file while the start-up window waits must not let
// anyone in without the password.
struct LoginGate {
    QString storedDigest; // SysPassword as read at start-up
    bool asksPassword() const;
};
LoginGate LoginGateFromSettings();

struct LoginResult {
    enum Outcome { Accepted, BlankUserName, WrongPassword };
    Outcome outcome = BlankUserName;
    QString userName;        // as typed, blanks kept (Accepted only)
    QString currentPassword; // the typed password when it was checked (Accepted only)
    QString message;         // the status line text for a refusal
};

// The name shown in the user box: "ANONYMOUS" when the settings hold only blanks.
QString InitialUserName(const QString& settingsUserName);

LoginResult CheckLogin(const QString& typedUserName, const QString& typedPassword, const LoginGate& gate);

} // namespace vnk
