/*
 * Tests a document converter that runs LibreOffice. They cover turning HTML into Word 97 and back,
 * reading GBK text and code-page RTF, running conversions from two threads, and working while
 * another process's conversion hangs. They also check failure messages, timeouts and the case
 * where no converter is found. Failure tests put a shell script named soffice first on PATH in
 * place of the real program. main doubles as a child mode: when VNK_CONVERT_ONE is set, it
 * converts that one file and exits without running any test.
 */
#include "TestFiles.h"
#include "platform/Gbk.h"
#include "platform/convert/DocumentConverter.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <future>

using namespace vnk;
using namespace testfiles;

namespace {

// Builds a 40×30 solid red PNG in memory so it can be inlined as a base64 data URI, giving the
// generated Word document a picture to carry.
QByteArray pngBytes()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// Sets PATH for the life of the object.
struct PathOverride {
    // The default member initializer runs before the constructor body, so this captures the
    // caller's PATH before it is replaced; the destructor puts it back when the scope ends, even
    // on an early QVERIFY return.
    QByteArray old = qgetenv("PATH");
    explicit PathOverride(const QString& path) { qputenv("PATH", path.toUtf8()); }
    ~PathOverride() { qputenv("PATH", old); }
};

} // namespace

class TestConverter : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // A Word document with a title, Chinese text and a picture, made by the
    // converter from HTML.
    QString wordDocument()
    {
        // writeFile returns the path it wrote, which is passed straight to the converter as its
        // input.
        const QString html = writeFile(m_dir.filePath("in.htm"),
            "<html><head><meta charset=\"utf-8\"><title>年度报告</title></head><body><h1>中文標題 Report</h1>"
            "<p>第二段</p><img src=\"data:image/png;base64," + pngBytes().toBase64() + "\"></body></html>");
        const auto r = DocumentConverter::convert(html, "doc:MS Word 97", "doc");
        if (!r.ok)
            qWarning("%s", qPrintable(r.error));
        const QString doc = m_dir.filePath("report.doc");
        // QFile::copy does not overwrite an existing file, so the old copy is removed first; the
        // copy keeps the document out of the converter's output location, which later conversions
        // can reuse.
        QFile::remove(doc);
        QFile::copy(r.outputFile, doc);
        return doc;
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips every test in the class, because each one needs a working converter.
        if (!DocumentConverter::available())
            QSKIP("LibreOffice is not installed");
    }

    void wordToHtmlKeepsTitleTextAndPicture()
    {
        const QString doc = wordDocument();
        QVERIFY(readFile(doc).startsWith("\xD0\xCF\x11\xE0")); // a Word 97 file
        const auto r = DocumentConverter::convert(doc, "html", "html");
        QVERIFY2(r.ok, qPrintable(r.error));
        const QString page = QString::fromUtf8(readFile(r.outputFile));
        QVERIFY(page.contains("<title>年度报告</title>"));
        QVERIFY(page.contains("中文標題"));
        QVERIFY(page.contains("第二段"));
        // The picture was part of the document and comes out beside the page.
        const QStringList pictures = QDir(QFileInfo(r.outputFile).path()).entryList({"*.png", "*.jpg", "*.gif"}, QDir::Files);
        QCOMPARE(pictures.size(), 1);
        // The page refers to the picture by its bare file name, a relative link.
        QVERIFY(page.contains("src=\"" + pictures.first() + "\""));
    }

    void textsInEitherEncodingComeOutAsUtf8()
    {
        // A page of GBK text is recognised; a line or two needs the filter named.
        const QString text = "第一行文字内容比较长一些的中文句子，們。\r\n第二行也是中文。";
        // The output filter asks for UTF-8, and the check below expects a UTF-8 byte order mark
        // (EF BB BF) at the start.
        const auto r = DocumentConverter::convert(writeFile(m_dir.filePath("gbk.txt"), gbkEncode(text)),
                                                  "txt:Text (encoded):UTF8", "txt");
        QVERIFY2(r.ok, qPrintable(r.error));
        const QByteArray out = readFile(r.outputFile);
        QVERIFY(out.startsWith("\xEF\xBB\xBF"));
        // mid(3) drops the byte order mark; the CRLF line ending in the input is expected back as
        // a plain LF.
        QCOMPARE(QString::fromUtf8(out.mid(3)).trimmed(), QString(text).replace("\r\n", "\n"));
        // The short text is passed with an explicit input filter as the fifth argument; the
        // default timeout is passed only to reach that parameter.
        const auto shortText = DocumentConverter::convert(writeFile(m_dir.filePath("short.txt"), gbkEncode("們 GBK")),
                                                          "txt:Text (encoded):UTF8", "txt",
                                                          DocumentConverter::defaultTimeoutMs(), "Text (encoded):GBK");
        QVERIFY2(shortText.ok, qPrintable(shortText.error));
        QCOMPARE(QString::fromUtf8(readFile(shortText.outputFile).mid(3)).trimmed(), QString("們 GBK"));

        // The escaped bytes are in code page 936 (ansicpg936), and the HTML is expected to hold
        // them decoded as Chinese text.
        const QString rtf = writeFile(m_dir.filePath("a.rtf"),
                                      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 SimSun;}}\\f0 Hello \\'d6\\'d0\\'ce\\'c4\\par}");
        const auto h = DocumentConverter::convert(rtf, "html", "html");
        QVERIFY2(h.ok, qPrintable(h.error));
        const QString page = QString::fromUtf8(readFile(h.outputFile));
        QVERIFY(page.contains("Hello ") && page.contains(">中文<"));
    }

    void conversionsRunOneAtATime()
    {
        const QString a = writeFile(m_dir.filePath("one.txt"), "one");
        const QString b = writeFile(m_dir.filePath("two.txt"), "two");
        // Each thread copies its output away before the other's next conversion.
        auto job = [](const QString& in) {
            const auto r = DocumentConverter::convert(in, "html", "html");
            // Putting the error into the returned text makes a failed conversion show up in the
            // contains() checks below.
            return r.ok ? QString::fromUtf8(readFile(r.outputFile)) : QString("FAILED ") + r.error;
        };
        // std::launch::async forces each job onto its own thread, so the two conversions really
        // are requested at the same time; get() waits for each.
        std::future<QString> first = std::async(std::launch::async, job, a);
        std::future<QString> second = std::async(std::launch::async, job, b);
        QVERIFY(first.get().contains(">one<"));
        QVERIFY(second.get().contains(">two<"));
    }

    // Another program of the same user in the middle of a conversion that
    // does not end: this one converts all the same, without waiting for it.
    void anotherProgramsConversionHoldsNothing()
    {
        QTemporaryDir fakeBin;
        const QString started = fakeBin.filePath("started");
        const QString stop = fakeBin.filePath("stop");
        // A converter that runs until the test lets it go.
        writeFile(fakeBin.filePath("soffice"),
                  QStringLiteral("#!/bin/sh\n: > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.1; done\n").arg(started, stop).toUtf8());
        // Without the owner execute bit the fake soffice could not be started.
        QFile(fakeBin.filePath("soffice")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", fakeBin.path());
        // Makes the child process take the one-file branch in main instead of running the tests.
        env.insert("VNK_CONVERT_ONE", writeFile(m_dir.filePath("other.txt"), "other"));
        other.setProcessEnvironment(env);
        // Forwarding the channels lets the child's output appear in this test's log.
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QCoreApplication::applicationFilePath(), {});
        struct LetGo {
            QProcess& p;
            QString stop;
            // Runs on every exit from the test, including a failed QVERIFY, so the child's script
            // always finds the stop file and ends; the child is killed if it has not finished
            // after 60 s.
            ~LetGo()
            {
                writeFile(stop, "");
                if (!p.waitForFinished(60000))
                    p.kill();
            }
        } letGo{other, stop};
        QVERIFY(other.waitForStarted());
        // Waits until the child's converter is really running, so the conversion below overlaps
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 60000);

        // This process's PATH was not changed, so this conversion uses the real converter.
        const auto mine = DocumentConverter::convert(writeFile(m_dir.filePath("mine.txt"), "mine"), "html", "html");
        QVERIFY2(mine.ok, qPrintable(mine.error));
        QVERIFY(QString::fromUtf8(readFile(mine.outputFile)).contains(">mine<"));
        // The child still running shows that this conversion did not wait for it to finish.
        QVERIFY(other.state() == QProcess::Running); // its conversion was still on
    }

    // A converter that writes nothing: the failure names the user's file
    // (not the work copy) and says why.
    void failureNamesTheFileAndWhy_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("userFile");
        QTest::addColumn<QString>("why");
        // The script prints an error line but exits 0 and writes nothing; the expected message
        // quotes that line in parentheses.
        QTest::newRow("refused") << QByteArray("echo 'Error: source file could not be loaded'\nexit 0\n") << QString()
                                 << QStringLiteral("无法读取这个文件：文件可能已损坏，或者不是它能转换的格式。\n（Error: source file could not be loaded）");
        QTest::newRow("error exit") << QByteArray("exit 3\n") << QStringLiteral("/home/u/报告.doc")
                                    << QStringLiteral("文档转换组件出错结束（代码 3）。");
        // kill -9 $$ kills the script's own shell, so the converter ends on a signal rather than
        // with an exit code.
        QTest::newRow("died") << QByteArray("kill -9 $$\n") << QString() << QStringLiteral("文档转换组件意外结束。");
    }
    void failureNamesTheFileAndWhy()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, userFile);
        QFETCH(QString, why);
        QTemporaryDir fakeBin;
        writeFile(fakeBin.filePath("soffice"), "#!/bin/sh\n" + script);
        QFile(fakeBin.filePath("soffice")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Scoped to this function, so the fake soffice is found only for the conversion below.
        PathOverride path(fakeBin.path());
        // The sixth argument is the name to show the user; an empty name makes the message fall
        // back to the work file's own name, in.txt.
        const auto r = DocumentConverter::convert(writeFile(m_dir.filePath("in.txt"), "x"), "html", "html",
                                                  DocumentConverter::defaultTimeoutMs(), {}, userFile);
        QVERIFY(!r.ok);
        QVERIFY(!r.timedOut && !r.cancelled);
        const QString named = userFile.isEmpty() ? QStringLiteral("in.txt") : userFile;
        // The message has the shape prefix, file name, newline, reason; here only the start and
        // the end are checked.
        QVERIFY2(r.error.startsWith(QStringLiteral("文档转换失败：") + named + QStringLiteral("\n")), qPrintable(r.error));
        QVERIFY2(r.error.endsWith(why), qPrintable(r.error));
    }

    void failuresNeverHandBackAnEarlierOutput()
    {
        // A nonexistent input must fail and return no output path.
        const auto missing = DocumentConverter::convert(m_dir.filePath("none.doc"), "html", "html");
        QVERIFY(!missing.ok);
        QVERIFY(missing.outputFile.isEmpty());

        // No converter on the search path: the message names it.
        {
            QTemporaryDir empty;
            // An empty folder as the whole PATH leaves no soffice to find, so available() reports
            // false and convert sets missing.
            PathOverride path(empty.path());
            QVERIFY(!DocumentConverter::available());
            const auto r = DocumentConverter::convert(writeFile(m_dir.filePath("x.txt"), "x"), "html", "html");
            QVERIFY(r.missing);
            // The expected message includes its leading space exactly.
            QCOMPARE(r.error, QStringLiteral(" 文档转换组件没有正确安装！"));
        }

        // A conversion that overruns its time is ended and leaves nothing;
        // the next one works.
        const QString ok = writeFile(m_dir.filePath("ok.txt"), "fine");
        // A successful run first leaves real output behind, so an empty outputFile after the
        // timeout shows that the failure did not return that earlier result.
        QVERIFY(DocumentConverter::convert(ok, "html", "html").ok);
        const auto late = DocumentConverter::convert(ok, "html", "html", 1);
        QVERIFY(!late.ok);
        QVERIFY(late.timedOut);
        QVERIFY(late.outputFile.isEmpty());
        // It says that the time ran out, and what the user can do.
        QVERIFY2(late.error.contains(QStringLiteral("规定时间（1 秒）")) && late.error.contains(QStringLiteral("分成几个较小的部分")),
                 qPrintable(late.error));
        const auto again = DocumentConverter::convert(ok, "html", "html");
        QVERIFY2(again.ok, qPrintable(again.error));
        QVERIFY(QString::fromUtf8(readFile(again.outputFile)).contains(">fine<"));
    }
};

// Started again by the test as another program of the same user: converts
// the file VNK_CONVERT_ONE names and ends.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString one = qEnvironmentVariable("VNK_CONVERT_ONE");
    // Child mode: the exit status is 0 or 1 depending on the conversion, and no test runs.
    if (!one.isEmpty())
        return DocumentConverter::convert(one, "html", "html").ok ? 0 : 1;
    TestConverter test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_converter.moc"
