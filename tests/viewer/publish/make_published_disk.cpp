// Usage: viewer_make_published_disk <folder>
// Makes a small project and publishes it with the disk publication of the
// main program into <folder>/演示光盘.DSK: the disk folder the viewer's
// end-to-end test reads. A program of its own, because the viewer's tests
// link nothing of the main program.
#include "TestHome.h"

#include "core/AppPaths.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "publish/DiskFolder.h"
#include "publish/PublishJob.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <cstdio>

using namespace vnk;

namespace {

const QString kProject = QStringLiteral("书库");

// 文学 (01) with 小说 (0101), 历史 (02); a record with a stored picture, one
// with a katakana token, records to search, one in the transfer category.
bool fillProject(const QString& picture)
{
    Database db;
    if (!db.open(ProjectDatabaseFile(kProject)))
        return false;
    for (const auto& [code, name] : QList<QPair<QString, QString>>{
             {"01", QStringLiteral("文学")}, {"0101", QStringLiteral("小说")}, {"02", QStringLiteral("历史")}})
        db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?, ?, '', '')"),
                   {code, name});
    const QList<QStringList> records = {
        {"20240101000000101", "01", QStringLiteral("春晓"), QStringLiteral("<p id='text'>春眠不觉晓 network</p><p><img id='pic' src=\"%1\"></p>").arg(picture)},
        {"20240101000000102", "01", QStringLiteral("静夜思"), QStringLiteral("<p id='text'>床前明月光 Jn1;</p>")},
        {"20240101000000103", "0101", QStringLiteral("红楼梦"), QStringLiteral("<p id='text'>满纸荒唐言 network</p>")},
        {"20240101000000104", "02", QStringLiteral("史记"), QStringLiteral("<p id='text'>太史公曰</p>")},
        {"20240101000000198", "98", QStringLiteral("中转"), QStringLiteral("<p>x</p>")},
    };
    for (const QStringList& r : records)
        if (!db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, Author, Creator, Editor, TimeCreate, TimeEdit) "
                                       "VALUES (?, ?, ?, ?, '作者', 'ANONYMOUS', 'ANONYMOUS', '2024-01-01 08:00:00', '2024-01-02 09:30:00')"),
                        {r[0], r[1], r[2], r[3]}))
            return false;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image.save(ProjectAttachmentFolder(kProject) + QLatin1Char('/') + picture);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Whatever the job asks is answered as a person would: yes, go on.
    setMsgBoxHandler([](const MsgBoxRequest& r) { return (r.style & 7) == vbYesNo ? int(vbYes) : int(vbOK); });
    TestHome home;
    home.createCurrentProject(kProject);
    if (!fillProject(QStringLiteral("20240101000000101.png"))) {
        std::fprintf(stderr, "could not fill the project\n");
        return 1;
    }
    const QStringList missing = DiskJobMissingFiles(kProject);
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "missing: %s\n", qPrintable(missing.join(", ")));
        return 1;
    }
    DiskJob job;
    job.targetFolder = QDir(args[1]).absolutePath() + QStringLiteral("/演示光盘.DSK/");
    job.settings.DatabaseName = QStringLiteral("演示光盘");
    job.settings.aboutTel = QStringLiteral("12345");
    job.project = kProject;
    QDir().mkpath(job.targetFolder);

    PublishJob publish;
    QEventLoop loop;
    bool ok = false;
    QString error;
    QObject::connect(&publish, &PublishJob::finished, &loop, [&](bool done, bool, const QString& why) {
        ok = done;
        error = why;
        loop.quit();
    });
    publish.start(DiskPublishSteps(job));
    if (publish.isRunning())
        loop.exec();
    if (!ok) {
        std::fprintf(stderr, "the disk publication failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(job.targetFolder));
    return 0;
}
