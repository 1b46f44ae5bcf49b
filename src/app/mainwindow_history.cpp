// MainWindow: the revision history of the open note, and deletion.

#include "app/mainwindow.h"
#include "app/noteactions.h"
#include "app/notelistview.h"
#include "app/notereader.h"
#include "presentation/dialogs.h"

#include "history/historydialog.h"
#include "presentation/theme.h"

#include <QLineEdit>
#include <QMessageBox>

void MainWindow::open_history()
{
    const std::optional<Note> open = _saved_open_head();
    if (!open)
        return;
    const qint64 note_id = open->id();
    if (_repository->get_head(note_id).body_bytes >= STEPPED_LOAD_FROM ||
        _repository->longest_revision_bytes(note_id) >= STEPPED_LOAD_FROM) {
        _read_history(note_id);
        return;
    }
    _show_history(_repository->get(note_id), _repository->revisions(note_id));
}

void MainWindow::_read_history(qint64 note_id)
{
    const std::optional<fileops::FileIdentity> file = _repository->file_identity();
    _note_reader->read_history(
        _repository->path(), file, note_id,
        [this, note_id, file](const std::optional<NoteReader::History> &read) {
            _guarded([&] {
                if (current_note_id() != note_id)
                    return;
                // Edited meanwhile, or another library put in use: the dialog
                // compares the revisions with what the fields show.
                if (_session->edited() || file != _repository->file_identity()) {
                    open_history();
                    return;
                }
                // Read here when it could not be read there, as a long body is.
                if (read)
                    _show_history(read->note, read->revisions);
                else
                    _show_history(_repository->get(note_id), _repository->revisions(note_id));
            });
        });
}

void MainWindow::_show_history(const Note &note, const QList<NoteRevision> &revisions)
{
    HistoryDialog dialog(note, revisions, this);
    dialog.setStyleSheet(theme::stylesheet_for_theme(_preferences.theme_name));
    // A library that takes no writes shows its revisions but restores none.
    if (_repository->read_only())
        dialog.set_restorable(false);
    if (dialogs().exec_dialog(dialog) != QDialog::Accepted || !dialog.selected_revision_id)
        return;
    const qint64 revision_id = *dialog.selected_revision_id;
    qsizetype revision_length = 0;
    for (const NoteRevision &revision : revisions) {
        if (revision.id() == revision_id)
            revision_length =
                revision.title().size() + revision.tags().size() + revision.body().size();
    }
    // A long note's restore takes seconds to write: the window goes on
    // meanwhile and shows the restored text once it is stored.
    if (_session->restore_in_background(revision_id, revision_length)) {
        update_note_metrics(QStringLiteral("status.saving"));
        return;
    }
    const Note restored = _repository->restore_revision(revision_id);
    _tag_cache.change(note.tags(), restored.tags());
    load_note(restored.id());
    refresh_notes(restored.id());
}

void MainWindow::_restore_written(const Note &note, const QString &tags_before, bool still_open)
{
    _show_flag_settled();
    _tag_cache.change(tags_before, note.tags());
    if (!still_open) {
        _show_flag_in_place(note);
        return;
    }
    // Edits typed while it was written are saved before the restored text
    // replaces them; the store keeps them beside it as a conflict's copy.
    if (!save_current(false) || current_note_id() != note.id())
        return;
    load_note(note.id());
    refresh_notes(note.id());
}

void MainWindow::delete_current()
{
    const std::optional<qint64> open = current_note_id();
    if (!open)
        return;
    // Its write would otherwise wait for the background one's lock; one that
    // found the note changed elsewhere leaves another version open.
    _session->finish_background_save();
    if (current_note_id() != open)
        return;
    if (_preferences.confirm_deletion) {
        const QString question = i18n::tr(
            QStringLiteral("dialog.delete_named_note"),
            {{QStringLiteral("title"),
              prompt_title(_title_edit->text(), i18n::tr(QStringLiteral("note.untitled")))}});
        if (dialogs().destructive_question(this, i18n::tr(QStringLiteral("action.delete")),
                                           question, i18n::tr(QStringLiteral("action.delete")),
                                           i18n::tr(QStringLiteral("common.cancel"))) !=
            QMessageBox::Yes)
            return;
    }
    const QString deleted_tags = _repository->get_head(*current_note_id()).note.tags();
    _repository->delete_note(*current_note_id());
    _tag_cache.change(deleted_tags, QString());
    close_note();
    refresh_notes();
    if (_note_list->count() > 0)
        _note_list->setCurrentRow(0);
    else
        new_note();
}
