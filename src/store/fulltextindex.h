#pragma once

// The full-text table's form and the making of it anew. Internal to the store.

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace store_detail {

// Makes the full-text table in the form this program writes: an index of
// one- and two-character prefixes beside the terms, so that a search for a
// word's first letters reads those alone instead of merging every term that
// starts with them.
extern const char *const CREATE_FULL_TEXT_INDEX;
// The three triggers that keep the full-text table, and the tag index beside
// it, in step with the notes.
const std::string &full_text_triggers();

// A note's tag text longer than this many characters is indexed apart from
// its title and body, in the tag index `notes_tags_fts`: a save that changes
// only the body then leaves the tags' share of the index alone, which for a
// note of a million tags is nearly all of it. A search finds such a note as
// if its tags were in the full-text table.
inline constexpr int LONG_TAG_TEXT = 16384;
// The tag text the full-text table holds for tag text `tags` (an SQL
// expression of it): empty where the tag index holds it.
std::string indexed_tags(const std::string &tags);

// Whether the library keeps long tag texts apart (else the full-text table
// holds every note's whole tag text, as versions before did).
bool tag_index_exists(sqlite3 *db);
// Makes the tag index and the triggers that keep it, in place of triggers
// that put every tag into the full-text table, inside the caller's
// transaction. With `move`, the notes of long tag text are then moved from
// the full-text table, which holds their whole tag text, into the tag index.
// An upgrade of the full-text table under way is dropped, to begin anew.
void keep_long_tags_apart(sqlite3 *db, bool move);
// Moves the notes of long tag text from the full-text table into the tag
// index; the full-text table holds every note's whole tag text (just rebuilt
// from the notes). Inside the caller's transaction.
void move_long_tags_apart(sqlite3 *db);
// Whether some note has tag text that the tag index holds.
bool has_long_tags(sqlite3 *db);

// The notes of tag text kept apart that every phrase of a search matches,
// each phrase in the title, the body or the tags: ascending ids. Only the
// note `only` when given.
std::vector<qint64> long_tag_matches(sqlite3 *db, const QStringList &phrases,
                                     std::optional<qint64> only = std::nullopt);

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
