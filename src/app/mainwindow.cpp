// MainWindow: state, settings read at construction, failure reporting and shut-down.

#include "app/mainwindow.h"

#include "app/backlinkspanel.h"
#include "app/datafoldermove.h"
#include "app/log.h"
#include "app/notelistmodel.h"
#include "app/notereader.h"
#include "app/windowsettings.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "presentation/dialogs.h"
#include "presentation/steppedfill.h"
#include "presentation/theme.h"
#include "settings/preferences.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTimer>

MainWindow::MainWindow(std::unique_ptr<NoteRepository> repository_)
    : QMainWindow(nullptr), _repository(std::move(repository_))
{
    // A checkpoint of a large library holds its thread up to a second.
    _repository->checkpoint_in_background();
    _read_settings();
    // Without its indexes a large library's list is a scan of every note per
    // fill: held empty until they are made in the background (the caller
    // makes them, and calls list_indexes_made). A library that takes no
    // writes cannot gain them, and lists the slow way.
    _note_model = new NoteListModel([this] { return _repository.get(); }, this);
    _note_model->set_held(!_repository->read_only() && !_repository->list_indexes_ready());
    // A large library's places take longer to read than the window takes to
    // be built, and the start-up note is listed in view "all" on every path
    // but a new note's, which writes first.
    if (_preferences.startup_mode != QLatin1String("new") || _repository->read_only())
        _note_model->read_ahead(_current_view, _preferences.note_sort_by);

    _session =
        new NoteSession([this]() -> NoteRepository & { return *_repository; },
                        [this] {
                            return NoteSession::Fields{_title_edit->text(), _tags_edit->text(),
                                                       _body_edit->note_text_slices()};
                        },
                        this);
    // The session reports from inside its saves, which may run on its timer:
    // nothing thrown here may reach it.
    connect_guarded(_session, &NoteSession::saved, this,
                    [this](const Note &note, bool refresh) { _session_saved(note, refresh); });
    connect_guarded(_session, &NoteSession::save_failed, this,
                    [this](const QString &error) { _session_save_failed(error); });
    connect_guarded(_session, &NoteSession::conflict_kept, this,
                    [this](const Note &note, const Note &copy, bool refresh) {
                        _session_conflict_kept(note, copy, refresh);
                    });
    connect_guarded(_session, &NoteSession::deleted_elsewhere, this,
                    [this](qint64 note_id, const Note &copy, bool refresh) {
                        _session_deleted_elsewhere(note_id, copy, refresh);
                    });
    connect_guarded(_session, &NoteSession::flag_written, this,
                    [this](const NoteSession::FlagChange &change, NoteSession::Flag flag,
                           bool still_open) { _flag_written(change, flag, still_open); });
    connect_guarded(_session, &NoteSession::restore_written, this,
                    [this](const Note &note, const QString &tags_before, bool still_open) {
                        _restore_written(note, tags_before, still_open);
                    });
    // Told as a failed pin, archive or restore here is: in a box.
    connect_guarded(_session, &NoteSession::flag_failed, this,
                    [this](const std::exception_ptr &failure) {
                        _show_flag_settled();
                        std::rethrow_exception(failure);
                    });
    connect_guarded(_session, &NoteSession::wait_started, this, [this] { _show_wait_sign(); });
    connect_guarded(_session, &NoteSession::wait_ended, this, [this] { _end_wait_sign(); });
    connect_guarded(_session, &NoteSession::background_settled, this, [this] {
        // Queued: the write's own signals are handled first.
        if (_close_when_written)
            QTimer::singleShot(0, this, [this] { close(); });
    });

    setWindowTitle(i18n::tr(QStringLiteral("app.name")));
    setMinimumSize(760, 500);
    // A stored value that is not a size leaves the window at its own size; a
    // stored size larger than the screen would make Qt allocate its backing
    // store at that size.
    const QSize stored = settings::stored_window_size(_settings).value_or(size());
    const QScreen *shown_on = screen();
    resize(fit_to_screen(stored, shown_on ? shown_on->availableGeometry().size() : QSize()));
    theme::apply_palette(_preferences.theme_name);
    setStyleSheet(theme::stylesheet_for_theme(_preferences.theme_name));

    _data_folder = std::make_unique<DataFolderMove>(
        _repository, _settings.organizationName(), _settings.applicationName(),
        [this] { return save_current(false); },
        [this] {
            _repository->checkpoint_in_background();
            _preferences.database_path = QDir::toNativeSeparators(_repository->path());
            _apply_library_access();
            // The indexes are made for the library opened first only.
            _note_model->set_held(false);
            refresh_notes(current_note_id());
        },
        [this] {
            _session->release_store();
            _backlinks->release_store();
            _note_reader->release_connection();
            _note_model->release_store();
        },
        this);

    _build_ui();
    _build_actions();
    _apply_library_access();
    _note_reader = new NoteReader(this);
    _stepped_fill = new SteppedFill(this);
    connect_guarded(_stepped_fill, &SteppedFill::finished, this, [this] { _stepped_load_done(); });
    connect_guarded(_stepped_fill, &SteppedFill::failed, this,
                    [this](const std::exception_ptr &failure) {
                        _abandon_stepped_load();
                        std::rethrow_exception(failure);
                    });
    // A large library's lookup of the last note's backlinks takes as long as
    // the rest of the start: begun now, the two overlap.
    if (_preferences.startup_mode == QLatin1String("last"))
        if (const std::optional<qint64> last = settings::stored_last_note(_settings))
            _backlinks->look_up_ahead(*last);
    // Opening the start-up note rebuilds the list with that note selected, on
    // every path; a rebuild before it would be thrown away unseen.
    restore_startup_note();

    // Told once the window is up, before the first edit fails to save.
    if (_repository->read_only()) {
        QTimer::singleShot(0, this, [this] {
            _guarded([this] {
                dialogs().warning(this, i18n::tr(QStringLiteral("app.name")),
                                  i18n::tr(_repository->made_by_newer_version()
                                               ? QStringLiteral("dialog.newer_version_library")
                                               : QStringLiteral("dialog.read_only_library"),
                                           {{QStringLiteral("path"),
                                             QDir::toNativeSeparators(_repository->path())}}));
            });
        });
    }
}

MainWindow::~MainWindow()
{
    // No thread of the window outlives it or writes after its store is gone.
    _session->stop_background();
    _end_close_wait();
}

void MainWindow::_apply_library_access()
{
    const bool read_only = _repository->read_only();
    _title_edit->setReadOnly(read_only);
    _tags_edit->set_read_only(read_only);
    _body_edit->setReadOnly(read_only);
    // Read-only, the body still lets the caret walk and select for copying.
    _body_edit->setTextInteractionFlags(read_only ? Qt::TextSelectableByMouse |
                                                        Qt::TextSelectableByKeyboard
                                                  : Qt::TextEditorInteraction);
    // Their look follows the read-only state, which the style sheet reads at polish.
    for (QWidget *field :
         {static_cast<QWidget *>(_title_edit), static_cast<QWidget *>(_tags_edit->entry),
          static_cast<QWidget *>(_body_edit)}) {
        field->style()->unpolish(field);
        field->style()->polish(field);
    }
    _add_button->setEnabled(!read_only);
    for (const char *id : {"new", "delete", "pin", "archive"})
        action(QLatin1String(id))->setEnabled(!read_only);
    _pin_menu_action->setEnabled(!read_only);
    _archive_menu_action->setEnabled(!read_only);
    update_note_metrics(_saved_state_key());
}

QString MainWindow::_saved_state_key() const
{
    // Nothing is ever saved to a library that takes no writes: the status
    // says what the note is instead.
    return _repository->read_only() ? QStringLiteral("status.read_only")
                                    : QStringLiteral("status.saved");
}

void MainWindow::close_note()
{
    _stop_stepped_load();
    _session->close();
}

void MainWindow::_read_settings()
{
    _preferences = settings::load_preferences(_settings, settings::installed_choices());
}

void MainWindow::open_data_folder()
{
    _data_folder->open_folder();
}

void MainWindow::change_data_folder(SettingsDialog *dialog)
{
    _data_folder->change(dialog);
}

void MainWindow::reset_data_folder(SettingsDialog *dialog)
{
    _data_folder->reset(dialog);
}

void MainWindow::_relocate_database(const QString &destination, SettingsDialog *dialog,
                                    bool confirm_existing)
{
    _data_folder->relocate(destination, dialog, confirm_existing);
}

QAction *MainWindow::action(const QString &id) const
{
    for (const auto &[action_id, action] : _actions_by_id) {
        if (action_id == id)
            return action;
    }
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A library replaced with nothing left to save still goes to a copy:
    // closing sets aside the log that holds its latest changes.
    _recover_replaced_library(true);
    // A long note is not written here, where the window could not answer
    // for seconds: once, it goes to the background and closing waits for it.
    // Edits typed meanwhile are written here when it has landed.
    bool waits = _session->saving_in_background();
    if (!_close_when_written && !waits) {
        try {
            _commit_typed_tag();
            waits = _session->save_in_background();
        } catch (...) {
            // Written below instead, where a failure is asked about.
            qCWarning(lc_app).noquote()
                << "A long note could not be saved in the background at close:"
                << failure_text(std::current_exception());
        }
    }
    if (waits) {
        event->ignore();
        _wait_to_close();
        return;
    }
    // Closing leaves the note: a typed tag is kept, and a conflict has
    // already said where the text went before the window goes.
    QString error;
    NoteSession::Outcome outcome = NoteSession::Outcome::Failed;
    try {
        {
            const QScopedValueRollback on_request(_saving_on_request, true);
            outcome = _save_before_leaving();
        }
        // Replaced since the look above: the edits still go to a copy, so
        // that losing them is offered only when nothing can be written.
        if (outcome == NoteSession::Outcome::Failed && _recover_replaced_library(true))
            outcome = _session->save(false);
        error = _session->last_error();
    } catch (...) {
        error = failure_text(std::current_exception());
    }
    if (outcome == NoteSession::Outcome::Failed) {
        QMessageBox::StandardButton answer = QMessageBox::Cancel;
        try {
            answer =
                dialogs().question(this, i18n::tr(QStringLiteral("app.name")),
                                   i18n::tr(QStringLiteral("dialog.discard_unsaved"),
                                            {{QStringLiteral("error"), error}}),
                                   QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        } catch (...) {
            // Unasked, the edits are not thrown away: the window stays open.
            qCWarning(lc_app).noquote() << "Could not ask whether to close without saving:"
                                        << failure_text(std::current_exception());
        }
        if (answer != QMessageBox::Discard) {
            event->ignore();
            _end_close_wait();
            return;
        }
        qCWarning(lc_app).noquote() << "Closed without saving the open note:" << error;
    }
    // Storing the size or closing the store failing must not keep the window open.
    try {
        settings::save_window_size(_settings, size());
    } catch (...) {
        qCWarning(lc_app).noquote()
            << "Window size not stored:" << failure_text(std::current_exception());
    }
    // A long note still arriving is not put into a window that is gone.
    if (loading())
        close_note();
    _session->stop_background();
    // Nothing more is read into the list from the store closed below: a
    // background read, search or index build that ends later is let go.
    _closed = true;
    _note_model->set_held(true);
    try {
        _repository->close();
    } catch (...) {
        qCWarning(lc_app).noquote()
            << "Closing the database failed:" << failure_text(std::current_exception());
    }
    _end_close_wait();
    event->accept();
}

void MainWindow::_wait_to_close()
{
    if (!std::exchange(_close_when_written, true))
        QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        update_note_metrics(QStringLiteral("status.saving"));
    } catch (...) {
        qCWarning(lc_app).noquote() << "The status could not say the note is being saved:"
                                    << failure_text(std::current_exception());
    }
}

void MainWindow::_end_close_wait()
{
    if (std::exchange(_close_when_written, false))
        QApplication::restoreOverrideCursor();
}

void MainWindow::_show_wait_sign()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    update_note_metrics(QStringLiteral("status.saving"));
    // Nothing is painted while the GUI thread waits: now or never.
    _status->repaint();
}

void MainWindow::_end_wait_sign()
{
    QApplication::restoreOverrideCursor();
}
