#pragma once
// The options page: the page the program writes into the view browser, the
// values it is filled with (FillSysConfig) and the save of what the user
// chose (SaveSysConfig). The browser reads the page's fields with
// readSysConfigScript() and hands them over as a map.
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vnk {

// The page as written, unchanged (OptionsPageTemplate, string resource 104).
QString OptionsPageTemplate();

// Ids of the page's check boxes (each a settings flag) and of its lists and
// text fields (each a settings text).
const QStringList& optionCheckBoxIds();
const QStringList& optionValueIds();

// Yes exactly when the text is "True".
bool FlagFromText(const QString& text);

// The script that fills the written page: FillPage({...}) with every value
// JSON-encoded.
QString fillSysConfigScript(const QVariantMap& values);
// The script whose result is the page's fields as JSON text; and its parse.
QString readSysConfigScript();
QVariantMap parsePageFields(const QString& json);

struct SaveSysConfigResult {
    bool saved = false;
    bool editorStyleChanged = false; // the editor page must be loaded again
};

// The options page the main window shows: what it was filled with last.
class OptionsPage {
public:
    // The values that fill the page, by element id: check boxes as bool, the
    // rest as text, ImagePath, password1 empty, password2 and password3, and
    // PageToken (a new token each time; only a page filled with it can save).
    // With a password set, the password fields hold a stand-in and never the
    // password itself; leaving it as it is keeps the password.
    QVariantMap FillSysConfig();
    // Takes the fields read from the options page into SysSettings and
    // CurrentPassword and writes config.xml, then shows "成功保存当前设置！".
    // Fields that do not come from the page filled last (another page, a
    // stale token, missing fields) are refused and nothing changes.
    SaveSysConfigResult SaveSysConfig(const QVariantMap& fields);
    // Forgets the page filled last (it was replaced).
    void forget();

private:
    QString m_pageToken;       // token of the page filled last
    QString m_passwordStandIn; // what the password fields show while a password is set
};

} // namespace vnk
