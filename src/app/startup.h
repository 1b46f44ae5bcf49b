#pragma once

// Finding the database file at start-up: the data folder, the move of a file
// left under the old name, and the configured database path.

#include <QString>

#include <array>

inline constexpr const char *DATABASE_FILE_NAME = "scrivelark.db";
inline constexpr const char *LEGACY_DATABASE_FILE_NAME = "scrivelark.sqlite3";
// The database file itself, then SQLite's write-ahead log and its index.
inline constexpr std::array<const char *, 3> DATABASE_FILE_SUFFIXES = {"", "-wal", "-shm"};

// Creates the folder with its missing parents; throws FileSystemError when it cannot.
void ensure_folder(const QString &folder);

// Moves a database left under the legacy name in `data_folder` to the current
// name, with its companions, when no database under the current name exists.
// Companion files of the current name found without their database belong to
// no database we know: they are renamed aside first (never deleted) so SQLite
// cannot replay them into the moved file. A failed rename puts back what was
// moved and throws FileSystemError. Returns whether the database was moved.
bool move_legacy_database(const QString &data_folder);

// The database file to open: the configured path when it names an existing
// file, else the default file. A folder or a missing path is ignored.
QString resolve_database_path(const QString &default_path, const QString &configured_path);

// The name a stray file is renamed to: `path` + ".stray", or with a number
// added when that name is taken.
QString free_stray_name(const QString &path);
