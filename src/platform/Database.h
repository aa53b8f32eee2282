#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vnk {

class Recordset;
struct RecordsetState;

// A long file job: what it tells while it runs, and how it ended.
class Database;

struct FileJob {
    // Percent done (0..100); called on the job's own thread, or by a copy
    // with work beside it on a thread of its own.
    std::function<void(int percent)> progress;
    // Work on the source beside a database copy, in the read transaction the
    // copy is taken in: it sees the very rows the copy holds. Run on the
    // caller's thread while the bytes are copied; false fails the copy (the
    // work sets `error`).
    std::function<bool(Database& source)> alongside;
    QString error;        // for the user; never an SQL text
    bool damaged = false; // the source file could not be read whole
    // False for a copy the caller makes again after a crash (a publication):
    // it is not flushed to the disk before it is in place.
    bool flushToDisk = true;
    void report(int percent) const
    {
        if (progress)
            progress(percent);
    }
};

// One database file. SQL is SQLite's dialect with bound parameters ("?").
// The LIKE operator follows the Jet wildcards (see JetLike.h). Yes/no values
// are -1/0 and dates are texts "yyyy-MM-dd HH:mm:ss".
class Database {
public:
    // Create makes the file when it is missing; ReadWrite needs it to exist.
    enum class Mode { ReadWrite, ReadOnly, Immutable, Create };

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // How a writing connection writes its rollback journal: as SQLite
    // writes it, or gathered into large writes (see GatheredJournal.h), for
    // a job that changes many pages the file already has.
    enum class JournalWrites { Direct, Gathered };

    bool open(const QString& path, Mode mode = Mode::ReadWrite, JournalWrites journal = JournalWrites::Direct);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    Mode mode() const { return m_mode; }
    // The last error as the user may read it: what went wrong, never the
    // statement. lastStatement() keeps the statement for the developer.
    QString lastError() const { return m_lastError; }
    QString lastStatement() const { return m_lastStatement; }
    // SQLite's primary result code of the last error (0 when none).
    int lastErrorCode() const { return m_lastErrorCode; }
    // The last error says the file is damaged or is no database.
    bool damaged() const { return isDamage(m_lastErrorCode); }
    static bool isDamage(int sqliteCode);
    // The last error says another connection holds the file's lock.
    bool held() const { return isHeld(m_lastErrorCode); }
    static bool isHeld(int sqliteCode);

    bool execute(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or an invalid QVariant. `ok` tells
    // an empty result from a failed read.
    QVariant scalar(const QString& sql, const QVariantList& params = {}, bool* ok = nullptr);
    // The first column of every row as whole numbers (IDs), appended to
    // `values`: for long results, without a recordset's row copies. False
    // when a step failed (the values are then incomplete).
    bool readIntegers(const QString& sql, const QVariantList& params, std::vector<qint64>& values);
    qint64 lastInsertId() const;
    int changes() const;

    // Removes a journal that no writer owns and SQLite leaves lying (one a
    // writer killed before its header was written whole, which is not played
    // back): under the write lock, so it cannot be a running writer's. A
    // journal that is still to be played back was rolled back by the open.
    void removeStaleJournal();

    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    // While set, a statement asks `stopped` every few steps and ends,
    // failed, once it says yes: a long rewrite can be stopped in its course.
    // Empty to ask no more. Called on the connection's own thread.
    void setStopCheck(std::function<bool()> stopped);

    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    QStringList columnNames(const QString& table, bool* ok = nullptr);
    bool integrityOk();

    // A read-only recordset on the rows of a query.
    Recordset query(const QString& sql, const QVariantList& params = {});
    // An updatable recordset on one table's rows, optionally filtered and ordered.
    Recordset table(const QString& table, const QString& where = {}, const QVariantList& params = {},
                    const QString& orderBy = {});

    sqlite3* handle() const { return m_db; }
    // Gives back the memory of the cached pages no statement is using; they
    // are read from the file again when needed.
    void releaseCache();

    // Closes every database opened by the calling thread, with its
    // recordsets. A job's own connection on another thread stays open.
    static void closeAll();
    // Rewrites a database file compactly: VACUUM INTO a new file beside it,
    // then an atomic rename over the original. The original stays whole
    // until the compacted file replaces it. A damaged file is refused
    // (job->damaged) and left as it is.
    static bool compactFile(const QString& path, FileJob* job = nullptr);
    // A consistent copy of a database file: its bytes copied under a read
    // lock (SQLite's online backup for a database in WAL mode).
    static bool backupFile(const QString& source, const QString& target, QString* error = nullptr);
    static bool backupFile(const QString& source, const QString& target, FileJob& job);
    // The file's bytes as they are, whether SQLite can read it or not: the
    // copy of last resort of a damaged database. No database may be open on
    // the file meanwhile (the caller closed them).
    static bool copyFileAsIs(const QString& source, const QString& target, FileJob& job);

private:
    friend class Recordset;
    friend class Statement;
    struct StatementDeleter { void operator()(sqlite3_stmt* s) const; };
    sqlite3_stmt* prepare(const QString& sql, const QVariantList& params);
    Recordset openRecordset(const QString& sql, const QVariantList& params, const QString& table);
    void setError(const QString& statement);
    void setError(int code, const QString& message, const QString& statement = {});
    void registerRecordset(const std::shared_ptr<RecordsetState>& state);
    void playBackJournal();

    sqlite3* m_db = nullptr;
    QString m_path;
    Mode m_mode = Mode::ReadWrite;
    QString m_lastError;
    QString m_lastStatement;
    int m_lastErrorCode = 0;
    std::vector<std::weak_ptr<RecordsetState>> m_recordsets;
    std::function<bool()> m_stopCheck;
};

// Rows of a query, read as they are visited: never the whole result at once.
class Recordset {
public:
    Recordset() = default;

    // Open while its statement stands: false when the query could not start
    // (failed() then tells why) and after close().
    bool isOpen() const;
    // The query could not start, or a step ended in an error: the rows
    // visited are not all the rows. eof() is then true.
    bool failed() const;
    bool damaged() const; // the error says the file is damaged
    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveNext();
    void close();
    // Runs the query again and stands on the first row.
    void requery();
    // Lets go of the file's read lock and keeps the current row: a statement
    // standing part-way keeps other programs from committing for as long as
    // it stands. For a recordset that stays open between events. moveNext
    // reads on after this row (a table's row found again by its rowid).
    void releaseRead();

    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldIndex(const QString& name) const; // case-insensitive, -1 if none
    QVariant field(int index) const;
    QVariant field(const QString& name) const;
    QString text(const QString& name) const { return field(name).toString(); }
    QVariant operator[](const QString& name) const { return field(name); }

    // Number of rows the query gives (counted once, on first use).
    qint64 recordCount();

    // Changes on a table recordset: addNew/edit, setField, update; or del.
    bool updatable() const;
    bool addNew();
    bool edit();
    void setField(const QString& name, const QVariant& value);
    bool update();
    void cancelUpdate();
    bool del();
    // rowid of the row last added or changed.
    qint64 lastModified() const;
    QString lastError() const;

private:
    friend class Database;
    std::shared_ptr<RecordsetState> d;
};

// Begins a transaction; rolls it back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    bool commit();
    bool ok() const { return m_ok; }

private:
    Database& m_db;
    bool m_ok = false;
    bool m_done = false;
};

// A text already in UTF-8, bound as text without a second encoding: a job
// can encode its long values on another thread than the one that writes
// them. Made by Utf8Value().
struct Utf8Text {
    QByteArray bytes;
};
// `text` for binding: a null text stays NULL, any other goes as Utf8Text.
QVariant Utf8Value(const QString& text);

// One statement prepared once and run many times with new values: a job
// that writes thousands of rows spends its time on the rows, not on reading
// the same SQL again. Its database must outlive it.
class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Runs it to the end with these values; false (the database's
    // lastError() set) when it fails.
    bool execute(const QVariantList& params);
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QVariantList& params, bool* ok = nullptr);

private:
    bool start(const QVariantList& params);
    Database& m_db;
    QString m_sql;
    sqlite3_stmt* m_stmt = nullptr;
};

// A table or column name as SQL text: in double quotes, quotes doubled.
QString quoteIdentifier(const QString& name);

// Binds a value as the database stores it (bool -1/0, dates as text).
QVariant toStoredValue(const QVariant& value);

} // namespace vnk
