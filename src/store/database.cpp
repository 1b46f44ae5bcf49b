// Opening, schema, backup and closing of the note store.

#include "store/database.h"

#include "common/errors.h"
#include "common/folders.h"
#include "store/checkpointthread.h"
#include "store/databasefile.h"
#include "store/firstlook.h"
#include "store/fulltextindex.h"
#include "store/linkcandidates.h"
#include "store/listquery.h"
#include "store/log.h"
#include "store/statement.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <cstring>

#include <iterator>
#include <mutex>
#include <string>
#include <vector>

using namespace store_detail;

namespace {

// The schema this program writes; files record it in PRAGMA user_version.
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

// The rest of the schema, run as one script in this order.
constexpr const char *CREATE_REVISIONS =
    "CREATE TABLE IF NOT EXISTS note_revisions ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "note_id INTEGER NOT NULL REFERENCES notes(id) ON DELETE CASCADE, "
    "title TEXT NOT NULL, "
    "tags TEXT NOT NULL, "
    "body TEXT NOT NULL, "
    "created_at TEXT NOT NULL, "
    "reason TEXT NOT NULL DEFAULT 'autosave');\n"
    "CREATE INDEX IF NOT EXISTS note_revisions_note_date\n"
    "ON note_revisions(note_id, created_at DESC, id DESC);";

constexpr const char *REBUILD_FULL_TEXT_INDEX =
    "INSERT INTO notes_fts(notes_fts) VALUES ('rebuild')";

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

// Frames in the write-ahead log after which a commit copies them into the
// file, as SQLite's own automatic checkpoint does by default.
constexpr int CHECKPOINT_FRAMES = 1000;

// Up to this many notes, holding up to this many bytes of text, the
// full-text index is checked in full at opening: the check reads and
// tokenizes every note (a second for one 32 MB note).
constexpr qint64 FULL_INDEX_CHECK_NOTES = 1000;
constexpr qint64 FULL_INDEX_CHECK_BYTES = 4 * 1024 * 1024;

// How long a backup waits for a source or destination that another process holds busy.
constexpr int BACKUP_BUSY_LIMIT_MS = 5000;
constexpr int BACKUP_RETRY_MS = 250;
// 16 MB of 4 KB pages: a step short enough to show progress by, long enough
// to cost nothing.
constexpr int BACKUP_STEP_PAGES = 4096;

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

// The bytes of text the full-text index takes from every note (title, tags
// and body), counted from the rows' headers without reading the text; stops
// once past `limit`. A note of a great many tags costs the check as much as
// a long body.
qint64 indexed_bytes_up_to(sqlite3 *db, qint64 limit)
{
    StatementCache statements(db);
    Statement ids(statements, db, "SELECT id FROM notes");
    qint64 total = 0;
    // One handle per column moved from row to row: opening one compiles a statement.
    constexpr const char *COLUMNS[] = {"title", "tags", "body"};
    sqlite3_blob *blobs[std::size(COLUMNS)] = {};
    while (total <= limit && ids.step()) {
        const qint64 id = ids.integer(0);
        for (size_t i = 0; i < std::size(COLUMNS); ++i) {
            sqlite3_blob *&blob = blobs[i];
            if (!blob || sqlite3_blob_reopen(blob, id) != SQLITE_OK) {
                // A handle that failed to move is unusable.
                sqlite3_blob_close(blob);
                blob = nullptr;
                if (sqlite3_blob_open(db, "main", "notes", COLUMNS[i], id, 0, &blob) != SQLITE_OK) {
                    sqlite3_blob_close(blob);
                    blob = nullptr;
                    continue;
                }
            }
            total += sqlite3_blob_bytes(blob);
        }
    }
    for (sqlite3_blob *blob : blobs)
        sqlite3_blob_close(blob);
    return total;
}

quint64 next_serial()
{
    static std::atomic<quint64> serials{0};
    return ++serials;
}

// A connection of its own, closed whatever happens.
struct Connection {
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

} // namespace

NoteRepository::NoteRepository(const QString &path, Access access, Threads threads)
    : _path(path), _threads(threads), _clock([] { return QDateTime::currentDateTimeUtc(); }),
      _serial(next_serial())
{
    // A refused file is closed without copying its log into it: the log may
    // belong to another database, and the file stays as it was found.
    const auto discard = [this] {
        rollback(_connection);
        _statements.reset();
        if (_connection)
            sqlite3_db_config(_connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(_connection);
        _connection = nullptr;
    };
    try {
        _open(access);
        return;
    } catch (const DatabaseError &error) {
        // The look before writing reads only a little of a large library; a
        // log of another database may show only further on.
        const bool damaged =
            error.sqlite_code() == SQLITE_CORRUPT || error.sqlite_code() == SQLITE_NOTADB;
        discard();
        if (access != Access::ReadWrite || !damaged)
            throw;
        _foreign_log_aside = set_foreign_log_aside(_path, SCHEMA_VERSION);
        if (_foreign_log_aside.isEmpty())
            throw;
    } catch (...) {
        discard();
        throw;
    }
    const QStringList aside = _foreign_log_aside;
    try {
        _open(access);
    } catch (...) {
        discard();
        throw;
    }
    _foreign_log_aside = aside;
}

NoteRepository::~NoteRepository()
{
    close();
}

void NoteRepository::_connect(Access access)
{
    const QByteArray file = file_name_for_sqlite(_path);
    const int threads = _threads == Threads::OneAtATime ? SQLITE_OPEN_NOMUTEX : 0;
    if (access != Access::ReadOnly) {
        // A file that went away since it was opened is not made anew, empty.
        const int create = access == Access::ReadWrite ? SQLITE_OPEN_CREATE : 0;
        const int rc = sqlite3_open_v2(file.constData(), &_connection,
                                       SQLITE_OPEN_READWRITE | create | threads, nullptr);
        if (rc != SQLITE_OK)
            raise_error(_connection, rc);
        return;
    }
    int rc =
        sqlite3_open_v2(file.constData(), &_connection, SQLITE_OPEN_READONLY | threads, nullptr);
    if (rc != SQLITE_OK)
        raise_error(_connection, rc);
    rc = sqlite3_exec(_connection, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return;
    // A write-ahead-log file is read only through its index "-shm", which a
    // read-only folder cannot hold. With no log to read, the file alone is the
    // library, and nothing here can change it: read it as unchanging.
    const std::optional<fileops::FileStatus> log =
        fileops::file_status(database_file::with_suffix(_path, u"-wal"));
    if ((log && log->size > 0) || !fileops::entry_exists(_path))
        raise_error(_connection, rc);
    sqlite3_close_v2(_connection);
    _connection = nullptr;
    const QByteArray uri =
        QUrl::fromLocalFile(QFileInfo(_path).absoluteFilePath()).toEncoded() + "?immutable=1";
    rc = sqlite3_open_v2(uri.constData(), &_connection,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | threads, nullptr);
    if (rc != SQLITE_OK)
        raise_error(_connection, rc);
}

void NoteRepository::_open(Access access)
{
    database_file::check_database_path(_path);
    // Everything that can refuse the file is checked before anything writes
    // to it: a refused file and its log stay as they were.
    if (access == Access::ReadWrite)
        _foreign_log_aside = look_before_writing(_path, SCHEMA_VERSION);
    _connect(access);
    store_detail::add_list_functions(_connection);
    _file = QString::fromUtf8(sqlite3_db_filename(_connection, "main"));
    _identity = fileops::file_identity(_file);
    sqlite3_busy_timeout(_connection, 5000);
    sqlite3_extended_result_codes(_connection, 0);
    _statements = std::make_unique<StatementCache>(_connection);

    execute(_connection, "PRAGMA foreign_keys = ON");
    // Read before anything changes the file: a file from a newer version is
    // never touched, and a new file reads 0.
    const qint64 version = pragma_integer(_connection, "PRAGMA user_version");
    _newer_version = version > SCHEMA_VERSION;
    if (access == Access::ReadOnly || _newer_version) {
        _writes_refused = true;
        // SQLite itself then refuses every change through this connection.
        execute(_connection, "PRAGMA query_only = 1");
        if (version < SCHEMA_VERSION)
            throw DatabaseError(
                QStringLiteral("%1 needs an update to be read, which a read-only library cannot "
                               "take")
                    .arg(QDir::toNativeSeparators(_path)));
        return;
    }
    if (access == Access::Opened) {
        // The write-ahead log, set by the first opening, is kept in the file.
        if (version != SCHEMA_VERSION)
            throw DatabaseError(QStringLiteral("%1 is not in the form this version writes")
                                    .arg(QDir::toNativeSeparators(_path)));
        _watch_file();
        return;
    }
    execute(_connection, "PRAGMA journal_mode = WAL");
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
    execute(_connection, CREATE_REVISIONS);
    execute(_connection, CREATE_FULL_TEXT_INDEX);
    execute(_connection, CREATE_FULL_TEXT_TRIGGERS);
    update_full_text_triggers(_connection);
    _create_list_indexes();

    if (version < SCHEMA_VERSION) {
        // The version is stored in the same transaction as the complete index,
        // so a rebuild that fails is repeated at the next opening.
        begin_if_needed(_connection);
        execute(_connection, REBUILD_FULL_TEXT_INDEX);
        execute(_connection, ("PRAGMA user_version = " + std::to_string(SCHEMA_VERSION)).c_str());
    }
    commit(_connection);
    add_lookup_indexes(_connection);
    if (read_only())
        return;
    if (version == SCHEMA_VERSION)
        _check_full_text_index();
    _upgrade_full_text_index_at_open();
    _watch_file();
}

bool NoteRepository::read_only() const
{
    return _connection && (_writes_refused || sqlite3_db_readonly(_connection, "main") == 1);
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
    // "-wal" and be gone at the next start, while reporting success; into a
    // file overwritten in place they would corrupt it.
    if (replaced())
        throw DatabaseError(QStringLiteral("The database file was moved, deleted or replaced"));
    return db;
}

void NoteRepository::close()
{
    // Its connection closes before this one, which closes last and so
    // copies the whole log into the file, as ever.
    _checkpoint_thread.reset();
    if (!_connection)
        return;
    // replaced() sets the log and its index aside and keeps closing from
    // copying the log into the file now at the path.
    bool orphan = false;
    if (_wal_identity || _shm_identity) {
        try {
            orphan = replaced();
        } catch (const std::exception &error) {
            // Unsure whether the file is still ours: nothing is copied into
            // it, and the log stays where it is, for the next opening to judge.
            qCWarning(lc_store, "Could not check %s before closing it: %s", qUtf8Printable(_path),
                      error.what());
            sqlite3_db_config(_connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
    }
    _statements.reset();
    _word_frequencies.reset();
    // An open transaction is discarded by closing.
    sqlite3_close_v2(_connection);
    _connection = nullptr;
    // Companions that could not be moved at the finding may be movable now.
    if (orphan)
        _set_companions_aside();
}

namespace store_detail {

// The file's size and a few of its pages.
struct FileEvidence {
    qint64 size = 0;
    QByteArray pages;
    bool operator==(const FileEvidence &) const = default;
};

// What the file held at the last look that found nothing amiss (after
// opening, after a commit or checkpoint of this process, or after a change
// another connection's checkpoint explains), and the log index's header then.
// Shared by every connection of this process to the file, the window's and
// the background writer's: each one's commits and checkpoints are the
// others' own, and one of them starting the log anew is no checkpoint that
// the others could take an overwrite for.
struct FileLook {
    fileops::FileIdentity file;
    std::optional<FileEvidence> evidence;
    QByteArray mark;
    // Found replaced by one of them: the others refuse writes too.
    bool replaced = false;
};

} // namespace store_detail

namespace {

// The slot of SQLite's log index lock that a checkpoint holds throughout.
constexpr int CHECKPOINT_LOCK = 1;

// The header of SQLite's shared log index ("-shm"): every commit and every
// checkpoint of any connection changes it (change counter, last frame, the
// frames a checkpoint is about to copy back and has copied), a program
// writing the database file itself does not. It tells another connection's
// checkpoint, which changes the file after its commit was already seen, from
// an overwrite. A checkpoint notes the frames it attempts before it writes
// and the frames it copied once it is done.
QByteArray wal_index_mark(sqlite3 *db)
{
    // Read where SQLite maps it for this connection, never through a
    // descriptor of our own: closing any descriptor of a file drops every
    // lock the process holds on it, SQLite's included. Another program would
    // then take this library for unused and delete the log under it.
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return {};
    constexpr int REGION = 32768;
    constexpr int HEAD = 136;
    volatile void *region = nullptr;
    if (file->pMethods->xShmMap(file, 0, REGION, 0, &region) != SQLITE_OK || !region)
        return {};
    QByteArray head(HEAD, Qt::Uninitialized);
    std::memcpy(head.data(), const_cast<const void *>(region), HEAD);
    return head.left(48) + head.mid(96, 4) + head.mid(128, 4);
}

// Fields of the mark: the index's own fields in the machine's order, the
// first salt as the log writes it.
quint32 mark_field(const QByteArray &mark, int at)
{
    quint32 value = 0;
    if (at >= 0 && mark.size() >= at + qsizetype(sizeof value))
        std::memcpy(&value, mark.constData() + at, sizeof value);
    return value;
}

quint32 mark_salt(const QByteArray &mark)
{
    if (mark.size() < 36)
        return 0;
    const auto *bytes = reinterpret_cast<const uchar *>(mark.constData() + 32);
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
}

// Whether a checkpoint may have written the file between two marks. Within
// one log the frames it copied, or attempted, tell. A log started anew (its
// first salt counts the new starts) was copied whole first; that wrote
// nothing only when the log was already copied whole at the first mark, was
// started anew once, and saw no commit but the one that started it (the
// change counter counts commits) and no checkpoint since.
bool checkpointed_between(const QByteArray &then, const QByteArray &now)
{
    constexpr int CHANGE = 8, LAST_FRAME = 16, SALTS = 32, COPIED = 48, ATTEMPTED = 52;
    if (then.size() < 56 || now.size() < 56)
        return then != now;
    if (then.mid(SALTS, 8) == now.mid(SALTS, 8))
        return mark_field(then, COPIED) != mark_field(now, COPIED) ||
               mark_field(then, ATTEMPTED) != mark_field(now, ATTEMPTED);
    const bool copied_whole = mark_field(then, COPIED) == mark_field(then, LAST_FRAME);
    const bool started_once = mark_salt(now) == mark_salt(then) + 1;
    const bool nothing_copied = mark_field(now, COPIED) == 0 && mark_field(now, ATTEMPTED) == 0;
    const quint32 changes = mark_field(now, CHANGE) - mark_field(then, CHANGE);
    const bool only_its_commit = changes == (mark_field(now, LAST_FRAME) == 0 ? 0u : 1u);
    return !(copied_whole && started_once && nothing_copied && only_its_commit);
}

// Guards every FileLook and the list of them.
std::mutex &looks_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::weak_ptr<store_detail::FileLook>> &looks()
{
    static std::vector<std::weak_ptr<store_detail::FileLook>> all;
    return all;
}

// The look of the connections already watching the file, or a new one. A
// file found replaced is never looked at again: a connection to the library
// that was put at its place (cp keeps the inode) starts afresh. Called with
// looks_mutex() held.
std::shared_ptr<store_detail::FileLook> look_at(const fileops::FileIdentity &file)
{
    auto &all = looks();
    std::erase_if(all, [](const auto &look) { return look.expired(); });
    for (const auto &weak : all)
        if (const auto look = weak.lock(); look && look->file == file && !look->replaced)
            return look;
    auto look = std::make_shared<store_detail::FileLook>();
    look->file = file;
    all.push_back(look);
    return look;
}

} // namespace

QByteArray NoteRepository::_log_index_mark() const
{
    // Outside write-ahead-log mode SQLite keeps no index (and mapping it
    // would create a "-shm" beside the file).
    return _in_wal ? wal_index_mark(_connection) : QByteArray();
}

std::optional<store_detail::FileEvidence> NoteRepository::_read_evidence() const
{
    // Through the handle SQLite reads the library with, for the reason
    // wal_index_mark gives; it is also the file opened, wherever it is now.
    // Never through SQLite's page cache, which may hold what the file held.
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(_connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods || _page_size <= 0)
        return std::nullopt;
    store_detail::FileEvidence evidence;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return std::nullopt;
    evidence.size = size;
    // The first page holds the header and the schema, the last the newest
    // pages, the notes table's root its rows or their index: two libraries
    // alike in size and schema still differ in these. A few small reads, as
    // this runs before every save.
    const qint64 last = qMax<qint64>(1, (size + _page_size - 1) / _page_size);
    qint64 pages[] = {1, _notes_root, last};
    evidence.pages.resize(qsizetype(std::size(pages) * _page_size));
    char *into = evidence.pages.data();
    for (const qint64 page : pages) {
        std::memset(into, 0, size_t(_page_size));
        if (page > 0) {
            // A short read fills the rest with zeros: a file cut short reads so.
            const int rc =
                file->pMethods->xRead(file, into, int(_page_size), (page - 1) * _page_size);
            if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
                return std::nullopt;
        }
        into += _page_size;
    }
    return evidence;
}

bool NoteRepository::_checkpoint_running() const
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(_connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmLock)
        return false;
    // Tried without waiting and let go at once; only asked once the index is
    // mapped (the mark was read), which the lock call needs.
    constexpr int EXCLUSIVE = SQLITE_SHM_EXCLUSIVE;
    if (file->pMethods->xShmLock(file, CHECKPOINT_LOCK, 1, SQLITE_SHM_LOCK | EXCLUSIVE) !=
        SQLITE_OK)
        return true;
    file->pMethods->xShmLock(file, CHECKPOINT_LOCK, 1, SQLITE_SHM_UNLOCK | EXCLUSIVE);
    return false;
}

void NoteRepository::_take_look() const
{
    // The log index first, then the file, so that a checkpoint of another
    // connection ending in between still shows at the next look.
    QByteArray mark = _log_index_mark();
    if (std::optional<store_detail::FileEvidence> now = _read_evidence()) {
        _look->mark = std::move(mark);
        _look->evidence = std::move(now);
    }
}

bool NoteRepository::_judge_file() const
{
    if (_look->replaced)
        return false;
    if (!_look->evidence) {
        _take_look();
        return true;
    }
    // SQLite changes the file only by checkpointing what some connection
    // committed (a commit writes only the log), and a checkpoint shows in
    // the log index before it writes or once it is done. A change without
    // one, while no checkpoint runs, is another program writing the file
    // itself. Times, modes and owners are no evidence.
    const QByteArray before = _log_index_mark();
    const std::optional<store_detail::FileEvidence> evidence = _read_evidence();
    if (!evidence) {
        qCWarning(lc_store) << "the library file could not be read to check it:" << _file;
        return true;
    }
    if (*evidence != *_look->evidence && !checkpointed_between(_look->mark, before)) {
        // Asked between the file and the index's second reading: a
        // checkpoint that wrote what we read has either let go of its
        // lock, and noted its start before, or holds it still (judged at the
        // next look).
        if (_checkpoint_running())
            return true;
        if (!checkpointed_between(_look->mark, _log_index_mark()))
            return false;
    }
    _look->mark = before;
    _look->evidence = evidence;
    return true;
}

void NoteRepository::_watch_file()
{
    _wal_identity = fileops::file_identity(database_file::with_suffix(_file, u"-wal"));
    _shm_identity = fileops::file_identity(database_file::with_suffix(_file, u"-shm"));
    {
        Statement mode(*_statements, _connection, "PRAGMA journal_mode");
        _in_wal = mode.step() && mode.text(0) == QLatin1String("wal");
    }
    _page_size = pragma_integer(_connection, "PRAGMA page_size");
    _notes_root = pragma_integer(
        _connection, "SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = 'notes'");
    if (_identity) {
        const std::lock_guard<std::mutex> lock(looks_mutex());
        _look = look_at(*_identity);
        // A further connection is judged against the look the first took.
        if (!_look->evidence)
            _take_look();
    }
    // Our own checkpoints, instead of SQLite's automatic ones, so that none
    // writes into a file replaced under us and each is told from an overwrite.
    sqlite3_wal_hook(_connection, &NoteRepository::_on_commit, this);
}

void NoteRepository::_set_companions_aside() const
{
    const std::pair<const char16_t *, std::optional<fileops::FileIdentity>> companions[] = {
        {u"-wal", _wal_identity}, {u"-shm", _shm_identity}};
    for (const auto &[suffix, identity] : companions) {
        const QString companion = database_file::with_suffix(_file, suffix);
        // Only our own: a log that another program made for the new file stays.
        if (!identity || fileops::file_identity(companion) != identity)
            continue;
        const QString aside = database_file::free_name(companion, QStringLiteral(".orphan"));
        try {
            fileops::rename_no_replace(companion, aside);
            _orphaned << aside;
        } catch (const FileSystemError &error) {
            // The caller sees it missing from orphaned_companions(); close() tries again.
            qCWarning(lc_store) << error.message();
        }
    }
}

void NoteRepository::_found_replaced() const
{
    if (std::exchange(_replaced, true))
        return;
    qCWarning(lc_store) << "the library file was moved, deleted or replaced:" << _file;
    if (_look) {
        const std::lock_guard<std::mutex> lock(looks_mutex());
        _look->replaced = true;
    }
    // The connection still reads its own log through the descriptors it
    // holds, so a recovery copy still holds what this program last saved.
    sqlite3_db_config(_connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    _set_companions_aside();
}

int NoteRepository::_on_commit(void *repository, sqlite3 *db, const char *, int frames)
{
    auto *self = static_cast<NoteRepository *>(repository);
    if (self->_replaced || !self->_look)
        return SQLITE_OK;
    try {
        // Our commit wrote only the log, so the file holds what the last look
        // found, unless a connection checkpointed since or a program wrote it.
        bool ours = false;
        {
            const std::lock_guard<std::mutex> lock(looks_mutex());
            ours = self->_judge_file();
        }
        if (!ours) {
            self->_found_replaced();
            return SQLITE_OK;
        }
        if (frames < CHECKPOINT_FRAMES)
            return SQLITE_OK;
        if (self->_checkpoint_thread && self->_checkpoint_thread->serves()) {
            self->_checkpoint_thread->request();
            return SQLITE_OK;
        }
        // Not under the lock: the other connection's look waits for no
        // checkpoint; it takes this one, running or done, for what it is.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        const std::lock_guard<std::mutex> lock(looks_mutex());
        if (!self->_look->replaced)
            self->_take_look();
    } catch (const std::exception &error) {
        // The next look judges the file; SQLite's hook takes no exception.
        qCWarning(lc_store) << "no look at the file after a commit:" << error.what();
    }
    return SQLITE_OK;
}

void NoteRepository::_checkpoint_log()
{
    // The path must still name the file and the file hold what the last
    // look found (or what a checkpoint explains): a checkpoint into a file
    // put in its place would write our pages into another library.
    if (!_connection || !_look || replaced())
        return;
    // As the commit's own checkpoint: the looks of the other connections
    // take this one, running or done, for what it is.
    sqlite3_wal_checkpoint_v2(_connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    const std::lock_guard<std::mutex> lock(looks_mutex());
    if (!_look->replaced)
        _take_look();
}

void NoteRepository::checkpoint_in_background()
{
    // Not for a store whose commits never reach _on_commit's checkpoint.
    if (_checkpoint_thread || !_connection || !_look || !_in_wal || read_only() || _replaced)
        return;
    try {
        _checkpoint_thread = std::make_unique<CheckpointThread>(_path, _look);
    } catch (const std::exception &error) {
        // No thread to be had: the commits checkpoint, as before.
        qCWarning(lc_store) << "no checkpoints in the background:" << error.what();
    }
}

NoteRepository::CheckpointHold::CheckpointHold()
{
    ++CheckpointThread::held;
}

NoteRepository::CheckpointHold::~CheckpointHold()
{
    --CheckpointThread::held;
}

bool NoteRepository::checkpointing() const
{
    return _checkpoint_thread && _checkpoint_thread->busy();
}

void NoteRepository::wait_for_checkpoint() const
{
    if (_checkpoint_thread)
        _checkpoint_thread->wait();
}

bool NoteRepository::replaced() const
{
    if (_replaced)
        return true;
    if (!_connection || !_identity)
        return false;
    const std::optional<fileops::FileIdentity> now = fileops::file_identity(_file);
    bool ours = now && *now == *_identity;
    if (ours && _look) {
        try {
            const std::lock_guard<std::mutex> lock(looks_mutex());
            ours = _judge_file();
        } catch (const std::exception &error) {
            qCWarning(lc_store) << "the library file could not be checked:" << error.what();
        }
    }
    if (!ours) {
        _found_replaced();
        return true;
    }
    return false;
}

void NoteRepository::_check_full_text_index()
{
    // One index row per note, and an index that answers. Counting reads the
    // smallest index of each table, so this stays cheap on a large library.
    try {
        const qint64 notes = pragma_integer(_connection, "SELECT count(*) FROM notes");
        const qint64 indexed =
            pragma_integer(_connection, "SELECT count(*) FROM notes_fts_docsize");
        if (notes == indexed) {
            pragma_integer(_connection,
                           "SELECT count(*) FROM notes_fts WHERE notes_fts MATCH 'scrivelark'");
            // The full check compares the index with every note (seconds for
            // 100 000): only where that is quick.
            if (notes <= FULL_INDEX_CHECK_NOTES &&
                indexed_bytes_up_to(_connection, FULL_INDEX_CHECK_BYTES) <= FULL_INDEX_CHECK_BYTES)
                execute(_connection, "INSERT INTO notes_fts(notes_fts, rank) "
                                     "VALUES ('integrity-check', 1)");
            return;
        }
    } catch (const DatabaseError &) {
        // Missing parts or a damaged structure: rebuilt below.
    }
    // The index is derived from the notes alone: rebuilding it touches no note.
    execute(_connection, "BEGIN IMMEDIATE");
    try {
        try {
            execute(_connection, REBUILD_FULL_TEXT_INDEX);
        } catch (const DatabaseError &) {
            // Too damaged to rebuild in place: made anew.
            execute(_connection, "DROP TABLE IF EXISTS notes_fts");
            execute(_connection, CREATE_FULL_TEXT_INDEX);
            execute(_connection, REBUILD_FULL_TEXT_INDEX);
        }
        execute(_connection, "COMMIT");
    } catch (...) {
        rollback(_connection);
        throw;
    }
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

namespace {

// Copies the whole main database of `source` into `destination` (created,
// with its folders, when missing; replaced otherwise) with SQLite's online
// backup. Returns the copy's integrity check: "ok" when sound. With
// `progress`, copies BACKUP_STEP_PAGES at a time and reports them.
QString copy_database(sqlite3 *source, const QString &destination,
                      const NoteRepository::Progress &progress = {})
{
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
    QDeadlineTimer deadline(BACKUP_BUSY_LIMIT_MS);
    const int step = progress ? BACKUP_STEP_PAGES : -1;
    do {
        rc = sqlite3_backup_step(backup, step);
        if (rc == SQLITE_OK) {
            // The wait is bounded per stall, however long the copy.
            deadline.setRemainingTime(BACKUP_BUSY_LIMIT_MS);
            const qint64 pages = sqlite3_backup_pagecount(backup);
            progress(pages - sqlite3_backup_remaining(backup), pages);
        }
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired())
            sqlite3_sleep(BACKUP_RETRY_MS);
    } while (rc == SQLITE_OK ||
             ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired()));
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        raise_error(copy.db, rc == SQLITE_OK ? finished : rc);
    if (finished != SQLITE_OK)
        raise_error(copy.db, finished);

    if (progress)
        progress(0, 0);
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
    return result;
}

} // namespace

QString NoteRepository::backup_to(const QString &destination, const Progress &progress)
{
    sqlite3 *source = _require_open();
    const char *source_file = sqlite3_db_filename(source, "main");
    if (source_file && *source_file &&
        database_file::same_file(QString::fromUtf8(source_file), destination))
        throw DatabaseError(QStringLiteral("Cannot back up a database onto itself: ") +
                            destination);
    const QString result = copy_database(source, destination, progress);
    if (result != QLatin1String("ok"))
        throw DatabaseError(QStringLiteral("Backup integrity check failed: ") + result);
    return destination;
}

QString NoteRepository::write_recovery_copy(const QString &destination)
{
    if (fileops::entry_exists(destination))
        throw DatabaseError(QStringLiteral("Will not overwrite %1 with a recovery copy")
                                .arg(QDir::toNativeSeparators(destination)));
    // The connection still reads the file it opened, through its own log:
    // the library as this program last saw it, whatever is at the path now.
    const QString result = copy_database(_require_open(), destination);
    return result == QLatin1String("ok") ? QString() : result;
}
