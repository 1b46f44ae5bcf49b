// MainWindow: the note list, its views and tag search, and the start-up note.

#include "app/mainwindow.h"

#include "app/notelist.h"
#include "app/windowsettings.h"
#include "common/errors.h"
#include "common/text.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

void MainWindow::refresh_notes(std::optional<qint64> select_id)
{
    const std::optional<qint64> wanted = select_id ? select_id : current_note_id;
    // The list is rebuilt whole; its signals would otherwise load and save notes.
    const QSignalBlocker blocker(note_list);
    // Emptied before the query, so the old entries are gone before the new
    // notes are read.
    note_list->clear();
    _fill_note_list(repository->list(search->text(), current_view, note_sort_by, search_archived),
                    wanted);
}

void MainWindow::_fill_note_list(const QList<Note> &notes, std::optional<qint64> wanted)
{
    const QSignalBlocker blocker(note_list);
    note_list->clear();
    ListDateFormatter dates = _list_date_formatter();
    QStringList labels;
    labels.reserve(notes.size());
    for (const Note &note : notes)
        labels.append(_list_label(note, dates));
    // One insertion for all rows: adding entries one by one costs a model
    // update each, which a long list feels at every keystroke.
    note_list->addItems(labels);
    for (qsizetype row = 0; row < notes.size(); ++row) {
        const Note &note = notes[row];
        QListWidgetItem *item = note_list->item(int(row));
        item->setData(Qt::UserRole, note.id());
        item->setToolTip(plain_tool_tip(list_tooltip(note.tags(), note.body())));
        if (wanted && note.id() == *wanted)
            note_list->setCurrentItem(item);
    }
}

ListDateFormatter MainWindow::_list_date_formatter()
{
    QString language;
    if (const QCoreApplication *app = QCoreApplication::instance())
        language = app->property("interfaceLanguage").toString();
    return ListDateFormatter(QDate::currentDate(), i18n::tr(QStringLiteral("date.today")),
                             i18n::tr(QStringLiteral("date.yesterday")), language);
}

QString MainWindow::_list_label(const Note &note)
{
    ListDateFormatter dates = _list_date_formatter();
    return _list_label(note, dates);
}

QString MainWindow::_list_label(const Note &note, ListDateFormatter &dates)
{
    return list_label(note.pinned() != 0, dates.text(note.updated_at()), note.title(),
                      list_preview(note.body(), note.tags()));
}

void MainWindow::set_view(const QString &view)
{
    current_view = view;
    refresh_notes();
    if (note_list->count() > 0)
        note_list->setCurrentRow(0);
}

void MainWindow::search_tag(const QString &tag)
{
    search->setText(QStringLiteral("#") + tag);
    search->setFocus();
}

std::optional<Note> MainWindow::_last_active_note()
{
    const auto id = settings_whole_number(settings.value(QStringLiteral("notes/last_active_id")));
    if (!id)
        return std::nullopt;
    try {
        Note note = repository->get(*id);
        if (note.archived())
            return std::nullopt;
        return note;
    } catch (const NotFoundError &) {
        return std::nullopt;
    }
}

bool MainWindow::_is_empty_note(const Note &note)
{
    return note.title() == QLatin1String("Untitled") && text::trim(note.tags()).isEmpty() &&
           text::trim(note.body()).isEmpty();
}

void MainWindow::_open_startup_note(const Note &note)
{
    refresh_notes(note.id());
    load_note(note.id());
}

void MainWindow::restore_startup_note()
{
    const std::optional<Note> last = _last_active_note();
    if (startup_mode == QLatin1String("new")) {
        if (last && _is_empty_note(*last))
            _open_startup_note(*last);
        else
            new_note();
        return;
    }
    if (startup_mode == QLatin1String("last") && last) {
        _open_startup_note(*last);
        return;
    }
    // Asked only here: reading every note of a large store costs start-up time.
    QList<Note> active =
        repository->list(QString(), QStringLiteral("all"), QStringLiteral("modified"), false);
    if (active.isEmpty()) {
        new_note();
        return;
    }
    const qint64 first_id = active.first().id();
    if (current_view == QLatin1String("all") && search->text().isEmpty() &&
        note_sort_by == QLatin1String("modified")) {
        // The list would show exactly these notes: show them without reading
        // them all a second time.
        _fill_note_list(active, first_id);
        active.clear();
        load_note(first_id);
        return;
    }
    const Note first = active.first();
    active.clear();
    _open_startup_note(first);
}
