// MainWindow: loading a note into the editor column, the status line, the
// autosave cycle and new notes.

#include "app/mainwindow.h"

#include "app/notelist.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTextBrowser>
#include <QTimer>

void MainWindow::select_note(QListWidgetItem *current, QListWidgetItem * /*previous*/)
{
    if (!current)
        return;
    const qint64 note_id = current->data(Qt::UserRole).toLongLong();
    // Pending edits are saved first, also when the entry is the open note:
    // reloading it from the store would drop them. When they cannot be saved
    // the open note stays, selected again, with its edits in the fields.
    if (_current_note_id && !save_current(false)) {
        refresh_notes();
        // A click goes on to highlight the row under the mouse once this
        // returns: the highlight is put back on the open note after it.
        QTimer::singleShot(0, this, [this] {
            if (QListWidgetItem *open = _note_list->currentItem()) {
                const QSignalBlocker blocker(_note_list);
                _note_list->setCurrentItem(open, QItemSelectionModel::ClearAndSelect);
            }
        });
        return;
    }
    load_note(note_id);
}

void MainWindow::load_note(qint64 note_id)
{
    // Everything is read before any state changes, so a failure leaves the
    // open note as it was.
    const Note note = _repository->get(note_id);
    const QStringList all_tags = _repository->tags();

    // No note is open while the fields are filled: were a setter to fail, no
    // field could be saved under the wrong id.
    _current_note_id.reset();
    _loading = true;
    struct LoadingReset {
        bool &loading;
        ~LoadingReset() { loading = false; }
    } reset{_loading};
    _title_edit->setText(note.title());
    _tags_edit->set_tags(all_tags);
    _tags_edit->setText(note.tags());
    // A half-typed tag belongs to the note it was typed for.
    _tags_edit->entry->clear();
    _tags_edit->entry->tag_completer->popup()->hide();
    _body_edit->setPlainText(note.body());
    _update_preview(note.body());
    _update_note_action_labels(note);
    _current_note_id = note.id();
    _open_note_updated_at = note.updated_at();
    _stored_tags = note.tags();
    _edited = false;
    _loading = false;

    _settings.setValue(QStringLiteral("notes/last_active_id"), note.id());
    update_note_metrics(QStringLiteral("status.saved"));
    refresh_backlinks();
    _body_edit->setFocus();
}

void MainWindow::schedule_save()
{
    if (_loading || !_current_note_id)
        return;
    _edited = true;
    update_note_metrics(QStringLiteral("status.saving"));
    _preview_text_changed();
    _save_timer->start();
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

bool MainWindow::_write_current(std::optional<Note> &saved, QString &error) noexcept
{
    // A note nobody edited here is not written back: were it changed
    // elsewhere meanwhile, writing the fields would be refused (or undo that).
    if (_loading || !_current_note_id || !_edited)
        return true;
    _save_timer->stop();
    try {
        saved = _repository->update(*_current_note_id, _title_edit->text(), _tags_edit->text(),
                                    _body_edit->toPlainText(), _open_note_updated_at);
        _open_note_updated_at = saved->updated_at();
        _edited = false;
        return true;
    } catch (const std::exception &failure) {
        error = QString::fromUtf8(failure.what());
    } catch (...) {
        error = QStringLiteral("Unexpected failure");
    }
    try {
        update_note_metrics(QStringLiteral("status.save_failed"),
                            {{QStringLiteral("error"), error}});
    } catch (...) {
    }
    return false;
}

bool MainWindow::save_current(bool refresh)
{
    std::optional<Note> saved;
    QString error;
    if (!_write_current(saved, error)) {
        _recover_replaced_library();
        return false;
    }
    if (!saved) {
        // Nothing written now; the list still takes in earlier writes.
        if (refresh && _current_note_id)
            _update_listed_notes(*_current_note_id);
        return true;
    }
    update_note_metrics(QStringLiteral("status.saved"));
    _tags_edit->setText(saved->tags());
    // Only this note's tags can have changed the store's tag list since the
    // completion words were last read.
    if (saved->tags() != _stored_tags)
        _tags_edit->set_tags(_repository->tags());
    _stored_tags = saved->tags();
    // While a note is open only its own writes change the store, and they
    // change its backlinks only through its title and update time: with the
    // same title, a note its title already led to still is the one it leads
    // to (it is now the most recently updated), and an unchanged update time
    // means nothing was written.
    const BacklinksShown &shown = _backlinks_shown;
    const bool same_note = shown.note_id == saved->id() && shown.title == saved->title() &&
                           shown.include_archived == _preferences.search_archived;
    if (!same_note || !(shown.any || shown.updated_at == saved->updated_at()))
        refresh_backlinks();
    if (refresh)
        _update_listed_notes(saved->id());
    else
        _listed.stale.insert(saved->id());
    return true;
}

void MainWindow::new_note()
{
    if (!save_current(false))
        return;
    const Note note = _repository->create();
    _show_note_in_view(note.id(), QStringLiteral("all"));
    _preview->hide();
    _body_edit->show();
    _title_edit->selectAll();
    _title_edit->setFocus();
}
