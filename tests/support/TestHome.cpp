#include "TestHome.h"

#include "TestPaths.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>

TestHome::TestHome()
{
    qputenv("VELNOMARK_HOME", m_dir.path().toUtf8());
    vnk::copyRecursive(QStringLiteral(VNK_STAGE_DIR) + QStringLiteral("/resources"), m_dir.path() + QStringLiteral("/resources"));
    QFile::remove(m_dir.path() + QStringLiteral("/resources/config.xml"));
    vnk::ResetRunState();
}

TestHome::~TestHome()
{
    vnk::ResetRunState();
}

QString TestHome::createProject(const QString& name)
{
    const QString folder = m_dir.path() + QStringLiteral("/PROJECTS/") + name;
    QDir().mkpath(folder + QStringLiteral("/Database"));
    QDir().mkpath(folder + QStringLiteral("/Attachment"));
    QFile::copy(vnk::TemplateDatabasePath(), folder + QStringLiteral("/Database/database.mdb"));
    QFile(folder + QStringLiteral("/Database/database.mdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return folder;
}

QString TestHome::createCurrentProject(const QString& name)
{
    const QString folder = createProject(name);
    vnk::SysSettings.LastProject = name;
    vnk::DBPath = vnk::DatabaseFolderWithSlash(name);
    return folder;
}
