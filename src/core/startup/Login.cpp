/*
 * Decides a login from the typed name and password, checked against a gate built from the settings
 * read at start-up.
 */
#include "core/startup/Login.h"

#include "core/Md5.h"
#include "core/RunState.h"
#include "core/SysSettings.h"

namespace vnk {

bool LoginGate::asksPassword() const
{
    // A password is asked unless the stored digest equals NoPasswordDigest.
    return storedDigest != NoPasswordDigest;
}

LoginGate LoginGateFromSettings()
{
    return LoginGate{SysSettings.SysPassword};
}


QString InitialUserName(const QString& settingsUserName)
{
    // Only a name that trims to empty is replaced; any other name is returned with its blanks.
    if (TrimBlanks(settingsUserName).isEmpty())
        return QStringLiteral("ANONYMOUS");
    return settingsUserName;
}

LoginResult CheckLogin(const QString& typedUserName, const QString& typedPassword, const LoginGate& gate)
{
    LoginResult result;
    // The name is checked first, so a blank name is refused even when the password is also wrong.
    if (TrimBlanks(typedUserName).isEmpty()) {
        result.outcome = LoginResult::BlankUserName;
        result.message = QStringLiteral("请输入用户名！");
        return result;
    }
    if (gate.asksPassword()) {
        // Exact comparison: the stored digest is 32 upper-case hexadecimal digits.
        if (MD5String(typedPassword) != gate.storedDigest) {
            result.outcome = LoginResult::WrongPassword;
            result.message = QStringLiteral("密码错误，请重新输入！");
            return result;
        }
        result.currentPassword = typedPassword;
    }
    result.outcome = LoginResult::Accepted;
    result.userName = typedUserName;
    return result;
}

} // namespace vnk
