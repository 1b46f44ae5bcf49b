#pragma once

// The word -> count map of a frequency-list spell checker, built for lists of
// a million words. Loading one is bound by how much fresh memory it touches,
// so the words stay where the decompressed list holds them (words added later
// go to an arena of their own), the table stores 4-byte slots, and the longest
// word length and alphabet are kept up to date as words arrive, so adding a
// word never rescans the map.

#include "editing/spellmemory.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace spell {

class WordCounts {
public:
    WordCounts();

    // Takes over the text a list is read from, so words that lie in it are
    // kept in place. Only before the first word.
    void adopt_text(BulkVector<char> &&text);
    const char *text() const { return _text.data(); }

    // Room for `words` more words holding `bytes` more bytes of UTF-8 outside
    // the adopted text.
    void reserve(std::size_t words, std::size_t bytes);

    // Sets the counts of a whole list (a word given twice keeps the last
    // count): words are appended as they come and indexed together by
    // finish_bulk(), in an order that keeps the table in cache. Nothing may be
    // looked up in between.
    void bulk_set(std::string_view word, std::int64_t count);
    void finish_bulk();
    // Raises the count of a word by `delta`; a new word starts at `delta`.
    void add(std::string_view word, std::int64_t delta);

    // Count of the word stored exactly so; 0 when absent.
    std::int64_t count(std::string_view word) const;
    bool contains(std::string_view word) const { return find(word) != nullptr; }
    std::size_t size() const { return _entries.size(); }

    // Length of the longest word, in code points.
    std::size_t longest() const { return _longest; }
    // Every code point that occurs in a word, in ascending order.
    const std::vector<char32_t> &alphabet() const;

    // Calls f(word, count) for every word, in insertion order.
    template <typename F> void for_each(F f) const
    {
        for (const Entry &e : _entries)
            f(word_at(e), e.count);
    }

private:
    struct Entry {
        std::uint32_t offset; // into the adopted text, then on into the arena
        std::uint32_t length;
        std::int64_t count;
    };

    const Entry *find(std::string_view word) const;
    // The count of an existing word, or nullptr after inserting it with `initial`.
    std::int64_t *find_or_insert(std::string_view word, std::int64_t initial);
    std::uint32_t store(std::string_view word);
    void reindex_one_by_one();
    void rehash(std::size_t capacity);
    void note_letters(std::string_view word);
    std::string_view word_at(const Entry &e) const
    {
        const char *base = e.offset < _text.size() ? _text.data() + e.offset
                                                   : _arena.data() + (e.offset - _text.size());
        return {base, e.length};
    }

    BulkVector<char> _text;
    BulkVector<char> _arena;
    BulkVector<Entry> _entries;
    // 0 = empty; otherwise (entry index + 1) << 8 and 8 bits of the hash,
    // which spare most probes a look at the entry.
    BulkVector<std::uint32_t> _slots;
    std::uint64_t _mask = 0;
    std::size_t _longest = 0;
    BulkVector<std::uint64_t> _pending; // hashes of the words bulk_set has appended
    BulkVector<std::uint64_t> _seen;    // one bit per code point
    mutable std::vector<char32_t> _alphabet;
    mutable bool _alphabet_sorted = true;
};

} // namespace spell
