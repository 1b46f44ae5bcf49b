#pragma once

// The word -> count map of a frequency-list spell checker, built for lists of
// a million words: one byte arena for the words, one open-addressing table of
// (hash, entry) slots, and the longest word length and alphabet kept up to
// date as words arrive, so adding a word never rescans the map.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace spell {

class WordCounts {
public:
    WordCounts();

    // Room for `words` words holding `bytes` bytes of UTF-8 in all.
    void reserve(std::size_t words, std::size_t bytes);

    // Sets the count of a word (a word given twice keeps the last count).
    void set(std::string_view word, std::int64_t count);
    // Raises the count of a word by `delta`; a new word starts at `delta`.
    void add(std::string_view word, std::int64_t delta);

    // Count of the word stored exactly so; 0 when absent.
    std::int64_t count(std::string_view word) const;
    bool contains(std::string_view word) const { return find(word) != NONE; }
    std::size_t size() const { return _entries.size(); }

    // Length of the longest word, in code points.
    std::size_t longest() const { return _longest; }
    // Every code point that occurs in a word, in ascending order.
    const std::vector<char32_t> &alphabet() const;

    // Bytes held by the map's own storage.
    std::size_t memory_bytes() const;

private:
    static constexpr std::uint32_t NONE = 0xffffffffu;
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        std::int64_t count;
    };

    std::uint32_t find(std::string_view word) const;
    std::uint32_t insert_new(std::string_view word, std::uint64_t hash, std::int64_t count);
    void grow();
    void rehash(std::size_t capacity);
    void note_letters(std::string_view word);
    std::string_view word_at(const Entry &e) const { return {_arena.data() + e.offset, e.length}; }

    std::string _arena;
    std::vector<Entry> _entries;
    // 0 = empty; otherwise the hash's high half and the entry index + 1.
    std::vector<std::uint64_t> _slots;
    std::uint64_t _mask = 0;
    std::size_t _longest = 0;
    std::vector<std::uint64_t> _seen; // one bit per code point
    mutable std::vector<char32_t> _alphabet;
    mutable bool _alphabet_sorted = true;
};

} // namespace spell
