#include "app/notelistmodel.h"

#include "app/backgroundsearch.h"
#include "app/log.h"
#include "presentation/failure.h"
#include "presentation/plaintext.h"
#include "store/database.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace {

// Rows read around a row whose texts are missing: the view asks row by row
// from the top of the screen down.
constexpr int BATCH_BEFORE = 20;
constexpr int BATCH_AFTER = 60;
// Texts held at most; a screen needs a few dozen.
constexpr int TEXTS_HELD = 1000;
// Notes changed since the last reset that the whole view is brought up to
// date with, one by one; after more it is read again.
constexpr std::size_t CHANGES_FOLLOWED = 200;

// The list order: pinned first, then the sort key (by UTF-8 bytes, as SQLite
// orders text) and the id, each descending.
bool listed_before(int pinned, std::string_view key, qint64 id, int other_pinned,
                   std::string_view other_key, qint64 other_id)
{
    if (pinned != other_pinned)
        return pinned > other_pinned;
    const int order = key.compare(other_key);
    if (order != 0)
        return order > 0;
    return id > other_id;
}

// Where a row goes among `count` rows in list order: the first of them that
// `listed_before_it` says is not before it, found by halving.
template <typename Before> std::size_t insertion_row(std::size_t count, Before listed_before_it)
{
    std::size_t low = 0, high = count;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (listed_before_it(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

NoteListModel::NoteListModel(std::function<NoteRepository *()> repository, QObject *parent)
    : QAbstractListModel(parent), _repository(std::move(repository)), _slices(new QTimer(this)),
      _background(new BackgroundSearch(
          [this](std::optional<std::vector<qint64>> ids) { _background_matches(std::move(ids)); },
          this))
{
    _slices->setSingleShot(true);
    _slices->setInterval(0);
    connect(_slices, &QTimer::timeout, this, &NoteListModel::_read_next_slice);
}

void NoteListModel::_clear()
{
    _ids.clear();
    _places.clear();
    _keys = std::make_shared<std::string>();
    _live_key_bytes = 0;
    _whole_view_of = 0;
    _matches.reset();
    _matches_whole = false;
    _complete = true;
    _slices->stop();
    _background->cancel();
}

bool NoteListModel::searching_in_background() const
{
    return _background->searching();
}

bool NoteListModel::_search_in_background(NoteRepository &store)
{
    if (!_searching || store.full_text_index_ready())
        return false;
    _background->start(store.path(), _arguments.query);
    return true;
}

void NoteListModel::_background_matches(std::optional<std::vector<qint64>> ids)
{
    // Called from the event loop: nothing may escape.
    {
        beginResetModel();
        struct End {
            NoteListModel *model;
            ~End() { model->endResetModel(); }
        } end{this};
        _clear();
        _texts_by_id.clear();
        if (!ids)
            return;
        try {
            NoteRepository &store = *_repository();
            if (!_fill_from_whole_view(store, &*ids)) {
                _matches = std::move(*ids);
                _matches_whole = true;
                _complete = false;
                if (_read_slice(FIRST_ROWS))
                    _slices->start();
            }
        } catch (const std::exception &error) {
            _reading_failed(error);
        }
    }
    emit filled_later();
}

void NoteListModel::set_held(bool held)
{
    if (held == _held)
        return;
    _held = held;
    if (!held)
        return;
    beginResetModel();
    _clear();
    _texts_by_id.clear();
    _whole_view.reset();
    endResetModel();
}

void NoteListModel::reset(const Arguments &arguments, std::shared_ptr<ListDateFormatter> dates)
{
    beginResetModel();
    struct End {
        NoteListModel *model;
        ~End() { model->endResetModel(); }
    } end{this};
    if (_held) {
        _arguments = arguments;
        _dates = std::move(dates);
        _clear();
        _texts_by_id.clear();
        return;
    }
    NoteRepository &store = *_repository();
    try {
        _keep_whole_view(store);
    } catch (const std::exception &error) {
        // Only a shortcut is lost: the list is read from the store.
        _whole_view.reset();
        qCWarning(lc_app).noquote()
            << "Could not follow the note list's changes:" << failure_text(error);
    }
    _arguments = arguments;
    _dates = std::move(dates);
    _clear();
    _texts_by_id.clear();
    _searching = NoteRepository::has_search_terms(arguments.query);
    _list_store = store.serial();
    try {
        if (_search_in_background(store))
            return;
        if (_fill_from_whole_view(store))
            return;
        _matches = store.search_matches(arguments.query);
        _complete = false;
        if (_read_slice(FIRST_ROWS))
            _slices->start();
    } catch (...) {
        _clear();
        throw;
    }
}

void NoteListModel::_keep_whole_view(NoteRepository &store)
{
    // Taken at every reset, so that what is written from here on is known
    // to the list read next.
    const NoteRepository::NoteChanges changes = store.take_note_changes();
    if (_whole_view_of != 0 && _whole_view_of == store.serial())
        _whole_view = WholeView{_whole_view_of,
                                _arguments.view,
                                _arguments.sort_by,
                                std::exchange(_ids, {}),
                                std::exchange(_places, {}),
                                _keys};
    if (!_whole_view)
        return;
    WholeView &whole = *_whole_view;
    if (changes.unknown || whole.store != store.serial() || changes.ids.size() > CHANGES_FOLLOWED) {
        _whole_view.reset();
        return;
    }
    for (const qint64 id : changes.ids) {
        const auto old = std::find(whole.ids.begin(), whole.ids.end(), id);
        if (old != whole.ids.end()) {
            whole.places.erase(whole.places.begin() + (old - whole.ids.begin()));
            whole.ids.erase(old);
        }
        const std::optional<NoteListRow> row =
            store.list_row(id, QString(), whole.view, whole.sort_by, false);
        if (!row)
            continue;
        const QByteArray key =
            (whole.sort_by == QLatin1String("newest") ? row->created_at : row->updated_at).toUtf8();
        const Place place{whole.keys->size(), int(key.size()), row->pinned};
        whole.keys->append(key.constData(), std::size_t(key.size()));
        const std::string_view keys = *whole.keys;
        const auto key_of = [&keys](const Place &at) {
            return keys.substr(at.key_at, std::size_t(at.key_size));
        };
        const std::size_t to = insertion_row(whole.ids.size(), [&](std::size_t at) {
            return listed_before(whole.places[at].pinned, key_of(whole.places[at]), whole.ids[at],
                                 place.pinned, key_of(place), id);
        });
        whole.ids.insert(whole.ids.begin() + qsizetype(to), id);
        whole.places.insert(whole.places.begin() + qsizetype(to), place);
    }
}

bool NoteListModel::_fill_from_whole_view(NoteRepository &store,
                                          const std::vector<qint64> *known_matches)
{
    if (!_whole_view || _whole_view->store != store.serial() ||
        _whole_view->view != _arguments.view || _whole_view->sort_by != _arguments.sort_by)
        return false;
    if (!_searching) {
        WholeView &whole = *_whole_view;
        _ids = std::move(whole.ids);
        _places = std::move(whole.places);
        _keys = std::move(whole.keys);
        for (const Place &place : _places)
            _live_key_bytes += std::size_t(place.key_size);
        _whole_view.reset();
        _whole_view_of = _list_store;
        return true;
    }
    // A search of every note, archived ones too, is not among the view's rows.
    if (_arguments.search_archived && _arguments.view == QLatin1String("all"))
        return false;
    const std::optional<std::vector<qint64>> matches =
        known_matches ? *known_matches : store.search_matches(_arguments.query, true);
    if (!matches)
        return false;
    const WholeView &whole = *_whole_view;
    _keys = whole.keys;
    if (!matches->empty()) {
        // Found notes by id, to pick them out of the view in its order.
        const qint64 top = matches->back();
        std::vector<bool> found(std::size_t(top) + 1);
        for (const qint64 id : *matches)
            found[std::size_t(id)] = true;
        _ids.reserve(matches->size());
        _places.reserve(matches->size());
        for (std::size_t row = 0; row < whole.ids.size(); ++row) {
            const qint64 id = whole.ids[row];
            if (id >= 0 && id <= top && found[std::size_t(id)]) {
                _ids.push_back(id);
                _places.push_back(whole.places[row]);
                _live_key_bytes += std::size_t(whole.places[row].key_size);
            }
        }
    }
    return true;
}

bool NoteListModel::_read_slice(int limit)
{
    if (_complete)
        return false;
    if (!_ids.empty() && !_matches && !_matches_whole) {
        _matches = _repository()->search_matches(_arguments.query, true);
        _matches_whole = true;
    }
    std::optional<NoteListPlace> after;
    if (!_ids.empty()) {
        const Place &last = _places.back();
        const std::string_view key = _key(last);
        after = NoteListPlace{_ids.back(), last.pinned,
                              QString::fromUtf8(key.data(), qsizetype(key.size()))};
    }
    const QList<NoteListPlace> slice = _repository()->list_places(
        _arguments.query, _arguments.view, _arguments.sort_by, _arguments.search_archived, after,
        limit, _matches ? &*_matches : nullptr);
    _complete = slice.size() < limit;
    // Every place of a view read from one store: a later search can pick
    // its rows from them.
    if (_complete && !_searching && _repository()->serial() == _list_store)
        _whole_view_of = _list_store;
    if (!slice.isEmpty()) {
        const int first = int(_ids.size());
        beginInsertRows(QModelIndex(), first, first + int(slice.size()) - 1);
        for (const NoteListPlace &place : slice) {
            _ids.push_back(place.id);
            _places.push_back(_add_key(place.pinned, place.sort_key.toUtf8().toStdString()));
        }
        endInsertRows();
    }
    if (_complete)
        _slices->stop();
    return !_complete;
}

int NoteListModel::_next_slice_rows() const
{
    return int(
        std::clamp(qsizetype(_ids.size()), qsizetype(SLICE_ROWS), qsizetype(LAST_SLICE_ROWS)));
}

void NoteListModel::_read_next_slice()
{
    // On a timer: nothing may escape, and a list that cannot be read further
    // stays as far as it was read.
    try {
        if (_read_slice(_next_slice_rows()))
            _slices->start();
    } catch (const std::exception &error) {
        _reading_failed(error);
    }
}

void NoteListModel::_reading_failed(const std::exception &error)
{
    _complete = true;
    _whole_view_of = 0;
    _slices->stop();
    qCWarning(lc_app).noquote() << "Could not read the rest of the note list:"
                                << failure_text(error);
}

void NoteListModel::read_all()
{
    try {
        while (_read_slice(_next_slice_rows())) {
        }
    } catch (const std::exception &error) {
        _reading_failed(error);
    }
}

int NoteListModel::find_row(qint64 note_id)
{
    int row = row_of(note_id);
    try {
        while (row < 0 && !_complete) {
            const std::size_t from = _ids.size();
            _read_slice(_next_slice_rows());
            const auto found = std::find(_ids.cbegin() + qsizetype(from), _ids.cend(), note_id);
            if (found != _ids.cend())
                row = int(found - _ids.cbegin());
        }
    } catch (const std::exception &error) {
        _reading_failed(error);
    }
    return row;
}

NoteListModel::Place NoteListModel::_add_key(int pinned, std::string_view key)
{
    // Appending leaves the places of a list sharing the keys as they were.
    Place place{_keys->size(), int(key.size()), pinned};
    _keys->append(key);
    _live_key_bytes += key.size();
    return place;
}

void NoteListModel::_compact_keys()
{
    // Each update adds its note's key anew: bounded by what the rows hold.
    if (_keys->size() < 4096 || _keys->size() < 2 * _live_key_bytes || _keys.use_count() > 1)
        return;
    std::string kept;
    kept.reserve(_live_key_bytes);
    for (Place &place : _places) {
        const std::string_view key = _key(place);
        place.key_at = kept.size();
        kept.append(key);
    }
    *_keys = std::move(kept);
}

int NoteListModel::row_of(qint64 note_id) const
{
    const auto found = std::find(_ids.cbegin(), _ids.cend(), note_id);
    return found == _ids.cend() ? -1 : int(found - _ids.cbegin());
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_ids.size());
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
    const qint64 id = _ids.at(std::size_t(row));
    auto found = _texts_by_id.constFind(id);
    if (found != _texts_by_id.constEnd())
        return &*found;
    if (_texts_by_id.size() > TEXTS_HELD)
        _texts_by_id.clear();
    QList<NoteListPlace> places;
    QList<qint64> ids;
    const int last = std::min(rowCount() - 1, row + BATCH_AFTER);
    for (int at = std::max(0, row - BATCH_BEFORE); at <= last; ++at) {
        const qint64 at_id = _ids[std::size_t(at)];
        if (_texts_by_id.contains(at_id))
            continue;
        const Place &place = _places[std::size_t(at)];
        const std::string_view key = _key(place);
        places.append({at_id, place.pinned, QString::fromUtf8(key.data(), qsizetype(key.size()))});
        ids.append(at_id);
    }
    // Painting asks for these: a failed read shows empty rows, never escapes.
    try {
        for (const NoteListRow &read : _repository()->list_rows_of(places, _arguments.sort_by))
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
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    switch (role) {
    case Qt::UserRole:
        return _ids[std::size_t(index.row())];
    case Qt::DisplayRole:
        return _texts(index.row())->label;
    case Qt::ToolTipRole:
        return _texts(index.row())->tooltip;
    default:
        return QVariant();
    }
}

void NoteListModel::update_notes(const QSet<qint64> &note_ids, const Note *known)
{
    if (_held)
        return;
    // Asking the older index whether one note matches a word's first letter
    // costs as much as the whole search: the rows stay until it is done again.
    if (_search_in_background(*_repository()))
        return;
    // A note is placed among every row: one not read yet could otherwise be
    // listed twice, or a slice read against an older search be kept.
    read_all();
    NoteRepository *store = _repository();
    for (const qint64 id : note_ids) {
        const std::optional<NoteListRow> row =
            store->list_row(id, _arguments.query, _arguments.view, _arguments.sort_by,
                            _arguments.search_archived, known);
        const int old = row_of(id);
        _texts_by_id.remove(id);
        if (old >= 0)
            _live_key_bytes -= std::size_t(_places[std::size_t(old)].key_size);
        if (!row) {
            if (old >= 0) {
                beginRemoveRows(QModelIndex(), old, old);
                _ids.erase(_ids.begin() + old);
                _places.erase(_places.begin() + old);
                endRemoveRows();
            }
            continue;
        }
        const QString &sort_key =
            _arguments.sort_by == QLatin1String("newest") ? row->created_at : row->updated_at;
        const Place place = _add_key(row->pinned, sort_key.toUtf8().toStdString());
        // Where the note goes among the other rows: a binary search in the
        // list order.
        const std::size_t others = _ids.size() - (old >= 0 ? 1 : 0);
        const auto other_before = [&](std::size_t at) {
            if (old >= 0 && at >= std::size_t(old))
                ++at;
            const Place &other = _places[at];
            return listed_before(other.pinned, _key(other), _ids[at], place.pinned, _key(place),
                                 id);
        };
        const int target = int(insertion_row(others, other_before));
        _texts_by_id.insert(id, _make_texts(*row));
        if (old < 0) {
            beginInsertRows(QModelIndex(), target, target);
            _ids.insert(_ids.begin() + target, id);
            _places.insert(_places.begin() + target, place);
            endInsertRows();
            continue;
        }
        _places[std::size_t(old)] = place;
        if (target != old) {
            // The destination counts rows before the move.
            beginMoveRows(QModelIndex(), old, old, QModelIndex(),
                          target > old ? target + 1 : target);
            const auto move = [&](auto &rows) {
                if (target > old)
                    std::rotate(rows.begin() + old, rows.begin() + old + 1,
                                rows.begin() + target + 1);
                else
                    std::rotate(rows.begin() + target, rows.begin() + old, rows.begin() + old + 1);
            };
            move(_ids);
            move(_places);
            endMoveRows();
        }
        const QModelIndex changed = index(target);
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
    }
    _compact_keys();
}
