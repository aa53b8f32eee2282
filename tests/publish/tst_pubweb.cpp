// The web wizard and the web folder: const.asp line by line, the skins, and
// the folder the job writes through the real window.
#include "PublishFixture.h"
#include "platform/Gbk.h"
#include "publish/PublishContacts.h"
#include "publish/WebFolder.h"
#include "publish/frmPubWeb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

using namespace vnk;
using namespace publishtest;

namespace {

// Decodes the bytes with gbkDecode and splits them at CRLF. A final CRLF leaves an empty last
// piece, which is dropped, so a file ending in "%>\r\n" gives "%>" as its last line. Empty input
// gives an empty list.
QStringList aspLines(const QByteArray& bytes)
{
    QStringList lines = gbkDecode(bytes).split(QStringLiteral("\r\n"));
    // Without this step the list would end in "" and the tests' checks of last() == "%>" and of
    // the 13-line count would fail.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Each slot builds its own fixture objects, so the slots do not depend on the order they run in.
class TestPubWeb : public QObject {
    Q_OBJECT
private slots:
    // With only a name, the default memo and a year set, const.asp comes out as exactly 13 lines:
    // "<%", eleven Const lines and "%>". A blank in the name becomes &nbsp;, so "我的 项目" is written
    // as "我的&nbsp;项目".
    void constantsFile()
    {
        WebSettings s;
        s.projectName = QStringLiteral("我的 项目");
        s.aboutMemo = DefaultAboutMemo();
        s.year = 2024;
        const QStringList lines = aspLines(ConstAspBytes(s));
        QCOMPARE(lines.mid(0, 11),
                 QStringList({"<%", "Const ProjectName=\"我的&nbsp;项目\"", "Const MaxPerPage=20",
                              "Const AllowDownload=\"YES\"", "Const AllowCopyText=\"YES\"",
                              "Const aboutVersion=\"Version：<a href=" + kProductDownload + ">Zeph_DB Ver1.0 SR1</a>\"",
                              "Const aboutCreator=\"<a href=mailto:>Velnomark&nbsp;2.0</a>\"", "Const aboutUnit=\"\"",
                              "Const aboutTel=\"" + kContactTel + "\"",
                              "Const aboutHomepage=\"<a href=" + kProductHomePage + ">" + kProductSiteHost + "</a>\"",
                              "Const aboutCopyright=\"Copy Right (R)： 2024 " + kContactName + "\""}));
        // The long default memo is checked only by its start and one fragment, where its line
        // break shows up as <BR><BR>.
        QVERIFY(lines.at(11).startsWith(QStringLiteral("Const aboutMemo=\"Warning:&nbsp;this&nbsp;publication")));
        QVERIFY(lines.at(11).contains(QStringLiteral("law&nbsp;<BR><BR>and&nbsp;international")));
        QCOMPARE(lines.at(12), QStringLiteral("%>"));
        QCOMPARE(lines.size(), 13);
    }

    // Each row sets one field, or turns off one permission. The expected line must appear among
    // the output lines; a "-" prefix instead names a key whose Const line must not appear.
    void constantsFollowTheFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");   // expected line, or "-" + a key that must be missing
        // A creator of only blanks is treated as empty, yet it gives the program's contact mail
        // and name, not the empty mailto that an unset creator gives in constantsFile.
        QTest::newRow("creator empty: the program's contact")
            << "creator" << "  " << "Const aboutCreator=\"<a href=mailto:" + kContactMail + ">" + kContactName + "</a>\"";
        QTest::newRow("creator with mail") << "creator+mail" << "王 五" << "Const aboutCreator=\"<a href=mailto:w@x.cn>王&nbsp;五</a>\"";
        // Each character that could end the VBScript string or open a tag is escaped: the quote
        // becomes &quot;, < and > become &lt; and &gt;, the blank becomes &nbsp; and CRLF becomes
        // <BR><BR>.
        QTest::newRow("quotes and markup stay inside the string") << "unit" << "\"A\" <b>\r\nB"
                                                                  << "Const aboutUnit=\"&quot;A&quot;&nbsp;&lt;b&gt;<BR><BR>B\"";
        QTest::newRow("home page") << "homepage" << "http://a.cn" << "Const aboutHomepage=\"<a href=http://a.cn>http://a.cn</a>\"";
        QTest::newRow("telephone") << "tel" << "010-1234" << "Const aboutTel=\"010-1234\"";
        QTest::newRow("copyright") << "copyright" << "(C) 本社" << "Const aboutCopyright=\"(C)&nbsp;本社\"";
        // A memo of only blanks drops the aboutMemo line altogether instead of writing an empty
        // string.
        QTest::newRow("memo of blanks: no line") << "memo" << "   " << "-aboutMemo";
        QTest::newRow("downloads off") << "nodownload" << "" << "Const AllowDownload=\"NO\"";
        QTest::newRow("copying off") << "nocopy" << "" << "Const AllowCopyText=\"NO\"";
    }
    void constantsFollowTheFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, line);
        WebSettings s;
        s.projectName = QStringLiteral("p");
        // The prefix test makes both creator rows set aboutCreator; only "creator+mail" also sets
        // the mail.
        if (field.startsWith(QLatin1String("creator")))
            s.aboutCreator = value;
        if (field == QLatin1String("creator+mail"))
            s.aboutEmail = QStringLiteral("w@x.cn");
        if (field == QLatin1String("unit"))
            s.aboutUnit = value;
        if (field == QLatin1String("homepage"))
            s.aboutHomepage = value;
        if (field == QLatin1String("tel"))
            s.aboutTel = value;
        if (field == QLatin1String("copyright"))
            s.aboutCopyright = value;
        if (field == QLatin1String("memo"))
            s.aboutMemo = value;
        // Both permissions stay on unless the row names its own "no" field, so each row changes
        // one thing.
        s.allowDownload = field != QLatin1String("nodownload");
        s.allowCopyText = field != QLatin1String("nocopy");
        const QStringList lines = aspLines(ConstAspBytes(s));
        // For "-aboutMemo" every line is checked not to begin with "Const aboutMemo". The file
        // must still close with "%>".
        if (line.startsWith(QLatin1Char('-'))) {
            for (const QString& l : lines)
                QVERIFY(!l.startsWith(QStringLiteral("Const ") + line.mid(1)));
            QCOMPARE(lines.last(), QStringLiteral("%>"));
        } else {
            // On failure the whole file is printed, one line per row, to show what came out
            // instead.
            QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('\n'))));
        }
    }

    void entriesPerPageMustBeAWholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        // Zero doubles as the refusal marker here. This is unambiguous only because "0" itself is
        // refused, as its own row shows.
        QTest::addColumn<int>("value"); // 0: refused
        QTest::newRow("20") << "20" << 20;
        QTest::newRow("blanks around") << " 15 " << 15;
        QTest::newRow("leading zero") << "020" << 20;
        QTest::newRow("letters") << "abc" << 0;
        // Text after the number makes it refused, so nothing but digits can follow "Const
        // MaxPerPage=".
        QTest::newRow("script") << "20:Execute(Request(\"x\"))" << 0;
        QTest::newRow("fraction") << "1.5" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("too large") << "100000" << 0;
    }
    void entriesPerPageMustBeAWholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        int parsed = 0;
        // The parsed value is compared only when the text is accepted. On a refusal, what
        // parseMaxPerPage leaves in parsed is not checked.
        QCOMPARE(parseMaxPerPage(text, &parsed), value != 0);
        if (value)
            QCOMPARE(parsed, value);
    }

    // Runs the real web wizard from its welcome page to a finished publication in a temporary
    // folder, then checks the folder tree that the job writes.
    void webFolderThroughTheWizard()
    {
        Project p;
        Boxes boxes;
        MainWindowStandIn main;
        QTemporaryDir place;
        Load_DB();
        QPointer<frmPubWeb> w = frmPubWeb::Open(&main);
        QStringList opened;
        // Records the folder the wizard would open after its final question, instead of opening
        // it.
        w->openFolder = [&](const QString& folder) { opened << folder; };
        QCOMPARE(w->lblWelcome->text(), QStringLiteral("点击 下一步 发布项目：书库"));

        clickOn(w->cmdNext);
        typeText(w->txtLocation, place.path() + QLatin1Char('/'));
        clickOn(w->cmdNext);
        // The skins in name order, the first one's preview shown at once.
        QCOMPARE(w->lstSkinScheme->count(), 2);
        QCOMPARE(w->lstSkinScheme->item(0)->text(), QStringLiteral("Classic"));
        QCOMPARE(w->Image1->pixmap().toImage(), QImage(WebSkinPreview(QStringLiteral("Classic"))));
        QListWidgetItem* green = w->lstSkinScheme->item(1);
        // The second skin is chosen by a real mouse click at the centre of its row, so the preview
        // must follow the list's selection.
        QTest::mouseClick(w->lstSkinScheme->viewport(), Qt::LeftButton, {},
                          w->lstSkinScheme->visualItemRect(green).center());
        QCOMPARE(w->Image1->pixmap().toImage(), QImage(WebSkinPreview(QStringLiteral("Green"))));
        // Letters in the entries-per-page box: a warning as they are typed.
        typeText(w->txtMaxPerPage, QStringLiteral("ab"));
        // Two letters give two warnings, one per keystroke, and each is an exclamation box.
        QCOMPARE(boxes.prompts(), QStringList({QStringLiteral("请输入数字"), QStringLiteral("请输入数字")}));
        QCOMPARE(boxes.seen.at(0).style, int(vbExclamation));
        clickOn(w->cmdNext);
        typeText(w->txtProjectName, QStringLiteral("网站"));
        clickOn(w->cmdNext);
        clickOn(w->cmdFinish);
        // Finish checks the field again. Its third box names 整数, and the job does not start.
        QCOMPARE(boxes.seen.size(), 3); // refused: not a whole number
        QVERIFY(boxes.seen.at(2).prompt.contains(QStringLiteral("整数")));
        QVERIFY(!w->isPublishing());

        clickOn(w->Label1.at(2));
        typeText(w->txtMaxPerPage, QStringLiteral("15"));
        // The step labels are used to jump back to the field and then to the last page, without
        // going through the pages in between.
        clickOn(w->Label1.at(4));
        clickOn(w->cmdFinish);
        QVERIFY(w->isPublishing());
        QVERIFY(!w->cmdFinish->isEnabled() && !w->cmdCancel->isEnabled());
        // The QPointer turns null once the wizard is deleted after the job. The timeout is long
        // because the whole publication is written first.
        QTRY_VERIFY_WITH_TIMEOUT(!w, 60000);
        QCOMPARE(boxes.seen.last().prompt, QStringLiteral(" 发布作业完成！是否打开目标文件夹？"));
        // The folder takes the name typed on the wizard page plus ".WEB", while const.asp keeps
        // the project's own name, 书库.
        const QString web = place.path() + QStringLiteral("/网站.WEB/");
        QCOMPARE(opened, QStringList({web}));
        QVERIFY(main.isEnabled());
        QVERIFY(CurrentDB.isOpen());

        QCOMPARE(readFile(web + QStringLiteral("index.asp")), readFile(PublishWebFolder() + QStringLiteral("/index.asp")));
        QCOMPARE(QDir(web + QStringLiteral("Program")).entryList(QDir::Files),
                 QStringList({"common.asp", "const.asp", "record.asp"}));
        const QStringList constants = aspLines(readFile(web + QStringLiteral("Program/const.asp")));
        QCOMPARE(constants.at(1), QStringLiteral("Const ProjectName=\"书库\""));
        QCOMPARE(constants.at(2), QStringLiteral("Const MaxPerPage=15"));
        QCOMPARE(QDir(web + QStringLiteral("Stylesheet")).entryList(QDir::Files), QStringList({"style.css", "thumb.jpg"}));
        QCOMPARE(readFile(web + QStringLiteral("Stylesheet/style.css")),
                 readFile(WebSkinFolder(QStringLiteral("Green")) + QStringLiteral("/style.css")));
        QCOMPARE(QDir(web + QStringLiteral("Database")).entryList(QDir::Files), QStringList({"database.mdb"}));
        // The attachments copied are only the fixture project's one picture.
        QCOMPARE(QDir(web + QStringLiteral("Attachment")).entryList(QDir::Files), QStringList({p.picture}));
        // The installation stays as shipped.
        QVERIFY(!QFileInfo::exists(PublishWebFolder() + QStringLiteral("/PROGRAM/const.asp")));
    }

    // A name of only blanks is refused at Finish, while the project database is still open and
    // before a "  .WEB" folder exists.
    void emptyNameIsRefused()
    {
        Project p;
        Boxes boxes;
        MainWindowStandIn main;
        Load_DB();
        QPointer<frmPubWeb> w = frmPubWeb::Open(&main);
        clickOn(w->Label1.at(3));
        typeText(w->txtProjectName, QStringLiteral("  "));
        clickOn(w->Label1.at(4));
        clickOn(w->cmdFinish);
        QCOMPARE(boxes.prompts(), QStringList({QStringLiteral("请输入数据库名称（Disk Title）！")}));
        QVERIFY(CurrentDB.isOpen()); // nothing closed yet
        QVERIFY(!QFileInfo::exists(ProgramFolder() + QStringLiteral("/  .WEB")));
        // The wizard is closed here because no job ran, so nothing else would close it.
        w->close();
    }
};

QTEST_MAIN(TestPubWeb)
#include "tst_pubweb.moc"
