#pragma once

// The note list's model: the places of a view or search in list order (ids
// and sort keys only), and the texts of the rows read by batches of ids when
// they are first shown. A reset reads the first screen's places at once; the
// rest of a view is read on a thread of its own (ListReader), beside whatever
// the window does meanwhile, and comes in whole; the rest of a search is read
// in slices on the following turns of the event loop. So the first screen
// and a search keystroke cost the same in a library of any size, the window
// answers meanwhile, and the keys and the scroll bar reach the last row once
// it is in; a row's texts cost the same in a library of any size.
// The whole list of a view, once read, is kept while a search is shown and
// brought up to date with the notes written since: a search in that view
// takes its rows from it, in its order, and a cleared search gets it back,
// without walking a million places through the store again.

#include "app/listplaces.h"
#include "app/notelist.h"
#include "store/listrow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BackgroundSearch;
class Note;
class ListReader;
class NoteRepository;
class QTimer;

class NoteListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // What the store is asked for the list: search text, view, order and
    // whether a search covers archived notes.
    struct Arguments {
        QString query;
        QString view;
        QString sort_by;
        bool search_archived = false;
        bool operator==(const Arguments &) const = default;
    };

    // `repository` gives the store to read; it may change between calls.
    explicit NoteListModel(std::function<NoteRepository *()> repository, QObject *parent = nullptr);

    // Places read at once by a reset: more than a tall screen shows.
    static constexpr int FIRST_ROWS = 100;
    // Places read by the first later slice of a search; each next one reads
    // as many as are read already, up to LAST_SLICE_ROWS: a long list is
    // whole after a few turns of the event loop.
    static constexpr int SLICE_ROWS = 20000;
    static constexpr int LAST_SLICE_ROWS = 250000;

    // Lists the notes of `arguments` anew: the first screen's now, the rest
    // on the next turns of the event loop. Throws what the store throws,
    // leaving the list empty.
    void reset(const Arguments &arguments, std::shared_ptr<ListDateFormatter> dates);
    // True once every place of the list is read.
    bool complete() const { return _complete; }
    // While held the list is empty and reads nothing: a library whose list
    // indexes are still being made would have each fill scan every note.
    // A reset or an update while held only records the arguments; the
    // caller resets once it lets go.
    void set_held(bool held);
    bool held() const { return _held; }
    // A search whose matches are being found in the background: the list is
    // empty, or as it was, until they come.
    bool searching_in_background() const;
    // Reads the places not read yet, at once: for a key that goes to the end.
    // A failure is logged and leaves the list as far as it was read.
    void read_all();
    // Whether the rest of the list is being read on another thread.
    bool reading_in_background() const;
    // Starts reading the places of a view on another thread before the list
    // is reset to it: a reset to that view, with no search and no write to
    // the library between, takes the read over. Throws what the store throws.
    void read_ahead(const QString &view, const QString &sort_by);
    // Stops reading from the library in use, before it is replaced.
    void release_store();
    const Arguments &arguments() const { return _arguments; }
    // The date texts of the labels; null before the first reset.
    const ListDateFormatter *dates() const { return _dates.get(); }

    // The row of a note among the places read so far, or -1.
    int row_of(qint64 note_id) const;
    // Reads places until the note is listed or the list is whole; its row or -1.
    int find_row(qint64 note_id);
    qint64 note_id(int row) const { return _rows.id(std::size_t(row)); }

    // After writes to these notes: relabels, moves, adds or removes only
    // their rows, leaving the list as a reset would. Throws what the store throws.
    // `known`: one of them as just written, whose row is then found without
    // reading its body (NoteRepository::list_row).
    void update_notes(const QSet<qint64> &note_ids, const Note *known = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column = 0,
                      const QModelIndex &parent = QModelIndex()) const override;

signals:
    // The list was filled again with what a search in the background found.
    void filled_later();

public:
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Texts {
        QString label;
        QString tooltip;
    };
    // The whole list of a view without a search, of the store with `store`
    // as its serial, as a reset would read it after the last changes taken.
    struct WholeView {
        quint64 store = 0;
        QString view;
        QString sort_by;
        ListPlaces places;
    };
    // The texts of a row, read with its neighbours when not held.
    const Texts *_texts(int row) const;
    Texts _make_texts(const NoteListRow &row) const;
    // The order of a note's list row among the rows, from its sort column.
    static ListPlaces::Order _order_of(ListPlaces &places, const NoteListRow &row,
                                       const QString &sort_by);
    // Keeps the rows shown as the whole view when they are one, brings the
    // whole view up to date with the store's changes, and drops it when they
    // are unknown.
    void _keep_whole_view(NoteRepository &store);
    // Fills the rows from the whole view for these arguments, with the ids
    // the search finds when they are known; false when it cannot serve them.
    // Throws what the store throws.
    bool _fill_from_whole_view(NoteRepository &store,
                               const std::vector<qint64> *known_matches = nullptr);
    // Whether a view's places are worth reading on another thread.
    static bool _worth_reading_whole(NoteRepository &store);
    // Whether the search is left to the background: the older full-text
    // index takes seconds to find what a word's first letters start.
    bool _search_in_background(NoteRepository &store);
    // The background search's ids: the list filled as a reset would.
    void _background_matches(std::optional<std::vector<qint64>> ids);
    void _clear();
    // Appends the next `limit` places; false at the list's end. Throws what
    // the store throws.
    bool _read_slice(int limit);
    int _next_slice_rows() const;
    void _read_next_slice();
    // The rest of the list, read on another thread, or why it could not be.
    void _take_background_read(ListPlaces &&places, const std::exception_ptr &failure);
    // The list is whole: a view read from one store can serve later searches.
    void _completed();
    // The list stays as far as it was read; the failure is logged.
    void _reading_failed(const std::exception &error);

    std::function<NoteRepository *()> _repository;
    Arguments _arguments;
    std::shared_ptr<ListDateFormatter> _dates;
    // The rows' note ids and places, row by row.
    ListPlaces _rows;
    // The rows are every place of a view without a search term, read from
    // the store with this serial (0 when they are not).
    quint64 _whole_view_of = 0;
    // The list's arguments hold a search term.
    bool _searching = false;
    // The serial of the store the list is read from.
    quint64 _list_store = 0;
    std::optional<WholeView> _whole_view;
    // All the notes a search finds, when the store gives them, so that a
    // slice does not search again; none for a view.
    std::optional<std::vector<qint64>> _matches;
    // A search that finds most notes reads its first screen note by note;
    // the rest of its list takes every note it finds, read once.
    bool _matches_whole = false;
    bool _complete = true;
    bool _held = false;
    // Between the begin and end of a reset: rows read then come with its
    // end, not as inserts of their own.
    bool _resetting = false;
    QTimer *_slices;
    BackgroundSearch *_background;
    ListReader *_reader;
    // Texts of rows shown lately, by note id; bounded.
    mutable QHash<qint64, Texts> _texts_by_id;
};
