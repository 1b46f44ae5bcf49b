#pragma once

// The full-text table's form and the making of it anew. Internal to the store.

#include <QList>

#include <functional>
#include <string_view>

struct sqlite3;

namespace store_detail {

// Makes the full-text table in the form this program writes: an index of
// one- and two-character prefixes beside the terms, so that a search for a
// word's first letters reads those alone instead of merging every term that
// starts with them.
extern const char *const CREATE_FULL_TEXT_INDEX;
// The three triggers that keep the full-text table in step with the notes.
extern const char *const CREATE_FULL_TEXT_TRIGGERS;

// Replaces the triggers of an older library, which kept the full-text table
// in step on every change of a note, flags included; inside the caller's
// transaction.
void update_full_text_triggers(sqlite3 *db);

// The prefix lengths an FTS5 table's CREATE text asks for, as FTS5 reads its
// options: `prefix` in any case, quoted or not, lengths apart by spaces or
// commas, the option given once or more. Empty when it asks for none.
QList<int> full_text_prefix_lengths(std::string_view create_sql);

// Whether the connection's full-text table has the prefix index.
bool full_text_index_current(sqlite3 *db);

// Replaces the full-text table by one of the current form filled from the
// notes, inside the caller's transaction; the notes are only read. Calls
// `progress` with the notes indexed so far and their number after each part.
void make_full_text_index_anew(sqlite3 *db,
                               const std::function<void(qint64, qint64)> &progress = {});

// Whether an upgrade made while the library is in use has begun and not
// ended (its new table and triggers exist beside the old table).
bool full_text_upgrade_started(sqlite3 *db);
// Drops what such an upgrade made, inside the caller's transaction; the old
// table and triggers stay.
void discard_full_text_upgrade(sqlite3 *db);

// Up to this many notes, an older library's full-text index is made anew
// while it opens; above it the caller does it, saying so. Returns the limit
// it replaces.
qint64 full_text_upgrade_at_open_limit();
qint64 set_full_text_upgrade_at_open_limit(qint64 notes);

} // namespace store_detail
