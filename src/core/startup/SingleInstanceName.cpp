/*
 * Derives the socket name and lock file of the single-instance check from the data folder.
 */
#include "common/SingleInstance.h"

#include "core/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace vnk {

QString SingleInstance::defaultName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    const QByteArray home = QDir(DataFolder()).absolutePath().toUtf8();
    // The first 12 hex digits of the SHA-1 of the absolute data folder path; with uid 1000 the
    // name reads <runtime>/velnomark-1000-<12 hex>.
    const QByteArray hash = QCryptographicHash::hash(home, QCryptographicHash::Sha1).toHex().left(12);
    return folder + QStringLiteral("/velnomark-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

QString SingleInstance::defaultLockFile()
{
    return QDir(DataFolder()).filePath(QStringLiteral(".velnomark.lock"));
}

} // namespace vnk
