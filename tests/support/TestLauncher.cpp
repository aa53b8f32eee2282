/*
 * Makes `xdg-open` on PATH resolve to a generated shell script, or to nothing, for the lifetime of
 * the object, and puts back the saved PATH on destruction. The constructor goes through each PATH
 * folder. A folder holding a real `xdg-open` is swapped for a shadow folder of symlinks to
 * everything else in it. The constructor then writes the script, prepends its folder and sets
 * PATH. opened() reads back the log the script appends to.
 */
#include "TestLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestLauncher::TestLauncher(Kind kind) : m_path(qgetenv("PATH"))
{
    // A folder holding a real launcher is replaced by a shadow of it that
    // holds everything else (the office converter, the shell's tools).
    QStringList folders;
    int shadows = 0;
    for (const QString& folder : QString::fromLocal8Bit(m_path).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("xdg-open")))) {
            folders << folder;
            continue;
        }
        // Shadows are numbered so that two such folders get separate shadow folders inside the one
        // temporary directory.
        const QString shadow = m_dir.filePath(QStringLiteral("shadow%1").arg(shadows++));
        QDir().mkpath(shadow);
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (entry.fileName() != QLatin1String("xdg-open"))
                QFile::link(entry.absoluteFilePath(), QDir(shadow).filePath(entry.fileName()));
        folders << shadow;
    }
    if (kind != Missing) {
        const QString script = m_dir.filePath(QStringLiteral("xdg-open"));
        QFile f(script);
        if (f.open(QIODevice::WriteOnly)) {
            // The script appends its first argument as one line to opened.log, sleeps 7 s only for
            // FindsNoProgramLate, then exits 0 for Opens, 4 for ProgramFails and 3 for both
            // FindsNoProgram kinds.
            f.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_dir.filePath(QStringLiteral("opened.log")).toUtf8()
                    + "'\n" + (kind == FindsNoProgramLate ? "sleep 7\n" : "") + "exit "
                    + (kind == Opens ? "0" : kind == ProgramFails ? "4" : "3") + "\n");
            f.close();
            f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
        }
        // Prepended so this script is found before anything else; with Missing, no folder on PATH
        // holds `xdg-open` at all.
        folders.prepend(m_dir.path());
    }
    qputenv("PATH", folders.join(QLatin1Char(':')).toLocal8Bit());
}

TestLauncher::~TestLauncher()
{
    // m_path was read before the constructor changed anything, so the original PATH comes back as
    // it was, including the empty entries the split dropped.
    qputenv("PATH", m_path);
}

QStringList TestLauncher::opened() const
{
    QFile log(m_dir.filePath(QStringLiteral("opened.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // With no log, as after Missing or when nothing was opened, the list is empty.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
