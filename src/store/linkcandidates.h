#pragma once

// Narrowing the search for backlinks through the full-text index. Internal to
// the store.

#include <QString>

#include <optional>

struct sqlite3;

namespace store_detail {

// A full-text match expression that the body of every note linking to a title
// matches, for the link key (the title trimmed and fully case-folded); no value
// when no such expression is known to be safe, and every body must be read.
//
// A link text whose folding equals the key holds the same index tokens as the
// key, except where it uses a character that folds to something the index's
// tokenizer treats differently (a sharp s, ligatures, a long s, ...). Those
// characters are found once per process by asking the tokenizer itself; only
// key tokens that no such character could stand in for become terms.
std::optional<QString> link_match_expression(sqlite3 *db, const QString &key);

} // namespace store_detail
