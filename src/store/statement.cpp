/*
 * Wraps the SQLite C API for the store. Each Statement takes a prepared statement from a
 * per-connection StatementCache for its lifetime and hands it back at the end; while it holds it,
 * the statement is bound, stepped and read by column name, and every failure becomes a
 * DatabaseError through raise_error. WriteScope brackets a write in BEGIN IMMEDIATE and rolls it
 * back unless committed, keeping any failed rollback in a string the connection shares. A
 * process-wide list of write requests per file, under one mutex, is bumped by want_write and
 * watched by YieldingWork's progress handler, so long schema work stops as soon as a write on its
 * file is asked for.
 */
#include "store/statement.h"

#include "common/errors.h"
#include "common/text.h"
#include "store/log.h"

#include <sqlite3.h>

#include <QThread>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace store_detail {

void raise_error(sqlite3 *db, int code)
{
    // The connection's message describes the last failure; when the code came
    // from elsewhere (a backup step, a closed handle) it may not, so use the code's text.
    const int last = db ? sqlite3_errcode(db) : SQLITE_OK;
    // Extended codes keep the primary code in their low byte, so an extended I/O error still
    // matches the connection's plain one; only on a match do the connection's message and system
    // errno describe this failure.
    const bool own = db && (last & 0xff) == (code & 0xff);
    // SQLite says "disk I/O error" when the system refused a write for want
    // of room (growing the log's index, most often at opening): said as
    // SQLite says it of a full disk met inside the database.
    if (own && (code & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC)
        throw DatabaseError(QString::fromUtf8(sqlite3_errstr(SQLITE_FULL)), SQLITE_FULL);
    const char *message = own ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // The thrown code is always the primary code, its extended bits masked off.
    throw DatabaseError(QString::fromUtf8(message), code & 0xff);
}

StatementCache::~StatementCache()
{
    // Only idle statements are finalized here; one held by a live Statement is not in _idle.
    for (auto &[sql, statements] : _idle)
        for (sqlite3_stmt *stmt : statements)
            sqlite3_finalize(stmt);
}

sqlite3_stmt *StatementCache::acquire(const std::string &sql)
{
    // Taking the idle copy out of the vector means a second Statement on the same SQL, opened
    // while the first is live, finds none and prepares its own.
    auto found = _idle.find(sql);
    if (found != _idle.end() && !found->second.empty()) {
        sqlite3_stmt *stmt = found->second.back();
        found->second.pop_back();
        return stmt;
    }
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(_db, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // Finalizing a null statement is a no-op in SQLite, so this is harmless when prepare
        // produced none.
        sqlite3_finalize(stmt);
        raise_error(_db, rc);
    }
    return stmt;
}

void StatementCache::release(const std::string &sql, sqlite3_stmt *stmt)
{
    // Reset ends any unfinished run and clear_bindings sets every parameter to NULL, so the next
    // user starts clean and no pointer or static text bound by the last run stays referenced.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    _idle[sql].push_back(stmt);
}

// _stmt is initialized from _sql, which the header declares before it, so the moved SQL is already
// in place when acquire runs.
Statement::Statement(StatementCache &cache, sqlite3 *db, std::string sql)
    : _cache(cache), _db(db), _sql(std::move(sql)), _stmt(cache.acquire(_sql))
{
}

Statement::~Statement()
{
    // Runs during unwinding too, so a statement whose run threw still returns to the cache.
    _cache.release(_sql, _stmt);
}

Statement &Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(_stmt, index, value);
    if (rc != SQLITE_OK)
        raise_error(_db, rc);
    return *this;
}

Statement &Statement::bind_pointer(int index, void *pointer, const char *type)
{
    const int rc = sqlite3_bind_pointer(_stmt, index, pointer, type, nullptr);
    if (rc != SQLITE_OK)
        raise_error(_db, rc);
    return *this;
}

namespace {

// Bound with its terminator, SQLite need not copy a value again to end it
// with one each time it reads it as text: a long body's save, whose index
// triggers read the new body several times, held several copies. A text
// with a NUL inside keeps its length, which alone reaches past it.
int bound_length(const QByteArray &utf8)
{
    // QByteArray data always ends in a NUL, so -1 lets SQLite read up to it; for the three bytes
    // "a", NUL, "b" the length 3 is passed, or the value would end after "a".
    return utf8.contains('\0') ? int(utf8.size()) : -1;
}

} // namespace

Statement &Statement::bind(int index, const QString &value)
{
    // This UTF-8 copy dies when the method returns, so SQLite is told to take its own
    // (SQLITE_TRANSIENT).
    const QByteArray utf8 = value.toUtf8();
    const int rc =
        sqlite3_bind_text(_stmt, index, utf8.constData(), bound_length(utf8), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        raise_error(_db, rc);
    return *this;
}

Statement &Statement::bind(int index, KeptUtf8 value)
{
    // SQLITE_STATIC: SQLite reads the caller's bytes in place until release resets the statement,
    // so they must not change or be freed before then.
    const int rc = sqlite3_bind_text(_stmt, index, value.bytes.constData(),
                                     bound_length(value.bytes), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        raise_error(_db, rc);
    return *this;
}

bool Statement::step()
{
    // Any code besides ROW and DONE, such as BUSY or a constraint failure, ends in raise_error,
    // which never returns.
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    raise_error(_db, rc);
}

void Statement::write()
{
    // Rows a write returns are stepped past and dropped.
    while (step()) {
    }
}

int Statement::column(const char *name) const
{
    // Linear over the result's columns and blind to ASCII case, so "ID" finds a column named "id".
    const int count = sqlite3_column_count(_stmt);
    for (int i = 0; i < count; ++i)
        if (sqlite3_stricmp(sqlite3_column_name(_stmt, i), name) == 0)
            return i;
    return -1;
}

qint64 Statement::integer(int column) const
{
    // A -1 from column() reads as 0 without reaching SQLite.
    return column < 0 ? 0 : sqlite3_column_int64(_stmt, column);
}

QString Statement::text(int column) const
{
    if (column < 0)
        return QString();
    // column_text comes before column_bytes so the count is that of the UTF-8 form just produced.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    if (!bytes)
        return QString();
    return text::from_utf8(QByteArrayView(bytes, sqlite3_column_bytes(_stmt, column)));
}

std::string_view Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(_stmt, column));
    if (!data)
        return {};
    return std::string_view(data, std::size_t(sqlite3_column_bytes(_stmt, column)));
}

std::string_view Statement::bytes(int column) const
{
    if (column < 0)
        return {};
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    if (!data)
        return {};
    return std::string_view(data, std::size_t(sqlite3_column_bytes(_stmt, column)));
}

Note Statement::note() const
{
    return note(text(column("body")));
}

Note Statement::note(QString body) const
{
    // Indices are looked up on the first call and reused for every later row; note() and
    // revision() share _fields, so one Statement must read only one kind of record.
    if (_fields.empty())
        for (const char *name :
             {"id", "title", "tags", "created_at", "updated_at", "pinned", "archived"})
            _fields.push_back(column(name));
    const auto &f = _fields;
    // f[0] to f[6] follow the list above; a column the result lacks reads as 0 or empty.
    return Note(integer(f[0]), text(f[1]), text(f[2]), std::move(body), text(f[3]), text(f[4]),
                int(integer(f[5])), int(integer(f[6])));
}

NoteRevision Statement::revision() const
{
    if (_fields.empty())
        for (const char *name : {"id", "note_id", "title", "tags", "body", "created_at", "reason"})
            _fields.push_back(column(name));
    const auto &f = _fields;
    return NoteRevision(integer(f[0]), integer(f[1]), text(f[2]), text(f[3]), text(f[4]),
                        text(f[5]), text(f[6]));
}

void begin_if_needed(sqlite3 *db)
{
    // Autocommit on means no transaction is open; one already open is joined, not refused.
    if (sqlite3_get_autocommit(db))
        execute(db, "BEGIN");
}

void commit(sqlite3 *db)
{
    if (!sqlite3_get_autocommit(db))
        execute(db, "COMMIT");
}

QString rollback(sqlite3 *db) noexcept
{
    if (!db || sqlite3_get_autocommit(db))
        return QString();
    const int rc = sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A ROLLBACK that succeeds yet leaves autocommit off is still reported, since a transaction
    // remains open.
    if (rc == SQLITE_OK && sqlite3_get_autocommit(db))
        return QString();
    return QString::fromUtf8(rc == SQLITE_OK ? "a transaction is still open" : sqlite3_errmsg(db));
}

WriteScope::WriteScope(sqlite3 *db, QString &rollback_failure)
    : _db(db), _rollback_failure(rollback_failure)
{
    // A rollback that failed earlier on this connection left its reason here; every scope is
    // refused until reopening clears it.
    if (!_rollback_failure.isEmpty())
        throw DatabaseError(QStringLiteral("The database refuses changes until it is opened "
                                           "again: a rollback failed: ") +
                            _rollback_failure);
    if (!sqlite3_get_autocommit(db))
        throw DatabaseError(QStringLiteral("A transaction is already open on this connection"));
    // Announced before BEGIN IMMEDIATE, so yielding work on the same file is interrupted and lets
    // go of the write lock this BEGIN needs.
    want_write(db);
    execute(db, "BEGIN IMMEDIATE");
}

WriteScope::~WriteScope()
{
    if (_committed)
        return;
    const QString failure = rollback(_db);
    if (!failure.isEmpty()) {
        // Stored in the connection's shared string, which makes every later WriteScope constructor
        // throw.
        _rollback_failure = failure;
        qCWarning(lc_store, "Rollback failed, no further changes are written: %s",
                  qUtf8Printable(failure));
    }
}

void WriteScope::commit()
{
    execute(_db, "COMMIT");
    // Set only after COMMIT succeeds, so a failed COMMIT leaves the destructor to roll back.
    _committed = true;
}

qint64 stored_bytes(sqlite3 *db, const char *table, const char *column, qint64 rowid)
{
    // A blob handle parses the row's header to find the value, and reads
    // nothing of it until asked.
    sqlite3_blob *blob = nullptr;
    // Flag 0 opens the handle read-only; when the open fails, as for a missing row, the size reads
    // as 0.
    const int rc = sqlite3_blob_open(db, "main", table, column, rowid, 0, &blob);
    const qint64 bytes = rc == SQLITE_OK ? sqlite3_blob_bytes(blob) : 0;
    // Closing the null handle a failed open leaves is a no-op in SQLite.
    sqlite3_blob_close(blob);
    return bytes;
}

namespace {

using Clock = std::chrono::steady_clock;

// Writes asked for per file, and when the last one was; a few files at most.
struct WriteWish {
    std::string file;
    // Bumped by each want_write; yielding work compares it with its snapshot to tell whether a
    // write was asked for since it began.
    quint64 count = 0;
    // The clock's epoch until the first want_write, so a file never written to reads as long
    // quiet.
    Clock::time_point last;
};

// Guards wishes, shared by every connection and thread of the process.
std::mutex wishes_mutex;
std::vector<WriteWish> wishes;

std::string main_file(sqlite3 *db)
{
    const char *name = sqlite3_db_filename(db, "main");
    return name ? std::string(name) : std::string();
}

// Under wishes_mutex.
WriteWish &wish_for(const std::string &file)
{
    for (WriteWish &wish : wishes)
        if (wish.file == file)
            return wish;
    // A file not yet listed gets an entry with count 0, so looking one up adds no wish.
    wishes.push_back({file, 0, Clock::time_point()});
    return wishes.back();
}

// The VM instructions between two looks at whether to give way: a fraction
// of a millisecond.
constexpr int PROGRESS_STEPS = 2000;
// Sleep between looks in wait_for_pause.
constexpr int PAUSE_STEP_MS = 20;

} // namespace

void want_write(sqlite3 *db)
{
    const std::string file = main_file(db);
    // A database with no main file name has no entry to bump.
    if (file.empty())
        return;
    const std::lock_guard<std::mutex> lock(wishes_mutex);
    WriteWish &wish = wish_for(file);
    ++wish.count;
    wish.last = Clock::now();
}

YieldingWork::YieldingWork(sqlite3 *db, std::function<bool()> stopped)
    : _db(db), _file(main_file(db)), _stopped(std::move(stopped))
{
    // SQLite calls the handler every PROGRESS_STEPS VM instructions on this connection, replacing
    // any handler set before; the destructor removes it.
    sqlite3_progress_handler(_db, PROGRESS_STEPS, &YieldingWork::_on_progress, this);
}

YieldingWork::~YieldingWork()
{
    sqlite3_progress_handler(_db, 0, nullptr, nullptr);
}

int YieldingWork::_on_progress(void *work)
{
    auto *self = static_cast<YieldingWork *>(work);
    // A nonzero return makes SQLite abandon the running statement with SQLITE_INTERRUPT.
    if (self->_stopped && self->_stopped()) {
        self->_stop_seen = true;
        return 1;
    }
    const std::lock_guard<std::mutex> lock(wishes_mutex);
    // Any want_write on this file since run took its snapshot, from any connection, interrupts the
    // work.
    return wish_for(self->_file).count != self->_writes_at_start ? 1 : 0;
}

bool YieldingWork::run(const char *sql)
{
    {
        const std::lock_guard<std::mutex> lock(wishes_mutex);
        // Writes asked for before this snapshot do not interrupt this run.
        _writes_at_start = wish_for(_file).count;
    }
    _stop_seen = false;
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    // A write that came before the lock was ours waits for none of it.
    if (rc == SQLITE_INTERRUPT || rc == SQLITE_BUSY) {
        // The work's partial changes are discarded so it can be tried again whole.
        rollback(_db);
        return false;
    }
    raise_error(_db, rc);
}

bool YieldingWork::wait_for_pause(int quiet_ms) const
{
    for (;;) {
        if (_stopped && _stopped())
            return false;
        Clock::time_point last;
        {
            const std::lock_guard<std::mutex> lock(wishes_mutex);
            last = wish_for(_file).last;
        }
        // With quiet_ms 500: a write wished 120 ms ago sends the loop to sleep 20 ms and look
        // again; one wished 500 ms or more ago returns true.
        if (Clock::now() - last >= std::chrono::milliseconds(quiet_ms))
            return true;
        QThread::msleep(PAUSE_STEP_MS);
    }
}

void execute(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise_error(db, rc);
}

QByteArray file_name_for_sqlite(const QString &path)
{
    // With URI file names enabled, a path starting "file:" would be parsed as a URI;
    // "file:notes.db" goes in as "./file:notes.db", a plain relative name.
    if (path.startsWith(QLatin1String("file:")))
        return QByteArray("./") + path.toUtf8();
    return path.toUtf8();
}

} // namespace store_detail
