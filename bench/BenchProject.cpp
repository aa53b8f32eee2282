/*
 * Deletes any earlier copy under `name`, recreates its folders and copies the large database into
 * it. Then it makes that copy the last project and the database path before Load_DB. Returns false
 * when the copy fails, otherwise Load_DB's result.
 */
#include "BenchProject.h"

#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/FileOps.h"

#include <QDir>

bool openBenchCopy(const BenchContext& ctx, const QString& name)
{
    const QString folder = vnk::ProjectFolder(name);
    vnk::removeRecursive(folder);
    QDir().mkpath(vnk::ProjectDatabaseFolder(name));
    QDir().mkpath(vnk::ProjectAttachmentFolder(name));
    if (!vnk::Database::backupFile(ctx.databasePath, vnk::ProjectDatabaseFile(name)))
        return false;
    vnk::SysSettings.LastProject = name;
    vnk::DBPath = vnk::DatabaseFolderWithSlash(name);
    return vnk::Load_DB();
}
