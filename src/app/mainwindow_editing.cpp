// MainWindow: loading a note into the editor column, the status line, the
// autosave cycle and new notes.

#include "app/mainwindow.h"

#include "app/caretmap.h"
#include "app/memoryrelease.h"
#include "app/notelist.h"
#include "app/notelistview.h"
#include "app/notereader.h"
#include "app/noticebar.h"
#include "app/previewpane.h"
#include "presentation/steppedfill.h"
#include "app/wordcount.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "store/tags.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QTextCursor>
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
    _fill_fields(note_id);
    _focus_note_text();
}

void MainWindow::load_note(qint64 note_id)
{
    _fill_fields(note_id);
    _focus_note_text();
}

void MainWindow::_fill_fields(qint64 note_id)
{
    // Everything is read before any state changes, so a failure leaves the
    // open note as it was.
    const QStringList all_tags = _tag_cache.names(*_repository);
    const qsizetype dropped = _body_edit->document()->characterCount();
    // However the note is opened, a long body is read beside the GUI thread
    // and comes in over several turns: the window must not hold still
    // while it is read or laid out.
    if (const NoteRepository::NoteHead head = _session->read_head(note_id);
        head.body_bytes >= STEPPED_LOAD_FROM) {
        _open_long_note(head.note, all_tags);
        _read_long_body(note_id);
        _memory_release->text_dropped(dropped);
        return;
    }
    const Note note = _session->load(note_id, [&](const Note &loaded) {
        _stop_stepped_load();
        _show_note_head(loaded, all_tags);
        _body_edit->setPlainText(loaded.body());
        _preview->render(loaded.body());
    });
    _note_filled(note);
    _memory_release->text_dropped(dropped);
}

void MainWindow::_show_note_head(const Note &note, const QStringList &all_tags)
{
    _title_edit->setText(note.title());
    // setText leaves the caret at the end, scrolled to it: a long title
    // would open with its start out of sight.
    _title_edit->setCursorPosition(0);
    _tags_edit->set_tags(all_tags);
    _tags_edit->setText(note.tags());
    // A half-typed tag belongs to the note it was typed for.
    _tags_edit->entry->clear();
    _tags_edit->entry->tag_completer->popup()->hide();
    _update_note_action_labels(note);
}

void MainWindow::_note_filled(const Note &note)
{
    _stored_tags = note.tags();
    settings::save_last_note(_settings, note.id());
    update_note_metrics(_saved_state_key());
    _backlinks->refresh_for(note);
}

bool MainWindow::releasing_memory() const
{
    return _memory_release->pending();
}

void MainWindow::_open_long_note(const Note &head, const QStringList &all_tags)
{
    _stop_stepped_load();
    _session->begin_load();
    // No note is open until the body is whole: the rows of the note left
    // would otherwise stand under this one's title meanwhile.
    _backlinks->refresh();
    _stepped_load = SteppedLoad{
        head, _title_edit->isReadOnly(), _body_edit->isReadOnly(), _tags_edit->isEnabled(), {}};
    _show_note_head(head, all_tags);
    _body_edit->setPlainText(QString());
    // Nothing typed may go into a note whose text is still arriving: it
    // would be overwritten, or saved without the rest.
    _title_edit->setReadOnly(true);
    _body_edit->setReadOnly(true);
    _tags_edit->setEnabled(false);
    _status->setText(i18n::tr(QStringLiteral("status.opening")));
}

void MainWindow::_read_long_body(qint64 note_id)
{
    // Overtaken by another note, or by this one opened again.
    if (!_stepped_load || _stepped_load->note.id() != note_id || _stepped_fill->running())
        return;
    const std::optional<fileops::FileIdentity> file = _repository->file_identity();
    _note_reader->read(_repository->path(), file, note_id,
                       [this, note_id, file](const std::optional<Note> &read) {
                           _guarded([&] { _long_body_read(note_id, file, read); });
                       });
}

void MainWindow::_long_body_read(qint64 note_id, const std::optional<fileops::FileIdentity> &file,
                                 const std::optional<Note> &read)
{
    if (!_stepped_load || _stepped_load->note.id() != note_id || _stepped_fill->running())
        return;
    // Another library was put in use meanwhile (the data folder moved): the
    // note is read from it.
    if (file != _repository->file_identity()) {
        _read_long_body(note_id);
        return;
    }
    try {
        // Read here when it could not be read there: the window holds
        // still for a moment, as it did before it was read beside it.
        _fill_in_steps(read ? *read : _repository->get(note_id));
    } catch (...) {
        _abandon_stepped_load();
        throw;
    }
}

void MainWindow::_fill_in_steps(const Note &note)
{
    _stepped_load->note = note;
    _stepped_fill->start(_body_edit, note.body());
}

void MainWindow::_stepped_load_done()
{
    const Note note = _stepped_load->note;
    const std::function<void()> then = std::move(_stepped_load->then);
    _stop_stepped_load();
    _preview->render(note.body());
    _session->end_load(note);
    _note_filled(note);
    if (then)
        then();
}

void MainWindow::_abandon_stepped_load()
{
    // Part of a body is no note to save: none is open, and the fields show
    // nothing of it.
    _stop_stepped_load();
    _session->close();
    _body_edit->setPlainText(QString());
    _status->clear();
}

void MainWindow::_stop_stepped_load()
{
    _note_reader->cancel();
    _stepped_fill->cancel();
    if (!_stepped_load)
        return;
    _title_edit->setReadOnly(_stepped_load->title_read_only);
    _body_edit->setReadOnly(_stepped_load->body_read_only);
    _tags_edit->setEnabled(_stepped_load->tags_enabled);
    _stepped_load.reset();
}

void MainWindow::_reload_in_place(qint64 note_id)
{
    // The user is typing: the next key must land where the last one did.
    // The editor's slices, not the document's plain text: reading that
    // costs a long note's GUI thread a second each time.
    const TextSlices body = _body_edit->note_text_slices();
    // Positions, not the cursor: a cursor follows the text it is in as it is replaced.
    const int caret_anchor = _body_edit->textCursor().anchor();
    const int caret_position = _body_edit->textCursor().position();
    const bool caret_shown = _body_edit->viewport()->rect().intersects(_body_edit->cursorRect());
    const int scrolled_down = _body_edit->verticalScrollBar()->value();
    const int scrolled_across = _body_edit->horizontalScrollBar()->value();
    const QString title = _title_edit->text();
    const int title_caret = _title_edit->cursorPosition();
    const int title_selected_from = _title_edit->selectionStart();
    const int title_selected_to = _title_edit->selectionEnd();
    const QString typed_tag = _tags_edit->entry->text();
    const int typed_tag_caret = _tags_edit->entry->cursorPosition();

    const auto put_back_places = [=, this] {
        const TextSlices new_body = _body_edit->note_text_slices();
        const int position = map_caret(body, new_body, caret_position);
        QTextCursor moved(_body_edit->document());
        moved.setPosition(caret_anchor == caret_position ? position
                                                         : map_caret(body, new_body, caret_anchor));
        moved.setPosition(position, QTextCursor::KeepAnchor);
        _body_edit->setTextCursor(moved);
        _body_edit->verticalScrollBar()->setValue(scrolled_down);
        _body_edit->horizontalScrollBar()->setValue(scrolled_across);
        if (caret_shown)
            _body_edit->ensureCursorVisible();

        const QString new_title = _title_edit->text();
        if (title_selected_from >= 0) {
            const int from = map_caret(title, new_title, title_selected_from);
            const int to = map_caret(title, new_title, title_selected_to);
            // A selection made leftwards keeps its caret at its start.
            if (title_caret == title_selected_from)
                _title_edit->setSelection(to, from - to);
            else
                _title_edit->setSelection(from, to - from);
        } else {
            _title_edit->setCursorPosition(map_caret(title, new_title, title_caret));
        }
        _tags_edit->entry->setText(typed_tag);
        _tags_edit->entry->setCursorPosition(typed_tag_caret);
    };

    _fill_fields(note_id);
    // A long note comes in over several turns: the places are put back once
    // it is whole, and not at all when another note is chosen meanwhile.
    if (_stepped_load)
        _stepped_load->then = put_back_places;
    else
        put_back_places();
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
    NoteSession::Outcome outcome = NoteSession::Outcome::Failed;
    {
        const QScopedValueRollback on_request(_saving_on_request, true);
        // A save that does not refresh is one before the note is left.
        outcome = refresh ? _session->save(true) : _save_before_leaving();
    }
    // The library went from under the window: the edits go to its copy.
    if (outcome == NoteSession::Outcome::Failed && _recover_replaced_library())
        outcome = _session->save(refresh);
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

std::optional<Note> MainWindow::_saved_open_head()
{
    if (!current_note_id() || !save_current(false) || !current_note_id())
        return std::nullopt;
    return _repository->get_head(*current_note_id()).note;
}

void MainWindow::_session_save_failed(const QString & /*error*/)
{
    // An autosave, here or in the background, that found the library gone:
    // the edits go to its copy at once. A save asked for does that itself.
    if (!_saving_on_request && _recover_replaced_library()) {
        _session->save(true);
        return;
    }
    // The status line gives the reason in the user's language; the store's
    // own words stay in last_error() for the question at closing.
    update_note_metrics(QStringLiteral("status.save_failed"),
                        {{QStringLiteral("error"), _session->last_reason()}});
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
        _update_listed_notes(saved.id(), &saved);
    else
        _listed.stale.insert(saved.id());
}

void MainWindow::_session_conflict_kept(const Note &note, const Note &copy, bool refresh)
{
    // The fields show the version that stays the note; the text they held
    // is the copy's, listed beside it. The other writer may have changed tags.
    _tag_cache.invalidate();
    _reload_in_place(note.id());
    _listed.stale.insert(copy.id());
    if (refresh)
        _update_listed_notes(note.id());
    else
        _listed.stale.insert(note.id());
    _tell_conflict_kept(
        i18n::tr(QStringLiteral("notice.conflict_kept"),
                 {{QStringLiteral("title"), note.title()}, {QStringLiteral("copy"), copy.title()}}),
        copy);
}

void MainWindow::_session_deleted_elsewhere(qint64 note_id, const Note &copy, bool refresh)
{
    // The note is gone; the fields' text goes on in its copy, opened in its place.
    _tag_cache.invalidate();
    _reload_in_place(copy.id());
    _listed.stale.insert(note_id);
    if (refresh)
        _update_listed_notes(copy.id());
    else
        _listed.stale.insert(copy.id());
    _tell_conflict_kept(
        i18n::tr(QStringLiteral("notice.deleted_kept"), {{QStringLiteral("copy"), copy.title()}}),
        copy);
}

void MainWindow::_tell_conflict_kept(const QString &text, const Note &copy)
{
    // Another program writing on keeps making copies: one notice counts them.
    const bool told = !_notice->isHidden() && _notice->text() == _conflict_notice;
    _conflicts_told = told ? _conflicts_told + 1 : 1;
    _conflict_notice =
        _conflicts_told == 1
            ? text
            : i18n::tr_plural(QStringLiteral("notice.conflicts_kept"), _conflicts_told,
                              {{QStringLiteral("count"), _conflicts_told},
                               {QStringLiteral("copy"), copy.title()}});
    if (current_note_id() == copy.id()) {
        _notice->show_notice(_conflict_notice);
        return;
    }
    _notice->show_notice(_conflict_notice, i18n::tr(QStringLiteral("notice.open_copy")),
                         [this, copy_id = copy.id()] {
                             _guarded([&] {
                                 // As choosing it in the list: the open note is saved first.
                                 if (!save_current(false))
                                     return;
                                 const Note opened = _repository->get_head(copy_id).note;
                                 _show_note_in_view(opened.id(), opened.archived()
                                                                     ? QStringLiteral("archived")
                                                                     : QStringLiteral("all"));
                             });
                         });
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
