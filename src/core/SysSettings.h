#pragma once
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
    QString value(const QString& key) const;
    bool setValue(const QString& key, const QString& value);
    bool operator==(const SysSettingsRecord& other) const;
};

inline bool isOn(const QString& flag) { return flag == QLatin1String("True"); }
inline QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// The digest that means "no password is set".
extern const QString NoPasswordDigest;

void SetDefaultConfig();
void ReadConfig();
// Writes config.xml whole; false when the file could not be written.
bool WriteConfig();

// The text of the first element named `key` anywhere below `node`.
QString GetConfigValue(const QDomElement& node, const QString& key, const QString& defaultValue);
void AddConfigValue(QDomElement& node, const QString& key, const QString& text);

// Checks on values that came from the file before they reach a path or a query.
bool isValidProjectName(const QString& name);
QString sanitizeLastNode(const QString& raw);
QString sanitizeLastItem(const QString& raw);

} // namespace vnk
