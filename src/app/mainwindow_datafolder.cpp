// MainWindow: the data folder — showing it, and moving the database to a
// chosen folder or back to the default one as a verified copy.

#include "app/mainwindow.h"

#include "app/datafolder.h"
#include "app/dialogs.h"
#include "common/errors.h"
#include "settings/databasepath.h"
#include "settings/settingsdialog.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace {

const QString MOVE_FAILED_TITLE = QStringLiteral("Could not move data");

QString failure_text(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const ScrivelarkError *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

} // namespace

void MainWindow::open_data_folder()
{
    const QString folder =
        QDir::toNativeSeparators(QFileInfo(settings::resolved_path(repository->path())).path());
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
    const QString destination = QDir(settings::resolved_path(folder))
                                    .filePath(QString::fromUtf16(datafolder::DATABASE_FILE_NAME));
    _relocate_database(destination, dialog);
}

void MainWindow::reset_data_folder(SettingsDialog *dialog)
{
    const QString destination = settings::default_database_path();
    if (settings::same_file_path(destination, repository->path())) {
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
    const QString current = settings::resolved_path(repository->path());
    if (settings::same_file_path(destination, current)) {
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

    std::unique_ptr<NoteRepository> moved;
    try {
        moved = datafolder::place_verified_copy(
            destination, [this](const QString &temporary) { repository->backup_to(temporary); },
            [](const QString &path) { return std::make_unique<NoteRepository>(path); },
            QDateTime::currentDateTime(), QUuid::createUuid());
    } catch (const std::exception &error) {
        dialogs().critical(this, MOVE_FAILED_TITLE, failure_text(error));
        return;
    }

    std::unique_ptr<NoteRepository> previous = std::exchange(repository, std::move(moved));
    try {
        previous->close();
    } catch (...) {
        // The old file is no longer used: a failed close must not stop the
        // new location being recorded.
    }

    const QString native = QDir::toNativeSeparators(destination);
    settings.setValue(QStringLiteral("data/database_path"), native);
    settings.sync();
    if (dialog)
        dialog->set_database_path(native);
    refresh_notes(current_note_id);

    QString done = QStringLiteral("Scrivelark is now using:\n") + native +
                   QStringLiteral("\n\nThe original database remains at:\n") +
                   QDir::toNativeSeparators(current);
    if (settings.status() != QSettings::NoError)
        done += QStringLiteral("\n\nThe new location could not be stored in the settings: the "
                               "next start will open the original database.");
    dialogs().information(this, QStringLiteral("Data folder changed"), done);
}
