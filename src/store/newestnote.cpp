/*
 * Reads the highest unarchived note id through a statement cache built for this one call on the
 * repository's connection.
 */
#include "store/newestnote.h"

#include "common/errors.h"
#include "store/database.h"
#include "store/statement.h"

using namespace store_detail;

std::optional<qint64> newest_active_note_id(NoteRepository &store)
{
    sqlite3 *db = store.connection();
    // A closed repository hands back no connection, and nothing is prepared then.
    if (!db)
        throw DatabaseError(QStringLiteral("Cannot operate on a closed database."));
    StatementCache statements(db);
    Statement select(statements, db,
                     "SELECT id FROM notes WHERE archived = 0 ORDER BY id DESC LIMIT 1");
    if (!select.step())
        return std::nullopt;
    return select.integer(0);
}
