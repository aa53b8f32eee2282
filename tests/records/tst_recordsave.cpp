// What the saves store, and which addresses of the pages are commands.
#include "TestHome.h"
#include "core/AppPaths.h"
#include "platform/Database.h"
#include "records/editor/RecordSave.h"

#include <QtTest>

using namespace vnk;

// Checks how editor values are cut, escaped and trimmed before storage, and how the four row
// writers treat a real project database.
class TestRecordSave : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared before db, so it is built first and destroyed last: the database closes before
        // the test home goes away.
        TestHome home;
        Database db;
        Fixture()
        {
            home.createCurrentProject("P");
            // Opens the database file of the project that the line above creates.
            db.open(ProjectDatabaseFile("P"));
        }
        // Builds a map from each column name of the tblMain row with this ID to its value.
        QVariantMap row(qint64 id)
        {
            Recordset rs = db.query("SELECT * FROM tblMain WHERE ID = ?", {id});
            QVariantMap m;
            for (int i = 0; i < rs.fieldCount(); ++i)
                m.insert(rs.fieldName(i), rs.field(i));
            return m;
        }
    };

private slots:
    void cutsNeverSplitATokenOrAnEntity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short") << "abc" << 5 << "abc";
        // "Jn12;" covers positions 2 to 6, so a cut at 5 would split it; the whole token is
        // dropped, leaving "ab".
        QTest::newRow("token across the cut") << "abJn12;" << 5 << "ab";
        // The token ends exactly at position 6, so it is kept.
        QTest::newRow("token ends at the cut") << "abJn2;" << 6 << "abJn2;";
        // A cut at 4 would leave "&nb", so the entity is dropped and only "a" remains.
        QTest::newRow("entity across the cut") << "a&nbsp;b" << 4 << "a";
        // The emoji takes two UTF-16 units, so a cut at 2 would keep only its high surrogate; the
        // whole pair goes.
        QTest::newRow("surrogate pair") << QString("a") + QString::fromUcs4(U"😀") << 2 << "a";
    }
    void cutsNeverSplitATokenOrAnEntity()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QCOMPARE(cutStoredText(text, length), expected);
    }

    void fullSaveValues()
    {
        const QString prefix = editorAttachmentPrefix("P");
        QCOMPARE(prefix, QStringLiteral("../../projects/P/Attachment/"));
        EditorFields f;
        f.title = QString(98, QLatin1Char('t')) + QStringLiteral("ガ]");
        f.author = "作者]";
        f.keywords = "ガ";
        f.others = QString(300, QLatin1Char('r')) + "ガ]";
        // The spaces around the address are trimmed, but the long address itself is never cut.
        f.source = "  http://example.com/a-very-long-address/" + QString(120, QLatin1Char('x')) + "  ";
        // The attachment prefix in the image src is stripped to the bare file name, and the body's
        // "ガ" becomes "Jn1;".
        const QString body = "<img src=\"" + prefix + "20260101010101123.jpg\">ガ]";
        const RecordValues v = vnk::fullSaveValues(f, body, prefix);
        QCOMPARE(v.title, QString(98, QLatin1Char('t')));            // the token would not fit whole
        QCOMPARE(v.author, QStringLiteral("作者]"));                   // a trailing "]" is the user's
        QCOMPARE(v.keywords, QStringLiteral("ガ"));                    // never escaped
        QCOMPARE(v.content, QStringLiteral("<img src=\"20260101010101123.jpg\">Jn1;]"));
        QCOMPARE(v.others.size(), 300 + 5);                           // remarks stay whole
        QCOMPARE(v.source, "http://example.com/a-very-long-address/" + QString(120, QLatin1Char('x')));
        // The two spaces become one U+3000 ideographic space, and each double quote becomes
        // &quot;.
        QCOMPARE(storedSource("a  \"b\""), QStringLiteral("a\u3000&quot;b&quot;"));
    }

    void rowsWritten()
    {
        Fixture f;
        EditorFields in;
        in.title = "";
        in.content = "c";
        const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
        // The arguments are the IDKey, the ClassID, the values, the creator and the creation time;
        // the result is the new row's ID.
        const qint64 id = insertRecord(f.db, "20260304050607123", "0102", vnk::fullSaveValues(in, "c", {}), "甲", t);
        QVERIFY(id > 0);
        QVariantMap r = f.row(id);
        // A blank title on insert is stored as the default title.
        QCOMPARE(r["Title"].toString(), QStringLiteral("新建 VNK 文档"));
        QCOMPARE(r["ClassID"].toString(), QStringLiteral("0102"));
        QCOMPARE(r["Creator"].toString(), QStringLiteral("甲"));
        // Times are stored as "yyyy-MM-dd hh:mm:ss".
        QCOMPARE(r["TimeCreate"].toString(), QStringLiteral("2026-03-04 05:06:07"));

        // The update writes an edited title, keeps a blank one.
        in.title = "新标题";
        in.author = "乙";
        QVERIFY(updateRecord(f.db, id, vnk::fullSaveValues(in, "d", {}), "丙", t.addDays(1)));
        r = f.row(id);
        QCOMPARE(r["Title"].toString(), QStringLiteral("新标题"));
        QCOMPARE(r["Editor"].toString(), QStringLiteral("丙"));
        QCOMPARE(r["Creator"].toString(), QStringLiteral("甲"));
        QCOMPARE(r["TimeEdit"].toString(), QStringLiteral("2026-03-05 05:06:07"));
        in.title = "  ";
        // A title of spaces counts as blank, so the stored title stays as it was.
        QVERIFY(updateRecord(f.db, id, vnk::fullSaveValues(in, "d", {}), "丙", t));
        QCOMPARE(f.row(id)["Title"].toString(), QStringLiteral("新标题"));

        // The per-field save: four fields, remarks escaped and whole; editor and time stay.
        in.title = "T]";
        in.others = QString(300, QLatin1Char('r')) + "ガ";
        // TimeEdit keeps the value written at 99, and Content keeps "d".
        QVERIFY(saveRecordFields(f.db, id, in));
        r = f.row(id);
        QCOMPARE(r["Title"].toString(), QStringLiteral("T]"));
        // All 300 "r"s are kept; only the trailing "ガ" is escaped.
        QCOMPARE(r["Others"].toString(), QString(300, QLatin1Char('r')) + "Jn1;");
        QCOMPARE(r["TimeEdit"].toString(), QStringLiteral("2026-03-04 05:06:07"));
        QCOMPARE(r["Content"].toString(), QStringLiteral("d"));

        // The content is stored exactly as given, with no escaping.
        QVERIFY(saveRecordContent(f.db, id, "<span>ガ</span>"));
        QCOMPARE(f.row(id)["Content"].toString(), QStringLiteral("<span>ガ</span>"));
        // A row that is gone is reported, never silently taken as saved.
        QVERIFY(!saveRecordContent(f.db, id + 1, "x"));
        QVERIFY(!saveRecordFields(f.db, id + 1, in));
        QVERIFY(!updateRecord(f.db, id + 1, vnk::fullSaveValues(in, "d", {}), "丙", t));
    }
};

// Q_OBJECT in a .cpp needs the moc output included below.
QTEST_MAIN(TestRecordSave)
#include "tst_recordsave.moc"
