#include "app/notelistmodel.h"

#include "app/backgroundsearch.h"
#include "app/listreader.h"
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
#include <vector>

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

} // namespace

NoteListModel::NoteListModel(std::function<NoteRepository *()> repository, QObject *parent)
    : QAbstractListModel(parent), _repository(std::move(repository)), _slices(new QTimer(this)),
      _background(new BackgroundSearch(
          [this](std::optional<std::vector<qint64>> ids) { _background_matches(std::move(ids)); },
          this)),
      _reader(new ListReader(this))
{
    _slices->setSingleShot(true);
    _slices->setInterval(0);
    connect(_slices, &QTimer::timeout, this, &NoteListModel::_read_next_slice);
}

void NoteListModel::_clear()
{
    _reader->cancel();
    _rows.clear();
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
        _resetting = true;
        struct End {
            NoteListModel *model;
            ~End()
            {
                model->_resetting = false;
                model->endResetModel();
            }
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
    _resetting = true;
    struct End {
        NoteListModel *model;
        ~End()
        {
            model->_resetting = false;
            model->endResetModel();
        }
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
        if (!_read_slice(FIRST_ROWS))
            return;
        // The next slice comes on the next turn all the same: a list of some
        // thousand notes is whole then, as it is without the reader.
        _slices->start();
        if (!_searching && _worth_reading_whole(store))
            _reader->read(store.path(), arguments.view, arguments.sort_by, store.write_mark(),
                          [this](ListReader::Result &&read) {
                              _take_background_read(std::move(read.places), read.failure);
                          });
    } catch (...) {
        _clear();
        throw;
    }
}

bool NoteListModel::_worth_reading_whole(NoteRepository &store)
{
    // Ids are never used twice: with no higher id than the next slice
    // reaches, that slice ends the list and a reader would be wasted.
    return store.highest_note_id() > FIRST_ROWS + SLICE_ROWS;
}

void NoteListModel::read_ahead(const QString &view, const QString &sort_by)
{
    if (_held)
        return;
    NoteRepository &store = *_repository();
    if (_worth_reading_whole(store))
        _reader->read_ahead(store.path(), view, sort_by, store.write_mark());
}

void NoteListModel::_keep_whole_view(NoteRepository &store)
{
    // Taken at every reset, so that what is written from here on is known
    // to the list read next.
    const NoteRepository::NoteChanges changes = store.take_note_changes();
    if (_whole_view_of != 0 && _whole_view_of == store.serial())
        _whole_view = WholeView{_whole_view_of, _arguments.view, _arguments.sort_by,
                                std::exchange(_rows, {})};
    if (!_whole_view)
        return;
    WholeView &whole = *_whole_view;
    if (changes.unknown || whole.store != store.serial() || changes.ids.size() > CHANGES_FOLLOWED) {
        _whole_view.reset();
        return;
    }
    ListPlaces &places = whole.places;
    for (const qint64 id : changes.ids) {
        const auto old = std::find(places.ids().begin(), places.ids().end(), id);
        if (old != places.ids().end())
            places.erase(std::size_t(old - places.ids().begin()));
        const std::optional<NoteListRow> row =
            store.list_row(id, QString(), whole.view, whole.sort_by, false);
        if (!row)
            continue;
        const ListPlaces::Order order = _order_of(places, *row, whole.sort_by);
        places.insert(places.insertion_row(order, id), id, order);
    }
}

ListPlaces::Order NoteListModel::_order_of(ListPlaces &places, const NoteListRow &row,
                                           const QString &sort_by)
{
    const QByteArray key =
        (sort_by == QLatin1String("newest") ? row.created_at : row.updated_at).toUtf8();
    return places.order_of(row.pinned, std::string_view(key.constData(), std::size_t(key.size())));
}

bool NoteListModel::_fill_from_whole_view(NoteRepository &store,
                                          const std::vector<qint64> *known_matches)
{
    if (!_whole_view || _whole_view->store != store.serial() ||
        _whole_view->view != _arguments.view || _whole_view->sort_by != _arguments.sort_by)
        return false;
    if (!_searching) {
        _rows = std::move(_whole_view->places);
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
    if (!matches->empty()) {
        // Found notes by id, to pick them out of the view in its order.
        const qint64 top = matches->back();
        std::vector<bool> found(std::size_t(top) + 1);
        for (const qint64 id : *matches)
            found[std::size_t(id)] = true;
        _rows.pick(_whole_view->places, matches->size(), [&found, top](qint64 id) {
            return id >= 0 && id <= top && found[std::size_t(id)];
        });
    }
    return true;
}

bool NoteListModel::_read_slice(int limit)
{
    if (_complete)
        return false;
    if (!_rows.empty() && !_matches && !_matches_whole) {
        _matches = _repository()->search_matches(_arguments.query, true);
        _matches_whole = true;
    }
    std::optional<NoteListPlace> after;
    if (!_rows.empty()) {
        const std::size_t last = _rows.size() - 1;
        after = NoteListPlace{_rows.id(last), _rows.pinned(last), _rows.sort_key(last)};
    }
    // Held as compactly as the rows until they are announced: a slice of
    // half a million places read as texts held 40 MB more.
    std::vector<std::pair<qint64, ListPlaces::Order>> slice;
    _repository()->for_each_list_place(
        _arguments.query, _arguments.view, _arguments.sort_by, _arguments.search_archived, after,
        limit, _matches ? &*_matches : nullptr,
        [this, &slice](qint64 id, int pinned, std::string_view sort_key) {
            slice.emplace_back(id, _rows.order_of(pinned, sort_key));
        });
    const int read = int(slice.size());
    _complete = read < limit;
    if (read > 0) {
        const int first = int(_rows.size());
        if (!_resetting)
            beginInsertRows(QModelIndex(), first, first + read - 1);
        for (const auto &[id, order] : slice)
            _rows.append(id, order);
        if (!_resetting)
            endInsertRows();
    }
    if (_complete)
        _completed();
    return !_complete;
}

void NoteListModel::_completed()
{
    _complete = true;
    _slices->stop();
    _reader->cancel();
    // Every place of a view read from one store: a later search can pick
    // its rows from them.
    if (!_searching && _repository()->serial() == _list_store)
        _whole_view_of = _list_store;
}

void NoteListModel::_take_background_read(ListPlaces &&places, const std::exception_ptr &failure)
{
    if (_complete)
        return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            qCWarning(lc_app).noquote()
                << "Could not read the note list in the background:" << failure_text(error);
        } catch (...) {
            qCWarning(lc_app) << "Could not read the note list in the background";
        }
        _slices->start();
        return;
    }
    // Another connection wrote between the two reads: the rest is read
    // after the rows shown, as a search's is.
    if (!places.starts_with(_rows)) {
        _slices->start();
        return;
    }
    if (places.size() > _rows.size()) {
        // A reset that waits for the read takes its rows with it.
        if (!_resetting)
            beginInsertRows(QModelIndex(), int(_rows.size()), int(places.size()) - 1);
        _rows = std::move(places);
        if (!_resetting)
            endInsertRows();
    }
    _completed();
}

int NoteListModel::_next_slice_rows() const
{
    return int(
        std::clamp(qsizetype(_rows.size()), qsizetype(SLICE_ROWS), qsizetype(LAST_SLICE_ROWS)));
}

void NoteListModel::_read_next_slice()
{
    // On a timer: nothing may escape, and a list that cannot be read further
    // stays as far as it was read.
    try {
        // A view read in the background is not read twice.
        if (_read_slice(_next_slice_rows()) && !_reader->busy())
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
    _reader->cancel();
    qCWarning(lc_app).noquote() << "Could not read the rest of the note list:"
                                << failure_text(error);
}

bool NoteListModel::reading_in_background() const
{
    return _reader->busy();
}

void NoteListModel::release_store()
{
    _reader->stop();
    if (!_complete)
        _slices->start();
}

void NoteListModel::read_all()
{
    // The read under way is further on than a read begun now would get.
    if (!_complete && _reader->busy())
        if (std::optional<ListReader::Result> read = _reader->wait())
            _take_background_read(std::move(read->places), read->failure);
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
            const std::size_t from = _rows.size();
            _read_slice(_next_slice_rows());
            const ListPlaces::Ids &ids = _rows.ids();
            const auto found = std::find(ids.cbegin() + qsizetype(from), ids.cend(), note_id);
            if (found != ids.cend())
                row = int(found - ids.cbegin());
        }
    } catch (const std::exception &error) {
        _reading_failed(error);
    }
    return row;
}

int NoteListModel::row_of(qint64 note_id) const
{
    const ListPlaces::Ids &ids = _rows.ids();
    const auto found = std::find(ids.cbegin(), ids.cend(), note_id);
    return found == ids.cend() ? -1 : int(found - ids.cbegin());
}

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QModelIndex NoteListModel::index(int row, int column, const QModelIndex &parent) const
{
    // The view lays every row out through this at each reset, twice a row:
    // QAbstractListModel's own asks two virtual functions for the bounds.
    if (row < 0 || column != 0 || parent.isValid() || std::size_t(row) >= _rows.size())
        return QModelIndex();
    return createIndex(row, column);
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
    const qint64 id = _rows.id(std::size_t(row));
    auto found = _texts_by_id.constFind(id);
    if (found != _texts_by_id.constEnd())
        return &*found;
    if (_texts_by_id.size() > TEXTS_HELD)
        _texts_by_id.clear();
    QList<NoteListPlace> places;
    QList<qint64> ids;
    const int last = std::min(rowCount() - 1, row + BATCH_AFTER);
    for (int at = std::max(0, row - BATCH_BEFORE); at <= last; ++at) {
        const qint64 at_id = _rows.id(std::size_t(at));
        if (_texts_by_id.contains(at_id))
            continue;
        places.append({at_id, _rows.pinned(std::size_t(at)), _rows.sort_key(std::size_t(at))});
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
        return _rows.id(std::size_t(index.row()));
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
        if (!row) {
            if (old >= 0) {
                beginRemoveRows(QModelIndex(), old, old);
                _rows.erase(std::size_t(old));
                endRemoveRows();
            }
            continue;
        }
        const ListPlaces::Order order = _order_of(_rows, *row, _arguments.sort_by);
        // Where the note goes among the other rows: a binary search in the
        // list order.
        const int target =
            int(_rows.insertion_row(order, id, old >= 0 ? std::size_t(old) : SIZE_MAX));
        _texts_by_id.insert(id, _make_texts(*row));
        if (old < 0) {
            beginInsertRows(QModelIndex(), target, target);
            _rows.insert(std::size_t(target), id, order);
            endInsertRows();
            continue;
        }
        _rows.set_order(std::size_t(old), order);
        if (target != old) {
            // The destination counts rows before the move.
            beginMoveRows(QModelIndex(), old, old, QModelIndex(),
                          target > old ? target + 1 : target);
            _rows.move(std::size_t(old), std::size_t(target));
            endMoveRows();
        }
        const QModelIndex changed = index(target);
        emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::ToolTipRole});
    }
}
