// MainWindow: the note list, its views and tag search, and the start-up note.

#include "app/mainwindow.h"

#include "app/notelist.h"
#include "app/notelistview.h"
#include "presentation/steppedfill.h"
#include "common/errors.h"
#include "common/text.h"
#include "store/newestnote.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QTimer>

#include <utility>

namespace {

// Sets a flag for its lifetime, restoring the value it had.
class QuietList {
public:
    explicit QuietList(bool &quiet) : _quiet(quiet), _was(std::exchange(quiet, true)) {}
    ~QuietList() { _quiet = _was; }
    QuietList(const QuietList &) = delete;
    QuietList &operator=(const QuietList &) = delete;

private:
    bool &_quiet;
    bool _was;
};

} // namespace

void MainWindow::refresh_notes(std::optional<qint64> select_id)
{
    _fill_note_list(select_id ? select_id : current_note_id(), select_id.has_value());
}

MainWindow::ListArguments MainWindow::_list_arguments() const
{
    return {_search->text(), _current_view, _preferences.note_sort_by,
            _preferences.search_archived};
}

void MainWindow::_mark_open_note_among(int first, int last)
{
    const std::optional<qint64> open = current_note_id();
    if (!open || _note_list->currentRow() >= 0)
        return;
    for (int row = first; row <= last; ++row) {
        if (_note_model->note_id(row) == *open) {
            _set_list_row_quietly(row);
            return;
        }
    }
}

void MainWindow::_set_list_row_quietly(int row)
{
    const QuietList quiet(_list_quiet);
    _note_list->setCurrentRow(row);
}

void MainWindow::_fill_note_list(std::optional<qint64> wanted, bool reveal)
{
    _listed.stale.clear();
    {
        // A reset moves the current row; it opens nothing.
        const QuietList quiet(_list_quiet);
        _note_model->reset(_list_arguments(),
                           std::make_shared<ListDateFormatter>(_list_date_formatter()));
    }
    // A note to be shown is read up to; the open note is marked when its
    // slice comes in (_mark_open_note_among): reading the whole list for it
    // would cost every search key a million rows.
    int row = -1;
    if (wanted)
        row = reveal ? _note_model->find_row(*wanted) : _note_model->row_of(*wanted);
    _set_list_row_quietly(row);
    // A new list shows its best rows first, not the place the old one was
    // scrolled to; a note asked for is shown where it is.
    if (reveal && row >= 0)
        _note_list->scrollTo(_note_model->index(row));
    else
        _note_list->scrollToTop();
}

void MainWindow::_update_listed_notes(qint64 note_id, const Note *known)
{
    // A list of other arguments, or labelled on another day, is rebuilt.
    if (_note_model->arguments() != _list_arguments() || !_note_model->dates() ||
        _note_model->dates()->today() != QDate::currentDate()) {
        refresh_notes(note_id);
        return;
    }
    QSet<qint64> changed = _listed.stale;
    changed.insert(note_id);
    _listed.stale.clear();
    {
        const QuietList quiet(_list_quiet);
        _note_model->update_notes(changed, known);
    }
    // As after a rebuild: the note's row current and selected, or none.
    const int row = _note_model->row_of(note_id);
    if (_note_list->currentRow() != row ||
        (row >= 0 && !_note_list->selectionModel()->isRowSelected(row)))
        _set_list_row_quietly(row);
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
    // Edits that could not be written keep their note open: moving to the
    // first row would only try again.
    const bool saved = _save_before_listing();
    refresh_notes();
    if (saved && _note_list->count() > 0)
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

void MainWindow::list_indexes_made()
{
    if (_closed || !_note_model->held())
        return;
    _guarded([this] {
        _note_model->set_held(false);
        refresh_notes(current_note_id());
    });
}

void MainWindow::search_tag(const QString &tag)
{
    _search->setText(QStringLiteral("#") + tag);
    _search->setFocus();
}

std::optional<Note> MainWindow::_last_active_note(bool *body_unread)
{
    const auto id = settings::stored_last_note(_settings);
    if (!id)
        return std::nullopt;
    try {
        // A long body, read whole, would keep the window from showing.
        const NoteRepository::NoteHead head = _repository->get_head(*id);
        if (head.note.archived())
            return std::nullopt;
        if (body_unread && head.body_bytes >= STEPPED_LOAD_FROM) {
            *body_unread = true;
            return head.note;
        }
        return _repository->get(*id);
    } catch (const NotFoundError &) {
        return std::nullopt;
    }
}

bool MainWindow::_is_empty_note(const Note &note)
{
    return note.title() == DEFAULT_NOTE_TITLE && text::trim(note.tags()).isEmpty() &&
           text::trim(note.body()).isEmpty();
}

void MainWindow::_open_long_startup_note(const Note &head)
{
    refresh_notes(head.id());
    _open_long_note(head, _tag_cache.names(*_repository));
    _focus_note_text();
    // Asked for once the window is built and shown: nothing of the body is
    // read while it is.
    QTimer::singleShot(0, this, [this, id = head.id()] { _guarded([&] { _read_long_body(id); }); });
}

void MainWindow::_open_startup_note(const Note &note)
{
    refresh_notes(note.id());
    load_note(note.id());
}

void MainWindow::restore_startup_note()
{
    bool body_unread = false;
    std::optional<Note> last = _last_active_note(&body_unread);
    // A library that takes no writes can make no new note: it opens for
    // reading where "last" would, and at no note when it has none.
    const bool read_only = _repository->read_only();
    if (_preferences.startup_mode == QLatin1String("new") && !read_only) {
        // A body too long to read before the window is no blank one.
        if (last && !body_unread && _is_empty_note(*last))
            _open_startup_note(*last);
        else
            new_note();
        return;
    }
    if ((_preferences.startup_mode == QLatin1String("last") ||
         _preferences.startup_mode == QLatin1String("new")) &&
        last) {
        if (body_unread)
            _open_long_startup_note(*last);
        else
            _open_startup_note(*last);
        return;
    }
    // The latest note is found through the list's index: while the list is
    // held for it, the newest note stands in.
    std::optional<qint64> first;
    if (_note_model->held()) {
        first = newest_active_note_id(*_repository);
    } else {
        const QList<NoteListRow> rows = _repository->list_rows(
            QString(), QStringLiteral("all"), QStringLiteral("modified"), false, 1);
        if (!rows.isEmpty())
            first = rows.first().id;
    }
    if (!first) {
        if (read_only)
            refresh_notes();
        else
            new_note();
        return;
    }
    const NoteRepository::NoteHead head = _repository->get_head(*first);
    if (head.body_bytes >= STEPPED_LOAD_FROM)
        _open_long_startup_note(head.note);
    else
        _open_startup_note(_repository->get(head.note.id()));
}
