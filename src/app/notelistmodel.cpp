#include "app/notelistmodel.h"

#include "app/log.h"
#include "presentation/failure.h"
#include "presentation/plaintext.h"
#include "store/database.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Rows read around a row whose texts are missing: the view asks row by row
// from the top of the screen down.
constexpr int BATCH_BEFORE = 20;
constexpr int BATCH_AFTER = 60;
// Texts held at most; a screen needs a few dozen.
constexpr int TEXTS_HELD = 1000;

} // namespace

bool list_place_before(const NoteListPlace &a, const NoteListPlace &b)
{
    if (a.pinned != b.pinned)
        return a.pinned > b.pinned;
    if (a.sort_key != b.sort_key)
        return a.sort_key.toUtf8() > b.sort_key.toUtf8();
    return a.id > b.id;
}

NoteListModel::NoteListModel(std::function<NoteRepository *()> repository, QObject *parent)
    : QAbstractListModel(parent), _repository(std::move(repository))
{
}

void NoteListModel::reset(const Arguments &arguments, std::shared_ptr<ListDateFormatter> dates)
{
    beginResetModel();
    _arguments = arguments;
    _dates = std::move(dates);
    _places.clear();
    _texts_by_id.clear();
    _matches.reset();
    _complete = false;
    struct End {
        NoteListModel *model;
        ~End() { model->endResetModel(); }
    } end{this};
    try {
        _matches = _repository()->search_matches(arguments.query);
        _places = _next_page();
    } catch (...) {
        _places.clear();
        _matches.reset();
        _complete = true;
        throw;
    }
}

QList<NoteListPlace> NoteListModel::_next_page()
{
    if (_complete)
        return {};
    std::optional<NoteListPlace> after;
    if (!_places.isEmpty())
        after = _places.constLast();
    QList<NoteListPlace> page = _repository()->list_places(
        _arguments.query, _arguments.view, _arguments.sort_by, _arguments.search_archived, after,
        PAGE_ROWS, _matches ? &*_matches : nullptr);
    _complete = page.size() < PAGE_ROWS;
    return page;
}

int NoteListModel::row_of(qint64 note_id) const
{
    for (qsizetype row = 0; row < _places.size(); ++row)
        if (_places.at(row).id == note_id)
            return int(row);
    return -1;
}

int NoteListModel::list_through(qint64 note_id)
{
    int row = row_of(note_id);
    while (row < 0 && canFetchMore(QModelIndex())) {
        const qsizetype before = _places.size();
        fetchMore(QModelIndex());
        for (qsizetype at = before; at < _places.size() && row < 0; ++at)
            if (_places.at(at).id == note_id)
                row = int(at);
    }
    return row;
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_places.size());
}

bool NoteListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !_complete;
}

void NoteListModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || _complete)
        return;
    QList<NoteListPlace> page;
    // Called by the view as it scrolls: nothing may escape to it.
    try {
        page = _next_page();
    } catch (const std::exception &error) {
        qCWarning(lc_app).noquote()
            << "Could not read more of the note list:" << failure_text(error);
        _complete = true;
        return;
    }
    if (page.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(_places.size()), int(_places.size() + page.size()) - 1);
    _places.append(page);
    endInsertRows();
    emit page_read();
}

NoteListPlace NoteListModel::_place_of(const NoteListRow &row) const
{
    return {row.id, row.pinned,
            _arguments.sort_by == QLatin1String("newest") ? row.created_at : row.updated_at};
}

NoteListModel::Texts NoteListModel::_make_texts(const NoteListRow &row) const
{
    std::optional<QString> preview =
        list_preview_of_start(row.body_start, row.body_whole, row.tags);
    std::optional<QString> tooltip =
        list_tooltip_of_start(row.tags, row.body_start, row.body_whole);
    if (!preview || !tooltip) {
        // A body whose first line starts late: its label needs more of it.
        const QString body = _repository()->get(row.id).body();
        preview = list_preview(body, row.tags);
        tooltip = list_tooltip(row.tags, body);
    }
    return {list_label(row.pinned != 0, _dates->text(row.updated_at), row.title, *preview),
            plain_tool_tip(*tooltip)};
}

const NoteListModel::Texts *NoteListModel::_texts(int row) const
{
    const qint64 id = _places.at(row).id;
    auto found = _texts_by_id.constFind(id);
    if (found != _texts_by_id.constEnd())
        return &*found;
    if (_texts_by_id.size() > TEXTS_HELD)
        _texts_by_id.clear();
    QList<qint64> ids;
    const int last = std::min(int(_places.size()) - 1, row + BATCH_AFTER);
    for (int at = std::max(0, row - BATCH_BEFORE); at <= last; ++at)
        if (!_texts_by_id.contains(_places.at(at).id))
            ids.append(_places.at(at).id);
    // Painting asks for these: a failed read shows empty rows, never escapes.
    try {
        for (const NoteListRow &read : _repository()->list_rows_of(ids))
            _texts_by_id.insert(read.id, _make_texts(read));
    } catch (const std::exception &error) {
        qCWarning(lc_app).noquote()
            << "Could not read the note list's rows:" << failure_text(error);
    }
    // A note gone since its place was read shows empty until the list is updated.
    for (const qint64 missing : std::as_const(ids))
        if (!_texts_by_id.contains(missing))
            _texts_by_id.insert(missing, Texts());
    return &*_texts_by_id.constFind(id);
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _places.size())
        return QVariant();
    switch (role) {
    case Qt::UserRole:
        return _places.at(index.row()).id;
    case Qt::DisplayRole:
        return _texts(index.row())->label;
    case Qt::ToolTipRole:
        return _texts(index.row())->tooltip;
    default:
        return QVariant();
    }
}

void NoteListModel::update_notes(const QSet<qint64> &note_ids)
{
    NoteRepository *store = _repository();
    for (const qint64 id : note_ids) {
        const std::optional<NoteListRow> row = store->list_row(
            id, _arguments.query, _arguments.view, _arguments.sort_by, _arguments.search_archived);
        const int old = row_of(id);
        _texts_by_id.remove(id);
        if (_matches) {
            // Later pages take the note as the search now finds it.
            const auto at = std::lower_bound(_matches->begin(), _matches->end(), id);
            const bool held = at != _matches->end() && *at == id;
            if (row && !held)
                _matches->insert(at, id);
            else if (!row && held)
                _matches->erase(at);
        }
        if (!row) {
            if (old >= 0) {
                beginRemoveRows(QModelIndex(), old, old);
                _places.removeAt(old);
                endRemoveRows();
            }
            continue;
        }
        const NoteListPlace place = _place_of(*row);
        // Where the note goes among the other places: a binary search.
        const qsizetype others = _places.size() - (old >= 0 ? 1 : 0);
        const auto other = [&](qsizetype at) -> const NoteListPlace & {
            return _places.at(old >= 0 && at >= old ? at + 1 : at);
        };
        qsizetype low = 0, high = others;
        while (low < high) {
            const qsizetype middle = (low + high) / 2;
            if (list_place_before(other(middle), place))
                low = middle + 1;
            else
                high = middle;
        }
        const int target = int(low);
        if (target == others && !_complete) {
            // Past the places read: a later page brings it.
            if (old >= 0) {
                beginRemoveRows(QModelIndex(), old, old);
                _places.removeAt(old);
                endRemoveRows();
            }
            continue;
        }
        _texts_by_id.insert(id, _make_texts(*row));
        if (old < 0) {
            beginInsertRows(QModelIndex(), target, target);
            _places.insert(target, place);
            endInsertRows();
            continue;
        }
        _places[old] = place;
        if (target != old) {
            // The destination counts rows before the move.
            beginMoveRows(QModelIndex(), old, old, QModelIndex(),
                          target > old ? target + 1 : target);
            _places.move(old, target);
            endMoveRows();
        }
        const QModelIndex changed = index(target);
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
    }
}
