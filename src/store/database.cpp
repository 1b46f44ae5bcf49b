// Opening, schema, backup and closing of the note store.

#include "store/database.h"

#include "common/errors.h"
#include "common/folders.h"
#include "store/databasefile.h"
#include "store/statement.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

using namespace store_detail;

namespace {

constexpr int SCHEMA_VERSION = 2;

constexpr const char *CREATE_NOTES = "CREATE TABLE IF NOT EXISTS notes ("
                                     "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "title TEXT NOT NULL DEFAULT '', "
                                     "tags TEXT NOT NULL DEFAULT '', "
                                     "body TEXT NOT NULL DEFAULT '', "
                                     "created_at TEXT NOT NULL, "
                                     "updated_at TEXT NOT NULL)";

constexpr const char *ADD_PINNED = "ALTER TABLE notes ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0";
constexpr const char *ADD_ARCHIVED =
    "ALTER TABLE notes ADD COLUMN archived INTEGER NOT NULL DEFAULT 0";

constexpr const char *CREATE_REST =
    "CREATE TABLE IF NOT EXISTS note_revisions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "note_id INTEGER NOT NULL REFERENCES notes(id) ON DELETE CASCADE, "
    "title TEXT NOT NULL, "
    "tags TEXT NOT NULL, "
    "body TEXT NOT NULL, "
    "created_at TEXT NOT NULL, "
    "reason TEXT NOT NULL DEFAULT 'autosave');\n"
    "CREATE INDEX IF NOT EXISTS note_revisions_note_date\n"
    "ON note_revisions(note_id, created_at DESC, id DESC);\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5(\n"
    "title, tags, body, content='notes', content_rowid='id'\n"
    ");\n"
    "CREATE TRIGGER IF NOT EXISTS notes_ai AFTER INSERT ON notes BEGIN\n"
    "INSERT INTO notes_fts(rowid, title, tags, body)\n"
    "VALUES (new.id, new.title, new.tags, new.body);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS notes_ad AFTER DELETE ON notes BEGIN\n"
    "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body)\n"
    "VALUES ('delete', old.id, old.title, old.tags, old.body);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS notes_au AFTER UPDATE ON notes BEGIN\n"
    "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body)\n"
    "VALUES ('delete', old.id, old.title, old.tags, old.body);\n"
    "INSERT INTO notes_fts(rowid, title, tags, body)\n"
    "VALUES (new.id, new.title, new.tags, new.body);\n"
    "END;";

// Indexes beyond the schema above, for lookups that would otherwise read the
// whole table. They change no result, so a file that cannot take one (opened
// read-only, or held by another writer) opens without it and gains it later.
constexpr const char *LOOKUP_INDEXES[] = {
    "CREATE INDEX IF NOT EXISTS notes_title_nocase ON notes(title COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS notes_tags ON notes(tags) WHERE tags != ''",
};

void add_lookup_indexes(sqlite3 *db)
{
    for (const char *sql : LOOKUP_INDEXES) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_READONLY && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            raise_error(db, rc);
    }
}

// How long a backup waits for a source or destination that another process holds busy.
constexpr int BACKUP_BUSY_LIMIT_MS = 5000;
constexpr int BACKUP_RETRY_MS = 250;

// Runs a statement that returns one value and takes nothing; yields its first column.
qint64 pragma_integer(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise_error(db, rc);
    }
    rc = sqlite3_step(stmt);
    const qint64 value = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise_error(db, rc);
    return value;
}

// A connection of its own, closed whatever happens.
struct Connection {
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

} // namespace

NoteRepository::NoteRepository(const QString &path)
    : _path(path), _clock([] { return QDateTime::currentDateTimeUtc(); })
{
    try {
        _open();
    } catch (...) {
        rollback(_connection);
        _statements.reset();
        sqlite3_close_v2(_connection);
        _connection = nullptr;
        throw;
    }
}

NoteRepository::~NoteRepository()
{
    close();
}

void NoteRepository::_open()
{
    const QByteArray file = file_name_for_sqlite(_path);
    const int rc = sqlite3_open_v2(file.constData(), &_connection,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        raise_error(_connection, rc);
    _file = QString::fromUtf8(sqlite3_db_filename(_connection, "main"));
    _identity = fileops::file_identity(_file);
    sqlite3_busy_timeout(_connection, 5000);
    sqlite3_extended_result_codes(_connection, 0);
    _statements = std::make_unique<StatementCache>(_connection);

    execute(_connection, "PRAGMA foreign_keys = ON");
    execute(_connection, "PRAGMA journal_mode = WAL");
    const qint64 version = pragma_integer(_connection, "PRAGMA user_version");
    execute(_connection, CREATE_NOTES);

    bool has_pinned = false, has_archived = false;
    {
        Statement columns(*_statements, _connection, "PRAGMA table_info(notes)");
        const int name = columns.column("name");
        while (columns.step()) {
            const QString column = columns.text(name);
            has_pinned = has_pinned || column == QLatin1String("pinned");
            has_archived = has_archived || column == QLatin1String("archived");
        }
    }
    if (!has_pinned)
        execute(_connection, ADD_PINNED);
    if (!has_archived)
        execute(_connection, ADD_ARCHIVED);
    execute(_connection, CREATE_REST);
    _create_list_indexes();

    if (version < SCHEMA_VERSION) {
        // The version is stored in the same transaction as the complete index,
        // so a rebuild that fails is repeated at the next opening.
        begin_if_needed(_connection);
        execute(_connection, "INSERT INTO notes_fts(notes_fts) VALUES ('rebuild')");
        execute(_connection, "PRAGMA user_version = 2");
    }
    commit(_connection);
    add_lookup_indexes(_connection);
}

bool NoteRepository::read_only() const
{
    return _connection && sqlite3_db_readonly(_connection, "main") == 1;
}

sqlite3 *NoteRepository::_require_open() const
{
    if (!_connection)
        throw DatabaseError(QStringLiteral("Cannot operate on a closed database."));
    return _connection;
}

sqlite3 *NoteRepository::_require_writable() const
{
    sqlite3 *db = _require_open();
    // Writes to a deleted or replaced file would live only in its orphaned
    // "-wal" and be gone at the next start, while reporting success.
    if (_identity && fileops::file_identity(_file) != _identity)
        throw DatabaseError(QStringLiteral("The database file was moved, deleted or replaced"));
    return db;
}

void NoteRepository::close()
{
    if (!_connection)
        return;
    _statements.reset();
    // An open transaction is discarded by closing.
    sqlite3_close_v2(_connection);
    _connection = nullptr;
}

QString NoteRepository::_time_stamp(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           QStringLiteral("+00:00");
}

QString NoteRepository::_now()
{
    return _time_stamp(QDateTime::currentDateTimeUtc());
}

QString NoteRepository::_stamp() const
{
    return _time_stamp(_clock());
}

void NoteRepository::set_clock(Clock clock)
{
    _clock = std::move(clock);
}

QString NoteRepository::backup_to(const QString &destination)
{
    sqlite3 *source = _require_open();
    const char *source_file = sqlite3_db_filename(source, "main");
    if (source_file && *source_file &&
        database_file::same_file(QString::fromUtf8(source_file), destination))
        throw DatabaseError(QStringLiteral("Cannot back up a database onto itself: ") +
                            destination);

    make_folders(QFileInfo(destination).path());

    Connection copy;
    const QByteArray file = file_name_for_sqlite(destination);
    int rc = sqlite3_open_v2(file.constData(), &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK)
        raise_error(copy.db, rc);

    sqlite3_backup *backup = sqlite3_backup_init(copy.db, "main", source, "main");
    if (!backup)
        raise_error(copy.db, sqlite3_errcode(copy.db));
    // Another process may hold either file busy for a while; wait a bounded
    // time rather than block the caller for ever.
    const QDeadlineTimer deadline(BACKUP_BUSY_LIMIT_MS);
    do {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired())
            sqlite3_sleep(BACKUP_RETRY_MS);
    } while ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired());
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        raise_error(copy.db, rc == SQLITE_OK ? finished : rc);
    if (finished != SQLITE_OK)
        raise_error(copy.db, finished);

    sqlite3_stmt *check = nullptr;
    rc = sqlite3_prepare_v2(copy.db, "PRAGMA integrity_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(check);
        raise_error(copy.db, rc);
    }
    rc = sqlite3_step(check);
    QString result;
    if (rc == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise_error(copy.db, rc);
    if (result != QLatin1String("ok"))
        throw DatabaseError(QStringLiteral("Backup integrity check failed: ") + result);
    return destination;
}
