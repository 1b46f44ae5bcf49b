#pragma once

// Finding the database file at start-up: the data folder, the move of a file
// left under the old name, stray companion files, and the configured path.

#include "store/database.h"

#include <QString>

namespace fileops {
class RenameLog;
}

inline constexpr char16_t LEGACY_DATABASE_FILE_NAME[] = u"scrivelark.sqlite3";

// When no database exists at `database`, renames each companion file found
// under its name aside (to name + ".stray", numbered when taken): SQLite
// would replay or delete it, and it may hold the only copy of recent edits.
// Renames go into `log` when one is given. Throws FileSystemError.
void put_stray_companions_aside(const QString &database, fileops::RenameLog *log = nullptr);

// When the file at `database` is empty (as a write cut short can leave it),
// renames it aside (to name + ".empty", numbered when taken), so that a new
// library is made in its place while the file is kept. Returns its new name,
// or an empty text when the file is missing or not empty. Its companions are
// then strays (put_stray_companions_aside). Throws FileSystemError.
QString put_empty_database_aside(const QString &database);

// Moves a database left under the legacy name in `data_folder` to the current
// name, with its companions, when no database under the current name exists.
// Stray companions of the current name are put aside first. A failed rename
// puts back what was moved and throws FileSystemError. Returns whether the
// database was moved.
bool move_legacy_database(const QString &data_folder);

// The database file start-up opens.
struct DatabaseChoice {
    QString path;
    // The configured path when it is set but names no file (the default file
    // is opened instead); empty otherwise.
    QString missing;
};

// The configured path when it names an existing file, else the default file.
DatabaseChoice choose_database(const QString &default_path, const QString &configured_path);

// How start-up opens an existing database in a folder where no file can be
// created (a read-only mount, a folder without write permission): no lock
// can be taken there and nothing can write there either, so it is read
// without one. Everything else is opened for writing, under the lock.
NoteRepository::Access database_access(const QString &database);
