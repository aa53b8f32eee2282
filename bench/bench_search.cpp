// Searching all records' content with the search bar's query, side by side
// with SQLite's own LIKE scan; keyword extraction over a long text.
#include "BenchRegistry.h"

#include "catalog/keywords/KeywordExtractor.h"
#include "catalog/search/SearchQueries.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// SQLite's own LIKE, reading the columns the record list shows.
double nativeScan(const QString& path, const QString& word, qint64* rows)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql = QStringLiteral("SELECT ID, Title, TimeEdit, BookMark FROM tblMain WHERE Content LIKE '%%1%' "
                                          "ORDER BY ID DESC").arg(word).toUtf8();
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    qint64 n = 0;
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++n;
        bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, 1)) + static_cast<size_t>(sqlite3_column_bytes(stmt, 2));
    }
    sqlite3_finalize(stmt);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    *rows = bytes == SIZE_MAX ? -1 : n; // keeps the column reads
    return ms;
}

double ourSearch(const QString& word, qint64* rows)
{
    QElapsedTimer t;
    t.start();
    const vnk::ListFill fill = vnk::SearchRecords(word, QStringLiteral("Content"), vnk::ScopeAllCategories, QString());
    const double ms = t.nsecsElapsed() / 1e6;
    *rows = fill.ok() ? fill.rowCount : -1;
    return ms;
}

} // namespace

VNK_BENCH("search: one word over all content")
{
    vnk::SysSettings.LastProject = ctx.project;
    vnk::DBPath = vnk::DatabaseFolderWithSlash(ctx.project);
    if (!vnk::Load_DB()) {
        report(QStringLiteral("search: project did not open"), 0, vnk::LoadDbError());
        return;
    }
    const QStringList words = {QStringLiteral("词"), QStringLiteral("的一"), QStringLiteral("Network")};
    for (const QString& word : words) {
        qint64 nativeRows = 0, ourRows = 0;
        nativeScan(ctx.databasePath, word, &nativeRows); // warm the file cache
        double native = 1e12, ours = 1e12;
        for (int i = 0; i < 3; ++i) {
            native = std::min(native, nativeScan(ctx.databasePath, word, &nativeRows));
            ours = std::min(ours, ourSearch(word, &ourRows));
        }
        report(QStringLiteral("SQLite LIKE '%%1%' over Content").arg(word), native,
               QStringLiteral("%1 of %2 records").arg(nativeRows).arg(vnk::RecordTotal));
        report(QStringLiteral("search bar query \"%1\" in 内容, all categories").arg(word), ours,
               QStringLiteral("%1 records listed, %2 x SQLite").arg(ourRows).arg(ours / native, 0, 'f', 2),
               QStringLiteral("<= 1.25 x SQLite"));
    }
    vnk::CloseAllDB();
}

VNK_BENCH("search: ExtractKeywords on 100 KB")
{
    Q_UNUSED(ctx);
    // The program folder of the benchmarks may predate the dictionary.
    if (!QFileInfo::exists(vnk::WordLibPath()))
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../Velnomark/resources/wordLib1.dat"),
                    vnk::WordLibPath());
    if (!vnk::OpenWordLibDB()) {
        report(QStringLiteral("ExtractKeywords: no word dictionary"), 0, vnk::WordLibPath());
        return;
    }
    QElapsedTimer load;
    load.start();
    const int size = vnk::KeywordDictionarySize();
    report(QStringLiteral("word dictionary loaded into memory (once)"), load.nsecsElapsed() / 1e6,
           QStringLiteral("%1 words").arg(size));

    const QString paragraph = QStringLiteral(
        "中华人民共和国是一个历史悠久的国家，首都北京是全国的政治和文化中心。计算机软件与数据库技术推动了知识管理的发展，"
        "个人知识库帮助用户整理网页、文档和笔记。Velnomark keeps records in categories and finds them again. ");
    QString text;
    while (text.toUtf8().size() < 100 * 1024)
        text += paragraph;
    double best = 1e12;
    QString keywords;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        keywords = vnk::ExtractKeywords(text);
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    report(QStringLiteral("ExtractKeywords"), best,
           QStringLiteral("%1 KB, %2 characters, %3 keywords").arg(text.toUtf8().size() / 1024).arg(text.size())
               .arg(keywords.split(QLatin1Char(' '), Qt::SkipEmptyParts).size()),
           QStringLiteral("< 50 ms"));
}
