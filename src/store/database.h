#pragma once

// The note store: one SQLite file, one connection, no GUI dependency.
// Every failure is a typed error from common/errors.h: NotFoundError,
// InvalidValueError, DatabaseError (with SQLite's message) or FileSystemError.
// Every writing operation commits before it returns; reading ones open no
// transaction. A write that fails is rolled back before the error is raised.
// No write goes to a file that is no longer the one opened: once the path
// names another file or none (deleted, moved or replaced), or the file was
// overwritten in place, writes fail.

#include "common/fileops.h"
#include "common/textslices.h"
#include "store/listrow.h"
#include "store/note.h"
#include "store/tags.h"
#include "store/version.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace store_detail {
class CheckpointThread;
class StatementCache;
class WordFrequencies;
struct FileEvidence;
struct FileLook;
} // namespace store_detail

// A note's title, tag text and body as a writer last read or wrote them. The
// body may share the slices an editor keeps of it.
struct NoteText {
    QString title;
    QString tags;
    TextSlices body;
    bool operator==(const NoteText &) const = default;
};

class NoteRepository {
public:
    // The current time as a UTC date and time; replaceable for tests.
    using Clock = std::function<QDateTime()>;

    // ReadWrite opens (creating when missing) the file and brings its schema
    // to the version this program writes; a file made by a newer version is
    // only read. ReadOnly reads an existing file and changes nothing, also
    // where no lock can be taken (a read-only folder or mount). Opened is a
    // further connection to an existing file that a ReadWrite store already
    // brought up to date: it changes no schema and checks, rebuilds or
    // upgrades nothing, so it can be opened on another thread at any time.
    enum class Access { ReadWrite, ReadOnly, Opened };
    // Shared keeps SQLite's own lock on the connection, which lets two
    // threads use the store at once (a backup on another thread while the
    // window reads). OneAtATime opens it without that lock, which a long read
    // takes for every row: one thread at a time uses the store, and one that
    // hands it to another waits for it first. sqlite3_interrupt takes no
    // lock and may come from any thread while the connection is open.
    enum class Threads { Shared, OneAtATime };

    // Opens the database file. The folder must exist. Throws DatabaseError.
    explicit NoteRepository(const QString &path, Access access = Access::ReadWrite,
                            Threads threads = Threads::Shared);
    ~NoteRepository();
    NoteRepository(const NoteRepository &) = delete;
    NoteRepository &operator=(const NoteRepository &) = delete;

    // The path given to the constructor, unchanged.
    QString path() const { return _path; }
    // The open connection, or null after close(). Only the store uses it.
    sqlite3 *connection() const { return _connection; }
    // The file opened, as it was identified at opening: a further connection
    // opened by path reads the same library only when it opened this file.
    std::optional<fileops::FileIdentity> file_identity() const { return _identity; }
    // Whether every change will fail: the file or its folder refuses writes,
    // the store was opened ReadOnly, or a newer version made the file.
    bool read_only() const;
    // Whether the file's schema version is above the one this program knows:
    // it is only read, never migrated or written.
    bool made_by_newer_version() const { return _newer_version; }
    // Whether the file opened is no longer the one the path names (moved,
    // deleted, another file put in its place) or was overwritten in place
    // by something other than SQLite. Once true, it stays true.
    bool replaced() const;
    // Writes the library as this connection sees it to destination (a new
    // file), for a file that was replaced under it. Returns the integrity
    // check's first problem, or an empty text when the copy is sound.
    // Throws DatabaseError when no copy could be written.
    QString write_recovery_copy(const QString &destination);

    // Creation and lookup.
    Note create(const QString &title = DEFAULT_NOTE_TITLE);
    Note get(qint64 note_id);
    // A note without its body, which is left empty, and the body's size in
    // UTF-8 bytes, read without reading the body: for deciding how to open a
    // note that may be long. Throws NotFoundError as get does.
    struct NoteHead {
        Note note;
        qint64 body_bytes = 0;
    };
    NoteHead get_head(qint64 note_id);
    // The note a link with this text opens: trimmed, ASCII case ignored, most
    // recently updated first. Archived notes count.
    std::optional<Note> find_by_title(const QString &title);
    // The id of the note find_by_title finds, reading none of its texts.
    std::optional<qint64> find_id_by_title(const QString &title);
    // Whether a note other than `note_id` has this title, ASCII case ignored:
    // only then can a write of the note change which note a link opens.
    bool title_shared(qint64 note_id, const QString &title);
    // Notes whose body links to the note, most recently updated first.
    QList<Note> backlinks(qint64 note_id, bool include_archived = false);
    // The ids of backlinks() in its order, reading no note's texts beyond
    // searching its body: cheap to count, the notes read as they are shown.
    QList<qint64> backlink_ids(qint64 note_id, bool include_archived = false);
    // The same, or no value when a body it would search is longer than
    // `longest_body` bytes: that body is not read, so that the caller can
    // search beside its thread instead.
    std::optional<QList<qint64>> backlink_ids_within(qint64 note_id, bool include_archived,
                                                     qint64 longest_body);
    // The notes of a view ("all", "pinned", "archived") in a sort order
    // ("modified", "newest"), pinned first, filtered by the query's terms.
    QList<Note> list(const QString &query = QString(), const QString &view = QStringLiteral("all"),
                     const QString &sort_by = QStringLiteral("modified"),
                     bool search_archived = false);
    // The rows of `list` with the same arguments, in its order, reading of
    // each body only its start; at most `limit` rows when it is not negative.
    QList<NoteListRow> list_rows(const QString &query = QString(),
                                 const QString &view = QStringLiteral("all"),
                                 const QString &sort_by = QStringLiteral("modified"),
                                 bool search_archived = false, int limit = -1);
    // Hands each row of list_rows to `take` as it is read, holding none of them.
    void for_each_list_row(const QString &query, const QString &view, const QString &sort_by,
                           bool search_archived, int limit,
                           const std::function<void(const NoteListRow &)> &take);
    // The places of `list` with the same arguments, in its order, after
    // `after` (from the start without it); at most `limit` when not negative.
    // Reads no row's texts: a page of a long list costs the same at any length.
    // A search takes the notes it finds from `matches` when given (what
    // search_matches returned for the query) instead of searching again.
    QList<NoteListPlace> list_places(const QString &query, const QString &view,
                                     const QString &sort_by, bool search_archived,
                                     const std::optional<NoteListPlace> &after, int limit,
                                     const std::vector<qint64> *matches = nullptr);
    // Hands `take` each place list_places gives with the same arguments, as
    // it is read: id, pinned flag and the sort column's UTF-8 bytes (valid
    // during the call). Reads no row's texts and keeps no place.
    void for_each_list_place(
        const QString &query, const QString &view, const QString &sort_by, bool search_archived,
        const std::optional<NoteListPlace> &after, int limit, const std::vector<qint64> *matches,
        const std::function<void(qint64 id, int pinned, std::string_view sort_key)> &take);
    // The ids of the notes the search terms of `query` find, ascending, for
    // list_places to take its pages from. No value for a query without a
    // search term, nor for one that finds most notes of a large library,
    // whose pages cost less found note by note.
    // With `whole`, a search that finds most notes gives them all too: for
    // reading the rest of a list whose first page is read.
    std::optional<std::vector<qint64>> search_matches(const QString &query, bool whole = false);
    // The highest note id in use, 0 in an empty library: how many notes the
    // library has held, read without counting them.
    qint64 highest_note_id();
    // The rows of the notes at these places of a list in order `sort_by`
    // (as list_places gave them), as list_rows reads them, in no particular
    // order; ids of no note are left out. A place still current costs a look
    // in the list index, whatever the size of its body.
    QList<NoteListRow> list_rows_of(const QList<NoteListPlace> &places, const QString &sort_by);
    // Whether the indexes that make listing a large library fast exist. A
    // library of many notes opened without them (made by an older version)
    // lists correctly but slowly until create_list_indexes has run.
    bool list_indexes_ready();
    // Whether the narrower indexes of the list's places exist too: without
    // them a long list's places are read from the wider ones, several times
    // the pages. create_list_indexes makes whichever are missing.
    bool list_indexes_complete();
    // Adds the list indexes to the library at `path` (opened before, as
    // Opened) through a connection of its own, on another thread while this
    // store is in use. Each index is made in one statement, which gives way to
    // every write of this process's other connections: it is undone and made
    // again once writes have paused. Returns true once all exist, false when
    // `stopped` (asked while it works) said to stop. Throws DatabaseError.
    static bool create_list_indexes(const QString &path, const std::function<bool()> &stopped = {});
    // The number of notes above which opening leaves the list indexes to
    // create_list_indexes (tests change it). Returns the limit it replaces.
    static qint64 set_list_indexes_at_open_limit(qint64 notes);
    // How long writes must pause before an index they interrupted is made
    // again (tests shorten it). Returns the value it replaces.
    static int set_list_index_quiet_ms(int ms);
    // Reports how far a long task is: `done` of `total` parts.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    // Whether the full-text index has the form that makes a search for a
    // word's first letter or two fast. A library made by an older version
    // searches correctly but slowly until upgrade_full_text_index has run
    // (done at opening for one of few notes).
    bool full_text_index_ready();
    // Makes the full-text index of the library at `path` anew in that form,
    // in one transaction, through a connection of its own: may run on another
    // thread while this store is idle. A failure leaves the old index, and
    // search working on it. Throws DatabaseError.
    static void upgrade_full_text_index(const QString &path, const Progress &progress = {});
    // The number of notes above which opening a library made by an older
    // version leaves its full-text upgrade to the caller (tests change it).
    // Returns the limit it replaces.
    static qint64 set_full_text_upgrade_at_open_limit(qint64 notes);
    // Makes the full-text index anew in that form while the library is in
    // use, one short transaction per call, on a store opened for it (Opened,
    // usually on another thread): the old index answers every search until
    // the new one takes its place, within one call; later calls clear the
    // old one away. What a call committed stays done, so work cut short by a
    // close or a crash goes on where it stopped. Notes written meanwhile are
    // indexed as written. Returns whether more calls are needed; reports how
    // far the new index is (done equals total once it is in place). Throws
    // DatabaseError.
    bool upgrade_full_text_index_slice(const Progress &progress = {});
    // Whether upgrade_full_text_index_slice has work to do: the index is not
    // of the current form yet, or the old one is still to be cleared away.
    bool full_text_upgrade_pending();
    // The most notes one slice indexes (tests make it small). Returns the
    // number it replaces.
    static qint64 set_full_text_upgrade_slice_notes(qint64 notes);
    // Whether the query holds a search term: without one, `list` lists the
    // whole view.
    static bool has_search_terms(const QString &query);
    // What changed among the notes since the last call: the ids of the notes
    // this connection inserted, updated or deleted, unless another connection
    // committed meanwhile, which leaves what changed unknown. The first call
    // starts the record and reports everything as unknown.
    struct NoteChanges {
        bool unknown = true;
        std::vector<qint64> ids;
    };
    NoteChanges take_note_changes();
    // Tells this store apart from every other opened by the process, also
    // one opened later at the same address.
    quint64 serial() const { return _serial; }
    // Moves on with every row this connection writes and every commit of
    // another connection: while two marks are equal, every read gives what
    // it gave.
    struct WriteMark {
        qint64 own = 0;
        qint64 others = 0;
        bool operator==(const WriteMark &) const = default;
    };
    WriteMark write_mark();
    // The row of one note when `list` with these arguments holds it.
    // `known`: the note as last read or written, whose flags and update time
    // find its row in the list index without reading past its body; when
    // they are no longer the stored ones, the row is found as without.
    std::optional<NoteListRow> list_row(qint64 note_id, const QString &query, const QString &view,
                                        const QString &sort_by, bool search_archived,
                                        const Note *known = nullptr);

    // Content and revisions. Check, revision and write are one transaction.
    // With `expected`, a note whose stored title, tags or body differ from it
    // (changed elsewhere since the caller read or wrote it, whatever its time
    // stamps say) is not overwritten: ConflictError.
    // A `body` handed over that nobody else holds is let go during the write.
    Note update(qint64 note_id, const QString &title, const QString &tags, QString body,
                const std::optional<NoteText> &expected = std::nullopt);
    // A new note holding this text, normalised as update normalises it.
    Note create_with(const QString &title, const QString &tags, const QString &body);
    QList<NoteRevision> revisions(qint64 note_id);
    // The size in UTF-8 bytes of the longest body among the note's
    // revisions, 0 without any, read without reading them.
    qint64 longest_revision_bytes(qint64 note_id);
    std::optional<NoteRevision> checkpoint(qint64 note_id,
                                           const QString &reason = QStringLiteral("manual"));
    Note restore_revision(qint64 revision_id);

    // Flags, deletion and the tag list.
    Note set_pinned(qint64 note_id, bool pinned);
    Note set_archived(qint64 note_id, bool archived);
    // The same two, handing back the note as get_head reads it: a long body
    // is not read back for flags the caller wants to show.
    NoteHead set_pinned_head(qint64 note_id, bool pinned);
    NoteHead set_archived_head(qint64 note_id, bool archived);
    void delete_note(qint64 note_id);
    // Every tag name of every note, each once, in code-point order.
    QStringList tags();
    // Each tag name of tags() with the number of notes that carry it, in no
    // particular order.
    QList<std::pair<QString, qint64>> tag_counts();

    // Writes a copy of the whole database to destination (creating its folders)
    // and checks its integrity. Returns destination. With `progress`, the
    // copy goes a part at a time and reports the pages copied, then a total
    // of 0 while the copy is checked; it may then run on another thread
    // while this store is used only for reading.
    QString backup_to(const QString &destination, const Progress &progress = {});
    // Closes the connection; later operations fail with DatabaseError. A
    // replaced file gets nothing written into it: its write-ahead log and
    // index were renamed aside (name + ".orphan") when the replacement was
    // found, so that SQLite never replays them into the file now there.
    void close();
    // From now on the checkpoints that copy the write-ahead log into the
    // file run on a thread of this store's own, through a connection of its
    // own opened now, instead of in the commit that filled the log: in a
    // large library one takes up to a second, which a store used on the GUI
    // thread must not wait for. close() waits for one under way. Nothing for
    // a store that takes no writes.
    void checkpoint_in_background();
    // Whether a background checkpoint is asked for or running.
    bool checkpointing() const;
    // Returns once no background checkpoint is asked for or running.
    void wait_for_checkpoint() const;
    // While one exists, no background checkpoint of any store starts: those
    // asked for wait (tests).
    class CheckpointHold {
    public:
        CheckpointHold();
        ~CheckpointHold();
        CheckpointHold(const CheckpointHold &) = delete;
        CheckpointHold &operator=(const CheckpointHold &) = delete;
    };
    // The companion files renamed aside since the file was found replaced.
    const QStringList &orphaned_companions() const { return _orphaned; }
    // A log left by another database beside the file, and its index, which
    // the opening renamed aside (name + ".stray") instead of replaying them.
    const QStringList &foreign_log_aside() const { return _foreign_log_aside; }

    // The current time stamp from the system clock: YYYY-MM-DDTHH:MM:SS+00:00.
    static QString _now();
    // The time stamp form of a date and time (whole seconds, UTC).
    static QString _time_stamp(const QDateTime &time);
    // Replaces the clock used for stamps and revision ages (tests only).
    void set_clock(Clock clock);

private:
    QString _stamp() const;
    // The writes of set_pinned and set_archived, which then read the note back.
    void _write_pinned(qint64 note_id, bool pinned);
    void _write_archived(qint64 note_id, bool archived);
    // backlinks() into `notes` and their ids into `ids`, either may be null.
    // False, with nothing found, when a body to search is longer than
    // `longest_body` bytes (only when `notes` is null).
    bool _find_backlinks(qint64 note_id, bool include_archived, QList<qint64> *ids,
                         QList<Note> *notes,
                         qint64 longest_body = std::numeric_limits<qint64>::max());
    // Inserts a note holding exactly these texts.
    Note _insert_note(const QString &title, const QString &tags, const QString &body);
    // These three run inside the caller's WriteScope.
    // A note as stored, its body in the UTF-8 form SQLite keeps: half the
    // size of a text, and compared and copied where it lies.
    struct StoredNote {
        Note head; // without its body
        QByteArray body;
        Note whole() const;
    };
    StoredNote _read_stored(sqlite3 *db, qint64 note_id);
    void _periodic_checkpoint(const StoredNote &note);
    // The id of the revision taken, none when the newest one holds this text.
    std::optional<qint64> _checkpoint_in(sqlite3 *db, const StoredNote &note,
                                         const QString &reason);
    // `current` is the note as stored now, when the caller has just read it;
    // `tags` is already normalised.
    Note _update_in(sqlite3 *db, qint64 note_id, const QString &title, const QString &tags,
                    QString body, const std::optional<NoteText> &expected,
                    std::optional<StoredNote> current);
    // Changes when another connection commits (SQLite's data_version).
    qint64 _read_data_version(sqlite3 *db) const;
    void _open(Access access);
    // Opens the connection; for ReadOnly in a folder that cannot hold the
    // index of a write-ahead log, opens the file as unchanging.
    void _connect(Access access);
    // Rebuilds the full-text index when it is missing rows or does not answer.
    void _check_full_text_index();
    // Takes the first look at the file, against which every later look is
    // judged, and installs _on_commit.
    void _watch_file();
    // The log index's header (see wal_index_mark), empty without a log.
    QByteArray _log_index_mark() const;
    // The file's size and a few of its pages; no value when they cannot be read.
    std::optional<store_detail::FileEvidence> _read_evidence() const;
    // Whether another connection holds the log's checkpoint lock right now.
    bool _checkpoint_running() const;
    // The file as it is now becomes the look: after opening, after a commit
    // or checkpoint of this process. Called with the looks' lock held.
    void _take_look() const;
    // Judges what the file holds now against the look, which it then brings
    // up to date; false on positive evidence that another program wrote the
    // file or another connection of this process found it replaced. Called
    // with the looks' lock held.
    bool _judge_file() const;
    // Once, at the first positive evidence: no write, no checkpoint at close,
    // and the log and its index set aside, so that no later crash replays
    // them into the file now at the path.
    void _found_replaced() const;
    void _set_companions_aside() const;
    static int _on_commit(void *repository, sqlite3 *db, const char *name, int frames);
    // Copies the log into the file once it is judged still ours, then looks
    // at the file again. Called on the thread that uses this store.
    void _checkpoint_log();
    friend class store_detail::CheckpointThread;
    // Upgrades the full-text index of a library of few notes.
    void _upgrade_full_text_index_at_open();
    // The indexes list_rows reads its rows from; created when missing.
    void _create_list_indexes();
    // The index of the places of a list in order `sort_by`; null when the
    // library lacks it.
    const char *_places_index(const QString &sort_by);
    sqlite3 *_require_open() const;
    // The connection, once the path still names the file that was opened.
    sqlite3 *_require_writable() const;

    QString _path;
    Threads _threads;
    sqlite3 *_connection = nullptr;
    // The file SQLite opened and its identity then.
    QString _file;
    std::optional<fileops::FileIdentity> _identity;
    // What the file held at the last look that found nothing amiss, shared
    // with this process's other connections to the file.
    std::shared_ptr<store_detail::FileLook> _look;
    // The pages read as evidence besides the first and the last.
    qint64 _notes_root = 0;
    qint64 _page_size = 0;
    // Whether the connection keeps a write-ahead log: only then is there a
    // log index to read.
    bool _in_wal = false;
    mutable bool _replaced = false;
    bool _newer_version = false;
    bool _writes_refused = false;
    // The write-ahead log and its index as this connection uses them.
    std::optional<fileops::FileIdentity> _wal_identity;
    std::optional<fileops::FileIdentity> _shm_identity;
    mutable QStringList _orphaned;
    QStringList _foreign_log_aside;
    std::unique_ptr<store_detail::StatementCache> _statements;
    // The backlink search's estimates of its title words, kept between searches.
    std::unique_ptr<store_detail::WordFrequencies> _word_frequencies;
    // Why a rollback failed; while set, the connection takes no more writes.
    QString _rollback_failure;
    Clock _clock;
    quint64 _serial;
    // Once checkpoints run in the background.
    std::unique_ptr<store_detail::CheckpointThread> _checkpoint_thread;
    // The data_version of the last take_note_changes, once it started the record.
    std::optional<qint64> _changes_version;
    // The places indexes found on this connection, not looked for again:
    // nothing here drops one. One not found yet is looked for at each read,
    // since the background build makes it through a connection of its own.
    bool _places_modified_seen = false;
    bool _places_newest_seen = false;
};
