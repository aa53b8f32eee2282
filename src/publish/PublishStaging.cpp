#include "publish/PublishStaging.h"

#include "core/StagingLeftovers.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>

namespace vnk {

namespace {

QString withoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool renameOver(const QString& from, const QString& to, QString* error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    // Named by the place the user chose: the hidden work name means nothing to them.
    *error = QStringLiteral("无法把发布的内容放到 %1（%2）").arg(to, SystemErrorText(errno));
    return false;
}

bool mergeInto(const QString& from, const QString& to, QString* error)
{
    const QFileInfo target(to);
    if (!target.exists() && !target.isSymLink())
        return renameOver(from, to, error);
    if (QFileInfo(from).isDir() && target.isDir() && !target.isSymLink()) {
        for (const QFileInfo& entry : sortedEntries(from))
            if (!mergeInto(entry.filePath(), QDir(to).filePath(entry.fileName()), error))
                return false;
        QDir().rmdir(from);
        return true;
    }
    // A file over a file; a file and a folder of one name; a link: the new
    // one wins, and a link goes as a link, never followed.
    if (target.isSymLink() && std::remove(QFile::encodeName(to).constData()) != 0) {
        *error = QStringLiteral("无法替换 %1（%2）").arg(to, SystemErrorText(errno));
        return false;
    }
    if (target.isDir() && !target.isSymLink() && !removeRecursive(to)) {
        *error = QStringLiteral("无法替换 %1").arg(to);
        return false;
    }
    return renameOver(from, to, error);
}

} // namespace

QString MakeStagingFolder(const QString& target, QString* error)
{
    const QFileInfo info(withoutSlash(target));
    errno = 0;
    QTemporaryDir dir(PublicationStagingTemplate(info.filePath()));
    const int why = errno;
    if (!dir.isValid()) {
        if (error)
            *error = QStringLiteral("无法在发布位置创建文件夹：%1\n%2")
                         .arg(info.absolutePath(), why != 0 ? SystemErrorText(why) : SystemReasonText(dir.errorString()));
        return {};
    }
    dir.setAutoRemove(false);
    // Made private; it becomes the publication, which others may read, as a
    // folder made by mkdir would be.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return dir.path() + QLatin1Char('/');
}

QString MoveStagedFolder(const QString& staging, const QString& target)
{
    QString error;
    if (!mergeInto(withoutSlash(staging), withoutSlash(target), &error))
        return error;
    return {};
}

} // namespace vnk
