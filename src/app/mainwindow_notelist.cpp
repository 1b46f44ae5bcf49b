// MainWindow: the note list, its views and tag search, and the start-up note.

#include "app/mainwindow.h"

#include "app/notelist.h"
#include "app/notelistitem.h"
#include "app/windowsettings.h"
#include "common/errors.h"
#include "common/text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// Entries filled before the window is first shown: more than a tall screen shows.
constexpr int FIRST_SCREEN_ROWS = 80;

// Runs an action once, after the first paint of the widget it watches.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *watched, std::function<void()> action)
        : QObject(watched), _action(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::move(_action));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> _action;
};

} // namespace

void MainWindow::refresh_notes(std::optional<qint64> select_id)
{
    _fill_note_list(select_id ? select_id : current_note_id(), -1);
}

MainWindow::ListArguments MainWindow::_list_arguments() const
{
    return {_search->text(), _current_view, _preferences.note_sort_by,
            _preferences.search_archived};
}

bool MainWindow::_fill_note_list(std::optional<qint64> wanted, int limit)
{
    // The list is rebuilt whole; its signals would otherwise load and save notes.
    const QSignalBlocker blocker(_note_list);
    // Emptied before the query, so the old entries are gone before the new
    // notes are read.
    _note_list->clear();
    _listed.arguments = _list_arguments();
    _listed.dates = std::make_shared<ListDateFormatter>(_list_date_formatter());
    _listed.tail_pending = false;
    _listed.stale.clear();
    // Entries are made as the rows are read: a long list is never held twice.
    bool more = false;
    _repository->for_each_list_row(_listed.arguments.query, _listed.arguments.view,
                                   _listed.arguments.sort_by, _listed.arguments.search_archived,
                                   limit < 0 ? -1 : limit + 1, [&](const NoteListRow &row) {
                                       if (limit >= 0 && _note_list->count() == limit) {
                                           more = true;
                                           return;
                                       }
                                       NoteListItem *item = _make_list_item(row);
                                       _note_list->addItem(item);
                                       if (wanted && row.id == *wanted)
                                           _note_list->setCurrentItem(item);
                                   });
    return more;
}

void MainWindow::_fill_note_list_head(std::optional<qint64> wanted)
{
    if (!_fill_note_list(wanted, FIRST_SCREEN_ROWS))
        return;
    // The rest once the list is on the screen: a long list would otherwise
    // hold back the window's first paint. Anything that needs the whole list
    // earlier completes it first.
    _listed.tail_pending = true;
    new AfterFirstPaint(_note_list->viewport(),
                        [this] { _guarded([this] { _complete_note_list(); }); });
}

void MainWindow::_complete_note_list()
{
    if (!_listed.tail_pending)
        return;
    _listed.tail_pending = false;
    const QSignalBlocker blocker(_note_list);
    const int head = _note_list->count();
    const bool none_current = !_note_list->currentItem();
    int row = 0;
    bool same_head = true;
    _repository->for_each_list_row(
        _listed.arguments.query, _listed.arguments.view, _listed.arguments.sort_by,
        _listed.arguments.search_archived, -1, [&](const NoteListRow &listed) {
            if (!same_head)
                return;
            if (row < head) {
                same_head = _note_list->item(row++)->data(Qt::UserRole).toLongLong() == listed.id;
                return;
            }
            NoteListItem *item = _make_list_item(listed);
            _note_list->addItem(item);
            if (none_current && current_note_id() && listed.id == *current_note_id())
                _note_list->setCurrentItem(item);
        });
    // The store no longer lists what the first screen showed: list it anew.
    if (!same_head || row < head)
        refresh_notes();
}

NoteListItem *MainWindow::_make_list_item(const NoteListRow &row)
{
    std::optional<QString> preview_text =
        list_preview_of_start(row.body_start, row.body_whole, row.tags);
    std::optional<QString> tooltip =
        list_tooltip_of_start(row.tags, row.body_start, row.body_whole);
    if (!preview_text || !tooltip) {
        // A body whose first line starts late: its label needs more of it.
        const QString body = _repository->get(row.id).body();
        preview_text = list_preview(body, row.tags);
        tooltip = list_tooltip(row.tags, body);
    }
    const QString &sort_key =
        _listed.arguments.sort_by == QLatin1String("newest") ? row.created_at : row.updated_at;
    return new NoteListItem(row.id, row.pinned, sort_key, row.title, row.updated_at, *preview_text,
                            *tooltip, _listed.dates);
}

void MainWindow::_update_listed_notes(qint64 note_id)
{
    _complete_note_list();
    // A list of other arguments, or labelled on another day, is rebuilt.
    if (_listed.arguments != _list_arguments() || !_listed.dates ||
        _listed.dates->today() != QDate::currentDate()) {
        refresh_notes(note_id);
        return;
    }
    const QSignalBlocker blocker(_note_list);
    QSet<qint64> changed = _listed.stale;
    changed.insert(note_id);
    _listed.stale.clear();
    // Taken out first, so that the others' places are found among unchanged
    // entries. A saved note is usually near the top.
    qsizetype removed = 0;
    for (int row = 0; row < _note_list->count() && removed < changed.size();) {
        const auto *item = static_cast<const NoteListItem *>(_note_list->item(row));
        if (changed.contains(item->note_id())) {
            delete _note_list->takeItem(row);
            ++removed;
        } else {
            ++row;
        }
    }
    for (const qint64 id : std::as_const(changed)) {
        const std::optional<NoteListRow> row =
            _repository->list_row(id, _listed.arguments.query, _listed.arguments.view,
                                  _listed.arguments.sort_by, _listed.arguments.search_archived);
        if (!row)
            continue;
        NoteListItem *item = _make_list_item(*row);
        // The first entry that comes after the note: a binary search by list order.
        int low = 0, high = _note_list->count();
        while (low < high) {
            const int middle = (low + high) / 2;
            const auto *other = static_cast<const NoteListItem *>(_note_list->item(middle));
            if (other->comes_before(*item))
                low = middle + 1;
            else
                high = middle;
        }
        _note_list->insertItem(low, item);
    }
    QListWidgetItem *current = nullptr;
    for (int row = 0; row < _note_list->count() && !current; ++row) {
        QListWidgetItem *item = _note_list->item(row);
        if (static_cast<NoteListItem *>(item)->note_id() == note_id)
            current = item;
    }
    // As after a rebuild: the note's entry current and selected, or none.
    _note_list->clearSelection();
    _note_list->setCurrentItem(current);
}

ListDateFormatter MainWindow::_list_date_formatter()
{
    QString language;
    if (const QCoreApplication *app = QCoreApplication::instance())
        language = app->property("interfaceLanguage").toString();
    return ListDateFormatter(QDate::currentDate(), i18n::tr(QStringLiteral("date.today")),
                             i18n::tr(QStringLiteral("date.yesterday")), language);
}

void MainWindow::set_view(const QString &view)
{
    _current_view = view;
    refresh_notes();
    if (_note_list->count() > 0)
        _note_list->setCurrentRow(0);
}

void MainWindow::_show_note_in_view(qint64 note_id, const QString &view)
{
    _current_view = view;
    for (QAbstractButton *button : _view_group->buttons())
        button->setChecked(button->property("viewName").toString() == view);
    _search->clear();
    refresh_notes(note_id);
    load_note(note_id);
}

void MainWindow::search_tag(const QString &tag)
{
    _search->setText(QStringLiteral("#") + tag);
    _search->setFocus();
}

std::optional<Note> MainWindow::_last_active_note()
{
    const auto id = settings_whole_number(_settings.value(QStringLiteral("notes/last_active_id")));
    if (!id)
        return std::nullopt;
    try {
        Note note = _repository->get(*id);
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
    // Only the first screen of the list is read before the window shows.
    _fill_note_list_head(note.id());
    load_note(note.id());
}

void MainWindow::restore_startup_note()
{
    const std::optional<Note> last = _last_active_note();
    if (_preferences.startup_mode == QLatin1String("new")) {
        if (last && _is_empty_note(*last))
            _open_startup_note(*last);
        else
            new_note();
        return;
    }
    if (_preferences.startup_mode == QLatin1String("last") && last) {
        _open_startup_note(*last);
        return;
    }
    const QList<NoteListRow> first = _repository->list_rows(QString(), QStringLiteral("all"),
                                                            QStringLiteral("modified"), false, 1);
    if (first.isEmpty()) {
        new_note();
        return;
    }
    _open_startup_note(_repository->get(first.first().id));
}
