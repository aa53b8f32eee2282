#include "core/ProjectDb.h"

#include "core/AppPaths.h"
#include "core/AttachmentParts.h"
#include "common/DataDamage.h"
#include "core/ListIndexes.h"
#include "core/ProjectDbSchema.h"
#include "core/RunState.h"
#include "core/dbmanager/DbManager.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vnk {

namespace {
QString databaseFileAt(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("database.mdb"));
}
} // namespace

namespace {
struct RequiredTable {
    const char* name;
    QList<const char*> columns;
};

// The tables and columns that the program reads; Hits is added when missing.
const QList<RequiredTable>& requiredTables()
{
    static const QList<RequiredTable> tables = {
        {"tblMain", {"ID", "IDKey", "ClassID", "Title", "Author", "Keywords", "Content", "Others", "Source", "Creator",
                     "Editor", "TimeCreate", "TimeEdit", "BookMark", "IncludeImage"}},
        {"tblCategory", {"ClassID", "Category", "TmpPageID", "TmpContentID"}},
        {"tblAttachment", {"ForeignKey", "FileName", "FileTitle", "FileSize", "FileType", "FileTime", "FilePath"}},
        {"tblTemplate", {"ID", "TmpID", "tmpMode", "TmpCode", "TmpName", "Designer", "Description", "TimeCreate",
                         "TimeEdit"}},
    };
    return tables;
}
struct SchemaObject {
    QString type;
    QString name;
};

// The triggers and views of a database; `ok` false when they cannot be read.
QList<SchemaObject> triggersAndViews(Database& db, bool* ok)
{
    QList<SchemaObject> objects;
    Recordset rs = db.query(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view') "
                                           "ORDER BY type, name"));
    for (; !rs.eof(); rs.moveNext())
        objects.append({rs.field(0).toString(), rs.field(1).toString()});
    *ok = rs.isOpen() && !rs.failed();
    return objects;
}

// The triggers and views of `db` that the program's template database
// `model` does not have (today it has none).
QList<SchemaObject> schemaObjectsOutside(Database& db, Database& model, bool* ok)
{
    QList<SchemaObject> found = triggersAndViews(db, ok);
    if (!*ok || found.isEmpty() || !model.isOpen())
        return found;
    bool read = false;
    const QList<SchemaObject> own = triggersAndViews(model, &read);
    found.removeIf([&](const SchemaObject& o) {
        return std::any_of(own.begin(), own.end(), [&](const SchemaObject& m) {
            return m.type == o.type && m.name.compare(o.name, Qt::CaseInsensitive) == 0;
        });
    });
    return found;
}
} // namespace

QString ProjectDatabaseProblem(const QString& file)
{
    if (const QString refusal = LinkRefusal(file); !refusal.isEmpty())
        return refusal;
    const QFileInfo info(file);
    if (!info.isFile())
        return QStringLiteral("未找到项目数据库文件 %1。").arg(QDir::toNativeSeparators(file));
    if (info.size() == 0)
        return QStringLiteral("项目数据库文件 %1 是空的（0 字节），不是项目数据库。").arg(QDir::toNativeSeparators(file));
    Database db;
    // Read-only: a foreign file is looked at, never changed.
    // A lock another program holds past the wait is said as such: the file
    // itself may be whole.
    const auto unreadable = [&db, &file](const QString& damage) {
        return db.held() ? QStringLiteral("项目数据库正被另一个程序占用，请等它用完后再打开：%1").arg(QDir::toNativeSeparators(file))
                         : damage.arg(QDir::toNativeSeparators(file));
    };
    if (!db.open(file, Database::Mode::ReadOnly))
        return unreadable(QStringLiteral("项目数据库文件 %1 已损坏或不是数据库文件。"));
    for (const RequiredTable& t : requiredTables()) {
        bool ok = false;
        const QStringList columns = db.columnNames(QString::fromLatin1(t.name), &ok);
        if (!ok)
            return unreadable(QStringLiteral("项目数据库文件 %1 已损坏，无法读取其结构。"));
        if (columns.isEmpty())
            return QStringLiteral("%1 不是本程序的项目数据库：缺少表 %2。")
                .arg(QDir::toNativeSeparators(file), QString::fromLatin1(t.name));
        for (const char* c : t.columns)
            if (!columns.contains(QString::fromLatin1(c), Qt::CaseInsensitive))
                return QStringLiteral("%1 不是本程序的项目数据库：表 %2 缺少列 %3。")
                    .arg(QDir::toNativeSeparators(file), QString::fromLatin1(t.name), QString::fromLatin1(c));
    }
    Database model;
    const QString templateFile = TemplateDatabasePath();
    if (QFileInfo(templateFile).isFile())
        model.open(templateFile, Database::Mode::ReadOnly);
    // A constraint or a unique index changes what a save does (a unique
    // title that replaces on conflict deletes the other record): the
    // tables are defined as the program's own, or refused.
    for (const RequiredTable& t : requiredTables()) {
        if (!model.isOpen())
            break;
        bool read = false;
        const QString foreign = ForeignTableDefinition(db, model, QString::fromLatin1(t.name), &read);
        if (!read)
            return unreadable(QStringLiteral("项目数据库文件 %1 已损坏，无法读取其结构。"));
        if (!foreign.isEmpty())
            return QStringLiteral("%1 不是本程序的项目数据库：").arg(QDir::toNativeSeparators(file)) + foreign;
    }
    // A trigger or view runs statements of its own on the program's reads
    // and writes (a trigger on tblMain can empty the table on the next
    // save): only those the program's own schema has are accepted.
    bool listed = false;
    const QList<SchemaObject> foreign = schemaObjectsOutside(db, model, &listed);
    if (!listed)
        return unreadable(QStringLiteral("项目数据库文件 %1 已损坏，无法读取其结构。"));
    if (!foreign.isEmpty())
        return QStringLiteral("%1 不是本程序的项目数据库：含有本程序没有的%2 %3。")
            .arg(QDir::toNativeSeparators(file),
                 foreign.first().type == QLatin1String("view") ? QStringLiteral("视图") : QStringLiteral("触发器"),
                 foreign.first().name);
    return {};
}

QString DatabaseFolderWithSlash(const QString& project)
{
    return ProjectDatabaseFolder(project) + QLatin1Char('/');
}

QString LoadDbError()
{
    return LoadDbErrorText;
}

void AddDBField(const QString& table, const QString& column, int type, int size, const QVariant& defaultValue)
{
    Q_UNUSED(size); // sizes matter only to text columns, which SQLite does not limit
    // Never through a link, never into a file that is not ours.
    const QString file = databaseFileAt(DBPath);
    if (DBPath.isEmpty() || !ProjectDatabaseProblem(file).isEmpty() || databaseJobRunning(DBPath))
        return;
    Database db;
    if (!db.open(file, Database::Mode::ReadWrite))
        return; // ignored, as every error of this step
    if (!db.tableExists(table) || db.columnExists(table, column))
        return;
    QString sqlType;
    switch (type) {
    case 1: sqlType = QStringLiteral("INTEGER"); break; // yes/no as -1/0
    case 3: case 4: sqlType = QStringLiteral("INTEGER"); break;
    case 7: sqlType = QStringLiteral("REAL"); break;
    case 8: case 10: case 12: default: sqlType = QStringLiteral("TEXT"); break;
    }
    // Names come from the program itself; they are quoted all the same.
    QString def;
    if (defaultValue.isValid()) {
        bool isNumber = false;
        const qlonglong n = defaultValue.toLongLong(&isNumber);
        def = isNumber ? QStringLiteral(" DEFAULT %1").arg(n) : QString();
    }
    QString t = table, c = column;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    c.replace(QLatin1Char('"'), QLatin1String("\"\""));
    db.execute(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3%4").arg(t, c, sqlType, def));
}

void CheckHitsField()
{
    AddDBField(QStringLiteral("tblMain"), QStringLiteral("Hits"), 3, 6, 0);
}

bool Load_DB()
{
    LoadDbErrorText.clear();
    if (SysSettings.LastProject.isEmpty())
        return false;
    // The previous project's objects go first: a refused project leaves
    // nothing open that a command could write to.
    CurrentRS = Recordset();
    CategoryRS = Recordset();
    CurrentDB.close();
    // Told on every way out from here, opened or not.
    struct Reloaded {
        ~Reloaded() { emit RunStateNotifier::instance().projectReloaded(); }
    } reloaded;
    if (databaseJobRunning(DBPath)) {
        LoadDbErrorText = QStringLiteral("数据库管理作业正在进行，请在作业完成后再打开项目。");
        return false;
    }
    const QString file = databaseFileAt(DBPath);
    // A large project's file is checked, tidied and counted beside the
    // window, on connections of its own; the window's connection opens
    // once that is done. Nothing reads or writes the project meanwhile.
    QString problem;
    PrepareBesideWhenLarge(file, [&problem, file, folder = DBPath] {
        problem = ProjectDatabaseProblem(file);
        if (!problem.isEmpty())
            return;
        RemoveJobLeftovers(folder);
        CheckHitsField();
    });
    if (!problem.isEmpty()) {
        LoadDbErrorText = problem;
        return false;
    }
    // The first open of a large project makes its list indexes beside the
    // window, before the project's own connection opens.
    MakeListIndexesBeside(file); // ignored when refused: the lists read the rows then
    bool counted = false;
    qint64 total = 0;
    PrepareBesideWhenLarge(file, [&counted, &total, file, folder = DBPath] {
        Database db;
        if (!db.open(file, Database::Mode::ReadWrite))
            return;
        // What a killed import or copy left in the attachment folder, once
        // the rows it committed are known: finished or removed.
        FinishAttachmentParts(db, AttachmentFolderIn(QFileInfo(QDir::cleanPath(folder)).absolutePath()));
        total = db.scalar(QStringLiteral("SELECT count(*) FROM tblMain"), {}, &counted).toLongLong();
    });
    if (!CurrentDB.open(file, Database::Mode::ReadWrite)) {
        LoadDbErrorText = CurrentDB.lastError();
        return false;
    }
    CurrentDB.removeStaleJournal();
    // The window's connection keeps the title index of 100,000 records in
    // memory (8 MB) beside the keywords' and the rows in sight (SQLite's
    // default is 2 MB). A cache that holds only about the index reads every
    // page of it again at each search: a scan larger than the cache pushes
    // out each page before it comes round again, and a title search then
    // costs two and a half times its matching. Given back when the window
    // is idle.
    CurrentDB.execute(QStringLiteral("PRAGMA cache_size = -16384"));
    CurrentRS = CurrentDB.table(QStringLiteral("tblMain"));
    CategoryRS = CurrentDB.query(QStringLiteral("Select * from tblCategory"));
    // They stay open while the window is idle: no read lock meanwhile, or a
    // backup or another program could never commit to the file.
    CurrentRS.releaseRead();
    CategoryRS.releaseRead();
    // The word dictionary goes and comes back with the project database.
    if (WordLibWanted && !WordLibDB.isOpen())
        OpenWordLibDB();
    RecordTotal = total;
    emit RunStateNotifier::instance().recordTotalChanged(RecordTotal);
    // Opened, but not readable whole: the user is told, and can still save
    // what is left with the database manager.
    if (!counted || CurrentRS.failed())
        ReportDatabaseDamage();
    return true;
}

void CloseAllDB()
{
    CurrentRS.close();
    CategoryRS.close();
    Database::closeAll();
}

bool OpenWordLibDB()
{
    WordLibWanted = true;
    const QString path = WordLibPath();
    if (!QFileInfo::exists(path))
        return false;
    return WordLibDB.open(path, Database::Mode::ReadOnly);
}

} // namespace vnk
