#pragma once

// One program per database: while this process uses a database it holds an
// exclusive lock on a lock file beside it (the database's resolved path +
// ".lock"). The system drops the lock when the process ends, so a crash never
// leaves a lock that blocks the next start.

#include <QString>

namespace database_lock {

// The lock file of a database.
QString lock_path(const QString &database);

// Takes the database's lock for this process (a lock it holds already counts).
// False when another program holds it; throws FileSystemError when the lock
// file cannot be created.
bool acquire(const QString &database);

// Whether this process holds the database's lock.
bool holds(const QString &database);

// Drops this process's lock on the database, if it holds one.
void release(const QString &database);

// Drops every lock this process holds.
void release_all();

} // namespace database_lock
