// Package export and import as a user runs them: a click on 确定 in the
// export window (导出数据包) or the import window (导入数据包) until the
// window has closed, the job's own message answered at once. Each is
// alternated, round for round, with Info-ZIP's zip -r of the same files and
// unzip of the same package, and printed with min/median/max of both, the
// ratio of the medians, and the longest time the window's event loop went
// without a turn meanwhile. The package is imported twice: into an empty
// project, then again into that project, whose records it then updates and
// moves. Two cases: a text-heavy category of 5,000
// records of the large project with its small attachment files, and a
// picture-heavy project of 10,000 records with 2,000 pictures (300 MB).
#include "BenchLoad.h"
#include "BenchVerdict.h"
#include "BenchProject.h"
#include "BenchRegistry.h"
#include "BenchWindow.h"
#include "LargeProject.h"

#include "catalog/CategoryCodes.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "exchange/PackageExport.h"
#include "exchange/frmExportXML.h"
#include "exchange/frmImportXML.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/zip/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace {

using namespace vnk;

constexpr int kRounds = 5;
constexpr int kTextRecords = 5000;
constexpr int kPictureRecords = 10000;
constexpr int kPictures = 2000;
constexpr int kPictureBytes = 150 * 1024;

QString pictureName(int i)
{
    return QStringLiteral("2026%1%2.jpg").arg(i, 10, 10, QLatin1Char('0')).arg(500 + i % 400);
}

bool useProject(const QString& name)
{
    SysSettings.LastProject = name;
    DBPath = DatabaseFolderWithSlash(name);
    return Load_DB();
}

// "ExchangePictures": records of the large-project kind, every fifth showing
// one picture of random (incompressible, as JPEG is) bytes.
bool makePictureProject(const QString& programFolder, const QString& name)
{
    const QString folder = ProjectFolder(name);
    if (QFileInfo::exists(folder + QStringLiteral("/ready")))
        return true;
    LargeProjectSpec spec;
    spec.records = kPictureRecords;
    spec.categories = 200;
    spec.attachments = 0;
    const QString dbPath = makeLargeProject(programFolder, name, spec);
    Database db;
    if (dbPath.isEmpty() || !db.open(dbPath))
        return false;
    QRandomGenerator rng(17);
    QByteArray bytes(kPictureBytes, Qt::Uninitialized);
    db.begin();
    for (int i = 0; i < kPictures; ++i) {
        for (int k = 0; k < bytes.size(); k += 4)
            *reinterpret_cast<quint32*>(bytes.data() + k) = rng.generate();
        QFile f(ProjectAttachmentFolder(name) + QLatin1Char('/') + pictureName(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
        db.execute(QStringLiteral("UPDATE tblMain SET Content = Content || ? WHERE ID = ?"),
                   {QStringLiteral("<p><img src=\"%1\"></p>").arg(pictureName(i)), i * (kPictureRecords / kPictures) + 1});
    }
    db.commit();
    return QFile(folder + QStringLiteral("/ready")).open(QIODevice::WriteOnly);
}

// A copy of the large project with its attachment files, made once under
// `name` and changed by `shape`; opened.
bool copyWithFiles(const BenchContext& ctx, const QString& name, const std::function<void()>& shape)
{
    const QString folder = ProjectFolder(name);
    if (QFileInfo::exists(folder + QStringLiteral("/ready")))
        return useProject(name);
    if (!openBenchCopy(ctx, name))
        return false;
    copyRecursive(QDir::cleanPath(QFileInfo(ctx.databasePath).absolutePath() + QStringLiteral("/../Attachment")),
                  ProjectAttachmentFolder(name));
    shape();
    return QFile(folder + QStringLiteral("/ready")).open(QIODevice::WriteOnly);
}

// "ExchangeText": category 01 made 5,000 records (topped up from category 02).
bool makeTextProject(const BenchContext& ctx, const QString& name)
{
    return copyWithFiles(ctx, name, [] {
        const int have = CurrentDB.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain WHERE substr(ClassID, 1, 2) = '01'")).toInt();
        CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = '01' WHERE ID IN"
                                         " (SELECT ID FROM tblMain WHERE substr(ClassID, 1, 2) = '02' ORDER BY ID LIMIT ?)"),
                          {kTextRecords - have});
    });
}

// A new empty project to import into, opened.
bool freshTarget(const QString& programFolder, const QString& name)
{
    removeRecursive(ProjectFolder(name));
    QDir().mkpath(ProjectAttachmentFolder(name));
    QDir().mkpath(ProjectDatabaseFolder(name));
    const QString db = ProjectDatabaseFile(name);
    if (!QFile::copy(programFolder + QStringLiteral("/resources/VNK.QTX"), db))
        return false;
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return useProject(name);
}

// The owner the windows disable, with the tree and list an import refills.
struct Shell {
    QWidget main;
    CategoryTree* tree = new CategoryTree(&main);
    RecordList* list = new RecordList(&main);
    Shell()
    {
        tree->setRecordList(list);
        list->setCategoryTree(tree);
        main.resize(900, 600);
        tree->setGeometry(0, 0, 300, 600);
        list->setGeometry(300, 0, 600, 600);
        main.show();
    }
};

struct Run {
    double ms = 0;
    double stall = 0;
};

// A click on `button` until `window` has closed.
Run clickUntilClosed(ExchangeWindow* window, CommandButton* button)
{
    QPointer<ExchangeWindow> guard(window);
    bool closed = false;
    QObject::connect(window, &ExchangeWindow::unloaded, [&closed] { closed = true; });
    QElapsedTimer t;
    t.start();
    Run run;
    run.stall = longestPause([&] {
        clickAt(button, button->rect().center());
        waitFor([&] { return closed; }, 3600 * 1000);
    });
    run.ms = since(t);
    return run;
}

Run exportThroughWindow(Shell& shell, const QString& nodeKey, const QString& nodeText, const QString& folder)
{
    frmExportXML* w = frmExportXML::Open(&shell.main, nodeKey, nodeText);
    w->openFolder = [](const QString&) {};
    w->InPath->setText(folder + QLatin1Char('/'));
    return clickUntilClosed(w, w->cmdExport);
}

Run importThroughWindow(Shell& shell, const QString& package, const QString& container = QStringLiteral("01"))
{
    NewCategoryID = container;
    shell.tree->Fill_TreeCategories();
    frmImportXML* w = frmImportXML::Open(&shell.main, shell.tree, shell.list);
    w->InPath->setText(package);
    return clickUntilClosed(w, w->cmdImport);
}

double timeProcess(const QString& program, const QStringList& args, const QString& folder)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return since(t);
}

// The members of `package` laid out in `folder` for zip -r: XMLDB.XML
// unpacked, the stored files linked to the project's (zip stores what a
// link names).
bool sameFiles(const QString& package, const QString& attachments, const QString& folder)
{
    removeRecursive(folder);
    QList<ZipEntry> entries;
    if (!listZip(package, entries).ok())
        return false;
    QProcess::execute(QStringLiteral("unzip"),
                      {QStringLiteral("-q"), QStringLiteral("-o"), package, QStringLiteral("XMLDB.XML"), QStringLiteral("-d"), folder});
    for (const ZipEntry& e : entries)
        if (e.name != QLatin1String("XMLDB.XML"))
            QFile::link(attachments + QLatin1Char('/') + e.name, folder + QLatin1Char('/') + e.name);
    return QFileInfo::exists(folder + QStringLiteral("/XMLDB.XML"));
}

QString megabytes(const QString& path)
{
    return QStringLiteral("%1 MB").arg(QFileInfo(path).size() / 1e6, 0, 'f', 1);
}

// An export may cost a little more than zip -r of the same files (it reads
// the records and writes the document first); an import reads, checks and
// stores every record besides unpacking, and may cost up to twice unzip.
constexpr double kExportGoal = 1.3;
constexpr double kImportGoal = 2.0;

void reportCase(const QString& what, const std::vector<double>& ours, const std::vector<double>& stalls,
                const QString& reference, const std::vector<double>& theirs, const QString& size, double goal)
{
    report(what, median(ours),
           QStringLiteral("%1; window %2; %3 %4; longest stall %5").arg(size, spread(ours), reference, spread(theirs), spread(stalls)),
           judgeRatio(what, ours, reference, theirs, goal) + QStringLiteral(" (medians, vs ") + reference + QLatin1Char(')'));
}

// Export of `nodeKey` of project `source` and import of its package into an
// empty project, each alternated with its reference, kRounds times.
void measureCase(const BenchContext& ctx, const QString& label, const QString& source, const QString& nodeKey,
                 const QString& nodeText, const QString& load)
{
    const QString scratch = ctx.programFolder + QStringLiteral("/bench-exchange");
    removeRecursive(scratch);
    QDir().mkpath(scratch);
    const QString package = PackagePath(scratch, nodeText);
    const QString zipped = scratch + QStringLiteral("/zip.zip");
    const QString same = scratch + QStringLiteral("/same");
    const QString target = QStringLiteral("ExchangeInto");
    setMsgBoxHandler([](const MsgBoxRequest& r) { return (r.style & 7) == vbYesNo ? int(vbNo) : int(vbOK); });
    Shell shell;

    std::vector<double> ex, exStall, zip, im, imStall, unzip, again, againStall, unzipAgain;
    // A round that fails ends the case: it is NOT met, with the reason.
    const auto failed = [&](const QString& why, double ms, const QString& detail) {
        report(label + QStringLiteral(": ") + why, ms, detail,
               judgeFailed(QStringLiteral("package export and import, ") + label, QStringLiteral("<= %1x zip -r, <= %2x unzip")
                               .arg(kExportGoal).arg(kImportGoal), why));
    };
    qint64 records = 0;
    int members = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (!useProject(source)) {
            failed(QStringLiteral("could not open ") + source, 0, LoadDbError());
            return;
        }
        if (round == 0)
            records = CountExportRecords(CurrentDB, ExportSelection{nodeKey.mid(1), false, {}, {}});
        const Run out = exportThroughWindow(shell, nodeKey, nodeText, scratch);
        if (!QFileInfo::exists(package)) {
            failed(QStringLiteral("the export made no package"), out.ms, {});
            return;
        }
        ex.push_back(out.ms);
        exStall.push_back(out.stall);
        if (round == 0) {
            QList<ZipEntry> entries;
            listZip(package, entries);
            members = int(entries.size());
            if (!sameFiles(package, ProjectAttachmentFolder(source), same)) {
                failed(QStringLiteral("could not lay out the same files"), 0, {});
                return;
            }
        }
        QFile::remove(zipped);
        zip.push_back(timeProcess(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), zipped, QStringLiteral(".")}, same));

        if (!freshTarget(ctx.programFolder, target)) {
            failed(QStringLiteral("could not make the target project"), 0, LoadDbError());
            return;
        }
        const Run in = importThroughWindow(shell, package);
        const int imported = CurrentDB.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toInt();
        if (imported != records) {
            failed(QStringLiteral("the import took %1 of %2 records").arg(imported).arg(records), in.ms, {});
            return;
        }
        im.push_back(in.ms);
        imStall.push_back(in.stall);
        const QString unpacked = scratch + QStringLiteral("/unzip");
        const auto timeUnzip = [&] {
            removeRecursive(unpacked);
            const double ms = timeProcess(QStringLiteral("unzip"),
                                          {QStringLiteral("-q"), QStringLiteral("-o"), package, QStringLiteral("-d"), unpacked},
                                          scratch);
            removeRecursive(unpacked);
            return ms;
        };
        unzip.push_back(timeUnzip());

        // The same package again into the project that now has its records:
        // each is updated and moved into the new container, each file replaced.
        const Run over = importThroughWindow(shell, package, QStringLiteral("02"));
        const int moved = CurrentDB.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain WHERE substr(ClassID, 1, 2) = '02'")).toInt();
        if (moved != records) {
            failed(QStringLiteral("the second import moved %1 of %2 records").arg(moved).arg(records), over.ms, {});
            return;
        }
        again.push_back(over.ms);
        againStall.push_back(over.stall);
        unzipAgain.push_back(timeUnzip());
    }
    const QString size = QStringLiteral("%1 records, %2 members, %3; %4, load average %5")
                             .arg(records)
                             .arg(members - 1)
                             .arg(megabytes(package), load, loadAverage());
    reportCase(QStringLiteral("export through the window, ") + label, ex, exStall, QStringLiteral("zip -r"), zip, size, kExportGoal);
    reportCase(QStringLiteral("import through the window, ") + label, im, imStall, QStringLiteral("unzip"), unzip, size, kImportGoal);
    reportCase(QStringLiteral("import of records the project has, through the window, ") + label, again, againStall,
               QStringLiteral("unzip"), unzipAgain, size, kImportGoal);
    setMsgBoxHandler({});
    removeRecursive(scratch);
    removeRecursive(ProjectFolder(target));
}

// "ExchangeAgain": a category of about 1,700 records spread through the
// whole file, as the generator spreads every category.
constexpr int kAgainSpread = 59;
const QString kAgainCode = QStringLiteral("96");

bool makeAgainProject(const BenchContext& ctx, const QString& name)
{
    return copyWithFiles(ctx, name, [] {
        CurrentDB.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?, ?, '', '')"),
                          {kAgainCode, QStringLiteral("再导入 96")});
        CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ID % ? = 7"), {kAgainCode, kAgainSpread});
    });
}

// One category's package imported again into the project it came from, as
// the user's 导入数据 under the top of the tree starts it: every record is
// found and moved into the new container, every file replaced. Between
// rounds the records go back (outside the timing).
void measureAgain(const BenchContext& ctx, const QString& project, const QString& load)
{
    const QString scratch = ctx.programFolder + QStringLiteral("/bench-exchange");
    removeRecursive(scratch);
    QDir().mkpath(scratch);
    setMsgBoxHandler([](const MsgBoxRequest& r) { return (r.style & 7) == vbYesNo ? int(vbNo) : int(vbOK); });
    const QString label = QStringLiteral("import of a category into the project it came from, through the window");
    const auto failed = [&](const QString& why) {
        report(label + QStringLiteral(": ") + why, 0, LoadDbError(),
               judgeFailed(label, QStringLiteral("<= %1x unzip").arg(kImportGoal), why));
    };
    if (!useProject(project)) {
        failed(QStringLiteral("could not open ") + project);
        return;
    }
    Shell shell;
    const QString nodeText = CurrentDB.scalar(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = ?"), {kAgainCode}).toString();
    const qint64 records = CurrentDB.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain WHERE ClassID = ?"), {kAgainCode}).toLongLong();
    exportThroughWindow(shell, QStringLiteral("C") + kAgainCode, nodeText, scratch);
    const QString package = PackagePath(scratch, nodeText);
    QList<ZipEntry> entries;
    if (!QFileInfo::exists(package) || !listZip(package, entries).ok()) {
        failed(QStringLiteral("the export made no package"));
        return;
    }
    std::vector<double> ours, stalls, theirs, sqliteMove;
    for (int round = 0; round < kRounds; ++round) {
        shell.tree->Fill_TreeCategories();
        const QString container = shell.tree->GetNewClassID(kRootKey, -1);
        const Run in = importThroughWindow(shell, package, container);
        // The package's category comes in below the container.
        const qint64 moved = CurrentDB.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain WHERE ClassID = ?"),
                                              {container + kAgainCode}).toLongLong();
        // The records go back for the next round (a failed one too).
        CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ClassID = ?"), {kAgainCode, container + kAgainCode});
        CurrentDB.execute(QStringLiteral("DELETE FROM tblCategory WHERE substr(ClassID, 1, 2) = ?"), {container});
        if (container.isEmpty() || moved != records) {
            failed(QStringLiteral("the import moved %1 of %2 records").arg(moved).arg(records));
            return;
        }
        // What moving these rows costs SQLite alone: one UPDATE, committed.
        QElapsedTimer t;
        t.start();
        sqlite3_exec(CurrentDB.handle(), "BEGIN", nullptr, nullptr, nullptr);
        CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ClassID = ?"), {container + kAgainCode, kAgainCode});
        sqlite3_exec(CurrentDB.handle(), "COMMIT", nullptr, nullptr, nullptr);
        sqliteMove.push_back(since(t));
        CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = ? WHERE ClassID = ?"), {kAgainCode, container + kAgainCode});
        ours.push_back(in.ms);
        stalls.push_back(in.stall);
        const QString unpacked = scratch + QStringLiteral("/unzip");
        removeRecursive(unpacked);
        QDir().mkpath(unpacked);
        theirs.push_back(timeProcess(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), package,
                                                               QStringLiteral("-d"), unpacked}, scratch));
        removeRecursive(unpacked);
    }
    const QString size = QStringLiteral("%1 records of %2, %3 members, %4; SQLite's own UPDATE of those rows %5; %6, load average %7")
                             .arg(records)
                             .arg(CurrentDB.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toLongLong())
                             .arg(entries.size() - 1)
                             .arg(megabytes(package), spread(sqliteMove), load, loadAverage());
    reportCase(label + QStringLiteral(", ") + load, ours, stalls, QStringLiteral("unzip"), theirs, size, kImportGoal);
    setMsgBoxHandler({});
    removeRecursive(scratch);
}

} // namespace

// Each case at the machine's own load and beside twice as many busy
// processes as it has cores.
VNK_BENCH("exchange: package export and import (text category)")
{
    const QString text = QStringLiteral("ExchangeText");
    if (!makeTextProject(ctx, text)) {
        report(QStringLiteral("exchange: could not make the text project"), 0, LoadDbError());
        return;
    }
    const QString name = CurrentDB.scalar(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = '01'")).toString();
    atLightAndHeavyLoad([&](const QString& load) { measureCase(ctx, QStringLiteral("text category"), text, QStringLiteral("C01"), name, load); });
}

VNK_BENCH("exchange: package export and import (picture project)")
{
    const QString pictures = QStringLiteral("ExchangePictures");
    if (!makePictureProject(ctx.programFolder, pictures)) {
        report(QStringLiteral("exchange: could not make the picture project"), 0, {});
        return;
    }
    atLightAndHeavyLoad([&](const QString& load) {
        measureCase(ctx, QStringLiteral("picture project"), pictures, QStringLiteral("C"), pictures, load);
    });
}

VNK_BENCH("exchange: a category imported again into the large project")
{
    const QString project = QStringLiteral("ExchangeAgain");
    if (!makeAgainProject(ctx, project)) {
        report(QStringLiteral("exchange: could not make the project"), 0, LoadDbError());
        return;
    }
    atLightAndHeavyLoad([&](const QString& load) { measureAgain(ctx, project, load); });
}
