#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

class QDomElement;

namespace vnk {

// The settings record: one text per key, named as its element in config.xml.
// A flag counts as on only when its text is exactly "True".
struct SysSettingsRecord {
    QString LastProject;
    QString LastNode;
    QString LastItem;
    QString UserName;
    QString ShowFloatWindow;
    QString ShowSearchBar;
    QString ShowAttachPane;
    QString ShowLastFile;
    QString ShowSysMenu;
    QString ScrollInterval;
    QString SlidInterval;
    QString EditorStyle;
    QString FontName;
    QString FontSize;
    QString ForeColor;
    QString BackColor;
    QString BackImage;
    QString ShowCategory;
    QString ShowTitle;
    QString ShowAuthor;
    QString ShowKeywords;
    QString ShowContent;
    QString ShowRemark;
    QString ShowRelatedArticles;
    QString ShowCreator;
    QString ShowEditor;
    QString ShowTimeInput;
    QString ShowTimeEdit;
    QString ShowSource;
    QString SysPassword;

    // The keys in the order of the file, each with its field.
    struct Key {
        const char* name;
        QString SysSettingsRecord::*field;
        const char* defaultValue; // nullptr: not touched by SetDefaultConfig
    };
    static const QList<Key>& keys();
    static bool isKey(const QString& key);
    QString value(const QString& key) const;
    bool setValue(const QString& key, const QString& value);
    bool operator==(const SysSettingsRecord& other) const;
};

inline bool isOn(const QString& flag) { return flag == QLatin1String("True"); }
inline QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// The digest that means "no password is set".
extern const QString NoPasswordDigest;

// config.xml holds thirty short values: a bigger file is damaged, and a
// longer value is not one the program wrote.
constexpr qint64 kMaxConfigFileBytes = 1024 * 1024;
int configValueCap(const QString& key);

void SetDefaultConfig();
// Reads config.xml in one pass. No file, a damaged file (not well formed,
// another root, over kMaxConfigFileBytes), a file that is a link, or no
// regular file at all (a pipe, a device): every key keeps its default.
// ConfigFileRefusal() then holds the message for a link or a file that is
// not regular (neither is read nor written), ConfigFileDamage() that for a
// damaged file (kept beside once as config.xml.damaged-<time>), which the
// caller shows.
void ReadConfig();
QString ConfigFileRefusal();
QString ConfigFileDamage();
// The start told the user that this run's settings cannot be saved (a data
// folder that cannot be written, a settings file that is refused): the exit
// then fails to write them without saying it a second time.
void SetConfigUnsavedSaid(bool said);
bool ConfigUnsavedSaid();
// Writes config.xml whole; false when the file could not be written (never
// through a link); `error` says why.
bool WriteConfig(QString* error = nullptr);

// The keys found in one config.xml: for each key the text of the first
// element of that name anywhere below the root. `ok` is false for a file
// that is not well formed or whose root is not SysInfo.
struct ConfigValues {
    bool ok = false;
    QHash<QString, QString> values;
};
ConfigValues ParseConfig(const QByteArray& bytes);
// The text of the first element named `key` below the root; `defaultValue`
// when there is none.
QString GetConfigValue(const ConfigValues& node, const QString& key, const QString& defaultValue);
void AddConfigValue(QDomElement& node, const QString& key, const QString& text);

// Checks on values that came from the file before they reach a path or a query.
bool isValidProjectName(const QString& name);
QString sanitizeLastNode(const QString& raw);
QString sanitizeLastItem(const QString& raw);

} // namespace vnk
