#include "core/WorkJournal.h"

#include "core/AppPaths.h"
#include "core/KeptEdit.h"
#include "core/StagingLeftovers.h"
#include "platform/Database.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>

#include <dirent.h>
#include <sys/stat.h>

namespace vnk {

namespace {

const QString kNoteName = QStringLiteral("note");
const QString kPartialMark = QStringLiteral(".vnkpart-");
const QString kStagedPrefix = QStringLiteral(".import-");

QByteArray line(const char* key, const QString& value)
{
    return QByteArray(key) + '\t' + value.toUtf8() + '\n';
}

QHash<QString, QString> readNote(const QString& path)
{
    QHash<QString, QString> fields;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fields;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const qsizetype tab = l.indexOf('\t');
        if (tab > 0)
            fields.insert(QString::fromUtf8(l.left(tab)), QString::fromUtf8(l.mid(tab + 1)));
    }
    return fields;
}

// A partial file and the writer's temporaries beside it. Only names that
// carry the mark are touched: the note may be old, the folder the user's.
void removePartial(const QString& partial)
{
    const QFileInfo info(partial);
    if (!info.fileName().contains(kPartialMark))
        return;
    const QString prefix = info.fileName() + QLatin1Char('.');
    QFile::remove(partial);
    for (const QFileInfo& f : sortedEntries(info.absolutePath(), QDir::Files | QDir::Hidden | QDir::System))
        if (f.fileName().startsWith(prefix))
            QFile::remove(f.filePath());
}

// Whether a note names a staging folder the program makes: one inside the
// attachment folder of a project of the data folder, whose database is that
// project's own, with no link from the data folder down. A note found at
// start may come from a copied data folder or may have been planted: a
// staging folder that leads elsewhere would move the user's files away.
bool isOwnStaging(const QString& staged, const QString& into, const QString& database)
{
    const QFileInfo attachment(QDir::cleanPath(into));
    const QString project = attachment.absolutePath();
    const auto same = [](const QString& a, const QString& b) {
        return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    };
    return QFileInfo(staged).fileName().startsWith(kStagedPrefix) && same(QFileInfo(staged).absolutePath(), into)
           && same(QFileInfo(project).absolutePath(), ProjectsFolder()) && same(into, AttachmentFolderIn(project))
           && same(database, DatabaseFileIn(project)) && LinkedPartOf(staged).isEmpty()
           && LinkedPartOf(database).isEmpty();
}

// The files a note's staging folder holds, counted without looking at each.
int stagedFileCount(const QString& staged)
{
    DIR* dir = ::opendir(QFile::encodeName(staged).constData());
    if (!dir)
        return 0;
    int n = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_type != DT_DIR)
            ++n;
    ::closedir(dir);
    return n;
}

std::function<void(int)>& settleStepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// The files settled so far, told to the start's box.
struct FileTally {
    const std::function<void(int, int)>& progress;
    int done = 0;
    int total = 0;
    void step()
    {
        ++done;
        if (progress)
            progress(done, total);
        if (settleStepHook())
            settleStepHook()(done);
    }
};

// Staged files whose rows were never committed: gone, one at a time so that
// each is counted.
void removeStagedFiles(const QString& staged, FileTally& tally)
{
    for (const QFileInfo& f : sortedEntries(staged, QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::remove(f.filePath());
        tally.step();
    }
    removeRecursive(staged);
}

bool isOwnStagedNote(const QHash<QString, QString>& note)
{
    return isOwnStaging(note.value(QStringLiteral("staged")), note.value(QStringLiteral("into")),
                        note.value(QStringLiteral("database")));
}

// False when the database cannot tell now: the note and its files stay.
bool settleStaged(const QHash<QString, QString>& note, FileTally& tally)
{
    const QString staged = note.value(QStringLiteral("staged"));
    const QString into = note.value(QStringLiteral("into"));
    const QString database = note.value(QStringLiteral("database"));
    // A note that does not describe our own staging folder is not acted on.
    if (!isOwnStagedNote(note))
        return true;
    if (!QFileInfo(staged).isDir())
        return true; // nothing staged, or already settled
    if (!QFileInfo::exists(database)) {
        removeStagedFiles(staged, tally); // the project is gone with the rows
        return true;
    }
    // Read-write: a hot journal of the killed job is rolled back first.
    Database db;
    if (!db.open(database, Database::Mode::ReadWrite))
        return false;
    bool ok = false;
    const qint64 rows = db.scalar(QStringLiteral("SELECT count(*) FROM tblCategory WHERE ClassID = ?"),
                                  {note.value(QStringLiteral("code"))}, &ok)
                            .toLongLong();
    db.close();
    if (!ok)
        return false;
    if (rows > note.value(QStringLiteral("before")).toLongLong())
        MoveStagedFiles(staged, into, {}, [&tally] { tally.step(); });
    else
        removeStagedFiles(staged, tally);
    return true;
}

} // namespace

std::unique_ptr<WorkJournal> WorkJournal::forPartialFile(const QString& partial)
{
    std::unique_ptr<WorkJournal> j(new WorkJournal);
    j->write(line("partial", QFileInfo(partial).absoluteFilePath()));
    return j;
}

std::unique_ptr<WorkJournal> WorkJournal::forStagedFiles(const QString& database, const QString& code, qint64 rowsBefore,
                                                         const QString& staged, const QString& into)
{
    std::unique_ptr<WorkJournal> j(new WorkJournal);
    j->write(line("database", QFileInfo(database).absoluteFilePath()) + line("code", code)
             + line("before", QString::number(rowsBefore)) + line("staged", QFileInfo(staged).absoluteFilePath())
             + line("into", QFileInfo(into).absoluteFilePath()));
    return j;
}

std::unique_ptr<WorkJournal> WorkJournal::forBatchImport(const QString& database, const QString& code,
                                                         qint64 recordsBefore, const QString& folder)
{
    std::unique_ptr<WorkJournal> j(new WorkJournal);
    j->write(line("import", QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
             + line("database", QFileInfo(database).absoluteFilePath()) + line("code", code)
             + line("before", QString::number(recordsBefore)));
    return j;
}

std::unique_ptr<WorkJournal> WorkJournal::forKeptEdit(const QString& page, const QString& title)
{
    std::unique_ptr<WorkJournal> j(new WorkJournal);
    j->write(line("edit", QFileInfo(page).absoluteFilePath()) + line("title", QString(title).simplified()));
    return j;
}

std::unique_ptr<WorkJournal> WorkJournal::forStagingFolder(const QString& folder)
{
    std::unique_ptr<WorkJournal> j(new WorkJournal);
    j->write(line("staging", QDir::cleanPath(QFileInfo(folder).absoluteFilePath())));
    return j;
}

bool WorkJournal::write(const QByteArray& text)
{
    const auto folder = MakeJobFolder(QStringLiteral("journal"));
    if (!folder->isValid()) {
        m_error = SystemReasonText(folder->errorString());
        return false;
    }
    // Flushed before the job changes anything: a kill right after finds it.
    if (!atomicWrite(QDir(folder->path()).filePath(kNoteName), text, &m_error))
        return false;
    folder->setAutoRemove(false);
    m_path = folder->path();
    return true;
}

WorkJournal::~WorkJournal()
{
    if (!m_path.isEmpty())
        removeRecursive(m_path);
}

namespace {
std::function<void(const QString&)>& moveStagedHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

void setMoveStagedHook(std::function<void(const QString& name)> hook)
{
    moveStagedHook() = std::move(hook);
}

void setSettleStepHook(std::function<void(int done)> hook)
{
    settleStepHook() = std::move(hook);
}

QStringList MoveStagedFiles(const QString& staged, const QString& into, const QString& replacedTo,
                            const std::function<void()>& moved)
{
    QStringList notMoved;
    for (const QFileInfo& f : sortedEntries(staged, QDir::Files | QDir::Hidden | QDir::System)) {
        if (f.isSymLink()) {
            if (moved)
                moved(); // done with: a link is never moved in
            continue;
        }
        const QString target = QDir(into).filePath(f.fileName());
        const QByteArray to = QFile::encodeName(target);
        // The file replaced, set aside: only a plain file, else it is replaced in place.
        QByteArray aside;
        // One lstat: a re-import replaces every file, and each look costs a call.
        struct stat st;
        if (!replacedTo.isEmpty() && ::lstat(to.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            aside = QFile::encodeName(QDir(replacedTo).filePath(f.fileName()));
            if (::rename(to.constData(), aside.constData()) != 0)
                aside.clear();
            else if (moveStagedHook())
                moveStagedHook()(f.fileName());
        }
        // rename() replaces a file of the same name in one step.
        if (::rename(QFile::encodeName(f.filePath()).constData(), to.constData()) != 0) {
            if (!aside.isEmpty())
                ::rename(aside.constData(), to.constData());
            notMoved << f.fileName();
        }
        if (moved)
            moved();
    }
    if (notMoved.isEmpty())
        removeRecursive(staged);
    return notMoved;
}

QString CutImportText(const QString& database, const QString& code, qint64 recordsBefore, const QString& folder)
{
    Database db;
    if (!LinkedPartOf(database).isEmpty() || !QFileInfo(database).isFile()
        || !db.open(database, Database::Mode::ReadOnly))
        return {};
    bool ok = false;
    const qint64 records = db.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID = ?"), {code}, &ok)
                               .toLongLong();
    const QString category = db.scalar(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = ?"), {code})
                                 .toString();
    if (!ok)
        return {};
    const QString project = QFileInfo(QFileInfo(database).absolutePath()).absolutePath();
    const qint64 kept = qMax<qint64>(0, records - recordsBefore);
    // Nothing kept: nothing to go on from or to remove.
    if (kept == 0)
        return {};
    return QStringLiteral("文件夹“%1”的批量导入没有完成：").arg(QDir::toNativeSeparators(folder))
           + QStringLiteral("已导入的 %1 个文件保存在项目“%2”的分类“%3”中。\n可以在该分类中查看或删除它们，"
                            "再次导入同一文件夹会另建一个分类。")
                 .arg(kept)
                 .arg(QFileInfo(project).fileName(), category.isEmpty() ? code : category);
}

void SettleWorkJournals(QStringList* later, QStringList* told, const std::function<void(int, int)>& progress)
{
    const QFileInfo area(WorkArea());
    if (area.isSymLink() || !area.isDir())
        return;
    QList<QFileInfo> notes;
    for (const QFileInfo& job : sortedEntries(area.filePath(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!job.isSymLink() && QFileInfo(QDir(job.filePath()).filePath(kNoteName)).isFile())
            notes << job;
    // The files are the work: a killed import may have staged a great many.
    QList<QHash<QString, QString>> read;
    FileTally tally{progress};
    for (const QFileInfo& job : std::as_const(notes)) {
        read << readNote(QDir(job.filePath()).filePath(kNoteName));
        if (read.last().contains(QStringLiteral("staged")) && isOwnStagedNote(read.last()))
            tally.total += stagedFileCount(read.last().value(QStringLiteral("staged")));
    }
    if (progress)
        progress(0, tally.total);
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QFileInfo& job = notes[i];
        const QHash<QString, QString>& note = read[i];
        bool settled = true;
        if (note.contains(QStringLiteral("partial"))) {
            removePartial(note.value(QStringLiteral("partial")));
        } else if (note.contains(QStringLiteral("staging"))) {
            const QString staging = note.value(QStringLiteral("staging"));
            if (!later) {
                RemoveStagingFolder(staging, IsPublicationStagingName);
            } else {
                // The note's folder after the staging one: a kill before
                // that finds the note again.
                if (IsRemovableStagingFolder(staging, IsPublicationStagingName))
                    *later << QDir::cleanPath(staging);
                *later << job.filePath();
                continue;
            }
        } else if (note.contains(QStringLiteral("import"))) {
            const QString text = CutImportText(note.value(QStringLiteral("database")), note.value(QStringLiteral("code")),
                                               note.value(QStringLiteral("before")).toLongLong(),
                                               note.value(QStringLiteral("import")));
            if (told && !text.isEmpty())
                *told << text;
        } else if (note.contains(QStringLiteral("staged"))) {
            settled = settleStaged(note, tally);
        } else if (note.contains(QStringLiteral("edit"))) {
            const QString page = note.value(QStringLiteral("edit"));
            if (told && QFileInfo(page).isFile())
                *told << KeptEditText(note.value(QStringLiteral("title")), page);
        }
        if (settled)
            removeRecursive(job.filePath());
    }
}

} // namespace vnk
