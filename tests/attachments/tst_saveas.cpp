#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "TestLauncher.h"
#include "SlowConverter.h"
#include "SmallFileSystem.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "platform/convert/DocumentConverter.h"
#include "records/saveas/SavePageAs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

using namespace vnk;
using namespace testfiles;

namespace {

// A record page in the view: a GBK charset declaration, text that GBK cannot
// hold, a stored picture and a script that must not run in the copy.
struct Fixture {
    TestHome home;
    WebBrowser view;
    QWidget owner;
    quint64 page = 0;
    Fixture()
    {
        home.createCurrentProject("P");
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        picture.save(QDir(ProjectAttachmentFolder("P")).filePath("20240101000000111.png"));
        view.resize(600, 400);
        view.show();
        QSignalSpy done(&view, &WebBrowser::DocumentComplete);
        page = view.writeDocument(
            QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                           "<title>记录</title></head><body><p id=\"t\">正文 國 € 𠀀</p>"
                           "<img src=\"20240101000000111.png\"><script nonce=\"n1\">document.body.setAttribute('data-ran',Number(document.body.getAttribute('data-ran')||0)+1)</script></body></html>"),
            {ProjectAttachmentFolder("P"), true, ScriptPolicy::Nonce, QStringLiteral("n1")});
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 60000); }();
    }
};

} // namespace

class TestSaveAs : public QObject {
    Q_OBJECT
private slots:
    void wordDocumentHoldsThePageWithItsPicture()
    {
        if (!DocumentConverter::available())
            QSKIP("LibreOffice is not installed");
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        QCOMPARE(f.view.evaluate("document.body.getAttribute('data-ran')").toString(), QStringLiteral("1"));
        SavePageAs saver(&f.view, &f.owner);
        QTemporaryDir out;
        QString suggested;
        saver.chooseWordFile = [&](const QString& s) {
            suggested = s;
            return out.filePath("记录.doc");
        };
        QSignalSpy saved(&saver, &SavePageAs::wordDocumentSaved);
        {
            // The new document is opened by the desktop's program for it.
            TestLauncher launcher;
            saver.File_Saveas_Doc_Click(QStringLiteral("标题/一"));
            QTRY_COMPARE_WITH_TIMEOUT(launcher.opened(), QStringList{out.filePath("记录.doc")}, 60000);
        }
        QCOMPARE(saved.count(), 1);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("标题_一.doc"));

        // The copy: UTF-8, one charset declaration, every character kept.
        const QString copy = QString::fromUtf8(readFile(SavePageAs::SaveAsPath()));
        QVERIFY(copy.startsWith("<!DOCTYPE html>\r\n"));
        QVERIFY(copy.endsWith("</html>\r\n"));
        QVERIFY(copy.contains("正文 國 € 𠀀"));
        QCOMPARE(copy.count("charset", Qt::CaseInsensitive), 1);
        QVERIFY(copy.contains("<meta charset=\"utf-8\">"));
        // The view now shows the copy, and the copy runs no script.
        QVERIFY(f.view.currentDocumentId() != f.page);
        QTRY_VERIFY_WITH_TIMEOUT(f.view.isDocumentComplete(), 60000);
        QCOMPARE(f.view.evaluate("document.getElementById('t').textContent").toString(), QStringLiteral("正文 國 € 𠀀"));
        QCOMPARE(f.view.evaluate("document.body.getAttribute('data-ran')").toString(), QStringLiteral("1"));

        // Read back: the text and the picture are in the document.
        const auto back = DocumentConverter::convert(out.filePath("记录.doc"), "html", "html");
        QVERIFY2(back.ok, qPrintable(back.error));
        QVERIFY(QString::fromUtf8(readFile(back.outputFile)).contains("正文"));
        QCOMPARE(QDir(QFileInfo(back.outputFile).path()).entryList({"*.png", "*.jpg", "*.gif"}, QDir::Files).size(), 1);
    }

    void cancelledOrMissingConverter()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        SavePageAs saver(&f.view, &f.owner);
        QTemporaryDir out;
        saver.chooseWordFile = [](const QString&) { return QString(); };
        saver.File_Saveas_Doc_Click(QStringLiteral("t"));
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(QFile::exists(SavePageAs::SaveAsPath()));

        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", out.path().toUtf8());
        saver.chooseWordFile = [&](const QString&) { return out.filePath("x.doc"); };
        saver.File_Saveas_Doc_Click(QStringLiteral("t"));
        qputenv("PATH", path);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral(" 文档转换组件没有正确安装！"));
        QVERIFY(!QFile::exists(out.filePath("x.doc")));
    }

    void aHangingConversionStopsFromItsBox()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        SavePageAs saver(&f.view, &f.owner);
        QTemporaryDir bin, out;
        // A converter that never ends, and says who it is.
        const QString pidFile = bin.filePath("pid");
        writeFile(bin.filePath("soffice"), QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 1000\n").arg(pidFile).toUtf8());
        QFile::setPermissions(bin.filePath("soffice"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ":" + path);
        saver.chooseWordFile = [&](const QString&) { return out.filePath("x.doc"); };
        // The user clicks 取消 on the box once it shows.
        bool clicked = false;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            QProgressDialog* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmConvertProgress"))
                    box = qobject_cast<QProgressDialog*>(w);
            if (clicked || !box || !box->isVisible() || !QFile::exists(pidFile))
                return;
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("取消") && b->isVisible()) {
                    clicked = true;
                    QTest::mouseClick(b, Qt::LeftButton);
                }
        });
        user.start(20);
        saver.File_Saveas_Doc_Click(QStringLiteral("t"));
        user.stop();
        qputenv("PATH", path);
        QVERIFY(clicked);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].prompt, QStringLiteral("文档转换已取消。"));
        QVERIFY(!QFile::exists(out.filePath("x.doc")));
        const pid_t pid = pid_t(QString::fromLatin1(readFile(pidFile)).trimmed().toInt());
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid, 0) != 0);   // the converter is gone
    }

    // A document saved that nothing on the desktop opens: said as the save's
    // outcome, before the save returns, in one box that leads with the save;
    // nothing comes later over what the user does next.
    void aSavedDocumentNothingOpensIsTheSavesOutcome()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        SavePageAs saver(&f.view, &f.owner);
        QTemporaryDir out;
        saver.chooseWordFile = [&](const QString&) { return out.filePath("x.doc"); };
        TestLauncher nothing(TestLauncher::FindsNoProgram);
        SlowConverter converter;
        converter.release();
        saver.File_Saveas_Doc_Click(QStringLiteral("t"));
        QVERIFY(QFileInfo(out.filePath("x.doc")).size() > 0);
        QCOMPARE(nothing.opened(), QStringList{out.filePath("x.doc")});
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("WORD 文档已保存在：") + out.filePath("x.doc")
                                              + QStringLiteral("\r\n\r\n无法打开它：没有可以打开它的程序。")});
        QCOMPARE(boxes.seen[0].style & 0x70, int(vnk::vbInformation));
    }

    // A conversion that runs out of time after its box showed says so: the
    // box's own close is no stop by the user.
    void aTimedOutConversionIsNoCancel()
    {
        QTemporaryDir bin, work;
        writeFile(bin.filePath("soffice"), QByteArray("#!/bin/sh\nexec sleep 1000\n"));
        QFile::setPermissions(bin.filePath("soffice"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ":" + path);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        bool boxShown = false;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                boxShown = boxShown || (w->objectName() == QLatin1String("frmConvertProgress") && w->isVisible());
        });
        look.start(20);
        const auto r = DocumentConverter::convert(writeFile(work.filePath("in.txt"), "x"), "html", "html", 3000);
        look.stop();
        qputenv("PATH", path);
        QVERIFY(boxShown);
        QVERIFY(!r.ok);
        QVERIFY(r.timedOut);
        // The file first, then why.
        QVERIFY2(r.error.startsWith(QStringLiteral("文档转换失败：in.txt\n文档转换组件没有在规定时间（3 秒）内完成转换，转换已停止。")),
                 qPrintable(r.error));
    }

    // A web archive gets the mode of any file the user makes, and the save
    // makes no download folder in the home folder.
    void webArchiveWithTheUsualModeAndNoDownloadFolder()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        SavePageAs saver(&f.view, &f.owner);
        QTemporaryDir out;
        QSignalSpy saved(&f.view, &WebBrowser::saveFinished);
        QTimer poll;
        answerFileDialog(out.filePath("page.mht"), poll);
        saver.File_Saveas_Htm_Click();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
        QVERIFY(saved.first().first().toBool());
        QVERIFY(readFile(out.filePath("page.mht")).contains("MIME-Version"));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(out.filePath("page.mht")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
        QVERIFY(!QFileInfo::exists(QDir::home().filePath("Downloads")));
        QVERIFY(boxes.seen.isEmpty());
    }

    // Each kind of save onto a disk with one page of room: the full disk is
    // said in words, and nothing of the save stays on the disk.
    void aFullDiskIsToldForEachKindOfSave()
    {
        SmallFileSystem disk(64 << 10);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        writeFile(disk.path() + "/filler", QByteArray(60 << 10, 'f'));
        Fixture f;
        QSignalSpy done(&f.view, &WebBrowser::DocumentComplete);
        f.view.writeDocument(QStringLiteral("<html><head><title>长</title></head><body><p>%1</p><img src=\"20240101000000111.png\"></body></html>")
                                 .arg(QStringLiteral("很长的正文 long text ").repeated(2000)),
                             DocumentOptions::recordPage(ProjectAttachmentFolder("P")));
        QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 60000);
        MessageBoxes boxes(vnk::vbYes);
        SavePageAs saver(&f.view, &f.owner);
        QSignalSpy saved(&f.view, &WebBrowser::saveFinished);
        const QStringList onlyFiller{"filler"};
        const auto onDisk = [&] {
            return QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };

        // As a page with its pictures: the picture fits, the page does not.
        QTimer poll;
        answerFileDialog(disk.path() + "/page.htm", poll);
        saver.File_Saveas_Htm_Click();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
        QVERIFY(!saved.last().first().toBool());
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen[0].prompt.startsWith(QStringLiteral("磁盘空间不足：") + disk.path()), qPrintable(boxes.seen[0].prompt));
        QVERIFY2(!boxes.seen[0].prompt.contains(QStringLiteral("未知错误")), qPrintable(boxes.seen[0].prompt));
        QCOMPARE(onDisk(), onlyFiller);

        // As a web archive, written by the browser engine.
        QTimer poll2;
        answerFileDialog(disk.path() + "/page.mht", poll2);
        saver.File_Saveas_Htm_Click();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 2, 60000);
        QVERIFY(!saved.last().first().toBool());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 2, 60000);
        QVERIFY2(boxes.seen[1].prompt.startsWith(QStringLiteral("无法保存文件：%1/page.mht\r\n磁盘空间不足：%1").arg(disk.path())),
                 qPrintable(boxes.seen[1].prompt));
        QCOMPARE(onDisk(), onlyFiller);

        // As a Word document.
        if (DocumentConverter::available()) {
            saver.chooseWordFile = [&](const QString&) { return disk.path() + "/page.doc"; };
            saver.File_Saveas_Doc_Click(QStringLiteral("长"));
            QCOMPARE(boxes.seen.size(), 3);
            QVERIFY2(boxes.seen[2].prompt.contains(QStringLiteral("磁盘空间不足：") + disk.path()), qPrintable(boxes.seen[2].prompt));
            QCOMPARE(onDisk(), onlyFiller);
        }
    }

    // Once the save is over, the desktop's launcher finding no program only
    // after the wait (a loaded machine) is heard all the same, and told.
    void aLateLauncherVerdictIsTold()
    {
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        SavePageAs saver(&f.view, &f.owner);
        QTemporaryDir out;
        saver.chooseWordFile = [&](const QString&) { return out.filePath("x.doc"); };
        TestLauncher slow(TestLauncher::FindsNoProgramLate);
        SlowConverter converter;
        converter.release();
        saver.File_Saveas_Doc_Click(QStringLiteral("t"));
        QVERIFY(QFileInfo(out.filePath("x.doc")).size() > 0);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.prompts(),
                                  QStringList{QStringLiteral("WORD 文档已保存在：") + out.filePath("x.doc")
                                              + QStringLiteral("\r\n\r\n无法打开它：没有可以打开它的程序。")},
                                  60000);
        QCOMPARE(slow.opened(), QStringList{out.filePath("x.doc")});
    }

    // A web archive larger than the room left, on a disk with more than a
    // little room: the full disk is said all the same, and nothing of the
    // archive stays on the disk.
    void aWebArchiveLargerThanTheRoomLeft()
    {
        SmallFileSystem disk(3 << 20);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        writeFile(disk.path() + "/filler", QByteArray(3 << 19, 'f')); // 1.5 MB left
        Fixture f;
        QSignalSpy done(&f.view, &WebBrowser::DocumentComplete);
        f.view.writeDocument(QStringLiteral("<html><head><title>长</title></head><body><p>%1</p></body></html>")
                                 .arg(QStringLiteral("很长的正文 long text ").repeated(50000)),
                             DocumentOptions::recordPage(ProjectAttachmentFolder("P")));
        QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 60000);
        MessageBoxes boxes(vnk::vbYes);
        SavePageAs saver(&f.view, &f.owner);
        QSignalSpy saved(&f.view, &WebBrowser::saveFinished);
        QTimer poll;
        answerFileDialog(disk.path() + "/page.mht", poll);
        saver.File_Saveas_Htm_Click();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
        QVERIFY(!saved.last().first().toBool());
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QVERIFY2(boxes.seen[0].prompt.startsWith(QStringLiteral("无法保存文件：%1/page.mht\r\n磁盘空间不足：%1").arg(disk.path())),
                 qPrintable(boxes.seen[0].prompt));
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"filler"});
    }

    // The engine itself fails to write (a read-only file system refuses
    // even root): the user is told why in the program's words, no file is
    // left, and the page goes on answering.
    void aReadOnlyFolderIsToldForEachKindOfSave()
    {
        SmallFileSystem disk(64 << 10, SmallFileSystem::ReadOnly);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        Fixture f;
        MessageBoxes boxes(vnk::vbYes);
        SavePageAs saver(&f.view, &f.owner);
        QSignalSpy saved(&f.view, &WebBrowser::saveFinished);
        // The engine's web archive, and the page with its pictures written by us.
        const QList<QPair<QString, QString>> cases{
            {"page.mht", QStringLiteral("无法保存文件：%1/page.mht\r\n无法写入文件：%1/page.mht（只读文件系统）").arg(disk.path())},
            {"page.htm", QStringLiteral("无法写入文件：%1/page").arg(disk.path())}};
        for (const auto& [name, told] : cases) {
            const int n = int(saved.count()) + 1;
            QTimer poll;
            answerFileDialog(disk.path() + "/" + name, poll);
            saver.File_Saveas_Htm_Click();
            QTRY_COMPARE_WITH_TIMEOUT(saved.count(), n, 60000);
            QVERIFY(!saved.last().first().toBool());
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), n, 60000);
            const QString prompt = boxes.seen.last().prompt;
            QVERIFY2(prompt.startsWith(told), qPrintable(prompt));
            QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        }
        QCOMPARE(f.view.evaluate("document.getElementById('t').textContent").toString(), QStringLiteral("正文 國 € 𠀀"));
    }

    // A record naming a named pipe as its picture: the page finishes
    // loading, the picture after it shows, and the Word copy is made.
    void aPipeInARecordHoldsNothing()
    {
        Fixture f;
        // Among the record's own files, where its pictures are looked for.
        const QString pipe = QDir(ProjectAttachmentFolder("P")).filePath("pipe.png");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString after = QDir(ProjectAttachmentFolder("P")).filePath("20240101000000111.png");
        QSignalSpy done(&f.view, &WebBrowser::DocumentComplete);
        f.view.writeDocument(QStringLiteral("<html><head><title>管道</title></head><body><p id=\"t\">有管道</p>"
                                            "<img src=\"%1\"><img id=\"after\" src=\"%2\"></body></html>")
                                 .arg(QUrl::fromLocalFile(pipe).toString(), QUrl::fromLocalFile(after).toString()),
                             DocumentOptions::recordPage(ProjectAttachmentFolder("P")));
        QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 60000);
        QCOMPARE(f.view.evaluate("document.getElementById('after').naturalWidth").toInt(), 30);
        if (!DocumentConverter::available())
            return;
        MessageBoxes boxes(vnk::vbYes);
        SavePageAs saver(&f.view, &f.owner);
        QTemporaryDir out;
        saver.chooseWordFile = [&](const QString&) { return out.filePath("管道.doc"); };
        QSignalSpy saved(&saver, &SavePageAs::wordDocumentSaved);
        TestLauncher launcher;
        saver.File_Saveas_Doc_Click(QStringLiteral("管道"));
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.seen.value(0).prompt));
        QCOMPARE(saved.count(), 1);
        QVERIFY(QFileInfo(out.filePath("管道.doc")).size() > 0);
        // The desktop's program is asked for it before the launcher goes.
        QTRY_COMPARE_WITH_TIMEOUT(launcher.opened(), QStringList{out.filePath("管道.doc")}, 60000);
    }

    void htmlThroughTheBrowsersSaveDialog()
    {
        Fixture f;
        SavePageAs saver(&f.view, &f.owner);
        QTemporaryDir out;
        QSignalSpy saved(&f.view, &WebBrowser::saveFinished);
        QTimer poll;
        answerFileDialog(out.filePath("page.htm"), poll);
        saver.File_Saveas_Htm_Click();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
        QVERIFY(saved.first().first().toBool());
        const QByteArray file = readFile(out.filePath("page.htm"));
        QVERIFY(QString::fromUtf8(file).contains("正文 國 €"));
        // The page's picture travels with it, named relatively.
        QVERIFY(QString::fromUtf8(file).contains("src=\"page_files/20240101000000111.png\""));
        QCOMPARE(readFile(out.filePath("page_files/20240101000000111.png")),
                 readFile(QDir(ProjectAttachmentFolder("P")).filePath("20240101000000111.png")));
    }

    // A page naming its pictures by file addresses (as record pages of the
    // attachments do): the attachments' pictures go with the page; a file
    // outside the page's folders and a web picture keep their address.
    void htmlWithFileAddressedPictures()
    {
        Fixture f;
        QTemporaryDir elsewhere;
        QImage(4, 4, QImage::Format_RGB32).save(elsewhere.filePath("secret.png"));
        const QString attachment = QUrl::fromLocalFile(QDir(ProjectAttachmentFolder("P")).filePath("20240101000000111.png")).toString();
        const QString outside = QUrl::fromLocalFile(elsewhere.filePath("secret.png")).toString();
        QSignalSpy done(&f.view, &WebBrowser::DocumentComplete);
        f.view.writeDocument(QStringLiteral("<html><head><title>t</title></head><body><p id=\"t\">x</p>"
                                            "<img src=\"%1\"><img src=\"%1\"><img src=\"%2\"><img src=\"http://example.com/w.png\">"
                                            "<table background=\"%1\"><tr><td>c</td></tr></table></body></html>")
                                 .arg(attachment, outside),
                             DocumentOptions::recordPage());
        QTRY_VERIFY_WITH_TIMEOUT(done.count() > 0, 60000);
        SavePageAs saver(&f.view, &f.owner);
        QTemporaryDir out;
        QSignalSpy saved(&f.view, &WebBrowser::saveFinished);
        QTimer poll;
        answerFileDialog(out.filePath("p.htm"), poll);
        saver.File_Saveas_Htm_Click();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
        QVERIFY(saved.first().first().toBool());
        const QString page = QString::fromUtf8(readFile(out.filePath("p.htm")));
        QCOMPARE(page.count("\"p_files/20240101000000111.png\""), 3);
        QVERIFY(page.contains("src=\"" + outside + "\""));
        QVERIFY(page.contains("src=\"http://example.com/w.png\""));
        QCOMPARE(QDir(out.filePath("p_files")).entryList(QDir::Files), QStringList{"20240101000000111.png"});
    }
};

int main(int argc, char** argv)
{
    // A home folder of the test's own: what a save makes there is seen.
    // A mount namespace for the whole process, the engine's threads included:
    // their writes must reach the test's small file systems.
    SmallFileSystem::ownNamespace();
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    registerWebSchemes();
    QApplication app(argc, argv);
    TestSaveAs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_saveas.moc"
