#include "core/options/OptionsPage.h"

#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/Templates.h"
#include "platform/Forms.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

namespace vnk {

namespace {

// Each character is drawn from the system generator; sizeof minus one leaves out the closing null,
// so indexes only reach the listed letters.
QString randomText(int length)
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString s;
    for (int i = 0; i < length; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return s;
}

// The page's own del_space: blanks only, not other white space.
QString delSpace(QString s)
{
    // Example: "  ab \t " loses its last blank and its two leading ones, giving "ab \t".
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

QString OptionsPageTemplate()
{
    return LoadTemplate(QStringLiteral("OptionsPageTemplate.htm"));
}

const QStringList& optionCheckBoxIds()
{
    static const QStringList ids = {
        QStringLiteral("ShowFloatWindow"), QStringLiteral("ShowSearchBar"), QStringLiteral("ShowAttachPane"),
        QStringLiteral("ShowLastFile"), QStringLiteral("ShowSysMenu"), QStringLiteral("ShowCategory"),
        QStringLiteral("ShowTitle"), QStringLiteral("ShowAuthor"), QStringLiteral("ShowKeywords"),
        QStringLiteral("ShowContent"), QStringLiteral("ShowRemark"), QStringLiteral("ShowRelatedArticles"),
        QStringLiteral("ShowCreator"), QStringLiteral("ShowEditor"), QStringLiteral("ShowTimeInput"),
        QStringLiteral("ShowTimeEdit"), QStringLiteral("ShowSource"),
    };
    return ids;
}

const QStringList& optionValueIds()
{
    static const QStringList ids = {
        QStringLiteral("ScrollInterval"), QStringLiteral("SlidInterval"), QStringLiteral("EditorStyle"),
        QStringLiteral("FontName"), QStringLiteral("FontSize"), QStringLiteral("ForeColor"),
        QStringLiteral("BackColor"), QStringLiteral("BackImage"),
    };
    return ids;
}

bool FlagFromText(const QString& text)
{
    return isOn(text);
}

QVariantMap OptionsPage::FillSysConfig()
{
    QVariantMap v;
    // The page builds picture addresses from it, so it is an address.
    v.insert(QStringLiteral("ImagePath"), QUrl::fromLocalFile(ImageFolder() + QLatin1Char('/')).toString());
    for (const QString& id : optionCheckBoxIds())
        v.insert(id, FlagFromText(SysSettings.value(id)));
    for (const QString& id : optionValueIds())
        v.insert(id, SysSettings.value(id));
    m_passwordStandIn = CurrentPassword.isEmpty() ? QString() : randomText(12);
    v.insert(QStringLiteral("password1"), QString());
    v.insert(QStringLiteral("password2"), m_passwordStandIn);
    v.insert(QStringLiteral("password3"), m_passwordStandIn);
    // A new 24-character token on every fill makes the fields of any earlier page fail the check
    // in SaveSysConfig.
    m_pageToken = randomText(24);
    v.insert(QStringLiteral("PageToken"), m_pageToken);
    return v;
}

QString fillSysConfigScript(const QVariantMap& values)
{
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(values)).toJson(QJsonDocument::Compact);
    return QStringLiteral("FillPage(") + QString::fromUtf8(json) + QStringLiteral(");");
}

QString readSysConfigScript()
{
    return QStringLiteral("ReadPage()");
}

QVariantMap parsePageFields(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Bad JSON or a non-object gives an empty map, which SaveSysConfig refuses because it has no
    // token.
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

void OptionsPage::forget()
{
    m_pageToken.clear();
    m_passwordStandIn.clear();
}

SaveSysConfigResult OptionsPage::SaveSysConfig(const QVariantMap& fields)
{
    SaveSysConfigResult result;
    // Only the page this program filled last may change the settings.
    if (m_pageToken.isEmpty() || fields.value(QStringLiteral("PageToken")).toString() != m_pageToken)
        return result;
    // Every id must be present, so a partial map cannot reset the settings it lacks.
    for (const QStringList* ids : {&optionCheckBoxIds(), &optionValueIds()})
        for (const QString& id : *ids)
            if (!fields.contains(id))
                return result;
    if (!fields.contains(QStringLiteral("password1")))
        return result;

    // Snapshot used to undo the in-memory changes if the file cannot be written.
    const SysSettingsRecord before = SysSettings;
    const QString passwordBefore = CurrentPassword;
    for (const QString& id : optionCheckBoxIds())
        SysSettings.setValue(id, flagText(fields.value(id).toBool()));
    for (const QString& id : optionValueIds())
        SysSettings.setValue(id, fields.value(id).toString());
    // Only password1 is read; clearing it while a password is set stores an empty password.
    const QString typed = delSpace(fields.value(QStringLiteral("password1")).toString());
    // The stand-in comes back when the password fields were left as filled.
    if (m_passwordStandIn.isEmpty() || typed != m_passwordStandIn)
        CurrentPassword = typed;

    if (!WriteConfig()) {
        SysSettings = before;
        CurrentPassword = passwordBefore;
        MsgBox(QStringLiteral("无法保存设置文件，当前设置未改变！"), vbCritical);
        return result;
    }
    result.saved = true;
    // Compared against the snapshot after a successful write, so the caller reloads the editor
    // page only when the style really changed.
    result.editorStyleChanged = SysSettings.EditorStyle != before.EditorStyle;
    // The page stays good for the next 确定 while it is on screen; writing
    // any other page forgets it.
    MsgBox(QStringLiteral("成功保存当前设置！"), vbInformation);
    return result;
}

} // namespace vnk
