#include "core/ProjectDb.h"

#include "core/AppPaths.h"
#include "core/ListIndexes.h"
#include "core/RunState.h"

#include <QDir>
#include <QFileInfo>

namespace vnk {

namespace {
QString databaseFileAt(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("database.mdb"));
}
} // namespace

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
    Database db;
    if (!db.open(databaseFileAt(DBPath), Database::Mode::ReadWrite))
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
    CheckHitsField();
    CurrentRS = Recordset();
    CategoryRS = Recordset();
    if (!CurrentDB.open(databaseFileAt(DBPath), Database::Mode::ReadWrite)) {
        LoadDbErrorText = CurrentDB.lastError();
        return false;
    }
    CreateListIndexes(CurrentDB); // ignored when refused: the lists read the rows then
    CurrentRS = CurrentDB.table(QStringLiteral("tblMain"));
    CategoryRS = CurrentDB.query(QStringLiteral("Select * from tblCategory"));
    // The word dictionary goes and comes back with the project database.
    if (WordLibWanted && !WordLibDB.isOpen())
        OpenWordLibDB();
    RecordTotal = CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblMain")).toLongLong();
    emit RunStateNotifier::instance().recordTotalChanged(RecordTotal);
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
