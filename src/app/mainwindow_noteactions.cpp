// MainWindow: the note-actions menu (labels, shortcuts, placement), pinning
// and archiving.

#include "app/mainwindow.h"
#include "app/noteactions.h"
#include "app/notelistview.h"
#include "settings/shortcutcheck.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

void MainWindow::toggle_pinned()
{
    if (!current_note_id())
        return;
    // A long note's row takes seconds to write: the window goes on meanwhile
    // and shows the flag once it is stored. Pending edits are not saved first.
    if (_session->toggle_flag_in_background(NoteSession::Flag::Pinned)) {
        update_note_metrics(QStringLiteral("status.saving"));
        return;
    }
    // Its write would otherwise wait for the background one's lock; one that
    // found the note deleted elsewhere leaves none open.
    _session->finish_background_save();
    if (!current_note_id())
        return;
    _show_flag_in_place(
        NoteSession::toggle_flag(*_repository, *current_note_id(), NoteSession::Flag::Pinned).note);
}

void MainWindow::_flag_written(const NoteSession::FlagChange &change, NoteSession::Flag flag,
                               bool still_open)
{
    _show_flag_settled();
    if (flag == NoteSession::Flag::Archived && still_open)
        _archived_written(change.note, change.was_set);
    else
        _show_flag_in_place(change.note);
}

void MainWindow::_show_flag_settled()
{
    // "Saving" stays while edits wait for their own save.
    if (current_note_id() && !_session->writing_flag_in_background())
        update_note_metrics(_session->edited() ? QStringLiteral("status.saving")
                                               : _saved_state_key());
}

void MainWindow::_show_flag_in_place(const Note &note)
{
    if (current_note_id() == note.id()) {
        _update_note_action_labels(note);
        _update_listed_notes(note.id(), &note);
    } else {
        // Another note was opened while the flag was written: it stays selected.
        _listed.stale.insert(note.id());
        if (current_note_id())
            _update_listed_notes(*current_note_id());
        else
            refresh_notes();
    }
    // The new update time can make this note the one its title's links open.
    _backlinks->note_saved(note);
}

void MainWindow::_update_note_action_labels(const Note &note)
{
    _pin_menu_action->setText(
        _note_action_menu_text(note.pinned() ? i18n::tr(QStringLiteral("note.unpin"))
                                             : title_case(i18n::tr(QStringLiteral("note.pin"))),
                               QStringLiteral("pin")));
    _history_menu_action->setText(_note_action_menu_text(i18n::tr(QStringLiteral("note.history")),
                                                         QStringLiteral("history")));
    _archive_menu_action->setText(_note_action_menu_text(
        title_case(i18n::tr(note.archived() ? QStringLiteral("note.restore")
                                            : QStringLiteral("note.archive"))),
        QStringLiteral("archive")));
}

QString MainWindow::_note_action_menu_text(const QString &label, const QString &action_id)
{
    const QAction *window_action = action(action_id);
    const QString shortcut =
        window_action ? settings::shortcut_text(window_action->shortcut()) : QString();
    return note_action_menu_text(label, shortcut);
}

void MainWindow::_position_note_actions_menu()
{
    _note_actions_menu->adjustSize();
    const QPoint anchor = _note_actions_button->mapToGlobal(
        QPoint(_note_actions_button->width(), _note_actions_button->height()));
    std::optional<QRect> available;
    if (const QScreen *screen = QApplication::screenAt(anchor))
        available = screen->availableGeometry();
    _note_actions_menu->move(
        note_actions_menu_position(anchor, _note_actions_menu->width(), available));
}

void MainWindow::toggle_archived()
{
    const std::optional<Note> open = _saved_open_head();
    if (!open)
        return;
    // As pinning: a long note's flag is shown once stored, and the window
    // moves on from the note only then.
    if (_session->toggle_flag_in_background(NoteSession::Flag::Archived)) {
        update_note_metrics(QStringLiteral("status.saving"));
        return;
    }
    const NoteSession::FlagChange change =
        NoteSession::toggle_flag(*_repository, open->id(), NoteSession::Flag::Archived);
    _archived_written(change.note, change.was_set);
}

void MainWindow::_archived_written(const Note &updated, bool was_archived)
{
    // Edits typed while the flag was written in the background: the note is
    // left now, so they are saved first, as they were before the write.
    if (!save_current(false) || current_note_id() != updated.id())
        return;
    if (was_archived) {
        _show_note_in_view(updated.id(), QStringLiteral("all"));
        return;
    }
    close_note();
    refresh_notes();
    if (_note_list->count() > 0) {
        _note_list->setCurrentRow(0);
        return;
    }
    // An empty view of any kind: a new note, so that the archived note's text
    // does not stay in the editor where edits to it would go nowhere.
    new_note();
}
