#pragma once

// NoteSession: the open note's session. Which note the editor fields belong
// to, whether they were edited since it was read or written, the autosave
// delay, and the save, which never overwrites a change another program made
// meanwhile: it keeps both texts instead. Owns no widget: the window hands it
// the fields' texts when it saves and shows what it reports.

#include "store/database.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

class NoteSession : public QObject {
    Q_OBJECT

public:
    // The autosave delay after the last edit.
    static constexpr int SAVE_DELAY_MS = 650;

    // The editor fields' texts, read when a save needs them.
    struct Fields {
        QString title;
        QString tags;
        QString body;
    };
    using FieldReader = std::function<Fields()>;
    // The store in use; it may be replaced while the session lives.
    using StoreAccess = std::function<NoteRepository &()>;
    // The local time that names a conflict copy; replaceable for tests.
    using Clock = std::function<QDateTime()>;

    NoteSession(StoreAccess store, FieldReader fields, QObject *parent = nullptr);

    // The open note, or none.
    std::optional<qint64> note_id() const { return _note_id; }
    // True while load fills the fields.
    bool loading() const { return _loading; }
    // Whether the fields were edited since the note was read or last written.
    bool edited() const { return _edited; }
    // The pending autosave; its expiry saves.
    QTimer *save_timer() const { return _save_timer; }
    // Why the last save failed.
    const QString &last_error() const { return _last_error; }

    // Opens a note: reads it (throwing, with nothing changed, when it cannot),
    // then has `fill` put it into the fields while loading() is true. No note
    // is open while they are filled, so a fill that fails saves nothing
    // under the wrong id.
    Note load(qint64 note_id, const std::function<void(const Note &)> &fill);
    // Leaves no note open; nothing is saved until the next load.
    void close() { _note_id.reset(); }
    // The fields changed: restarts the autosave delay. False (and nothing
    // done) while loading or with no note open.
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
    };
    // Writes the edited fields. `refresh` is handed back with `saved`: whether
    // the caller wants what shows the note brought up to date at once.
    Outcome save(bool refresh = true);

    // "Title (conflict 2026-12-14 21:05)": the name of a conflict copy.
    static QString conflict_title(const QString &title, const QDateTime &local_time);
    void set_clock(Clock clock) { _clock = std::move(clock); }

signals:
    void saved(const Note &note, bool refresh);
    void save_failed(const QString &error);
    // `note` is the other writer's version, now the open one; `copy` holds
    // what the fields held.
    void conflict_kept(const Note &note, const Note &copy, bool refresh);
    // The note was deleted elsewhere: no note is open now, and `copy` holds
    // what the fields held.
    void deleted_elsewhere(qint64 note_id, const Note &copy, bool refresh);

private:
    StoreAccess _store;
    FieldReader _fields;
    Clock _clock;
    QTimer *_save_timer = nullptr;
    std::optional<qint64> _note_id;
    bool _loading = false;
    bool _edited = false;
    bool _title_edited = false;
    // The note's text as this session last read or wrote it: a save expects
    // it still stored.
    NoteText _base;
    QString _last_error;
};
