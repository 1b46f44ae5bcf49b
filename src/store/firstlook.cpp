#include "store/firstlook.h"

#include "common/errors.h"
#include "common/fileops.h"
#include "store/databasefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <vector>

namespace store_detail {

namespace {

Q_LOGGING_CATEGORY(open_log, "scrivelark.store.open")

struct TableColumns {
    const char *table;
    std::vector<const char *> columns;
};

// The columns that the opening's schema statements (triggers, the full-text
// rebuild, indexes) name. A missing table is created whole; a missing column
// of one of these is never added, and would fail a statement only after the
// ones before it had changed the file.
const TableColumns NEEDED_COLUMNS[] = {
    {"notes", {"id", "title", "tags", "body", "created_at", "updated_at"}},
    {"note_revisions", {"id", "note_id", "created_at"}},
};

// What SQLite said when the look failed.
struct Failure {
    int code = SQLITE_OK;
    QString message;
    bool damaged() const { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }
};

// A read-only connection that writes neither the file nor its log.
class Look {
public:
    // `how` is the query part of the file's URI: how its log is read.
    Look(const QString &path, const char *how)
    {
        const QByteArray uri =
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + '?' + how;
        const int rc =
            sqlite3_open_v2(uri.constData(), &_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK)
            _failure = failure(rc);
        else
            sqlite3_busy_timeout(_db, 5000);
    }
    ~Look() { sqlite3_close_v2(_db); }
    Look(const Look &) = delete;
    Look &operator=(const Look &) = delete;

    // Reads what the opening reads before its first write, and the pages
    // that a log of another database would most likely have replaced: the
    // first page, the whole schema, and each end of the tables named above.
    // A missing column is refused at once; what SQLite reports is returned.
    std::optional<Failure> read(int schema_version)
    {
        if (_failure)
            return _failure;
        qint64 version = 0;
        if (!run("PRAGMA user_version", {},
                 [&](sqlite3_stmt *row) { version = sqlite3_column_int64(row, 0); }) ||
            !run("SELECT sql FROM sqlite_schema", {}, {}))
            return _failure;
        // A newer version's file is only read, its schema left as it is.
        if (version > schema_version)
            return std::nullopt;
        for (const auto &[table, columns] : NEEDED_COLUMNS) {
            bool exists = false;
            if (!run(
                    "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                    {table}, [&](sqlite3_stmt *) { exists = true; }))
                return _failure;
            if (!exists)
                continue;
            for (const char *column : columns) {
                bool found = false;
                if (!run("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE",
                         {table, column}, [&](sqlite3_stmt *) { found = true; }))
                    return _failure;
                if (!found)
                    throw DatabaseError(QStringLiteral("no such column: %1.%2")
                                            .arg(QLatin1String(table), QLatin1String(column)));
            }
            // The table's names are ours, never outside input.
            const std::string name(table);
            if (!run("SELECT max(rowid) FROM " + name, {}, {}) ||
                !run("SELECT min(rowid) FROM " + name, {}, {}))
                return _failure;
        }
        return std::nullopt;
    }

private:
    Failure failure(int rc) const
    {
        return {rc & 0xff, QString::fromUtf8(_db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc))};
    }

    // Runs `sql` with its text parameters to the end, each row to `row`.
    bool run(const std::string &sql, const std::vector<const char *> &parameters,
             const std::function<void(sqlite3_stmt *)> &row)
    {
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr);
        for (int i = 0; rc == SQLITE_OK && i < int(parameters.size()); ++i)
            rc = sqlite3_bind_text(stmt, i + 1, parameters[std::size_t(i)], -1, SQLITE_STATIC);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW && row)
                row(stmt);
        }
        if (rc != SQLITE_DONE)
            _failure = failure(rc);
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    }

    sqlite3 *_db = nullptr;
    std::optional<Failure> _failure;
};

bool has_content(const QString &path)
{
    const std::optional<fileops::FileStatus> status = fileops::file_status(path);
    return status && status->size > 0;
}

// The file alone is sound: the log beside it is another database's, and
// replaying it would damage this one for good.
QStringList put_log_aside(const QString &path, const QString &why)
{
    QStringList aside;
    const QString log = database_file::with_suffix(path, u"-wal");
    for (const QString &companion : {log, database_file::with_suffix(path, u"-shm")}) {
        if (!fileops::entry_exists(companion))
            continue;
        const QString name = database_file::free_name(companion, QStringLiteral(".stray"));
        try {
            fileops::rename_no_replace(companion, name);
        } catch (const FileSystemError &error) {
            // An index without its log is only rebuilt; a log must not stay.
            if (companion == log)
                throw;
            qCWarning(open_log, "%s", qUtf8Printable(error.message()));
            continue;
        }
        aside << name;
    }
    fileops::sync_folder(QFileInfo(path).absolutePath());
    qCWarning(open_log, "%s: a log that does not belong to it (%s) was put aside as %s",
              qUtf8Printable(QDir::toNativeSeparators(path)), qUtf8Printable(why),
              qUtf8Printable(QDir::toNativeSeparators(aside.join(QStringLiteral(", ")))));
    return aside;
}

} // namespace

QStringList look_before_writing(const QString &path, int schema_version)
{
    using database_file::with_suffix;
    if (!has_content(path) || has_content(with_suffix(path, u"-journal")))
        return {};
    const QString log = with_suffix(path, u"-wal");
    const QString index = with_suffix(path, u"-shm");
    const bool with_log = has_content(log);
    std::optional<Failure> failure;
    {
        // Without a log the file alone is the library, and read as unchanging
        // nothing is made beside it. A log is read through its index, which
        // a read-only connection leaves as it is when one is there.
        Look look(path, !with_log                      ? "immutable=1"
                        : fileops::entry_exists(index) ? "mode=ro&readonly_shm=1"
                                                       : "mode=ro");
        failure = look.read(schema_version);
    }
    // A look that could not read judges nothing (a log index that a killed
    // writer left half written, which only a writer may recover, says
    // "locking protocol" here): the opening itself reads the file as ever.
    if (!failure || !failure->damaged())
        return {};
    if (!with_log || Look(path, "immutable=1").read(schema_version))
        throw DatabaseError(failure->message, failure->code);
    return put_log_aside(path, failure->message);
}

QStringList set_foreign_log_aside(const QString &path, int schema_version)
{
    if (!has_content(database_file::with_suffix(path, u"-wal")))
        return {};
    try {
        if (Look(path, "immutable=1").read(schema_version))
            return {};
    } catch (const DatabaseError &) {
        return {};
    }
    return put_log_aside(path, QStringLiteral("the library read as damaged with it"));
}

} // namespace store_detail
