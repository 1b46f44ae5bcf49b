#pragma once

// Thin layer over the SQLite C API used by NoteRepository: prepared,
// reusable statements with bound parameters, lenient column reads, and the
// store's transaction helpers. Internal to the store.

#include "store/note.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace store_detail {

// Raises DatabaseError with the connection's last message (or the code's text).
[[noreturn]] void raise_error(sqlite3 *db, int code);

// Prepared statements kept for reuse, keyed by their SQL text. A statement in
// use is taken out of the cache, so a nested use of the same SQL gets its own.
class StatementCache {
public:
    explicit StatementCache(sqlite3 *db) : _db(db) {}
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    sqlite3_stmt *acquire(const std::string &sql);
    void release(const std::string &sql, sqlite3_stmt *stmt);

private:
    sqlite3 *_db;
    std::map<std::string, std::vector<sqlite3_stmt *>> _idle;
};

// UTF-8 text that stays unchanged until the statement's run ends: bound
// without SQLite taking a copy of its own.
struct KeptUtf8 {
    const QByteArray &bytes;
};

// One run of a cached statement; reset and handed back when it goes out of scope.
class Statement {
public:
    Statement(StatementCache &cache, sqlite3 *db, std::string sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, qint64(value)); }
    Statement &bind(int index, const QString &value);
    Statement &bind(int index, KeptUtf8 value);
    // An object for a function of the statement to find by `type`
    // (sqlite3_bind_pointer); it must outlive the statement's run.
    Statement &bind_pointer(int index, void *pointer, const char *type);
    template <typename... Values> Statement &bind_all(const Values &...values)
    {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    // Steps once: true with a row, false when done. Throws DatabaseError.
    bool step();
    // Runs to completion; inside a WriteScope for anything that must be atomic.
    void write();

    // Column index by name, -1 when the result has no such column.
    int column(const char *name) const;
    qint64 integer(int column) const;
    // UTF-8 read exactly as stored (a leading U+FEFF included) and leniently:
    // NULL reads as empty text, invalid bytes as U+FFFD.
    QString text(int column) const;
    // The column's bytes as SQLite holds them, valid until the next step.
    std::string_view bytes(int column) const;
    // The column read as a blob, unconverted, valid until the next step.
    std::string_view blob(int column) const;

    Note note() const;
    // The same with the body already read from this row.
    Note note(QString body) const;
    NoteRevision revision() const;

private:
    StatementCache &_cache;
    sqlite3 *_db;
    std::string _sql;
    sqlite3_stmt *_stmt;
    // Column indices of the record fields, looked up by name on the first row.
    mutable std::vector<int> _fields;
};

// Transaction helpers for opening the file: a deferred BEGIN when none is
// open, COMMIT when one is.
void begin_if_needed(sqlite3 *db);
void commit(sqlite3 *db);
// Discards an open transaction; never throws. Empty when none is left open,
// else why the ROLLBACK failed.
QString rollback(sqlite3 *db) noexcept;

// The size in bytes of a text or blob value, read from its row's header
// without reading the value; 0 for a value of another type or a missing row.
qint64 stored_bytes(sqlite3 *db, const char *table, const char *column, qint64 rowid);

// Runs SQL that takes no parameters and returns no rows we need.
void execute(sqlite3 *db, const char *sql);

// One writing operation, one transaction: BEGIN IMMEDIATE takes the write
// lock before anything is read, so what the operation checks is what it
// writes over. A transaction already open is refused rather than joined (its
// owner would commit or discard our writes with its own). Unless committed,
// the scope rolls back; when that fails the connection keeps the reason in
// `rollback_failure` and every later scope on it is refused until it is
// opened again, since what a half-finished transaction left is unknown.
class WriteScope {
public:
    WriteScope(sqlite3 *db, QString &rollback_failure);
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;
    void commit();

private:
    sqlite3 *_db;
    QString &_rollback_failure;
    bool _committed = false;
};

// Long schema work (building an index over every note) holds the write lock
// of its file for as long as it runs and cannot be cut into parts. Done
// through a YieldingWork, it gives way to every write of another connection
// of this process on the same file: the write interrupts it (what it did is
// rolled back, within milliseconds) instead of waiting for it, and the work
// is tried again once writes pause. WriteScope asks for this before it takes
// the lock.
class YieldingWork {
public:
    // On `db`; `stopped` is asked as it runs and ends it when true.
    YieldingWork(sqlite3 *db, std::function<bool()> stopped);
    ~YieldingWork();
    YieldingWork(const YieldingWork &) = delete;
    YieldingWork &operator=(const YieldingWork &) = delete;

    // Runs one statement of such work. True when it completed; false when a
    // write or `stopped` interrupted it (nothing of it stays). Throws
    // DatabaseError for any other failure.
    bool run(const char *sql);
    // Waits until no write was asked for during `quiet_ms`, or `stopped`.
    // Returns false when stopped.
    bool wait_for_pause(int quiet_ms) const;

private:
    static int _on_progress(void *work);

    sqlite3 *_db;
    std::string _file;
    std::function<bool()> _stopped;
    quint64 _writes_at_start = 0;
    bool _stop_seen = false;
};

// Tells yielding work on the file of `db` that a write of this connection
// wants the lock.
void want_write(sqlite3 *db);

// Opens path for the store: a relative path starting with "file:" is a file
// name here, not an SQLite URI.
QByteArray file_name_for_sqlite(const QString &path);

} // namespace store_detail
