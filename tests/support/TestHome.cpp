/*
 * Builds a throwaway program home for each test and points VELNOMARK_HOME at it. The staged
 * resources are copied into it, apart from the editor library, which is hard-linked. The run state
 * is reset when the home is made and again when it goes. Project helpers create project folders
 * from the template database, and can make one the current project.
 */
#include "TestHome.h"

#include "TestPaths.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <unistd.h>

namespace {

// The editor's library is large and never written: hard links give each
// test its files (inside its own program folder) without copying them.
void linkTree(const QString& source, const QString& target)
{
    QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Symbolic links are skipped, so they never reach the target tree.
        if (it.fileInfo().isSymLink())
            continue;
        // The path inside the target is the file's path with the source prefix swapped out,
        // keeping the subfolders below it.
        const QString dest = target + file.mid(source.size());
        QDir().mkpath(QFileInfo(dest).path());
        // A hard link fails across file systems, for example, and then a plain copy is made
        // instead.
        if (::link(QFile::encodeName(file).constData(), QFile::encodeName(dest).constData()) != 0)
            QFile::copy(file, dest);
    }
}

} // namespace

TestHome::TestHome()
{
    qputenv("VELNOMARK_HOME", m_dir.path().toUtf8());
    const QString staged = QStringLiteral(VNK_STAGE_DIR) + QStringLiteral("/resources");
    const QString mine = m_dir.path() + QStringLiteral("/resources");
    const QString library = QStringLiteral("/Editor/ckeditor");
    // Everything staged is copied except Editor. Inside Editor, everything except ckeditor is
    // copied, and ckeditor is linked afterwards.
    for (const QFileInfo& entry : QDir(staged).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != QLatin1String("Editor")) {
            vnk::copyRecursive(entry.filePath(), mine + QLatin1Char('/') + entry.fileName());
            continue;
        }
        QDir().mkpath(mine + QStringLiteral("/Editor"));
        for (const QFileInfo& e : QDir(entry.filePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (e.fileName() != QLatin1String("ckeditor"))
                vnk::copyRecursive(e.filePath(), mine + QStringLiteral("/Editor/") + e.fileName());
    }
    linkTree(staged + library, mine + library);
    // The test's copy of the resources holds no config.xml.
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
    // The copy takes the permissions of the template, so they are set to owner read and write to
    // keep the test's database writable.
    QFile::copy(vnk::TemplateDatabasePath(), folder + QStringLiteral("/Database/database.mdb"));
    QFile(folder + QStringLiteral("/Database/database.mdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return folder;
}

QString TestHome::createCurrentProject(const QString& name)
{
    const QString folder = createProject(name);
    // Only the globals are set, so the database stays closed until the program opens it.
    vnk::SysSettings.LastProject = name;
    vnk::DBPath = vnk::DatabaseFolderWithSlash(name);
    return folder;
}
