#include "editing/spellwordmap.h"

#include <algorithm>
#include <cstring>

namespace spell {

namespace {

constexpr std::uint64_t MULTIPLIER = 0x9e3779b97f4a7c15ull;

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

// Words are short, so eight bytes at a time and one final mix is plenty.
std::uint64_t hash_word(std::string_view word)
{
    std::uint64_t h = word.size() * MULTIPLIER;
    const char *p = word.data();
    std::size_t n = word.size();
    while (n >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        h = (h ^ chunk) * MULTIPLIER;
        h ^= h >> 32;
        p += 8;
        n -= 8;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    return mix(h ^ tail);
}

constexpr std::size_t CODE_POINTS = 0x110000;

} // namespace

WordCounts::WordCounts() : _slots(16, 0), _mask(15), _seen(CODE_POINTS / 64, 0) {}

void WordCounts::reserve(std::size_t words, std::size_t bytes)
{
    _arena.reserve(bytes);
    _entries.reserve(words);
    std::size_t capacity = _slots.size();
    while (capacity * 5 < words * 8) // keep the load under 5/8
        capacity *= 2;
    if (capacity != _slots.size())
        rehash(capacity);
}

void WordCounts::rehash(std::size_t capacity)
{
    std::vector<std::uint64_t> slots(capacity, 0);
    const std::uint64_t mask = capacity - 1;
    for (std::uint64_t slot : _slots) {
        if (slot == 0)
            continue;
        const Entry &e = _entries[(slot & 0xffffffffu) - 1];
        std::uint64_t i = hash_word(word_at(e)) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    _slots.swap(slots);
    _mask = mask;
}

void WordCounts::grow()
{
    rehash(_slots.size() * 2);
}

std::uint32_t WordCounts::find(std::string_view word) const
{
    const std::uint64_t h = hash_word(word);
    const std::uint64_t tag = h >> 32;
    for (std::uint64_t i = h & _mask;; i = (i + 1) & _mask) {
        const std::uint64_t slot = _slots[i];
        if (slot == 0)
            return NONE;
        if ((slot >> 32) == tag) {
            const std::uint32_t index = std::uint32_t(slot & 0xffffffffu) - 1;
            if (word_at(_entries[index]) == word)
                return index;
        }
    }
}

std::uint32_t WordCounts::insert_new(std::string_view word, std::uint64_t h, std::int64_t count)
{
    if ((_entries.size() + 1) * 8 > _slots.size() * 5)
        grow();
    const auto index = std::uint32_t(_entries.size());
    _entries.push_back({std::uint32_t(_arena.size()), std::uint32_t(word.size()), count});
    _arena.append(word);
    std::uint64_t i = h & _mask;
    while (_slots[i] != 0)
        i = (i + 1) & _mask;
    _slots[i] = ((h >> 32) << 32) | (std::uint64_t(index) + 1);
    note_letters(word);
    return index;
}

void WordCounts::set(std::string_view word, std::int64_t count)
{
    const std::uint32_t index = find(word);
    if (index != NONE)
        _entries[index].count = count;
    else
        insert_new(word, hash_word(word), count);
}

void WordCounts::add(std::string_view word, std::int64_t delta)
{
    const std::uint32_t index = find(word);
    if (index != NONE)
        _entries[index].count += delta;
    else
        insert_new(word, hash_word(word), delta);
}

std::int64_t WordCounts::count(std::string_view word) const
{
    const std::uint32_t index = find(word);
    return index == NONE ? 0 : _entries[index].count;
}

// Words reach the map as valid UTF-8 (the JSON reader and QString::toUtf8 see to that).
void WordCounts::note_letters(std::string_view word)
{
    std::size_t length = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(word.data());
    const auto *end = p + word.size();
    while (p < end) {
        char32_t c = *p;
        int extra = 0;
        if (c >= 0xf0) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xe0) {
            c &= 0x0f;
            extra = 2;
        } else if (c >= 0xc0) {
            c &= 0x1f;
            extra = 1;
        }
        ++p;
        for (; extra > 0 && p < end; --extra, ++p)
            c = (c << 6) | (*p & 0x3f);
        ++length;
        if (c < CODE_POINTS && !(_seen[c / 64] & (1ull << (c % 64)))) {
            _seen[c / 64] |= 1ull << (c % 64);
            _alphabet.push_back(c);
            _alphabet_sorted = false;
        }
    }
    _longest = std::max(_longest, length);
}

const std::vector<char32_t> &WordCounts::alphabet() const
{
    if (!_alphabet_sorted) {
        std::sort(_alphabet.begin(), _alphabet.end());
        _alphabet_sorted = true;
    }
    return _alphabet;
}

std::size_t WordCounts::memory_bytes() const
{
    return _arena.capacity() + _entries.capacity() * sizeof(Entry) +
           _slots.capacity() * sizeof(std::uint64_t) + _seen.size() * sizeof(std::uint64_t) +
           _alphabet.capacity() * sizeof(char32_t);
}

} // namespace spell
