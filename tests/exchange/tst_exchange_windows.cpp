// The export and import windows driven as a user drives them: typed paths,
// clicks on the buttons, the month calendar by mouse and keys, and a click
// on Cancel while a job runs.
#include "Boxes.h"
#include "SmallFileSystem.h"
#include "CraftZip.h"
#include "ProjectFixture.h"
#include "WindowAnswers.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "exchange/JobFeed.h"
#include "exchange/MonthPicker.h"
#include "exchange/PackageExport.h"
#include "exchange/frmExportXML.h"
#include "exchange/frmImportXML.h"
#include "platform/Forms.h"
#include "platform/Gbk.h"
#include "records/attachments/AttachmentPane.h"
#include "records/keys/StoredNames.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <sys/stat.h>

using namespace vnk;

namespace {

// The owner the windows disable, with the tree and list they refill.
struct Shell {
    QWidget main;
    CategoryTree* tree = new CategoryTree(&main);
    RecordList* list = new RecordList(&main);
    Shell()
    {
        tree->setRecordList(list);
        list->setCategoryTree(tree);
        main.resize(600, 400);
        tree->setGeometry(0, 0, 300, 400);
        list->setGeometry(300, 0, 300, 400);
        main.show();
    }
};


void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    // Characters beyond ASCII arrive as key events carrying their text, as
    // an input method delivers them.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown,
                            QString(c), Qt::NoModifier);
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The shots of the windows, when VNK_SHOT_DIR names a folder.
void shoot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VNK_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

struct Env {
    TestHome home;
    Env()
    {
        // The work folder lies in the temporary folder: one per test.
        QDir().mkpath(home.path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", (home.path() + QStringLiteral("/tmp")).toUtf8());
    }
};

// A source project with a category of three records and their files.
void fillSource(ProjectFixture& p, int records = 3)
{
    p.category(QStringLiteral("01"), QStringLiteral("顶层"));
    p.category(QStringLiteral("0101"), QStringLiteral("子类"));
    for (int i = 0; i < records; ++i) {
        const QString key = QStringLiteral("20240102030405%1").arg(100 + i);
        const QString picture = QStringLiteral("20240102030406%1.png").arg(100 + i);
        p.record({{QStringLiteral("IDKey"), key}, {QStringLiteral("ClassID"), i % 2 ? QStringLiteral("0101") : QStringLiteral("01")},
                  {QStringLiteral("Title"), QStringLiteral("abc 标题 %1").arg(i)},
                  {QStringLiteral("Content"), QStringLiteral("<img src=\"%1\">").arg(picture)},
                  {QStringLiteral("TimeEdit"), QStringLiteral("2024-03-05 17:30:00")}});
        p.storeFile(picture, "png");
    }
}

// Exports category `nodeKey` into `folder` through the export window.
void exportThroughWindow(Shell& shell, Boxes& boxes, const QString& nodeKey, const QString& nodeText, const QString& folder)
{
    frmExportXML* w = frmExportXML::Open(&shell.main, nodeKey, nodeText);
    w->openFolder = [](const QString&) {};
    QSignalSpy closed(w, &ExchangeWindow::unloaded);
    boxes.answerFor = [](const MsgBoxRequest& r) { return (r.style & 7) == vbYesNo ? int(vbNo) : int(vbOK); };
    typeInto(w->InPath, folder);
    click(w->cmdExport);
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
    boxes.answerFor = {};
}

// Imports `package` below container `code` through the import window; the
// messages it showed go into `prompts`.
void importThroughWindow(Shell& shell, Boxes& boxes, const QString& package, const QString& code, QStringList* prompts)
{
    boxes.seen.clear();
    NewCategoryID = code;
    frmImportXML* w = frmImportXML::Open(&shell.main, shell.tree, shell.list);
    QPointer<frmImportXML> guard(w);
    typeInto(w->InPath, package);
    click(w->cmdImport);
    // Done when the window closed or went back to its path.
    QTRY_VERIFY_WITH_TIMEOUT(!guard || (!guard->isRunning() && guard->frame1->isVisible()), 60000);
    if (guard)
        guard->close();
    *prompts = boxes.prompts();
}

// The package of category 01 of `source`, written by the export job.
void exportCategory01(const Env& env, ProjectFixture& source, const QString& package)
{
    ExportJob job;
    job.attachmentFolder = source.attachments;
    job.workFolder = env.home.path() + QStringLiteral("/work");
    job.packagePath = package;
    job.selection.code = QStringLiteral("01");
    QCOMPARE(int(ExportXMLDB(*source.db, job).status), int(ExportResult::Ok));
}

QByteArray packageOf(const QByteArray& document)
{
    return craft::archive({{"XMLDB.XML", document}});
}

} // namespace

class TestExchangeWindows : public QObject {
    Q_OBJECT
private slots:
    void exportThroughTheWindow()
    {
        Env env;
        ProjectFixture source(env.home, QStringLiteral("源"));
        fillSource(source);
        QVERIFY(Load_DB());
        Shell shell;
        Boxes boxes;
        QStringList logAtTheEnd;
        frmExportXML* w = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        QString opened;
        w->openFolder = [&](const QString& f) { opened = f; };
        boxes.answerFor = [&](const MsgBoxRequest& r) {
            if ((r.style & 7) == vbYesNo) {
                for (int i = 0; i < w->lstLog->count(); ++i)
                    logAtTheEnd << w->lstLog->item(i)->text();
                logAtTheEnd << w->panel(2) << w->panel(3) << w->windowTitle();
                return int(vbYes);
            }
            return int(vbOK);
        };
        QSignalSpy unloaded(w, &ExchangeWindow::unloaded);
        QVERIFY(!shell.main.isEnabled());
        QVERIFY(w->isEnabled());
        QCOMPARE(w->windowTitle(), QStringLiteral("导出 [顶层] 数据。"));
        QVERIFY(w->InPath->text().endsWith(QLatin1Char('/')));
        QCOMPARE(w->Text1[0]->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        shoot(w, QStringLiteral("export-window"));

        // Refusals leave the window as it was.
        typeInto(w->InPath, QStringLiteral("/"));
        click(w->cmdExport);
        typeInto(w->InPath, env.home.path() + QStringLiteral("/no such folder/"));
        click(w->cmdExport);
        // Only records edited on a day without any: nothing to export.
        const QString out = env.home.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        typeInto(w->InPath, out);
        click(w->Option2);
        QVERIFY(w->frame1_3->isVisible());
        typeInto(w->Text1[0], QStringLiteral("2024-03-06"));
        typeInto(w->Text1[1], QStringLiteral("2024-03-07"));
        w->fraDatePicker->hide(); // the clicks into the boxes opened the calendar
        click(w->cmdExport);
        typeInto(w->Text1[1], QStringLiteral("2024-3-7x"));
        click(w->cmdExport);
        QCOMPARE(boxes.prompts(), (QStringList{QStringLiteral("请选择目标位置！"), QStringLiteral("目标位置不存在：\n") + env.home.path() + QStringLiteral("/no such folder/\n\n请重新选择。"),
                                               QStringLiteral("空记录集，导出任务失败！"),
                                               QStringLiteral("“到”的日期“2024-3-7x”不是有效的日期。\n请按 yyyy-mm-dd 的格式输入日期！")}));
        QVERIFY(w->isVisible());
        QVERIFY(QDir(out).isEmpty());

        // A folder that cannot be written (a read-only mount, which stops
        // root too): refused at once, in Chinese, before the package is made.
        SmallFileSystem readOnly(64 << 10, SmallFileSystem::ReadOnly);
        if (readOnly.ok()) {
            boxes.seen.clear();
            typeInto(w->InPath, readOnly.path());
            click(w->cmdExport);
            QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("无法写入目标位置：%1\n（只读文件系统）\n请重新选择目标位置。")
                                                      .arg(readOnly.path())});
            QVERIFY(w->isVisible());
            QVERIFY(!w->isRunning());
            typeInto(w->InPath, out);
        } else {
            qInfo("read-only folder case left out: %s", qPrintable(readOnly.why()));
        }

        // The day the records were edited, the end day whole.
        w->fraDatePicker->hide();
        typeInto(w->Text1[0], QStringLiteral("2024-03-05"));
        typeInto(w->Text1[1], QStringLiteral("2024-03-05"));
        w->fraDatePicker->hide();
        boxes.seen.clear();
        click(w->cmdExport);
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.size(), 1, 60000);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral(" 导出作业完成！\r\n\r\n是否打开目标文件夹？")});
        QCOMPARE(logAtTheEnd, (QStringList{QStringLiteral("abc 标题 0"), QStringLiteral("abc 标题 1"), QStringLiteral("abc 标题 2"),
                                           QStringLiteral("3/3"), QStringLiteral("100%"), QStringLiteral("相关文件已全部导出 ：）")}));
        QCOMPARE(opened, out);
        QCOMPARE(entryNames(out + QStringLiteral("顶层.ZIP")),
                 (QStringList{QStringLiteral("20240102030406100.png"), QStringLiteral("20240102030406101.png"),
                              QStringLiteral("20240102030406102.png"), QStringLiteral("XMLDB.XML")}));
        QVERIFY(shell.main.isEnabled());

        // The next export offers the folder this one went to.
        QPointer<frmExportXML> again = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        QCOMPARE(again->InPath->text(), out);
        click(again->cmdCancel);
        QTRY_VERIFY_WITH_TIMEOUT(!again || !again->isVisible(), 60000);
        QVERIFY(shell.main.isEnabled());
    }

    // A package that cannot be written whole (the disk fills during the
    // zip): the window goes back to its choices and its panels tell of the
    // failure, not of the last member the job was adding.
    void aFailedExportSaysSoInItsWindow()
    {
        SmallFileSystem disk(256 << 10);
        if (!disk.ok())
            QSKIP(qPrintable(QStringLiteral("no small file system of our own: ") + disk.why()));
        Env env;
        ProjectFixture source(env.home, QStringLiteral("源"));
        fillSource(source);
        // Stored files that do not compress, more than the disk holds.
        for (int i = 0; i < 3; ++i) {
            QByteArray noise(200 << 10, Qt::Uninitialized);
            for (char& c : noise)
                c = char(QRandomGenerator::global()->generate());
            source.storeFile(QStringLiteral("20240102030406%1.png").arg(100 + i), noise);
        }
        QVERIFY(Load_DB());
        Shell shell;
        Boxes boxes;
        frmExportXML* w = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        w->openFolder = [](const QString&) {};
        typeInto(w->InPath, disk.path() + QLatin1Char('/'));
        QStringList underTheBox;
        boxes.answerFor = [&](const MsgBoxRequest&) {
            underTheBox << w->panel(1) + QLatin1Char(' ') + w->panel(2) + QLatin1Char(' ') + w->panel(3);
            return int(vbOK);
        };
        click(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isRunning() && w->frame1->isVisible(), 60000);
        QCOMPARE(underTheBox, QStringList{QStringLiteral("导出失败，没有生成数据交换文件。 0/3 0 %")});
        shoot(w, QStringLiteral("export-failed"));
        const QStringList prompts = boxes.prompts();
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts.at(0).startsWith(QStringLiteral("导出失败，没有生成数据交换文件：\n") + disk.path() + QStringLiteral("/顶层.ZIP")),
                 qPrintable(prompts.at(0)));
        QVERIFY2(prompts.at(0).contains(QStringLiteral("磁盘空间不足")), qPrintable(prompts.at(0)));
        QVERIFY2(!prompts.at(0).contains(QStringLiteral("vnkpart")), qPrintable(prompts.at(0))); // no hidden work name
        QCOMPARE(w->panel(1), QStringLiteral("导出失败，没有生成数据交换文件。"));
        QCOMPARE(w->panel(2), QStringLiteral("0/3"));
        QCOMPARE(w->panel(3), QStringLiteral("0 %"));
        QVERIFY(!w->ProgressBar1->isVisible());
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QVERIFY(w->cmdExport->isEnabled());
        w->close();
        QVERIFY(shell.main.isEnabled());
    }

    // The log of a large export costs the window's thread a little for each
    // batch of lines, not a measure of every earlier row: a row measured
    // again at each batch held the thread long enough on 100,000 records
    // that a quit question shown meanwhile stayed unpainted.
    void aLargeExportsLogIsNotMeasuredAgainAtEachLine()
    {
        Env env;
        ProjectFixture source(env.home, QStringLiteral("源"));
        source.category(QStringLiteral("01"), QStringLiteral("顶层"));
        const int records = 1500;
        {
            Transaction t(*source.db);
            for (int i = 0; i < records; ++i)
                source.record({{QStringLiteral("IDKey"), QStringLiteral("2024010203%1").arg(i, 7, 10, QLatin1Char('0'))},
                               {QStringLiteral("ClassID"), QStringLiteral("01")},
                               {QStringLiteral("Title"), QStringLiteral("标题 %1").arg(i)}});
            QVERIFY(t.commit());
        }
        QVERIFY(Load_DB());
        Shell shell;
        Boxes boxes;
        frmExportXML* w = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        w->openFolder = [](const QString&) {};
        // Every row the list measures.
        struct Counting : QStyledItemDelegate {
            using QStyledItemDelegate::QStyledItemDelegate;
            int* measured = nullptr;
            QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
            {
                ++*measured;
                return QStyledItemDelegate::sizeHint(option, index);
            }
        };
        int measured = 0;
        auto* delegate = new Counting(w->lstLog);
        delegate->measured = &measured;
        w->lstLog->setItemDelegate(delegate);
        int rows = 0;
        boxes.answerFor = [&](const MsgBoxRequest& r) {
            rows = w->lstLog->count();
            return (r.style & 7) == vbYesNo ? int(vbNo) : int(vbOK);
        };
        // Several batches of lines while it runs, as on a large project: every
        // 250 records the job goes on only once the window has shown lines
        // of the batch before.
        std::atomic<int> shown{0}, steps{0};
        connect(w->lstLog->model(), &QAbstractItemModel::rowsInserted, w,
                [&shown, w] { shown = int(w->lstLog->count()); });
        setJobStepHook([&shown, &steps] {
            const int done = ++steps;
            if (done % 250 != 0)
                return;
            QDeadlineTimer enough(120000);
            while (shown.load() <= done - 250 && !enough.hasExpired())
                QThread::msleep(1);
        });
        QSignalSpy closed(w, &ExchangeWindow::unloaded);
        typeInto(w->InPath, env.home.path() + QLatin1Char('/'));
        click(w->cmdExport);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 120000);
        setJobStepHook({});
        QCOMPARE(rows, records);
        QVERIFY2(measured < records / 10, qPrintable(QString::number(measured)));
        QVERIFY(QFileInfo(env.home.path() + QStringLiteral("/顶层.ZIP")).isFile());
    }

    void monthCalendarByMouseAndKeys()
    {
        Env env;
        env.home.createCurrentProject(QStringLiteral("P"));
        QVERIFY(Load_DB());
        Shell shell;
        frmExportXML* w = frmExportXML::Open(&shell.main, QStringLiteral("C"), QStringLiteral("P"));
        MonthPicker* picker = w->fraDatePicker;
        click(w->Option2);
        QVERIFY(!picker->isVisible());
        QCOMPARE(picker->PickerDate, QDate::currentDate());

        picker->SetPickerDate(QDate(2024, 1, 31));
        click(w->Text1[1]);
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->PickerBoxIndex, 1);
        QCOMPARE(picker->lblMonth->text(), QStringLiteral("2024 - 01"));
        const QString before = w->Text1[1]->text();

        // Month steps keep the day where the month has it; another month
        // leaves the box alone.
        QTest::keyClick(picker->picMonth, Qt::Key_PageDown);
        QCOMPARE(picker->PickerDate, QDate(2024, 2, 29));
        QCOMPARE(picker->lblMonth->text(), QStringLiteral("2024 - 02"));
        QTest::keyClick(picker->picMonth, Qt::Key_Right);
        QCOMPARE(picker->PickerDate, QDate(2024, 3, 1));
        QCOMPARE(w->Text1[1]->text(), before);
        // Within the month the box follows.
        QTest::keyClick(picker->picMonth, Qt::Key_Down);
        QCOMPARE(w->Text1[1]->text(), QStringLiteral("2024-03-08"));
        QTest::keyClick(picker->picMonth, Qt::Key_Left);
        QCOMPARE(w->Text1[1]->text(), QStringLiteral("2024-03-07"));
        QTest::keyClick(picker->picMonth, Qt::Key_Up);
        QCOMPARE(picker->PickerDate, QDate(2024, 2, 29));
        QCOMPARE(picker->lblMonth->text(), QStringLiteral("2024 - 02"));
        QCOMPARE(w->Text1[1]->text(), QStringLiteral("2024-03-07")); // left as it was
        QTest::keyClick(picker->picMonth, Qt::Key_PageUp);
        QCOMPARE(picker->PickerDate, QDate(2024, 1, 29));

        // March 2024 begins on a Friday: the first cell is empty.
        picker->MovePickerDate(QDate(2024, 3, 31));
        QTest::mouseClick(picker->picMonth, Qt::LeftButton, {}, QPoint(picker->DayCellWidth / 2, picker->DayCellHeight / 2));
        QVERIFY(picker->isVisible());
        QCOMPARE(w->Text1[1]->text(), QStringLiteral("2024-03-07"));
        QTest::keyClick(picker->picMonth, Qt::Key_PageUp);
        QCOMPARE(picker->PickerDate, QDate(2024, 2, 29));
        QTest::keyClick(picker->picMonth, Qt::Key_PageDown);
        shoot(w, QStringLiteral("export-calendar"));
        QTest::mouseClick(picker->picMonth, Qt::LeftButton, {}, picker->dayCell(15).center());
        QVERIFY(!picker->isVisible());
        QCOMPARE(w->Text1[1]->text(), QStringLiteral("2024-03-15"));

        // Reopened for the other box: the month as the user left it; Esc and
        // Enter close only the calendar.
        click(w->Text1[0]);
        QCOMPARE(picker->PickerBoxIndex, 0);
        QCOMPARE(picker->lblMonth->text(), QStringLiteral("2024 - 03"));
        QTest::keyClick(picker->picMonth, Qt::Key_Escape);
        QVERIFY(!picker->isVisible());
        QVERIFY(w->isVisible());
        click(w->Text1[0]);
        QTest::keyClick(picker->picMonth, Qt::Key_Return);
        QVERIFY(!picker->isVisible());
        QVERIFY(w->isVisible());
        QCOMPARE(w->Text1[0]->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

        // Every click on the arrows counts, both of a fast double click. The
        // clicks go to the window, so that Qt itself makes the double click
        // out of two presses and hands the label what a real one gives.
        click(w->Text1[0]);
        QWindow* window = w->windowHandle();
        const auto arrow = [&](QLabel* label) { return label->mapTo(w, label->rect().center()); };
        QTest::mouseClick(window, Qt::LeftButton, {}, arrow(picker->lblNext));
        QCOMPARE(picker->lblMonth->text(), QStringLiteral("2024 - 04"));
        QTest::mouseDClick(window, Qt::LeftButton, {}, arrow(picker->lblNext));
        QCOMPARE(picker->lblMonth->text(), QStringLiteral("2024 - 06"));
        QTest::mouseDClick(window, Qt::LeftButton, {}, arrow(picker->lblPrev));
        QCOMPARE(picker->lblMonth->text(), QStringLiteral("2024 - 04"));
        // Today's date stands out in bold: more ink than the same digits
        // on another day of another month.
        const QDate today = QDate::currentDate();
        const QDate sameDay = today.day() <= 28 ? today.addMonths(1) : today.addMonths(-1);
        const auto ink = [&](const QDate& shown) {
            picker->MovePickerDate(QDate(shown.year(), shown.month(), shown.day() == 1 ? 2 : 1));
            const QImage grid = picker->picMonth->grab().toImage();
            const QRect cell = picker->dayCell(today.day()).adjusted(2, 2, -2, -2);
            int dark = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    dark += qGray(grid.pixel(x, y)) < 128 ? 1 : 0;
            return dark;
        };
        const int plain = ink(QDate(sameDay.year(), sameDay.month(), today.day()));
        const int bold = ink(today);
        QVERIFY2(bold > plain * 11 / 10, qPrintable(QStringLiteral("%1 vs %2").arg(bold).arg(plain)));

        // Six rows for a 31-day month that starts on a Saturday, four for a
        // February of 28 days that starts on a Sunday.
        picker->MovePickerDate(QDate(2022, 10, 1));
        QCOMPARE(picker->dayCell(31).top(), 5 * picker->DayCellHeight);
        picker->MovePickerDate(QDate(2015, 2, 1));
        QCOMPARE(picker->dayCell(28).top(), 3 * picker->DayCellHeight);
        QCOMPARE(picker->dayCell(28).left(), 6 * picker->DayCellWidth);
        w->close();
    }

    // The date boxes take typed keys once the calendar is closed (Esc, a
    // key that edits text, Tab); a text that is no date is refused at 确定
    // with the box and the text named, and so is a range that ends before
    // it begins.
    void dateBoxesTakeTypedKeys()
    {
        Env env;
        ProjectFixture p(env.home, QStringLiteral("项目"));
        fillSource(p);
        QVERIFY(Load_DB());
        Shell shell;
        Boxes boxes;
        frmExportXML* w = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        const QString out = env.home.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        typeInto(w->InPath, out);
        click(w->Option2);
        MonthPicker* picker = w->fraDatePicker;
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const auto key = [](Qt::Key k, int times = 1) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(QApplication::focusWidget(), k);
        };
        const auto type = [](const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); };

        click(w->Text1[0]);
        QVERIFY(picker->isVisible());
        QCOMPARE(QApplication::focusWidget(), picker->picMonth);
        key(Qt::Key_Escape);
        QVERIFY(!picker->isVisible());
        QCOMPARE(QApplication::focusWidget(), w->Text1[0]);
        key(Qt::Key_End);
        key(Qt::Key_Backspace, 2);
        type(QStringLiteral("40"));
        QCOMPARE(w->Text1[0]->text(), today.left(8) + QStringLiteral("40"));

        // A key that edits text closes the open calendar and edits the box.
        click(w->Text1[1]);
        QVERIFY(picker->isVisible());
        key(Qt::Key_End);
        QVERIFY(!picker->isVisible());
        QCOMPARE(QApplication::focusWidget(), w->Text1[1]);
        key(Qt::Key_Backspace, 10);
        type(QStringLiteral("2024-02-30"));
        QCOMPARE(w->Text1[1]->text(), QStringLiteral("2024-02-30"));

        // Tab into a box opens no calendar.
        key(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w->Text1[0]);
        QVERIFY(!picker->isVisible());
        click(w->cmdExport);
        QCOMPARE(QApplication::focusWidget(), w->Text1[0]); // the text selected, to type again
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("2024-03-06"));
        click(w->cmdExport);
        QCOMPARE(QApplication::focusWidget(), w->Text1[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("2024-03-05"));
        QVERIFY(!picker->isVisible());
        click(w->cmdExport);
        QCOMPARE(boxes.prompts(),
                 (QStringList{QStringLiteral("“从”的日期“%1”不是有效的日期。\n请按 yyyy-mm-dd 的格式输入日期！")
                                  .arg(today.left(8) + QStringLiteral("40")),
                              QStringLiteral("“到”的日期“2024-02-30”不是有效的日期。\n请按 yyyy-mm-dd 的格式输入日期！"),
                              QStringLiteral("开始日期晚于结束日期，请重新输入！")}));
        QVERIFY(w->isVisible() && w->frame1->isVisible());
        QVERIFY(QDir(out).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        w->close();
    }

    // 取消 while XMLDB.XML, the package's last member, is being written is
    // heard within that member: no package and no part of one is left.
    void aStopWithinTheLastMemberIsHeard()
    {
        Env env;
        ProjectFixture p(env.home, QStringLiteral("项目"));
        fillSource(p);
        QVERIFY(Load_DB());
        Shell shell;
        Boxes boxes;
        std::atomic<bool> inDocument{false}, held{false}, release{false};
        setJobStatusHook([&](const QString& status) {
            if (status.contains(QStringLiteral("XMLDB.XML")))
                inDocument = true;
        });
        setJobBarHook([&](qint64, qint64) {
            if (inDocument && !held.exchange(true))
                release.wait(false); // the member's first block is being written
        });
        frmExportXML* w = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        QSignalSpy closed(w, &ExchangeWindow::unloaded);
        const QString out = env.home.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        typeInto(w->InPath, out);
        // The job runs inside the click: 取消 comes from the window's loop
        // once the member is being written.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, w, [&] {
            if (!held)
                return;
            watch.stop();
            click(w->cmdCancel);
            release = true;
            release.notify_all();
        });
        watch.start();
        QString underTheBox;
        boxes.answerFor = [&](const MsgBoxRequest&) {
            underTheBox = w->panel(1) + QLatin1Char(' ') + w->panel(3);
            return int(vbOK);
        };
        click(w->cmdExport);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        // Under the box, the panels tell of the stop, not of the member being added.
        QCOMPARE(underTheBox, QStringLiteral("导出作业已停止，没有生成数据交换文件。 0 %"));
        setJobStatusHook({});
        setJobBarHook({});
        QVERIFY(release);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导出作业已停止，没有生成数据交换文件。")});
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(QDir(WorkArea()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // While a large document is read and checked, before any record is
    // counted, the window says so: a log line, the records checked, the bar
    // and the seconds moving.
    void theReadingOfTheDocumentShowsProgress()
    {
        Env env;
        ProjectFixture p(env.home, QStringLiteral("项目"));
        fillSource(p, 300);
        const QString package = env.home.path() + QStringLiteral("/包.zip");
        exportCategory01(env, p, package);
        ProjectFixture target(env.home, QStringLiteral("目标"));
        QVERIFY(Load_DB());
        Shell shell;
        shell.tree->Fill_TreeCategories();
        Boxes boxes;
        std::atomic<bool> held{false}, release{false};
        setJobStatusHook([&](const QString& status) {
            if (status.contains(QStringLiteral("已检查 128 条")) && !held.exchange(true))
                release.wait(false);
        });
        NewCategoryID = QStringLiteral("05");
        frmImportXML* w = frmImportXML::Open(&shell.main, shell.tree, shell.list);
        QSignalSpy closed(w, &ExchangeWindow::unloaded);
        typeInto(w->InPath, package);
        // The job runs inside the click: what the window shows is read from
        // its loop while the reading is held.
        struct {
            QString status, log, percent, seconds;
            int bar = 0;
            bool visible = false;
        } seen;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, w, [&] {
            if (!held || !w->panel(1).contains(QStringLiteral("128")) || w->panel(4) == QStringLiteral("0.00s"))
                return;
            watch.stop();
            seen = {w->panel(1), w->txtMessage->toPlainText(), w->panel(3), w->panel(4), w->ProgressBar1->value(),
                    w->ProgressBar1->isVisible()};
            release = true;
            release.notify_all();
        });
        watch.start();
        click(w->cmdImport);
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        QCOMPARE(seen.status, QStringLiteral("正在读取并检查 XMLDB.XML：已检查 128 条记录"));
        QCOMPARE(seen.log, QStringLiteral("正在读取并检查 XMLDB.XML……\n"));
        QVERIFY(seen.visible);
        QVERIFY(seen.bar > 0);
        QVERIFY2(seen.percent != QStringLiteral("0%"), qPrintable(seen.percent));
        setJobStatusHook({});
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导入作业完成！")});
        QCOMPARE(target.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toInt(), 300);
    }

    // Packages that cannot be read say why in Chinese: one cut short is
    // called incomplete, one whose document expands an entity without end
    // is refused by the parser's limit, said in Chinese too.
    void unreadablePackagesSayWhyInChinese()
    {
        Env env;
        ProjectFixture source(env.home, QStringLiteral("源"));
        fillSource(source);
        const QString whole = env.home.path() + QStringLiteral("/whole.zip");
        exportCategory01(env, source, whole);
        ProjectFixture target(env.home, QStringLiteral("目标"));
        QVERIFY(Load_DB());
        Shell shell;
        shell.tree->Fill_TreeCategories();
        Boxes boxes;

        QFile f(whole);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString cut = env.home.path() + QStringLiteral("/cut.zip");
        writeFile(cut, bytes.left(bytes.size() / 2));
        const QString notZip = env.home.path() + QStringLiteral("/text.zip");
        writeFile(notZip, "just some text");
        QString bomb = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE XMLDB [<!ENTITY a \"aaaaaaaaaa\">");
        for (const char* e : {"b", "c", "d", "e", "f"}) {
            const QString prev = QChar(QLatin1Char(e[0]).unicode() - 1);
            bomb += QStringLiteral("<!ENTITY %1 \"%2\">").arg(QLatin1String(e), (QLatin1Char('&') + prev + QLatin1Char(';')).repeated(10));
        }
        bomb += QStringLiteral("]><XMLDB><ItemList><Item><IDKey>20240102030405123</IDKey><Title>&f;</Title></Item>"
                               "</ItemList></XMLDB>");
        const QString bombed = env.home.path() + QStringLiteral("/bomb.zip");
        writeFile(bombed, packageOf(bomb.toUtf8()));

        QStringList prompts;
        importThroughWindow(shell, boxes, cut, QStringLiteral("05"), &prompts);
        QCOMPARE(prompts, QStringList{QStringLiteral("数据交换文件不完整或已损坏（可能没有下载或复制完），不能导入：\n") + cut});
        importThroughWindow(shell, boxes, notZip, QStringLiteral("05"), &prompts);
        QCOMPARE(prompts, QStringList{QStringLiteral("这个文件不是 ZIP 格式的数据交换文件，不能导入：\n") + notZip});
        importThroughWindow(shell, boxes, bombed, QStringLiteral("05"), &prompts);
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].startsWith(QStringLiteral("不能读取 XMLDB.XML 文件，没有导入任何内容。\n实体展开后的字符数超过了上限")),
                 qPrintable(prompts[0]));
        QVERIFY2(!prompts[0].contains(QStringLiteral("Entity")), qPrintable(prompts[0]));
        QCOMPARE(target.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toInt(), 0);
        QCOMPARE(filesBelow(target.attachments), QStringList());
    }

    // What the system or the zip library said goes into the message in
    // Chinese words: a package that is not there, a folder in its place,
    // a member whose bytes fail their check or do not inflate, a work folder
    // that cannot be made, a target on a read-only disk. Nothing is taken in
    // and no English reason reaches the user.
    void failuresSayTheirReasonInChinese()
    {
        // Made first: the job threads started after it see it.
        SmallFileSystem readOnly(1 << 20, SmallFileSystem::ReadOnly);
        Env env;
        ProjectFixture target(env.home, QStringLiteral("目标"));
        QVERIFY(Load_DB());
        Shell shell;
        shell.tree->Fill_TreeCategories();
        Boxes boxes;
        const QString home = env.home.path();
        const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XMLDB><ItemList><Item><IDKey>20240102030405123</IDKey>"
                                    "<Title>t</Title></Item></ItemList></XMLDB>";
        QVERIFY(QDir().mkpath(home + QStringLiteral("/folder.zip")));
        QCOMPARE(::mkfifo(QFile::encodeName(home + QStringLiteral("/pipe.zip")).constData(), 0600), 0);
        craft::Entry badSum{"XMLDB.XML", document};
        badSum.crc = craft::crc32(document) ^ 1u;
        writeFile(home + QStringLiteral("/badsum.zip"), craft::archive({badSum}));
        craft::Entry noInflate{"XMLDB.XML", QByteArray("\xff\xfe\xfd not deflate data at all \xff", 30)};
        noInflate.method = 8;
        noInflate.crc = 1;
        noInflate.declaredSize = 500;
        writeFile(home + QStringLiteral("/noinflate.zip"), craft::archive({noInflate}));

        // Every word of Latin letters in a message, but the names it gives.
        const auto english = [](QString prompt, const QString& path) {
            prompt.remove(path).remove(QStringLiteral("XMLDB.XML")).remove(QStringLiteral("ZIP"));
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("[A-Za-z]{3,}")).match(prompt);
            return m.hasMatch() ? m.captured() : QString();
        };
        struct Case {
            QString package;
            QString says;
        };
        const QList<Case> cases{
            {home + QStringLiteral("/none.zip"), QStringLiteral("找不到数据交换文件，不能导入：\n") + home + QStringLiteral("/none.zip")},
            {home + QStringLiteral("/folder.zip"),
             QStringLiteral("这是一个文件夹，不是数据交换文件，不能导入：\n") + home + QStringLiteral("/folder.zip")},
            {home + QStringLiteral("/pipe.zip"),
             QStringLiteral("这不是一个普通文件，不能作为数据交换文件导入：\n") + home + QStringLiteral("/pipe.zip")},
            {home + QStringLiteral("/badsum.zip"), QStringLiteral("校验和不符")},
            {home + QStringLiteral("/noinflate.zip"), QStringLiteral("压缩数据无效")},
        };
        for (const Case& c : cases) {
            QStringList prompts;
            importThroughWindow(shell, boxes, c.package, QStringLiteral("05"), &prompts);
            QCOMPARE(prompts.size(), 1);
            QVERIFY2(prompts[0].contains(c.says), qPrintable(prompts[0]));
            QVERIFY2(english(prompts[0], c.package).isEmpty(), qPrintable(prompts[0]));
        }
        QCOMPARE(target.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toInt(), 0);

        if (!readOnly.ok())
            QSKIP(qPrintable(QStringLiteral("no small file system of our own: ") + readOnly.why()));
        // The work folders of the jobs on a read-only disk.
        QStringList prompts;
        writeFile(home + QStringLiteral("/good.zip"), packageOf(document));
        {
            QVERIFY(QDir().mkpath(WorkArea()));
            SmallFolder work(WorkArea(), 0, SmallFileSystem::ReadOnly);
            QVERIFY2(work.ok(), qPrintable(work.why()));
            importThroughWindow(shell, boxes, home + QStringLiteral("/good.zip"), QStringLiteral("05"), &prompts);
        }
        QCOMPARE(prompts, QStringList{QStringLiteral("无法创建工作文件夹：只读文件系统")});
        QCOMPARE(target.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toInt(), 0);

        // The package written onto it.
        ProjectFixture source(env.home, QStringLiteral("源"));
        fillSource(source);
        QVERIFY(Load_DB());
        boxes.seen.clear();
        frmExportXML* w = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        w->openFolder = [](const QString&) {};
        typeInto(w->InPath, readOnly.path() + QLatin1Char('/'));
        click(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isRunning() && w->frame1->isVisible(), 60000);
        prompts = boxes.prompts();
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].contains(QStringLiteral("只读文件系统")), qPrintable(prompts[0]));
        QVERIFY2(english(prompts[0], readOnly.path()).isEmpty(), qPrintable(prompts[0]));
        w->close();
        QVERIFY(shell.main.isEnabled());
    }

    void importThroughTheWindow()
    {
        Env env;
        ProjectFixture source(env.home, QStringLiteral("源"));
        fillSource(source);
        const QString package = env.home.path() + QStringLiteral("/顶层.zip"); // small letters
        ExportJob job;
        job.attachmentFolder = source.attachments;
        job.workFolder = env.home.path() + QStringLiteral("/work");
        job.packagePath = package;
        job.selection.code = QStringLiteral("01");
        QCOMPARE(int(ExportXMLDB(*source.db, job).status), int(ExportResult::Ok));

        ProjectFixture target(env.home, QStringLiteral("目标"));
        target.category(QStringLiteral("03"), QStringLiteral("三"));
        QVERIFY(Load_DB());
        Shell shell;
        shell.tree->Fill_TreeCategories();
        Boxes boxes;
        QString log;
        NewCategoryID = QStringLiteral("0300");
        frmImportXML* w = frmImportXML::Open(&shell.main, shell.tree, shell.list);
        boxes.answerFor = [&](const MsgBoxRequest&) {
            log = w->txtMessage->toPlainText();
            return int(vbOK);
        };
        QSignalSpy unloaded(w, &ExchangeWindow::unloaded);
        QCOMPARE(w->windowTitle(), QStringLiteral("导入 VNK 数据交换文件…"));
        QVERIFY(!w->cmdImport->isEnabled());
        QVERIFY(!shell.main.isEnabled());

        // Not a package: told, and nothing else happens.
        typeInto(w->InPath, env.home.path() + QStringLiteral("/notes.txt"));
        QVERIFY(w->cmdImport->isEnabled());
        click(w->cmdImport);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("请选择扩展名为 ZIP 的数据交换文件！")});
        QVERIFY(w->frame1->isVisible());

        // A package that would write outside its folder: told, nothing changed,
        // and the window is back at the path.
        const QString hostile = env.home.path() + QStringLiteral("/坏.ZIP");
        writeFile(hostile, craft::archive({{"../../evil.png", "x"}}));
        typeInto(w->InPath, hostile);
        click(w->cmdImport);
        QCOMPARE(boxes.seen.size(), 2);
        QVERIFY(boxes.seen[1].prompt.contains(QStringLiteral("../../evil.png")));
        QVERIFY(w->frame1->isVisible());
        QVERIFY(w->cmdImport->isEnabled());
        QCOMPARE(target.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toInt(), 0);

        // A database that refuses the rows (a full disk, say) once the
        // records were counted: the message says that nothing was imported,
        // and the window no longer shows the refused package's count.
        QVERIFY(target.db->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblMain "
                                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
        typeInto(w->InPath, package);
        boxes.seen.clear();
        click(w->cmdImport);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), 1, 60000);
        QVERIFY2(boxes.seen[0].prompt.startsWith(QStringLiteral("无法写入项目数据库，没有导入任何内容。\n")),
                 qPrintable(boxes.seen[0].prompt));
        QTRY_VERIFY(w->frame1->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("导入 VNK 数据交换文件…"));
        QCOMPARE(w->panel(2), QStringLiteral("0/0"));
        QCOMPARE(target.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toInt(), 0);
        QCOMPARE(filesBelow(target.attachments), QStringList());
        QVERIFY(target.db->execute(QStringLiteral("DROP TRIGGER refuse")));

        typeInto(w->InPath, package);
        shoot(w, QStringLiteral("import-window"));
        boxes.seen.clear();
        click(w->cmdImport);
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.size(), 1, 60000);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导入作业完成！")});
        QCOMPARE(log, QStringLiteral("正在读取并检查 XMLDB.XML……\n共找到 3 条记录。\nABC 标题 0\nABC 标题 1\nABC 标题 2\n"));
        QVERIFY(shell.main.isEnabled());
        // The tree shows the container with the package's categories, selected.
        QCOMPARE(shell.tree->selectedKey(), QStringLiteral("C0300"));
        QCOMPARE(shell.tree->nodeByKey(QStringLiteral("C0300"))->text(0), QStringLiteral("顶层.zip"));
        QVERIFY(shell.tree->nodeByKey(QStringLiteral("C030001")));
        QVERIFY(shell.tree->nodeByKey(QStringLiteral("C03000101")));
        QCOMPARE(shell.list->rowCount(), 3);
        QCOMPARE(filesBelow(target.attachments).size(), 3);
    }

    // The disk of the project's database fills while the rows of a package
    // go in: by the time the failure box shows, the import is rolled back
    // in the file itself. No journal waits beside it for the next reader,
    // and a copy taken then (a backup tool, a sync) holds the project as it
    // was, byte for byte.
    void aDiskThatFillsDuringTheImportLeavesTheDatabaseWhole()
    {
        Env env;
        ProjectFixture source(env.home, QStringLiteral("源"));
        source.category(QStringLiteral("01"), QStringLiteral("顶层"));
        // Far more text than the disk has room for, and than the database
        // keeps in memory before it writes into its file.
        QString text;
        for (int i = 0; i < 4000; ++i)
            text += QString::number(QRandomGenerator::global()->generate(), 36);
        for (int i = 0; i < 150; ++i)
            source.record({{QStringLiteral("IDKey"), QStringLiteral("20240102030405%1").arg(100 + i)},
                           {QStringLiteral("ClassID"), QStringLiteral("01")},
                           {QStringLiteral("Title"), QStringLiteral("长记录 %1").arg(i)},
                           {QStringLiteral("Content"), QStringLiteral("<p>%1 %2</p>").arg(i).arg(text)}});
        const QString package = env.home.path() + QStringLiteral("/顶层.ZIP");
        exportCategory01(env, source, package);

        ProjectFixture target(env.home, QStringLiteral("目标"));
        target.category(QStringLiteral("03"), QStringLiteral("三"));
        target.record({{QStringLiteral("IDKey"), QStringLiteral("20240102030405999")}, {QStringLiteral("ClassID"), QStringLiteral("03")},
                       {QStringLiteral("Title"), QStringLiteral("原有的记录")}});
        target.db->close();
        const QString database = ProjectDatabaseFile(target.name);
        SmallFolder disk(ProjectDatabaseFolder(target.name), 160 << 10);
        if (!disk.ok())
            QSKIP(qPrintable(QStringLiteral("no small file system of our own: ") + disk.why()));
        QVERIFY(Load_DB());
        Shell shell;
        shell.tree->Fill_TreeCategories();
        const QByteArray before = readFile(database); // as the first open left it
        Boxes boxes;
        // What an outside copy finds while the box is up.
        QStringList folderUnderTheBox;
        QByteArray copyUnderTheBox;
        boxes.answerFor = [&](const MsgBoxRequest&) {
            folderUnderTheBox = QDir(ProjectDatabaseFolder(target.name)).entryList(QDir::Files | QDir::Hidden);
            copyUnderTheBox = readFile(database);
            return int(vbOK);
        };
        QStringList prompts;
        importThroughWindow(shell, boxes, package, QStringLiteral("0300"), &prompts);
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].startsWith(QStringLiteral("无法写入项目数据库，没有导入任何内容。\n")), qPrintable(prompts[0]));
        QVERIFY2(prompts[0].contains(QStringLiteral("磁盘空间不足")), qPrintable(prompts[0]));
        QCOMPARE(folderUnderTheBox, QStringList{QStringLiteral("database.mdb")});
        QVERIFY(copyUnderTheBox == before);
        // The copy opens alone, as it would elsewhere, with the one record.
        const QString copy = env.home.path() + QStringLiteral("/copy.mdb");
        writeFile(copy, copyUnderTheBox);
        Database copied;
        QVERIFY(copied.open(copy, Database::Mode::ReadOnly));
        QCOMPARE(copied.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(copied.scalar(QStringLiteral("SELECT group_concat(Title) FROM tblMain")).toString(), QStringLiteral("原有的记录"));
        QCOMPARE(filesBelow(target.attachments), QStringList());
        QVERIFY(shell.main.isEnabled());
    }

    // Files added through the attachment pane, whatever their names, go out
    // in a package and come back into another project byte for byte.
    void attachmentsComeBackFromAPackage()
    {
        Env env;
        ProjectFixture source(env.home, QStringLiteral("源"));
        source.category(QStringLiteral("01"), QStringLiteral("顶层"));
        const QString key = QStringLiteral("20240102030405100");
        source.record({{QStringLiteral("IDKey"), key}, {QStringLiteral("ClassID"), QStringLiteral("01")},
                       {QStringLiteral("Title"), QStringLiteral("带附件")}});
        // A name the store gave before every name followed one rule.
        source.attachment(key, QStringLiteral("20240102030405200.文档"), QStringLiteral("旧的.文档"), "older");
        QVERIFY(Load_DB());
        SysSettings.LastItem = source.scalar(QStringLiteral("SELECT ID FROM tblMain")).toString();
        SysMode = EditMode::View;
        Shell shell;
        Boxes boxes;

        const QStringList titles = {QStringLiteral("报告.文档"), QStringLiteral("没有扩展名"),
                                    QStringLiteral("长.abcdefghijklmnopqrst"), QStringLiteral("two.points.txt"),
                                    QStringLiteral("UPPER.PDF")};
        QTemporaryDir files;
        QStringList chosen;
        QHash<QString, QByteArray> bytes{{QStringLiteral("旧的.文档"), "older"}};
        for (const QString& t : titles) {
            bytes.insert(t, (t + QStringLiteral(" 的内容\r\n")).toUtf8() + QByteArray(1, '\0') + QByteArray("\xFF\xFE", 2));
            chosen << files.filePath(t);
            writeFile(chosen.last(), bytes.value(t));
        }
        auto* pane = new AttachmentPane(&shell.main);
        pane->chooseFiles = [&] { return chosen; };
        pane->setGeometry(0, 250, 600, 150);
        pane->show();
        pane->Fill_AttachmentList(key);
        QAction* add = pane->tbrAttachment->findChild<QAction*>(QStringLiteral("AttatchFile"));
        QVERIFY(add);
        QTest::mouseClick(pane->tbrAttachment->widgetForAction(add), Qt::LeftButton);
        QCOMPARE(pane->lvAttachment->topLevelItemCount(), titles.size() + 1);
        QVERIFY(boxes.prompts().isEmpty());
        const QStringList stored = source.rows(QStringLiteral("SELECT FileTitle, FileName FROM tblAttachment ORDER BY rowid"));
        for (const QString& row : stored)
            QVERIFY2(isStoredFileName(row.section(QLatin1Char('|'), 1)), qPrintable(row));

        const QString out = env.home.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        exportThroughWindow(shell, boxes, QStringLiteral("C01"), QStringLiteral("顶层"), out);
        QVERIFY(QFileInfo(out + QStringLiteral("顶层.ZIP")).isFile());

        ProjectFixture target(env.home, QStringLiteral("目标"));
        QVERIFY(Load_DB());
        shell.tree->Fill_TreeCategories();
        QStringList prompts;
        importThroughWindow(shell, boxes, out + QStringLiteral("顶层.ZIP"), QStringLiteral("05"), &prompts);
        QCOMPARE(prompts, QStringList{QStringLiteral("导入作业完成！")});
        QCOMPARE(target.rows(QStringLiteral("SELECT FileTitle, FileName FROM tblAttachment ORDER BY rowid")), stored);
        for (const QString& row : stored) {
            const QString title = row.section(QLatin1Char('|'), 0, 0);
            QFile f(target.attachments + QLatin1Char('/') + row.section(QLatin1Char('|'), 1));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(row));
            QCOMPARE(f.readAll(), bytes.value(title));
        }
        // The other project's pane lists them under their names.
        SysSettings.LastItem = target.scalar(QStringLiteral("SELECT ID FROM tblMain")).toString();
        pane->Fill_AttachmentList(key);
        QCOMPARE(pane->lvAttachment->topLevelItemCount(), titles.size() + 1);
        QCOMPARE(pane->lvAttachment->topLevelItem(1)->text(0), titles.first());
    }

    // An attachment stored under a name the import would refuse (a project
    // made elsewhere): the export says so and writes no package, rather
    // than one that cannot be imported.
    void attachmentNameTheImportRefusesStopsTheExport()
    {
        Env env;
        ProjectFixture source(env.home, QStringLiteral("源"));
        source.category(QStringLiteral("01"), QStringLiteral("顶层"));
        const QString key = QStringLiteral("20240102030405100");
        source.record({{QStringLiteral("IDKey"), key}, {QStringLiteral("ClassID"), QStringLiteral("01")},
                       {QStringLiteral("Title"), QStringLiteral("带附件")}});
        source.attachment(key, QStringLiteral("说明书.pdf"), QStringLiteral("说明书.pdf"), "pdf");
        QVERIFY(Load_DB());
        Shell shell;
        Boxes boxes;
        const QString out = env.home.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        frmExportXML* w = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        w->openFolder = [](const QString&) {};
        typeInto(w->InPath, out);
        click(w->cmdExport);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isRunning() && w->frame1->isVisible(), 60000);
        QCOMPARE(boxes.prompts().size(), 1);
        QVERIFY2(boxes.prompts().first().startsWith(QStringLiteral("导出失败，没有生成数据交换文件：")), qPrintable(boxes.prompts().first()));
        QVERIFY2(boxes.prompts().first().contains(QStringLiteral("记录“带附件”的附件文件名“说明书.pdf”无效")),
                 qPrintable(boxes.prompts().first()));
        QVERIFY(!boxes.shown(QStringLiteral("导出作业完成")));
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        w->close();
        QVERIFY(shell.main.isEnabled());
    }

    // Packages of other writers: one declared UTF-8 is read as UTF-8, one
    // whose bytes are no text of its declared encoding is refused with the
    // reason, and items of no category of the package go into the container.
    void packagesOfOtherWriters()
    {
        Env env;
        ProjectFixture target(env.home, QStringLiteral("目标"));
        target.category(QStringLiteral("03"), QStringLiteral("三"));
        QVERIFY(Load_DB());
        Shell shell;
        shell.tree->Fill_TreeCategories();
        Boxes boxes;
        const QString items = QStringLiteral(
            "<XMLDB><ItemList><Item><IDKey>20240102030405123</IDKey><ClassID>07</ClassID>"
            "<Title><![CDATA[梦溪笔谈 們]]></Title><Content><![CDATA[<p>沈括</p>]]></Content></Item>"
            "</ItemList></XMLDB>");
        const QString utf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + items;

        const QString garbled = env.home.path() + QStringLiteral("/乱码.zip");
        writeFile(garbled, packageOf(gbkEncode(utf8)));
        QStringList refused;
        importThroughWindow(shell, boxes, garbled, QStringLiteral("0300"), &refused);
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0].contains(QStringLiteral("UTF-8")) && !refused[0].contains(QStringLiteral("完成")),
                 qPrintable(refused[0]));
        QCOMPARE(target.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain")).toInt(), 0);
        QCOMPARE(target.scalar(QStringLiteral("SELECT COUNT(*) FROM tblCategory")).toInt(), 1);

        const QString good = env.home.path() + QStringLiteral("/外来.zip");
        writeFile(good, packageOf(utf8.toUtf8()));
        QStringList prompts;
        importThroughWindow(shell, boxes, good, QStringLiteral("0300"), &prompts);
        QCOMPARE(prompts, QStringList{QStringLiteral("导入作业完成！")});
        QCOMPARE(target.rows(QStringLiteral("SELECT ClassID, Title FROM tblMain")),
                 QStringList{QStringLiteral("0300|梦溪笔谈 們")});
        // The container is selected and lists the record.
        QCOMPARE(shell.tree->selectedKey(), QStringLiteral("C0300"));
        QCOMPARE(shell.list->rowCount(), 1);
        QCOMPARE(shell.list->textAt(0), QStringLiteral("梦溪笔谈 們"));
    }

    // The keys of both windows. Return pressed while a job runs goes to its
    // log, not to 取消, which would take the keyboard from the greyed 确定
    // and stop the job: the job runs to its end. Esc closes a window as 取消
    // does.
    void keysOfTheWindows()
    {
        Env env;
        ProjectFixture p(env.home, QStringLiteral("项目"));
        fillSource(p, 40);
        QVERIFY(Load_DB());
        Shell shell;
        shell.tree->Fill_TreeCategories();
        Boxes boxes;
        boxes.answerFor = [](const MsgBoxRequest& r) { return (r.style & 7) == vbYesNo ? int(vbNo) : int(vbOK); };
        std::atomic<int> steps{0};
        std::atomic<bool> release{false};
        setJobStepHook([&] {
            if (++steps == 2)
                release.wait(false);
        });
        // Once the job is held at its second record: Return on the widget
        // that has the keyboard, then the job let go.
        QWidget* focused = nullptr;
        const auto returnWhileHeld = [&](ExchangeWindow* w) {
            steps = 0;
            release = false;
            focused = nullptr;
            auto* watch = new QTimer(w);
            watch->setInterval(20);
            connect(watch, &QTimer::timeout, w, [&, watch] {
                if (steps < 2)
                    return;
                watch->stop();
                focused = QApplication::focusWidget();
                if (focused)
                    QTest::keyClick(focused, Qt::Key_Return);
                release = true;
                release.notify_all();
            });
            watch->start();
        };

        const QString out = env.home.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        frmExportXML* ex = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        ex->openFolder = [](const QString&) {};
        QVERIFY(QTest::qWaitForWindowActive(ex));
        QWidget* exportLog = ex->lstLog;
        QSignalSpy exportClosed(ex, &ExchangeWindow::unloaded);
        typeInto(ex->InPath, out);
        returnWhileHeld(ex);
        click(ex->cmdExport);
        QTRY_COMPARE_WITH_TIMEOUT(exportClosed.size(), 1, 60000);
        QVERIFY(focused == exportLog);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral(" 导出作业完成！\r\n\r\n是否打开目标文件夹？")});
        QVERIFY(QFileInfo::exists(out + QStringLiteral("顶层.ZIP")));

        boxes.seen.clear();
        NewCategoryID = QStringLiteral("02");
        frmImportXML* im = frmImportXML::Open(&shell.main, shell.tree, shell.list);
        QVERIFY(QTest::qWaitForWindowActive(im));
        QWidget* importLog = im->txtMessage;
        QSignalSpy importClosed(im, &ExchangeWindow::unloaded);
        typeInto(im->InPath, out + QStringLiteral("顶层.ZIP"));
        returnWhileHeld(im);
        click(im->cmdImport);
        QTRY_COMPARE_WITH_TIMEOUT(importClosed.size(), 1, 60000);
        setJobStepHook({});
        QVERIFY(focused == importLog);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导入作业完成！")});
        QCOMPARE(p.scalar(QStringLiteral("SELECT Category FROM tblCategory WHERE ClassID = '02'")).toString(),
                 QStringLiteral("顶层.ZIP"));
        QCOMPARE(p.scalar(QStringLiteral("SELECT COUNT(*) FROM tblMain WHERE substr(ClassID, 1, 2) = '02'")).toInt(), 40);
        QVERIFY(shell.main.isEnabled());

        // Esc, from the path box of each window.
        boxes.seen.clear();
        for (const bool exporting : {true, false}) {
            ExchangeWindow* w = nullptr;
            QLineEdit* path = nullptr;
            if (exporting) {
                ex = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
                w = ex;
                path = ex->InPath;
            } else {
                im = frmImportXML::Open(&shell.main, shell.tree, shell.list);
                w = im;
                path = im->InPath;
            }
            QSignalSpy closed(w, &ExchangeWindow::unloaded);
            QVERIFY(QTest::qWaitForWindowActive(w));
            click(path);
            QCOMPARE(QApplication::focusWidget(), path);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 60000);
        }
        QVERIFY(shell.main.isEnabled());
        QCOMPARE(boxes.prompts(), QStringList());
    }

    // Both jobs run beside the window: held at their second record, the
    // window shows how far they are, paints, and another window takes a
    // click; 取消 then leaves no package and an unchanged project.
    void jobsRunBesideTheWindowAndStopOnCancel()
    {
        Env env;
        ProjectFixture p(env.home, QStringLiteral("项目"));
        fillSource(p, 40);
        QVERIFY(Load_DB());
        Shell shell;
        shell.tree->Fill_TreeCategories();
        Boxes boxes;
        CountingButton other;
        QVERIFY(other.exposed());

        std::atomic<int> steps{0};
        std::atomic<bool> release{false};
        setJobStepHook([&] {
            if (++steps == 2)
                release.wait(false); // until the test lets the job go on
        });
        struct Seen {
            QString progress;
            QStringList log;
            bool painted = false;
            int clicks = 0;
        };
        // Once the job is held and the window shows it: what the user sees,
        // a click elsewhere, then a click on 取消 and the job let go.
        const auto whileHeld = [&](ExchangeWindow* w, QWidget* log, const std::function<QStringList()>& lines, Seen& seen) {
            auto* watch = new QTimer(w);
            watch->setInterval(20);
            connect(watch, &QTimer::timeout, w, [&, w, log, lines, watch] {
                if (steps < 2 || w->panel(2) != QStringLiteral("2/40"))
                    return;
                watch->stop();
                watch->deleteLater();
                seen.progress = w->panel(2) + QLatin1Char(' ') + w->panel(3);
                seen.log = lines();
                seen.painted = paintsNow(log);
                const int before = other.clicks;
                systemClick(&other);
                seen.clicks = other.clicks - before;
                shoot(w, w->objectName() + QStringLiteral("-running"));
                systemClick(w->findChildren<CommandButton*>().last()); // 取消
                release = true;
                release.notify_all();
            });
            watch->start();
        };

        // Export: no package, no work folder left.
        const QString out = env.home.path() + QStringLiteral("/out/");
        QDir().mkpath(out);
        frmExportXML* ex = frmExportXML::Open(&shell.main, QStringLiteral("C01"), QStringLiteral("顶层"));
        QSignalSpy exportClosed(ex, &ExchangeWindow::unloaded);
        typeInto(ex->InPath, out);
        Seen exporting;
        whileHeld(ex, ex->lstLog, [ex] {
            QStringList l;
            for (int i = 0; i < ex->lstLog->count(); ++i)
                l << ex->lstLog->item(i)->text();
            return l;
        }, exporting);
        click(ex->cmdExport);
        QTRY_COMPARE_WITH_TIMEOUT(exportClosed.size(), 1, 60000);
        QCOMPARE(exporting.progress, QStringLiteral("2/40 5%"));
        QCOMPARE(exporting.log, (QStringList{QStringLiteral("abc 标题 0"), QStringLiteral("abc 标题 1")}));
        QVERIFY(exporting.painted);
        QCOMPARE(exporting.clicks, 1);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导出作业已停止，没有生成数据交换文件。")});
        QVERIFY(QDir(out).isEmpty());
        QVERIFY(QDir(env.home.path() + QStringLiteral("/tmp")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(shell.main.isEnabled());

        // Import of the project's own package into itself: the project
        // stays as it was.
        setJobStepHook({});
        ExportJob job;
        job.attachmentFolder = p.attachments;
        job.workFolder = env.home.path() + QStringLiteral("/work");
        job.packagePath = out + QStringLiteral("包.ZIP");
        job.selection.code = QStringLiteral("01");
        QCOMPARE(int(ExportXMLDB(*p.db, job).status), int(ExportResult::Ok));
        const QStringList before = p.rows(QStringLiteral("SELECT IDKey, ClassID, Title FROM tblMain ORDER BY ID"))
            + p.rows(QStringLiteral("SELECT ClassID, Category FROM tblCategory ORDER BY rowid")) + filesBelow(p.attachments);
        steps = 0;
        release = false;
        setJobStepHook([&] {
            if (++steps == 2)
                release.wait(false);
        });
        boxes.seen.clear();
        NewCategoryID = QStringLiteral("02");
        frmImportXML* im = frmImportXML::Open(&shell.main, shell.tree, shell.list);
        QSignalSpy importClosed(im, &ExchangeWindow::unloaded);
        typeInto(im->InPath, job.packagePath);
        Seen importing;
        whileHeld(im, im->txtMessage, [im] { return im->txtMessage->toPlainText().split(QLatin1Char('\n')); }, importing);
        QString underTheBox;
        boxes.answerFor = [&](const MsgBoxRequest&) {
            underTheBox = im->panel(1) + QLatin1Char(' ') + im->panel(3);
            return int(vbOK);
        };
        click(im->cmdImport);
        QTRY_COMPARE_WITH_TIMEOUT(importClosed.size(), 1, 60000);
        QCOMPARE(underTheBox, QStringLiteral("导入作业已停止。 0 %"));
        setJobStepHook({});
        QCOMPARE(importing.progress, QStringLiteral("2/40 5%"));
        QCOMPARE(importing.log, (QStringList{QStringLiteral("正在读取并检查 XMLDB.XML……"), QStringLiteral("共找到 40 条记录。"),
                                             QStringLiteral("ABC 标题 0"),
                                             QStringLiteral("ABC 标题 1"), QString()}));
        QVERIFY(importing.painted);
        QCOMPARE(importing.clicks, 1);
        QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("导入作业已停止，项目没有任何改变。")});
        QCOMPARE(p.rows(QStringLiteral("SELECT IDKey, ClassID, Title FROM tblMain ORDER BY ID"))
                     + p.rows(QStringLiteral("SELECT ClassID, Category FROM tblCategory ORDER BY rowid")) + filesBelow(p.attachments),
                 before);
        QVERIFY(QDir(env.home.path() + QStringLiteral("/tmp")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(shell.main.isEnabled());
    }
};

QTEST_MAIN(TestExchangeWindows)
#include "tst_exchange_windows.moc"
