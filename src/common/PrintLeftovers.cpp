#include "common/PrintLeftovers.h"

#include "platform/FileNames.h"
#include "platform/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vnk {

namespace {

QString g_notesFolder;
const QString kNoteSuffix = QStringLiteral(".print");
// The hidden name the page's print writes beside its file (PagePrint).
const QString kPrintingSuffix = QStringLiteral(".printing");

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void setPrintNotesFolder(const QString& folder)
{
    g_notesFolder = folder;
}

QString printNotesFolder()
{
    return g_notesFolder;
}

QString printingFileFor(const QString& pdfFile)
{
    return hiddenNameBeside(pdfFile, kPrintingSuffix);
}

QString notePrint(const QString& pdfFile)
{
    if (g_notesFolder.isEmpty() || pdfFile.isEmpty() || !QDir().mkpath(g_notesFolder))
        return {};
    // One print at a time in a program: its process names the note.
    const QString note = QDir(g_notesFolder).filePath(QString::number(QCoreApplication::applicationPid()) + kNoteSuffix);
    return atomicWrite(note, printingFileFor(QFileInfo(pdfFile).absoluteFilePath()).toUtf8()) ? note : QString();
}

void forgetPrint(const QString& note)
{
    if (!note.isEmpty())
        QFile::remove(note);
}

int removePrintLeftovers(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QFileInfoList notes = QDir(folder).entryInfoList({QLatin1Char('*') + kNoteSuffix}, QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& note : notes) {
        QFile file(note.filePath());
        const QString named = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(8192)) : QString();
        file.close();
        const QString name = QFileInfo(named).fileName();
        // Nothing but the exact hidden name a print writes, and a file, not a link.
        if (QFileInfo(named).isAbsolute() && name.startsWith(QLatin1Char('.')) && name.endsWith(kPrintingSuffix)
            && name.size() > kPrintingSuffix.size() + 1 && isRegularFile(named) && QFile::remove(named))
            ++removed;
        QFile::remove(note.filePath());
    }
    return removed;
}

} // namespace vnk
