// Projects as folders: names, the list, creation, opening, rename, delete,
// import, export, properties and the information page.
#include "TestDialogs.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/projects/ProjectCommands.h"
#include "core/projects/ProjectStore.h"
#include "platform/Database.h"
#include "platform/FileOps.h"
#include "platform/DateText.h"
#include "platform/Forms.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vnk;

namespace {

// SHA-1 of a file's whole content. An unopenable file gives an empty array, so two unreadable
// files compare equal.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// Relative path -> content hash of every file below a folder.
QMap<QString, QByteArray> treeOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and System are included so dot files such as Attachment/.hidden take part in the
    // comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to folder, so the same tree in two places, such as a project and its
        // export, yields equal maps.
        files.insert(QDir(folder).relativeFilePath(path), fileHash(path));
    }
    return files;
}

// Writes bytes to a file, creating missing parent folders first. A QVERIFY failure here returns
// from this helper only.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // mkpath allows deep targets such as Attachment/deep/er/file.jpg in a folder that does not yet
    // exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Inserts one tblMain row with a fixed IDKey and ClassID '01' into the named project's database.
// Tests use this to see record counts survive open, export and import.
void addRecord(const QString& project, const QString& title)
{
    Database db;
    QVERIFY(db.open(ProjectDatabaseFile(project)));
    QVERIFY(db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title) VALUES (?, '01', ?)"),
                       {QStringLiteral("20240101000000100"), title}));
}

} // namespace

class TestProjects : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a typed name with the expected ProjectNameCheck, stored as int. names
    // compares the result as int too.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("check");
        const int ok = int(ProjectNameCheck::Ok), empty = int(ProjectNameCheck::Empty),
                  bad = int(ProjectNameCheck::IllegalCharacters), used = int(ProjectNameCheck::InUse);
        QTest::newRow("plain") << "资料库 2024" << ok;
        QTest::newRow("empty") << "" << empty;
        // A name of blanks only counts as Empty, not as illegal characters.
        QTest::newRow("blanks") << "   " << empty;
        QTest::newRow("parent escape") << "../x" << bad;
        QTest::newRow("slash") << "a/b" << bad;
        QTest::newRow("backslash") << "a\\b" << bad;
        QTest::newRow("colon") << "a:b" << bad;
        QTest::newRow("star") << "a*" << bad;
        QTest::newRow("dot dot") << ".." << bad;
        QTest::newRow("dot") << "." << bad;
        QTest::newRow("control") << QStringLiteral("a\tb") << bad;
        // Surrounding blanks on an otherwise non-empty name are refused by the checker.
        // renameProject, by contrast, trims them.
        QTest::newRow("untrimmed") << " a " << bad;
        QTest::newRow("in use") << "Existing" << used;
        // The in-use check ignores letter case, so EXISTING collides with Existing.
        QTest::newRow("in use other case") << "EXISTING" << used;
        // A plain file in the projects folder also occupies its name.
        QTest::newRow("a file of that name") << "notes.txt" << used;
    }
    // Each row gets a fresh home containing the project Existing and the file notes.txt, then
    // checks one name.
    void names()
    {
        QFETCH(QString, name);
        QFETCH(int, check);
        TestHome home;
        home.createCurrentProject(QStringLiteral("Existing"));
        writeFile(ProjectsFolder() + QStringLiteral("/notes.txt"), "x");
        QCOMPARE(int(checkProjectName(name)), check);
    }

    void createListAndOpen()
    {
        TestHome home;
        QVERIFY(createProject(QStringLiteral("Beta")).ok);
        QVERIFY(createProject(QStringLiteral("alpha")).ok);
        const QString folder = ProjectsFolder() + QStringLiteral("/alpha");
        QVERIFY(QFileInfo(folder + QStringLiteral("/Attachment")).isDir());
        // A new project's database is a byte-for-byte copy of the template, and it must be
        // writable.
        QCOMPARE(fileHash(folder + QStringLiteral("/Database/database.mdb")), fileHash(TemplateDatabasePath()));
        QVERIFY(QFileInfo(folder + QStringLiteral("/Database/database.mdb")).isWritable());
        // Creating a project does not open it, so LastProject stays empty.
        QVERIFY(SysSettings.LastProject.isEmpty()); // created, not yet opened

        // A name in use in another letter case creates nothing.
        const JobResult again = createProject(QStringLiteral("ALPHA"));
        QVERIFY(!again.ok);
        QCOMPARE(again.message, QStringLiteral("与已有项目重名，请更改项目名称。"));
        QVERIFY(!createProject(QStringLiteral("../escape")).ok);
        // The refused parent-escape name must leave nothing one level above the projects folder.
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/escape")));

        // A stray file and a link in PROJECTS/ are not projects.
        writeFile(ProjectsFolder() + QStringLiteral("/stray.txt"), "x");
        // A link to the home folder is a directory link. The list must still leave it out.
        QFile::link(home.path(), ProjectsFolder() + QStringLiteral("/link"));
        const QList<ProjectRow> rows = Load_Projects();
        // Only the two real project folders are listed; the stray file and the link are skipped.
        QCOMPARE(rows.size(), 2);
        // alpha comes before Beta, so the list is sorted without regard to letter case. Plain code
        // order would put 'B' (66) before 'a' (97).
        QCOMPARE(rows[0].name, QStringLiteral("alpha"));
        QCOMPARE(rows[1].name, QStringLiteral("Beta"));
        QVERIFY(rows[0].hasDatabase);
        // Modified dates format as two digits, dash, two digits, dash, two digits.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d\\d$")).match(shortDateText(rows[0].modified)).hasMatch());

        addRecord(QStringLiteral("Beta"), QStringLiteral("一"));
        addRecord(QStringLiteral("Beta"), QStringLiteral("二"));
        // Opening sets LastProject, DBPath and CurrentDB. RecordTotal counts the two rows added
        // just above.
        QVERIFY(openProject(QStringLiteral("Beta")).ok);
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Beta"));
        // DBPath is the Database folder with a trailing slash, not the database file itself.
        QCOMPARE(DBPath, ProjectsFolder() + QStringLiteral("/Beta/Database/"));
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(RecordTotal, qint64(2));
        QVERIFY(ProjectCaption(QStringLiteral("Beta")).endsWith(QStringLiteral("/PROJECTS/Beta - Velnomark")));

        // A folder without a database, or a damaged one, leaves Beta open.
        QDir().mkpath(ProjectsFolder() + QStringLiteral("/Empty"));
        // A folder with no database cannot be opened.
        QVERIFY(!openProject(QStringLiteral("Empty")).ok);
        QVERIFY(createProject(QStringLiteral("Broken")).ok);
        // Overwrites Broken's database with 4096 'x' bytes, so its file exists but is not a
        // readable database.
        writeFile(ProjectsFolder() + QStringLiteral("/Broken/Database/database.mdb"), QByteArray(4096, 'x'));
        const JobResult broken = openProject(QStringLiteral("Broken"));
        QVERIFY(!broken.ok);
        QVERIFY(broken.message.startsWith(QStringLiteral("无法打开项目数据库")));
        // Failed opens leave the earlier project fully in place: LastProject, and CurrentDB still
        // on Beta's file.
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Beta"));
        QVERIFY(CurrentDB.isOpen());
        QCOMPARE(CurrentDB.path(), ProjectDatabaseFile(QStringLiteral("Beta")));
    }

    void renameRules()
    {
        TestHome home;
        QVERIFY(createProject(QStringLiteral("Open")).ok);
        QVERIFY(createProject(QStringLiteral("Work")).ok);
        QVERIFY(createProject(QStringLiteral("Other")).ok);
        QVERIFY(openProject(QStringLiteral("Open")).ok);
        addRecord(QStringLiteral("Work"), QStringLiteral("kept"));

        struct Case { QString typed; QString message; };
        // Each refused name with its expected message. other collides with Other regardless of
        // case.
        const Case refused[] = {
            {QStringLiteral("a:b"), QStringLiteral("项目名称包含非法字符！")},
            {QStringLiteral("a/b"), QStringLiteral("项目名称包含非法字符！")},
            {QStringLiteral("   "), QStringLiteral("项目不能为空！")},
            {QStringLiteral(".."), QStringLiteral("项目名称包含非法字符！")},
            {QStringLiteral("other"), QStringLiteral("与已有项目重名，请更改项目名称。")},
        };
        for (const Case& c : refused) {
            // Work is not the open project, so each refusal here comes from the name alone.
            const JobResult r = renameProject(QStringLiteral("Work"), c.typed);
            QVERIFY2(!r.ok, qPrintable(c.typed));
            QCOMPARE(r.message, c.message);
        }
        // The open project is refused whatever the new name, and its folder stays where it was.
        QCOMPARE(renameProject(QStringLiteral("Open"), QStringLiteral("New")).message,
                 QStringLiteral("无法重命名当前正在操作的项目！"));
        QVERIFY(QFileInfo(ProjectsFolder() + QStringLiteral("/Open")).isDir());

        // The typed name is trimmed before the folder is renamed, and the database moves with the
        // folder.
        QVERIFY(renameProject(QStringLiteral("Work"), QStringLiteral("  项目乙 ")).ok);
        QVERIFY(!QFileInfo::exists(ProjectsFolder() + QStringLiteral("/Work")));
        QVERIFY(QFileInfo(ProjectsFolder() + QStringLiteral("/项目乙/Database/database.mdb")).isFile());
        // A change of letter case only is a rename of the same folder.
        QVERIFY(renameProject(QStringLiteral("Other"), QStringLiteral("OTHER")).ok);
        QStringList names;
        for (const ProjectRow& r : Load_Projects())
            names << r.name;
        // Sorted ignoring case: Open and OTHER first, then the non-Latin name last.
        QCOMPARE(names, QStringList({QStringLiteral("Open"), QStringLiteral("OTHER"), QStringLiteral("项目乙")}));
    }

    void deleteProjects()
    {
        TestHome home;
        QVERIFY(createProject(QStringLiteral("Keep")).ok);
        QVERIFY(createProject(QStringLiteral("Gone")).ok);
        QVERIFY(openProject(QStringLiteral("Keep")).ok);
        const QString gone = ProjectsFolder() + QStringLiteral("/Gone");
        writeFile(gone + QStringLiteral("/Attachment/.hidden"), "h");
        writeFile(gone + QStringLiteral("/Attachment/deep/er/file.jpg"), "j");
        // The file is made read-only and its folder loses write permission. Deletion must still
        // remove both.
        QFile(gone + QStringLiteral("/Attachment/deep/er/file.jpg")).setPermissions(QFile::ReadOwner);
        QFile::setPermissions(gone + QStringLiteral("/Attachment/deep/er"), QFile::ReadOwner | QFile::ExeOwner);
        // A link inside points out of the project; what it points to stays.
        const QString outside = home.path() + QStringLiteral("/outside.txt");
        writeFile(outside, "o");
        // A link inside the project points to a file outside it.
        QFile::link(outside, gone + QStringLiteral("/Attachment/link"));

        // The open project cannot be deleted.
        QCOMPARE(deleteProject(QStringLiteral("Keep")).message, QStringLiteral("无法删除当前正在操作的项目！"));
        QVERIFY(deleteProject(QStringLiteral("Gone")).ok);
        // The whole folder is gone, including the hidden file and the read-only parts.
        QVERIFY(!QFileInfo::exists(gone));
        // The link was removed without following it, so its target file still exists.
        QVERIFY(QFileInfo(outside).isFile());
        QVERIFY(QFileInfo(ProjectsFolder() + QStringLiteral("/Keep")).isDir());

        const JobResult missing = deleteProject(QStringLiteral("Nothing"));
        QVERIFY(!missing.ok);
        QVERIFY(missing.message.startsWith(QStringLiteral("无效的文件夹名称:")));
        // ".." is refused, and the home folder's resources folder proves nothing above the
        // projects folder was removed.
        QVERIFY(!deleteProject(QStringLiteral("..")).ok);
        QVERIFY(QFileInfo(home.path() + QStringLiteral("/resources")).isDir());
    }

    void exportAndImport()
    {
        TestHome home;
        QTemporaryDir outside;
        QVERIFY(createProject(QStringLiteral("Open")).ok);
        QVERIFY(createProject(QStringLiteral("Data")).ok);
        QVERIFY(openProject(QStringLiteral("Open")).ok);
        addRecord(QStringLiteral("Data"), QStringLiteral("记录"));
        const QString data = ProjectsFolder() + QStringLiteral("/Data");
        writeFile(data + QStringLiteral("/Attachment/20240101000000100.jpg"), "picture");
        // Snapshot of relative path and content hash for every file, to compare after export and
        // after import.
        const auto original = treeOf(data);

        QCOMPARE(exportProject(QStringLiteral("Open"), outside.path()).message, QStringLiteral("无法导出当前正在操作的项目！"));
        // Exporting a project into its own Attachment folder is refused, and nothing is created
        // there.
        QVERIFY(!exportProject(QStringLiteral("Data"), data + QStringLiteral("/Attachment")).ok);
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/Attachment/Data")));

        // exportTargetExists reports whether a folder of the project's name already sits in the
        // target. It is false before the first export.
        QVERIFY(!exportTargetExists(QStringLiteral("Data"), outside.path()));
        QVERIFY(exportProject(QStringLiteral("Data"), outside.path()).ok);
        const QString exported = outside.path() + QStringLiteral("/Data");
        // The first export copies the project tree unchanged.
        QCOMPARE(treeOf(exported), original);

        // Exporting again merges: same names replaced, others kept.
        writeFile(exported + QStringLiteral("/Attachment/extra.txt"), "extra");
        // A stale copy of an existing file and an extra file are placed in the export. The second
        // export must replace the first and keep the second.
        writeFile(exported + QStringLiteral("/Attachment/20240101000000100.jpg"), "stale");
        QVERIFY(exportTargetExists(QStringLiteral("Data"), outside.path()));
        QVERIFY(exportProject(QStringLiteral("Data"), outside.path()).ok);
        QCOMPARE(fileHash(exported + QStringLiteral("/Attachment/20240101000000100.jpg")),
                 fileHash(data + QStringLiteral("/Attachment/20240101000000100.jpg")));
        QVERIFY(QFileInfo(exported + QStringLiteral("/Attachment/extra.txt")).isFile());

        // Import after the project is gone brings back the same files.
        QVERIFY(deleteProject(QStringLiteral("Data")).ok);
        // The candidate takes its name from the folder and sees a database. Its name is free
        // because Data was just deleted.
        const ImportCandidate c = inspectImportFolder(exported);
        QCOMPARE(c.name, QStringLiteral("Data"));
        QVERIFY(c.hasDatabase);
        QVERIFY(!c.nameInUse);
        QVERIFY(importProject(c).ok);
        auto imported = treeOf(data);
        // extra.txt came back with the import because it was in the exported folder. It is dropped
        // before comparing with the original snapshot.
        imported.remove(QStringLiteral("Attachment/extra.txt"));
        QCOMPARE(imported, original);
        QVERIFY(openProject(QStringLiteral("Data")).ok);
        // The record added before export survives the round trip.
        QCOMPARE(RecordTotal, qint64(1));
        QVERIFY(openProject(QStringLiteral("Open")).ok);

        // Refusals: no database, the open project, a folder onto itself.
        QDir().mkpath(outside.path() + QStringLiteral("/NoDb/Attachment"));
        QCOMPARE(importProject(inspectImportFolder(outside.path() + QStringLiteral("/NoDb"))).message,
                 QStringLiteral("目标位置无项目文件！"));
        // Copies the export under the name Open, so the candidate's name matches the open project.
        QVERIFY(copyRecursive(exported, outside.path() + QStringLiteral("/Open")));
        const ImportCandidate overOpen = inspectImportFolder(outside.path() + QStringLiteral("/Open"));
        QVERIFY(overOpen.nameInUse);
        QCOMPARE(importProject(overOpen).message, QStringLiteral("无法覆盖当前正在操作的项目！"));
        // Importing a project's own folder over itself is refused.
        QVERIFY(!importProject(inspectImportFolder(data)).ok);
        // After all the refusals, still only Open and Data are listed.
        QCOMPARE(Load_Projects().size(), 2);
    }

    void propertiesAndInfoPage()
    {
        TestHome home;
        // Taken before any file is written. Together with dayAfter, this accepts a run that
        // crosses midnight.
        const QString dayBefore = QDate::currentDate().toString(QStringLiteral("yy-MM-dd"));
        // The ampersand in the name lets the info page's HTML escaping be checked later.
        QVERIFY(createProject(QStringLiteral("R&D")).ok);
        const QString folder = ProjectsFolder() + QStringLiteral("/R&D");
        const qint64 db = QFileInfo(folder + QStringLiteral("/Database/database.mdb")).size();
        writeFile(folder + QStringLiteral("/Attachment/a.bin"), QByteArray(1500000, 'a'));
        writeFile(folder + QStringLiteral("/.cache/skip.bin"), QByteArray(9000000, 's'));
        writeFile(folder + QStringLiteral("/Attachment/.hiddenfile"), QByteArray(100, 'h'));
        // The 9,000,000 bytes under .cache are left out, while the 100-byte hidden file in
        // Attachment is counted: the database size, plus 1,500,000, plus 100.
        QCOMPARE(folderSize(folder), db + 1500000 + 100);
        QCOMPARE(folderSize(folder + QStringLiteral("/")), folderSize(folder));
        // A missing folder has size 0, not an error.
        QCOMPARE(folderSize(home.path() + QStringLiteral("/none")), qint64(0));

        QCOMPARE(megabytesText(0), QStringLiteral("0.0"));
        // One decimal, with 1,000,000 bytes per unit: 987654321 gives 987.7, whereas 1,048,576
        // would give about 941.9.
        QCOMPARE(megabytesText(1234567), QStringLiteral("1.2"));
        QCOMPARE(megabytesText(987654321), QStringLiteral("987.7"));

        const ProjectProperties p = projectProperties(QStringLiteral("R&D"));
        QVERIFY(!p.isOpen);
        QCOMPARE(p.size, QStringLiteral("大小: ") + megabytesText(db + 1500100) + QStringLiteral("M"));
        QCOMPARE(p.location, QStringLiteral("位置: ") + folder);
        // Written today; the day may have turned since the files were.
        const QString dayAfter = QDate::currentDate().toString(QStringLiteral("yy-MM-dd"));
        QVERIFY2(p.lastEditTime == QStringLiteral("修改时间: ") + dayBefore
                     || p.lastEditTime == QStringLiteral("修改时间: ") + dayAfter,
                 qPrintable(p.lastEditTime));
        QVERIFY(openProject(QStringLiteral("R&D")).ok);
        QVERIFY(projectProperties(QStringLiteral("R&D")).isOpen);

        const QString page = projectInfoPage(QStringLiteral("R&D"));
        // The name's ampersand is escaped as &amp; in the page, and the template placeholder is
        // fully replaced.
        QVERIFY(page.contains(QStringLiteral("项目名称： R&amp;D<br>项目位置： ")));
        QVERIFY(page.contains(QStringLiteral("<br>创建时间： ")));
        QVERIFY(page.contains(QStringLiteral("<br>访问时间： ")));
        QVERIFY(!page.contains(QStringLiteral("R&D<br>")));
        QVERIFY(!page.contains(QStringLiteral("$HTMLSTRING$")));
        QVERIFY(page.contains(QStringLiteral("id=\"nifty\"")));
    }

    void commandsAskAndReport()
    {
        TestHome home;
        // The message box double starts with vbYes as its answer, and it records every prompt
        // shown.
        MessageBoxes box(vbYes);
        QWidget main;
        ProjectCommands commands(&main);
        // The input box double takes these in order. The final null QString stands for Cancel.
        QStringList typed = {QStringLiteral("  Alpha  "), QStringLiteral("alpha"), QStringLiteral("a:b"), QStringLiteral("Beta"), QString()};
        QStringList prompts;
        // Each prompt is recorded as prompt|title|default text, so the exact wording can be
        // compared.
        commands.inputBox = [&](const QString& prompt, const QString& title, const QString& text) {
            prompts << prompt + QLatin1Char('|') + title + QLatin1Char('|') + text;
            return typed.takeFirst();
        };
        QSignalSpy opened(&commands, &ProjectCommands::projectOpened);

        // "  Alpha  " is trimmed, created and opened, and projectOpened reports the name with
        // true.
        QVERIFY(commands.NewProject());
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Alpha"));
        QCOMPARE(opened.takeFirst(), QVariantList({QStringLiteral("Alpha"), true}));
        // A name in use and a name with a colon each ask again.
        QVERIFY(commands.NewProject());
        QCOMPARE(box.prompts(), QStringList({QStringLiteral("与已有项目重名，请更改项目名称。"), QStringLiteral("项目名称包含非法字符！")}));
        QCOMPARE(prompts.size(), 4);
        QCOMPARE(prompts.last(), QStringLiteral("请输入项目名称 (max. 50) :|新建项目|新建项目"));
        QCOMPARE(SysSettings.LastProject, QStringLiteral("Beta"));
        // Cancel returns false and creates nothing, so two projects remain.
        QVERIFY(!commands.NewProject()); // Cancel creates nothing
        QCOMPARE(Load_Projects().size(), 2);

        // Deletion answered No keeps the folder; the row goes red and black again.
        QSignalSpy marked(&commands, &ProjectCommands::rowMarked);
        box.seen.clear();
        box.answers = {vbNo};
        // Answering No returns false. rowMarked fires twice, and the second signal's flag is
        // false, unmarking the row.
        QVERIFY(!commands.DeleteProject(QStringLiteral("Alpha")));
        QCOMPARE(box.seen.first().prompt, QStringLiteral(" 真的要删除： Alpha 吗？ "));
        // The confirmation combines the exclamation icon with Yes and No buttons.
        QCOMPARE(box.seen.first().style, int(vbExclamation | vbYesNo));
        QVERIFY(QFileInfo(ProjectsFolder() + QStringLiteral("/Alpha")).isDir());
        QCOMPARE(marked.size(), 2);
        QCOMPARE(marked.last().at(1).toBool(), false);

        // Export: asks before merging, offers to open the target.
        QTemporaryDir target;
        // A folder named Alpha already exists in the target, so export must ask before merging.
        QDir().mkpath(target.path() + QStringLiteral("/Alpha"));
        QString shown;
        commands.browseForFolder = [&](const QString&) { return target.path(); };
        commands.openFolder = [&](const QString& f) { shown = f; };
        box.seen.clear();
        box.answers = {vbNo};
        // Refusing the merge copies nothing, so no Database folder appears in the target.
        QVERIFY(!commands.ExportProject(QStringLiteral("Alpha")));
        QCOMPARE(box.prompts(), QStringList({QStringLiteral(" 同名项目已经存在!是否覆盖?\r\n")}));
        QVERIFY(!QFileInfo::exists(target.path() + QStringLiteral("/Alpha/Database")));
        box.seen.clear();
        // The first Yes allows the merge and the second accepts opening the target. openFolder
        // then receives the target path.
        box.answers = {vbYes, vbYes};
        QVERIFY(commands.ExportProject(QStringLiteral("Alpha")));
        QVERIFY(QFileInfo(target.path() + QStringLiteral("/Alpha/Database/database.mdb")).isFile());
        QCOMPARE(box.prompts().last(), QStringLiteral(" 导出作业完成！\r\n\r\n是否打开目标文件夹？"));
        QCOMPARE(shown, target.path());

        // Import of a listed name answered No copies nothing.
        writeFile(target.path() + QStringLiteral("/Alpha/Attachment/new.txt"), "n");
        commands.browseForFolder = [&](const QString&) { return target.path() + QStringLiteral("/Alpha"); };
        box.seen.clear();
        box.answers = {vbNo};
        // Alpha is already listed, so import asks first. No leaves the project unchanged.
        QVERIFY(!commands.ImportProject());
        QVERIFY(!QFileInfo::exists(ProjectsFolder() + QStringLiteral("/Alpha/Attachment/new.txt")));
        box.seen.clear();
        // Yes to overwrite, then OK for the completion message. The new file arrives and the list
        // is reported changed.
        box.answers = {vbYes, vbOK};
        QSignalSpy changed(&commands, &ProjectCommands::projectsChanged);
        QVERIFY(commands.ImportProject());
        QVERIFY(QFileInfo(ProjectsFolder() + QStringLiteral("/Alpha/Attachment/new.txt")).isFile());
        QCOMPARE(box.prompts().last(), QStringLiteral("导入作业完成！"));
        QVERIFY(changed.size() >= 1);

        // The open project: rename refused before editing starts.
        box.seen.clear();
        // Beta, created last by NewProject, is the open project, so renaming it is refused before
        // any editing begins.
        QVERIFY(!commands.StartRename(QStringLiteral("Beta")));
        QCOMPARE(box.prompts(), QStringList({QStringLiteral("无法重命名当前正在操作的项目！")}));
        QVERIFY(commands.StartRename(QStringLiteral("Alpha")));
        // A name containing '|' is refused at the finish. Gamma then renames the folder.
        QVERIFY(!commands.FinishRename(QStringLiteral("Alpha"), QStringLiteral("A|B")));
        QVERIFY(commands.FinishRename(QStringLiteral("Alpha"), QStringLiteral("Gamma")));
        QVERIFY(QFileInfo(ProjectsFolder() + QStringLiteral("/Gamma")).isDir());
        QVERIFY(commands.DeleteProject(QStringLiteral("Gamma")));
        QVERIFY(!QFileInfo::exists(ProjectsFolder() + QStringLiteral("/Gamma")));
    }
};

QTEST_MAIN(TestProjects)
#include "tst_projects.moc"
