#pragma once

// The two records the store hands out. Plain values: every field is fixed at
// construction, equality compares every field, and nothing links back to the
// database. Only NoteRepository builds them from its own result rows.

#include <QList>
#include <QString>

// The title of a note that has none of its own.
inline constexpr QLatin1String DEFAULT_NOTE_TITLE("Untitled");

class Note {
public:
    // An empty record (id 0), only so that Qt containers can hold notes.
    Note() = default;
    Note(qint64 id, QString title, QString tags, QString body, QString created_at,
         QString updated_at, int pinned, int archived)
        : _id(id), _title(std::move(title)), _tags(std::move(tags)), _body(std::move(body)),
          _created_at(std::move(created_at)), _updated_at(std::move(updated_at)), _pinned(pinned),
          _archived(archived)
    {
    }

    qint64 id() const { return _id; }
    const QString &title() const { return _title; }
    // Tag text: lower-case names joined by ", " (see format_tags).
    const QString &tags() const { return _tags; }
    const QString &body() const { return _body; }
    const QString &created_at() const { return _created_at; }
    const QString &updated_at() const { return _updated_at; }
    // 0 or 1, as the database stores them.
    int pinned() const { return _pinned; }
    int archived() const { return _archived; }

    friend bool operator==(const Note &, const Note &) = default;

private:
    qint64 _id = 0;
    QString _title;
    QString _tags;
    QString _body;
    QString _created_at;
    QString _updated_at;
    int _pinned = 0;
    int _archived = 0;
};

// A snapshot of a note's content taken before a change.
class NoteRevision {
public:
    // An empty record (id 0), only so that Qt containers can hold revisions.
    NoteRevision() = default;
    NoteRevision(qint64 id, qint64 note_id, QString title, QString tags, QString body,
                 QString created_at, QString reason)
        : _id(id), _note_id(note_id), _title(std::move(title)), _tags(std::move(tags)),
          _body(std::move(body)), _created_at(std::move(created_at)), _reason(std::move(reason))
    {
    }

    qint64 id() const { return _id; }
    qint64 note_id() const { return _note_id; }
    const QString &title() const { return _title; }
    const QString &tags() const { return _tags; }
    const QString &body() const { return _body; }
    const QString &created_at() const { return _created_at; }
    // "first edit", "autosave", "before restore" or "manual".
    const QString &reason() const { return _reason; }

    friend bool operator==(const NoteRevision &, const NoteRevision &) = default;

private:
    qint64 _id = 0;
    qint64 _note_id = 0;
    QString _title;
    QString _tags;
    QString _body;
    QString _created_at;
    QString _reason;
};
