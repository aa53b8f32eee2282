#include "core/SysSettings.h"

#include "core/AppPaths.h"
#include "core/Md5.h"
#include "core/RunState.h"
#include "platform/FileOps.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace vnk {

const QString NoPasswordDigest = QStringLiteral("0A1B2C3D4E5F60718293A4B5C6D7E8F9");

using R = SysSettingsRecord;

const QList<R::Key>& R::keys()
{
    static const QList<Key> list = {
        {"LastProject", &R::LastProject, nullptr},
        {"LastNode", &R::LastNode, nullptr},
        {"LastItem", &R::LastItem, nullptr},
        {"UserName", &R::UserName, nullptr},
        {"ShowFloatWindow", &R::ShowFloatWindow, "True"},
        {"ShowSearchBar", &R::ShowSearchBar, "True"},
        {"ShowAttachPane", &R::ShowAttachPane, "True"},
        {"ShowLastFile", &R::ShowLastFile, "True"},
        {"ShowSysMenu", &R::ShowSysMenu, "False"},
        {"ScrollInterval", &R::ScrollInterval, "20"},
        {"SlidInterval", &R::SlidInterval, "1"},
        {"EditorStyle", &R::EditorStyle, "gray"},
        {"FontName", &R::FontName, "SimSun"},
        {"FontSize", &R::FontSize, "14px"},
        {"ForeColor", &R::ForeColor, "#000000"},
        {"BackColor", &R::BackColor, "#FFFFFF"},
        {"BackImage", &R::BackImage, ""},
        {"ShowCategory", &R::ShowCategory, "True"},
        {"ShowTitle", &R::ShowTitle, "True"},
        {"ShowAuthor", &R::ShowAuthor, "True"},
        {"ShowKeywords", &R::ShowKeywords, "True"},
        {"ShowContent", &R::ShowContent, "True"},
        {"ShowRemark", &R::ShowRemark, "True"},
        {"ShowRelatedArticles", &R::ShowRelatedArticles, "True"},
        {"ShowCreator", &R::ShowCreator, "True"},
        {"ShowEditor", &R::ShowEditor, "True"},
        {"ShowTimeInput", &R::ShowTimeInput, "True"},
        {"ShowTimeEdit", &R::ShowTimeEdit, "True"},
        {"ShowSource", &R::ShowSource, "True"},
        {"SysPassword", &R::SysPassword, nullptr},
    };
    return list;
}

QString R::value(const QString& key) const
{
    for (const Key& k : keys())
        if (key == QLatin1String(k.name))
            return this->*k.field;
    return {};
}

bool R::setValue(const QString& key, const QString& value)
{
    for (const Key& k : keys())
        if (key == QLatin1String(k.name)) {
            this->*k.field = value;
            return true;
        }
    return false;
}

bool R::operator==(const R& other) const
{
    for (const Key& k : keys())
        if (this->*k.field != other.*k.field)
            return false;
    return true;
}

void SetDefaultConfig()
{
    DefaultUserName = QStringLiteral("ANNOYMOUS");
    for (const R::Key& k : R::keys())
        if (k.defaultValue)
            SysSettings.*k.field = QString::fromUtf8(k.defaultValue);
    SysSettings.SysPassword = NoPasswordDigest;
}

QString GetConfigValue(const QDomElement& node, const QString& key, const QString& defaultValue)
{
    // ".//key": the first element of that name at any depth below the node.
    const QDomNodeList found = node.elementsByTagName(key);
    if (found.isEmpty())
        return defaultValue;
    return found.at(0).toElement().text();
}

void AddConfigValue(QDomElement& node, const QString& key, const QString& text)
{
    QDomDocument doc = node.ownerDocument();
    QDomElement e = doc.createElement(key);
    if (!text.isEmpty())
        e.appendChild(doc.createTextNode(text));
    node.appendChild(e);
}

bool isValidProjectName(const QString& name)
{
    return isPlainName(name) && name.trimmed() == name && !name.startsWith(QLatin1Char('.'));
}

static bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString sanitizeLastNode(const QString& raw)
{
    QString node = raw;
    node.remove(QLatin1Char('C'));
    if (node.size() < 2)
        return {};
    // A code is pairs of digits, at most 202 characters.
    if (!allDigits(node) || node.size() % 2 != 0 || node.size() > 202)
        return {};
    return node;
}

QString sanitizeLastItem(const QString& raw)
{
    QString item = raw;
    item.remove(QStringLiteral("ID"));
    if (!allDigits(item) || item.size() > 18)
        return {};
    return item;
}

void ReadConfig()
{
    const QString path = ConfigFilePath();
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDomDocument doc;
    if (!doc.setContent(&file))
        return; // empty, partial or not well-formed: every key keeps its default
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String("SysInfo"))
        return;

    const QString project = GetConfigValue(root, QStringLiteral("LastProject"), QString());
    SysSettings.LastProject = isValidProjectName(project) ? project : QString();
    SysSettings.LastNode = sanitizeLastNode(GetConfigValue(root, QStringLiteral("LastNode"), QString()));
    SysSettings.LastItem = sanitizeLastItem(GetConfigValue(root, QStringLiteral("LastItem"), QString()));
    SysSettings.UserName = GetConfigValue(root, QStringLiteral("UserName"), DefaultUserName);
    for (const R::Key& k : R::keys()) {
        if (!k.defaultValue && QLatin1String(k.name) != QLatin1String("SysPassword"))
            continue;
        SysSettings.*k.field = GetConfigValue(root, QString::fromLatin1(k.name), SysSettings.*k.field);
    }
}

bool WriteConfig()
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("SysInfo"));
    doc.appendChild(root);
    for (const R::Key& k : R::keys()) {
        QString text = SysSettings.*k.field;
        if (QLatin1String(k.name) == QLatin1String("SysPassword"))
            text = CurrentPassword.isEmpty() ? NoPasswordDigest : MD5String(CurrentPassword);
        AddConfigValue(root, QString::fromLatin1(k.name), text);
    }
    const QByteArray bytes = doc.toByteArray(-1);
    QDir().mkpath(ResourcesFolder());
    return atomicWrite(ConfigFilePath(), bytes);
}

} // namespace vnk
