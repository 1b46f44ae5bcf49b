#pragma once

// The look at an existing library before the store writes anything to it:
// whatever would make opening it fail is found while the file and its log
// are still as they were found.

#include <QString>
#include <QStringList>

namespace store_detail {

// Reads the database at `path` without writing it or its log, and refuses
// (DatabaseError, with SQLite's message or one in its manner) what opening
// it for writing would refuse only after changing it: a damaged file, a
// table without a column the schema statements name. A log that makes a
// sound file read as damaged was left by another database: it and its index
// are renamed aside (name + ".stray", numbered when taken), never replayed,
// and their new names returned. A missing or empty file, one with a journal
// that only a writer can roll back, and one from a newer version (which is
// only read) are left to the opening. Throws DatabaseError, FileSystemError.
QStringList look_before_writing(const QString &path, int schema_version);

// When a log is beside the database at `path` and the file alone reads
// sound, renames the log and its index aside as look_before_writing does and
// returns their new names; otherwise changes nothing and returns nothing. For
// a file that read as damaged with its log. Throws FileSystemError.
QStringList set_foreign_log_aside(const QString &path, int schema_version);

} // namespace store_detail
