// The viewer program itself, copied into a disk folder under the name the
// disk publication gives it: it reads the folder it lies in and writes
// nothing there.
#include "DiskFixture.h"
#include "ViewerRun.h"

#include "TestPaths.h"

#include <QImage>
#include <QProcess>

class TestViewerProgram : public QObject {
    Q_OBJECT

private slots:
    void runsFromItsDiskFolder()
    {
        DiskFixture disk;
        disk.writeIni({{"DatabaseName", QStringLiteral("程序光盘")}});
        disk.addCategory("01", "A");
        disk.addRecord({"01", "r"});
        disk.seal();
        const QString program = disk.folder() + "/Zeph_DisK.exe";
        QVERIFY(QFile::copy(QStringLiteral(VNK_STAGE_DIR "/resources/PUBLISH/DISK/Zeph_DuvU2.0"), program));
        QFile(program).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        const auto before = disk.checksums();

        QTemporaryDir out;
        QProcess viewer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ZEPH_DISK_FOLDER");   // the folder it lies in
        env.insert("ZEPH_SCREENSHOT", out.path() + "/viewer.png");
        env.insert("TMPDIR", out.path());
        viewer.setProcessEnvironment(env);
        viewer.start(program, {});
        QVERIFY(viewer.waitForStarted(60000));
        QVERIFY(viewer.waitForFinished(180000));
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
        const QImage shot(out.path() + "/viewer.png");
        QCOMPARE(shot.size(), QSize(vnk::twipsToPixels(11865), vnk::twipsToPixels(9000)));
        QCOMPARE(disk.checksums(), before);
    }
};

VIEWER_TEST_MAIN(TestViewerProgram)
#include "tst_viewer_program.moc"
