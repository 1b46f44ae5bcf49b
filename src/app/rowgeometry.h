#pragma once

// Where the rows of a list whose rows all have one height lie, and which row
// a key or the scroll bar reaches: arithmetic on the row count, the height
// and the viewport's height, so that nothing about the list costs more for
// more rows. Offsets are the content's y at the viewport's top; with
// `per_row` the scroll bar counts rows, else pixels.

#include <QtGlobal>

struct RowGeometry {
    qint64 rows = 0;
    int row_height = 1;
    int viewport_height = 0;
    bool per_row = true;

    // Rows that fit whole in the viewport; at least one.
    qint64 rows_per_page() const;
    // The scroll bar's range maximum and page step.
    int scroll_maximum() const;
    int page_step() const;
    // The content's y at the viewport's top for a scroll bar value.
    qint64 offset(int scroll_value) const;
    // The row at a viewport y, or -1 when none is there.
    qint64 row_at(int y, int scroll_value) const;
    // A row's top as a viewport y.
    qint64 top(qint64 row, int scroll_value) const;
    // The first and last row the viewport shows, or first > last when none.
    qint64 first_shown(int scroll_value) const;
    qint64 last_shown(int scroll_value) const;

    enum class Place { Visible, Top, Bottom, Center };
    // The scroll bar value that shows `row` at `place`; Visible moves the
    // list least, and not at all when the row shows whole already.
    int scroll_value_for(qint64 row, Place place, int scroll_value) const;
    // The row a page key reaches from `row`.
    qint64 page_down(qint64 row) const;
    qint64 page_up(qint64 row) const;
};
