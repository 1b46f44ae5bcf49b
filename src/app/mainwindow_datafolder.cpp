// MainWindow: the data folder — showing it, and moving the database to a
// chosen folder or back to the default one as a verified copy.

#include "app/mainwindow.h"

#include "app/datafolder.h"
#include "app/dialogs.h"
#include "common/errors.h"
#include "presentation/i18n.h"
#include "settings/databasepath.h"
#include "settings/settingsdialog.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

namespace {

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
        dialogs().warning(this, i18n::tr(QStringLiteral("datafolder.open_failed")), folder);
}

void MainWindow::change_data_folder(SettingsDialog *dialog)
{
    const QString confirmation = i18n::tr(QStringLiteral("datafolder.change_confirm"));
    if (dialogs().warning_question(this, i18n::tr(QStringLiteral("datafolder.change_title")),
                                   confirmation, QMessageBox::Yes | QMessageBox::Cancel,
                                   QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    const QString folder = dialogs().existing_directory(
        this, i18n::tr(QStringLiteral("datafolder.choose")), QString());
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
        dialogs().information(this, i18n::tr(QStringLiteral("datafolder.already_default")),
                              settings::database_folder(destination));
        return;
    }
    const QString confirmation = i18n::tr(QStringLiteral("datafolder.reset_confirm"));
    if (dialogs().warning_question(this, i18n::tr(QStringLiteral("datafolder.reset_title")),
                                   confirmation, QMessageBox::Yes | QMessageBox::Cancel,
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
        dialogs().information(this, i18n::tr(QStringLiteral("datafolder.unchanged")),
                              settings::database_folder(destination));
        return;
    }
    if (confirm_existing && QFileInfo::exists(destination)) {
        const QString question = i18n::tr(QStringLiteral("datafolder.exists_confirm"));
        if (dialogs().warning_question(this, i18n::tr(QStringLiteral("datafolder.exists_title")),
                                       question, QMessageBox::Yes | QMessageBox::Cancel,
                                       QMessageBox::Cancel) != QMessageBox::Yes)
            return;
    }
    // The copy must hold the editor's edits; when they cannot be stored
    // nothing is moved (the status line says why).
    if (!save_current(false)) {
        dialogs().critical(this, i18n::tr(QStringLiteral("datafolder.move_failed")),
                           i18n::tr(QStringLiteral("datafolder.unsaved")));
        return;
    }

    std::unique_ptr<NoteRepository> moved;
    try {
        moved = datafolder::place_verified_copy(
            destination, [this](const QString &temporary) { repository->backup_to(temporary); },
            [](const QString &path) { return std::make_unique<NoteRepository>(path); },
            QDateTime::currentDateTime(), QUuid::createUuid());
    } catch (const std::exception &error) {
        dialogs().critical(this, i18n::tr(QStringLiteral("datafolder.move_failed")),
                           failure_text(error));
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

    QString done = i18n::tr(QStringLiteral("datafolder.changed_message"),
                            {{QStringLiteral("path"), native},
                             {QStringLiteral("original"), QDir::toNativeSeparators(current)}});
    if (settings.status() != QSettings::NoError)
        done += QStringLiteral("\n\n") + i18n::tr(QStringLiteral("datafolder.not_stored"));
    dialogs().information(this, i18n::tr(QStringLiteral("datafolder.changed_title")), done);
}
