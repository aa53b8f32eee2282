// The zip and unzip drivers: names, the members written and read back, and
// packages that try to write outside their folder or to fill the disk.
#include "CraftZip.h"
#include "SmallFileSystem.h"
#include "TestFiles.h"
#include "exchange/Unzip.h"
#include "exchange/cZip.h"
#include "platform/Gbk.h"
#include "platform/zip/ZipEntryName.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace vnk;

namespace {

cZip* newZip(QObject* owner, const QString& archive, const QString& base, const QStringList& specs)
{
    auto* zip = new cZip(owner);
    zip->setZipFile(archive);
    zip->setBasePath(base);
    for (const QString& s : specs)
        zip->AddFileSpec(s);
    return zip;
}

// Bytes that deflate barely shrinks.
QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& c : bytes)
        c = char(random.generate());
    return bytes;
}

// Text whose repeats lie tens of kilobytes apart: across the blocks the
// writer deflates one by one, so they shrink only when each block sees the
// bytes before it.
QByteArray farRepeats(qsizetype size)
{
    const QByteArray unit = noise(20 * 1024, 7).toBase64();
    QByteArray text;
    while (text.size() < size)
        text += unit;
    text.truncate(size);
    return text;
}

bool unzipTestPasses(const QString& archive, QString& output)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    const bool finished = unzip.waitForFinished(-1);
    output = QString::fromLocal8Bit(unzip.readAllStandardOutput() + unzip.readAllStandardError());
    return finished && unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
}

using Contents = QList<QPair<QString, QByteArray>>;

} // namespace

class TestZip : public QObject {
    Q_OBJECT
private slots:
    void entryNamesTravelAsTheyWereWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("ascii") << QStringLiteral("20240101120000123.jpg") << false;
        QTest::newRow("gbk") << QStringLiteral("中文們.txt") << false;
        // 茅 is C3 A9 in GBK, which also reads as UTF-8 "é".
        QTest::newRow("gbk bytes that read as utf-8") << QStringLiteral("茅.txt") << true;
        QTest::newRow("outside gbk") << QStringLiteral("emoji😀.txt") << true;
    }
    void entryNamesTravelAsTheyWereWritten()
    {
        QFETCH(QString, name);
        QFETCH(bool, utf8);
        const EncodedEntryName encoded = encodeEntryName(name);
        QCOMPARE(encoded.utf8, utf8);
        QCOMPARE(encoded.bytes, utf8 ? name.toUtf8() : gbkEncode(name));

        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("src")), "x");
        const QString archive = dir.filePath(QStringLiteral("a.zip"));
        QVERIFY(writeZip(archive, {{name, dir.filePath(QStringLiteral("src"))}}).ok());
        QCOMPARE(entryNames(archive), QStringList{name});
        QVERIFY(extractZip(archive, dir.filePath(QStringLiteral("out"))).ok());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("out/")) + name), QByteArray("x"));
    }

    void gbkNamesOfOtherToolsAreRead()
    {
        // A package made on a Chinese Windows system: GBK bytes, no UTF-8 flag.
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("w.zip"));
        writeFile(archive, craft::archive({{gbkEncode(QStringLiteral("图片/說明.txt")), "hi"}}));
        QCOMPARE(entryNames(archive), QStringList{QStringLiteral("图片/說明.txt")});
        QVERIFY(UnzipPackage(archive, dir.filePath(QStringLiteral("out"))).ok());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("out/图片/說明.txt"))), QByteArray("hi"));
    }

    void safeEntryPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("bare") << "a.txt" << "a.txt";
        QTest::newRow("folder") << "sub/a.txt" << "sub/a.txt";
        QTest::newRow("backslash") << "sub\\a.txt" << "sub/a.txt";
        QTest::newRow("dots and doubles") << "./sub//./a.txt" << "sub/a.txt";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        QTest::newRow("absolute backslash") << "\\evil.txt" << "";
        QTest::newRow("drive") << "C:evil.txt" << "";
        QTest::newRow("drive path") << "c:\\windows\\evil.txt" << "";
        QTest::newRow("parent") << "../evil.txt" << "";
        QTest::newRow("parent inside") << "a/../../evil.txt" << "";
        QTest::newRow("parent backslash") << "a\\..\\evil.txt" << "";
        QTest::newRow("control character") << "a\x01.txt" << "";
    }
    void safeEntryPaths()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(safeEntryPath(name), path);
    }

    void archivesReadBackByEveryReader_data()
    {
        QTest::addColumn<Contents>("members");
        QTest::newRow("empty member") << Contents{{"empty.txt", ""}, {"after.txt", "after"}};
        QTest::newRow("beyond one block")
            << Contents{{"XMLDB.XML", farRepeats(700 * 1024)}, {"noise.bin", noise(300 * 1024, 1)}, {"small.txt", "s"}};
        Contents many;
        for (int i = 0; i < 300; ++i)
            many << qMakePair(QStringLiteral("2024010112000%1.txt").arg(i, 4, 10, QLatin1Char('0')),
                              QByteArray::number(i).repeated(i % 50));
        QTest::newRow("many members") << many;
        QTest::newRow("gbk name and a folder") << Contents{{QStringLiteral("图片/說明.txt"), "hi"}, {QStringLiteral("图片/"), {}}};
        QTest::newRow("one block that does not shrink") << Contents{{"a.jpg", noise(5000, 2)}};
    }
    void archivesReadBackByEveryReader()
    {
        QFETCH(Contents, members);
        QTemporaryDir dir;
        QList<ZipMember> list;
        for (int i = 0; i < members.size(); ++i) {
            const auto& [name, bytes] = members[i];
            if (name.endsWith(QLatin1Char('/'))) {
                list << ZipMember{name, {}};
                continue;
            }
            const QString source = dir.filePath(QStringLiteral("src/%1").arg(i));
            writeFile(source, bytes);
            list << ZipMember{name, source};
        }
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        const QString archive = dir.filePath(QStringLiteral("out/包.zip"));
        const ZipWriteResult r = writeZip(archive, list);
        QVERIFY2(r.ok(), qPrintable(r.detail));
        QCOMPARE(r.members, members.size());
        QCOMPARE(filesBelow(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("包.zip")});

        QString output;
        QVERIFY2(unzipTestPasses(archive, output), qPrintable(output));
        QList<ZipEntry> entries;
        QVERIFY(listZip(archive, entries).ok());
        QCOMPARE(entries.size(), members.size());
        const QString out = dir.filePath(QStringLiteral("unpacked"));
        QVERIFY(UnzipPackage(archive, out).ok());
        for (int i = 0; i < members.size(); ++i) {
            const auto& [name, bytes] = members[i];
            QCOMPARE(entries[i].name, name);
            if (name.endsWith(QLatin1Char('/'))) {
                QVERIFY(entries[i].directory);
                continue;
            }
            QCOMPARE(readFile(out + QLatin1Char('/') + name), bytes);
            // Deflated as tightly as one stream over the whole member, and
            // never grown beyond a few bytes.
            if (name == QLatin1String("XMLDB.XML"))
                QVERIFY2(entries[i].compressedSize < 40 * 1024, qPrintable(QString::number(entries[i].compressedSize)));
            if (bytes.size() < 128 * 1024)
                QVERIFY(entries[i].compressedSize <= bytes.size());
        }
    }

    void aStopOrAFullDiskLeavesNoArchive()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("big.bin"));
        writeFile(source, noise(3 << 20, 3));
        const QString archive = dir.filePath(QStringLiteral("out/x.ZIP"));
        writeFile(archive, "earlier");

        // Stopped inside a member of many blocks.
        int asked = 0;
        const ZipWriteResult stopped
            = writeZip(archive, {{QStringLiteral("big.bin"), source}}, {}, [&](int, double) { return ++asked < 3; });
        QCOMPARE(stopped.status, ZipWriteResult::Cancelled);
        QCOMPARE(filesBelow(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("x.ZIP")});
        QCOMPARE(readFile(archive), QByteArray("earlier"));

        SmallFileSystem small(512 * 1024);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));
        const QString full = small.path() + QStringLiteral("/x.ZIP");
        const ZipWriteResult r = writeZip(full, {{QStringLiteral("big.bin"), source}});
        QCOMPARE(r.status, ZipWriteResult::WriteFailed);
        QVERIFY2(r.detail.startsWith(QStringLiteral("磁盘空间不足")), qPrintable(r.detail));
        QCOMPARE(filesBelow(small.path()), QStringList());
    }

    void zipFilesTakesBareNamesOfTheBaseFolder()
    {
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("Attachment"));
        writeFile(base + QStringLiteral("/20240101120000123.jpg"), "picture");
        writeFile(base + QStringLiteral("/20240101120000456.DOCX"), "document");
        writeFile(base + QStringLiteral("/sub/20240101120000789.png"), "below");
        writeFile(base + QStringLiteral("/.hidden"), "hidden");
        writeFile(dir.filePath(QStringLiteral("work/XMLDB.XML")), "<XMLDB/>");
        const QString archive = dir.filePath(QStringLiteral("out/分类.ZIP"));
        // An earlier package at the path is replaced, not added to.
        writeFile(archive, craft::archive({{"stale.txt", "old"}}));

        const ZipWriteResult r = ZipFiles(base,
                                          {QStringLiteral("20240101120000123.jpg"), QStringLiteral("missing.jpg"),
                                           QStringLiteral("20240101120000456.docx"), // letter case aside
                                           QStringLiteral("20240101120000123.jpg"),  // twice: once in the archive
                                           QStringLiteral("sub/20240101120000789.png"), QStringLiteral(".hidden"),
                                           dir.filePath(QStringLiteral("work/XMLDB.XML"))},
                                          archive);
        QVERIFY2(r.ok(), qPrintable(r.detail));
        QCOMPARE(entryNames(archive), (QStringList{QStringLiteral("20240101120000123.jpg"), QStringLiteral("20240101120000456.DOCX"),
                                                  QStringLiteral("20240101120000789.png"), QStringLiteral("XMLDB.XML")}));
        const QString out = dir.filePath(QStringLiteral("unpacked"));
        QVERIFY(extractZip(archive, out).ok());
        QCOMPARE(readFile(out + QStringLiteral("/20240101120000789.png")), QByteArray("below"));
        QCOMPARE(readFile(out + QStringLiteral("/XMLDB.XML")), QByteArray("<XMLDB/>"));
    }

    void zipFailuresAreReported()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.txt")), "a");
        const ZipWriteResult noFolder
            = ZipFiles(dir.path(), {QStringLiteral("a.txt")}, dir.filePath(QStringLiteral("no/such/folder/x.ZIP")));
        QVERIFY(!noFolder.ok());

        // Stopped by the Cancel event: no archive, and an earlier file stays.
        const QString archive = dir.filePath(QStringLiteral("x.ZIP"));
        writeFile(archive, "earlier");
        cZip* zip = newZip(this, archive, dir.path(), {QStringLiteral("a.txt")});
        QStringList progress;
        connect(zip, &cZip::Progress, this, [&](int, const QString& m) { progress << m; });
        connect(zip, &cZip::Cancel, this, [](const QString&, bool& cancel) { cancel = true; });
        QCOMPARE(zip->Zip().status, ZipWriteResult::Cancelled);
        QCOMPARE(progress, QStringList{QStringLiteral("  adding: a.txt")});
        QCOMPARE(readFile(archive), QByteArray("earlier"));

        // A comment asked for and not given stops the run too.
        cZip* commented = newZip(this, dir.filePath(QStringLiteral("c.ZIP")), dir.path(), {QStringLiteral("a.txt")});
        commented->setAddComment(true);
        QCOMPARE(commented->Zip().status, ZipWriteResult::Cancelled);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("c.ZIP"))));
    }

    void folderNamesAndFolderEntriesWhenAsked()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("base/tree/a.txt")), "a");
        writeFile(dir.filePath(QStringLiteral("base/tree/deeper/b.txt")), "b");
        cZip* zip = newZip(this, dir.filePath(QStringLiteral("t.zip")), dir.filePath(QStringLiteral("base")), {QStringLiteral("tree")});
        zip->setStoreFolderNames(true);
        zip->setStoreDirectories(true);
        zip->setRecurseSubDirs(true);
        QVERIFY(zip->Zip().ok());
        QCOMPARE(entryNames(dir.filePath(QStringLiteral("t.zip"))),
                 (QStringList{QStringLiteral("tree/"), QStringLiteral("tree/a.txt"), QStringLiteral("tree/deeper/"),
                              QStringLiteral("tree/deeper/b.txt")}));
        // Extraction makes the folders the names hold.
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(UnzipPackage(dir.filePath(QStringLiteral("t.zip")), out).ok());
        QCOMPARE(filesBelow(out), (QStringList{QStringLiteral("tree/a.txt"), QStringLiteral("tree/deeper/b.txt")}));
    }

    void encryptedMembersAskForThePasswordOnce()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("a.txt")), "secret a");
        writeFile(dir.filePath(QStringLiteral("b.txt")), "secret b");
        cZip* zip = newZip(this, dir.filePath(QStringLiteral("s.zip")), dir.path(), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        zip->setEncrypt(true);
        connect(zip, &cZip::PasswordRequest, this, [](QString& password, int, bool, bool&) { password = QStringLiteral(" pw "); });
        QVERIFY(zip->Zip().ok());

        const QString archive = dir.filePath(QStringLiteral("s.zip"));
        int asked = 0;
        UnzipHooks none;
        none.passwordPrompt = [&](QString& p) { ++asked; p.clear(); return false; };
        QCOMPARE(UnzipPackage(archive, dir.filePath(QStringLiteral("o1")), none).status, UnzipResult::NeedPassword);
        QCOMPARE(asked, 1);
        UnzipHooks wrong;
        wrong.passwordPrompt = [](QString& p) { p = QStringLiteral("nope"); return true; };
        QCOMPARE(UnzipPackage(archive, dir.filePath(QStringLiteral("o2")), wrong).status, UnzipResult::WrongPassword);
        UnzipHooks right;
        asked = 0;
        right.passwordPrompt = [&](QString& p) { ++asked; p = QStringLiteral("pw"); return true; };
        QVERIFY(UnzipPackage(archive, dir.filePath(QStringLiteral("o3")), right).ok());
        QCOMPARE(asked, 1);
        QCOMPARE(readFile(dir.filePath(QStringLiteral("o3/b.txt"))), QByteArray("secret b"));
    }

    void extractionReplacesFilesAndListsWithoutAFolder()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("p.zip"));
        writeFile(archive, craft::archive({{"a.txt", "new"}, {"sub/b.txt", "b"}}));
        const QString out = dir.filePath(QStringLiteral("out"));
        writeFile(out + QStringLiteral("/a.txt"), "old");
        QVERIFY(UnzipPackage(archive, out).ok());
        QCOMPARE(readFile(out + QStringLiteral("/a.txt")), QByteArray("new"));

        const UnzipResult listed = UnzipPackage(archive, QString());
        QVERIFY(listed.ok());
        QCOMPARE(listed.written, (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")}));
    }

    void hostilePackagesAreRefusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("status");
        const craft::Entry good{"good.txt", "fine"};
        auto with = [&](craft::Entry e) { return craft::archive({good, e}); };
        QTest::newRow("parent") << with({"../evil.txt", "x"}) << int(UnzipResult::UnsafeName);
        QTest::newRow("parent backslash") << with({"..\\evil.txt", "x"}) << int(UnzipResult::UnsafeName);
        QTest::newRow("absolute") << with({"/tmp/evil.txt", "x"}) << int(UnzipResult::UnsafeName);
        QTest::newRow("drive") << with({"C:\\evil.txt", "x"}) << int(UnzipResult::UnsafeName);
        craft::Entry link{"link", "../../etc"};
        link.unixMode = 0120777;
        QTest::newRow("link") << with(link) << int(UnzipResult::Special);
        // Two members that together claim more than 4 GB.
        craft::Entry huge{"huge1.bin", "x"};
        huge.declaredSize = 3'000'000'000;
        craft::Entry huge2 = huge;
        huge2.name = "huge2.bin";
        QTest::newRow("beyond 4 GB") << craft::archive({good, huge, huge2}) << int(UnzipResult::TooLarge);
        QTest::newRow("not a zip") << QByteArray("PK but not really") << int(UnzipResult::NoArchive);
    }
    void hostilePackagesAreRefusedBeforeAnythingIsWritten()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.zip"));
        writeFile(path, archive);
        const QString out = dir.filePath(QStringLiteral("a/b/out"));
        const UnzipResult r = UnzipPackage(path, out);
        QCOMPARE(int(r.status), status);
        QVERIFY(!UnzipMessage(r).isEmpty());
        QCOMPARE(filesBelow(dir.path()), QStringList{QStringLiteral("hostile.zip")});
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil.txt")));
    }

    void aMemberIsNeverWrittenBeyondItsDeclaredSize()
    {
        // A gigabyte of zeros that declares a thousand bytes.
        QTemporaryDir dir;
        craft::Entry bomb{"bomb.bin", craft::deflatedZeros(qint64(1) << 30), 8};
        bomb.declaredSize = 1000;
        bomb.crc = craft::crc32(QByteArray(1000, '\0'));
        const QString path = dir.filePath(QStringLiteral("bomb.zip"));
        writeFile(path, craft::archive({bomb}));
        const QString out = dir.filePath(QStringLiteral("out"));
        qint64 mostSeen = 0;
        UnzipHooks hooks;
        hooks.progress = [&](qint64 done, qint64) {
            mostSeen = std::max(mostSeen, done);
            return true;
        };
        const UnzipResult r = UnzipPackage(path, out, hooks);
        QCOMPARE(r.status, UnzipResult::Oversized);
        QCOMPARE(r.entry, QStringLiteral("bomb.bin"));
        QVERIFY(mostSeen <= 1000);
        QCOMPARE(filesBelow(out), QStringList());

        // A damaged member (its check sum does not match) is refused as well.
        craft::Entry damaged{"d.txt", "payload"};
        damaged.crc = 1234;
        writeFile(path, craft::archive({damaged}));
        QCOMPARE(UnzipPackage(path, out).status, UnzipResult::BadArchive);
        QCOMPARE(filesBelow(out), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestZip)
#include "tst_zip.moc"
