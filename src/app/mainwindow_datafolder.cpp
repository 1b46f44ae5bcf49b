// MainWindow: the data folder — showing it, and moving the database to a
// chosen folder or back to the default one as a verified copy.

#include "app/mainwindow.h"

#include "app/databaselock.h"
#include "app/datafolder.h"
#include "common/errors.h"
#include "presentation/dialogs.h"
#include "presentation/failure.h"
#include "settings/databasepath.h"
#include "settings/settingsdialog.h"
#include "store/databasefile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace {

const QString MOVE_FAILED_TITLE = QStringLiteral("Could not move data");
const QString DATABASE_PATH_KEY = QStringLiteral("data/database_path");

} // namespace

void MainWindow::open_data_folder()
{
    const QString folder = QDir::toNativeSeparators(
        QFileInfo(database_file::resolved_path(repository->path())).path());
    if (!dialogs().open_url(QUrl::fromLocalFile(folder)))
        dialogs().warning(this, QStringLiteral("Could not open folder"), folder);
}

void MainWindow::change_data_folder(SettingsDialog *dialog)
{
    const QString confirmation = QStringLiteral(
        "Scrivelark will copy and verify the current database, then use the new copy. "
        "The original will be retained for recovery.\n\n"
        "Do not choose a folder actively synced on another device, a read-only location, or "
        "removable storage that may disconnect while Scrivelark is open.\n\n"
        "Continue?");
    if (dialogs().warning_question(this, QStringLiteral("Change data folder"), confirmation,
                                   QMessageBox::Yes | QMessageBox::Cancel,
                                   QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    const QString folder =
        dialogs().existing_directory(this, QStringLiteral("Choose New Data Folder"), QString());
    if (folder.isEmpty())
        return;
    const QString destination = QDir(database_file::resolved_path(folder))
                                    .filePath(QString::fromUtf16(settings::DATABASE_FILE_NAME));
    _relocate_database(destination, dialog);
}

void MainWindow::reset_data_folder(SettingsDialog *dialog)
{
    const QString destination = settings::default_database_path();
    if (database_file::same_file(destination, repository->path())) {
        dialogs().information(this, QStringLiteral("Already using default location"),
                              settings::database_folder(destination));
        return;
    }
    const QString confirmation = QStringLiteral(
        "Scrivelark will copy and verify the current library in its default data folder. "
        "The custom database will remain where it is.\n\n"
        "If the default folder already contains a database, it will be preserved under a "
        "timestamped recovery filename. Continue?");
    if (dialogs().warning_question(this, QStringLiteral("Reset data location"), confirmation,
                                   QMessageBox::Yes | QMessageBox::Cancel,
                                   QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    const QString folder = QFileInfo(destination).path();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Could not create the folder ") +
                              QDir::toNativeSeparators(folder));
    _relocate_database(destination, dialog, false);
}

void MainWindow::_relocate_database(const QString &destination, SettingsDialog *dialog,
                                    bool confirm_existing)
{
    const QString current = database_file::resolved_path(repository->path());
    // By file identity: a hard link, a bind mount or a case-insensitive mount
    // can name the database in use under another path.
    if (database_file::same_file(destination, repository->path())) {
        dialogs().information(this, QStringLiteral("Data folder unchanged"),
                              settings::database_folder(destination));
        return;
    }
    if (confirm_existing && QFileInfo::exists(destination)) {
        const QString question = QStringLiteral(
            "This folder already contains scrivelark.db. It will be renamed to a timestamped "
            "recovery copy before the current library is placed here.\n\n"
            "Make sure no other Scrivelark instance is using it. Continue?");
        if (dialogs().warning_question(this, QStringLiteral("Database already exists"), question,
                                       QMessageBox::Yes | QMessageBox::Cancel,
                                       QMessageBox::Cancel) != QMessageBox::Yes)
            return;
    }
    // The copy must hold the editor's edits; when they cannot be stored
    // nothing is moved (the status line says why).
    if (!save_current(false)) {
        dialogs().critical(this, MOVE_FAILED_TITLE,
                           QStringLiteral("The open note could not be saved, so nothing was "
                                          "moved."));
        return;
    }

    const QString native = QDir::toNativeSeparators(destination);
    std::unique_ptr<NoteRepository> moved;
    try {
        // Another Scrivelark working on a database there must not see it put aside.
        if (!database_lock::acquire(destination))
            throw FileSystemError(
                QStringLiteral("Another Scrivelark is using the database in that folder:\n") +
                native);
        moved = datafolder::place_verified_copy(
            destination, [this](const QString &temporary) { repository->backup_to(temporary); },
            [this, &native](const QString &path) {
                auto store = std::make_unique<NoteRepository>(path);
                // Recorded before the new file is used: edits must never go to
                // a file that the next start would not open.
                // A settings object of its own: the window's keeps the status of
                // any earlier failed write, and both share the same file.
                QSettings record(settings.organizationName(), settings.applicationName());
                const bool was_set = record.contains(DATABASE_PATH_KEY);
                const QVariant previous = record.value(DATABASE_PATH_KEY);
                record.setValue(DATABASE_PATH_KEY, native);
                record.sync();
                if (record.status() != QSettings::NoError) {
                    if (was_set)
                        record.setValue(DATABASE_PATH_KEY, previous);
                    else
                        record.remove(DATABASE_PATH_KEY);
                    store->close();
                    throw FileSystemError(
                        QStringLiteral("The new location could not be stored in the settings "
                                       "file %1, so the database was not moved.")
                            .arg(QDir::toNativeSeparators(record.fileName())));
                }
                return store;
            },
            QDateTime::currentDateTime(), QUuid::createUuid());
    } catch (const std::exception &error) {
        database_lock::release(destination);
        dialogs().critical(this, MOVE_FAILED_TITLE, failure_text(error));
        return;
    }

    std::unique_ptr<NoteRepository> previous = std::exchange(repository, std::move(moved));
    try {
        previous->close();
    } catch (...) {
        // The old file is no longer used: a failed close must not undo the move.
    }
    database_lock::release(current);

    if (dialog)
        dialog->set_database_path(native);
    refresh_notes(current_note_id);

    const QString done = QStringLiteral("Scrivelark is now using:\n") + native +
                         QStringLiteral("\n\nThe original database remains at:\n") +
                         QDir::toNativeSeparators(current);
    dialogs().information(this, QStringLiteral("Data folder changed"), done);
}
