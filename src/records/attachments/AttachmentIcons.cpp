/*
 * Keeps the pictures of the attachment list by key. The constructor sets "Default" and the fixed
 * pictures, and keyFor adds one desktop icon per new type until the cap is reached, falling back
 * on "Default".
 */
#include "records/attachments/AttachmentIcons.h"

#include "core/util/FileMan.h"
#include "platform/SmallIcon.h"

#include <QApplication>
#include <QStyle>

namespace vnk {

namespace {

QIcon stock(const char* themeName, QStyle::StandardPixmap fallback)
{
    // Takes the theme icon when the desktop theme has one, else the style's standard pixmap,
    // reduced to small sizes.
    return smallSizesOf(QIcon::fromTheme(QString::fromLatin1(themeName), QApplication::style()->standardIcon(fallback)));
}

bool hasGenericPicture(const QString& type)
{
    for (const char* t : {"EXE", "ICO", "CUR", "ANI", "LNK"})
        if (type == QLatin1String(t))
            return true;
    return false;
}

} // namespace

AttachmentIcons::AttachmentIcons()
{
    m_icons.insert(QStringLiteral("Default"), stock("text-x-generic", QStyle::SP_FileIcon));
    m_icons.insert(QStringLiteral("IcoEXE"), stock("application-x-executable", QStyle::SP_ComputerIcon));
    m_icons.insert(QStringLiteral("IcoICO"), stock("image-x-generic", QStyle::SP_FileIcon));
    m_icons.insert(QStringLiteral("IcoANI"), stock("image-x-generic", QStyle::SP_FileIcon));
    m_icons.insert(QStringLiteral("IcoCUR"), stock("image-x-generic", QStyle::SP_FileIcon));
    m_icons.insert(QStringLiteral("IcoLNK"), stock("emblem-symbolic-link", QStyle::SP_FileLinkIcon));
}

QString AttachmentIcons::keyFor(const QString& type, const QString& path)
{
    const QString key = QStringLiteral("Ico") + type;
    // The six constructor pictures count toward the cap, so at most 144 other types get their own
    // icon. The types listed in hasGenericPicture never have a file's icon read.
    if (!m_icons.contains(key) && count() < kMaxPictures && !hasGenericPicture(type)) {
        const QPixmap picture = GetFileIcon(path, 1);
        // A null picture stores nothing and "Default" is returned, so the next file of that type
        // tries again.
        if (!picture.isNull())
            m_icons.insert(key, QIcon(picture));
    }
    return m_icons.contains(key) ? key : QStringLiteral("Default");
}

} // namespace vnk
