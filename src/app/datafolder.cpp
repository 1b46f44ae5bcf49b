#include "app/datafolder.h"

#include "app/databaselock.h"
#include "app/log.h"
#include "common/errors.h"
#include "common/fileops.h"
#include "common/folders.h"
#include "presentation/failure.h"
#include "settings/databasepath.h"
#include "store/databasefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <ranges>

namespace datafolder {

using database_file::SUFFIXES;
using database_file::with_suffix;
using fileops::entry_exists;

namespace {

bool any_exists(const QString &database)
{
    return std::ranges::any_of(SUFFIXES, [&](const char16_t *suffix) {
        return entry_exists(with_suffix(database, suffix));
    });
}

// Moves a database with its companions. With `database_last` the companions
// come first, so the database never appears beside a log that is not its own.
// A failure part-way moves back what moved; throws FileSystemError.
void move_group(const QString &from, const QString &to, bool database_last)
{
    QList<const char16_t *> order(SUFFIXES.begin(), SUFFIXES.end());
    if (database_last)
        std::rotate(order.begin(), order.begin() + 1, order.end());
    fileops::RenameLog log;
    try {
        for (const char16_t *suffix : std::as_const(order)) {
            if (entry_exists(with_suffix(from, suffix)))
                log.rename(with_suffix(from, suffix), with_suffix(to, suffix));
        }
    } catch (const FileSystemError &error) {
        throw FileSystemError(error.message() + log.undo_and_report());
    }
}

// Removes a database's companions, then the database; stops at the first file
// that cannot be removed, so what is left is still a database with its own
// companions. Returns whether nothing is left.
bool remove_group(const QString &database) noexcept
{
    for (const char16_t *suffix : SUFFIXES | std::views::reverse) {
        const QString name = with_suffix(database, suffix);
        if (!entry_exists(name))
            continue;
        try {
            fileops::remove_file(name);
        } catch (...) {
            // The caller reports what is left; the reason goes to the log.
            qCWarning(lc_app).noquote()
                << "Could not remove" << name << failure_text(std::current_exception());
            return false;
        }
    }
    return true;
}

// Puts the folder back after a failure once the copy may have been placed and
// an earlier database put aside; returns what could not be put back, each
// line once and none that repeats `cause`, the failure already reported (a
// folder that cannot be flushed fails the same way again here).
QString roll_back(const QString &destination, bool placed, const QString &temporary,
                  const QString &recovery, const QString &cause)
{
    QStringList said{cause};
    QString left;
    const auto tell = [&](const QString &line) {
        if (said.contains(line))
            return;
        said.append(line);
        left += QLatin1Char('\n') + line;
    };
    const bool copy_gone = !placed || remove_group(destination);
    if (!copy_gone)
        tell(QStringLiteral("The copy could not be removed from %1.").arg(native(destination)));
    if (!remove_group(temporary))
        tell(QStringLiteral("The temporary copy %1 could not be removed.").arg(native(temporary)));
    if (!recovery.isEmpty()) {
        bool restored = false;
        if (copy_gone && !any_exists(destination)) {
            try {
                move_group(recovery, destination, true);
                restored = true;
            } catch (const FileSystemError &error) {
                tell(error.message());
            }
        }
        if (!restored)
            tell(QStringLiteral("The database that was in the folder is kept, with its "
                                "companion files, as %1.")
                     .arg(native(recovery)));
    }
    try {
        fileops::sync_folder(QFileInfo(destination).path());
    } catch (const FileSystemError &error) {
        tell(error.message());
    }
    return left;
}

} // namespace

QString temporary_copy_path(const QString &folder, const QUuid &id)
{
    return QDir(folder).filePath(QStringLiteral(".scrivelark-transfer-") +
                                 QString::fromLatin1(id.toByteArray(QUuid::Id128)).toLower() +
                                 QStringLiteral(".db"));
}

QString recovery_path(const QString &folder, const QDateTime &local_time)
{
    return QDir(folder).filePath(QStringLiteral("scrivelark-before-relocation-") +
                                 local_time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                                 QStringLiteral(".db"));
}

void remove_transfer_leftovers(const QString &folder)
{
    static const QRegularExpression leftover(
        QStringLiteral("^\\.scrivelark-transfer-[0-9a-f]{32}\\.db(-wal|-shm|-journal)?$"));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!leftover.match(name).hasMatch())
            continue;
        try {
            fileops::remove_file(dir.filePath(name));
        } catch (const FileSystemError &error) {
            // Left where it is: its name keeps it from ever being opened as notes.
            qCWarning(lc_app).noquote() << "Could not remove a leftover copy:" << error.message();
        }
    }
}

QStringList remove_interrupted_moves(const QStringList &folders)
{
    QStringList done, seen;
    for (const QString &folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QString resolved = database_file::resolved_path(folder);
        if (seen.contains(resolved))
            continue;
        seen.append(resolved);
        const QString database =
            QDir(folder).filePath(QString::fromUtf16(settings::DATABASE_FILE_NAME));
        const bool held = database_lock::holds(database);
        try {
            if (!held && !database_lock::acquire(database))
                continue;
        } catch (const FileSystemError &error) {
            // A folder where no lock file can be made takes no removal either.
            qCWarning(lc_app).noquote() << "Leftover copies not looked for:" << error.message();
            continue;
        }
        remove_transfer_leftovers(folder);
        if (!held)
            database_lock::release(database);
        done.append(folder);
    }
    return done;
}

std::unique_ptr<NoteRepository> place_verified_copy(const QString &destination,
                                                    const CopyStore &copy, const OpenStore &open,
                                                    const QDateTime &local_time, const QUuid &id)
{
    const QString folder = QFileInfo(destination).path();
    remove_transfer_leftovers(folder);
    const QString temporary = temporary_copy_path(folder, id);
    QString recovery;
    bool placed = false;
    try {
        copy(temporary);

        if (any_exists(destination)) {
            const QString stamped = recovery_path(folder, local_time);
            // An earlier recovery copy is never overwritten.
            if (any_exists(stamped))
                throw FileSystemError(QStringLiteral("A recovery copy already exists: ") +
                                      native(stamped));
            move_group(destination, stamped, false);
            recovery = stamped;
        }
        // The database first: once it has the destination's name, its
        // companions belong to it.
        move_group(temporary, destination, false);
        placed = true;
        fileops::sync_folder(folder);
        return open(destination);
    } catch (...) {
        // What could not be put back must reach the user whatever failed.
        const QString cause = failure_text(std::current_exception());
        const QString left = roll_back(destination, placed, temporary, recovery, cause);
        if (left.isEmpty())
            throw;
        throw FileSystemError(cause + left);
    }
}

} // namespace datafolder
