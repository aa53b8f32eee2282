#pragma once
// The disk folder: the settings file the disk viewer reads, and the steps
// that write the folder (the viewer, the autorun file, the help pages, the
// project's database, its attachments and the splash picture).
#include "publish/PublishJob.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vnk {

// The values of sysConfig.ini, as the wizard's fields hold them.
struct DiskSettings {
    QString DatabaseName;
    QString splashFontColor = QStringLiteral("&H8000000E");
    QString splashFontName = QStringLiteral("黑体");
    QString splashFontSize = QStringLiteral("20");
    QString splashBgImage;    // the picture's path; the file keeps its name only
    QString aboutCreator = QStringLiteral("VNK");
    QString aboutUnit;
    QString aboutTel;
    QString aboutEmail;
    QString aboutHomepage;
    QString aboutCopyright;
    QString aboutMemo;
};

// "[sysinfo]" and the twelve keys in their order, in GBK with CR LF lines.
// Line breaks inside a value are removed, so every value stays on its line.
QByteArray SysConfigBytes(const DiskSettings& settings);

// The viewer program the disk folder carries (both window styles).
QString DiskViewerProgram();

struct DiskJob {
    QString targetFolder;    // ends with "/"
    // Where the steps write, moved into the target by the last step (ends
    // with "/"); empty: the target itself.
    QString writeFolder;
    DiskSettings settings;   // splashBgImage: the picture to copy, or empty
    bool includeFiles = true;
    QString project;         // the project's folder name
};

// What the job needs and cannot find: the viewer, AutoRun.inf, the HELP
// folder, the project's database. Empty when everything is there.
QStringList DiskJobMissingFiles(const QString& project);

// The job's steps, in order, each with its status text and progress range.
QList<PublishStep> DiskPublishSteps(const DiskJob& job);

// The room the viewer's listing takes in the disk's copy of the database
// (a table and two indexes of every record's title, edit time and category),
// reckoned from the project's database without reading any record's content.
qint64 DiskListingBytes(const QString& databaseFile);

// The name of a picture's file, as the settings file keeps it.
QString PictureFileName(const QString& picturePath);

} // namespace vnk
