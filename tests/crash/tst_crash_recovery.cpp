// A long write killed in the middle (SIGKILL of a real process running the
// job) never locks the project away: the next start opens it in its last
// committed state, whole, with nothing of the job left behind.
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "TestWait.h"
#include "app/mainwindow/frmMain.h"
#include "common/SingleInstance.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/WorkJournal.h"
#include "core/startup/frmSplash.h"
#include "exchange/PackageExport.h"
#include "platform/zip/ZipReader.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "publish/DiskFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSet>
#include <QtTest>
#include <atomic>
#include <memory>

#include <csignal>

using namespace vnk;

namespace {

const QString kProject = QStringLiteral("P");
const int kRecords = 400;   // in category 01 and its child
const int kBinRecords = 30; // in the recycle bin, each with a stored picture
const int kDocuments = 400; // for the batch import
const int kPackageFiles = 300; // attachments of category 01 that only the package carries
const QString kBackup = QStringLiteral("2024-01-01.bak");

// How the test reaches the middle of a job.
enum class Moment {
    Stall,  // a reader holds the database: the job's commit waits, its journal stands
    Pause,  // the job's own progress report stops it (percent or record number)
    Batch,  // a batch import: after some groups are committed, as Stall
    Timed,  // killed a given time after it began, wherever it is then
};

struct Job {
    QString op;
    QString arg;
    Moment moment;
    int pauseAt = -1; // for Pause; the milliseconds for Timed
};

Job jobNamed(const QString& op, const QString& home)
{
    if (op == QLatin1String("import"))
        return {op, home + QStringLiteral("/package.zip"), Moment::Pause, 300};
    // The import while it sets the package's files beside the project's,
    // and once its rows are committed; the export while XMLDB.XML goes in.
    if (op == QLatin1String("import-staging"))
        return {QStringLiteral("import"), home + QStringLiteral("/package.zip"), Moment::Pause, 100000 + kPackageFiles / 2};
    if (op == QLatin1String("import-committed"))
        return {QStringLiteral("import"), home + QStringLiteral("/package.zip"), Moment::Pause, 200000};
    // Into a project that still has the package's files: between setting
    // the first one aside and putting the new one in its place.
    if (op == QLatin1String("import-replacing"))
        return {QStringLiteral("import"), home + QStringLiteral("/package.zip"), Moment::Pause, 300000};
    if (op == QLatin1String("export-zip"))
        return {QStringLiteral("export"), home + QStringLiteral("/exported"), Moment::Pause, 1};
    if (op == QLatin1String("batch"))
        return {op, home + QStringLiteral("/documents"), Moment::Batch};
    if (op == QLatin1String("backup"))
        return {op, {}, Moment::Pause, 60}; // the copy after the compaction
    if (op == QLatin1String("compact"))
        return {op, {}, Moment::Pause, 0};
    if (op == QLatin1String("restore"))
        return {op, kBackup, Moment::Pause, 10};
    return {op, {}, Moment::Stall};
}

QString databaseFile()
{
    return ProjectDatabaseFile(kProject);
}

// The project of every round: categories 01, 0101, 02; records with large
// contents; a recycle bin whose records name stored pictures; a backup of
// an earlier state; a package of category 01; a folder of text documents.
void makeFixture(TestHome& home)
{
    home.createProject(kProject);
    {
        Database db;
        QVERIFY(db.open(databaseFile()));
        Transaction t(db);
        db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES ('01', '顶层'), ('0101', '子类'), "
                                  "('02', '目标')"));
        for (int i = 0; i < kRecords; ++i)
            QVERIFY(db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeCreate, TimeEdit) "
                                              "VALUES (?, ?, ?, ?, '2024-01-01 10:00:00', '2024-01-01 10:00:00')"),
                               {QStringLiteral("2024010100%1").arg(i, 7, 10, QLatin1Char('0')),
                                i % 2 ? QStringLiteral("0101") : QStringLiteral("01"), QStringLiteral("记录 %1").arg(i),
                                QStringLiteral("<p>正文 content %1 </p>").arg(i).repeated(600)}));
        // A record of category 02 with many attachment rows: enough rows for
        // the compaction to report its progress on the way.
        QVERIFY(db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title) VALUES ('20240103000000001', '02', '附件多')")));
        QVERIFY(db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                          "INSERT INTO tblAttachment (ForeignKey, FileName, FileTitle) SELECT ?, "
                                          "printf('20240103%09d.txt', i), printf('文件 %d', i) FROM n"),
                           {db.lastInsertId()}));
        QVERIFY(t.commit());
    }
    QVERIFY(Database::backupFile(databaseFile(), DatabaseFolderWithSlash(kProject) + kBackup));
    {
        Database db;
        QVERIFY(db.open(databaseFile()));
        Transaction t(db);
        for (int i = 0; i < kBinRecords; ++i) {
            const QString picture = QStringLiteral("2024020200%1.png").arg(i, 7, 10, QLatin1Char('0'));
            QVERIFY(db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content) VALUES (?, '99', ?, ?)"),
                               {QStringLiteral("2024020100%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("废 %1").arg(i),
                                QStringLiteral("<img src=\"%1\">").arg(picture)}));
            QFile f(ProjectAttachmentFolder(kProject) + QLatin1Char('/') + picture);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("png");
        }
        // Files of category 01 records that the package carries and the
        // project then loses: an import brings them back with their rows.
        for (int i = 0; i < kPackageFiles; ++i) {
            const QString name = QStringLiteral("2024030400%1.txt").arg(i, 7, 10, QLatin1Char('0'));
            QVERIFY(db.execute(QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName, FileTitle) VALUES (?, ?, ?)"),
                               {QStringLiteral("2024010100%1").arg(2 * (i % (kRecords / 2)), 7, 10, QLatin1Char('0')), name,
                                name}));
            QFile f(ProjectAttachmentFolder(kProject) + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("attachment ").repeated(100));
        }
        QVERIFY(t.commit());
        ExportJob job;
        job.attachmentFolder = ProjectAttachmentFolder(kProject);
        job.workFolder = home.path() + QStringLiteral("/exportwork");
        job.packagePath = home.path() + QStringLiteral("/package.zip");
        job.selection.code = QStringLiteral("01");
        QCOMPARE(int(ExportXMLDB(db, job).status), int(ExportResult::Ok));
        QVERIFY(db.execute(QStringLiteral("DELETE FROM tblAttachment WHERE substr(FileName, 1, 8) = '20240304'")));
        for (int i = 0; i < kPackageFiles; ++i)
            QVERIFY(QFile::remove(ProjectAttachmentFolder(kProject)
                                  + QStringLiteral("/2024030400%1.txt").arg(i, 7, 10, QLatin1Char('0'))));
    }
    removeRecursive(home.path() + QStringLiteral("/exportwork"));
    QDir().mkpath(home.path() + QStringLiteral("/documents"));
    for (int i = 0; i < kDocuments; ++i) {
        QFile f(home.path() + QStringLiteral("/documents/文档%1.txt").arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("标题 %1\n").arg(i).toUtf8() + QByteArray("text line\n").repeated(300));
    }
}

// What a job may change, as text: records per category, the categories and
// each record's title and content length by key. A batch import's category
// (04) is left out: its rows are counted on their own.
QStringList stateOf(Database& db)
{
    QStringList out;
    for (Recordset rs = db.query(QStringLiteral("SELECT ClassID, count(*) FROM tblMain WHERE ClassID NOT LIKE '04*' "
                                                "GROUP BY ClassID ORDER BY ClassID"));
         !rs.eof(); rs.moveNext())
        out << QStringLiteral("n %1 %2").arg(rs.text(QStringLiteral("ClassID")), rs.field(1).toString());
    for (Recordset rs = db.query(QStringLiteral("SELECT ClassID, Category FROM tblCategory WHERE ClassID NOT LIKE '04*' "
                                                "ORDER BY ClassID"));
         !rs.eof(); rs.moveNext())
        out << QStringLiteral("c %1 %2").arg(rs.text(QStringLiteral("ClassID")), rs.text(QStringLiteral("Category")));
    for (Recordset rs = db.query(QStringLiteral("SELECT IDKey, Title, length(Content) FROM tblMain WHERE ClassID NOT LIKE "
                                                "'03*' AND ClassID NOT LIKE '04*' ORDER BY IDKey"));
         !rs.eof(); rs.moveNext())
        out << QStringLiteral("r %1 %2 %3").arg(rs.text(QStringLiteral("IDKey")), rs.text(QStringLiteral("Title")),
                                                rs.field(2).toString());
    return out;
}

QStringList stateOfFile(const QString& file)
{
    Database db;
    if (!db.open(file, Database::Mode::ReadOnly))
        return {QStringLiteral("unreadable")};
    return stateOf(db);
}

qint64 batchRows(Database& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM tblMain WHERE ClassID LIKE '04*'")).toLongLong();
}

// Stored pictures that a record names but the folder lacks.
QStringList missingFiles(Database& db)
{
    QStringList missing;
    for (Recordset rs = db.query(QStringLiteral("SELECT Content FROM tblMain WHERE ClassID = '99'")); !rs.eof(); rs.moveNext()) {
        const QString content = rs.text(QStringLiteral("Content"));
        const QString name = content.mid(10, content.indexOf(QLatin1Char('"'), 10) - 10);
        if (!QFileInfo::exists(ProjectAttachmentFolder(kProject) + QLatin1Char('/') + name))
            missing << name;
    }
    return missing;
}

// The package's attachment rows whose file is missing, the package's files
// that no row names, and anything hidden in the attachment folder (a staging
// folder): after any kill, the files are there with their rows or not at all.
QStringList packageFileFaults(Database& db)
{
    QStringList faults;
    QSet<QString> named;
    for (Recordset rs = db.query(QStringLiteral("SELECT FileName FROM tblAttachment WHERE substr(FileName, 1, 8) = '20240304'"));
         !rs.eof(); rs.moveNext())
        named.insert(rs.text(QStringLiteral("FileName")));
    const QString folder = ProjectAttachmentFolder(kProject);
    for (const QString& name : std::as_const(named))
        if (!QFileInfo(folder + QLatin1Char('/') + name).isFile())
            faults << QStringLiteral("missing ") + name;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (name.startsWith(QLatin1Char('.')) || (name.startsWith(QLatin1String("20240304")) && !named.contains(name)))
            faults << QStringLiteral("extra ") + name;
    if (!named.isEmpty() && named.size() != kPackageFiles)
        faults << QStringLiteral("%1 rows").arg(named.size());
    return faults;
}

// What an export left in its target folder: nothing, or the whole package.
QStringList exportLeftovers(const QString& home)
{
    QStringList found = QDir(home + QStringLiteral("/exported")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                             | QDir::NoDotAndDotDot);
    if (found == QStringList{QStringLiteral("分类.ZIP")}) {
        QList<ZipEntry> entries;
        if (listZip(home + QStringLiteral("/exported/分类.ZIP"), entries).ok() && entries.size() == 1)
            return {};
    }
    return found;
}

// What a job left beside the database and in the work area.
QStringList leftovers()
{
    QStringList found;
    for (const QString& name : QDir(ProjectDatabaseFolder(kProject)).entryList(QDir::Files | QDir::Hidden))
        if (name != QLatin1String("database.mdb") && name != kBackup)
            found << name;
    for (const QString& name : QDir(WorkArea()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        found << QStringLiteral("work/") + name;
    return found;
}

// The attachment folder against the rows, after a batch import: it holds
// the recycle bin's pictures and exactly the files the rows of the batch
// records name, and every batch record has its file. "" when so.
QString attachmentMismatch(Database& db)
{
    QStringList expected;
    for (int i = 0; i < kBinRecords; ++i)
        expected << QStringLiteral("2024020200%1.png").arg(i, 7, 10, QLatin1Char('0'));
    for (Recordset rs = db.query(QStringLiteral("SELECT a.FileName FROM tblAttachment a JOIN tblMain m ON m.IDKey = a.ForeignKey "
                                                "WHERE m.ClassID LIKE '04*'"));
         !rs.eof(); rs.moveNext())
        expected << rs.field(0).toString();
    expected.sort();
    QStringList found = QDir(ProjectAttachmentFolder(kProject)).entryList(QDir::Files | QDir::Hidden);
    found.sort();
    const qint64 withoutFile = db.scalar(QStringLiteral("SELECT count(*) FROM tblMain m WHERE m.ClassID LIKE '04*' AND NOT "
                                                        "EXISTS (SELECT 1 FROM tblAttachment a WHERE a.ForeignKey = m.IDKey)"))
                                   .toLongLong();
    QString out;
    for (const QString& name : found)
        if (!expected.contains(name))
            out += QStringLiteral(" extra ") + name;
    for (const QString& name : expected)
        if (!found.contains(name))
            out += QStringLiteral(" missing ") + name;
    if (withoutFile > 0)
        out += QStringLiteral(" %1 records without their file").arg(withoutFile);
    return out;
}

struct Round {
    bool killedMid = false; // the job was killed, not ended
    bool journalLeft = false;
    qint64 committed = 0;   // batch documents the job said it committed
    qint64 ms = 0;          // Timed: from the start of the job to its kill or end
    QString output;
};

// Runs `job` in the helper process and kills it with SIGKILL in the middle.
// `hold`: a reader holds the database while the job writes (Stall, Batch),
// so that the kill finds its transaction open; without it the kill comes
// when the job's journal (or job file) first appears, wherever it is then.
// The program's start as the user starts it, on `home`: the start-up
// window, which builds `window` as the main window.
frmSplash* startOn(const TestHome& home, frmMain*& window)
{
    MainWindowHooks hooks;
    hooks.loadMainWindow = [&window](const LoadProgress& progress) {
        window = new frmMain();
        window->setEndProgram([] {});
        window->Form_Load(progress);
    };
    hooks.showMainWindow = [&window] { window->show(); };
    hooks.mainWindow = [&window] { return static_cast<QWidget*>(window); };
    hooks.endProgram = [] {};
    auto* splash = new frmSplash(hooks);
    splash->setInstanceName(home.path() + QStringLiteral("/instance.sock"));
    return splash;
}

Round runAndKill(const TestHome& home, const Job& job, bool hold, int pauseAt)
{
    Round round;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELNOMARK_HOME"), home.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(VNK_JOB_RUNNER), {kProject, job.op, job.arg, QString::number(pauseAt)});
    auto said = [&](const QString& what) {
        round.output += QString::fromUtf8(child.readAllStandardOutput());
        return round.output.contains(what);
    };
    auto ended = [&] { return child.state() == QProcess::NotRunning || said(QStringLiteral("done")); };
    if (!waitUntil([&] { return said(QStringLiteral("ready")) || ended(); }) || !said(QStringLiteral("ready"))) {
        child.kill();
        child.waitForFinished(-1);
        return round;
    }
    const QString journal = databaseFile() + QStringLiteral("-journal");
    Database reader;
    auto holdDatabase = [&] {
        reader.open(databaseFile(), Database::Mode::ReadOnly);
        reader.begin();
        reader.scalar(QStringLiteral("SELECT count(*) FROM tblMain"));
    };
    if (hold && job.moment == Moment::Stall)
        holdDatabase();
    child.write("go\n");
    if (job.moment == Moment::Pause && pauseAt >= 0) {
        waitUntil([&] { return said(QStringLiteral("paused")) || ended(); });
    } else if (job.moment == Moment::Timed) {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return clock.elapsed() >= job.pauseAt || ended(); }, 600000);
        round.ms = clock.elapsed();
    } else {
        if (job.moment == Moment::Batch) {
            waitUntil([&] { return said(QStringLiteral("committed 40")) || ended(); });
            if (hold)
                holdDatabase();
        }
        // Job files of the manager's jobs, or the database's journal.
        const QString folder = ProjectDatabaseFolder(kProject) + QLatin1Char('/');
        waitUntil([&] {
            return QFileInfo::exists(journal) || QFileInfo::exists(folder + QStringLiteral("database.mdb.compact"))
                   || QFileInfo::exists(folder + QStringLiteral("database.mdb.restore")) || ended();
        });
    }
    child.kill();
    child.waitForFinished(-1);
    said(QString());
    round.journalLeft = QFileInfo::exists(journal);
    reader.close();
    round.killedMid = child.exitStatus() == QProcess::CrashExit && !round.output.contains(QStringLiteral("done"));
    for (const QString& line : round.output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("committed ")))
            round.committed = std::max(round.committed, line.mid(10).toLongLong());
    return round;
}

// The program's own start and open of the project after a kill.
bool startAndOpen()
{
    ResetRunState();
    SetDefaultConfig();
    SysSettings.LastProject = kProject;
    DBPath = DatabaseFolderWithSlash(kProject);
    RemoveWorkLeftovers();
    return Load_DB();
}

// A fresh copy of the fixture's data folder for one round.
void copyFixture(const QString& from, const QString& to)
{
    QVERIFY(copyRecursive(from + QStringLiteral("/PROJECTS"), to + QStringLiteral("/PROJECTS")));
    QFile::copy(from + QStringLiteral("/package.zip"), to + QStringLiteral("/package.zip"));
    QVERIFY(copyRecursive(from + QStringLiteral("/documents"), to + QStringLiteral("/documents")));
    QVERIFY(QDir().mkpath(to + QStringLiteral("/exported")));
}

// Attachments added to one record of the fixture: three files, two of them
// large enough that a kill finds the copy running.
const QString kAttachRecord = QStringLiteral("20240101000000000");
const QStringList kAttachFiles = {QStringLiteral("big1.bin"), QStringLiteral("small.txt"), QStringLiteral("big2.bin")};

QByteArray attachBytes(const QString& name)
{
    if (name == QLatin1String("small.txt"))
        return QByteArrayLiteral("small!");
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131 + name.size()) & 0xff);
    return block.repeated(name == QLatin1String("big1.bin") ? 80 : 40);
}

// The source files, made once in the fixture's folder and only read.
QString attachSources(const QString& fixture)
{
    QStringList paths;
    QDir().mkpath(fixture + QStringLiteral("/attach"));
    for (const QString& name : kAttachFiles) {
        const QString path = fixture + QStringLiteral("/attach/") + name;
        if (!QFileInfo::exists(path)) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(attachBytes(name));
        }
        paths << path;
    }
    return paths.join(QLatin1Char('|'));
}

// What the attachment folder holds against the rows of the record: rows
// whose stored file is missing or not the whole source, and files that
// neither a row nor the fixture's pictures name (a half copy, a part).
QStringList attachmentFaults(Database& db)
{
    QStringList faults;
    QSet<QString> named;
    for (int i = 0; i < kBinRecords; ++i)
        named << QStringLiteral("2024020200%1.png").arg(i, 7, 10, QLatin1Char('0'));
    const QString folder = ProjectAttachmentFolder(kProject) + QLatin1Char('/');
    for (Recordset rs = db.query(QStringLiteral("SELECT FileName, FileTitle FROM tblAttachment WHERE ForeignKey = ?"),
                                 {kAttachRecord});
         !rs.eof(); rs.moveNext()) {
        const QString name = rs.field(0).toString();
        named << name;
        QFile f(folder + name);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != attachBytes(rs.field(1).toString()))
            faults << QStringLiteral("row without its whole file: ") + name;
    }
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!named.contains(name))
            faults << QStringLiteral("file without a row: ") + name;
    return faults;
}

int attachmentRows(Database& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM tblAttachment WHERE ForeignKey = ?"), {kAttachRecord}).toInt();
}

// Bytes in the attachment folder, hidden parts too.
qint64 attachmentBytes()
{
    qint64 bytes = 0;
    for (const QFileInfo& entry : QDir(ProjectAttachmentFolder(kProject)).entryInfoList(QDir::Files | QDir::Hidden))
        bytes += entry.size();
    return bytes;
}

// The next start's open of the project, as the kill loop does it.
bool openAsTheNextStart()
{
    ResetRunState();
    SetDefaultConfig();
    SysSettings.LastProject = kProject;
    DBPath = DatabaseFolderWithSlash(kProject);
    RemoveWorkLeftovers();
    return Load_DB();
}

// Runs the attachment add in the helper process and kills it once the
// attachment folder holds `bytes` more than the fixture's (parts and stored
// files alike), or once it paused at `pauseAt`.
Round runAttachAndKill(const TestHome& home, const QString& sources, int pauseAt, qint64 bytes)
{
    Round round;
    const qint64 before = attachmentBytes();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELNOMARK_HOME"), home.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(VNK_JOB_RUNNER), {kProject, QStringLiteral("attach"), sources, QString::number(pauseAt)});
    auto said = [&](const QString& what) {
        round.output += QString::fromUtf8(child.readAllStandardOutput());
        return round.output.contains(what);
    };
    auto ended = [&] { return child.state() == QProcess::NotRunning || said(QStringLiteral("done")); };
    if (waitUntil([&] { return said(QStringLiteral("ready")) || ended(); }) && said(QStringLiteral("ready"))) {
        child.write("go\n");
        if (pauseAt > 0)
            waitUntil([&] { return said(QStringLiteral("paused")) || ended(); });
        else
            waitUntil([&] { return attachmentBytes() >= before + bytes || ended(); });
    }
    child.kill();
    child.waitForFinished(-1);
    said(QString());
    round.killedMid = child.exitStatus() == QProcess::CrashExit && !round.output.contains(QStringLiteral("done"));
    return round;
}

const QStringList kOps = {QStringLiteral("move"),  QStringLiteral("deltree"), QStringLiteral("emptybin"),
                          QStringLiteral("import"), QStringLiteral("batch"),  QStringLiteral("backup"),
                          QStringLiteral("compact"), QStringLiteral("restore")};
// The moments where files and rows must go together.
const QStringList kFileMoments = {QStringLiteral("import-staging"), QStringLiteral("import-committed"),
                                  QStringLiteral("import-replacing"), QStringLiteral("export-zip")};

} // namespace

class TestCrashRecovery : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> m_fixture;
    QStringList m_before;
    QMap<QString, QStringList> m_after; // each job's state when it ends

    QString fixture() const { return m_fixture->path(); }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<TestHome>();
        makeFixture(*m_fixture);
        m_before = stateOfFile(databaseFile());
        QVERIFY(m_before.size() > kRecords);
        // Each job once to its end: the state a kill may also leave.
        for (const QString& op : kOps) {
            TestHome home;
            copyFixture(fixture(), home.path());
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VELNOMARK_HOME"), home.path());
            child.setProcessEnvironment(env);
            const Job job = jobNamed(op, home.path());
            child.start(QStringLiteral(VNK_JOB_RUNNER), {kProject, job.op, job.arg, QStringLiteral("-1")});
            child.write("go\n");
            QVERIFY(child.waitForFinished(-1));
            QVERIFY2(child.readAllStandardOutput().contains("done OK"), qPrintable(op));
            m_after.insert(op, stateOfFile(databaseFile()));
            if (op == QLatin1String("batch")) {
                Database db;
                QVERIFY(db.open(databaseFile(), Database::Mode::ReadOnly));
                QCOMPARE(batchRows(db), qint64(kDocuments));
            } else {
                QVERIFY2(m_after.value(op) != m_before || op == QLatin1String("backup") || op == QLatin1String("compact"),
                         qPrintable(op));
            }
        }
    }

    void cleanupTestCase()
    {
        m_fixture.reset();
    }

    // Each job killed in its middle; then the program starts as the user
    // starts it and shows the project as it was last committed.
    void killedJobThenStart_data()
    {
        QTest::addColumn<QString>("op");
        for (const QString& op : kOps + kFileMoments)
            QTest::newRow(qPrintable(op)) << op;
    }

    void killedJobThenStart()
    {
        QFETCH(QString, op);
        TestHome home;
        copyFixture(fixture(), home.path());
        const Job job = jobNamed(op, home.path());
        // The package's files as an older copy of them, each to be replaced.
        const QString packageFile = ProjectAttachmentFolder(kProject) + QStringLiteral("/2024030400%1.txt");
        if (op == QLatin1String("import-replacing"))
            for (int i = 0; i < kPackageFiles; ++i)
                testfiles::writeFile(packageFile.arg(i, 7, 10, QLatin1Char('0')), "older copy");
        const Round round = runAndKill(home, job, true, job.pauseAt);
        QVERIFY2(round.killedMid, qPrintable(round.output));
        // The state that used to lock the project away.
        if (job.moment != Moment::Pause)
            QVERIFY(round.journalLeft);

        MessageBoxes boxes;
        frmMain* window = nullptr;
        auto* splash = startOn(home, window);
        QCOMPARE(splash->startUp(), frmSplash::Ready);
        SingleInstance* lock = splash->instanceLock();
        QPointer<frmSplash> splashAlive(splash); // it goes by itself after the login
        QVERIFY(splash->Command1->isVisible());
        QTest::mouseClick(splash->Command1, Qt::LeftButton, {}, splash->Command1->rect().center());
        QVERIFY(waitUntil([&] { return window && window->isVisible(); }));

        QVERIFY2(CurrentDB.isOpen(), qPrintable(LoadDbError()));
        if (op == QLatin1String("batch")) {
            // Told once, at this start: the folder, what was kept and where.
            QCOMPARE(boxes.prompts().size(), 1);
            const QString told = boxes.prompts().first();
            for (const QString& part : {QDir::toNativeSeparators(home.path() + QStringLiteral("/documents")),
                                        QStringLiteral("已导入的 %1 个文件").arg(batchRows(CurrentDB)),
                                        QStringLiteral("分类“documents”")})
                QVERIFY2(told.contains(part), qPrintable(told + QStringLiteral(" / ") + part));
        } else {
            QCOMPARE(boxes.prompts(), QStringList());
        }
        QCOMPARE(window->windowTitle(), ProjectCaption(kProject));
        QCOMPARE(CurrentDB.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QStringList state = stateOf(CurrentDB);
        if (op == QLatin1String("batch")) {
            QCOMPARE(state, m_before);
            QVERIFY2(batchRows(CurrentDB) >= round.committed && round.committed >= 40, qPrintable(round.output));
        } else if (op == QLatin1String("import-committed") || op == QLatin1String("import-replacing")) {
            // Killed after its commit: the whole import, every file the package's.
            QCOMPARE(state, m_after.value(QStringLiteral("import")));
            for (int i = 0; i < kPackageFiles; ++i)
                QCOMPARE(testfiles::readFile(packageFile.arg(i, 7, 10, QLatin1Char('0'))), QByteArray("attachment ").repeated(100));
        } else {
            // Killed before its commit: the state before the job, row for row.
            QCOMPARE(state, m_before);
        }
        QCOMPARE(missingFiles(CurrentDB), QStringList());
        QCOMPARE(leftovers(), QStringList());
        // The package's files with their rows, or neither; no part of a package.
        QCOMPARE(packageFileFaults(CurrentDB), QStringList());
        QCOMPARE(exportLeftovers(home.path()), QStringList());

        delete window;
        delete splashAlive.data();
        delete lock;
        CloseAllDB();
    }

    // The start after a killed batch import tells what was kept in a box
    // that takes Return: the wait box of the settling, over by then, never
    // comes up over it later.
    void killedBatchImportToldInFrontOfNothing()
    {
        TestHome home;
        copyFixture(fixture(), home.path());
        const Job job = jobNamed(QStringLiteral("batch"), home.path());
        const Round round = runAndKill(home, job, true, job.pauseAt);
        QVERIFY2(round.killedMid, qPrintable(round.output));

        frmMain* window = nullptr;
        auto* splash = startOn(home, window);
        const QString cut = QStringLiteral("的批量导入没有完成");
        QString told;
        bool boxOverMessage = false, answered = false;
        QElapsedTimer shown;
        QTimer script;
        connect(&script, &QTimer::timeout, this, [&] {
            QMessageBox* message = nullptr;
            QProgressDialog* wait = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains(cut))
                    message = box;
                if (w->objectName() == QLatin1String("frmLeftovers"))
                    wait = qobject_cast<QProgressDialog*>(w);
            }
            if (!message)
                return;
            if (told.isEmpty()) {
                told = message->text();
                shown.start();
            }
            // The wait box shown, or still to show itself (its own show
            // timer running), while the message stands.
            bool armed = false;
            for (QTimer* t : wait ? wait->findChildren<QTimer*>(Qt::FindDirectChildrenOnly) : QList<QTimer*>())
                armed = armed || t->isActive();
            boxOverMessage = boxOverMessage || (wait && (wait->isVisible() || armed));
            QWidget* focus = QApplication::focusWidget();
            if (!boxOverMessage && focus && focus->window() == message) {
                answered = true;
                QTest::keyClick(focus, Qt::Key_Return);
            } else if (shown.elapsed() > 60000) { // never answerable: closed, and said below
                message->done(0);
            }
        });
        script.start(20);
        QCOMPARE(splash->startUp(), frmSplash::Ready);
        script.stop();
        SingleInstance* lock = splash->instanceLock();
        QVERIFY2(told.contains(QDir::toNativeSeparators(home.path() + QStringLiteral("/documents"))), qPrintable(told));
        QVERIFY(!boxOverMessage);
        QVERIFY(answered);
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<QProgressDialog*>(w) && w->isVisible()));
        delete window;
        delete splash;
        delete lock;
        CloseAllDB();
    }

    // The start after an import killed with its files staged (its rows
    // committed, or not yet) counts those files in its box as it moves them
    // in or removes them: the count stands still where the settling is held
    // and reads all of them at its end.
    void killedImportCountedAtStart_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("committed") << QStringLiteral("import-committed");
        QTest::newRow("staging") << QStringLiteral("import-staging");
    }

    void killedImportCountedAtStart()
    {
        QFETCH(QString, op);
        TestHome home;
        copyFixture(fixture(), home.path());
        const Job job = jobNamed(op, home.path());
        const Round round = runAndKill(home, job, true, job.pauseAt);
        QVERIFY2(round.killedMid, qPrintable(round.output));
        const QString attachments = ProjectAttachmentFolder(kProject);
        const QFileInfoList staged = QDir(attachments).entryInfoList({QStringLiteral(".import-*")},
                                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(staged.size(), 1);
        const int total = int(QDir(staged.first().filePath()).entryList(QDir::Files | QDir::Hidden).size());
        QVERIFY2(total >= 100, qPrintable(QString::number(total)));
        const auto counted = [total](int done) {
            return QStringLiteral("正在处理上次未正常结束的作业（已处理 %1 / %2 个文件），请稍候……").arg(done).arg(total);
        };

        // Held at its first file, half-way and at its last, until the box
        // shows the count it stands at.
        std::atomic_int heldAt{0};
        QSemaphore shown;
        setSettleStepHook([&](int done) {
            if (done != 1 && done != total / 2 && done != total)
                return;
            heldAt = done;
            shown.tryAcquire(1, 120000);
            heldAt = 0;
        });
        QStringList seen;
        int released = 0;
        QPointer<QProgressDialog> box;
        QTimer script;
        connect(&script, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmLeftovers"))
                    box = qobject_cast<QProgressDialog*>(w);
            const int at = heldAt;
            if (!box || !box->isVisible() || at == 0 || at == released || box->labelText() != counted(at))
                return;
            seen << box->labelText();
            released = at;
            shown.release();
        });
        script.start(20);
        frmMain* window = nullptr;
        auto* splash = startOn(home, window);
        QCOMPARE(splash->startUp(), frmSplash::Ready);
        script.stop();
        setSettleStepHook({});
        SingleInstance* lock = splash->instanceLock();
        QCOMPARE(seen, QStringList({counted(1), counted(total / 2), counted(total)}));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<QProgressDialog*>(w) && w->isVisible()));
        QVERIFY(!QFileInfo::exists(staged.first().filePath()));
        delete window;
        delete splash;
        delete lock;
        CloseAllDB();
    }

    // The program ended by SIGTERM (a logout, `kill`), where no box can be
    // answered: idle, with typing not saved in the editor (and with 退出's
    // question about it standing), and in the middle of an import. It ends by itself with status 0, its database closed
    // whole and as last committed, its work folders gone; the typing is kept
    // in a page of its own, which the next start names, the record as stored.
    void endedBySigterm_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("idle") << QStringLiteral("idle");
        QTest::newRow("typing") << QStringLiteral("typing");
        QTest::newRow("asked") << QStringLiteral("asked");
        QTest::newRow("import") << QStringLiteral("import");
    }

    void endedBySigterm()
    {
        QFETCH(QString, state);
        TestHome home;
        copyFixture(fixture(), home.path());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELNOMARK_HOME"), home.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(VNK_PROGRAM_RUNNER), {state, home.path() + QStringLiteral("/package.zip")});
        QString output;
        QVERIFY2(waitUntil([&] {
                     output += QString::fromUtf8(program.readAllStandardOutput());
                     return output.contains(QStringLiteral("ready")) || output.contains(QStringLiteral("failed"))
                            || program.state() == QProcess::NotRunning;
                 }),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("ready")), qPrintable(output));
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        QVERIFY(waitUntil([&] { return program.state() == QProcess::NotRunning; }));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // Closed whole: no journal beside it, the rows as last committed.
        QCOMPARE(stateOfFile(databaseFile()), m_before);
        {
            Database db;
            QVERIFY(db.open(databaseFile(), Database::Mode::ReadOnly));
            QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        }
        const QStringList left = leftovers();
        const QDir kept(ProjectFolder(kProject) + QStringLiteral("/未保存的修改"));
        const QStringList pages = kept.entryList({QStringLiteral("*.htm")}, QDir::Files);
        const bool typed = state == QLatin1String("typing") || state == QLatin1String("asked");
        if (typed) {
            // Only the note that names the page for the next start.
            QCOMPARE(left.size(), 1);
            QVERIFY2(QFileInfo::exists(WorkArea() + QLatin1Char('/') + left.first().mid(5) + QStringLiteral("/note")),
                     qPrintable(left.join(QLatin1Char(' '))));
            QCOMPARE(pages.size(), 1);
            QVERIFY(testfiles::readFile(kept.filePath(pages.first())).contains("SIGTERM 之前输入的文字"));
        } else {
            QCOMPARE(left, QStringList());
            QCOMPARE(pages, QStringList());
        }
        QCOMPARE(QDir(ProjectAttachmentFolder(kProject)).entryList({QStringLiteral(".import-*")},
                                                                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());

        // The next start: the page named once, nothing else said.
        MessageBoxes boxes;
        frmMain* window = nullptr;
        auto* splash = startOn(home, window);
        QCOMPARE(splash->startUp(), frmSplash::Ready);
        SingleInstance* lock = splash->instanceLock();
        if (typed) {
            QCOMPARE(boxes.prompts().size(), 1);
            QVERIFY2(boxes.prompts().first().contains(QDir::toNativeSeparators(kept.filePath(pages.first()))),
                     qPrintable(boxes.prompts().first()));
        } else {
            QCOMPARE(boxes.prompts(), QStringList());
        }
        QCOMPARE(leftovers(), QStringList());
        delete window;
        delete splash;
        delete lock;
        CloseAllDB();
    }

    // The batch import keeping each document as an attachment, killed at
    // every step of a document (its copy made, its rows written, its group
    // committed and the copies not yet named) and at a moment of chance:
    // the next start leaves the attachment folder holding exactly the
    // files the committed rows name, and every committed record its file.
    void killedBatchImportKeepsFilesOwned()
    {
        const int rounds = qEnvironmentVariableIntValue("VNK_CRASH_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("VNK_CRASH_ROUNDS")
                               : 12;
        int killed = 0, mismatched = 0, paused = 0, pausedKilled = 0;
        qint64 rowsSeen = 0;
        QStringList faults;
        for (int i = 0; i < rounds; ++i) {
            TestHome home;
            copyFixture(fixture(), home.path());
            Job job = jobNamed(QStringLiteral("batch"), home.path());
            const int step = i % 4; // 3: no pause, killed when a group is about to commit
            int pauseAt = -1;
            if (step < 3) {
                job.moment = Moment::Pause;
                pauseAt = int(QRandomGenerator::global()->bounded(kDocuments)) * 10 + step;
            }
            const Round round = runAndKill(home, job, QRandomGenerator::global()->bounded(2) == 0, pauseAt);
            killed += round.killedMid ? 1 : 0;
            paused += pauseAt >= 0 ? 1 : 0;
            pausedKilled += pauseAt >= 0 && round.killedMid && round.output.contains(QStringLiteral("paused")) ? 1 : 0;
            ResetRunState();
            SetDefaultConfig();
            SysSettings.LastProject = kProject;
            DBPath = DatabaseFolderWithSlash(kProject);
            RemoveWorkLeftovers();
            QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
            const QString mismatch = attachmentMismatch(CurrentDB);
            const qint64 rows = batchRows(CurrentDB);
            rowsSeen += rows;
            if (!mismatch.isEmpty() || rows < round.committed || stateOf(CurrentDB) != m_before) {
                ++mismatched;
                faults << QStringLiteral("step %1 at %2, %3 rows:%4").arg(step).arg(pauseAt / 10).arg(rows).arg(mismatch);
            }
            CloseAllDB();
        }
        qInfo("batch import with attachments killed: %d rounds, %d killed in the middle, %lld records kept in all, "
              "%d with files not matching their rows",
              rounds, killed, rowsSeen, mismatched);
        QVERIFY2(mismatched == 0, qPrintable(faults.join(QLatin1Char('\n'))));
        // Each chosen step was reached and killed there.
        QCOMPARE(pausedKilled, paused);
    }

    // An attachment add killed at each of its moments: in the copy, with
    // the copy whole but no row, with the row written but the file not yet
    // renamed. The next open leaves every row with its whole file and no
    // file without a row.
    void killedAttachmentAdd_data()
    {
        QTest::addColumn<int>("pauseAt");
        QTest::addColumn<int>("rows");
        QTest::newRow("in the copy") << 1 << 0;
        QTest::newRow("copied, no row") << 2 << 0;
        QTest::newRow("row, not renamed") << 3 << 1;
    }

    void killedAttachmentAdd()
    {
        QFETCH(int, pauseAt);
        QFETCH(int, rows);
        const QString sources = attachSources(fixture());
        TestHome home;
        copyFixture(fixture(), home.path());
        const Round round = runAttachAndKill(home, sources, pauseAt, 0);
        QVERIFY2(round.killedMid && round.output.contains(QStringLiteral("paused")), qPrintable(round.output));
        // What the kill left: a part under its hidden name, nothing under a stored name.
        const QStringList hidden = QDir(ProjectAttachmentFolder(kProject)).entryList({QStringLiteral(".*.part")},
                                                                                       QDir::Files | QDir::Hidden);
        QCOMPARE(hidden.size(), 1);

        QVERIFY2(openAsTheNextStart(), qPrintable(LoadDbError()));
        QCOMPARE(attachmentRows(CurrentDB), rows);
        QCOMPARE(attachmentFaults(CurrentDB), QStringList());
        QCOMPARE(stateOf(CurrentDB), m_before);
        CloseAllDB();
    }

    // Many adds of three files killed at another moment each: once the
    // folder holds a number of bytes drawn anew each round, anywhere in the
    // three copies (VNK_ATTACH_ROUNDS rounds, 6 unless set).
    void attachmentKillLoop()
    {
        const QString sources = attachSources(fixture());
        qint64 total = 0;
        for (const QString& path : sources.split(QLatin1Char('|')))
            total += QFileInfo(path).size();
        const int rounds = qEnvironmentVariableIntValue("VNK_ATTACH_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("VNK_ATTACH_ROUNDS")
                               : 6;
        int killed = 0;
        QStringList faults, points;
        for (int i = 0; i < rounds; ++i) {
            TestHome home;
            copyFixture(fixture(), home.path());
            const qint64 bytes = 1 + QRandomGenerator::global()->bounded(total);
            const Round round = runAttachAndKill(home, sources, -1, bytes);
            killed += round.killedMid ? 1 : 0;
            if (!openAsTheNextStart()) {
                faults << QStringLiteral("refused: ") + LoadDbError();
                continue;
            }
            points << QStringLiteral("%1 MB%2 -> %3 rows")
                          .arg(bytes >> 20)
                          .arg(round.killedMid ? QString() : QStringLiteral(" (ended)"))
                          .arg(attachmentRows(CurrentDB));
            for (const QString& fault : attachmentFaults(CurrentDB))
                faults << QStringLiteral("round %1 (%2 bytes): %3").arg(i).arg(bytes).arg(fault);
            CloseAllDB();
        }
        qInfo("attachment kill loop: %d rounds, %d killed in the middle: %s", rounds, killed,
              qPrintable(points.join(QStringLiteral(", "))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(killed > 0);
    }

    // Many rounds, the kill coming at another moment each time: the figure
    // of rounds, projects refused and rounds that lost committed data.
    void killLoop()
    {
        const int rounds = qEnvironmentVariableIntValue("VNK_CRASH_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("VNK_CRASH_ROUNDS")
                               : int(kOps.size()) * 2;
        int killed = 0, refused = 0, lost = 0;
        QStringList faults;
        for (int i = 0; i < rounds; ++i) {
            const QString op = kOps.at(i % kOps.size());
            TestHome home;
            copyFixture(fixture(), home.path());
            const Job job = jobNamed(op, home.path());
            // Pause at another point each time, or hold nothing and kill as
            // soon as the job has begun to write.
            const bool hold = QRandomGenerator::global()->bounded(2) == 0;
            int pauseAt = -1;
            if (job.moment == Moment::Pause)
                pauseAt = op == QLatin1String("import") ? 1 + QRandomGenerator::global()->bounded(kRecords - 1)
                          : op == QLatin1String("backup") ? 50 + QRandomGenerator::global()->bounded(50)
                                                          : QRandomGenerator::global()->bounded(100);
            const Round round = runAndKill(home, job, hold, pauseAt);
            killed += round.killedMid ? 1 : 0;
            if (!startAndOpen()) {
                ++refused;
                faults << op + QStringLiteral(": refused: ") + LoadDbError();
                continue;
            }
            const QStringList state = stateOf(CurrentDB);
            const bool whole = CurrentDB.scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok")
                               && (state == m_before || state == m_after.value(op))
                               && batchRows(CurrentDB) >= round.committed && missingFiles(CurrentDB).isEmpty()
                               && leftovers().isEmpty();
            if (!whole) {
                ++lost;
                faults << op + QStringLiteral(": ") + leftovers().join(QLatin1Char(' ')) + round.output;
            }
            CloseAllDB();
        }
        qInfo("kill loop: %d rounds, %d killed in the middle, %d refused, %d lost", rounds, killed, refused, lost);
        QVERIFY2(refused == 0 && lost == 0, qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(killed > 0);
    }

    // The package import and export killed at a random moment of their run,
    // from the first record to the last file moved: after the next start,
    // the import is there whole with every file, or not at all; the export's
    // target folder holds the whole package or nothing.
    void killedFileJobsAtRandomMoments()
    {
        const int rounds = qEnvironmentVariableIntValue("VNK_FILE_CRASH_ROUNDS") > 0
                               ? qEnvironmentVariableIntValue("VNK_FILE_CRASH_ROUNDS")
                               : 8;
        QMap<QString, qint64> took; // each job's time to its end, measured here
        for (const QString& op : {QStringLiteral("import"), QStringLiteral("export")}) {
            TestHome home;
            copyFixture(fixture(), home.path());
            Job job = jobNamed(op == QLatin1String("export") ? QStringLiteral("export-zip") : op, home.path());
            job.moment = Moment::Timed;
            job.pauseAt = 600000; // to its end
            const Round round = runAndKill(home, job, false, -1);
            QVERIFY2(round.output.contains(QStringLiteral("done OK")), qPrintable(round.output));
            took.insert(op, round.ms);
        }
        int killed = 0, imported = 0, exported = 0;
        QStringList faults;
        for (int i = 0; i < rounds; ++i) {
            const QString op = i % 2 ? QStringLiteral("export") : QStringLiteral("import");
            TestHome home;
            copyFixture(fixture(), home.path());
            Job job = jobNamed(op == QLatin1String("export") ? QStringLiteral("export-zip") : op, home.path());
            job.moment = Moment::Timed;
            job.pauseAt = int(QRandomGenerator::global()->bounded(std::max<qint64>(1, took.value(op))));
            const Round round = runAndKill(home, job, false, -1);
            killed += round.killedMid ? 1 : 0;
            if (!startAndOpen()) {
                faults << op + QStringLiteral(": refused: ") + LoadDbError();
                continue;
            }
            const QStringList state = stateOf(CurrentDB);
            const QStringList fileFaults = packageFileFaults(CurrentDB) + exportLeftovers(home.path()) + leftovers();
            const bool whole = (state == m_before || state == m_after.value(QStringLiteral("import")));
            if (state != m_before && op == QLatin1String("import"))
                ++imported;
            if (QFileInfo::exists(home.path() + QStringLiteral("/exported/分类.ZIP")))
                ++exported;
            if (!whole || !fileFaults.isEmpty())
                faults << QStringLiteral("%1 killed at %2 ms: %3").arg(op).arg(job.pauseAt).arg(fileFaults.join(QLatin1Char(' ')));
            CloseAllDB();
        }
        qInfo("file kill loop: %d rounds (import %lld ms, export %lld ms to the end), %d killed in the middle, "
              "%d imports found whole, %d packages found whole, %d faults",
              rounds, took.value(QStringLiteral("import")), took.value(QStringLiteral("export")), killed, imported, exported,
              int(faults.size()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Ending the program while the export writes its last member stops the
    // export there: the program ends, and no package or part of one is left.
    void endingTheProgramStopsTheExport()
    {
        TestHome home;
        copyFixture(fixture(), home.path());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELNOMARK_HOME"), home.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(VNK_JOB_RUNNER),
                    {kProject, QStringLiteral("export"), home.path() + QStringLiteral("/exported"), QStringLiteral("2")});
        child.write("go\n");
        QVERIFY(waitUntil([&] { return child.state() == QProcess::NotRunning; }, 120000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(output.contains(QStringLiteral("zipping")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("box 导出作业已停止，没有生成数据交换文件。")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("导出作业完成")), qPrintable(output));
        QCOMPARE(QDir(home.path() + QStringLiteral("/exported"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(QDir(WorkArea()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A publication killed halfway: the next start removes what it staged,
    // by the names it writes (the disk's and web's hidden folder beside the
    // target, noted for the start; the e-book's job folder in the work area,
    // whose compiler died with the program), and nothing around it: not the
    // project's attachments the e-book's folder links to, not the user's
    // folders of like names.
    void killedPublicationThenStart_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("staging"); // the staged folder's name without its six letters
        QTest::newRow("disk") << "disk" << ".P.DSK.part-";
        QTest::newRow("web") << "web" << ".P.WEB.part-";
        QTest::newRow("ebook") << "ebook" << "ebook-";
    }

    void killedPublicationThenStart()
    {
        QFETCH(QString, op);
        QFETCH(QString, staging);
        TestHome home;
        copyFixture(fixture(), home.path());
        const QString place = home.path() + QStringLiteral("/place");
        const QString stagingFolder = op == QLatin1String("ebook") ? WorkArea() : place;
        // The user's own things of like names, and one outside behind a link.
        const QString outside = home.path() + QStringLiteral("/outside");
        const QStringList keep = {place + QStringLiteral("/.Q.DSK.part-mine01/f"), place + QStringLiteral("/P.DSK/f"),
                                  ProjectFolder(kProject) + QStringLiteral("/.ebook-kept/f"), outside + QStringLiteral("/f")};
        for (const QString& file : keep) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("mine") == 4);
        }
        QVERIFY(QFile::link(outside, ProjectFolder(kProject) + QStringLiteral("/.ebook-linked")));
        // What an earlier publication of the same kind left: the job removes it.
        // (The e-book's: an older copy's work folder in the project.)
        const QString old = (op == QLatin1String("ebook") ? ProjectFolder(kProject) + QStringLiteral("/.ebook-")
                                                           : stagingFolder + QLatin1Char('/') + staging)
                            + QStringLiteral("old001");
        QVERIFY(QDir().mkpath(old + QStringLiteral("/sub")));
        if (!QFileInfo::exists(DiskViewerProgram())) {
            QDir().mkpath(PublishDiskFolder());
            QFile viewer(PublishDiskFolder() + QStringLiteral("/Zeph_DuvU2.0"));
            QVERIFY(viewer.open(QIODevice::WriteOnly) && viewer.write("viewer program") > 0);
        }
        const QStringList attachments = QDir(ProjectAttachmentFolder(kProject)).entryList(QDir::Files);
        QVERIFY(!attachments.isEmpty());
        // A compiler that says where it runs and waits.
        const QString bin = home.path() + QStringLiteral("/bin");
        const QString pidFile = home.path() + QStringLiteral("/compiler.pid");
        QDir().mkpath(bin);
        {
            QFile script(bin + QStringLiteral("/chmcmd"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho $$ > \"$VNK_TEST_CHM_PID.new\"\nmv \"$VNK_TEST_CHM_PID.new\" \"$VNK_TEST_CHM_PID\"\n"
                         "exec sleep 600\n");
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELNOMARK_HOME"), home.path());
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("VNK_TEST_CHM_PID"), pidFile);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(VNK_JOB_RUNNER), {kProject, op, place, QStringLiteral("-1")});
        QString output;
        auto said = [&](const QString& what) {
            output += QString::fromUtf8(child.readAllStandardOutput());
            return output.contains(what);
        };
        QVERIFY(waitUntil([&] { return said(QStringLiteral("ready")) || child.state() == QProcess::NotRunning; }));
        child.write("go\n");
        const bool halfway = waitUntil([&] {
            return (op == QLatin1String("ebook") ? QFileInfo::exists(pidFile) : said(QStringLiteral("paused")))
                   || said(QStringLiteral("done")) || child.state() == QProcess::NotRunning;
        }, 300000);
        child.kill();
        child.waitForFinished(-1);
        QVERIFY2(halfway && !said(QStringLiteral("done")), qPrintable(output));

        // What the kill left: the staged folder (the e-book's with its link
        // into the project).
        QVERIFY(!QFileInfo::exists(old));
        QStringList left;
        for (const QFileInfo& f : sortedEntries(stagingFolder))
            if (f.fileName().startsWith(staging) && f.fileName().size() == staging.size() + 6 && !f.isSymLink())
                left << f.filePath();
        QCOMPARE(left.size(), 1);
        QVERIFY(!QDir(left.first()).isEmpty());
        if (op == QLatin1String("ebook")) {
            QVERIFY(QFileInfo(left.first() + QStringLiteral("/Attachment")).isSymLink());
            // The compiler did not outlive the program.
            QFile pid(pidFile);
            QVERIFY(pid.open(QIODevice::ReadOnly));
            const QString stat = QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid.readAll().trimmed()));
            QVERIFY(waitUntil([&] {
                QFile f(stat);
                // Gone, or dead and not yet reaped.
                return !f.open(QIODevice::ReadOnly) || f.readAll().contains(") Z ");
            }));
        }

        QVERIFY(startAndOpen());
        for (const QString& folder : left)
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        for (const QString& file : keep)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QVERIFY(QFileInfo(ProjectFolder(kProject) + QStringLiteral("/.ebook-linked")).isSymLink());
        QCOMPARE(QDir(ProjectAttachmentFolder(kProject)).entryList(QDir::Files), attachments);
        QCOMPARE(QDir(WorkArea()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        CloseAllDB();
    }
};

QTEST_MAIN(TestCrashRecovery)
#include "tst_crash_recovery.moc"
