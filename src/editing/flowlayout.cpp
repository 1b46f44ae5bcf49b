/*
 * Places items left to right in rows through _arrange. setGeometry uses it to place items and
 * heightForWidth uses it only to measure, so the height reported for a width is the height
 * placement uses. The layout owns its items and deletes them when destroyed.
 */
#include "editing/flowlayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent) : QLayout(parent) {}

FlowLayout::~FlowLayout()
{
    // takeAt returns nullptr once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::insertWidget(qsizetype index, QWidget *widget)
{
    addChildWidget(widget);
    // An index below zero or past the end appends: with three items, index 5 or -1 puts the widget
    // at position 3.
    const qsizetype at = index < 0 || index > _items.size() ? _items.size() : index;
    _items.insert(at, new QWidgetItem(widget));
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    QLayoutItem *item = _items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return _arrange(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Any visible item may sit on a line alone, so the largest visible minimum in each direction,
    // plus margins, is the least the layout needs.
    for (const QLayoutItem *item : _items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    _arrange(rect, false);
}

int FlowLayout::_arrange(const QRect &rect, bool measure_only) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(spacing(), 0);
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // A widget wider than the whole line still gets a line of its own.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += line_height + gap;
            line_height = 0;
        }
        if (!measure_only)
            item->setGeometry(
                QRect(QPoint(x, y), hint.boundedTo(QSize(area.width(), hint.height()))));
        // The gap follows every item, so the wrap test sees where the next item would start.
        // Example: width 100, gap 6, three items 40 wide: the first two go at x 0 and 46, and the
        // third would end at 132, so it wraps.
        x += hint.width() + gap;
        line_height = std::max(line_height, hint.height());
    }
    const QMargins margins = contentsMargins();
    // y began below the top margin, so the result counts both margins. With no visible item it is
    // just their sum.
    return y + line_height - rect.y() + margins.bottom();
}
