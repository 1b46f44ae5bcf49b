#pragma once

// NoteSession: the open note's session. Which note the editor fields belong
// to, whether they were edited since it was read or written, the autosave
// delay, and the save, which never overwrites a change another program made
// meanwhile: it keeps both texts instead. Owns no widget: the window hands it
// the fields' texts when it saves and shows what it reports.
//
// Writing a very long note takes seconds (SQLite stores and indexes every
// byte again), so a save of one that stays on the note (its autosave, or
// one asked for) writes on a thread of its own, through a connection of its
// own, and so does the copy a conflict makes of it; the fields are still
// read here. Every other save first waits for that write and takes in its
// result. A pin or an archive of such a note rewrites its whole row as well,
// so it goes there too, in turn with the saves.

#include "editing/documenttext.h"
#include "store/database.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class QThread;
class QTimer;

class NoteSession : public QObject {
    Q_OBJECT

public:
    // The autosave delay after the last edit.
    static constexpr int SAVE_DELAY_MS = 650;
    // The longest an edit waits for its autosave while typing goes on: later
    // edits restart the delay above, never this one.
    static constexpr int SAVE_MAX_WAIT_MS = 3000;
    // Fields at least this long (UTF-16 units of title, tags and body) are
    // autosaved in the background: writing 1 MB costs the GUI thread ~0.1 s,
    // a pause a typist notices, while shorter notes gain nothing from a thread.
    static constexpr qsizetype BACKGROUND_SAVE_FROM = qsizetype(1) << 20;

    // The editor fields' texts, read when a save needs them. The body comes
    // in slices: the autosave of a long note joins them on its own thread.
    struct Fields {
        QString title;
        QString tags;
        TextSlices body;
    };
    using FieldReader = std::function<Fields()>;
    // The store in use; it may be replaced while the session lives.
    using StoreAccess = std::function<NoteRepository &()>;
    // The local time that names a conflict copy; replaceable for tests.
    using Clock = std::function<QDateTime()>;

    // The two flags of a note that the window's actions turn over.
    enum class Flag { Pinned, Archived };
    // A flag turned over: the note as stored after (without its body, as
    // NoteRepository::get_head reads it) and whether the flag was set before.
    struct FlagChange {
        Note note;
        bool was_set = false;
    };
    // Reads the note's flag and stores its opposite, through `store`.
    static FlagChange toggle_flag(NoteRepository &store, qint64 note_id, Flag flag);

    NoteSession(StoreAccess store, FieldReader fields, QObject *parent = nullptr);
    // Waits for a background write under way, then ends its thread.
    ~NoteSession() override;

    // The open note, or none.
    std::optional<qint64> note_id() const { return _note_id; }
    // True while load fills the fields.
    bool loading() const { return _loading; }
    // Whether the fields were edited since the note was read or last written.
    bool edited() const { return _edits != _stored_edits; }
    // Whether an autosave is being written in the background.
    bool saving_in_background() const { return _in_flight.has_value(); }
    // Whether a flag or a restore handed to the background is yet to be reported.
    bool writing_flag_in_background() const { return !_flags.empty(); }
    // The pending autosave; its expiry saves.
    QTimer *save_timer() const { return _save_timer; }
    // Started by the first unsaved edit; its expiry saves as well.
    QTimer *max_wait_timer() const { return _max_wait_timer; }
    // Why the last save failed.
    const QString &last_error() const { return _last_error; }
    // The same, as a short reason in the interface language.
    const QString &last_reason() const { return _last_reason; }

    // Opens a note: reads it (throwing, with nothing changed, when it cannot),
    // then has `fill` put it into the fields while loading() is true. No note
    // is open while they are filled, so a fill that fails saves nothing
    // under the wrong id. A background write under way lands first; like
    // unsaved edits, what it did not store is dropped.
    Note load(qint64 note_id, const std::function<void(const Note &)> &fill);
    // A note without its body, and the body's size (NoteRepository::get_head),
    // as stored last: a background write under way lands first. For deciding
    // how to open a note that may be long.
    NoteRepository::NoteHead read_head(qint64 note_id);
    // The two halves of load, for a note whose body is read elsewhere or put
    // into the fields over several turns of the event loop: begin_load
    // leaves no note open and loading() true, so nothing the fill sets is
    // taken for an edit; end_load opens `note` as load does. A load in
    // between replaces them both.
    void begin_load();
    void end_load(const Note &note);
    // Leaves no note open; nothing is saved until the next load. A background
    // write under way lands first.
    void close();
    // The fields changed: restarts the autosave delay, and starts the
    // longest wait unless it runs. False (and nothing done) while loading,
    // with no note open or on a store that takes no writes.
    bool mark_edited();
    // The title field changed: from now on a save writes its text. Until
    // then the title as stored is written, so a title longer than the field
    // can hold is never cut by a save that did not touch it.
    void mark_title_edited();

    enum class Outcome {
        // Nothing edited, so nothing written.
        Unchanged,
        // Written, or found already stored: `saved`.
        Saved,
        // Another writer changed the note: its text stays, the fields' text
        // became a new note, and the session now holds the other version:
        // `conflict_kept`. When it deleted the note: `deleted_elsewhere`.
        Conflict,
        // Nothing written; the edits stay pending: `save_failed`.
        Failed,
        // Being written in the background: its end reports as a save does.
        Writing,
    };
    // Writes the edited fields. `refresh` is handed back with `saved`: whether
    // the caller wants what shows the note brought up to date at once.
    // A background write under way is waited for first; the edits it did
    // not hold are then written here. With `refresh`, fields long enough are
    // written in the background instead: nothing leaves the note meanwhile.
    Outcome save(bool refresh = true);
    // Turns the open note's `flag` over in the background when the note is
    // long enough for its autosave to go there, or when an earlier flag is
    // still there, so that they land in order; behind any save handed over
    // before. True then, and `flag_written` or `flag_failed` follows from
    // the event loop. False, with nothing done, when the caller is to write
    // it here: no note open, a short note, or a store written only here.
    bool toggle_flag_in_background(Flag flag);
    // Restores the open note's revision `revision_id` in the background
    // when the note, or the revision (`revision_length`: its title, tags
    // and body), is long enough for an autosave to go there, or when a
    // write is still there, so that they land in order. True then, and
    // `restore_written` or `flag_failed` follows from the event loop. False,
    // with nothing done, when the caller is to restore it here.
    bool restore_in_background(qint64 revision_id, qsizetype revision_length);
    // Waits for a background write under way and reports its result, as
    // its end would have: before the store is written in another way. Flags
    // under way are waited for too; they are reported from the event loop.
    void finish_background_save();
    // Waits for a background write under way, dropping its result, and ends
    // the thread: autosaves are written here from then on. Before the store
    // is closed.
    void stop_background();
    // Waits for a background write under way, reporting its result, and has
    // the writer close its connection: before the store in use is replaced,
    // so that no later write reaches the old file and nothing keeps it open.
    void release_store();
    // Starts writing the edits in the background when they are long enough
    // to go there, as their autosave would, without waiting for its delay.
    // True when a background write is under way then; false when nothing
    // was started and a save here would write the edits.
    bool save_in_background();
    // The length from which autosaves go to the background (tests lower it).
    void set_background_save_from(qsizetype length) { _background_from = length; }

    // "Title (conflict 2026-12-14 21:05)": the name of a conflict copy. A
    // title that already ends in such a mark, in any interface language,
    // is named by what precedes the marks: a copy of a copy names the original once.
    static QString conflict_title(const QString &title, const QDateTime &local_time);
    void set_clock(Clock clock) { _clock = std::move(clock); }

signals:
    void saved(const Note &note, bool refresh);
    void save_failed(const QString &error);
    // `note` is the other writer's version, now the open one, without its
    // body (the receiver reloads it); `copy` holds what the fields held.
    void conflict_kept(const Note &note, const Note &copy, bool refresh);
    // The note was deleted elsewhere: no note is open now, and `copy` holds
    // what the fields held.
    void deleted_elsewhere(qint64 note_id, const Note &copy, bool refresh);
    // A background write is about to be waited for, and the wait is over:
    // the GUI thread does nothing in between.
    void wait_started();
    void wait_ended();
    // A background write has landed and its result was taken in; its
    // signals above may still follow.
    void background_settled();
    // A flag handed to the background is stored: `change.note` is the note
    // as stored after. `still_open`: it is open as it was when the flag was
    // handed over, neither left nor opened again since, and no later flag
    // was handed over.
    void flag_written(const NoteSession::FlagChange &change, NoteSession::Flag flag,
                      bool still_open);
    // It, or a restore handed to the background, could not be stored;
    // nothing changed.
    void flag_failed(const std::exception_ptr &failure);
    // A restore handed to the background is stored: `note` is the note as
    // stored after, without its body; `tags_before` its tags before.
    // `still_open` as for a flag, though a flag handed over since does
    // not take it away.
    void restore_written(const Note &note, const QString &tags_before, bool still_open);

private:
    // What a write found.
    struct Written {
        enum class Kind {
            Stored,
            // Another writer changed the note (`note`, without its body) or
            // deleted it: the text went to a new note, `copy`.
            Conflict,
            Deleted,
            Failed,
        };
        Kind kind = Kind::Failed;
        std::optional<Note> note;
        std::optional<Note> copy;
        // The body stored (in the copy, when there is one), sharing the
        // slices written when it is theirs.
        TextSlices body;
        QString error;
        QString reason;
    };
    // Where the fields' text goes, and what that note is expected to hold.
    struct Target {
        qint64 note_id = 0;
        QString title;
        NoteText expected;
        // The name of the copy made should the note have changed elsewhere.
        QString copy_title;
        QDateTime time;
    };
    // A conflict whose copy holds the fields' text up to the edits stored:
    // keys typed while it was written go to the copy too before it is told,
    // and the fields are given the other version.
    struct KeptCopy {
        qint64 note_id = 0;
        // The other writer's version, without its body; none when deleted.
        std::optional<Note> theirs;
        Note copy;
        NoteText copy_text;
        // When the conflict was met: the copy's name keeps it.
        QDateTime time;
    };
    class Worker;
    struct InFlight {
        quint64 job = 0;
        // The edits the written text holds.
        quint64 edits = 0;
        // Written to the copy of a conflict not told yet.
        bool to_copy = false;
        QDateTime time;
        std::future<Written> written;
    };
    // What a background flag write or restore found: the change (for a
    // restore, was_set is unused and `tags_before` holds the tags it
    // replaced), or why it failed.
    struct FlagWritten {
        std::optional<FlagChange> change;
        QString tags_before;
        std::exception_ptr failure;
    };
    // A flag handed to the background, until it is reported; `landed` once
    // a wait took it in before its report was due.
    struct FlagFlight {
        quint64 job = 0;
        // None for a revision restored rather than a flag turned over.
        std::optional<Flag> flag;
        // The opening of the note it was handed over in.
        quint64 opening = 0;
        std::future<FlagWritten> written;
        std::optional<FlagWritten> landed;
    };

    // Writes the fields' text to `note_id`, which is expected to hold
    // `expected`; when another writer changed or deleted it, to a new note
    // named `copy_title`, so nothing typed lives only in the editor.
    static Written _write_text(NoteRepository &store, qint64 note_id, const QString &title,
                               const QString &tags, const TextSlices &body,
                               const NoteText &expected, const QString &copy_title);
    // The timer's expiry: a long note goes to the background.
    void _autosave();
    // The text a write expects stored: _base, its body read first when unknown.
    const NoteText &_expected_text();
    // Where `fields` are written: the open note, or the copy of a conflict
    // met while it was written.
    Target _target(const Fields &fields);
    // Takes in what a write stored.
    void _take_in(const Written &written, quint64 edits, bool to_copy, const QDateTime &time);
    // Tells the conflict kept (_kept): the session then holds the other
    // version, or no note when it was deleted.
    void _tell_kept(bool refresh);
    // A conflict landed on the way to another note: its copy stays, unsaid.
    void _drop_kept();
    // Writes the fields in the background when long enough, else here.
    Outcome _save_now(bool refresh);
    // Writes `fields`, or the fields as they are now when null.
    Outcome _write(const Fields *fields, bool refresh);
    // Hands `fields` to the background when they are long enough and the
    // store can be written there; false when they are to be written here.
    bool _start_background_if_long(const Fields &fields);
    // Whether a write of a note with these fields goes to the background.
    bool _written_in_background(const Fields &fields);
    // The same for a write of `length` UTF-16 units.
    bool _written_in_background(qsizetype length);
    void _start_background(const Fields &fields);
    // The background write `job` has ended.
    void _background_done(quint64 job);
    // The background flag `job` has ended: reported, as are those before it.
    void _flag_done(quint64 job);
    // Restarts the autosave of edits whose delay ended during a background write.
    void _resume_deferred_save();
    // Waits for the write under way, if any, and takes in what it stored;
    // waits for every flag under way as well, keeping them to report.
    std::optional<Written> _settle();
    // The same for the autosave alone.
    std::optional<Written> _settle_save();
    // Waits for every flag under way, keeping what each found to report.
    void _settle_flags();
    // Runs `work` on the background thread, then `done` here from the event
    // loop, unless the session is gone by then.
    template <typename Work, typename Done> void _post(Work work, Done done);
    // Queues `work`, which returns a FlagWritten, behind every write handed
    // over: a flag turned over, or with no `flag` a revision restored.
    template <typename Work> void _hand_over_flag(std::optional<Flag> flag, Work work);

    StoreAccess _store;
    FieldReader _fields;
    Clock _clock;
    QTimer *_save_timer = nullptr;
    QTimer *_max_wait_timer = nullptr;
    std::optional<qint64> _note_id;
    bool _loading = false;
    // Edits made to the open note, and how many of them the store holds: an
    // edit during a background write stays pending after it.
    quint64 _edits = 0;
    quint64 _stored_edits = 0;
    bool _title_edited = false;
    qsizetype _background_from = BACKGROUND_SAVE_FROM;
    QThread *_thread = nullptr;
    Worker *_worker = nullptr;
    std::optional<InFlight> _in_flight;
    // Flags handed over, oldest first: reported in that order.
    std::deque<FlagFlight> _flags;
    quint64 _jobs = 0;
    // Counts the notes opened, so that a flag's report knows whether the
    // note it turned over was opened again meanwhile.
    quint64 _openings = 0;
    // The autosave fell due during a background write.
    bool _save_when_written = false;
    // The note's text as this session last read or wrote it: a save expects
    // it still stored. Its body shares the editor's slices where they held
    // just that text.
    NoteText _base;
    // False after a conflict until the other writer's body, which the
    // fields are reloaded with, is read: only its head was.
    bool _base_body_known = true;
    std::optional<KeptCopy> _kept;
    QString _last_error;
    QString _last_reason;
};
