// Pinning, archiving, deletion and the list of all tags.

#include "store/database.h"

#include "common/text.h"
#include "store/statement.h"

#include <QSet>

#include <algorithm>

using namespace store_detail;

Note NoteRepository::set_pinned(qint64 note_id, bool pinned)
{
    sqlite3 *db = _require_writable();
    WriteScope scope(db);
    Statement write(*_statements, db, "UPDATE notes SET pinned = ?, updated_at = ? WHERE id = ?");
    write.bind_all(pinned ? 1 : 0, _stamp(), note_id).write();
    scope.commit();
    return get(note_id);
}

Note NoteRepository::set_archived(qint64 note_id, bool archived)
{
    sqlite3 *db = _require_writable();
    WriteScope scope(db);
    Statement write(*_statements, db,
                    "UPDATE notes SET archived = ?, pinned = CASE WHEN ? THEN 0 ELSE pinned END, "
                    "updated_at = ? WHERE id = ?");
    const int flag = archived ? 1 : 0;
    write.bind_all(flag, flag, _stamp(), note_id).write();
    scope.commit();
    return get(note_id);
}

void NoteRepository::delete_note(qint64 note_id)
{
    sqlite3 *db = _require_writable();
    WriteScope scope(db);
    Statement write(*_statements, db, "DELETE FROM notes WHERE id = ?");
    write.bind(1, note_id).write();
    scope.commit();
}

QStringList NoteRepository::tags()
{
    sqlite3 *db = _require_open();
    Statement select(*_statements, db, "SELECT tags FROM notes");
    QSet<QString> names;
    while (select.step())
        for (const QString &name : parse_tags(select.text(0)))
            names.insert(name);
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return text::compare_code_points(a, b) < 0;
    });
    return sorted;
}
