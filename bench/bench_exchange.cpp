// Package export and import of 10,000 records with 2,000 pictures (300 MB),
// side by side with Info-ZIP's zip -r and unzip of the same files.
#include "BenchRegistry.h"
#include "LargeProject.h"

#include "exchange/PackageExport.h"
#include "exchange/PackageImport.h"
#include "platform/Database.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

namespace {

constexpr int kRecords = 10000;
constexpr int kPictures = 2000;
constexpr int kPictureBytes = 150 * 1024;

QString pictureName(int i)
{
    return QStringLiteral("2026%1%2.jpg").arg(i, 10, 10, QLatin1Char('0')).arg(500 + i % 400);
}

// The project "Exchange": records of the large-project kind, every fifth
// showing one picture of random (incompressible, as JPEG is) bytes.
QString makeExchangeProject(const QString& programFolder)
{
    const QString name = QStringLiteral("Exchange");
    const QString folder = programFolder + QStringLiteral("/PROJECTS/") + name;
    const QString dbPath = folder + QStringLiteral("/Database/database.mdb");
    if (QFileInfo::exists(folder + QStringLiteral("/ready")))
        return dbPath;
    LargeProjectSpec spec;
    spec.records = kRecords;
    spec.categories = 200;
    spec.attachments = 0;
    if (makeLargeProject(programFolder, name, spec).isEmpty())
        return {};
    vnk::Database db;
    if (!db.open(dbPath))
        return {};
    QRandomGenerator rng(17);
    QByteArray bytes(kPictureBytes, Qt::Uninitialized);
    db.begin();
    for (int i = 0; i < kPictures; ++i) {
        for (int k = 0; k < bytes.size(); k += 4)
            *reinterpret_cast<quint32*>(bytes.data() + k) = rng.generate();
        QFile f(folder + QStringLiteral("/Attachment/") + pictureName(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        db.execute(QStringLiteral("UPDATE tblMain SET Content = Content || ? WHERE ID = ?"),
                   {QStringLiteral("<p><img src=\"%1\"></p>").arg(pictureName(i)), i * (kRecords / kPictures) + 1});
    }
    db.commit();
    QFile(folder + QStringLiteral("/ready")).open(QIODevice::WriteOnly);
    return dbPath;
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
    return t.nsecsElapsed() / 1e6;
}

QString megabytes(const QString& path)
{
    return QStringLiteral("%1 MB").arg(QFileInfo(path).size() / 1e6, 0, 'f', 1);
}

} // namespace

VNK_BENCH("exchange: package export and import")
{
    using namespace vnk;
    const QString dbPath = makeExchangeProject(ctx.programFolder);
    if (dbPath.isEmpty()) {
        report(QStringLiteral("exchange: could not build the project"), 0, {});
        return;
    }
    const QString attachments = ctx.programFolder + QStringLiteral("/PROJECTS/Exchange/Attachment");
    const QString scratch = ctx.programFolder + QStringLiteral("/bench-exchange");
    removeRecursive(scratch);
    QDir().mkpath(scratch);
    Database db;
    db.open(dbPath);

    // Ours: the whole project as a package.
    const QString package = scratch + QStringLiteral("/Exchange.ZIP");
    ExportJob job;
    job.attachmentFolder = attachments;
    job.workFolder = scratch + QStringLiteral("/work");
    job.packagePath = package;
    ExportResult exported;
    const double ours = bestOf(2, [&] { exported = ExportXMLDB(db, job); });
    if (exported.status != ExportResult::Ok) {
        report(QStringLiteral("ExportXMLDB failed: ") + exported.detail, ours, {});
        return;
    }

    // Info-ZIP: the same files (the pictures and that XMLDB.XML), linked into one folder.
    const QString same = scratch + QStringLiteral("/same");
    QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), package, QStringLiteral("XMLDB.XML"),
                                                QStringLiteral("-d"), same});
    for (int i = 0; i < kPictures; ++i)
        QFile::link(attachments + QLatin1Char('/') + pictureName(i), same + QLatin1Char('/') + pictureName(i));
    // zip follows the links and stores the files they name.
    const double zip = bestOf(2, [&] {
        QFile::remove(scratch + QStringLiteral("/zip.zip"));
        timeProcess(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), scratch + QStringLiteral("/zip.zip"),
                                            QStringLiteral(".")}, same);
    });
    const QString size = QStringLiteral("%1 records, %2 pictures, %3").arg(exported.records).arg(kPictures).arg(megabytes(package));
    report(QStringLiteral("zip -r of the same files"), zip, megabytes(scratch + QStringLiteral("/zip.zip")));
    report(QStringLiteral("ExportXMLDB (document and package)"), ours,
           QStringLiteral("%1, ratio %2").arg(size).arg(ours / zip, 0, 'f', 2), QStringLiteral("ratio <= 1.3"));

    // Ours: the package into an empty project, in one transaction.
    double oursIn = 1e300;
    for (int round = 0; round < 2; ++round) {
        const QString target = scratch + QStringLiteral("/target");
        removeRecursive(target);
        QDir().mkpath(target + QStringLiteral("/Attachment"));
        QFile::copy(ctx.programFolder + QStringLiteral("/resources/VNK.QTX"), target + QStringLiteral("/database.mdb"));
        QFile(target + QStringLiteral("/database.mdb")).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        Database into;
        into.open(target + QStringLiteral("/database.mdb"));
        ImportJob in;
        in.packagePath = package;
        in.attachmentFolder = target + QStringLiteral("/Attachment");
        in.workFolder = scratch + QStringLiteral("/unpacked");
        in.containerCode = QStringLiteral("00");
        in.containerName = QStringLiteral("Exchange.ZIP");
        QElapsedTimer t;
        t.start();
        const ImportResult r = ImportPackage(into, in);
        const double ms = t.nsecsElapsed() / 1e6;
        if (!r.ok()) {
            report(QStringLiteral("ImportPackage failed: ") + r.message, ms, {});
            return;
        }
        oursIn = std::min(oursIn, ms);
    }
    const double unzip = bestOf(2, [&] {
        removeRecursive(scratch + QStringLiteral("/unzip"));
        timeProcess(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), package, QStringLiteral("-d"),
                                              scratch + QStringLiteral("/unzip")}, scratch);
    });
    report(QStringLiteral("unzip of the same package"), unzip, megabytes(package));
    report(QStringLiteral("ImportPackage (unpack, check, rows, files)"), oursIn,
           QStringLiteral("%1, ratio %2").arg(size).arg(oursIn / unzip, 0, 'f', 2), QStringLiteral("ratio <= 1.3"));
    removeRecursive(scratch);
}
