// The search bar as a user runs it on the large project (typed, Enter, until
// the list shows its rows and the status bar its count), alternated with
// SQLite's own LIKE over the same column, and the search's condition alone
// (our like() on the window's connection) beside SQLite's LIKE, which tells
// the matching from the listing; keyword extraction over a long text.
#include "BenchLoad.h"
#include "BenchVerdict.h"
#include "BenchRegistry.h"
#include "BenchWindow.h"

#include "app/mainwindow/frmMain.h"
#include "catalog/RecordList.h"
#include "catalog/search/SearchBar.h"

#include "catalog/keywords/KeywordExtractor.h"
#include "catalog/search/SearchQueries.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSet>
#include <sqlite3.h>

namespace {

// SQLite's own LIKE over one column, reading the IDs it finds, in the order
// SQLite likes best, on a connection as SQLite opens it (2 MB page cache).
qint64 nativeSearch(sqlite3* db, const QString& column, const QString& pattern)
{
    const QByteArray sql = QStringLiteral("SELECT ID FROM tblMain WHERE %1 LIKE ?").arg(column).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    const QByteArray p = pattern.toUtf8();
    sqlite3_bind_text(stmt, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
    qint64 n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        n += sqlite3_column_int64(stmt, 0) > 0 ? 1 : 0;
    sqlite3_finalize(stmt);
    return n;
}

// Counts the busy boxes of the listings that come up while it lives.
class BusyBoxWatch : public QObject {
public:
    BusyBoxWatch() { qApp->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("frmListProgress"))
            ++shown;
        return QObject::eventFilter(watched, event);
    }
};

// Whether the watched widgets painted since the last reset.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QList<QWidget*>& widgets) : m_widgets(widgets)
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }
    void reset() { m_painted.clear(); }
    bool allPainted() const { return m_painted.size() == m_widgets.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.insert(watched);
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QWidget*> m_widgets;
    QSet<QObject*> m_painted;
};

} // namespace

VNK_BENCH("search: the search bar against SQLite's LIKE")
{
    using namespace vnk;
    std::unique_ptr<frmMain> w = openMainWindow(ctx);
    sqlite3* native = nullptr;
    sqlite3_open_v2(ctx.databasePath.toUtf8().constData(), &native, SQLITE_OPEN_READONLY, nullptr);
    // The same LIKE with the page cache the window's connection has: what our
    // search costs beside SQLite's when neither reads the index from the file.
    sqlite3* cached = nullptr;
    sqlite3_open_v2(ctx.databasePath.toUtf8().constData(), &cached, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(cached, CurrentDB.scalar(QStringLiteral("PRAGMA cache_size")).toString().prepend(QStringLiteral("PRAGMA cache_size = ")).toUtf8().constData(),
                 nullptr, nullptr, nullptr);
    clickNode(*w, QStringLiteral("C"));
    QCoreApplication::processEvents();

    struct Case {
        int field; // 0 标题, 1 内容, 2 作者, 3 关键词
        QString typed, like;
    };
    const QList<Case> cases = {
        {0, QStringLiteral("knowledge"), QStringLiteral("%knowledge%")},
        {0, QStringLiteral("记录"), QStringLiteral("%记录%")},
        {0, QStringLiteral("zqxjv"), QStringLiteral("%zqxjv%")},
        {0, QStringLiteral("Café"), QStringLiteral("%Café%")},
        {0, QStringLiteral("ＡＢＣ"), QStringLiteral("%ＡＢＣ%")},
        {1, QStringLiteral("network"), QStringLiteral("%network%")},
        {1, QStringLiteral("Kno?ledge"), QStringLiteral("%Kno_ledge%")},
        {1, QStringLiteral("zqxjv"), QStringLiteral("%zqxjv%")},
        {1, QStringLiteral("Café"), QStringLiteral("%Café%")},
        {2, QStringLiteral("作者"), QStringLiteral("%作者%")},
        {2, QStringLiteral("zqxjv"), QStringLiteral("%zqxjv%")},
        {3, QStringLiteral("library"), QStringLiteral("%library%")},
        {3, QStringLiteral("知识"), QStringLiteral("%知识%")},
    };
    BusyBoxWatch busy;
    PaintWatch painted({w->ListView->viewport(), w->statusBarPanels()->panel(1)});
    bool firstSearch = true;
    atLightAndHeavyLoad([&](const QString& load) {
        for (const Case& c : cases) {
            const QString column = SearchFieldName(c.field);
            const QString fieldName = w->fraSearch->comFields->itemText(c.field);
            std::vector<double> ours, theirs, theirsCached, condition, conditionNative;
            // The search's own condition as the list reads it, on the window's
            // connection (our like()), beside SQLite's LIKE on a connection with
            // the same page cache: how much of the click is the matching.
            const ListQuery where = SearchWhere(c.typed, column, ScopeAllCategories, QString());
            const QString conditionSql = QStringLiteral("SELECT ID FROM tblMain WHERE ") + where.sql;
            // Only the indexed fields can live in the cache; a content or author
            // scan reads far more than it holds.
            const bool indexed = c.field == 0 || c.field == 3;
            double first = -1;
            qint64 hits = 0;
            int listed = 0;
            int countNotShown = 0;
            const int busyBefore = busy.shown;
            for (int i = 0; i < 6; ++i) {
                // The scope choice follows every category click; the search is over all categories.
                w->fraSearch->comClass->setCurrentIndex(ScopeAllCategories);
                w->fraSearch->comFields->setCurrentIndex(c.field);
                // The count of the last search goes, so that the new one shows (and paints) even when it is the same.
                w->statusBarPanels()->setText(1, QString());
                QCoreApplication::processEvents();
                QElapsedTimer t;
                t.start();
                hits = nativeSearch(native, column, c.like);
                theirs.push_back(since(t));
                if (indexed) {
                    t.restart();
                    nativeSearch(cached, column, c.like);
                    theirsCached.push_back(since(t));
                }
                t.restart();
                std::vector<qint64> ids;
                CurrentDB.readIntegers(conditionSql, where.params, ids);
                condition.push_back(since(t));
                t.restart();
                nativeSearch(cached, column, c.like);
                conditionNative.push_back(since(t));
                t.restart();
                searchBar(*w, c.typed);
                // The list is filled when Enter returns; then it and the count paint.
                painted.reset();
                const QString sum = SumStatusText(hits);
                const bool countShown = waitFor([&] {
                    return w->ListView->rowCount() == hits && w->statusBarPanels()->text(1) == sum && painted.allPainted();
                }, 60000, 0);
                const double ms = since(t);
                listed = w->ListView->rowCount();
                if (!countShown) {
                    ++countNotShown; // a failed run: its time is no figure
                    continue;
                }
                if (firstSearch) {
                    first = ms; // the first search of the process stands apart
                    firstSearch = false;
                } else {
                    ours.push_back(ms);
                }
            }
            const bool noBusyBox = busy.shown == busyBefore;
            const QString what = QStringLiteral("search bar, %1 \"%2\", all categories, %3 (median)").arg(fieldName, c.typed, load);
            report(what, median(ours),
                   QStringLiteral("%1 listed%2; ours %3, SQLite's LIKE %4%5%6%7; load average %8")
                       .arg(listed).arg(countNotShown ? QStringLiteral(" (count NOT shown %1 time(s))").arg(countNotShown) : QString(),
                            spread(ours), spread(theirs))
                       .arg(indexed ? QStringLiteral("; with our page cache %1: %2 x").arg(spread(theirsCached))
                                          .arg(median(ours) / std::max(0.001, median(theirsCached)), 0, 'f', 2)
                                    : QString())
                       .arg(first >= 0 ? QStringLiteral("; first search %1 ms").arg(first, 0, 'f', 1) : QString())
                       .arg(noBusyBox ? QString() : QStringLiteral("; busy box shown %1 times").arg(busy.shown - busyBefore))
                       .arg(loadAverage()),
                   judgeRatio(what, ours, QStringLiteral("SQLite's LIKE"), theirs, 1.25, countNotShown));
            report(QStringLiteral("  its condition alone, our like() (median)"), median(condition),
                   QStringLiteral("ours %1, SQLite's LIKE with our page cache %2: %3 x")
                       .arg(spread(condition), spread(conditionNative))
                       .arg(median(condition) / std::max(0.001, median(conditionNative)), 0, 'f', 2));
        }
    });
    sqlite3_close(native);
    sqlite3_close(cached);
    closeMainWindow(w);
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
