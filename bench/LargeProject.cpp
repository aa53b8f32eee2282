/*
 * Generates a synthetic project for the benchmarks from a fixed-seed generator, so the same spec
 * yields the same content. It deletes any earlier folder, copies the template database and makes
 * the copy writable. It then fills categories, records and attachments, each in its own
 * transactions, and writes one small file per attachment. Returns the database path, or an empty
 * string when the copy or the open fails.
 */
#include "LargeProject.h"

#include "platform/Database.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

// Each character of this pool is drawn as one QChar.
static const QString kHanzi = QStringLiteral(
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后"
    "多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还"
    "因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结"
    "解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级"
    "少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领"
    "七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每");
static const QStringList kWords = {
    QStringLiteral("knowledge"), QStringLiteral("record"), QStringLiteral("category"), QStringLiteral("search"),
    QStringLiteral("database"), QStringLiteral("Qt"), QStringLiteral("Linux"), QStringLiteral("library"),
    QStringLiteral("history"), QStringLiteral("science"), QStringLiteral("network"), QStringLiteral("picture"),
    QStringLiteral("archive"), QStringLiteral("editor"), QStringLiteral("Velnomark"), QStringLiteral("project")};

// Grows "<p>…</p>" until a byte estimate reaches the target. A word costs its length plus 2
// spaces, and a run of 4–15 pool characters costs 3 bytes each. The closing "</p>" is not counted,
// and the last chunk can overshoot. With a target of 10: bytes starts at 3, a 4-character run adds
// 12, and 15 ends the loop.
static QString makeContent(QRandomGenerator& rng, int targetBytes)
{
    QString html = QStringLiteral("<p>");
    int bytes = 3;
    while (bytes < targetBytes) {
        // A word one time in five; otherwise a run of characters.
        if (rng.bounded(5) == 0) {
            const QString& w = kWords[rng.bounded(kWords.size())];
            html += QLatin1Char(' ') + w + QLatin1Char(' ');
            bytes += w.size() + 2;
        } else {
            const int n = 4 + rng.bounded(12);
            for (int i = 0; i < n; ++i)
                html += kHanzi[rng.bounded(kHanzi.size())];
            bytes += n * 3;
        }
        // A paragraph break about one chunk in forty.
        if (rng.bounded(40) == 0) {
            html += QStringLiteral("</p><p>");
            bytes += 7;
        }
    }
    return html + QStringLiteral("</p>");
}

QString makeLargeProject(const QString& programFolder, const QString& name, const LargeProjectSpec& spec)
{
    using namespace vnk;
    const QString folder = programFolder + QStringLiteral("/PROJECTS/") + name;
    removeRecursive(folder);
    QDir().mkpath(folder + QStringLiteral("/Database"));
    QDir().mkpath(folder + QStringLiteral("/Attachment"));
    const QString dbPath = folder + QStringLiteral("/Database/database.mdb");
    if (!QFile::copy(programFolder + QStringLiteral("/resources/VNK.QTX"), dbPath))
        return {};
    // Makes the copied file writable by its owner, whatever the template's permissions were.
    QFile(dbPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    Database db;
    if (!db.open(dbPath, Database::Mode::ReadWrite))
        return {};
    // Drops the sync on each commit for the bulk insert.
    db.execute(QStringLiteral("PRAGMA synchronous=OFF"));
    QRandomGenerator rng(20261214);

    // Categories: 20 top-level, each with 10 children, each of those with 9 grandchildren.
    QStringList codes;
    db.begin();
    // Codes take two digits per level: "01", "0101", "010101". The full tree is 20×(1+10×(1+9)) =
    // 2020 codes, cut off wherever spec.categories is reached.
    for (int a = 1; a <= 20 && codes.size() < spec.categories; ++a) {
        const QString top = QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0'));
        codes << top;
        for (int b = 1; b <= 10 && codes.size() < spec.categories; ++b) {
            const QString mid = top + QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0'));
            codes << mid;
            for (int c = 1; c <= 9 && codes.size() < spec.categories; ++c)
                codes << mid + QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
        }
    }
    // Adds extra top-level codes 21–97 when more are asked for, so at most 2097 codes exist.
    for (int a = 21; codes.size() < spec.categories && a <= 97; ++a)
        codes << QStringLiteral("%1").arg(a, 2, 10, QLatin1Char('0'));
    for (const QString& code : codes)
        db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?,?,'','')"),
                   {code, QStringLiteral("分类 %1").arg(code)});
    db.commit();

    db.begin();
    for (int i = 0; i < spec.records; ++i) {
        // Key = fixed prefix + index padded to 10 digits + (100 + i mod 900). For i=5 that ends
        // "0000000005105".
        const QString key = QStringLiteral("2026%1%2").arg(i, 10, 10, QLatin1Char('0')).arg(100 + i % 900);
        const QString stamp = QStringLiteral("2026-01-01 00:00:00");
        // Content length is drawn between contentBytes/2 and contentBytes×3/2. Every 50th record
        // (i % 50 == 0) gets BookMark -1.
        db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Author, Keywords, Content, Others, Source,"
                                  " Creator, Editor, TimeCreate, TimeEdit, BookMark, IncludeImage, Hits)"
                                  " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,0,0)"),
                   {key, codes[rng.bounded(codes.size())], QStringLiteral("记录 %1 %2").arg(i).arg(kWords[i % kWords.size()]),
                    QStringLiteral("作者"), QStringLiteral("%1 %2").arg(kWords[rng.bounded(kWords.size())], QStringLiteral("知识")),
                    makeContent(rng, spec.contentBytes / 2 + rng.bounded(spec.contentBytes + 1)), QString(), QString(),
                    QStringLiteral("ANONYMOUS"), QStringLiteral("ANONYMOUS"), stamp, stamp, (i % 50 == 0) ? -1 : 0});
        // Commits every 10,000 records, so no single transaction holds the whole table.
        if (i % 10000 == 9999) {
            db.commit();
            db.begin();
        }
    }
    db.commit();

    db.begin();
    for (int i = 0; i < spec.attachments; ++i) {
        const QString fileName = QStringLiteral("2026%1%2.txt").arg(i, 10, 10, QLatin1Char('0')).arg(100 + i % 900);
        // The owner's key is built exactly like a record key, so ForeignKey names an existing
        // record.
        const int owner = rng.bounded(spec.records);
        db.execute(QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName, FileTitle, FileSize, FileType, FileTime, FilePath)"
                                  " VALUES (?,?,?,?,?,?,?)"),
                   {QStringLiteral("2026%1%2").arg(owner, 10, 10, QLatin1Char('0')).arg(100 + owner % 900), fileName,
                    QStringLiteral("附件%1.txt").arg(i), QStringLiteral("12字节"), QStringLiteral("TXT"),
                    QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("/tmp/")});
        // Each attachment gets a 12-byte file. A failed open skips the file, but the row stays.
        QFile f(folder + QStringLiteral("/Attachment/") + fileName);
        if (f.open(QIODevice::WriteOnly))
            f.write("attachment\r\n");
    }
    db.commit();
    db.close();
    return dbPath;
}
