#pragma once
#include <QHash>
#include <QIcon>
#include <QString>

namespace vnk {

// The pictures of the attachment list ("imgList"): "Default" and a generic
// picture for each type whose desktop icon differs from file to file
// ("IcoEXE", "IcoICO", "IcoANI", "IcoCUR", "IcoLNK"), then one desktop icon per
// other type under "Ico" + type, taken from the first file of that type.
// It holds at most 150 pictures; after that a new type shows "Default".
class AttachmentIcons {
public:
    static constexpr int kMaxPictures = 150;

    AttachmentIcons();

    // The key of the picture for a file of `type` (upper case) at `path`,
    // adding the file's icon when the type is new and there is room.
    QString keyFor(const QString& type, const QString& path);
    QIcon icon(const QString& key) const { return m_icons.value(key, m_icons.value(QStringLiteral("Default"))); }
    int count() const { return int(m_icons.size()); }
    bool contains(const QString& key) const { return m_icons.contains(key); }

private:
    QHash<QString, QIcon> m_icons;
};

} // namespace vnk
