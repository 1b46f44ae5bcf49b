/*
 * Packs each list row's position into one 64-bit order. Bit 62 marks a pinned row and bit 61 marks
 * a key held as text. The low bits hold either the stamp's digits as a number or the index of the
 * text in _odd_keys. order_of builds that value as rows are read, and the editing calls keep _ids
 * and _orders in step row for row. before and insertion_row compare orders, and turn to text only
 * when an odd key is involved.
 */
#include "app/listplaces.h"

#include <algorithm>

namespace {

// "2026-05-26T22:12:56+00:00": "d" stands for any digit, the rest for itself.
constexpr std::string_view FORM = "dddd-dd-ddTdd:dd:dd+00:00";
constexpr std::size_t STAMP_SIZE = FORM.size();
// Places in FORM of the fourteen digits, skipping the separators at 4, 7, 10, 13, 16 and 19.
constexpr int DIGITS[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

qint64 ListPlaces::stamp_number(std::string_view key)
{
    if (key.size() != STAMP_SIZE)
        return -1;
    // Each place must hold a digit where FORM has 'd' and the same character elsewhere, so a key
    // with another offset or separator becomes an odd key.
    for (std::size_t at = 0; at < STAMP_SIZE; ++at)
        if (FORM[at] == 'd' ? !is_digit(key[at]) : key[at] != FORM[at])
            return -1;
    // Fourteen digits of fixed places: their text order is their order as one number.
    qint64 number = 0;
    for (const int at : DIGITS)
        number = number * 10 + (key[std::size_t(at)] - '0');
    return number;
}

std::string ListPlaces::stamp_text(qint64 number)
{
    std::string text(FORM);
    // Digits are written from the last place backward, each the number's lowest decimal digit, so
    // stamp_text gives back the key that stamp_number read.
    for (int digit = int(std::size(DIGITS)) - 1; digit >= 0; --digit) {
        text[std::size_t(DIGITS[digit])] = char('0' + number % 10);
        number /= 10;
    }
    return text;
}

void ListPlaces::reserve(std::size_t rows)
{
    _ids.reserve(rows);
    _orders.reserve(rows);
}

void ListPlaces::clear()
{
    // The room is kept: a list read again, or a search picked again, fills
    // it without touching new memory (16 MB for a million rows).
    _ids.clear();
    _orders.clear();
    _odd_keys.clear();
}

ListPlaces::Order ListPlaces::order_of(int pinned, std::string_view key)
{
    // Fourteen digits stay below 10^14, far under bit 61, so the number never reaches the flag
    // bits.
    const Order flag = pinned != 0 ? PINNED : 0;
    const qint64 number = stamp_number(key);
    if (number >= 0)
        return flag | Order(number);
    // A note saved again and again keeps its key: held once.
    if (_odd_keys.empty() || _odd_keys.back() != key)
        _odd_keys.emplace_back(key);
    // Only a key equal to the last one kept is shared. The third distinct odd key gets index 2,
    // and a key repeated after a different odd key is stored again.
    return flag | ODD | (_odd_keys.size() - 1);
}

std::string ListPlaces::_key_text(Order order) const
{
    // Clearing both flag bits leaves the number or the index.
    const Order value = order & ~(PINNED | ODD);
    return (order & ODD) != 0 ? _odd_keys[value] : stamp_text(qint64(value));
}

QString ListPlaces::sort_key(std::size_t row) const
{
    const std::string key = _key_text(_orders[row]);
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

void ListPlaces::append(qint64 id, Order order)
{
    _ids.push_back(id);
    _orders.push_back(order);
}

void ListPlaces::insert(std::size_t row, qint64 id, Order order)
{
    // Both vectors change together, so a row number names the same row in _ids and _orders.
    _ids.insert(_ids.begin() + qsizetype(row), id);
    _orders.insert(_orders.begin() + qsizetype(row), order);
}

void ListPlaces::erase(std::size_t row)
{
    _ids.erase(_ids.begin() + qsizetype(row));
    _orders.erase(_orders.begin() + qsizetype(row));
}

void ListPlaces::move(std::size_t from, std::size_t to)
{
    const auto shift = [from, to](auto &rows) {
        // With a b c d e, moving from 1 to 3 gives a c d b e, and moving from 3 to 1 gives a d b c
        // e.
        if (to > from)
            std::rotate(rows.begin() + qsizetype(from), rows.begin() + qsizetype(from) + 1,
                        rows.begin() + qsizetype(to) + 1);
        else if (to < from)
            std::rotate(rows.begin() + qsizetype(to), rows.begin() + qsizetype(from),
                        rows.begin() + qsizetype(from) + 1);
    };
    shift(_ids);
    shift(_orders);
}

bool ListPlaces::before(Order order, qint64 id, Order other_order, qint64 other_id) const
{
    // Pinned rows come first, whatever their keys.
    if (pinned_of(order) != pinned_of(other_order))
        return pinned_of(order) > pinned_of(other_order);
    if ((order & ODD) == 0 && (other_order & ODD) == 0) {
        // With the pinned bits equal and neither order odd, the whole values compare as the stamp
        // numbers do.
        if (order != other_order)
            return order > other_order;
    } else {
        // When either key is odd, both are rebuilt as text, so a stamp and an odd key still
        // compare as their texts do.
        const int compared = _key_text(order).compare(_key_text(other_order));
        if (compared != 0)
            return compared > 0;
    }
    // Equal keys fall back to the id, the larger first.
    return id > other_id;
}

std::size_t ListPlaces::insertion_row(Order order, qint64 id, std::size_t skip) const
{
    // A skip at or past the end, such as the default SIZE_MAX, leaves every row counted.
    const std::size_t skipped = skip < size() ? 1 : 0;
    std::size_t low = 0, high = size() - skipped;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        // Counted rows from the skipped one on are shifted by one: with skip 2, counted row 2 is
        // real row 3.
        const std::size_t at = skipped != 0 && middle >= skip ? middle + 1 : middle;
        if (before(_orders[at], _ids[at], order, id))
            low = middle + 1;
        else
            high = middle;
    }
    // The row is counted without the skipped one, as move's `to` is.
    return low;
}

bool ListPlaces::starts_with(const ListPlaces &prefix) const
{
    if (prefix.size() > size() || !std::equal(prefix._ids.begin(), prefix._ids.end(), _ids.begin()))
        return false;
    for (std::size_t row = 0; row < prefix.size(); ++row) {
        const Order theirs = prefix._orders[row], ours = _orders[row];
        // Orders that are not odd compare as values. Odd indices can differ between two places for
        // the same key, so those rows compare by pinned flag and text.
        if (((theirs | ours) & ODD) == 0 ? theirs != ours
                                         : pinned_of(theirs) != pinned_of(ours) ||
                                               prefix._key_text(theirs) != _key_text(ours))
            return false;
    }
    return true;
}
