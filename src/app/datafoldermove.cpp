#include "app/datafoldermove.h"

#include "app/log.h"

#include "app/backgroundwork.h"
#include "app/databaselock.h"
#include "app/datafolder.h"
#include "app/searchindexupgrade.h"
#include "common/errors.h"
#include "common/folders.h"
#include "presentation/dialogs.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"
#include "settings/databasepath.h"
#include "settings/preferences.h"
#include "settings/settingsdialog.h"
#include "store/databasefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <QUuid>

DataFolderMove::DataFolderMove(std::unique_ptr<NoteRepository> &store, QString organization,
                               QString application, SaveEdits save_edits, Reread reread,
                               ReleaseStore release_store, QWidget *window)
    : _store(store), _organization(std::move(organization)), _application(std::move(application)),
      _save_edits(std::move(save_edits)), _reread(std::move(reread)),
      _release_store(std::move(release_store)), _window(window)
{
}

void DataFolderMove::open_folder()
{
    const QString folder =
        QDir::toNativeSeparators(QFileInfo(database_file::resolved_path(_store->path())).path());
    if (!dialogs().open_url(QUrl::fromLocalFile(folder)))
        dialogs().warning(_window, i18n::tr(QStringLiteral("datafolder.open_failed")), folder);
}

void DataFolderMove::change(SettingsDialog *dialog)
{
    const QString confirmation = i18n::tr(QStringLiteral("datafolder.change_confirm"));
    if (dialogs().warning_question(_window, i18n::tr(QStringLiteral("datafolder.change_title")),
                                   confirmation, QMessageBox::Yes | QMessageBox::Cancel,
                                   QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    const QString folder = dialogs().existing_directory(
        _window, i18n::tr(QStringLiteral("datafolder.choose")), QString());
    if (folder.isEmpty())
        return;
    const QString destination = QDir(database_file::resolved_path(folder))
                                    .filePath(QString::fromUtf16(settings::DATABASE_FILE_NAME));
    relocate(destination, dialog);
}

void DataFolderMove::reset(SettingsDialog *dialog)
{
    const QString destination = settings::default_database_path();
    if (database_file::same_file(destination, _store->path())) {
        dialogs().information(_window, i18n::tr(QStringLiteral("datafolder.already_default")),
                              settings::database_folder(destination));
        return;
    }
    const QString confirmation = i18n::tr(QStringLiteral("datafolder.reset_confirm"));
    if (dialogs().warning_question(_window, i18n::tr(QStringLiteral("datafolder.reset_title")),
                                   confirmation, QMessageBox::Yes | QMessageBox::Cancel,
                                   QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    make_folders(QFileInfo(destination).path());
    relocate(destination, dialog, false);
}

void DataFolderMove::record_move(const QString &folder) noexcept
{
    try {
        QSettings record(_organization, _application);
        settings::save_move_destination(record, folder);
        record.sync();
        if (record.status() != QSettings::NoError)
            qCWarning(lc_app).noquote()
                << "Where a move copies to could not be stored in" << record.fileName();
    } catch (...) {
        // Only a copy left by a move cut short depends on it.
        qCWarning(lc_app).noquote() << "Where a move copies to could not be stored:"
                                    << failure_text(std::current_exception());
    }
}

void DataFolderMove::relocate(const QString &destination, SettingsDialog *dialog,
                              bool confirm_existing)
{
    const QString current = database_file::resolved_path(_store->path());
    // By file identity: a hard link, a bind mount or a case-insensitive mount
    // can name the database in use under another path.
    if (database_file::same_file(destination, _store->path())) {
        dialogs().information(_window, i18n::tr(QStringLiteral("datafolder.unchanged")),
                              settings::database_folder(destination));
        return;
    }
    if (confirm_existing && QFileInfo::exists(destination)) {
        const QString question = i18n::tr(QStringLiteral("datafolder.exists_confirm"));
        if (dialogs().warning_question(_window, i18n::tr(QStringLiteral("datafolder.exists_title")),
                                       question, QMessageBox::Yes | QMessageBox::Cancel,
                                       QMessageBox::Cancel) != QMessageBox::Yes)
            return;
    }
    // The copy must hold the editor's edits; when they cannot be stored
    // nothing is moved (the status line says why).
    if (!_save_edits()) {
        dialogs().critical(_window, i18n::tr(QStringLiteral("datafolder.move_failed")),
                           i18n::tr(QStringLiteral("datafolder.unsaved")));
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
        record_move(QFileInfo(destination).path());
        // The copy of a large library takes seconds: the window keeps
        // drawing meanwhile, and takes no input until the move has ended.
        QWidget *over = dialog ? static_cast<QWidget *>(dialog) : _window;
        const auto copy = [this, over](const QString &temporary) {
            NoteRepository *store = _store.get();
            // A write of the search index upgrade would start the copy over.
            const SearchIndexUpgrade::Pause pause;
            background_work::run(over, i18n::tr(QStringLiteral("datafolder.copying")),
                                 [store, &temporary](const background_work::Progress &report) {
                                     store->backup_to(temporary, report);
                                 });
        };
        moved = datafolder::place_verified_copy(
            destination, copy,
            [this, &native](const QString &path) {
                auto store = std::make_unique<NoteRepository>(path);
                // Recorded before the new file is used: edits must never go to
                // a file that the next start would not open.
                // A settings object of its own: the window's keeps the status of
                // any earlier failed write, and both share the same file.
                QSettings record(_organization, _application);
                const std::optional<QString> previous = settings::stored_database_path(record);
                settings::save_database_path(record, native);
                record.sync();
                if (record.status() != QSettings::NoError) {
                    settings::save_database_path(record, previous);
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
        record_move(QString());
        database_lock::release(destination);
        dialogs().critical(_window, i18n::tr(QStringLiteral("datafolder.move_failed")),
                           failure_text(error));
        return;
    }

    // Until now the threads' connections named the file in use; the path
    // may soon name another, and the old file closes fully only once none
    // is left open on it.
    try {
        _release_store();
    } catch (...) {
        qCWarning(lc_app).noquote() << "A thread's connection to the previous database was not "
                                       "closed:"
                                    << failure_text(std::current_exception());
    }
    std::unique_ptr<NoteRepository> previous = std::exchange(_store, std::move(moved));
    try {
        previous->close();
    } catch (...) {
        // The old file is no longer used: a failed close must not undo the move.
        qCWarning(lc_app).noquote()
            << "Closing the previous database failed:" << failure_text(std::current_exception());
    }
    database_lock::release(current);
    record_move(QString());

    if (dialog)
        dialog->set_database_path(native);
    _reread();

    const QString done =
        i18n::tr(QStringLiteral("datafolder.changed_message"),
                 {{QStringLiteral("path"), native},
                  {QStringLiteral("original"), QDir::toNativeSeparators(current)}});
    dialogs().information(_window, i18n::tr(QStringLiteral("datafolder.changed_title")), done);
}
