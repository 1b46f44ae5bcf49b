// Content updates and the revision history.

#include "store/database.h"

#include "common/errors.h"
#include "common/text.h"
#include "store/statement.h"
#include "store/timestamp.h"

#include <sqlite3.h>

#include <algorithm>

using namespace store_detail;

namespace {

constexpr qint64 CHECKPOINT_INTERVAL_MS = 300 * 1000;
constexpr int REVISIONS_KEPT = 50;

// A title as the store keeps it: trimmed, and never empty.
QString normalised_title(const QString &title)
{
    const QString trimmed = text::trim(title);
    return trimmed.isEmpty() ? QString(DEFAULT_NOTE_TITLE) : trimmed;
}

ConflictError changed_elsewhere(qint64 note_id)
{
    return ConflictError(
        QStringLiteral("Note %1 was changed elsewhere since it was opened").arg(note_id));
}

// The stored size in UTF-8 of a sliced text, or none where it cannot be
// told without joining the slices (a surrogate pair split between two).
std::optional<qsizetype> exact_utf8_length(const TextSlices &body)
{
    qsizetype total = 0;
    for (const QString &slice : body.slices()) {
        const std::optional<qsizetype> bytes = text::exact_utf8_length(slice);
        if (!bytes)
            return std::nullopt;
        total += *bytes;
    }
    return total;
}

// Whether the note whose head is `stored` certainly holds other text than
// this: another title or tags, or a body of another size.
bool head_differs(const NoteRepository::NoteHead &stored, const QString &title, const QString &tags,
                  std::optional<qsizetype> body_bytes)
{
    if (stored.note.title() != title || stored.note.tags() != tags)
        return true;
    return body_bytes && *body_bytes != stored.body_bytes;
}

} // namespace

Note NoteRepository::update(qint64 note_id, const QString &title, const QString &tags, QString body,
                            const std::optional<NoteText> &expected)
{
    // Checked before the comparison too: "nothing to save" from a file that is
    // gone would read as saved.
    sqlite3 *db = _require_writable();
    // Taken before the read: a commit of another connection after it shows
    // as a new value once the write lock is held.
    const qint64 version = _read_data_version(db);
    // Normalised once: for a great many tags that is most of a save's work.
    const QString new_tags = format_tags(tags);
    // Most changes made elsewhere show in the stored title, tags or body
    // size: a long body is then not read only to be found changed.
    if (expected) {
        const NoteHead head = get_head(note_id);
        if (head_differs(head, expected->title, expected->tags,
                         exact_utf8_length(expected->body)) &&
            head_differs(head, normalised_title(title), new_tags, text::exact_utf8_length(body)))
            throw changed_elsewhere(note_id);
    }
    // Text already stored needs no write lock: a read-only library, or one
    // another program holds busy, still answers a save that changes nothing.
    StoredNote stored = _read_stored(db, note_id);
    if (stored.head.title() == normalised_title(title) && stored.head.tags() == new_tags &&
        TextSlices(body).equals_utf8(stored.body))
        return stored.whole();
    WriteScope scope(db, _rollback_failure);
    // A long body is read once per save: what was read above still stands
    // unless another connection committed since.
    std::optional<StoredNote> current;
    if (_read_data_version(db) == version)
        current = std::move(stored);
    stored = StoredNote();
    const Note note =
        _update_in(db, note_id, title, new_tags, std::move(body), expected, std::move(current));
    scope.commit();
    return note;
}

NoteRepository::StoredNote NoteRepository::_read_stored(sqlite3 *db, qint64 note_id)
{
    Statement select(*_statements, db, "SELECT * FROM notes WHERE id = ?");
    select.bind(1, note_id);
    if (!select.step())
        throw NotFoundError(QStringLiteral("Note %1 does not exist").arg(note_id));
    const std::string_view body = select.bytes(select.column("body"));
    return {select.note(QString()), QByteArray(body.data(), qsizetype(body.size()))};
}

Note NoteRepository::StoredNote::whole() const
{
    return Note(head.id(), head.title(), head.tags(), text::from_utf8(body), head.created_at(),
                head.updated_at(), head.pinned(), head.archived());
}

Note NoteRepository::_update_in(sqlite3 *db, qint64 note_id, const QString &title,
                                const QString &tags, QString body,
                                const std::optional<NoteText> &expected,
                                std::optional<StoredNote> current)
{
    StoredNote previous = current ? std::move(*current) : _read_stored(db, note_id);
    current.reset();
    const QString new_title = normalised_title(title);
    const QString &new_tags = tags;
    if (previous.head.title() == new_title && previous.head.tags() == new_tags &&
        TextSlices(body).equals_utf8(previous.body))
        return previous.whole();
    // Compared as text, not by stamp: another writer may change a note within
    // our last save's second, or without touching updated_at at all.
    if (expected &&
        (previous.head.title() != expected->title || previous.head.tags() != expected->tags ||
         !expected->body.equals_utf8(previous.body)))
        throw changed_elsewhere(note_id);

    _periodic_checkpoint(previous);
    // The old body is not needed past here, and SQLite holds several copies
    // of the new one while its index follows the write: a long note's old
    // text would only add to that peak.
    const QString created_at = previous.head.created_at();
    const int pinned = previous.head.pinned();
    const int archived = previous.head.archived();
    const bool tags_kept = previous.head.tags() == new_tags;
    previous = StoredNote();

    // Text without lone surrogates reads back exactly as written: a long body
    // is not read again just to hand it back.
    const bool exact = !text::has_lone_surrogate(new_title) &&
                       !text::has_lone_surrogate(new_tags) && !text::has_lone_surrogate(body);
    // SQLite reads the new body from these bytes alone. A text handed over
    // that nobody else holds is let go meanwhile and made again from them
    // afterwards: a long note's save holds one copy of its text beside
    // SQLite's own, not two.
    const QByteArray body_utf8 = body.toUtf8();
    const bool remade = exact && body.isDetached();
    if (remade)
        body = QString();
    const QString stamp = _stamp();
    if (tags_kept) {
        // Tags left out when they stay: SQLite then leaves the tag index
        // alone, which for a note of a great many tags is most of the write.
        Statement write(*_statements, db,
                        "UPDATE notes SET title = ?, body = ?, updated_at = ? WHERE id = ?");
        write.bind_all(new_title, KeptUtf8{body_utf8}, stamp, note_id).write();
    } else {
        Statement write(
            *_statements, db,
            "UPDATE notes SET title = ?, tags = ?, body = ?, updated_at = ? WHERE id = ?");
        write.bind_all(new_title, new_tags, KeptUtf8{body_utf8}, stamp, note_id).write();
    }
    if (sqlite3_changes(db) == 0)
        throw NotFoundError(QStringLiteral("Note %1 does not exist").arg(note_id));
    if (exact)
        return Note(note_id, new_title, new_tags, remade ? text::from_utf8(body_utf8) : body,
                    created_at, stamp, pinned, archived);
    return get(note_id);
}

Note NoteRepository::create_with(const QString &title, const QString &tags, const QString &body)
{
    return _insert_note(normalised_title(title), format_tags(tags), body);
}

void NoteRepository::_periodic_checkpoint(const StoredNote &note)
{
    sqlite3 *db = _require_open();
    std::optional<QDateTime> newest;
    {
        Statement select(*_statements, db,
                         "SELECT created_at FROM note_revisions WHERE note_id = ? "
                         "ORDER BY created_at DESC, id DESC LIMIT 1");
        select.bind(1, note.head.id());
        if (!select.step()) {
            _checkpoint_in(db, note, QStringLiteral("first edit"));
            return;
        }
        newest = parse_time_stamp(select.text(0));
    }
    // An unreadable stamp counts as old; a negative age (clock set back) as young.
    if (!newest || newest->msecsTo(_clock()) >= CHECKPOINT_INTERVAL_MS)
        _checkpoint_in(db, note, QStringLiteral("autosave"));
}

std::optional<NoteRevision> NoteRepository::checkpoint(qint64 note_id, const QString &reason)
{
    sqlite3 *db = _require_writable();
    WriteScope scope(db, _rollback_failure);
    const std::optional<qint64> revision_id = _checkpoint_in(db, _read_stored(db, note_id), reason);
    scope.commit();
    if (!revision_id)
        return std::nullopt;
    Statement select(*_statements, db, "SELECT * FROM note_revisions WHERE id = ?");
    select.bind(1, *revision_id);
    if (!select.step())
        return std::nullopt;
    return select.revision();
}

std::optional<qint64> NoteRepository::_checkpoint_in(sqlite3 *db, const StoredNote &note,
                                                     const QString &reason)
{
    const qint64 note_id = note.head.id();
    {
        Statement newest(*_statements, db,
                         "SELECT title, tags, body FROM note_revisions WHERE note_id = ? "
                         "ORDER BY created_at DESC, id DESC LIMIT 1");
        newest.bind(1, note_id);
        if (newest.step() && newest.text(0) == note.head.title() &&
            newest.text(1) == note.head.tags() &&
            text::same_utf8_text(QByteArrayView(newest.bytes(2)), note.body))
            return std::nullopt;
    }

    Statement insert(*_statements, db,
                     "INSERT INTO note_revisions (note_id, title, tags, body, created_at, reason) "
                     "VALUES (?, ?, ?, ?, ?, ?)");
    insert
        .bind_all(note_id, note.head.title(), note.head.tags(), KeptUtf8{note.body}, _stamp(),
                  reason)
        .write();
    const qint64 revision_id = sqlite3_last_insert_rowid(db);
    Statement prune(*_statements, db,
                    "DELETE FROM note_revisions WHERE note_id = ? AND id NOT IN "
                    "(SELECT id FROM note_revisions WHERE note_id = ? "
                    "ORDER BY created_at DESC, id DESC LIMIT " +
                        std::to_string(REVISIONS_KEPT) + ")");
    prune.bind_all(note_id, note_id).write();
    return revision_id;
}

QList<NoteRevision> NoteRepository::revisions(qint64 note_id)
{
    sqlite3 *db = _require_open();
    Statement select(*_statements, db,
                     "SELECT * FROM note_revisions WHERE note_id = ? "
                     "ORDER BY created_at DESC, id DESC");
    select.bind(1, note_id);
    QList<NoteRevision> result;
    while (select.step())
        result.append(select.revision());
    return result;
}

qint64 NoteRepository::longest_revision_bytes(qint64 note_id)
{
    sqlite3 *db = _require_open();
    Statement select(*_statements, db, "SELECT id FROM note_revisions WHERE note_id = ?");
    select.bind(1, note_id);
    qint64 longest = 0;
    while (select.step())
        longest = std::max(longest, stored_bytes(db, "note_revisions", "body", select.integer(0)));
    return longest;
}

Note NoteRepository::restore_revision(qint64 revision_id)
{
    sqlite3 *db = _require_writable();
    WriteScope scope(db, _rollback_failure);
    qint64 note_id = 0;
    QString title, tags, body;
    {
        Statement select(*_statements, db, "SELECT * FROM note_revisions WHERE id = ?");
        select.bind(1, revision_id);
        if (!select.step())
            throw NotFoundError(QStringLiteral("Revision %1 does not exist").arg(revision_id));
        const NoteRevision revision = select.revision();
        note_id = revision.note_id();
        title = revision.title();
        tags = revision.tags();
        body = revision.body();
    }
    // The snapshot may prune the very revision being restored: its content is kept above.
    const StoredNote current = _read_stored(db, note_id);
    _checkpoint_in(db, current, QStringLiteral("before restore"));
    const Note note =
        _update_in(db, note_id, title, format_tags(tags), body, std::nullopt, current);
    scope.commit();
    return note;
}

qint64 NoteRepository::_read_data_version(sqlite3 *db) const
{
    Statement version(*_statements, db, "PRAGMA data_version");
    return version.step() ? version.integer(0) : 0;
}
