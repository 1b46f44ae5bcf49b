// Pinning, archiving, deletion and the list of all tags.

#include "store/database.h"

#include "common/text.h"
#include "store/statement.h"

#include <QSet>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>

using namespace store_detail;

// Writes the flag in its own transaction, then answers with get for the same id; an id with no row
// updates nothing.
Note NoteRepository::set_pinned(qint64 note_id, bool pinned)
{
    _write_pinned(note_id, pinned);
    return get(note_id);
}

// The same write as set_pinned, answered with get_head instead of the whole note.
NoteRepository::NoteHead NoteRepository::set_pinned_head(qint64 note_id, bool pinned)
{
    _write_pinned(note_id, pinned);
    return get_head(note_id);
}

Note NoteRepository::set_archived(qint64 note_id, bool archived)
{
    _write_archived(note_id, archived);
    return get(note_id);
}

NoteRepository::NoteHead NoteRepository::set_archived_head(qint64 note_id, bool archived)
{
    _write_archived(note_id, archived);
    return get_head(note_id);
}

// A pin change stamps updated_at too, but notes_au fires only on title, tags or body, so the
// full-text index is left alone.
void NoteRepository::_write_pinned(qint64 note_id, bool pinned)
{
    sqlite3 *db = _require_writable();
    WriteScope scope(db, _rollback_failure);
    Statement write(*_statements, db, "UPDATE notes SET pinned = ?, updated_at = ? WHERE id = ?");
    write.bind_all(pinned ? 1 : 0, _stamp(), note_id).write();
    scope.commit();
}

void NoteRepository::_write_archived(qint64 note_id, bool archived)
{
    sqlite3 *db = _require_writable();
    WriteScope scope(db, _rollback_failure);
    // Archiving clears pinned in the same statement, while unarchiving keeps pinned as it was; the
    // flag is bound twice, once for each placeholder.
    Statement write(*_statements, db,
                    "UPDATE notes SET archived = ?, pinned = CASE WHEN ? THEN 0 ELSE pinned END, "
                    "updated_at = ? WHERE id = ?");
    const int flag = archived ? 1 : 0;
    write.bind_all(flag, flag, _stamp(), note_id).write();
    scope.commit();
}

void NoteRepository::delete_note(qint64 note_id)
{
    sqlite3 *db = _require_writable();
    WriteScope scope(db, _rollback_failure);
    // Deleting the row fires notes_ad, which takes the note out of the full-text index in the same
    // transaction.
    Statement write(*_statements, db, "DELETE FROM notes WHERE id = ?");
    write.bind(1, note_id).write();
    scope.commit();
}

QStringList NoteRepository::tags()
{
    sqlite3 *db = _require_open();
    // Each distinct tag text once, read from the tag index alone: far fewer
    // rows than notes, and no page that holds a body.
    Statement select(*_statements, db, "SELECT DISTINCT tags FROM notes WHERE tags != ''");
    // Stored tag texts are names joined by ", ", and ", " only ever separates
    // names, so splitting there first changes no name; each distinct piece is
    // then parsed once.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const
        {
            return std::hash<std::string_view>{}(s);
        }
    };
    // Raw piece bytes already parsed; the transparent hash and equal_to<> let find take a
    // string_view without building a string.
    std::unordered_set<std::string, Hash, std::equal_to<>> pieces;
    QSet<QString> names;
    // parse_tags decides what a name is, and the set drops repeats across pieces and notes.
    const auto add = [&names](const QString &text) {
        for (const QString &name : parse_tags(text))
            names.insert(name);
    };
    static constexpr std::string_view SEPARATOR = ", ", BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    while (select.step()) {
        const std::string_view text = select.bytes(0);
        // Runs while start equals size, so an empty last piece is seen and skipped: "a, b" yields
        // "a" at 0 and "b" at 3, then start becomes 6 and the loop ends.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find(SEPARATOR, start), text.size());
            const std::string_view piece = text.substr(start, end - start);
            if (piece.starts_with(BYTE_ORDER_MARK)) {
                // Reading a whole text drops a leading U+FEFF, a piece keeps it.
                QString decoded = QString::fromUtf8(piece.data(), qsizetype(piece.size()));
                // At the text's start the dropped mark matches reading the whole text, and later
                // pieces get it back.
                if (start > 0)
                    decoded.prepend(QChar(0xfeff));
                add(decoded);
            } else if (!piece.empty() && pieces.find(piece) == pieces.end()) {
                pieces.emplace(piece);
                add(QString::fromUtf8(piece.data(), qsizetype(piece.size())));
            }
            start = end + SEPARATOR.size();
        }
    }
    // The hash set has no order, so names are sorted by code point, which gives the same list each
    // time whatever the locale.
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return text::compare_code_points(a, b) < 0;
    });
    return sorted;
}
