/*
 * Turns a list's row count, row height and viewport height into scroll bar values and row
 * positions. With per_row the scroll value counts rows and offset() scales it by row_height;
 * otherwise it is a pixel offset. Every result comes from arithmetic, and clamp_int keeps 64-bit
 * intermediates within a scroll bar's int range.
 */
#include "app/rowgeometry.h"

#include <algorithm>
#include <limits>

namespace {

// Negative values become 0 and values past int's range become its maximum.
int clamp_int(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

qint64 RowGeometry::rows_per_page() const
{
    // A zero or negative row height is divided as 1, and a viewport shorter than a row still gives
    // 1.
    return std::max<qint64>(1, viewport_height / std::max(1, row_height));
}

int RowGeometry::scroll_maximum() const
{
    // Example: 10 rows of 20 px in a 70 px viewport give 3 rows per page, so a per-row maximum of
    // 7; in pixels it is 200 - 70 = 130.
    if (per_row)
        return qint64(rows) * row_height <= viewport_height ? 0 : clamp_int(rows - rows_per_page());
    return clamp_int(rows * row_height - viewport_height);
}

int RowGeometry::page_step() const
{
    return per_row ? clamp_int(std::min(rows, rows_per_page())) : std::max(0, viewport_height);
}

qint64 RowGeometry::offset(int scroll_value) const
{
    return per_row ? qint64(scroll_value) * row_height : scroll_value;
}

qint64 RowGeometry::row_at(int y, int scroll_value) const
{
    if (y < 0 || y >= viewport_height)
        return -1;
    // Rows start at content y = row * row_height, so integer division finds the row; a y past the
    // last row gives -1.
    const qint64 row = (offset(scroll_value) + y) / std::max(1, row_height);
    return row < rows ? row : -1;
}

qint64 RowGeometry::top(qint64 row, int scroll_value) const
{
    return row * row_height - offset(scroll_value);
}

qint64 RowGeometry::first_shown(int scroll_value) const
{
    return std::min(rows, offset(scroll_value) / std::max(1, row_height));
}

qint64 RowGeometry::last_shown(int scroll_value) const
{
    // An empty viewport shows no row, so last is one less than first.
    if (viewport_height <= 0)
        return first_shown(scroll_value) - 1;
    const qint64 bottom = offset(scroll_value) + viewport_height - 1;
    return std::min(rows - 1, bottom / std::max(1, row_height));
}

int RowGeometry::scroll_value_for(qint64 row, Place place, int scroll_value) const
{
    if (row < 0 || row >= rows)
        return scroll_value;
    const qint64 row_top = top(row, scroll_value);
    if (place == Place::Visible) {
        if (row_top < 0)
            place = Place::Top;
        else if (row_top + row_height > viewport_height)
            place = Place::Bottom;
        else
            return scroll_value;
    }
    qint64 value = 0;
    if (per_row) {
        switch (place) {
        case Place::Top:
            value = row;
            break;
        case Place::Bottom:
            // Puts the row last on a full page: with 3 rows per page, row 9 gives value 7.
            value = row - rows_per_page() + 1;
            break;
        default:
            value = row - rows_per_page() / 2;
            break;
        }
    } else {
        const qint64 y = row * row_height;
        switch (place) {
        case Place::Top:
            value = y;
            break;
        case Place::Bottom:
            value = y + row_height - viewport_height;
            break;
        default:
            // Centres the row's pixels; the final clamp keeps the value within 0 and
            // scroll_maximum().
            value = y - (viewport_height - row_height) / 2;
            break;
        }
    }
    return std::clamp(clamp_int(value), 0, scroll_maximum());
}

// A page key moves to the far row of the page that starts at the current
// one: that row stays in view, as the first or last of the next page.
qint64 RowGeometry::page_down(qint64 row) const
{
    // The step is one less than a page, and at least 1: with 3 rows per page, row 2 goes to row 4.
    const qint64 step = std::max<qint64>(1, rows_per_page() - 1);
    return rows == 0 ? -1 : std::clamp<qint64>(row + step, 0, rows - 1);
}

qint64 RowGeometry::page_up(qint64 row) const
{
    const qint64 step = std::max<qint64>(1, rows_per_page() - 1);
    return rows == 0 ? -1 : std::clamp<qint64>(row - step, 0, rows - 1);
}
