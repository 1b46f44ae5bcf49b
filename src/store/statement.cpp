#include "store/statement.h"

#include "common/errors.h"
#include "common/text.h"
#include "store/log.h"

#include <sqlite3.h>

#include <cerrno>

namespace store_detail {

void raise_error(sqlite3 *db, int code)
{
    // The connection's message describes the last failure; when the code came
    // from elsewhere (a backup step, a closed handle) it may not, so use the code's text.
    const int last = db ? sqlite3_errcode(db) : SQLITE_OK;
    const bool own = db && (last & 0xff) == (code & 0xff);
    // SQLite says "disk I/O error" when the system refused a write for want
    // of room (growing the log's index, most often at opening): said as
    // SQLite says it of a full disk met inside the database.
    if (own && (code & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC)
        throw DatabaseError(QString::fromUtf8(sqlite3_errstr(SQLITE_FULL)), SQLITE_FULL);
    const char *message = own ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw DatabaseError(QString::fromUtf8(message), code & 0xff);
}

StatementCache::~StatementCache()
{
    for (auto &[sql, statements] : _idle)
        for (sqlite3_stmt *stmt : statements)
            sqlite3_finalize(stmt);
}

sqlite3_stmt *StatementCache::acquire(const std::string &sql)
{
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
        sqlite3_finalize(stmt);
        raise_error(_db, rc);
    }
    return stmt;
}

void StatementCache::release(const std::string &sql, sqlite3_stmt *stmt)
{
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    _idle[sql].push_back(stmt);
}

Statement::Statement(StatementCache &cache, sqlite3 *db, std::string sql)
    : _cache(cache), _db(db), _sql(std::move(sql)), _stmt(cache.acquire(_sql))
{
}

Statement::~Statement()
{
    _cache.release(_sql, _stmt);
}

Statement &Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(_stmt, index, value);
    if (rc != SQLITE_OK)
        raise_error(_db, rc);
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    const int rc =
        sqlite3_bind_text(_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        raise_error(_db, rc);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    raise_error(_db, rc);
}

void Statement::write()
{
    while (step()) {
    }
}

int Statement::column(const char *name) const
{
    const int count = sqlite3_column_count(_stmt);
    for (int i = 0; i < count; ++i)
        if (sqlite3_stricmp(sqlite3_column_name(_stmt, i), name) == 0)
            return i;
    return -1;
}

qint64 Statement::integer(int column) const
{
    return column < 0 ? 0 : sqlite3_column_int64(_stmt, column);
}

QString Statement::text(int column) const
{
    if (column < 0)
        return QString();
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    if (!bytes)
        return QString();
    return text::from_utf8(QByteArrayView(bytes, sqlite3_column_bytes(_stmt, column)));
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
    if (_fields.empty())
        for (const char *name :
             {"id", "title", "tags", "created_at", "updated_at", "pinned", "archived"})
            _fields.push_back(column(name));
    const auto &f = _fields;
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
    if (rc == SQLITE_OK && sqlite3_get_autocommit(db))
        return QString();
    return QString::fromUtf8(rc == SQLITE_OK ? "a transaction is still open" : sqlite3_errmsg(db));
}

WriteScope::WriteScope(sqlite3 *db, QString &rollback_failure)
    : _db(db), _rollback_failure(rollback_failure)
{
    if (!_rollback_failure.isEmpty())
        throw DatabaseError(QStringLiteral("The database refuses changes until it is opened "
                                           "again: a rollback failed: ") +
                            _rollback_failure);
    if (!sqlite3_get_autocommit(db))
        throw DatabaseError(QStringLiteral("A transaction is already open on this connection"));
    execute(db, "BEGIN IMMEDIATE");
}

WriteScope::~WriteScope()
{
    if (_committed)
        return;
    const QString failure = rollback(_db);
    if (!failure.isEmpty()) {
        _rollback_failure = failure;
        qCWarning(lc_store, "Rollback failed, no further changes are written: %s",
                  qUtf8Printable(failure));
    }
}

void WriteScope::commit()
{
    execute(_db, "COMMIT");
    _committed = true;
}

qint64 stored_bytes(sqlite3 *db, const char *table, const char *column, qint64 rowid)
{
    // A blob handle parses the row's header to find the value, and reads
    // nothing of it until asked.
    sqlite3_blob *blob = nullptr;
    const int rc = sqlite3_blob_open(db, "main", table, column, rowid, 0, &blob);
    const qint64 bytes = rc == SQLITE_OK ? sqlite3_blob_bytes(blob) : 0;
    sqlite3_blob_close(blob);
    return bytes;
}

void execute(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise_error(db, rc);
}

QByteArray file_name_for_sqlite(const QString &path)
{
    if (path.startsWith(QLatin1String("file:")))
        return QByteArray("./") + path.toUtf8();
    return path.toUtf8();
}

} // namespace store_detail
