/*
 * Holds the program's settings record and moves it to and from config.xml. keys() lists each
 * element name with its member pointer and default, and value, setValue, equality, defaults,
 * reading and writing all walk that one list, so a key added there is handled everywhere.
 * ReadConfig makes one streaming pass with ParseConfig into a hash, then cleans the values that
 * reach paths or queries before storing them in SysSettings. Refusals and damage are kept in
 * file-level texts for the caller to show. WriteConfig rebuilds the whole document from
 * SysSettings and writes it atomically.
 */
#include "core/SysSettings.h"

#include "core/AppPaths.h"
#include "core/Md5.h"
#include "core/RunState.h"
#include "common/SettingsFile.h"

static_assert(vnk::kMaxConfigFileBytes == vnk::kMaxSettingsFileBytes, "config.xml is a settings file like any other");
#include "platform/FileOps.h"
#include "platform/RegularFile.h"

#include <QDomDocument>
#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unistd.h>

namespace vnk {

const QString NoPasswordDigest = QStringLiteral("0AABAD0EA6FE83A1A5827EDAC7E109E5");

using R = SysSettingsRecord;

// Built once on first call; its order is the order of elements in the written file. A null default
// marks a key that SetDefaultConfig leaves alone.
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

// Linear scan by element name; an unknown key gives an empty string, the same as a key whose value
// is empty.
QString R::value(const QString& key) const
{
    for (const Key& k : keys())
        if (key == QLatin1String(k.name))
            return this->*k.field;
    return {};
}

bool R::isKey(const QString& key)
{
    for (const Key& k : keys())
        if (key == QLatin1String(k.name))
            return true;
    return false;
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

// Compares only the fields listed in keys(), so a member left out of that list is ignored here.
bool R::operator==(const R& other) const
{
    for (const Key& k : keys())
        if (this->*k.field != other.*k.field)
            return false;
    return true;
}

// Keys with a null default keep whatever they held. BackImage has a non-null empty default and so
// is cleared. SysPassword is set apart because its list entry has no default.
void SetDefaultConfig()
{
    DefaultUserName = QStringLiteral("ANNOYMOUS");
    for (const R::Key& k : R::keys())
        if (k.defaultValue)
            SysSettings.*k.field = QString::fromUtf8(k.defaultValue);
    SysSettings.SysPassword = NoPasswordDigest;
}

// Upper bounds on a value's length used while parsing: "LastNode" allows 202 characters, so a
// 203-character value is dropped and that key keeps its default.
int configValueCap(const QString& key)
{
    if (key == QLatin1String("LastNode"))
        return 202; // the longest category code
    if (key == QLatin1String("LastItem"))
        return 20;  // "ID" and a record number
    if (key == QLatin1String("SysPassword"))
        return 32;  // an MD5 digest in hexadecimal
    return 255;     // a name of the file system, the longest other value
}

// A key nested in another adds its text to both: <UserName>a<FontName>b</FontName></UserName>
// gives UserName "ab" and FontName "b". Only the first element of each key counts. The root is
// never captured.
ConfigValues ParseConfig(const QByteArray& bytes)
{
    ConfigValues result;
    QXmlStreamReader xml(bytes);
    struct Capture {
        QString key;
        int depth;
        QString text;
        bool tooLong = false;
    };
    // The open elements that are keys seen for the first time, innermost
    // last: the text of an element is all the text inside it.
    QList<Capture> open;
    QHash<QString, QString> found;
    QSet<QString> seen;
    int depth = 0;
    bool rootChecked = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QString name = xml.name().toString();
            // Only the first start element is checked; returning here leaves ok false.
            if (!rootChecked) {
                rootChecked = true;
                if (name != QLatin1String("SysInfo"))
                    return result;
                break;
            }
            if (!seen.contains(name) && SysSettingsRecord::isKey(name)) {
                seen.insert(name);
                open.append({name, depth, {}});
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (xml.isWhitespace())
                break;
            // Once a capture passes its cap it is cleared and skipped, so its text stops growing
            // even in a huge element.
            for (Capture& c : open) {
                if (c.tooLong)
                    continue;
                c.text += xml.text();
                c.tooLong = c.text.size() > configValueCap(c.key);
                if (c.tooLong)
                    c.text.clear();
            }
            break;
        case QXmlStreamReader::EndElement:
            // Captures are appended at rising depth, so the innermost open one is last; an end tag
            // at another depth belongs to a non-key element.
            if (!open.isEmpty() && open.last().depth == depth) {
                const Capture c = open.takeLast();
                // A value longer than any the program writes is not taken.
                if (!c.tooLong)
                    found.insert(c.key, c.text);
            }
            --depth;
            break;
        default: break;
        }
    }
    // A file without any element (empty or whitespace only) is refused as well as a malformed one.
    if (xml.hasError() || !rootChecked)
        return result;
    result.ok = true;
    result.values = found;
    return result;
}

QString GetConfigValue(const ConfigValues& node, const QString& key, const QString& defaultValue)
{
    const auto it = node.values.constFind(key);
    return it == node.values.constEnd() ? defaultValue : it.value();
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
    // Rejects names with surrounding blanks or a leading dot, so " a" and ".x" both give an empty
    // LastProject.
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

// Every 'C' is removed first: "C0102" becomes "0102"; "C1" (one digit left) and "010" (odd length)
// give "".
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

// "ID123" gives "123"; "ID" alone leaves an empty text, which allDigits refuses. At most 18
// digits, which always fits a signed 64-bit integer.
QString sanitizeLastItem(const QString& raw)
{
    QString item = raw;
    item.remove(QStringLiteral("ID"));
    if (!allDigits(item) || item.size() > 18)
        return {};
    return item;
}

namespace {
// Message texts filled by ReadConfig and read back by the caller; both are cleared at the start of
// each read.
QString g_configRefusal;
QString g_configDamage;
bool g_unsavedSaid = false;

// A damaged settings file is kept beside, under a name of its own, before
// the defaults are written over it at the exit: nothing the user had is
// lost. It is kept once, however many starts find it before an exit writes
// the new file (a start ended by the login's ✕ or a kill writes nothing), and
// keeping it costs no more than a settings file: a larger file is linked or
// moved aside, never copied.
void keepDamagedConfig(const QString& path)
{
    g_configDamage = QStringLiteral("设置文件已损坏，无法读取：%1\n程序使用默认设置，退出时将写入新的设置文件。").arg(QDir::toNativeSeparators(path));
    // A non-empty result is taken as a copy already kept, and no new one is made. Otherwise a
    // small file is copied, and if that fails it is hard-linked. A large file is linked, or moved
    // aside as a last resort, which leaves no file at the path.
    QString kept = KeptDamagedCopy(path);
    if (kept.isEmpty()) {
        const QString name = DamagedCopyName(path);
        const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(name);
        const bool small = QFileInfo(path).size() <= kMaxConfigFileBytes;
        if ((small && QFile::copy(path, name)) || ::link(from.constData(), to.constData()) == 0
            || (!small && ::rename(from.constData(), to.constData()) == 0))
            kept = name;
    }
    if (!kept.isEmpty())
        g_configDamage += QStringLiteral("\n损坏的文件已另存为：%1").arg(QDir::toNativeSeparators(kept));
}
} // namespace

static QString NotRegularConfigText(const QString& path)
{
    return QStringLiteral("“%1”不是普通文件（它是管道、设备或文件夹），程序不读取它。").arg(QDir::toNativeSeparators(path));
}

void SetConfigUnsavedSaid(bool said)
{
    g_unsavedSaid = said;
}

bool ConfigUnsavedSaid()
{
    return g_unsavedSaid;
}

QString ConfigFileRefusal()
{
    return g_configRefusal;
}

QString ConfigFileDamage()
{
    return g_configDamage;
}

void ReadConfig()
{
    g_configRefusal.clear();
    g_configDamage.clear();
    const QString path = ConfigFilePath();
    const QFileInfo info(path);
    // A dangling link does not exist but is a link, so it goes on to the link check rather than
    // being treated as missing.
    if (!info.exists() && !info.isSymLink())
        return;
    if (const QString refusal = LinkRefusal(path); !refusal.isEmpty()) {
        g_configRefusal = refusal;
        return;
    }
    // A pipe, socket, device or folder is no settings file: opening a pipe
    // would wait for a writer for good. It is neither read nor kept.
    if (info.exists() && !isRegularFile(path)) {
        g_configRefusal = NotRegularConfigText(path);
        return;
    }
    const SettingsFileRead file = ReadSettingsFile(path, kMaxConfigFileBytes);
    if (file.state == SettingsFileRead::Missing)
        return;
    if (file.state != SettingsFileRead::Read) {
        keepDamagedConfig(path); // every key keeps its default
        return;
    }
    const ConfigValues root = ParseConfig(file.bytes);
    if (!root.ok) {
        keepDamagedConfig(path); // empty, partial, not well-formed or another root: defaults
        return;
    }

    // Values that can reach a path or a query are checked first; a bad one becomes empty rather
    // than falling back to a default.
    const QString project = GetConfigValue(root, QStringLiteral("LastProject"), QString());
    SysSettings.LastProject = isValidProjectName(project) ? project : QString();
    SysSettings.LastNode = sanitizeLastNode(GetConfigValue(root, QStringLiteral("LastNode"), QString()));
    SysSettings.LastItem = sanitizeLastItem(GetConfigValue(root, QStringLiteral("LastItem"), QString()));
    SysSettings.UserName = GetConfigValue(root, QStringLiteral("UserName"), DefaultUserName);
    // The four keys above have null defaults and are skipped here. SysPassword has a null default
    // too but is read in this loop. An absent key keeps the value its field already holds.
    for (const R::Key& k : R::keys()) {
        if (!k.defaultValue && QLatin1String(k.name) != QLatin1String("SysPassword"))
            continue;
        SysSettings.*k.field = GetConfigValue(root, QString::fromLatin1(k.name), SysSettings.*k.field);
    }
}

bool WriteConfig(QString* error)
{
    // Never through a link: its target lies outside the program folder.
    if (const QString refusal = LinkRefusal(ConfigFilePath()); !refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    if (QFileInfo::exists(ConfigFilePath()) && !isRegularFile(ConfigFilePath())) {
        if (error)
            *error = NotRegularConfigText(ConfigFilePath());
        return false;
    }
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("SysInfo"));
    doc.appendChild(root);
    for (const R::Key& k : R::keys()) {
        QString text = SysSettings.*k.field;
        // The password element is never taken from the record: it is the digest of
        // CurrentPassword, or the no-password digest when that is empty.
        if (QLatin1String(k.name) == QLatin1String("SysPassword"))
            text = CurrentPassword.isEmpty() ? NoPasswordDigest : MD5String(CurrentPassword);
        AddConfigValue(root, QString::fromLatin1(k.name), text);
    }
    // An indent of -1 makes QDomDocument add no whitespace, so the document is written as a single
    // line.
    const QByteArray bytes = doc.toByteArray(-1);
    // The data folder is made first so that the atomic write has a directory to create its file
    // in.
    MakeDataFolder();
    return atomicWrite(ConfigFilePath(), bytes, error);
}

} // namespace vnk
