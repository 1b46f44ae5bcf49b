#pragma once

// BacklinksPanel: the notes whose bodies link to the open note, under the
// editor. Owns the footer's toggle button and the panel with one title
// button and one excerpt per linking note; the window places the two and
// opens the note a title button asks for.

#include "store/database.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class BacklinkRows;
class BacklinkSearch;
class QFrame;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

class BacklinksPanel : public QObject {
    Q_OBJECT

public:
    // The store in use; it may be replaced while the panel lives.
    using StoreAccess = std::function<NoteRepository &()>;
    // The open note, or none.
    using OpenNote = std::function<std::optional<qint64>()>;
    // Whether archived notes count as linking notes.
    using IncludeArchived = std::function<bool()>;

    BacklinksPanel(StoreAccess store, OpenNote open_note, IncludeArchived include_archived,
                   QObject *parent = nullptr);

    // Bodies of at least this many UTF-8 bytes are searched and excerpted
    // beside the window: reading one costs the GUI thread a pause a typist
    // notices.
    static constexpr qint64 READ_BESIDE_FROM = qint64(1) << 20;

    // Whether the lookup of the open note's backlinks runs beside the window
    // rather than before the panel is shown; asked at each rebuild. Off at first.
    using OffThread = std::function<bool()>;
    void set_off_thread(OffThread off_thread) { _off_thread = std::move(off_thread); }
    // Whether a lookup beside the window is still to be answered.
    bool looking_up() const;

    // The panel ("backlinksPanel") with its scroll area ("backlinksScroll")
    // and the footer's toggle ("backlinksToggle"); both hidden at first and
    // without a parent until the caller places them.
    QFrame *panel() const { return _panel; }
    QPushButton *toggle_button() const { return _toggle; }
    QWidget *content() const { return _content; }
    QVBoxLayout *content_layout() const { return _content_layout; }
    QScrollArea *scroll() const { return _scroll; }

    // Whether the list is expanded; true at first, never stored.
    bool expanded() const { return _expanded; }
    // Notes linking to the open one, as the panel lists them.
    int count() const { return _count; }

    // Expands or collapses the list.
    void toggle();
    // Rebuilds the rows for the open note; hides both widgets when no note
    // is open.
    void refresh();
    // The same, with the open note as its caller has just read it: a long
    // body is not read again for its title.
    void refresh_for(const Note &open);
    // Starts looking up beside the window the backlinks of a note about to
    // be opened, when they are looked up there: the rebuild that opening it
    // brings takes the lookup over unless the library was written meanwhile.
    void look_up_ahead(qint64 note_id);
    // The open note was saved as `saved`: rebuilds only when that can have
    // changed what the panel lists.
    void note_saved(const Note &saved);

    // Closes the lookup's own connection to the store in use, once the
    // lookups under way have run: before the store is replaced.
    void release_store();

signals:
    // A linking note's title button was clicked.
    void backlink_clicked(qint64 note_id);

private:
    // `stored` is the open note when its caller has it, or null.
    void _refresh(const Note *stored);
    // Lists `linking` for `note`, what the panel now shows.
    void _show(const Note &note, bool include_archived, const QList<qint64> &linking);
    void _add_row(qint64 source_id);
    // The lookup beside the window, made at first use.
    BacklinkSearch *_searcher();
    void _update_toggle_text();
    void _update_toggle_accessibility();

    StoreAccess _store;
    OpenNote _open_note;
    IncludeArchived _include_archived;
    QFrame *_panel = nullptr;
    QPushButton *_toggle = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_content_layout = nullptr;
    QScrollArea *_scroll = nullptr;
    BacklinkRows *_rows = nullptr;
    OffThread _off_thread;
    BacklinkSearch *_search = nullptr;
    bool _expanded = true;
    int _count = 0;
    // What the panel was last built for.
    struct Shown {
        std::optional<qint64> note_id;
        QString title;
        bool include_archived = false;
        bool any = false;
        // The note's update time then: equal after a save that wrote nothing.
        QString updated_at;
        // Whether the lookup answered; one on its way or failed did not.
        bool answered = false;
    };
    Shown _shown;
};
