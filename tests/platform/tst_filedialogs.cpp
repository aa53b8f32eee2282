// The program's file dialogs as the user reads them: every word of the list
// (kinds, sizes, dates, headers) in Chinese, in each kind of dialog.
#include "TestFiles.h"
#include "common/QtChinese.h"
#include "platform/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

using namespace vnk;
using namespace testfiles;

class TestFileDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LoadQtChinese(QCoreApplication::instance()); }

    void listSpeaksChineseInEveryDialog()
    {
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        QDir().mkpath(home.path() + "/子目录");
        writeFile(home.path() + "/甲.txt", QByteArray(1536, 'a'));
        writeFile(home.path() + "/乙.txt", "12");
        QWidget owner;
        owner.show();

        // Each row of the list as shown: name -> size | kind | date.
        QMap<QString, QStringList> shown;
        QStringList headers;
        int rows = 0; // the rows the dialog lists once it has read the folder
        int dateRoom = -1; // the date column's width less its text's
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(top);
                auto* view = dialog && dialog->isVisible() ? dialog->findChild<QTreeView*>("treeView") : nullptr;
                if (!view)
                    continue;
                const QAbstractItemModel* model = view->model();
                // The rows are read in the background; a file's size comes with them.
                if (model->rowCount(view->rootIndex()) < rows)
                    return;
                poll.stop();
                shown.clear();
                headers.clear();
                for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
                    const QModelIndex name = model->index(r, 0, view->rootIndex());
                    QStringList cells;
                    for (int c = 1; c < 4; ++c)
                        cells << name.siblingAtColumn(c).data().toString();
                    shown.insert(name.data().toString(), cells);
                }
                for (int c = 0; c < 4; ++c)
                    headers << model->headerData(c, Qt::Horizontal).toString();
                // The date column shows a whole date and time, not "2026/1…".
                const QString anyDate = model->index(0, 3, view->rootIndex()).data().toString();
                dateRoom = view->header()->sectionSize(3) - view->fontMetrics().horizontalAdvance(anyDate);
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        const QList<std::function<QString()>> dialogs{
            [&] { return ChooseFileToOpen(&owner, "打开", AllFilesFilter()); },
            [&] { return ChooseFileToSave(&owner, "另存为", "新.htm", AllFilesFilter()); },
            [&] { return ChooseFolder(&owner, "请选择文件夹"); },
        };
        static const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$"));
        static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
        for (int i = 0; i < dialogs.size(); ++i) {
            rows = i < 2 ? 3 : 1; // the folder dialog lists folders only
            poll.start(20);
            QCOMPARE(dialogs[i](), QString());
            QVERIFY2(shown.contains("子目录"), qPrintable(QString::number(i)));
            QCOMPARE(shown.value("子目录").mid(0, 2), (QStringList{QString(), QStringLiteral("文件夹")}));
            QVERIFY(date.match(shown.value("子目录").value(2)).hasMatch());
            QVERIFY2(dateRoom > 0, qPrintable(QString::number(dateRoom)));
            if (i < 2) {
                QCOMPARE(shown.value("甲.txt").value(0), QStringLiteral("1.5 KB"));
                QCOMPARE(shown.value("乙.txt").value(0), QStringLiteral("2 字节"));
                QCOMPARE(shown.value("甲.txt").value(1), QStringLiteral("TXT 文件"));
            }
            for (const QString& h : std::as_const(headers))
                QVERIFY2(!english.match(h).hasMatch(), qPrintable(h));
        }
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
