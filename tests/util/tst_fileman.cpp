/*
 * Tests the file helpers: name and extension parsing, size texts, file info and folder sizes.
 * XcopyFile is tested for single files and for trees, including links, pipes, loops, failures,
 * many files, stop requests and a full disk. Further tests cover the whole-file writers and
 * name-length limits, the write-permission probe, message boxes fitted to the screen,
 * ShellCopyFile's questions, icons, folder browsing and DragForm. Each test works in its own
 * QTemporaryDir; writeFile, readFile and treeOf build and inspect trees. Modal boxes and dialogs
 * are answered by zero-delay timers or by a MessageBoxes handler. Tests needing a SmallFileSystem
 * are skipped when one cannot be made.
 */
#include "SmallFileSystem.h"
#include "TestDialogs.h"
#include "core/util/Browse.h"
#include "core/util/FileMan.h"
#include "core/util/XcopyFile.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/PromptFit.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QPushButton>
#include <QScreen>
#include <QMessageBox>
#include <QWidget>
#include <QtTest>

#include <sys/stat.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so deep paths can be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY2 in a void helper returns only from the helper; the failure is still recorded for
    // the running test.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing file reads as "<missing>", so a comparison fails visibly instead of matching empty
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every path below `folder`, relative, links marked with "@", folders with "/".
QStringList treeOf(const QString& folder)
{
    QStringList out;
    // Held in a std::function so the lambda can call itself for each subfolder.
    std::function<void(const QString&, const QString&)> walk = [&](const QString& dir, const QString& prefix) {
        // Hidden and system entries are included and sorted by name ignoring case, so ".hidden"
        // comes first and "Empty/" comes before "Sub/".
        for (const QFileInfo& e : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                          QDir::Name | QDir::IgnoreCase)) {
            // isSymLink is checked before isDir, so a link to a folder is listed with "@" and
            // never entered.
            if (e.isSymLink())
                out << prefix + e.fileName() + QLatin1Char('@');
            else if (e.isDir()) {
                out << prefix + e.fileName() + QLatin1Char('/');
                walk(e.filePath(), prefix + e.fileName() + QLatin1Char('/'));
            } else
                out << prefix + e.fileName();
        }
    };
    walk(folder, QString());
    return out;
}

} // namespace

class TestFileMan : public QObject {
    Q_OBJECT
private slots:
    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path") << "C:\\a\\b.txt" << "b.txt";
        QTest::newRow("linux path") << "/home/u/b.txt" << "b.txt";
        QTest::newRow("mixed") << "C:\\a/b\\c.txt" << "c.txt";
        QTest::newRow("bare name") << "b.txt" << "b.txt";
        // A path ending in a separator has an empty name, whichever separator it uses.
        QTest::newRow("trailing backslash") << "C:\\a\\" << "";
        QTest::newRow("trailing slash") << "/home/u/" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("chinese") << "/项目/附件/报告.doc" << "报告.doc";
    }
    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        // GetFileName and StripPath must agree on every row.
        QCOMPARE(vnk::GetFileName(path), name);
        QCOMPARE(vnk::StripPath(path), name);
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        // The extension is everything after the last point, uppercased. A name without a point
        // counts as its own extension ("README"), and a trailing point gives an empty one.
        QTest::newRow("last point") << "a.b.doc" << "DOC";
        QTest::newRow("no point") << "README" << "README";
        QTest::newRow("ends in point") << "a." << "";
        QTest::newRow("hidden") << ".bashrc" << "BASHRC";
        QTest::newRow("chinese") << "报告.Html" << "HTML";
        QTest::newRow("empty") << "" << "";
    }
    void extensions()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QCOMPARE(vnk::GetFileExt(name), ext);
    }

    // Halves round away from zero: 1152 bytes are exactly 1.125 KB.
    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0字节";
        QTest::newRow("512") << qint64(512) << "512字节";
        QTest::newRow("1023") << qint64(1023) << "1023字节";
        QTest::newRow("1024") << qint64(1024) << "1.00KB";
        QTest::newRow("1152 half") << qint64(1152) << "1.13KB";
        // 1408 bytes are exactly 1.375 KB, another half, which rounds up to 1.38.
        QTest::newRow("1408 half") << qint64(1408) << "1.38KB";
        QTest::newRow("1536") << qint64(1536) << "1.50KB";
        // 12650 / 1024 = 12.353…, which rounds down to 12.35.
        QTest::newRow("12650") << qint64(12650) << "12.35KB";
        // There is no MB unit: 1048575 / 1024 = 1023.999…, which rounds to 1024.00KB, and larger
        // sizes stay in KB.
        QTest::newRow("just under 1 MB") << qint64(1048575) << "1024.00KB";
        QTest::newRow("10 MB") << qint64(10 * 1024 * 1024) << "10240.00KB";
        // The qint64 cast comes before the multiplications, so 3 GB (3145728 KB) is computed
        // without int overflow.
        QTest::newRow("3 GB") << qint64(3) * 1024 * 1024 * 1024 << "3145728.00KB";
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(vnk::FormatSizeText(bytes), text);
    }

    void fileSizesAndInfo()
    {
        QTemporaryDir dir;
        const QString d = dir.path() + QLatin1Char('/');
        // The same thresholds as FormatSizeText, measured through real files of those sizes.
        const QList<QPair<int, QString>> cases = {{0, "0字节"}, {1023, "1023字节"}, {1024, "1.00KB"}, {1536, "1.50KB"}};
        for (const auto& [size, text] : cases) {
            const QString path = d + QStringLiteral("f%1.bin").arg(size);
            writeFile(path, QByteArray(size, 'x'));
            QCOMPARE(vnk::FormatFileSize(path), text);
        }
        // A missing path and a folder both give "0字节" rather than an error.
        QCOMPARE(vnk::FormatFileSize(d + QStringLiteral("missing")), QStringLiteral("0字节"));
        QCOMPARE(vnk::FormatFileSize(dir.path()), QStringLiteral("0字节"));

        const QString path = d + QStringLiteral("报告.final.Doc");
        writeFile(path, QByteArray(2048, 'x'));
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        // setFileTime needs an open file; the fixed modification time makes DateText predictable.
        QVERIFY(f.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)), QFileDevice::FileModificationTime));
        f.close();
        const vnk::FileInfo info = vnk::GetFileInfo(path);
        QCOMPARE(info.Name, QStringLiteral("报告.final.Doc"));
        // Folder keeps its trailing separator: the path up to the name.
        QCOMPARE(info.Folder, d);
        QCOMPARE(info.Ext, QStringLiteral("DOC"));
        QCOMPARE(info.SizeText, QStringLiteral("2.00KB"));
        QCOMPARE(info.DateText, QStringLiteral("2021-03-04 05:06:07"));
    }

    void infoOfMissingFile()
    {
        // A Windows-style path that does not exist: name, folder and extension come from the
        // string alone, the size is "0字节" and the date is empty.
        const vnk::FileInfo info = vnk::GetFileInfo(QStringLiteral("C:\\a\\b.txt"));
        QCOMPARE(info.Name, QStringLiteral("b.txt"));
        QCOMPARE(info.Folder, QStringLiteral("C:\\a\\"));
        QCOMPARE(info.Ext, QStringLiteral("TXT"));
        QCOMPARE(info.SizeText, QStringLiteral("0字节"));
        QCOMPARE(info.DateText, QString());
    }

    void cutAtNul()
    {
        QCOMPARE(vnk::CutAtNul(QStringLiteral("abc")), QStringLiteral("abc"));
        // fromUtf16 with an explicit length keeps the embedded NUL and the "cd" after it;
        // everything from the first NUL on is cut.
        QCOMPARE(vnk::CutAtNul(QString::fromUtf16(u"ab\0cd", 5)), QStringLiteral("ab"));
        // A string made only of NULs cuts down to empty.
        QCOMPARE(vnk::CutAtNul(QString(3, QChar(0))), QString());
        QCOMPARE(vnk::CutAtNul(QString()), QString());
    }

    void folderSize()
    {
        QTemporaryDir dir;
        const QString x = dir.path() + QStringLiteral("/x");
        QDir().mkpath(x);
        QCOMPARE(vnk::GetFolderSize(x), 0.0);
        writeFile(x + QStringLiteral("/a.bin"), QByteArray(100, 'a'));
        writeFile(x + QStringLiteral("/.profile"), QByteArray(10, 'a'));          // a hidden file counts
        writeFile(x + QStringLiteral("/sub/deep/b.bin"), QByteArray(1000, 'b'));
        writeFile(x + QStringLiteral("/.cache/c.bin"), QByteArray(5000, 'c'));   // not entered
        QVERIFY(QFile::link(x, x + QStringLiteral("/sub/up")));                  // not followed
        QVERIFY(QFile::link(x + QStringLiteral("/a.bin"), x + QStringLiteral("/alias.bin")));
        // 100 + 10 + 1000 = 1110: the 5000 bytes in .cache are not counted, the "up" link is not
        // followed, and alias.bin is not added again.
        QCOMPARE(vnk::GetFolderSize(x), 1110.0);
        // A trailing slash on the folder path gives the same total.
        QCOMPARE(vnk::GetFolderSize(x + QLatin1Char('/')), 1110.0);
        QCOMPARE(vnk::GetFolderSize(dir.path() + QStringLiteral("/missing")), 0.0);
        // A file rather than a folder gives 0.
        QCOMPARE(vnk::GetFolderSize(x + QStringLiteral("/a.bin")), 0.0);
    }

    void copyFile()
    {
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/src.txt");
        const QString dst = dir.path() + QStringLiteral("/dst.txt");
        writeFile(src, "new");
        writeFile(dst, "old content");
        QString error;
        // dst held a longer text; reading exactly "new" shows it was replaced whole, with no tail
        // left over.
        QVERIFY(vnk::XcopyFile(src, dst, {}, &error));
        QCOMPARE(readFile(dst), QByteArray("new"));

        // Onto itself: refused, and the file is still there.
        QVERIFY(!vnk::XcopyFile(src, dir.path() + QStringLiteral("/./src.txt"), {}, &error));
        QCOMPARE(readFile(src), QByteArray("new"));

        QVERIFY(!vnk::XcopyFile(dir.path() + QStringLiteral("/missing"), dst, {}, &error));
        QVERIFY(!error.isEmpty());
        // A pipe is no file: refused at once, nothing waits for a writer.
        const QString pipe = dir.path() + QStringLiteral("/pipe");
        // A named pipe: opening it to read would block until a writer came, so the copy must
        // refuse it by its type.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        error.clear();
        QVERIFY(!vnk::XcopyFile(pipe, dir.path() + QStringLiteral("/fromPipe"), {}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/fromPipe")));

        // A link at the target is replaced by the file, not written through.
        const QString victim = dir.path() + QStringLiteral("/victim.txt");
        writeFile(victim, "keep");
        const QString linked = dir.path() + QStringLiteral("/linked.txt");
        QVERIFY(QFile::link(victim, linked));
        // The progress and error arguments are optional.
        QVERIFY(vnk::XcopyFile(src, linked));
        QVERIFY(!QFileInfo(linked).isSymLink());
        QCOMPARE(readFile(linked), QByteArray("new"));
        // The victim is unchanged, so the link itself was replaced rather than written through.
        QCOMPARE(readFile(victim), QByteArray("keep"));
    }

    void copyTreeIntoExistingFolder()
    {
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/src");
        const QString dst = dir.path() + QStringLiteral("/dst");
        // b.txt is written before a.txt, so the progress order checked below comes from sorting,
        // not from creation order.
        writeFile(src + QStringLiteral("/b.txt"), "B");
        writeFile(src + QStringLiteral("/a.txt"), "A");
        writeFile(src + QStringLiteral("/.hidden"), "H");
        writeFile(src + QStringLiteral("/Sub/c.txt"), "C");
        writeFile(src + QStringLiteral("/Sub/Deeper/d.txt"), "D");
        QDir().mkpath(src + QStringLiteral("/Empty"));
        writeFile(dir.path() + QStringLiteral("/outside/secret.txt"), "S");
        // A link to a folder outside the source, a link to a file outside it, and a pipe: the
        // resulting tree shows that none of them is copied.
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/outside"), src + QStringLiteral("/Sub/outlink")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/outside/secret.txt"), src + QStringLiteral("/filelink.txt")));
        QVERIFY(::mkfifo(QFile::encodeName(src + QStringLiteral("/pipe")).constData(), 0600) == 0);
        // Dates kept both on a file replaced (a.txt) and on a new one (b.txt).
        for (const char* name : {"/a.txt", "/b.txt"}) {
            QFile dated(src + QLatin1String(name));
            QVERIFY(dated.open(QIODevice::Append));
            QVERIFY(dated.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
        }

        // The target already exists: a.txt is replaced, and Sub/extra.txt, which is not in the
        // source, is kept. The copy merges into the target rather than mirroring the source.
        writeFile(dst + QStringLiteral("/a.txt"), "old A");
        writeFile(dst + QStringLiteral("/Sub/extra.txt"), "E");

        QStringList progress;
        QString error;
        // With the source's trailing slash, the folder's contents go straight into dst.
        QVERIFY2(vnk::XcopyFile(src + QLatin1Char('/'), dst, [&](const QString& line) { progress << line; }, &error),
                 qPrintable(error));
        QCOMPARE(treeOf(dst), (QStringList{".hidden", "a.txt", "b.txt", "Empty/", "Sub/", "Sub/c.txt", "Sub/Deeper/",
                                           "Sub/Deeper/d.txt", "Sub/extra.txt"}));
        QCOMPARE(readFile(dst + QStringLiteral("/a.txt")), QByteArray("A"));
        QCOMPARE(readFile(dst + QStringLiteral("/Sub/extra.txt")), QByteArray("E"));
        QCOMPARE(readFile(dst + QStringLiteral("/Sub/Deeper/d.txt")), QByteArray("D"));
        for (const char* name : {"/a.txt", "/b.txt"})
            QCOMPARE(QFileInfo(dst + QLatin1String(name)).lastModified(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        // Files first in name order, then each folder after its own contents.
        QCOMPARE(progress, (QStringList{"copying file: .hidden", "copying file: a.txt", "copying file: b.txt", "Empty",
                                        "copying file: c.txt", "copying file: d.txt", "Deeper", "Sub"}));
    }

    void copyCreatesTargetFolder()
    {
        QTemporaryDir dir;
        writeFile(dir.path() + QStringLiteral("/src/a.txt"), "A");
        // A missing target folder is made when its parent exists; a trailing slash on the target
        // makes no difference.
        QVERIFY(vnk::XcopyFile(dir.path() + QStringLiteral("/src"), dir.path() + QStringLiteral("/new/")));
        QCOMPARE(readFile(dir.path() + QStringLiteral("/new/a.txt")), QByteArray("A"));
        // A missing parent is not made up: the copy fails and says so.
        QString error;
        QVERIFY(!vnk::XcopyFile(dir.path() + QStringLiteral("/src"), dir.path() + QStringLiteral("/no/such/dst"), {}, &error));
        QVERIFY(!error.isEmpty());
        // Nothing is created on the way to the missing parent.
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/no")));
    }

    void copyRefusesWhatWouldEscapeOrLoop()
    {
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/src");
        writeFile(src + QStringLiteral("/Sub/c.txt"), "C");
        QString error;
        // A target inside the source, and the source itself as target, are both refused before
        // anything is written; the tree below is unchanged.
        QVERIFY(!vnk::XcopyFile(src, src + QStringLiteral("/Sub/copy"), {}, &error));
        QVERIFY(!vnk::XcopyFile(src, src, {}, &error));
        QCOMPARE(treeOf(src), (QStringList{"Sub/", "Sub/c.txt"}));

        // A folder of the target that is a link to elsewhere is not written into.
        const QString dst = dir.path() + QStringLiteral("/dst");
        QDir().mkpath(dst);
        QDir().mkpath(dir.path() + QStringLiteral("/elsewhere"));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/elsewhere"), dst + QStringLiteral("/Sub")));
        // dst/Sub is a link, so copying the source's Sub into it is refused, and the folder it
        // points to stays empty.
        QVERIFY(!vnk::XcopyFile(src, dst, {}, &error));
        QVERIFY(treeOf(dir.path() + QStringLiteral("/elsewhere")).isEmpty());
    }

    // The first failure ends the copy; what was copied before stays.
    void failureStopsTheCopy()
    {
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/src");
        const QString dst = dir.path() + QStringLiteral("/dst");
        writeFile(src + QStringLiteral("/a.txt"), "A");
        writeFile(src + QStringLiteral("/b.txt"), "B");
        writeFile(src + QStringLiteral("/c.txt"), "C");
        // A folder named b.txt makes the second file fail: a.txt, copied before it, stays, and
        // c.txt is never reached.
        QDir().mkpath(dst + QStringLiteral("/b.txt")); // a folder where a file must go
        QString error;
        QVERIFY(!vnk::XcopyFile(src, dst, {}, &error));
        // The error names the file that failed.
        QVERIFY(error.contains(QStringLiteral("b.txt")));
        QCOMPARE(treeOf(dst), (QStringList{"a.txt", "b.txt/"}));
    }

    // A folder of many files is copied by several threads: every file whole
    // with its permissions, the progress in name order, a stop or a failure
    // ending it with its reason.
    void copyManyFiles()
    {
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/src");
        QStringList expected;
        for (int i = 0; i < 300; ++i) {
            // Zero-padded to three digits, so name order equals numeric order.
            const QString name = QStringLiteral("f%1.bin").arg(i, 3, 10, QLatin1Char('0'));
            // f007 is 3 MiB (3 << 20) while the others are 0 to 49 bytes, so one file takes far
            // longer. The progress must still come out in name order whatever order the threads
            // finish in.
            writeFile(src + QLatin1Char('/') + name, i == 7 ? QByteArray(3 << 20, 'x') : QByteArray(i % 50, char('a' + i % 26)));
            expected << QStringLiteral("copying file: ") + name;
        }
        // f001 gets owner read, write and execute only; the mask 0x7000 below keeps exactly those
        // three owner bits.
        QFile::setPermissions(src + QStringLiteral("/f001.bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const QString dst = dir.path() + QStringLiteral("/dst");
        QStringList progress;
        QString error;
        QVERIFY2(vnk::XcopyFile(src, dst, [&](const QString& line) { progress << line; }, &error), qPrintable(error));
        QCOMPARE(progress, expected);
        for (int i = 0; i < 300; ++i) {
            const QString name = QStringLiteral("/f%1.bin").arg(i, 3, 10, QLatin1Char('0'));
            QVERIFY2(readFile(dst + name) == readFile(src + name), qPrintable(name));
        }
        QCOMPARE(QFileInfo(dst + QStringLiteral("/f001.bin")).permissions() & 0x7000, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // f002 was written with default permissions: owner read and write, without execute.
        QCOMPARE(QFileInfo(dst + QStringLiteral("/f002.bin")).permissions() & 0x7000, QFile::ReadOwner | QFile::WriteOwner);

        int heard = 0;
        // The fifth argument is a stop check polled during the copy. It turns true after ten
        // progress lines, and the copy then fails with "已停止".
        QVERIFY(!vnk::XcopyFile(src, dir.path() + QStringLiteral("/stopped"), [&](const QString&) { ++heard; }, &error,
                                [&] { return heard >= 10; }));
        QCOMPARE(error, QStringLiteral("已停止"));

        const QString blocked = dir.path() + QStringLiteral("/blocked");
        // A folder in place of f150 blocks a file in the middle of the list; the error must name
        // it even with several threads copying.
        QDir().mkpath(blocked + QStringLiteral("/f150.bin")); // a folder where a file must go
        QVERIFY(!vnk::XcopyFile(src, blocked, {}, &error));
        QVERIFY2(error.contains(QStringLiteral("f150.bin")), qPrintable(error));
    }

    // A copy that fills the disk says so in words, whether it makes a new
    // file or replaces one, and leaves no part of the file behind.
    void aFullDiskIsNamed()
    {
        // A 256 KiB filesystem, which a 1 MiB file cannot fit into.
        SmallFileSystem disk(256 * 1024);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        QTemporaryDir dir;
        const QString src = dir.path() + QStringLiteral("/big.bin");
        writeFile(src, QByteArray(1 << 20, 'x'));
        const QString dst = disk.path() + QStringLiteral("/big.bin");
        // The first pass makes a new file and the second replaces "old". Either way no partial
        // file is left, and the old content survives the failed replace.
        for (const bool replacing : {false, true}) {
            if (replacing)
                writeFile(dst, "old");
            QString error;
            QVERIFY(!vnk::XcopyFile(src, dst, {}, &error));
            QVERIFY2(error.startsWith(QStringLiteral("磁盘空间不足")), qPrintable(error));
            // The cause must be named, not given as an unknown error in either language.
            QVERIFY2(!error.contains(QStringLiteral("未知")) && !error.contains(QStringLiteral("Unknown")), qPrintable(error));
            QCOMPARE(treeOf(disk.path()), replacing ? QStringList{"big.bin"} : QStringList{});
            if (replacing)
                QCOMPARE(readFile(dst), QByteArray("old"));
        }
        // The writers of whole files, a page saved or a settings file.
        QFile::remove(dst);
        // Both writers take the same arguments, so one loop runs each against the full disk.
        for (const auto& write : {vnk::atomicWrite, vnk::rewriteFile}) {
            QString error;
            QVERIFY(!write(dst, QByteArray(1 << 20, 'x'), &error));
            QVERIFY2(error.startsWith(QStringLiteral("磁盘空间不足")), qPrintable(error));
            // No temporary work file is left on the disk after the failure.
            QCOMPARE(treeOf(disk.path()), QStringList{});
        }
    }

    // Names as long as a file's name may be: the writers' work names stay
    // within the limit, and a name too long is refused in words that name it.
    void namesAtTheLimit_data()
    {
        QTest::addColumn<QString>("name");
        // 251 + 4 = 255 ASCII bytes, the longest name a single path component may usually have.
        QTest::newRow("255 ASCII bytes") << QString(251, QLatin1Char('a')) + QStringLiteral(".txt");
        // U+540D takes 3 bytes in UTF-8: 83 × 3 = 249, plus 6 for "ab.txt", gives 255 bytes.
        QTest::newRow("255 bytes of Chinese") << QString(83, QChar(0x540d)) + QStringLiteral("ab.txt");
        QTest::newRow("a short name") << QStringLiteral("a.txt");
    }
    void namesAtTheLimit()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("source.bin"));
        writeFile(src, "bytes");
        QTemporaryDir target;
        const QString dst = target.filePath(name);
        QString error;
        // Two copies onto the same target, then both writers, must still leave exactly one file
        // named `name`, so every work file is removed.
        QVERIFY2(vnk::copyFileInPlace(src, dst, &error), qPrintable(error));
        QVERIFY2(vnk::copyFileInPlace(src, dst, &error), qPrintable(error)); // over itself
        QVERIFY2(vnk::rewriteFile(dst, "page", &error), qPrintable(error));
        QVERIFY2(vnk::atomicWrite(dst, "whole", &error), qPrintable(error));
        QCOMPARE(readFile(dst), QByteArray("whole"));
        QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        // The work name must start with a point, keep the suffix, fit in 255 bytes even beside a
        // 255-byte name, and contain no U+FFFD, so no UTF-8 character was split.
        const QString hidden = QFileInfo(vnk::hiddenNameBeside(dst, QStringLiteral(".part-XXXXXX"))).fileName();
        QVERIFY(hidden.startsWith(QLatin1Char('.')) && hidden.endsWith(QStringLiteral(".part-XXXXXX")));
        QVERIFY(QFile::encodeName(hidden).size() <= 255);
        QVERIFY(!hidden.contains(QChar(0xFFFD)));

        // With the default limit, all three names pass.
        QVERIFY(vnk::NameTooLongText(name).isEmpty());
        // With a limit of 13, the check below expects exactly the names of ten or more characters
        // to be refused. That means the two long names; "a.txt" (5 characters) passes. A refusal
        // starts with the full name in quotes.
        const QString refused = vnk::NameTooLongText(name, 13);
        QCOMPARE(refused.isEmpty(), name.size() < 10);
        if (!refused.isEmpty())
            QVERIFY2(refused.startsWith(QStringLiteral("名称太长：\n“") + name + QStringLiteral("”")), qPrintable(refused));
    }

    // A folder that cannot be written is said in Chinese before anything
    // is written there, also to root (a read-only mount).
    void aReadOnlyFolderIsSaid()
    {
        // A read-only mount, so writing fails for every user, root included.
        SmallFileSystem disk(64 * 1024, SmallFileSystem::ReadOnly);
        if (!disk.ok())
            QSKIP(qPrintable(disk.why()));
        QCOMPARE(vnk::FolderWriteProblem(disk.path()),
                 QStringLiteral("无法写入目标位置：%1\n（只读文件系统）").arg(disk.path()));
        QTemporaryDir dir;
        // A writable folder gives an empty string, and the file made to probe it is removed again.
        QCOMPARE(vnk::FolderWriteProblem(dir.path()), QString());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()); // the probe is gone
    }

    // A message longer than a screen shows its start; the box keeps the whole.
    void promptsFitTheScreen()
    {
        bool shortened = true;
        // Text that fits is returned unchanged, "\r\n" included, and `shortened` is cleared.
        QCOMPARE(vnk::FitPromptToScreen(QStringLiteral("短\r\n消息"), 5, 20, &shortened), QStringLiteral("短\r\n消息"));
        QVERIFY(!shortened);
        const QString longPath = QStringLiteral("/") + QString(300, QLatin1Char('x'));
        // 301 characters at a width of 21: the first 10 characters, "…" and the last 10 make
        // exactly 21.
        QCOMPARE(vnk::FitPromptToScreen(longPath, 5, 21, &shortened),
                 QStringLiteral("/xxxxxxxxx…") + QString(10, QLatin1Char('x')));
        QVERIFY(shortened);
        QStringList many;
        for (int i = 0; i < 100; ++i)
            many << QString::number(i);
        // 100 lines with room for 3: the first three are kept, joined by "\n", and "……" becomes
        // the last line.
        QCOMPARE(vnk::FitPromptToScreen(many.join(QStringLiteral("\r\n")), 3, 20, &shortened), QStringLiteral("0\n1\n2\n……"));
        QVERIFY(shortened);

        // The real box: ten paths of 4,000 characters, as a folder tree
        // past the length a path may have gives them.
        QStringList paths;
        for (int i = 0; i < 10; ++i)
            paths << QStringLiteral("/d%1/").arg(i) + QString(4000, QLatin1Char('x'));
        const QString prompt = QStringLiteral("以下文件夹无法读取：\r\n\r\n") + paths.join(QStringLiteral("\r\n"));
        QRect seen;
        QString details;
        // Runs inside MsgBox's modal loop. It waits for the box, records its frame and detailed
        // text, then clicks 确定 so the MsgBox call returns.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            seen = box->frameGeometry();
            details = box->detailedText();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("确定"))
                    b->click();
        });
        vnk::MsgBox(prompt, vnk::vbExclamation);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(seen.height() <= screen.height() && seen.width() <= screen.width(),
                 qPrintable(QStringLiteral("%1x%2").arg(seen.width()).arg(seen.height())));
        // The detailed text holds the whole prompt, with "\r\n" turned into "\n".
        QCOMPARE(details, QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    // A page made again on demand replaces the old one whole, leaves no
    // temporary file, and a folder that is not there is an error.
    void replacedFile()
    {
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("REPORT.HTM"));
        writeFile(page, "old page");
        QString error;
        QVERIFY(vnk::rewriteFile(page, "new page", &error));
        QCOMPARE(readFile(page), QByteArray("new page"));
        // Only the page remains: the temporary file used for the rewrite is gone.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("REPORT.HTM")});
        // The missing folder "gone" is not made up: the write fails with an error.
        QVERIFY(!vnk::rewriteFile(dir.filePath(QStringLiteral("gone/REPORT.HTM")), "x", &error));
        QVERIFY(!error.isEmpty());
    }

    void shellCopy()
    {
        QTemporaryDir dir;
        // Every box is answered vbNo and recorded in `seen`.
        MessageBoxes boxes(vnk::vbNo);
        QList<vnk::MsgBoxRequest>& asked = boxes.seen;
        const QString src = dir.path() + QStringLiteral("/index.asp");
        const QString dst = dir.path() + QStringLiteral("/WEB/index.asp");
        writeFile(src, "v1");
        // A new target is copied without asking, and the missing WEB folder is made.
        QVERIFY(vnk::ShellCopyFile(src, dst));
        QCOMPARE(readFile(dst), QByteArray("v1"));
        QVERIFY(asked.isEmpty());

        writeFile(src, "v2");
        // An existing target brings a yes/no question; vbNo keeps the old file and the copy
        // returns false.
        QVERIFY(!vnk::ShellCopyFile(src, dst)); // the user keeps the old file
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].style, vnk::vbYesNo + vnk::vbQuestion);
        QCOMPARE(readFile(dst), QByteArray("v1"));
        boxes.answer = vnk::vbYes;
        QVERIFY(vnk::ShellCopyFile(src, dst));
        QCOMPARE(readFile(dst), QByteArray("v2"));

        QVERIFY(!vnk::ShellCopyFile(dir.path() + QStringLiteral("/missing.asp"), dir.path() + QStringLiteral("/x.asp")));
        // Three boxes: the overwrite question answered vbYes was the second, and the missing
        // source gives a third, critical box that names the file.
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[2].style, int(vnk::vbCritical));
        QVERIFY(asked[2].prompt.contains(QStringLiteral("missing.asp")));
    }

    void fileIcon()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/a.txt");
        writeFile(path, "x");
        // Size 1 gives a small icon, at most 16 px wide; size 0 gives another size; a missing file
        // gives a null pixmap.
        const QPixmap small = vnk::GetFileIcon(path, 1);
        QVERIFY(!small.isNull());
        QVERIFY(small.width() <= 16);
        QVERIFY(!vnk::GetFileIcon(path, 0).isNull());
        QVERIFY(vnk::GetFileIcon(dir.path() + QStringLiteral("/missing.txt"), 1).isNull());
    }

    void browseForFolder()
    {
        QTemporaryDir dir;
        QString prompt;
        // The zero-delay timer fires inside BrowseForFolder's modal dialog loop. It finds the
        // visible QFileDialog, records its title, then either accepts it with the temporary folder
        // chosen or rejects it.
        auto answerDialog = [&](bool accept) {
            QTimer::singleShot(0, [&, accept] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* dlg = qobject_cast<QFileDialog*>(w); dlg && dlg->isVisible()) {
                        prompt = dlg->windowTitle();
                        if (accept) {
                            dlg->setDirectory(dir.path());
                            static_cast<QDialog*>(dlg)->accept();
                        } else {
                            dlg->reject();
                        }
                    }
                }
            });
        };
        answerDialog(false);
        // A cancelled dialog gives an empty string, and the dialog's title is the prompt passed
        // in.
        QCOMPARE(vnk::BrowseForFolder(nullptr, QStringLiteral("选定开始进行搜索的文件夹。")), QString());
        QCOMPARE(prompt, QStringLiteral("选定开始进行搜索的文件夹。"));
        answerDialog(true);
        // Canonical paths are compared, since the dialog's answer and the temporary path may spell
        // the same folder differently.
        QCOMPARE(QFileInfo(vnk::BrowseForFolder(nullptr, QStringLiteral("选择"))).canonicalFilePath(),
                 QFileInfo(dir.path()).canonicalFilePath());
    }

    void dragFormReleasesTheMouse()
    {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window holds the mouse first, so it can be checked that DragForm lets it go.
        window.grabMouse();
        QCOMPARE(QWidget::mouseGrabber(), &window);
        vnk::DragForm(&window); // the offscreen window system may not move windows
        // The grab is released even where the window could not be moved.
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        // A null window makes DragForm return false.
        QVERIFY(!vnk::DragForm(nullptr));
    }
};

QTEST_MAIN(TestFileMan)
#include "tst_fileman.moc"
