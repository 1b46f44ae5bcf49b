/*
 * Start-up file handling: renaming companions with no database aside, renaming an empty database
 * aside, moving a legacy database with its companions under one rename log, choosing the
 * configured or default path, and choosing read-only or read-write access.
 */
#include "app/startup.h"

#include "common/errors.h"
#include "common/fileops.h"
#include "settings/databasepath.h"
#include "store/databasefile.h"

#include <QDir>
#include <QFileInfo>

using database_file::SUFFIXES;
using database_file::with_suffix;
using fileops::entry_exists;

void put_stray_companions_aside(const QString &database, fileops::RenameLog *log)
{
    // An existing database owns its companions, so they are left alone.
    if (entry_exists(database))
        return;
    fileops::RenameLog own;
    fileops::RenameLog &renames = log ? *log : own;
    for (const char16_t *suffix : SUFFIXES) {
        const QString stray = with_suffix(database, suffix);
        // Entries with an empty suffix are skipped.
        if (*suffix != u'\0' && entry_exists(stray))
            renames.rename(stray, database_file::free_name(stray, QStringLiteral(".stray")));
    }
}

QString put_empty_database_aside(const QString &database)
{
    const std::optional<fileops::FileStatus> status = fileops::file_status(database);
    // A missing file, a folder or any file with bytes in it is left in place and yields an empty
    // text.
    if (!status || !status->regular || status->size != 0)
        return QString();
    const QString aside = database_file::free_name(database, QStringLiteral(".empty"));
    fileops::rename_no_replace(database, aside);
    // Syncing the folder makes the rename itself durable.
    fileops::sync_folder(QFileInfo(database).absolutePath());
    return aside;
}

bool move_legacy_database(const QString &data_folder)
{
    const QDir dir(data_folder);
    const QString legacy = dir.filePath(QString::fromUtf16(LEGACY_DATABASE_FILE_NAME));
    const QString current = dir.filePath(QString::fromUtf16(settings::DATABASE_FILE_NAME));
    // A database already under the current name wins; the legacy file is then left where it is.
    if (!entry_exists(legacy) || entry_exists(current))
        return false;

    fileops::RenameLog log;
    try {
        put_stray_companions_aside(current, &log);
        for (const char16_t *suffix : SUFFIXES) {
            const QString source = with_suffix(legacy, suffix);
            if (entry_exists(source))
                log.rename(source, with_suffix(current, suffix));
        }
        fileops::sync_folder(data_folder);
    } catch (const FileSystemError &error) {
        // Stray renames and moves share one log, so a failure anywhere undoes all of them.
        throw FileSystemError(error.message() + log.undo_and_report());
    }
    return true;
}

DatabaseChoice choose_database(const QString &default_path, const QString &configured_path)
{
    if (configured_path.isEmpty())
        return {default_path, QString()};
    const QFileInfo info(configured_path);
    // A folder at the configured path counts as missing, like no entry at all.
    if (!info.exists() || info.isDir())
        return {default_path, configured_path};
    return {configured_path, QString()};
}

NoteRepository::Access database_access(const QString &database)
{
    const QString folder = QFileInfo(database).absolutePath();
    // A database not yet created gets ReadWrite, so it can be made.
    if (entry_exists(database) && !fileops::folder_writable(folder))
        return NoteRepository::Access::ReadOnly;
    return NoteRepository::Access::ReadWrite;
}
