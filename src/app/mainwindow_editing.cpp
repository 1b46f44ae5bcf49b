// MainWindow: loading a note into the editor column, the status line, the
// autosave cycle and new notes.

#include "app/mainwindow.h"

#include "app/notelist.h"
#include "app/notelistview.h"
#include "app/previewpane.h"
#include "app/wordcount.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "presentation/dialogs.h"
#include "store/tags.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QTimer>

void MainWindow::select_note(const QModelIndex &current, const QModelIndex & /*previous*/)
{
    if (!current.isValid())
        return;
    const qint64 note_id = current.data(Qt::UserRole).toLongLong();
    // Pending edits are saved first, also when the entry is the open note:
    // reloading it from the store would drop them. When they cannot be saved
    // the open note stays, selected again, with its edits in the fields.
    if (current_note_id() && !save_current(false)) {
        refresh_notes();
        // A click goes on to highlight the row under the mouse once this
        // returns: the highlight is put back on the open note after it.
        QTimer::singleShot(0, this, [this] {
            if (const int open = _note_list->currentRow(); open >= 0)
                _set_list_row_quietly(open);
        });
        return;
    }
    load_note(note_id);
}

void MainWindow::load_note(qint64 note_id)
{
    // Everything is read before any state changes, so a failure leaves the
    // open note as it was.
    const QStringList all_tags = _tag_cache.names(*_repository);
    const Note note = _session->load(note_id, [&](const Note &loaded) {
        _title_edit->setText(loaded.title());
        _tags_edit->set_tags(all_tags);
        _tags_edit->setText(loaded.tags());
        // A half-typed tag belongs to the note it was typed for.
        _tags_edit->entry->clear();
        _tags_edit->entry->tag_completer->popup()->hide();
        _body_edit->setPlainText(loaded.body());
        _preview->render(loaded.body());
        _update_note_action_labels(loaded);
    });
    _stored_tags = note.tags();

    settings::save_last_note(_settings, note.id());
    update_note_metrics(QStringLiteral("status.saved"));
    _backlinks->refresh_for(note);
    _body_edit->setFocus();
}

void MainWindow::schedule_save()
{
    if (!_session->mark_edited())
        return;
    update_note_metrics(QStringLiteral("status.saving"));
    _preview->text_changed();
}

void MainWindow::update_note_metrics(const QString &state_key,
                                     const QList<i18n::NamedValue> &values)
{
    const int words = document_word_count(_body_edit->document());
    const QString state = values.isEmpty() ? i18n::tr(state_key) : i18n::tr(state_key, values);
    _status->setText(i18n::tr_plural(QStringLiteral("status.metrics"), words,
                                     {{QStringLiteral("words"), words},
                                      {QStringLiteral("minutes"), reading_minutes(words)},
                                      {QStringLiteral("state"), state}}));
}

void MainWindow::_commit_typed_tag()
{
    if (!current_note_id() || _session->loading())
        return;
    const QStringList typed = parse_tags(_tags_edit->entry->text());
    if (!typed.isEmpty())
        _tags_edit->add_tag(typed.first());
    _tags_edit->entry->clear();
}

NoteSession::Outcome MainWindow::_save_before_leaving()
{
    _commit_typed_tag();
    return _session->save(false);
}

bool MainWindow::save_current(bool refresh)
{
    // A save that does not refresh is one before the note is left.
    const NoteSession::Outcome outcome = refresh ? _session->save(true) : _save_before_leaving();
    if (outcome == NoteSession::Outcome::Failed)
        _recover_replaced_library();
    // Nothing written now; the list still takes in earlier writes.
    if (outcome == NoteSession::Outcome::Unchanged && refresh && current_note_id())
        _update_listed_notes(*current_note_id());
    return outcome != NoteSession::Outcome::Failed;
}

bool MainWindow::_save_before_listing()
{
    // Not a save before leaving: a tag half typed stays in its entry.
    const NoteSession::Outcome outcome = _session->save(false);
    if (outcome == NoteSession::Outcome::Failed)
        _recover_replaced_library();
    return outcome != NoteSession::Outcome::Failed;
}

std::optional<Note> MainWindow::_saved_open_note()
{
    if (!current_note_id() || !save_current(false) || !current_note_id())
        return std::nullopt;
    return _repository->get(*current_note_id());
}

void MainWindow::_session_save_failed(const QString &error)
{
    update_note_metrics(QStringLiteral("status.save_failed"), {{QStringLiteral("error"), error}});
}

void MainWindow::_session_saved(const Note &saved, bool refresh)
{
    // A background write may end with newer edits in the fields: they stay,
    // and so does "saving" until they are written too.
    const bool pending = _session->edited();
    update_note_metrics(pending ? QStringLiteral("status.saving") : QStringLiteral("status.saved"));
    if (!pending)
        _tags_edit->setText(saved.tags());
    // Only this note's tags can have changed the store's tag list since the
    // completion words were last read.
    if (saved.tags() != _stored_tags) {
        _tag_cache.change(_stored_tags, saved.tags());
        _tags_edit->set_tags(_tag_cache.names(*_repository));
    }
    _stored_tags = saved.tags();
    _backlinks->note_saved(saved);
    if (refresh)
        _update_listed_notes(saved.id());
    else
        _listed.stale.insert(saved.id());
}

void MainWindow::_session_conflict_kept(const Note &note, const Note &copy, bool refresh)
{
    // The fields show the version that stays the note; the text they held
    // is the copy's, listed beside it. The other writer may have changed tags.
    _tag_cache.invalidate();
    load_note(note.id());
    _listed.stale.insert(copy.id());
    if (refresh)
        _update_listed_notes(note.id());
    else
        _listed.stale.insert(note.id());
    dialogs().warning(
        this, i18n::tr(QStringLiteral("app.name")),
        i18n::tr(QStringLiteral("dialog.conflict_kept"), {{QStringLiteral("title"), note.title()},
                                                          {QStringLiteral("copy"), copy.title()}}));
}

void MainWindow::_session_deleted_elsewhere(qint64 note_id, const Note &copy, bool refresh)
{
    // The note is gone; the fields' text goes on in its copy, opened in its place.
    _tag_cache.invalidate();
    load_note(copy.id());
    _listed.stale.insert(note_id);
    if (refresh)
        _update_listed_notes(copy.id());
    else
        _listed.stale.insert(copy.id());
    dialogs().warning(
        this, i18n::tr(QStringLiteral("app.name")),
        i18n::tr(QStringLiteral("dialog.deleted_kept"), {{QStringLiteral("copy"), copy.title()}}));
}

void MainWindow::new_note()
{
    if (!save_current(false))
        return;
    const Note note = _repository->create();
    _show_note_in_view(note.id(), QStringLiteral("all"));
    _preview->set_shown(false);
    _body_edit->show();
    _title_edit->selectAll();
    _title_edit->setFocus();
}
