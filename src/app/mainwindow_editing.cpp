// MainWindow: loading a note into the editor column, the status line, the
// autosave cycle and new notes.

#include "app/mainwindow.h"

#include "app/notelist.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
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
    if (current_note_id && !save_current(false)) {
        refresh_notes();
        // A click goes on to highlight the row under the mouse once this
        // returns: the highlight is put back on the open note after it.
        QTimer::singleShot(0, this, [this] {
            if (QListWidgetItem *open = note_list->currentItem()) {
                const QSignalBlocker blocker(note_list);
                note_list->setCurrentItem(open, QItemSelectionModel::ClearAndSelect);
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
    const Note note = repository->get(note_id);
    const QStringList all_tags = repository->tags();

    // No note is open while the fields are filled: were a setter to fail, no
    // field could be saved under the wrong id.
    current_note_id.reset();
    loading = true;
    struct LoadingReset {
        bool &loading;
        ~LoadingReset() { loading = false; }
    } reset{loading};
    title_edit->setText(note.title());
    tags_edit->set_tags(all_tags);
    tags_edit->setText(note.tags());
    // A half-typed tag belongs to the note it was typed for.
    tags_edit->entry->clear();
    tags_edit->entry->tag_completer->popup()->hide();
    body_edit->setPlainText(note.body());
    _update_preview(note.body());
    _update_note_action_labels(note);
    current_note_id = note.id();
    _open_note_updated_at = note.updated_at();
    loading = false;

    settings.setValue(QStringLiteral("notes/last_active_id"), note.id());
    update_note_metrics(QStringLiteral("status.saved"));
    refresh_backlinks();
    body_edit->setFocus();
}

void MainWindow::schedule_save()
{
    if (loading || !current_note_id)
        return;
    update_note_metrics(QStringLiteral("status.saving"));
    _preview_text_changed();
    save_timer->start();
}

void MainWindow::update_note_metrics(const QString &state_key,
                                     const QList<i18n::NamedValue> &values)
{
    const int words = document_word_count(body_edit->document());
    const QString state = values.isEmpty() ? i18n::tr(state_key) : i18n::tr(state_key, values);
    const QString key =
        words == 1 ? QStringLiteral("status.metrics.one") : QStringLiteral("status.metrics.many");
    status->setText(i18n::tr(key, {{QStringLiteral("words"), words},
                                   {QStringLiteral("minutes"), reading_minutes(words)},
                                   {QStringLiteral("state"), state}}));
}

bool MainWindow::_write_current(std::optional<Note> &saved, QString &error) noexcept
{
    if (loading || !current_note_id)
        return true;
    save_timer->stop();
    try {
        saved = repository->update(*current_note_id, title_edit->text(), tags_edit->text(),
                                   body_edit->toPlainText(), _open_note_updated_at);
        _open_note_updated_at = saved->updated_at();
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
    if (!_write_current(saved, error))
        return false;
    if (!saved)
        return true;
    update_note_metrics(QStringLiteral("status.saved"));
    tags_edit->setText(saved->tags());
    tags_edit->set_tags(repository->tags());
    refresh_backlinks();
    if (refresh)
        refresh_notes(saved->id());
    return true;
}

void MainWindow::new_note()
{
    if (!save_current(false))
        return;
    const Note note = repository->create();
    current_view = QStringLiteral("all");
    for (QAbstractButton *button : view_group->buttons())
        button->setChecked(button->property("viewName").toString() == QLatin1String("all"));
    search->clear();
    refresh_notes(note.id());
    load_note(note.id());
    preview->hide();
    body_edit->show();
    title_edit->selectAll();
    title_edit->setFocus();
}
