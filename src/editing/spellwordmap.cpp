/*
 * Implements WordCounts as an open-addressing table with linear probing over 4-byte slots. Each
 * slot points into a vector of entries, and each entry finds its word by offset in the adopted
 * text or the arena. Single words go through find_or_insert, which grows the table before probing.
 * A whole list goes through bulk_set, which only appends entries and hashes, then finish_bulk,
 * which places them in one sorted pass and falls back to reindex_one_by_one when a word repeats.
 * Each new word passes through note_letters, which keeps the longest length and the alphabet
 * current.
 */
#include "editing/spellwordmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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
    // Seeding with the length keeps apart keys that differ only by trailing zero bytes. Each full
    // 8-byte chunk is folded in by xor, multiply and shift, and the last 0–7 bytes form one
    // zero-padded chunk.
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

// The tag is the top 8 bits while the home slot uses the low bits, so for any practical table size
// the two come from different hash bits.
constexpr std::uint32_t tag_of(std::uint64_t h)
{
    return std::uint32_t(h >> 56);
}

constexpr std::size_t CODE_POINTS = 0x110000;
// Slots keep entry index + 1 in their top 24 bits, so the entry count must stay below 2^24 − 1;
// store() enforces this.
constexpr std::size_t MAX_ENTRIES = (1u << 24) - 2;

} // namespace

// Starts with 16 empty slots. _seen holds one bit for each of the 0x110000 code points, which is
// 17,408 words.
WordCounts::WordCounts() : _slots(16), _mask(15), _seen(CODE_POINTS / 64) {}

void WordCounts::adopt_text(BulkVector<char> &&text)
{
    // Ignored once any word is stored, since existing offsets would then point into the wrong
    // buffer.
    if (_entries.empty() && _arena.empty())
        _text = std::move(text);
}

void WordCounts::reserve(std::size_t words, std::size_t bytes)
{
    _arena.reserve(_arena.size() + bytes);
    _entries.reserve(_entries.size() + words);
    _pending.reserve(_pending.size() + words);
    const std::size_t total = _entries.size() + words;
    std::size_t capacity = _slots.size();
    // Example: 16 slots and 20 entries in total give 32, since 32 × 3 = 96 ≥ 80. The table never
    // shrinks.
    while (capacity * 3 < total * 4) // keep the load under 3/4
        capacity *= 2;
    if (capacity != _slots.size())
        rehash(capacity);
}

void WordCounts::rehash(std::size_t capacity)
{
    // Rebuilds from the occupied slots, rehashing each word because hashes are not kept; the tag
    // bits carry over unchanged. Entries without a slot yet are not placed.
    BulkVector<std::uint32_t> slots(capacity); // fresh memory reads as zero
    const std::uint64_t mask = capacity - 1;
    for (std::uint32_t slot : _slots) {
        if (slot == 0)
            continue;
        const Entry &e = _entries[(slot >> 8) - 1];
        std::uint64_t i = hash_word(word_at(e)) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    _slots.swap(slots);
    _mask = mask;
}

const WordCounts::Entry *WordCounts::find(std::string_view word) const
{
    const std::uint64_t h = hash_word(word);
    const std::uint32_t tag = tag_of(h);
    // Probing stops at the first empty slot, and the load cap below 3/4 guarantees one exists.
    // Comparing tags first spares reading most non-matching entries.
    for (std::uint64_t i = h & _mask;; i = (i + 1) & _mask) {
        const std::uint32_t slot = _slots[i];
        if (slot == 0)
            return nullptr;
        if ((slot & 0xff) == tag) {
            const Entry &e = _entries[(slot >> 8) - 1];
            if (word_at(e) == word)
                return &e;
        }
    }
}

// One probe finds the word or the free slot it goes into.
std::int64_t *WordCounts::find_or_insert(std::string_view word, std::int64_t initial)
{
    // Grows before probing, so the free slot found below is still valid when the word is written.
    // Example: with 16 slots and 12 words, another call grows to 32 (13 × 4 = 52 > 48), even if
    // the word already exists.
    if ((_entries.size() + 1) * 4 > _slots.size() * 3)
        rehash(_slots.size() * 2);
    const std::uint64_t h = hash_word(word);
    const std::uint32_t tag = tag_of(h);
    std::uint64_t i = h & _mask;
    for (;; i = (i + 1) & _mask) {
        const std::uint32_t slot = _slots[i];
        if (slot == 0)
            break;
        if ((slot & 0xff) == tag) {
            Entry &e = _entries[(slot >> 8) - 1];
            if (word_at(e) == word)
                return &e.count;
        }
    }
    // A new word starts at initial; returning nullptr tells add() the count is already set.
    _entries.push_back({store(word), std::uint32_t(word.size()), initial});
    _slots[i] = (std::uint32_t(_entries.size()) << 8) | tag;
    note_letters(word);
    return nullptr;
}

// Where a new word's bytes live: in place when it lies in the adopted text,
// otherwise copied to the arena.
std::uint32_t WordCounts::store(std::string_view word)
{
    if (_entries.size() >= MAX_ENTRIES)
        throw std::length_error("too many words for one list");
    // A view inside the adopted text, such as a key CountsReader passed in place, costs only its
    // offset.
    if (!_text.empty() && word.data() >= _text.data() &&
        word.data() + word.size() <= _text.data() + _text.size())
        return std::uint32_t(word.data() - _text.data());
    // Arena offsets continue after the text's size, which is how word_at tells the two buffers
    // apart.
    const auto offset = std::uint32_t(_text.size() + _arena.size());
    _arena.insert(_arena.end(), word.begin(), word.end());
    return offset;
}

void WordCounts::bulk_set(std::string_view word, std::int64_t count)
{
    // Appends without touching the table, so the word is invisible to find() until finish_bulk; a
    // repeated word gets a second entry here.
    _entries.push_back({store(word), std::uint32_t(word.size()), count});
    _pending.push_back(hash_word(word));
    note_letters(word);
}

void WordCounts::finish_bulk()
{
    // The pending hashes belong to the last n entries, in the same order.
    const std::size_t first = _entries.size() - _pending.size();
    const std::size_t n = _pending.size();
    if (n == 0)
        return;
    // Grows once for the whole batch instead of doubling as words arrive.
    std::size_t capacity = _slots.size();
    while (capacity * 3 < _entries.size() * 4)
        capacity *= 2;
    if (capacity != _slots.size()) {
        // Only the entries indexed so far go into the larger table.
        std::vector<Entry> later(_entries.begin() + std::ptrdiff_t(first), _entries.end());
        _entries.resize(first);
        rehash(capacity);
        _entries.insert(_entries.end(), later.begin(), later.end());
    }

    // Counting sort by the top bits of the home slot: the placing pass below
    // then walks the table from one end to the other.
    std::size_t bits = 0;
    // bits is log2 of the power-of-two capacity, and up to 4,096 buckets are keyed by the top bits
    // of each home slot. Example: 2^21 slots give shift 9, so home slot 0x1ABCD falls in bucket
    // 0xD5.
    while ((std::size_t(1) << bits) < capacity)
        ++bits;
    const std::size_t part_bits = std::min<std::size_t>(bits, 12);
    const std::size_t shift = bits - part_bits;
    std::vector<std::uint32_t> starts((std::size_t(1) << part_bits) + 1, 0);
    // Counts each bucket one place ahead, so the prefix sums below turn the counts into each
    // bucket's first position.
    for (std::size_t k = 0; k < n; ++k)
        ++starts[((_pending[k] & _mask) >> shift) + 1];
    for (std::size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    BulkVector<std::uint32_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[starts[(_pending[k] & _mask) >> shift]++] = std::uint32_t(k);

    bool repeats = false;
    for (std::uint32_t k : order) {
        const std::uint64_t h = _pending[k];
        const std::uint32_t tag = tag_of(h);
        const std::size_t index = first + k;
        std::uint64_t i = h & _mask;
        bool placed = true;
        for (;; i = (i + 1) & _mask) {
            const std::uint32_t slot = _slots[i];
            if (slot == 0)
                break;
            // A match against any indexed entry, from this batch or an earlier one, means the word
            // is listed twice.
            if ((slot & 0xff) == tag &&
                word_at(_entries[(slot >> 8) - 1]) == word_at(_entries[index])) {
                placed = false;
                break;
            }
        }
        // Stops at the first repeat; the slots already filled are cleared by the rebuild.
        if (!placed) {
            repeats = true;
            break;
        }
        _slots[i] = (std::uint32_t(index + 1) << 8) | tag;
    }
    // Assigning a fresh vector releases the memory, which clear() would keep.
    _pending = BulkVector<std::uint64_t>();
    // A word listed twice: rare enough to index everything again one by one,
    // where the later count wins as it does for set().
    if (repeats)
        reindex_one_by_one();
}

void WordCounts::reindex_one_by_one()
{
    // Rebuilds the table from the entries in order. The first occurrence of a word keeps its
    // position and takes each later count, and later duplicates are dropped, so size() shrinks.
    // Bytes of dropped words stay in the text or arena, and the slot count is unchanged.
    BulkVector<Entry> all = std::move(_entries);
    _entries = BulkVector<Entry>();
    _entries.reserve(all.size());
    std::fill(_slots.begin(), _slots.end(), 0u);
    for (std::size_t index = 0; index < all.size(); ++index) {
        const Entry &e = all[index];
        const std::uint64_t h = hash_word(word_at(e));
        const std::uint32_t tag = tag_of(h);
        std::uint64_t i = h & _mask;
        bool fresh = true;
        for (;; i = (i + 1) & _mask) {
            const std::uint32_t slot = _slots[i];
            if (slot == 0)
                break;
            Entry &old = _entries[(slot >> 8) - 1];
            if ((slot & 0xff) == tag && word_at(old) == word_at(e)) {
                old.count = e.count;
                fresh = false;
                break;
            }
        }
        if (fresh) {
            _entries.push_back(e);
            _slots[i] = (std::uint32_t(_entries.size()) << 8) | tag;
        }
    }
}

void WordCounts::add(std::string_view word, std::int64_t delta)
{
    // find_or_insert already stored delta for a new word, so only an existing count is raised
    // here.
    if (std::int64_t *existing = find_or_insert(word, delta))
        *existing += delta;
}

std::int64_t WordCounts::count(std::string_view word) const
{
    const Entry *e = find(word);
    return e ? e->count : 0;
}

// Words reach the map as valid UTF-8 (the list reader and the engine see to that).
void WordCounts::note_letters(std::string_view word)
{
    std::size_t length = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(word.data());
    const auto *end = p + word.size();
    while (p < end) {
        // Decodes one code point from the lead byte's length bits, and an ASCII byte stands for
        // itself. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9. The p < end test
        // stops at a truncated sequence.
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
        // Each code point is recorded once through the bitset and appended unsorted.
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
        // Sorted lazily on the first call after new letters arrive, which is why these members are
        // mutable.
        std::sort(_alphabet.begin(), _alphabet.end());
        _alphabet_sorted = true;
    }
    return _alphabet;
}

} // namespace spell
