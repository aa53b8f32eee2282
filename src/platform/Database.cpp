/*
 * Wraps an SQLite connection for the rest of the program. Opening checks the file at once, so that
 * a damaged, locked or half-written file becomes a plain error. The connection runs statements
 * with bound values and transactions, and runs whole-file jobs (compacting, backup, byte copy)
 * that write a side file and replace the target only once it is done. A Recordset keeps its state
 * in a shared RecordsetState that the Database also holds weakly, so closing the Database
 * finalizes every statement still open. A recordset reads one row ahead and copies it out, and it
 * can park its statement to let writers in, then step back to its place on the next move.
 */
#include "platform/Database.h"
#include "platform/DatabaseHeld.h"

#include "platform/DateText.h"
#include "platform/FileNames.h"
#include "platform/FileOps.h"
#include "platform/GatheredJournal.h"
#include "platform/JetLike.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <sqlite3.h>

namespace vnk {

// Everything a Recordset reads and edits, shared between the Recordset and the Database that
// registered it. row holds the current row copied out of the statement, without the leading rowid
// column of an updatable recordset; it is empty at eof.
struct RecordsetState {
    Database* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    QString sql;
    QVariantList params;
    QString table; // set for updatable recordsets; column 0 is then the rowid
    QStringList names;
    QVariantList row;
    qint64 rowid = 0;
    bool eof = true;
    // Set when the first step of the latest open, moveFirst or requery gave no row, whether
    // because the result was empty or because the step failed.
    bool empty = true;
    // -1 until recordCount asks for it; update, del and requery set it back to -1.
    qint64 count = -1;
    qint64 position = -1; // index of the current row in the result
    bool parked = false;  // the statement was reset on the current row
    enum class EditMode { None, Add, Edit } editMode = EditMode::None;
    // Column name and value pairs in the order setField first saw them, one entry per name
    // compared without case.
    QList<QPair<QString, QVariant>> pending;
    // Rowid of the last row that update inserted or edited.
    qint64 lastModified = 0;
    QString error;
    int errorCode = 0;

    // A recordset dropped without close() must not keep its statement:
    // a live statement holds memory and keeps other writers out.
    ~RecordsetState() { finalize(); }

    // Columns to skip before the fields: 1 when a table is set, because table() puts "rowid AS
    // __rowid__" first. For example, with columns __rowid__, Id and Name, column 0 goes to rowid
    // and row holds Id and Name.
    int offset() const { return table.isEmpty() ? 0 : 1; }

    void finalize()
    {
        // stmt is nulled after finalizing, so a second call from the destructor, close,
        // Database::close or requery does nothing more.
        if (stmt) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
        eof = true;
        row.clear();
    }
};

namespace {

// Every open database with the thread that opened it. A job thread keeps its
// own connection; closeAll closes only the calling thread's.
struct OpenDatabase {
    // Raw pointer to a Database that is still open; Database::close removes the entry before the
    // object can go.
    Database* db;
    std::thread::id thread;
};

std::vector<OpenDatabase>& openDatabases()
{
    // Function-local statics exist from their first use, whatever order other static objects are
    // built in.
    static std::vector<OpenDatabase> all;
    return all;
}

std::mutex& openDatabasesMutex()
{
    static std::mutex m;
    return m;
}

// Replaces SQLite's built-in two-argument like with JetPattern matching on this connection. SQLite
// evaluates "X LIKE Y" as like(Y, X), so argv[0] is the pattern and argv[1] the text. A NULL on
// either side gives NULL, as in SQL.
void likeFunction(sqlite3_context* ctx, int /*argc*/, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The compiled pattern is kept as auxiliary data on argument 0: the first call builds it, and
    // later calls in the same statement with the same constant pattern reuse it. When SQLite does
    // not keep it, the next call builds it again.
    auto* pattern = static_cast<JetPattern*>(sqlite3_get_auxdata(ctx, 0));
    bool owned = false;
    if (!pattern) {
        const char* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        pattern = new JetPattern(QByteArray(p, sqlite3_value_bytes(argv[0])));
        owned = true;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int bytes = sqlite3_value_bytes(argv[1]);
    // A null text pointer is matched as empty text, using the byte length SQLite gives.
    sqlite3_result_int(ctx, pattern->matches(text ? text : "", static_cast<size_t>(bytes)) ? 1 : 0);
    if (owned)
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<JetPattern*>(p); });
}

// Storage class to QVariant: integers as qlonglong, text decoded from UTF-8 by its byte length,
// blobs as QByteArray, and NULL as an invalid QVariant.
QVariant readColumn(sqlite3_stmt* stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(stmt, i)));
    }
    case SQLITE_BLOB: {
        const char* b = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QVariant(QByteArray(b, sqlite3_column_bytes(stmt, i)));
    }
    default: return QVariant();
    }
}

// Text goes to SQLite as UTF-8 in a block SQLite takes over: a long text is
// not copied a second time.
void bindText(sqlite3_stmt* stmt, int index, QStringView text)
{
    // requiredSpace gives an upper bound on the UTF-8 bytes. The extra byte keeps the request
    // above zero for an empty text, for which sqlite3_malloc64 would return null.
    QStringEncoder utf8(QStringEncoder::Utf8);
    char* const bytes = static_cast<char*>(sqlite3_malloc64(sqlite3_uint64(utf8.requiredSpace(text.size())) + 1));
    // No block could be had: the text is encoded into a QByteArray instead, and SQLite copies it
    // (SQLITE_TRANSIENT).
    if (!bytes) {
        const QByteArray copy = text.toUtf8();
        sqlite3_bind_text64(stmt, index, copy.constData(), sqlite3_uint64(copy.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    char* const end = utf8.appendToBuffer(bytes, text);
    // The length bound is the bytes actually written, end minus start, not the bound that was
    // asked for; sqlite3_free releases the block once SQLite is done with it.
    sqlite3_bind_text64(stmt, index, bytes, sqlite3_uint64(end - bytes), sqlite3_free, SQLITE_UTF8);
}

// Utf8Text carries bytes already in UTF-8 and is bound as text as it is. Every other value first
// goes through toStoredValue, so QVariant(true) becomes the integer -1 and a date becomes text.
// Integer types bind as int64, floating types as double, QByteArray as a blob, and anything else
// as its toString text.
void bindValue(sqlite3_stmt* stmt, int index, const QVariant& raw)
{
    if (raw.metaType() == QMetaType::fromType<Utf8Text>()) {
        const QByteArray& bytes = static_cast<const Utf8Text*>(raw.constData())->bytes;
        sqlite3_bind_text64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    const QVariant v = toStoredValue(raw);
    // Both an invalid QVariant and a null one, such as a null QString, bind SQL NULL.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(stmt, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        bindText(stmt, index, v.toString());
        break;
    }
}

// Plays back the journal a crashed writer left beside `path`: a read-write
// connection does so on its first read. False when the file cannot be
// opened for writing.
bool rollBackJournal(const QString& path)
{
    // Opening read-write and reading sqlite_master makes SQLite play back a hot journal.
    // sqlite3_close_v2 is called on every path, which is harmless on a null handle.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                              nullptr)
              == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(db, 5000);
        ok = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close_v2(db);
    return ok;
}

// What an error means to the user, in the user's words.
QString errorText(int code, sqlite3* db, const QString& sqliteMessage)
{
    // The system errno is asked for only when there is a connection to ask.
    return SqliteReasonText(code, db ? sqlite3_system_errno(db) : 0, sqliteMessage);
}

// Records a failed step on the recordset. SQLITE_DONE and SQLITE_ROW are not failures. errorCode
// keeps only the primary code: SQLITE_IOERR_WRITE (778) & 0xff is SQLITE_IOERR (10).
void noteStepError(RecordsetState& s, int rc)
{
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return;
    sqlite3* handle = s.db ? s.db->handle() : nullptr;
    const int code = handle ? sqlite3_extended_errcode(handle) : rc;
    s.errorCode = code & 0xff;
    s.error = errorText(code, handle, handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc)));
}

// Moves to the next row and copies it out. It returns false both at the end and on failure;
// callers tell the two apart by s.error, which only noteStepError fills.
bool stepRow(RecordsetState& s)
{
    if (!s.stmt) {
        s.eof = true;
        return false;
    }
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_ROW) {
        ++s.position;
        const int n = sqlite3_column_count(s.stmt);
        s.row.clear();
        s.row.reserve(n - s.offset());
        // The rowid is taken only for an updatable recordset; update and del address the row by
        // it.
        s.rowid = s.offset() ? sqlite3_column_int64(s.stmt, 0) : 0;
        for (int i = s.offset(); i < n; ++i)
            s.row.append(readColumn(s.stmt, i));
        s.eof = false;
        return true;
    }
    noteStepError(s, rc);
    s.eof = true;
    s.row.clear();
    return false;
}

// Runs a parked statement again up to the row it stood on, so that the next
// step reads the row after it. A table's row is found again by its rowid
// (rows before it may have gone meanwhile), a query's by its place. False
// when that row is no longer there.
bool resumeParked(RecordsetState& s)
{
    // Cleared first: whatever the outcome, the statement is no longer parked, so a failure is not
    // resumed twice.
    s.parked = false;
    const qint64 place = s.position;
    sqlite3_reset(s.stmt);
    s.position = -1;
    int rc = SQLITE_DONE;
    // For a table the scan looks for the rowid, and position becomes the row's new index. For
    // example, a row parked at place 2, with the two rows before it deleted, is found at index 0.
    // When the scan ends without meeting the rowid, it starts over and goes by place, as for a
    // query.
    if (s.offset()) {
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            ++s.position;
            if (sqlite3_column_int64(s.stmt, 0) == s.rowid)
                return true;
        }
        if (rc != SQLITE_DONE) {
            noteStepError(s, rc);
            return false;
        }
        sqlite3_reset(s.stmt);
        s.position = -1;
    }
    // By place: parked at 2, the statement steps three rows (positions 0, 1 and 2). Running out
    // early reports no error text, since noteStepError ignores SQLITE_DONE, but the return is
    // false and moveNext then sets eof.
    while (s.position < place) {
        if ((rc = sqlite3_step(s.stmt)) != SQLITE_ROW) {
            noteStepError(s, rc);
            return false;
        }
        ++s.position;
    }
    return true;
}

} // namespace

// Wraps the name in double quotes and doubles any quote inside it: my"tab becomes "my""tab".
QString quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A null QString stays a null variant and binds NULL. Any other text, the empty string included,
// is encoded once into Utf8Text and binds as text without being encoded again.
QVariant Utf8Value(const QString& text)
{
    return text.isNull() ? QVariant(text) : QVariant::fromValue(Utf8Text{text.toUtf8()});
}

// The form a value is stored in: true becomes -1 and false 0, and dates become text through
// dateTimeText or dateText. Recordset::update uses the same form for the row it keeps, so field()
// shows what the file holds.
QVariant toStoredValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return QVariant(value.toBool() ? -1 : 0);
    case QMetaType::QDateTime: return QVariant(dateTimeText(value.toDateTime()));
    case QMetaType::QDate: return QVariant(dateText(value.toDate()));
    default: return value;
    }
}

void Database::StatementDeleter::operator()(sqlite3_stmt* s) const
{
    sqlite3_finalize(s);
}

Database::Database() = default;

Database::~Database()
{
    close();
}

// Any earlier connection is closed first. Every connection is opened with SQLITE_OPEN_NOMUTEX, so
// each one is used by one thread at a time.
bool Database::open(const QString& path, Mode mode, JournalWrites journal)
{
    close();
    m_lastError.clear();
    int flags = 0;
    QByteArray name = QFile::encodeName(path);
    switch (mode) {
    case Mode::ReadWrite: flags = SQLITE_OPEN_READWRITE; break;
    case Mode::Create: flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::ReadOnly: flags = SQLITE_OPEN_READONLY; break;
    case Mode::Immutable:
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // Immutable opens a file URI with immutable=1, which tells SQLite that the file cannot
        // change, so it takes no locks and looks for no journal.
        name = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
        break;
    }
    m_lastStatement.clear();
    m_lastErrorCode = 0;
    // A missing file is reported with its own text before SQLite is asked; only Create may make a
    // new file.
    if (mode != Mode::Create && !QFileInfo::exists(path)) {
        setError(SQLITE_CANTOPEN, QStringLiteral("数据库文件不存在：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const char* vfs = journal == JournalWrites::Gathered ? GatheredJournalVfs() : nullptr;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, vfs);
    if (rc != SQLITE_OK) {
        setError(rc, errorText(rc, db, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open database")));
        sqlite3_close_v2(db);
        return false;
    }
    // Waits up to five seconds for another connection's lock before a statement reports busy. like
    // is registered per connection, so a reopened connection must register it again.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr,
                               nullptr, nullptr);
    // A damaged or foreign file fails here, not later in the middle of a job.
    int check = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // Only the extended code tells a leftover rollback journal apart from other read-only
    // failures.
    if (check != SQLITE_OK && sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK) {
        // A writer that crashed left its rollback journal: a read-only
        // connection cannot play it back and would fail on every read,
        // although the last committed state is whole. A read-write
        // connection rolls it back, as SQLite means it; then read on.
        sqlite3_close_v2(db);
        db = nullptr;
        if (!rollBackJournal(path)) {
            setError(SQLITE_READONLY,
                     QStringLiteral("数据库文件有一次未完成的写入，需要写权限才能恢复到最后保存的状态：%1")
                         .arg(QDir::toNativeSeparators(path)));
            return false;
        }
        // Opened again with the same flags and VFS, and given the busy wait and like again,
        // because both belonged to the connection just closed.
        sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, vfs);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr,
                                   nullptr, nullptr);
        check = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    // isHeld covers every busy or locked code, extended ones included.
    if (check != SQLITE_OK && isHeld(check)) {
        // A lock another program keeps past the wait says nothing of the
        // file: it is not called damaged, or the user may repair a sound file.
        setError(check, errorText(check, db, QString()) + QStringLiteral("：%1").arg(QDir::toNativeSeparators(path)));
        sqlite3_close_v2(db);
        return false;
    }
    if (check != SQLITE_OK) {
        // Any other failure is reported as damage: a corrupt or not-a-database code is kept, and
        // anything else becomes SQLITE_NOTADB, so isDamage holds for it.
        setError(isDamage(check) ? check : SQLITE_NOTADB,
                 QStringLiteral("数据库文件已损坏或不是数据库：%1").arg(QDir::toNativeSeparators(path)));
        sqlite3_close_v2(db);
        return false;
    }
    // Writable connections use a rollback journal that is deleted at commit. The database then
    // stays one file, which backupFile's byte copy and the checks for "-journal" beside the file
    // rely on.
    if (mode == Mode::ReadWrite || mode == Mode::Create)
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    m_db = db;
    m_path = path;
    m_mode = mode;
    {
        const std::lock_guard<std::mutex> lock(openDatabasesMutex());
        // Listed only after a successful open, with the opening thread, for closeAll.
        openDatabases().push_back({this, std::this_thread::get_id()});
    }
    return true;
}

void Database::removeStaleJournal()
{
    // Runs only on a writable connection outside a transaction, and only when a journal file is
    // there.
    const QString journal = m_path + QStringLiteral("-journal");
    if (!m_db || (m_mode != Mode::ReadWrite && m_mode != Mode::Create) || !QFileInfo::exists(journal)
        || sqlite3_get_autocommit(m_db) == 0)
        return;
    // Taking the write lock reads the file first: a journal to play back
    // is rolled back then, and what is left afterwards is no one's.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return; // another writer works: its journal stays
    // If the read succeeded, the journal left beside the file is no longer needed for playback,
    // and it is removed while the write lock still keeps other writers out.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
        QFile::remove(journal);
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

void Database::close()
{
    if (!m_db)
        return;
    // Statements are finalized first: with live statements, sqlite3_close_v2 would leave the
    // connection open until the last one was finalized.
    for (auto& weak : m_recordsets)
        if (auto s = weak.lock())
            s->finalize();
    m_recordsets.clear();
    if (sqlite3_get_autocommit(m_db) == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // An open transaction is rolled back before the journal is read, because playBackJournal does
    // nothing inside a transaction.
    playBackJournal();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    const std::lock_guard<std::mutex> lock(openDatabasesMutex());
    auto& all = openDatabases();
    all.erase(std::remove_if(all.begin(), all.end(), [this](const OpenDatabase& o) { return o.db == this; }), all.end());
}

void Database::closeAll()
{
    // The entries are gathered under the lock and closed after it is released, because close takes
    // the same non-recursive mutex.
    std::vector<Database*> mine;
    {
        const std::lock_guard<std::mutex> lock(openDatabasesMutex());
        for (const OpenDatabase& o : openDatabases())
            if (o.thread == std::this_thread::get_id())
                mine.push_back(o.db);
    }
    for (Database* db : mine)
        db->close();
}

bool Database::isHeld(int sqliteCode)
{
    // The low byte is the primary code, so extended codes such as SQLITE_BUSY_SNAPSHOT count as
    // held.
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool Database::isDamage(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void Database::setError(const QString& statement)
{
    // Without a connection there is no SQLite error to read, so the misuse is recorded with a text
    // of its own.
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("数据库未打开"), statement);
        return;
    }
    const int code = sqlite3_extended_errcode(m_db);
    setError(code, errorText(code, m_db, QString::fromUtf8(sqlite3_errmsg(m_db))), statement);
}

void Database::setError(int code, const QString& message, const QString& statement)
{
    // Only the primary code is kept; the message already carries the detail.
    m_lastErrorCode = code & 0xff;
    m_lastError = message;
    m_lastStatement = statement;
}

// The caller owns the returned statement. Only the first statement in sql is prepared. Parameters
// bind to ?1, ?2 and so on, in list order.
sqlite3_stmt* Database::prepare(const QString& sql, const QVariantList& params)
{
    if (!m_db) {
        setError(sql);
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, nullptr) != SQLITE_OK) {
        setError(sql);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    for (int i = 0; i < params.size(); ++i)
        bindValue(stmt, i + 1, params[i]);
    return stmt;
}

// Steps to the end and discards any rows. The unique_ptr finalizes the statement on every path.
bool Database::execute(const QString& sql, const QVariantList& params)
{
    std::unique_ptr<sqlite3_stmt, StatementDeleter> stmt(prepare(sql, params));
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        setError(sql);
        return false;
    }
    return true;
}

// Value of the first column of the first row; any further rows are not read. A query with no row
// gives an invalid QVariant with *ok true, while a failure gives one with *ok false.
QVariant Database::scalar(const QString& sql, const QVariantList& params, bool* ok)
{
    if (ok)
        *ok = false;
    std::unique_ptr<sqlite3_stmt, StatementDeleter> stmt(prepare(sql, params));
    if (!stmt)
        return {};
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        if (ok)
            *ok = true;
        return readColumn(stmt.get(), 0);
    }
    if (rc != SQLITE_DONE) {
        setError(sql);
        return {};
    }
    if (ok)
        *ok = true;
    return {};
}

qint64 Database::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

// IMMEDIATE takes the write lock at the start, so a write inside the transaction cannot fail
// midway on another writer's lock.
bool Database::begin()
{
    return execute(QStringLiteral("BEGIN IMMEDIATE"));
}

// The check is kept even without a connection, but the handler is installed only on an open one,
// so a check set before open is not installed. While the check returns true, SQLite stops the
// running statement with SQLITE_INTERRUPT.
void Database::setStopCheck(std::function<bool()> stopped)
{
    m_stopCheck = std::move(stopped);
    if (!m_db)
        return;
    // Every hundred steps: far less than a row of a rewrite takes.
    constexpr int kSteps = 100;
    if (m_stopCheck)
        sqlite3_progress_handler(m_db, kSteps, [](void* self) { return static_cast<Database*>(self)->m_stopCheck() ? 1 : 0; }, this);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

bool Database::commit()
{
    return execute(QStringLiteral("COMMIT"));
}

bool Database::rollback()
{
    // The journal is read after the rollback, so a write the disk refused leaves the file whole
    // again at once.
    const bool ok = execute(QStringLiteral("ROLLBACK"));
    playBackJournal();
    return ok;
}

void Database::playBackJournal()
{
    // A write the disk refused (a full disk) leaves the pages it changed in
    // the file and their old contents in the journal, which SQLite plays
    // back only when the file is next read. Read it now: the file stands
    // whole again at once, not half written until someone opens it, and a
    // copy taken meanwhile holds what was committed. Costs a look for the
    // journal after a transaction that did not commit.
    if (!m_db || sqlite3_get_autocommit(m_db) == 0 || (m_mode != Mode::ReadWrite && m_mode != Mode::Create)
        || !QFileInfo::exists(m_path + QStringLiteral("-journal")))
        return;
    sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

bool Database::tableExists(const QString& table)
{
    // The table name is matched without case. A failed query gives an invalid value, whose toInt
    // is 0, so the answer is false.
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
                  {table}).toInt() > 0;
}

QStringList Database::columnNames(const QString& table, bool* ok)
{
    if (ok)
        *ok = false;
    QStringList names;
    const QString sql = QStringLiteral("SELECT name FROM pragma_table_info(?)");
    std::unique_ptr<sqlite3_stmt, StatementDeleter> stmt(prepare(sql, {table}));
    if (!stmt)
        return names;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        names << readColumn(stmt.get(), 0).toString();
    if (rc != SQLITE_DONE) {
        setError(sql);
        return {};
    }
    if (ok)
        *ok = true;
    return names;
}

bool Database::columnExists(const QString& table, const QString& column)
{
    // The column is matched without case. A failed read gives an empty list, so the answer is
    // false.
    return columnNames(table).contains(column, Qt::CaseInsensitive);
}

void Database::releaseCache()
{
    if (m_db)
        sqlite3_db_release_memory(m_db);
}

bool Database::integrityOk()
{
    // integrity_check returns the single row "ok" for a sound file; otherwise its first row
    // describes a problem. Either a problem or a failed query gives false.
    return scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok");
}

void Database::registerRecordset(const std::shared_ptr<RecordsetState>& state)
{
    // Expired entries are dropped here, so the list does not grow with every recordset opened.
    // After requery the same state may be listed twice, and finalize takes a second call without
    // harm.
    m_recordsets.erase(std::remove_if(m_recordsets.begin(), m_recordsets.end(),
                                      [](const std::weak_ptr<RecordsetState>& w) { return w.expired(); }),
                       m_recordsets.end());
    m_recordsets.push_back(state);
}

Recordset Database::openRecordset(const QString& sql, const QVariantList& params, const QString& table)
{
    // A Recordset is returned even when preparing fails; it carries the error, and isOpen is
    // false.
    auto s = std::make_shared<RecordsetState>();
    s->db = this;
    s->sql = sql;
    s->params = params;
    s->table = table;
    Recordset rs;
    rs.d = s;
    s->stmt = prepare(sql, params);
    if (!s->stmt) {
        s->error = m_lastError;
        s->errorCode = m_lastErrorCode;
        return rs;
    }
    registerRecordset(s);
    // An updatable recordset reads the rowid first; it is not one of its fields.
    for (int i = s->offset(); i < sqlite3_column_count(s->stmt); ++i)
        s->names << QString::fromUtf8(sqlite3_column_name(s->stmt, i));
    // The first row is read ahead, so bof and eof are known at once.
    s->empty = !stepRow(*s);
    // A query whose first step fails did not open: it is an error, not an
    // empty result.
    if (s->empty && !s->error.isEmpty())
        s->finalize();
    return rs;
}

bool Database::readIntegers(const QString& sql, const QVariantList& params, std::vector<qint64>& values)
{
    // Values are appended to what the vector already holds. On failure the vector keeps the rows
    // read before it.
    std::unique_ptr<sqlite3_stmt, StatementDeleter> stmt(prepare(sql, params));
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        values.push_back(sqlite3_column_int64(stmt.get(), 0));
    if (rc != SQLITE_DONE) {
        setError(sql);
        return false;
    }
    return true;
}

Recordset Database::query(const QString& sql, const QVariantList& params)
{
    return openRecordset(sql, params, {});
}

Recordset Database::table(const QString& table, const QString& where, const QVariantList& params,
                          const QString& orderBy)
{
    // where and orderBy go into the SQL as given, and values come in through params. For example,
    // table("Orders", "Id>?", {5}, "Id") runs SELECT rowid AS __rowid__, * FROM "Orders" WHERE
    // Id>? ORDER BY Id.
    QString sql = QStringLiteral("SELECT rowid AS __rowid__, * FROM ") + quoteIdentifier(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return openRecordset(sql, params, table);
}

namespace {
// Sizes of the file being written against the file read: the share done.
struct SizeProgress {
    // Progress of a VACUUM INTO: job is reported to, target is the file being written, expected is
    // the size of the source file, and last is the percent last reported.
    const FileJob* job;
    QString target;
    qint64 expected;
    int last = -1;
};

int vacuumProgress(void* data)
{
    auto* p = static_cast<SizeProgress*>(data);
    if (p->expected > 0) {
        // The share is capped at 99, so 100 is reported only after the check and the replace. For
        // example, 30 MB written of 120 MB gives 25.
        const int percent = int(std::min<qint64>(99, QFileInfo(p->target).size() * 100 / p->expected));
        if (percent != p->last) {
            p->last = percent;
            p->job->report(percent);
        }
    }
    // Returning 0 never interrupts the VACUUM.
    return 0;
}

void failJob(FileJob* job, const QString& error, bool damaged = false)
{
    // A null job takes no error.
    if (job) {
        job->error = error;
        job->damaged = damaged;
    }
}
} // namespace

bool Database::compactFile(const QString& path, FileJob* job)
{
    const QString temp = path + QStringLiteral(".compact");
    // A file left by an earlier run is removed, because VACUUM INTO refuses a target that exists
    // and is not empty.
    QFile::remove(temp);
    {
        Database db;
        if (!db.open(path, Mode::ReadWrite)) {
            failJob(job, db.lastError(), db.damaged());
            return false;
        }
        // A job that is reported to but never read stands in when the caller gave none, so the
        // handler always has a job to report to.
        FileJob silent;
        SizeProgress progress{job ? job : &silent, temp, QFileInfo(path).size()};
        // The size is looked at every 20000 virtual machine steps, not on each one.
        sqlite3_progress_handler(db.handle(), 20000, vacuumProgress, &progress);
        const bool ok = db.execute(QStringLiteral("VACUUM INTO ?"), {temp});
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
        if (!ok) {
            // A copy that cannot be made says why the folder refuses it.
            const QString folder = db.damaged() ? QString() : FolderWriteProblem(QFileInfo(temp).absolutePath());
            failJob(job, folder.isEmpty() ? db.lastError() : folder, db.damaged());
            QFile::remove(temp);
            return false;
        }
        db.close();
    }
    {
        Database check;
        // The file was just written whole by SQLite itself: the quick check of
        // its pages and records is enough, and costs half the full check.
        if (!check.open(temp, Mode::ReadOnly)
            || check.scalar(QStringLiteral("PRAGMA quick_check")).toString() != QLatin1String("ok")) {
            failJob(job, QStringLiteral("压缩后的数据库未通过检查"));
            check.close();
            QFile::remove(temp);
            return false;
        }
    }
    QString error;
    if (!replaceFile(temp, path, &error)) {
        failJob(job, error);
        QFile::remove(temp);
        return false;
    }
    if (job)
        job->report(100);
    return true;
}

bool DatabaseHeldElsewhere(Database& db, int waitMs)
{
    // Asks whether another connection holds the write lock: it tries BEGIN IMMEDIATE, waiting up
    // to waitMs, and at once rolls back if it got the lock. False when there is no connection or
    // this connection has its own transaction open.
    sqlite3* handle = db.handle();
    if (!handle || sqlite3_get_autocommit(handle) == 0)
        return false;
    sqlite3_busy_timeout(handle, waitMs);
    const int rc = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    // The usual five-second wait is put back whatever the outcome.
    sqlite3_busy_timeout(handle, 5000);
    return Database::isHeld(rc);
}

bool Database::backupFile(const QString& source, const QString& target, QString* error)
{
    // The error text comes from the job's error field.
    FileJob job;
    const bool ok = backupFile(source, target, job);
    if (!ok && error)
        *error = job.error;
    return ok;
}

bool Database::backupFile(const QString& source, const QString& target, FileJob& job)
{
    // The source is opened read-only; the copy is written to target.part and put in place only
    // when whole.
    Database src;
    if (!src.open(source, Mode::ReadOnly)) {
        failJob(&job, src.lastError(), src.damaged());
        return false;
    }
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    bool ok = false;
    QString why;
    // With a rollback journal the file is the whole database, and no writer
    // can change it while a read transaction holds its lock: a byte copy
    // taken then is consistent, and as fast as the file system copies. A
    // database in WAL mode goes through SQLite's online backup.
    if (src.scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        // Reading sqlite_master inside the transaction takes the read lock that keeps writers out
        // for the copy. If either step fails, ok stays false and the generic message below is
        // used.
        if (src.begin() && src.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).isValid()) {
            auto copy = [&] {
                ok = copyFileWhole(source, temp, [&job](qint64 done, qint64 total) {
                    // Bytes copied give the share, 0 to 99. For example, 50 of 200 MB gives 24,
                    // since 50*99/200 rounds down.
                    job.report(total > 0 ? int(done * 99 / total) : 0);
                }, &why, job.flushToDisk);
            };
            // The alongside work runs on this thread against the same read transaction while the
            // copier thread copies; both are done before the outcome is looked at.
            if (job.alongside) {
                // The kernel copies while this thread reads the source.
                std::thread copier(copy);
                const bool besideOk = job.alongside(src);
                copier.join();
                if (!besideOk) {
                    src.rollback();
                    src.close();
                    QFile::remove(temp);
                    // An error text the alongside work set is kept; otherwise the target is named.
                    if (job.error.isEmpty())
                        failJob(&job, QStringLiteral("无法复制数据库文件：%1").arg(QDir::toNativeSeparators(target)));
                    return false;
                }
            } else {
                copy();
            }
        }
        src.rollback();
    } else {
        sqlite3* dst = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            failJob(&job, QStringLiteral("无法创建文件：%1").arg(QDir::toNativeSeparators(target)));
            sqlite3_close_v2(dst);
            return false;
        }
        // The backup reads in the transaction the work beside it was done in.
        if (job.alongside && (!src.begin() || !job.alongside(src))) {
            src.rollback();
            sqlite3_close_v2(dst);
            src.close();
            QFile::remove(temp);
            if (job.error.isEmpty())
                failJob(&job, src.lastError());
            return false;
        }
        sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src.handle(), "main");
        ok = backup != nullptr;
        if (backup) {
            // -1 copies every page in one step.
            ok = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            sqlite3_backup_finish(backup);
        }
        if (!ok)
            why = errorText(sqlite3_extended_errcode(dst), dst, QString::fromUtf8(sqlite3_errmsg(dst)));
        if (ok)
            sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close_v2(dst);
        if (job.alongside)
            src.rollback();
    }
    src.close();
    // flushToDisk chooses replaceFile over a plain std::rename; a failed rename is described from
    // errno.
    if (ok && job.flushToDisk)
        ok = replaceFile(temp, target, &why);
    else if (ok && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        why = SystemErrorText(errno);
    }
    if (!ok) {
        QFile::remove(temp);
        // Said of the file the caller named, never of the part being written;
        // each caller says what its job was.
        const QString place = QDir::toNativeSeparators(target);
        // A message that names the part file is made to name the target instead. For example, a
        // text naming C:\a\b.db.part now names C:\a\b.db and is used as it is; a text without the
        // path becomes 无法复制数据库文件：C:\a\b.db（text）.
        why.replace(QDir::toNativeSeparators(temp), place);
        failJob(&job, why.contains(place) ? why
                      : QStringLiteral("无法复制数据库文件：%1").arg(place)
                            + (why.isEmpty() ? QString() : QStringLiteral("（") + why + QStringLiteral("）")));
        return false;
    }
    job.report(100);
    return true;
}

bool Database::copyFileAsIs(const QString& source, const QString& target, FileJob& job)
{
    // Copies bytes without opening the source as a database, through target.part and replaceFile,
    // with progress from 0 to 99 and then 100.
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    QString why;
    const bool ok = copyFileWhole(source, temp, [&job](qint64 done, qint64 total) {
        job.report(total > 0 ? int(done * 99 / total) : 0);
    }, &why) && replaceFile(temp, target, &why);
    if (!ok) {
        QFile::remove(temp);
        failJob(&job, QStringLiteral("复制失败：") + why);
        return false;
    }
    job.report(100);
    return true;
}

// ---- Recordset ----------------------------------------------------------------

bool Recordset::isOpen() const
{
    // True while the statement is live: false after close, after a failed prepare, or after a
    // first step that failed.
    return d && d->stmt;
}

bool Recordset::failed() const
{
    return d && !d->error.isEmpty();
}

bool Recordset::damaged() const
{
    return d && Database::isDamage(d->errorCode);
}

// Without state there is nothing to read, so eof is true.
bool Recordset::eof() const
{
    return !d || d->eof;
}

bool Recordset::bof() const
{
    // True when the latest open, moveFirst or requery found no row; it does not mean the recordset
    // stands before its first row.
    return !d || d->empty;
}

void Recordset::moveFirst()
{
    if (!isOpen())
        return;
    // Reset runs the query again from the start, so it sees the current data; a parked place and
    // an earlier error are forgotten.
    sqlite3_reset(d->stmt);
    d->parked = false;
    d->position = -1;
    d->error.clear();
    d->errorCode = 0;
    d->empty = !stepRow(*d);
}

void Recordset::moveNext()
{
    if (!isOpen() || d->eof)
        return;
    // A parked statement first goes back to its row; if that fails, the recordset ends at eof.
    if (d->parked && !resumeParked(*d)) {
        d->eof = true;
        d->row.clear();
        return;
    }
    stepRow(*d);
}

void Recordset::releaseRead()
{
    // Does nothing at eof or when already parked.
    if (!isOpen() || d->eof || d->parked)
        return;
    // The row's values are already copied out; only the place is kept.
    sqlite3_reset(d->stmt);
    d->parked = true;
}

void Recordset::close()
{
    // The statement is finalized for every handle sharing this state, and this handle lets go of
    // it.
    if (d)
        d->finalize();
    d.reset();
}

void Recordset::requery()
{
    if (!d || !d->db || !d->db->handle())
        return;
    d->finalize();
    d->count = -1;
    d->parked = false;
    d->position = -1;
    d->error.clear();
    d->errorCode = 0;
    // Prepared again with the same SQL and parameters. The field names are kept from the first
    // open.
    d->stmt = d->db->prepare(d->sql, d->params);
    if (!d->stmt) {
        d->error = d->db->lastError();
        d->errorCode = d->db->lastErrorCode();
        return;
    }
    d->db->registerRecordset(d);
    d->empty = !stepRow(*d);
    if (d->empty && !d->error.isEmpty())
        d->finalize();
}

int Recordset::fieldCount() const
{
    return d ? d->names.size() : 0;
}

QString Recordset::fieldName(int index) const
{
    return d ? d->names.value(index) : QString();
}

// Names are compared without case, and the first match wins; an unknown name gives -1, and field()
// then gives an invalid value.
int Recordset::fieldIndex(const QString& name) const
{
    if (!d)
        return -1;
    for (int i = 0; i < d->names.size(); ++i)
        if (d->names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Recordset::field(int index) const
{
    // Out of range, or at eof where row is empty, gives an invalid QVariant.
    if (!d || index < 0 || index >= d->row.size())
        return {};
    return d->row[index];
}

QVariant Recordset::field(const QString& name) const
{
    return field(fieldIndex(name));
}

qint64 Recordset::recordCount()
{
    if (!d || !d->db || !d->db->handle())
        return 0;
    if (d->count < 0) {
        bool ok = false;
        // The recordset's SQL is wrapped in a counting query with the same parameters: "SELECT a
        // FROM t WHERE b=?" becomes "SELECT count(*) FROM (SELECT a FROM t WHERE b=?)". The count
        // is cached until it is set back to -1.
        const QVariant n = d->db->scalar(QStringLiteral("SELECT count(*) FROM (") + d->sql + QLatin1Char(')'), d->params, &ok);
        if (!ok) {
            // The count could not be read whole: say so, never a short number.
            d->error = d->db->lastError();
            d->errorCode = d->db->lastErrorCode();
            return 0;
        }
        d->count = n.toLongLong();
    }
    return d->count;
}

bool Recordset::updatable() const
{
    return d && !d->table.isEmpty();
}

bool Recordset::addNew()
{
    // Starts collecting fields for a new row; the recordset does not move.
    if (!updatable() || !d->db->handle())
        return false;
    d->editMode = RecordsetState::EditMode::Add;
    d->pending.clear();
    return true;
}

bool Recordset::edit()
{
    // Editing needs a current row, whose rowid the UPDATE will name.
    if (!updatable() || d->eof || !d->db->handle())
        return false;
    d->editMode = RecordsetState::EditMode::Edit;
    d->pending.clear();
    return true;
}

void Recordset::setField(const QString& name, const QVariant& value)
{
    // Ignored outside addNew or edit. Setting the same name twice, in any case, replaces the first
    // value.
    if (!d || d->editMode == RecordsetState::EditMode::None)
        return;
    for (auto& p : d->pending)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    d->pending.append({name, value});
}

bool Recordset::update()
{
    if (!d || d->editMode == RecordsetState::EditMode::None || !d->db->handle())
        return false;
    Database& db = *d->db;
    QStringList cols;
    QVariantList values;
    for (const auto& p : d->pending) {
        cols << quoteIdentifier(p.first);
        values << p.second;
    }
    bool ok;
    if (d->editMode == RecordsetState::EditMode::Add) {
        QString sql;
        if (cols.isEmpty()) {
            // An added row with no fields set takes every column's default.
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(d->table));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdentifier(d->table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        // The new row is not read into the recordset; only its rowid is kept in lastModified.
        ok = db.execute(sql, values);
        if (ok)
            d->lastModified = db.lastInsertId();
    } else {
        if (cols.isEmpty()) {
            // An edit with no fields set changes nothing and counts as done.
            ok = true;
        } else {
            QStringList sets;
            for (const QString& c : cols)
                sets << c + QStringLiteral("=?");
            // The rowid binds last, to the ? of the WHERE clause, after one value for each SET.
            values << d->rowid;
            ok = db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                                .arg(quoteIdentifier(d->table), sets.join(QLatin1Char(','))),
                            values);
        }
        if (ok) {
            d->lastModified = d->rowid;
            for (const auto& p : d->pending) {
                const int i = fieldIndex(p.first);
                // The kept row takes the stored form of each value, so setting true shows -1;
                // names that are not fields of the recordset are skipped.
                if (i >= 0)
                    d->row[i] = toStoredValue(p.second);
            }
        }
    }
    if (!ok) {
        d->error = db.lastError();
        d->errorCode = db.lastErrorCode();
    }
    // The edit ends and its fields are dropped even when the write failed; the count is read again
    // next time.
    d->editMode = RecordsetState::EditMode::None;
    d->pending.clear();
    d->count = -1;
    return ok;
}

void Recordset::cancelUpdate()
{
    if (!d)
        return;
    d->editMode = RecordsetState::EditMode::None;
    d->pending.clear();
}

bool Recordset::del()
{
    if (!updatable() || d->eof || !d->db->handle())
        return false;
    // The row is deleted by its rowid. The recordset keeps its copied values until the next move.
    const bool ok = d->db->execute(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoteIdentifier(d->table)),
                                   {d->rowid});
    if (!ok) {
        d->error = d->db->lastError();
        d->errorCode = d->db->lastErrorCode();
    }
    d->count = -1;
    return ok;
}

qint64 Recordset::lastModified() const
{
    return d ? d->lastModified : 0;
}

QString Recordset::lastError() const
{
    return d ? d->error : QString();
}

// ---- Transaction --------------------------------------------------------------

Statement::Statement(Database& db, const QString& sql) : m_db(db), m_sql(sql)
{
    // Prepared once here; a failure is recorded in the Database, and every later call returns
    // false.
    m_stmt = db.prepare(sql, {});
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

bool Statement::start(const QVariantList& params)
{
    if (!m_stmt)
        return false; // the database kept why it could not be prepared
    // Clearing the bindings makes any parameter not given bind NULL instead of keeping the last
    // call's value.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (int i = 0; i < params.size(); ++i)
        bindValue(m_stmt, i + 1, params[i]);
    return true;
}

bool Statement::execute(const QVariantList& params)
{
    if (!start(params))
        return false;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        m_db.setError(m_sql);
        return false;
    }
    // Reset after finishing, so the statement holds no lock until its next run.
    sqlite3_reset(m_stmt);
    return true;
}

QVariant Statement::scalar(const QVariantList& params, bool* ok)
{
    if (ok)
        *ok = false;
    if (!start(params))
        return {};
    const int rc = sqlite3_step(m_stmt);
    QVariant value;
    if (rc == SQLITE_ROW)
        value = readColumn(m_stmt, 0);
    else if (rc != SQLITE_DONE) {
        m_db.setError(m_sql);
        return {};
    }
    // Reset at once: an open read would hold the statement's lock.
    sqlite3_reset(m_stmt);
    if (ok)
        *ok = true;
    return value;
}

Transaction::Transaction(Database& db) : m_db(db)
{
    // m_ok tells whether the transaction began. Without it, the destructor does not roll back a
    // transaction this object never opened.
    m_ok = m_db.begin();
}

Transaction::~Transaction()
{
    // A transaction that began and was not committed is rolled back when the object goes.
    if (m_ok && !m_done)
        m_db.rollback();
}

bool Transaction::commit()
{
    // Only one successful commit counts; a transaction that never began cannot commit.
    if (!m_ok || m_done)
        return false;
    // A commit refused (another program's lock outlasting the wait) leaves
    // the transaction open: it is rolled back with this object, never left
    // to take the statements that follow on the connection.
    m_done = m_db.commit();
    return m_done;
}

} // namespace vnk
