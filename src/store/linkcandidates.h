#pragma once

// Narrowing the search for backlinks through the full-text index. Internal to
// the store.

#include <QString>

#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;

namespace store_detail {

// How many bodies hold a word, as link_match_expression estimated it, kept
// with a connection between lookups: title words repeat from note to note,
// and each estimate costs the index a read. An estimate only steers which
// words are named, never which notes are backlinks, so a stale one costs time
// at worst; one made while the library was much smaller is made again.
class WordFrequencies {
public:
    // The estimate for `token` made at a highest note id near `last_id`.
    std::optional<double> find(const std::string &token, long long last_id) const;
    void keep(const std::string &token, long long last_id, double estimate);

private:
    struct Estimate {
        double bodies;
        long long last_id;
    };
    std::unordered_map<std::string, Estimate> _estimates;
};

// A full-text match expression that the body of every note linking to a title
// matches, for the link key (the title trimmed and fully case-folded); no value
// when no such expression is known to be safe, and every body must be read.
//
// A link text whose folding equals the key holds the same index tokens as the
// key, except where it uses a character that folds to something the index's
// tokenizer treats differently (a sharp s, ligatures, old Cyrillic letter
// forms, ...). Those characters are found once per process (a few ms) by
// asking the tokenizer itself; a key token that a link may spell with them
// becomes a choice of every such spelling, and one with too many spellings is
// left out. Of a title's words, only the rarer ones are named (a word most
// notes hold costs the index a read of most of itself), always with a pair of
// neighbours as a phrase; how rare a word is comes from the positions of its
// first few matches, against `highest_id`, the highest note id in use. The
// caller still applies the exact link rule to each candidate. `frequencies`,
// when given, keeps the word estimates for the next call.
std::optional<QString> link_match_expression(sqlite3 *db, const QString &key, qint64 highest_id,
                                             WordFrequencies *frequencies = nullptr);

// True for every character that full case folding changes (and a few it does
// not): the search for tokenizer disagreements looks at these alone.
bool case_fold_may_change(char32_t c);

} // namespace store_detail
