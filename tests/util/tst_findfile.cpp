/*
 * Tests the directory search class and its two helpers, the wildcard matcher and the 8.3
 * short-name builder. initTestCase builds one tree in a temporary folder, and every search test
 * reads it. That tree holds plain files, folders, a hidden file and folder, a Chinese name, a file
 * link, a dangling link and a link back to the root. Each search loops Find, then FindNext until
 * an empty name comes back, and reads FileAttributes after each step. The message tests record
 * each requested box and supply the answer through MessageBoxes.
 */
#include "TestDialogs.h"
#include "core/util/FindFile.h"
#include "platform/Forms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void touch(const QString& path)
{
    QFile f(path);
    // QVERIFY returns only from touch. A failed create is still recorded, but initTestCase goes on
    // building the rest of the tree.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Every name of one search, with the attribute bits read after each.
QList<QPair<QString, int>> listAll(vnk::cFindFile& finder, const QString& strFile)
{
    QList<QPair<QString, int>> out;
    // An empty name ends the loop, so an empty return means both "no match" and "search finished".
    for (QString name = finder.Find(strFile, false); !name.isEmpty(); name = finder.FindNext())
        out.append({name, finder.FileAttributes()});
    return out;
}

QStringList namesOf(const QList<QPair<QString, int>>& entries)
{
    QStringList names;
    for (const auto& e : entries)
        names << e.first;
    return names;
}

} // namespace

class TestFindFile : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_root;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/tree");
        // sub.htm is a folder with an htm-like name, so the pattern tests can show that folders
        // are filtered by the pattern too.
        QDir().mkpath(m_root + QStringLiteral("/sub.htm/deeper"));
        QDir().mkpath(m_root + QStringLiteral("/Docs"));
        QDir().mkpath(m_root + QStringLiteral("/.git"));
        touch(m_root + QStringLiteral("/b.htm"));
        touch(m_root + QStringLiteral("/A.HTML"));
        touch(m_root + QStringLiteral("/c.txt"));
        touch(m_root + QStringLiteral("/README"));
        touch(m_root + QStringLiteral("/.hidden"));
        touch(m_root + QStringLiteral("/报告.doc"));
        touch(m_root + QStringLiteral("/sub.htm/inner.htm"));
        touch(m_root + QStringLiteral("/sub.htm/deeper/deep.txt"));
        touch(m_root + QStringLiteral("/Docs/note.txt"));
        // Docs/loop points back at the root. Neither it nor dangling.txt ever appears in the
        // listings below, which is what lets the recursive walk end.
        QVERIFY(QFile::link(m_root, m_root + QStringLiteral("/Docs/loop")));           // link to a folder above
        QVERIFY(QFile::link(m_root + QStringLiteral("/c.txt"), m_root + QStringLiteral("/link.txt")));
        QVERIFY(QFile::link(m_root + QStringLiteral("/gone"), m_root + QStringLiteral("/dangling.txt")));
    }

    void wildcard_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("match");
        // The rows pin down these rules. Case is ignored. "*.*" also matches names without a
        // point. "*." matches only names without one. A three-letter extension also matches longer
        // extensions that start with it (.htm finds .html), but not the reverse. "?" may match
        // nothing at the end or before the point, but not between fixed letters.
        QTest::newRow("star dot star, plain") << "*.*" << "a.txt" << true;
        QTest::newRow("star dot star, no point") << "*.*" << "README" << true;
        QTest::newRow("star dot star, two points") << "*.*" << "a.b.c" << true;
        QTest::newRow("star") << "*" << "anything.at.all" << true;
        QTest::newRow("ext") << "*.txt" << "notes.txt" << true;
        QTest::newRow("ext, case") << "*.TXT" << "Notes.txt" << true;
        QTest::newRow("ext, chinese") << "*.doc" << "报告.DOC" << true;
        QTest::newRow("ext, other") << "*.txt" << "notes.doc" << false;
        QTest::newRow("htm finds html") << "*.htm" << "page.html" << true;
        QTest::newRow("htm finds HTML") << "*.htm" << "A.HTML" << true;
        QTest::newRow("doc finds docx") << "*.doc" << "report.docx" << true;
        QTest::newRow("htm not htx") << "*.htm" << "page.htx" << false;
        QTest::newRow("html does not find htm") << "*.html" << "page.htm" << false;
        QTest::newRow("htm not in middle") << "*.htm" << "page.htm.bak" << false;
        QTest::newRow("star point, no ext") << "*." << "README" << true;
        QTest::newRow("star point, ext") << "*." << "a.txt" << false;
        QTest::newRow("question") << "a?c.txt" << "abc.txt" << true;
        QTest::newRow("question needs one inside") << "a?c.txt" << "ac.txt" << false;
        QTest::newRow("questions before point") << "????.txt" << "ab.txt" << true;
        QTest::newRow("questions too few") << "??.txt" << "abc.txt" << false;
        QTest::newRow("question at end") << "ab?" << "ab" << true;
        QTest::newRow("literal") << "readme" << "README" << true;
        QTest::newRow("literal longer") << "readme" << "README2" << false;
        QTest::newRow("prefix star") << "rep*" << "report.docx" << true;
        QTest::newRow("dot entry") << "*.*" << "." << true;
        QTest::newRow("dot entry, ext") << "*.htm" << ".." << false;
    }
    void wildcard()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, match);
        QCOMPARE(vnk::WindowsWildcardMatch(pattern, name), match);
    }

    void shortNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shortName");
        // Names are upper-cased. If the base is over eight characters or the extension over three,
        // the result is the first six usable characters, then "~1", then a three-character
        // extension. Blanks and "+" drop out and still force the "~1" form: "my file+1" gives
        // "MYFILE~1". With two points only the last one starts the extension. The Chinese rows
        // keep three characters before "~1", as the six-byte cut implies for two-byte characters.
        QTest::newRow("8.3 already") << "readme.txt" << "README.TXT";
        QTest::newRow("long ext") << "page.html" << "PAGE~1.HTM";
        QTest::newRow("long base") << "longfilename.txt" << "LONGFI~1.TXT";
        QTest::newRow("blanks and plus") << "my file+1.doc" << "MYFILE~1.DOC";
        QTest::newRow("two points") << "a.b.c" << "AB~1.C";
        QTest::newRow("chinese short") << "报告.doc" << "报告.DOC";
        QTest::newRow("chinese long") << "年度工作报告.html" << "年度工~1.HTM";
    }
    void shortNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, shortName);
        QCOMPARE(vnk::ShortName83(name), shortName);
    }

    void listsInNameOrderWithAttributes()
    {
        vnk::cFindFile finder;
        // "." and ".." come first, then names sorted without regard to case (A.HTML before b.htm,
        // Docs after c.txt), with the Chinese name last. The dangling link is left out.
        const auto all = listAll(finder, m_root + QStringLiteral("/*.*"));
        QCOMPARE(namesOf(all), (QStringList{".", "..", ".git", ".hidden", "A.HTML", "b.htm", "c.txt", "Docs", "link.txt",
                                            "README", "sub.htm", "报告.doc"}));
        QCOMPARE(all[0].second & vnk::vbDirectory, int(vnk::vbDirectory));
        // Names starting with a point add vbHidden. Files carry vbArchive and folders vbDirectory.
        QCOMPARE(all[2].second, vnk::vbDirectory | vnk::vbHidden);
        QCOMPARE(all[3].second, vnk::vbArchive | vnk::vbHidden);
        QCOMPARE(all[4].second, int(vnk::vbArchive));
        QCOMPARE(all[7].second, int(vnk::vbDirectory));
        QCOMPARE(all[8].second, int(vnk::vbArchive)); // a link to a file is a file
        // Once FindNext has returned empty, FileAttributes reads 0.
        QCOMPARE(finder.FileAttributes(), 0);         // the end closed the search
    }

    void patternFiltersFoldersToo()
    {
        vnk::cFindFile finder;
        // "\" as the import appends it works as well as "/".
        const auto htm = listAll(finder, m_root + QStringLiteral("\\*.htm"));
        QCOMPARE(namesOf(htm), (QStringList{"A.HTML", "b.htm", "sub.htm"}));
        // sub.htm is the third match and carries only the directory bit.
        QCOMPARE(htm[2].second, int(vnk::vbDirectory));
    }

    void missingFolderAndEnd()
    {
        vnk::cFindFile finder;
        // A missing folder gives an empty name with attributes 0, and FindNext then gives nothing
        // either. A pattern with no match, or a path ending in a separator, also gives an empty
        // name.
        QCOMPARE(finder.Find(m_root + QStringLiteral("/nowhere/*.*"), false), QString());
        QCOMPARE(finder.FileAttributes(), 0);
        QCOMPARE(finder.FindNext(), QString());
        QCOMPARE(finder.Find(m_root + QStringLiteral("/*.xyz"), false), QString());
        QCOMPARE(finder.Find(m_root + QStringLiteral("/"), false), QString());

        QCOMPARE(finder.Find(m_root + QStringLiteral("/sub.htm/*.htm"), false), QStringLiteral("inner.htm"));
        QCOMPARE(finder.FindNext(), QString());
        // Past the end, further FindNext calls keep returning empty.
        QCOMPARE(finder.FindNext(), QString());
        QCOMPARE(finder.FileAttributes(), 0);
    }

    void secondFindReplacesSilently()
    {
        vnk::cFindFile finder;
        QCOMPARE(finder.Find(m_root + QStringLiteral("/*.txt"), false), QStringLiteral("c.txt"));
        // With messages off, a second Find replaces the open search without asking.
        QCOMPARE(finder.Find(m_root + QStringLiteral("/Docs/*.txt"), false), QStringLiteral("note.txt"));
        QCOMPARE(finder.FindNext(), QString());
    }

    void messagesWhenAllowed()
    {
        // boxes answers every box with vbNo until answer is changed. seen collects each request in
        // order.
        MessageBoxes boxes(vnk::vbNo);
        QList<vnk::MsgBoxRequest>& asked = boxes.seen;
        vnk::cFindFile finder;
        QCOMPARE(finder.Find(m_root + QStringLiteral("/*.htm"), true), QStringLiteral("A.HTML"));
        QVERIFY(asked.isEmpty());

        // No: the first search goes on.
        QCOMPARE(finder.Find(m_root + QStringLiteral("/*.txt"), true), QString());
        // With messages on, a Find over an open search asks first. Answering No keeps the old
        // search, so FindNext continues with b.htm.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].prompt, QStringLiteral("Cancel the current search?"));
        QCOMPARE(asked[0].style, vnk::vbYesNo + vnk::vbQuestion);
        QCOMPARE(finder.FindNext(), QStringLiteral("b.htm"));

        // Yes: replaced.
        boxes.answer = vnk::vbYes;
        QCOMPARE(finder.Find(m_root + QStringLiteral("/*.txt"), true), QStringLiteral("c.txt"));
        QCOMPARE(asked.size(), 2);

        // Nothing found: the path and the fixed text, warning icon.
        const QString missing = m_root + QStringLiteral("/nowhere/*.*");
        QCOMPARE(finder.Find(missing, true), QString());
        // Two requests are added: the cancel question for the open c.txt search, then the
        // not-found warning.
        QCOMPARE(asked.size(), 4); // the open search was cancelled first
        QCOMPARE(asked[3].prompt, missing + QStringLiteral("counld not be found!"));
        QCOMPARE(asked[3].style, int(vnk::vbExclamation));
        QCOMPARE(finder.FileAttributes(), 0);
    }

    // The walk the batch import makes: files and sub-folders of a tree; a link
    // back to a folder above is not entered, so the walk ends.
    void treeWalkEnds()
    {
        QStringList files, folders;
        // std::function lets the lambda call itself. Each level makes its own finder, because a
        // second Find on one finder would replace the outer search.
        std::function<void(const QString&)> walk = [&](const QString& folder) {
            vnk::cFindFile finder;
            for (QString name = finder.Find(folder + QStringLiteral("*.*"), false); !name.isEmpty();
                 name = finder.FindNext()) {
                if (!(finder.FileAttributes() & vnk::vbDirectory)) {
                    files << folder + name;
                } else if (!name.startsWith(QLatin1Char('.'))) {
                    folders << folder + name + QLatin1Char('/');
                    walk(folder + name + QLatin1Char('/'));
                }
            }
        };
        walk(m_root + QLatin1Char('/'));
        const QString r = m_root + QLatin1Char('/');
        // Folders appear in the order the depth-first walk meets them, following the finder's name
        // order at each level.
        QCOMPARE(folders, (QStringList{r + "Docs/", r + "sub.htm/", r + "sub.htm/deeper/"}));
        QCOMPARE(files, (QStringList{r + ".hidden", r + "A.HTML", r + "b.htm", r + "c.txt", r + "Docs/note.txt",
                                     r + "link.txt", r + "README", r + "sub.htm/deeper/deep.txt", r + "sub.htm/inner.htm",
                                     r + "报告.doc"}));
    }
};

QTEST_GUILESS_MAIN(TestFindFile)
#include "tst_findfile.moc"
