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
    // Its write would otherwise wait for the background one's lock; one that
    // found the note deleted elsewhere leaves none open.
    _session->finish_background_save();
    if (!current_note_id())
        return;
    const Note note = _repository->get_head(*current_note_id()).note;
    const Note updated = _repository->set_pinned_head(note.id(), !note.pinned()).note;
    _update_note_action_labels(updated);
    _update_listed_notes(updated.id(), &updated);
    // The new update time can make this note the one its title's links open.
    _backlinks->note_saved(updated);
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
    const Note &note = *open;
    const Note updated = _repository->set_archived_head(note.id(), !note.archived()).note;
    if (note.archived()) {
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
