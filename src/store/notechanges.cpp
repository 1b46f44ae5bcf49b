// The record of the notes this connection changed, for a caller that keeps
// a list of notes and brings it up to date instead of reading it again.

#include "store/database.h"

#include "store/statement.h"

#include <sqlite3.h>

using namespace store_detail;

namespace {

// Temporary objects live with the connection alone: they record only its own
// writes, whatever statement made them, and leave the file untouched.
constexpr const char *WATCH_NOTES =
    "CREATE TEMP TABLE IF NOT EXISTS changed_notes (id INTEGER PRIMARY KEY);\n"
    "CREATE TEMP TRIGGER IF NOT EXISTS changed_notes_insert AFTER INSERT ON main.notes BEGIN\n"
    "INSERT OR IGNORE INTO changed_notes VALUES (new.id);\n"
    "END;\n"
    "CREATE TEMP TRIGGER IF NOT EXISTS changed_notes_update AFTER UPDATE ON main.notes BEGIN\n"
    "INSERT OR IGNORE INTO changed_notes VALUES (old.id);\n"
    "INSERT OR IGNORE INTO changed_notes VALUES (new.id);\n"
    "END;\n"
    "CREATE TEMP TRIGGER IF NOT EXISTS changed_notes_delete AFTER DELETE ON main.notes BEGIN\n"
    "INSERT OR IGNORE INTO changed_notes VALUES (old.id);\n"
    "END;";

} // namespace

NoteRepository::WriteMark NoteRepository::write_mark()
{
    sqlite3 *db = _require_open();
    return {sqlite3_total_changes64(db), _read_data_version(db)};
}

NoteRepository::NoteChanges NoteRepository::take_note_changes()
{
    sqlite3 *db = _require_open();
    NoteChanges changes;
    if (!_changes_version) {
        execute(db, WATCH_NOTES);
    } else {
        Statement read(*_statements, db, "SELECT id FROM temp.changed_notes");
        while (read.step())
            changes.ids.push_back(read.integer(0));
    }
    Statement clear(*_statements, db, "DELETE FROM temp.changed_notes");
    clear.write();
    const qint64 version = _read_data_version(db);
    changes.unknown = !_changes_version || *_changes_version != version;
    _changes_version = version;
    return changes;
}
