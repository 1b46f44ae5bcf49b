#pragma once

// MainWindow: the application's one top-level window. It owns the note store
// and composes the window's parts: the sidebar with the note list, its views
// and search, and the editor column with title, tags, body, preview,
// backlinks and status line. The open note's session, the list's model, the
// preview, the backlinks panel and the data-folder move are classes of their
// own that the window connects; it owns the menus and the layout. Its code is
// split by concern over mainwindow*.cpp; the pure logic lives in notelist.h
// and windowsettings.h, its preferences in settings/preferences.h.

#include "app/backlinkspanel.h"
#include "app/notelist.h"
#include "app/notelistmodel.h"
#include "app/notesession.h"
#include "app/settingswriter.h"
#include "app/statuslabel.h"
#include "app/tagcache.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"
#include "settings/preferences.h"
#include "store/database.h"

#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DataFolderMove;
class MarkdownTextEdit;
class MemoryRelease;
class PreviewPane;
class PreviewRenderer;
class NoteListView;
class NoteReader;
class NoticeBar;
class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTextBrowser;
class QTimer;
class QToolButton;
class QUrl;
class QVBoxLayout;
class SettingsDialog;
class StatusLabel;
class SteppedFill;
class TagEditor;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Takes over the open store; builds the window and opens the start-up
    // note but does not show it. Throws what the store throws.
    explicit MainWindow(std::unique_ptr<NoteRepository> repository);
    ~MainWindow() override;

    // The autosave delay after the last edit.
    static constexpr int SAVE_DELAY_MS = NoteSession::SAVE_DELAY_MS;
    // A note whose body is at least this long (UTF-8 bytes as stored, never
    // fewer than its UTF-16 units) is read beside the window and put into
    // the editor in steps, and at start-up after the window shows: SQLite
    // takes half a second to read 30 MB, and Qt about a quarter of a second
    // per megabyte to build the editor's document.
    static constexpr qsizetype STEPPED_LOAD_FROM = qsizetype(1) << 20;

    // The open store.
    NoteRepository &repository() const { return *_repository; }
    // The note the editor fields belong to; only load_note opens one.
    std::optional<qint64> current_note_id() const { return _session->note_id(); }
    // Leaves no note open: the fields stay but belong to no note, so nothing
    // is saved from them until load_note opens one.
    void close_note();
    // The note list's view: "all", "pinned" or "archived".
    const QString &current_view() const { return _current_view; }
    // True while load_note fills the fields, and while a long note is read
    // and put into them in steps.
    bool loading() const { return _session->loading(); }
    // Where the window keeps its settings; changed only by the window.
    const QSettings &settings() const { return _settings; }
    // The pending autosave.
    QTimer *save_timer() const { return _session->save_timer(); }
    // The open note's session: load, edits, autosave and saving.
    NoteSession &session() const { return *_session; }

    // Preferences, read at construction and changed by the settings dialog.
    const QString &interface_language() const { return _preferences.interface_language; }
    const QString &theme_name() const { return _preferences.theme_name; }
    const QString &editor_width_mode() const { return _preferences.editor_width_mode; }
    const QString &editor_font_family() const { return _preferences.editor_font_family; }
    int editor_font_size() const { return _preferences.editor_font_size; }
    bool auto_pair_enabled() const { return _preferences.auto_pair_enabled; }
    const std::optional<QString> &spellcheck_language() const
    {
        return _preferences.spellcheck_language;
    }
    const QString &note_sort_by() const { return _preferences.note_sort_by; }
    const QString &startup_mode() const { return _preferences.startup_mode; }
    bool search_archived() const { return _preferences.search_archived; }
    bool confirm_deletion() const { return _preferences.confirm_deletion; }

    // Widgets, built once by _build_ui; tests drive the window through them.
    QPushButton *add_button() const { return _add_button; }
    QLineEdit *search() const { return _search; }
    QButtonGroup *view_group() const { return _view_group; }
    NoteListView *note_list() const { return _note_list; }
    QWidget *editor_content() const { return _editor_content; }
    QLineEdit *title_edit() const { return _title_edit; }
    QToolButton *note_actions_button() const { return _note_actions_button; }
    QMenu *note_actions_menu() const { return _note_actions_menu; }
    QAction *pin_menu_action() const { return _pin_menu_action; }
    QAction *history_menu_action() const { return _history_menu_action; }
    QAction *archive_menu_action() const { return _archive_menu_action; }
    TagEditor *tags_edit() const { return _tags_edit; }
    MarkdownTextEdit *body_edit() const { return _body_edit; }
    QTextBrowser *preview() const;
    QFrame *backlinks_panel() const { return _backlinks->panel(); }
    QPushButton *backlinks_toggle() const { return _backlinks->toggle_button(); }
    QWidget *backlinks_content() const { return _backlinks->content(); }
    QVBoxLayout *backlinks_content_layout() const { return _backlinks->content_layout(); }
    QScrollArea *backlinks_scroll() const { return _backlinks->scroll(); }
    QLabel *status() const { return _status; }
    NoticeBar *notice_bar() const { return _notice; }

    // The eight remappable window actions, in the order of DEFAULT_SHORTCUTS.
    const QList<std::pair<QString, QAction *>> &actions_by_id() const { return _actions_by_id; }
    // The action of an id, or null.
    QAction *action(const QString &id) const;

    // Appearance.
    void apply_theme(const QString &name);
    void apply_editor_appearance(const QString &width, const QString &font_family, int font_size);

    // Note list, views and the start-up note.
    void set_view(const QString &view);
    void restore_startup_note();
    void refresh_notes(std::optional<qint64> select_id = std::nullopt);
    void search_tag(const QString &tag);
    // The library's list indexes, missing at opening, are made (or could
    // not be): the list, held empty meanwhile, is filled.
    void list_indexes_made();

    // Loading, autosave and new notes.
    void select_note(const QModelIndex &current, const QModelIndex &previous = QModelIndex());
    void load_note(qint64 note_id);
    void schedule_save();
    void update_note_metrics(const QString &state_key, const QList<i18n::NamedValue> &values = {});
    // Writes the open note. Returns false only when the write failed: the
    // status line then says so and the edits stay in the fields.
    bool save_current(bool refresh = true);
    void new_note();

    // Note links and backlinks.
    void open_note_link(const QString &title);
    void open_backlink(qint64 note_id);
    void toggle_backlinks();
    bool backlinks_expanded() const { return _backlinks->expanded(); }
    // Notes linking to the open one, as the panel lists them.
    int backlinks_count() const { return _backlinks->count(); }
    // Whether the open note's backlinks are still being looked up.
    bool backlinks_looking_up() const { return _backlinks->looking_up(); }
    // Whether memory a large note left behind waits to be given back.
    bool releasing_memory() const;
    // Whether the settings file is being written beside the window.
    bool writing_settings() const { return _settings_writer.busy(); }
    void refresh_backlinks();

    // The Markdown preview, rendered only while shown.
    // The preview's renderer, or null before the preview was first shown.
    PreviewRenderer *preview_renderer() const;
    void open_preview_link(const QUrl &url);
    void toggle_preview();

    // The note-actions menu, pinning and archiving.
    void toggle_pinned();
    void _update_note_action_labels(const Note &note);
    void _position_note_actions_menu();
    void toggle_archived();

    // Markdown export and backup.
    void export_current();
    void backup_all();

    // History and deletion.
    void open_history();
    void delete_current();

    // The settings dialog: opened from the application menu, previewing the
    // theme and editor appearance while open, stored and applied on Save.
    void open_settings();
    // One run of the settings dialog: the dialog, connected to the window,
    // and what Cancel puts back.
    struct SettingsRun {
        std::unique_ptr<SettingsDialog> dialog;
        // The preferences when the dialog opened.
        settings::Preferences start;
        SettingsRun();
        SettingsRun(SettingsRun &&) noexcept;
        ~SettingsRun();
    };
    SettingsRun _prepare_settings();
    // Stores and applies the dialog's values (accepted) or restores the
    // starting theme and appearance.
    void _finish_settings(const SettingsRun &run, bool accepted);

    // The data folder: show it, move the database elsewhere or back home.
    void open_data_folder();
    void change_data_folder(SettingsDialog *dialog);
    void reset_data_folder(SettingsDialog *dialog);
    void _relocate_database(const QString &destination, SettingsDialog *dialog,
                            bool confirm_existing = true);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Steps of the operations above.
    // The last active note. With `body_unread`, a long body is left unread
    // (empty) and the flag set: the window shows before it is read.
    std::optional<Note> _last_active_note(bool *body_unread = nullptr);
    static bool _is_empty_note(const Note &note);
    void _open_startup_note(const Note &note);
    // Opens a start-up note whose long body is not read yet, as
    // _open_long_note does; the body is asked for once the window is built.
    void _open_long_startup_note(const Note &head);
    static ListDateFormatter _list_date_formatter();
    QString _note_action_menu_text(const QString &label, const QString &action_id);

    std::unique_ptr<NoteRepository> _repository;
    // Widgets, built once by _build_ui.
    QPushButton *_add_button = nullptr;
    QLineEdit *_search = nullptr;
    QButtonGroup *_view_group = nullptr;
    NoteListView *_note_list = nullptr;
    NoteListModel *_note_model = nullptr;
    QWidget *_editor_content = nullptr;
    QLineEdit *_title_edit = nullptr;
    QToolButton *_note_actions_button = nullptr;
    QMenu *_note_actions_menu = nullptr;
    QAction *_pin_menu_action = nullptr;
    QAction *_history_menu_action = nullptr;
    QAction *_archive_menu_action = nullptr;
    TagEditor *_tags_edit = nullptr;
    MarkdownTextEdit *_body_edit = nullptr;
    PreviewPane *_preview = nullptr;
    BacklinksPanel *_backlinks = nullptr;
    MemoryRelease *_memory_release = nullptr;
    StatusLabel *_status = nullptr;
    // Tells what happened without taking the keys from the field typed in.
    NoticeBar *_notice = nullptr;
    QString _current_view = QStringLiteral("all");
    QSettings _settings{QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark")};
    // Destroyed before _settings, which then writes what is left.
    SettingsWriter _settings_writer{_settings};

    // Read at construction, changed by the settings dialog.
    settings::Preferences _preferences;

    NoteSession *_session = nullptr;
    std::unique_ptr<DataFolderMove> _data_folder;
    QList<std::pair<QString, QAction *>> _actions_by_id;

    void _build_ui();

    // What the store is asked for the list.
    using ListArguments = NoteListModel::Arguments;
    // The arguments the list shows now.
    ListArguments _list_arguments() const;
    // The notes written since the list last took them in.
    struct ListedNotes {
        QSet<qint64> stale;
    };
    ListedNotes _listed;
    // True while the window itself moves the list's current row: the move
    // opens no note.
    bool _list_quiet = false;
    // Lists the store's notes anew and makes the row of `wanted` current
    // when listed. With `reveal`, pages are read until the note is listed
    // and it is scrolled into view; otherwise the list shows its top.
    void _fill_note_list(std::optional<qint64> wanted, bool reveal);
    // Makes a row current and selected (-1: none) without opening its note.
    void _set_list_row_quietly(int row);
    // Rows that came in: the open note among them becomes the current row,
    // when none is.
    void _mark_open_note_among(int first, int last);
    // After writes to `note_id` (and the stale notes): moves, relabels, adds
    // or removes only their entries, then makes the entry of `note_id`
    // current, leaving the list as a rebuild would. `known`: that note as
    // just written, when at hand.
    void _update_listed_notes(qint64 note_id, const Note *known = nullptr);

    // The open note's tags as stored, for whether a save changed the tag list.
    QString _stored_tags;
    // The tag completion words, kept current as notes change.
    TagCache _tag_cache;
    void _build_actions();
    // Fields and writing actions as the library in use allows: one that
    // takes no writes is shown for reading only.
    void _apply_library_access();
    // The status state of a note as stored: saved, or read-only.
    QString _saved_state_key() const;
    // The "+ NEW" tool tip: the action's label and its current shortcut.
    void _update_add_button_tooltip();
    void _read_settings();
    // What the window shows after the session saved, failed to, or kept
    // another writer's version beside the fields' text.
    void _session_saved(const Note &note, bool refresh);
    void _session_save_failed(const QString &error);
    void _session_conflict_kept(const Note &note, const Note &copy, bool refresh);
    void _session_deleted_elsewhere(qint64 note_id, const Note &copy, bool refresh);
    // What the window shows once a flag of a note is stored: after a pin,
    // the labels and the list (`_show_flag_in_place`), which is all a flag
    // of a note opened again since shows; after an archive the next note.
    // `still_open` as NoteSession::flag_written.
    void _flag_written(const NoteSession::FlagChange &change, NoteSession::Flag flag,
                       bool still_open);
    void _show_flag_in_place(const Note &note);
    void _archived_written(const Note &note, bool was_archived);
    // The status once no flag is being written in the background.
    void _show_flag_settled();
    // Puts a note into the fields, leaving the keyboard focus where it is;
    // a long body is read beside the window and put in steps.
    void _fill_fields(qint64 note_id);
    // Title, tags and note-action labels of `note`, with the completion words.
    void _show_note_head(const Note &note, const QStringList &all_tags);
    // What follows once a note is in the fields: its tags and id remembered,
    // the status line, the backlinks.
    void _note_filled(const Note &note);
    // Opens a note whose long body is not read yet: its head and "Opening…"
    // at once, the fields taking no edits; the body, read beside the window
    // (_read_long_body), is put in over several turns.
    void _open_long_note(const Note &head, const QStringList &all_tags);
    void _read_long_body(qint64 note_id);
    // The body read beside the window arrived: no value when it could not
    // be read there, and it is read here instead.
    void _long_body_read(qint64 note_id, const std::optional<fileops::FileIdentity> &file,
                         const std::optional<Note> &read);
    void _fill_in_steps(const Note &note);
    void _stepped_load_done();
    // Stops a load in steps under way; the fields take edits again.
    void _stop_stepped_load();
    // Stops a load in steps that cannot go on: no note is open after it.
    void _abandon_stepped_load();
    SteppedFill *_stepped_fill = nullptr;
    NoteReader *_note_reader = nullptr;
    // The note being loaded in steps, and whether the fields took edits before.
    struct SteppedLoad {
        Note note;
        bool title_read_only = false;
        bool body_read_only = false;
        bool tags_enabled = true;
        // Run once the note is whole in the fields; dropped with the load.
        std::function<void()> then;
    };
    std::optional<SteppedLoad> _stepped_load;
    // Fills the fields with `note_id` when the user did not ask for it:
    // focus, caret, selection, scroll and a half-typed tag stay where they were.
    void _reload_in_place(qint64 note_id);
    // The history of a long note (or one with long revisions) is read beside
    // the window, and shown once read, unless the note was left meanwhile.
    void _read_history(qint64 note_id);
    // Runs the history dialog on `note` and restores what it chose.
    void _show_history(const Note &note, const QList<NoteRevision> &revisions);
    // A revision restored in the background is stored: the note is shown
    // with it when still open as it was, else only its list entry changes.
    void _restore_written(const Note &note, const QString &tags_before, bool still_open);
    // Names a conflict's copy in the notice bar, with a button that opens
    // it. Conflicts while that notice shows are counted in it, not told anew.
    void _tell_conflict_kept(const QString &text, const Note &copy);
    // The conflicts counted in the notice `_conflict_notice` shows.
    int _conflicts_told = 0;
    QString _conflict_notice;
    // Text typed in the tag entry but not confirmed becomes a tag of the
    // open note, as Enter would make it, before the note is left.
    void _commit_typed_tag();
    // Leaving the note: the typed tag committed, then the fields saved.
    NoteSession::Outcome _save_before_leaving();
    // Writes pending edits before the list is read anew from the store, so
    // that it lists the open note as the fields show it; the note is not left.
    // False when the write failed: the edits then stay in the fields.
    bool _save_before_listing();
    // The open note as stored once its edits are saved, for an action that
    // works on it; no value when no note is open or the save failed.
    std::optional<Note> _saved_open_note();
    // The same without its body (NoteRepository::get_head), for an action
    // that needs only its title, tags and flags.
    std::optional<Note> _saved_open_head();
    // Runs a user-triggered operation, telling the user when it fails: no
    // exception may cross a Qt slot, timer or event handler.
    template <typename Operation> void _guarded(Operation &&operation) noexcept
    {
        guarded(this, std::forward<Operation>(operation));
    }
    // Shows a note in a view: checks its button, clears the search, lists
    // the note selected and loads it.
    void _show_note_in_view(qint64 note_id, const QString &view);
    // Gives the focus to the note's text as shown: the body, or the preview
    // in its place.
    void _focus_note_text();
    // Closing meets a long note's write under way: the window keeps
    // answering, shows that it saves, and closes once the write has landed.
    bool _close_when_written = false;
    // The window closed and its store with it: late results are dropped.
    bool _closed = false;
    void _wait_to_close();
    void _end_close_wait();
    // Before the GUI thread waits for a background write: a busy cursor and
    // "Saving…" on screen, until `_end_wait_sign`.
    void _show_wait_sign();
    void _end_wait_sign();
    // When the store's file was replaced under the window: writes the library
    // as the store last saw it to a recovery copy, makes that copy the store
    // in use and tells the user, once: in the notice bar, or in a box when
    // `closing`. True when the store in use was switched just now, so that
    // the pending edits can be written again.
    bool _recover_replaced_library(bool closing = false) noexcept;
    // A recovery copy that was written but could not be opened: the edits
    // cannot follow it, so no further copy is attempted.
    QString _unopened_copy;
    // The user was told that no recovery copy could be written.
    bool _recovery_failure_told = false;
    // True while a save the user asked for runs: it writes the edits again
    // itself after a recovery, rather than the failure's handler.
    bool _saving_on_request = false;
};
