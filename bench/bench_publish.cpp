// Publishing: the e-book window writing the pages of a large category up to
// the compile step, beside cp -r of the same work files; chmcmd's run on a
// 2,000-record category with 500 pictures; and the disk folder of the large
// project beside cp -r of the same files.
#include "BenchLoad.h"
#include "BenchVerdict.h"
#include "BenchRegistry.h"
#include "BenchWindow.h"
#include "LargeProject.h"

#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "controls/commandbutton/CommandButton.h"
#include "publish/frmExportCHM.h"
#include "publish/frmPubDisk.h"
#include "platform/Forms.h"

#include <QProgressBar>
#include <QPushButton>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "core/AppPaths.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "publish/DiskFolder.h"
#include "publish/EBookExport.h"
#include "publish/EBookWriter.h"
#include "publish/ChmIndexEncoding.h"
#include "publish/EBookTexts.h"
#include "publish/PublishJob.h"

#include <QDir>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <unistd.h>

namespace {

double runProcess(const QString& program, const QStringList& args, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / 1e6, 0, 'f', 1);
}

// "n files, m MB" of a folder tree.
QString treeSize(const QString& path)
{
    qint64 files = 0, bytes = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++files;
        bytes += it.fileInfo().size();
    }
    return QStringLiteral("%1 files, %2").arg(files).arg(megabytes(bytes));
}

// A project whose category 01 holds 2,000 records; 500 of them show a picture.
QString makeEBookProject(const QString& programFolder)
{
    const QString name = QStringLiteral("EBook2000");
    const QString folder = programFolder + QStringLiteral("/PROJECTS/") + name;
    if (QFileInfo::exists(folder + QStringLiteral("/Database/database.mdb")))
        return folder;
    LargeProjectSpec spec;
    spec.records = 2000;
    spec.categories = 1;
    spec.attachments = 0;
    const QString dbPath = makeLargeProject(programFolder, name, spec);
    vnk::Database db;
    if (dbPath.isEmpty() || !db.open(dbPath))
        return {};
    QImage picture(160, 120, QImage::Format_RGB32);
    db.begin();
    for (int i = 0; i < 500; ++i) {
        const QString file = QStringLiteral("2026%1%2.png").arg(i, 10, 10, QLatin1Char('0')).arg(100 + i % 900);
        picture.fill(QColor::fromHsv(i % 360, 160, 220));
        picture.save(folder + QStringLiteral("/Attachment/") + file);
        db.execute(QStringLiteral("UPDATE tblMain SET Content = Content || ? WHERE ID = ?"),
                   {QStringLiteral("<p><img src=\"%1\"></p>").arg(file), i * 4 + 1});
    }
    db.commit();
    return folder;
}

} // namespace

VNK_BENCH("publish: e-book of a 2,000-record category")
{
    const QString folder = makeEBookProject(ctx.programFolder);
    if (folder.isEmpty()) {
        report(QStringLiteral("e-book: could not make the project"), 0, {});
        return;
    }
    vnk::EBookSource source;
    source.workFolder = folder;
    source.databaseFile = folder + QStringLiteral("/Database/database.mdb");
    source.node = {QStringLiteral("C01"), QStringLiteral("分类 01"), {}};
    source.builtInTemplate = QStringLiteral("<html><head><title>$Title$</title></head><body><h1>$Title$</h1>"
                                            "<div>$Author$ $TimeEdit$</div>$Content$<div>$Source$</div></body></html>");
    source.titlePage = QStringLiteral("<P>title</P>");

    // Each round starts from a project folder without work files, as a job does.
    vnk::EBookWriteResult written;
    double ours = 1e300;
    for (int round = 0; round < 3; ++round) {
        for (const QString& f : written.files)
            QFile::remove(folder + QLatin1Char('/') + f);
        QElapsedTimer t;
        t.start();
        written = vnk::EBookWriter::write(source);
        ours = std::min(ours, t.nsecsElapsed() / 1e6);
    }
    if (!written.ok) {
        report(QStringLiteral("e-book: writing failed: ") + written.error, ours, {});
        return;
    }
    qint64 bytes = 0;
    for (const QString& f : written.files)
        bytes += QFileInfo(folder + QLatin1Char('/') + f).size();
    const QString size = QStringLiteral("%1 pages, %2").arg(written.pages).arg(megabytes(bytes));

    // The same bytes written by cp, into a fresh folder each time.
    const QString copies = ctx.programFolder + QStringLiteral("/bench-ebook-cp");
    const double cp = bestOf(3, [&] {
        vnk::removeRecursive(copies);
        QDir().mkpath(copies);
        runProcess(QStringLiteral("cp"), QStringList(written.files) << copies, folder);
    });
    vnk::removeRecursive(copies);
    report(QStringLiteral("the same files written by cp"), cp, size);
    // The window's figure, with its goal, is the large category's below.
    report(QStringLiteral("e-book work files written (writer alone)"), ours,
           size + QStringLiteral(", %1x cp").arg(ours / cp, 0, 'f', 2));

    const QString compiler = vnk::ChmCompilerProgram();
    if (compiler.isEmpty()) {
        report(QStringLiteral("chmcmd not installed: compile not timed"), 0, size);
    } else {
        QFile::remove(folder + QStringLiteral("/E-BOOK.CHM"));
        const double compile = runProcess(compiler, {folder + QStringLiteral("/E-Book.HHP")}, folder);
        report(QStringLiteral("chmcmd compiling them (outside program)"), compile,
               QStringLiteral("%1 pages, 500 pictures, book %2").arg(written.pages).arg(megabytes(QFileInfo(folder + QStringLiteral("/E-BOOK.CHM")).size())));
    }
    for (const QString& f : written.files)
        QFile::remove(folder + QLatin1Char('/') + f);
    QFile::remove(folder + QStringLiteral("/E-BOOK.CHM"));
}

namespace {

// A stand-in for the compiler, run in the job's work folder: it copies the
// work files to `keepTo` (when given) and leaves no book.
QString standInCompiler(const QString& folder, const QString& keepTo)
{
    const QString path = folder + QStringLiteral("/stand-in-chmcmd.sh");
    QByteArray body = "#!/bin/sh\n";
    if (!keepTo.isEmpty())
        body += "cp -r . '" + QFile::encodeName(keepTo) + "'\n";
    body += "exit 0\n";
    vnk::atomicWrite(path, body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// What a user's 确定 starts in the e-book window on the large project's
// biggest category, until the window says the compile has begun: the pages,
// the contents and the index written, the log and the bar kept up. The
// reference is cp -r of the same work files, run in turn with ours.
VNK_BENCH("publish: e-book pages of a large category (window)")
{
    auto w = openMainWindow(ctx);
    QString key;
    qint64 records = 0;
    {
        vnk::Database db;
        db.open(ctx.databasePath, vnk::Database::Mode::ReadOnly);
        vnk::Recordset rs = db.query(QStringLiteral("SELECT substr(ClassID, 1, 2) AS c, count(*) FROM tblMain WHERE ClassID < '96' "
                                                    "GROUP BY c ORDER BY 2 DESC LIMIT 1"));
        key = QStringLiteral("C") + rs.field(0).toString();
        records = rs.field(1).toLongLong();
    }
    clickNode(*w, key);
    QPointer<vnk::frmExportCHM> window = vnk::frmExportCHM::Open(w.get(), w->TreeView);
    if (!window) {
        report(QStringLiteral("e-book window did not open"), 0, {});
        closeMainWindow(w);
        return;
    }
    window->openFile = [](const QString&) {};
    const QString out = ctx.programFolder + QStringLiteral("/bench-ebook");
    const QString reference = out + QStringLiteral("/work-files");
    vnk::removeRecursive(out);
    QDir().mkpath(out + QStringLiteral("/book"));
    window->InPath->setText(out + QStringLiteral("/book/"));

    // One round: 确定, then the time until the compile step starts; the
    // stand-in leaves no book and the window is ready for the next round.
    auto round = [&]() -> double {
        window->Panels[0]->clear(); // the last round's words
        QElapsedTimer t;
        t.start();
        clickAt(window->cmdExport, window->cmdExport->rect().center());
        // Sleeping until the next event: a polling loop would take a core from the job.
        while (!window->Panels[0]->text().startsWith(QStringLiteral("正在编译网页文件")))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = since(t);
        while (window->isExporting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return ms;
    };
    vnk::setChmCompilerProgram(standInCompiler(out, reference));
    round(); // warms the caches and keeps a copy of the work files
    vnk::setChmCompilerProgram(standInCompiler(out, {}));
    QFile::remove(reference + QStringLiteral("/Attachment")); // the job's link to the pictures, not a work file
    const QString size = QStringLiteral("%1 records, ").arg(records) + treeSize(reference);

    std::vector<double> ours, cp;
    const QString copy = out + QStringLiteral("/cp");
    for (int i = 0; i < 5; ++i) {
        ours.push_back(round());
        vnk::removeRecursive(copy);
        cp.push_back(runProcess(QStringLiteral("cp"), {QStringLiteral("-r"), reference, copy}, out));
    }
    vnk::setChmCompilerProgram({});
    window->close();
    waitFor([&] { return !window; }, 60000);
    closeMainWindow(w);
    vnk::removeRecursive(out);
    report(QStringLiteral("the same work files copied by cp -r, min/med/max ") + spread(cp), median(cp), size);
    report(QStringLiteral("e-book window, 确定 to compile step (ours), min/med/max ") + spread(ours), median(ours),
           size + QStringLiteral(", %1x cp -r (medians)").arg(median(ours) / median(cp), 0, 'f', 2),
           QStringLiteral("within 1.5x cp -r on 4 cores, 2x on 2"));
}

// What a user's 完成 in the disk wizard starts on the large project with its
// pictures, from the click until the wizard closes: the viewer's files, a
// consistent copy of the database with the viewer's indexes made in it, and
// every attachment, written beside the target and put in place. The
// reference is cp -r of the same database, attachments, viewer and help, run
// in turn with ours. The longest time the bar stood still is printed too.
// Measured at the machine's own load and beside twice as many busy
// processes as it has cores.
VNK_BENCH("publish: disk folder of the large project (wizard)")
{
    if (!QFileInfo::exists(vnk::DiskViewerProgram()))
        vnk::atomicWrite(vnk::PublishDiskFolder() + QStringLiteral("/Zeph_DuvU2.0"), QByteArray(8 << 20, 'v'));
    const QString out = ctx.programFolder + QStringLiteral("/bench-disk");
    const QString project = ctx.programFolder + QStringLiteral("/PROJECTS/") + ctx.project;
    auto main = openMainWindow(ctx);
    vnk::setMsgBoxHandler([](const vnk::MsgBoxRequest&) { return int(vnk::vbNo); }); // do not open the folder

    double longestStill = 0;
    QString stillDuring; // the step shown when the bar moved again
    auto ours = [&]() -> double {
        vnk::removeRecursive(out);
        QDir().mkpath(out);
        ::sync(); // the last round's writes reach the disk before this one starts: neither pays for the other's
        QPointer<vnk::frmPubDisk> w = vnk::frmPubDisk::Open(main.get());
        if (!w)
            return -1;
        w->openFolder = [](const QString&) {};
        w->txtLocation->setText(out + QLatin1Char('/'));
        QElapsedTimer t, still;
        QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, w, [&] {
            if (since(still) > longestStill) {
                longestStill = since(still);
                stillDuring = w->lblStatus[0]->text();
            }
            still.restart();
        });
        t.start();
        still.start();
        w->cmdFinish->click();
        while (w)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (since(still) > longestStill) {
            longestStill = since(still);
            stillDuring = QStringLiteral("the end");
        }
        return since(t);
    };
    const QString cpTarget = out + QStringLiteral("/cp");
    auto cp = [&]() -> double {
        vnk::removeRecursive(out);
        QDir().mkpath(cpTarget + QStringLiteral("/Database"));
        ::sync();
        QElapsedTimer t;
        t.start();
        runProcess(QStringLiteral("cp"), {project + QStringLiteral("/Database/database.mdb"), cpTarget + QStringLiteral("/Database/")}, out);
        runProcess(QStringLiteral("cp"), {QStringLiteral("-r"), project + QStringLiteral("/Attachment"), vnk::PublishDiskFolder() + QStringLiteral("/HELP"),
                                          vnk::DiskViewerProgram(), vnk::PublishDiskFolder() + QStringLiteral("/AutoRun.inf"), cpTarget},
                   out);
        return since(t);
    };
    bool opened = true;
    atLightAndHeavyLoad([&](const QString& load) {
        if (!opened)
            return;
        longestStill = 0;
        std::vector<double> oursMs, cpMs;
        QString size, cpSize;
        for (int round = 0; round < 3; ++round) {
            oursMs.push_back(ours());
            if (oursMs.back() < 0) {
                report(QStringLiteral("disk wizard did not open"), 0, {});
                opened = false;
                return;
            }
            if (size.isEmpty())
                size = treeSize(out);
            cpMs.push_back(cp());
            if (cpSize.isEmpty())
                cpSize = treeSize(cpTarget);
        }
        report(QStringLiteral("the same files copied by cp -r (%1, load average %2), min/med/max ").arg(load, loadAverage())
                   + spread(cpMs),
               median(cpMs), cpSize);
        report(QStringLiteral("disk wizard, 完成 to closed (ours, %1), min/med/max ").arg(load) + spread(oursMs), median(oursMs),
               size,
               judgeRatio(QStringLiteral("publish: disk folder through the wizard, %1").arg(load), oursMs, QStringLiteral("cp -r"),
                          cpMs, 1.3)
                   + QStringLiteral(" (medians, vs cp -r)"));
        report(QStringLiteral("longest time the bar stood still (%1)").arg(load), longestStill,
               QStringLiteral("until: ") + stillDuring, QStringLiteral("under 1000 ms"));
    });
    closeMainWindow(main);
    vnk::removeRecursive(out);
}

namespace {

// What python's chm module finds in the book: "<n> topics" with its title
// page readable, or why not.
QString openBook(const QString& book)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, chm.chm as c\n"
                            "f = c.CHMFile()\n"
                            "if not f.LoadCHM(sys.argv[1]): sys.exit('not a book')\n"
                            "r, u = f.ResolveObject(b'/E-BOOK.HTM')\n"
                            "if r != 0 or f.RetrieveObject(u)[0] == 0: sys.exit('no title page')\n"
                            "print(f.GetTopicsTree().count(b'name=\"Local\"'), 'topics')\n"),
             book});
    if (!p.waitForFinished(10 * 60 * 1000))
        return QStringLiteral("did not open in 10 minutes");
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    return p.exitCode() == 0 ? out : QStringLiteral("did not open: ") + out;
}

} // namespace

// What a user's 确定 starts in the e-book window with the project's root
// chosen, until the book is in place: the pages written, the compiler run
// on them, the book moved to the folder typed. The reference is the
// compiler alone, run on the same work files and project file (kept by a
// first round whose stand-in compiler copies them), one after the other.
VNK_BENCH("publish: e-book of the whole project (window)")
{
    const QString compiler = vnk::ChmCompilerProgram();
    const QString name = QStringLiteral("publish: e-book of the whole project, 确定 to book in place");
    const QString goal = QStringLiteral("<= 1.30x");
    if (compiler.isEmpty()) {
        judgeFailed(name, goal, QStringLiteral("chmcmd not installed"));
        return;
    }
    auto w = openMainWindow(ctx);
    clickNode(*w, QStringLiteral("C"));
    QPointer<vnk::frmExportCHM> window = vnk::frmExportCHM::Open(w.get(), w->TreeView);
    if (!window) {
        judgeFailed(name, goal, QStringLiteral("the e-book window did not open"));
        closeMainWindow(w);
        return;
    }
    window->openFile = [](const QString&) {};
    vnk::setMsgBoxHandler([](const vnk::MsgBoxRequest&) { return int(vnk::vbOK); });
    const QString out = ctx.programFolder + QStringLiteral("/bench-ebook-whole");
    const QString reference = out + QStringLiteral("/work-files");
    vnk::removeRecursive(out);
    QDir().mkpath(out + QStringLiteral("/book"));
    window->InPath->setText(out + QStringLiteral("/book/"));
    const QString book = out + QStringLiteral("/book/") + w->TreeView->nodeByKey(QStringLiteral("C"))->text(0)
        + QStringLiteral(".CHM");

    // 确定, then the times until the compile starts and until the job ends.
    double pagesMs = 0;
    auto round = [&]() -> double {
        window->Panels[0]->clear();
        QElapsedTimer t;
        t.start();
        clickAt(window->cmdExport, window->cmdExport->rect().center());
        while (!window->Panels[0]->text().startsWith(QStringLiteral("正在编译网页文件")))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        pagesMs = since(t);
        while (window && window->isExporting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return since(t);
    };
    vnk::setChmCompilerProgram(standInCompiler(out, reference));
    round(); // keeps the work files, as the compiler would get them
    vnk::setChmCompilerProgram({});
    QFile::remove(reference + QStringLiteral("/stand-in-chmcmd.sh"));
    const QString size = treeSize(reference);

    const double ours = round();
    const double oursPages = pagesMs;
    const bool made = QFileInfo(book).size() > 0;
    const QString opened = made ? openBook(book) : QStringLiteral("no book");
    const QString bookSize = megabytes(QFileInfo(book).size());
    if (window)
        window->close();
    waitFor([&] { return !window; }, 60000);
    closeMainWindow(w);
    vnk::setMsgBoxHandler({});

    // The compiler alone, as the job starts it (locale and all), on the kept files.
    QProcess alone;
    alone.setWorkingDirectory(reference);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), vnk::ChmIndexLocale());
    environment.insert(QStringLiteral("LANG"), vnk::ChmIndexLocale());
    alone.setProcessEnvironment(environment);
    alone.setStandardOutputFile(QProcess::nullDevice());
    alone.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    alone.start(compiler, {reference + QLatin1Char('/') + vnk::kEBookProjectFile});
    const bool aloneOk = alone.waitForFinished(60 * 60 * 1000) && QFileInfo(reference + QLatin1Char('/') + vnk::kEBookCompiledFile).size() > 0;
    const double theirs = since(t);
    vnk::removeRecursive(out);

    report(QStringLiteral("chmcmd alone on the same work files"), theirs, size);
    report(QStringLiteral("e-book window, 确定 to compile step (pages written)"), oursPages, size);
    report(QStringLiteral("e-book window, 确定 to book in place (ours)"), ours,
           QStringLiteral("book %1, %2").arg(bookSize, opened));
    const bool failed = !made || !opened.endsWith(QStringLiteral("topics")) || !aloneOk;
    report(QStringLiteral("whole road against the compiler alone"), ours, {},
           judgeRatio(name, {ours}, QStringLiteral("chmcmd alone"), {theirs}, 1.3, failed ? 1 : 0));
}
