#pragma once

// The places of a note list's rows, in list order, held compactly: a note id
// and one integer per row, 16 bytes, where a text per row cost three times
// that in a library of a million notes. The list order is pinned notes
// first, then the sort key, then the id, each descending, the sort key
// compared as SQLite compares text (by UTF-8 bytes). The store writes its
// time stamps in one form, "2026-05-26T22:12:56+00:00", whose text order is
// the order of its digits read as one number: such a key is held as that
// number. Any other key is kept aside as text and compared as text. A whole
// view's rows are taken in large pages: a million rows' first touch in small
// ones cost a third of reading them.

#include "common/largepages.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ListPlaces {
public:
    // What orders a row besides its id: the pinned flag, and the sort key as
    // a number or as the index of a text kept aside.
    using Order = std::uint64_t;
    using Ids = std::vector<qint64, LargePageAllocator<qint64>>;

    std::size_t size() const { return _ids.size(); }
    bool empty() const { return _ids.empty(); }
    void reserve(std::size_t rows);
    void clear();

    qint64 id(std::size_t row) const { return _ids[row]; }
    const Ids &ids() const { return _ids; }
    Order order(std::size_t row) const { return _orders[row]; }
    int pinned(std::size_t row) const { return pinned_of(_orders[row]); }
    // The row's sort key as the store wrote it.
    QString sort_key(std::size_t row) const;

    // The order of a key in these places; a key in another form is kept.
    Order order_of(int pinned, std::string_view key);
    void append(qint64 id, int pinned, std::string_view key) { append(id, order_of(pinned, key)); }
    void append(qint64 id, Order order);
    void insert(std::size_t row, qint64 id, Order order);
    void erase(std::size_t row);
    void set_order(std::size_t row, Order order) { _orders[row] = order; }
    // Moves one row to `to` (counted without it), the rows between shifted.
    void move(std::size_t from, std::size_t to);

    // Whether a row with `order` and `id` is listed before one with
    // `other_order` and `other_id`; both orders of these places.
    bool before(Order order, qint64 id, Order other_order, qint64 other_id) const;
    // Where a row with `order` and `id` goes: the first row not listed before
    // it, found by halving; `skip` (when below size()) is left out of the count.
    std::size_t insertion_row(Order order, qint64 id, std::size_t skip = SIZE_MAX) const;
    // Whether these places begin with the rows of `prefix`, in its order.
    bool starts_with(const ListPlaces &prefix) const;

    // Becomes the rows of `from` whose ids `keep` says to keep, in order, at
    // most `rows` of them.
    template <typename Keep> void pick(const ListPlaces &from, std::size_t rows, Keep keep)
    {
        clear();
        reserve(rows);
        _odd_keys = from._odd_keys;
        for (std::size_t row = 0; row < from.size(); ++row)
            if (keep(from._ids[row]))
                append(from._ids[row], from._orders[row]);
    }

    // The number a key in the store's own form stands for, or -1 for any
    // other text. Exposed for tests of the order against text comparison.
    static qint64 stamp_number(std::string_view key);
    static std::string stamp_text(qint64 number);

private:
    static constexpr Order PINNED = Order(1) << 62;
    static constexpr Order ODD = Order(1) << 61;
    static int pinned_of(Order order) { return (order & PINNED) != 0 ? 1 : 0; }
    std::string _key_text(Order order) const;

    Ids _ids;
    std::vector<Order, LargePageAllocator<Order>> _orders;
    // Keys not in the store's own form, by the index their orders hold.
    std::vector<std::string> _odd_keys;
};
