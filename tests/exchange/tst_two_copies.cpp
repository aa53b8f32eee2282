// Two running copies of the program, each on a data folder of its own, export
// at the same moment through their export windows: each package holds its
// own category and nothing of the other's, and no work folder is left.
#include "TestHome.h"
#include "TestWait.h"
#include "core/AppPaths.h"
#include "exchange/Unzip.h"
#include "platform/Database.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace vnk;

namespace {

const int kRecords = 300;

// Category 01 ("分类") of project P holding `kRecords` records titled "<mark> n".
void fill(TestHome& home, const QString& mark)
{
    const QString folder = home.createProject(QStringLiteral("P"));
    Database db;
    QVERIFY(db.open(folder + QStringLiteral("/Database/database.mdb")));
    Transaction t(db);
    QVERIFY(db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES ('01', '分类')")));
    for (int i = 0; i < kRecords; ++i)
        QVERIFY(db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeCreate, TimeEdit) "
                                          "VALUES (?, '01', ?, ?, '2024-01-01 10:00:00', '2024-01-01 10:00:00')"),
                           {QStringLiteral("2024010100%1").arg(i, 7, 10, QLatin1Char('0')),
                            QStringLiteral("%1 记录%2").arg(mark).arg(i),
                            QStringLiteral("<p>%1 正文</p>").arg(mark).repeated(200)}));
    QVERIFY(t.commit());
}

} // namespace

class TestTwoCopies : public QObject {
    Q_OBJECT
private slots:
    void twoExportsAtOnce()
    {
        const QStringList marks = {QStringLiteral("甲"), QStringLiteral("乙")};
        std::vector<std::unique_ptr<TestHome>> homes;
        for (const QString& mark : marks) {
            homes.push_back(std::make_unique<TestHome>());
            fill(*homes.back(), mark);
        }
        // One user's two copies share the temporary folder.
        QTemporaryDir tmp, runtime;
        std::vector<std::unique_ptr<QProcess>> copies;
        QStringList output(marks.size());
        for (size_t i = 0; i < homes.size(); ++i) {
            const QString home = homes[i]->path();
            QDir().mkpath(home + QStringLiteral("/out"));
            auto copy = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VELNOMARK_HOME"), home);
            env.insert(QStringLiteral("TMPDIR"), tmp.path());
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
            copy->setProcessEnvironment(env);
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            copy->start(QStringLiteral(VNK_JOB_RUNNER), {QStringLiteral("P"), QStringLiteral("export"), home + QStringLiteral("/out")});
            copies.push_back(std::move(copy));
        }
        auto read = [&] {
            for (size_t i = 0; i < copies.size(); ++i)
                output[int(i)] += QString::fromUtf8(copies[i]->readAllStandardOutput());
        };
        // Both windows stand open before either export starts.
        QVERIFY(waitUntil([&] {
            read();
            return output[0].contains(QStringLiteral("ready")) && output[1].contains(QStringLiteral("ready"));
        }));
        for (auto& copy : copies)
            copy->write("go\n");
        for (auto& copy : copies)
            QVERIFY(copy->waitForFinished(-1));
        read();

        for (size_t i = 0; i < homes.size(); ++i) {
            const QString home = homes[i]->path();
            QVERIFY2(output[int(i)].contains(QStringLiteral("导出作业完成")), qPrintable(output[int(i)]));
            const QString unpacked = home + QStringLiteral("/unpacked");
            QVERIFY(UnzipPackage(home + QStringLiteral("/out/分类.ZIP"), unpacked).ok());
            QFile document(unpacked + QStringLiteral("/XMLDB.XML"));
            QVERIFY(document.open(QIODevice::ReadOnly));
            const QString text = gbkDecode(document.readAll());
            const QString own = marks[int(i)], other = marks[int(1 - i)];
            QCOMPARE(int(text.count(own + QStringLiteral(" 记录"))), kRecords);
            QVERIFY(!text.contains(other));
            // The export's work folder went with it.
            QCOMPARE(QDir(home + QStringLiteral("/work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        }
        // Nothing of theirs stays in the temporary folder either.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_MAIN(TestTwoCopies)
#include "tst_two_copies.moc"
