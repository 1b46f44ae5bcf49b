#pragma once

// The files SQLite keeps for one database, and how two paths to a database
// are compared.

#include <QDateTime>
#include <QString>

#include <array>

namespace database_file {

// The database file itself, then SQLite's write-ahead log, its shared-memory
// index and the rollback journal. A database and its companions move, go
// aside and come back together: SQLite replays a log or journal into
// whichever database carries the matching name.
inline constexpr std::array<const char16_t *, 4> SUFFIXES = {u"", u"-wal", u"-shm", u"-journal"};

// path + suffix.
QString with_suffix(const QString &path, const char16_t *suffix);

// The path made absolute with symbolic links resolved. Only the part that
// exists can be resolved; the missing rest is appended as written, so two
// missing files still differ.
QString resolved_path(const QString &path);

// Whether two paths name the same database file: by file identity when both
// exist (hard links, bind mounts, a case-insensitive mount), else by their
// resolved paths, compared as the platform compares paths.
bool same_file(const QString &a, const QString &b);

// Refuses, before anything is created beside it, a path that names something
// other than a regular file (a device, a pipe, a folder) and a file with more
// than one name: SQLite keeps a write-ahead log per name, so two programs
// opening one file under two names each write their own and lose the other's
// notes. A missing file passes. Throws DatabaseError.
void check_database_path(const QString &path);

// path + tag, or with a number added ("-2", "-3", ...) when that name is taken.
QString free_name(const QString &path, const QString &tag);

// Where the library a program had open goes when its file was replaced under
// it: beside the database, "<name>-recovered-<local time>.db", never a taken name.
QString recovery_copy_path(const QString &database, const QDateTime &time);

} // namespace database_file
