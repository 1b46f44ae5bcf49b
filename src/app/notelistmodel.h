#pragma once

// The note list's model: the places of a view or search in list order, read
// a page at a time as the view scrolls down, and the texts of the rows read
// by batches of ids when they are first shown. Filling the list, a search
// and a save cost the same in a library of any size.

#include "app/notelist.h"
#include "store/listrow.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NoteRepository;

class NoteListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Places read by one page; more than a tall screen shows.
    static constexpr int PAGE_ROWS = 100;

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

    // Lists the notes of `arguments` anew: their first page. Throws what the
    // store throws, leaving the list empty.
    void reset(const Arguments &arguments, std::shared_ptr<ListDateFormatter> dates);
    const Arguments &arguments() const { return _arguments; }
    // The date texts of the labels; null before the first reset.
    const ListDateFormatter *dates() const { return _dates.get(); }

    // The row of a note among the places read so far, or -1.
    int row_of(qint64 note_id) const;
    // Reads pages until the note is listed or the list ends; its row or -1.
    int list_through(qint64 note_id);
    qint64 note_id(int row) const { return _places.at(row).id; }

    // After writes to these notes: relabels, moves, adds or removes only
    // their rows, leaving the list as a reset would. Throws what the store throws.
    void update_notes(const QSet<qint64> &note_ids);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A page of places was added at the end.
    void page_read();

private:
    struct Texts {
        QString label;
        QString tooltip;
    };
    // The texts of a row, read with its neighbours when not held.
    const Texts *_texts(int row) const;
    Texts _make_texts(const NoteListRow &row) const;
    NoteListPlace _place_of(const NoteListRow &row) const;
    // The places after those read; empty at the list's end.
    QList<NoteListPlace> _next_page();

    std::function<NoteRepository *()> _repository;
    Arguments _arguments;
    std::shared_ptr<ListDateFormatter> _dates;
    QList<NoteListPlace> _places;
    bool _complete = true;
    // The notes a search finds, read once for all its pages and kept current
    // by update_notes; no value when the store finds each page's itself.
    std::optional<std::vector<qint64>> _matches;
    // Texts of rows shown lately, by note id; bounded.
    mutable QHash<qint64, Texts> _texts_by_id;
};

// True when `a` comes before `b` in the store's list order: pinned first,
// then the sort column descending (by UTF-8 bytes, as SQLite orders text),
// then the id descending.
bool list_place_before(const NoteListPlace &a, const NoteListPlace &b);
