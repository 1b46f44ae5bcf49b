/*
 * Keeps the process's database locks in one list, matched by lock file path; acquire adds a path
 * only when it is not already held, so each path appears once, and release or release_all removes
 * entries.
 */
#include "app/databaselock.h"

#include "common/fileops.h"
#include "store/databasefile.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace database_lock {

namespace {

// The locks are the process's, like the system's own record of them.
std::vector<std::unique_ptr<fileops::ExclusiveLock>> &held()
{
    static std::vector<std::unique_ptr<fileops::ExclusiveLock>> locks;
    return locks;
}

} // namespace

QString lock_path(const QString &database)
{
    return database_file::resolved_path(database) + QStringLiteral(".lock");
}

bool holds(const QString &database)
{
    const QString path = lock_path(database);
    return std::ranges::any_of(held(), [&](const auto &lock) { return lock->path() == path; });
}

bool acquire(const QString &database)
{
    // A second acquire of a held database returns true without trying the lock file again.
    if (holds(database))
        return true;
    const QString path = lock_path(database);
    auto lock = fileops::ExclusiveLock::try_acquire(path);
    if (!lock)
        return false;
    held().push_back(std::move(lock));
    return true;
}

void release(const QString &database)
{
    const QString path = lock_path(database);
    // Removes every entry with this path; a database not held leaves the list unchanged.
    std::erase_if(held(), [&](const auto &lock) { return lock->path() == path; });
}

void release_all()
{
    held().clear();
}

} // namespace database_lock
