/*
 * A list view whose rows all share one height, measured from the first row, so each row's place,
 * the scroll bar range and every hit test come from that height, the row count and the scroll
 * value through RowGeometry, with no per-row layout. When scrolling per item, the scroll bar
 * counts rows; otherwise it counts pixels. Painting walks only the rows under the exposed area, so
 * a list of any length costs the same to draw. Inserts, removals and relabels repaint only what
 * they touch. The End key makes the NoteListModel read every place first, and a focus change
 * repaints only the current row.
 */
#include "app/notelistview.h"

#include "app/notelistmodel.h"

#include <QFocusEvent>
#include <QHoverEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStylePainter>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

NoteListView::NoteListView(QWidget *parent) : QListView(parent)
{
    setSelectionMode(SingleSelection);
}

NoteListModel *NoteListView::note_model() const
{
    // Null when no model is set or the model is not a NoteListModel; moveCursor checks for this
    // before reading ahead.
    return qobject_cast<NoteListModel *>(model());
}

int NoteListView::count() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int NoteListView::currentRow() const
{
    // -1 when there is no current row, the same value setCurrentRow treats as "none".
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void NoteListView::setCurrentRow(int row)
{
    if (!model() || !selectionModel())
        return;
    // Any row out of range, -1 included, clears both the selection and the current index, so
    // setCurrentRow(currentRow()) with no current row leaves none.
    if (row < 0 || row >= count()) {
        selectionModel()->clearSelection();
        selectionModel()->clearCurrentIndex();
        return;
    }
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

qint64 NoteListView::note_id(int row) const
{
    // A row out of range gives an invalid index, whose data converts to 0.
    return model()->index(row, 0).data(Qt::UserRole).toLongLong();
}

RowGeometry NoteListView::geometry() const
{
    // Built afresh at each call, so it always reflects the current row count, row height and
    // viewport height.
    RowGeometry rows;
    rows.rows = count();
    rows.row_height = _row_height;
    rows.viewport_height = viewport()->height();
    // In this mode scroll bar values count rows, not pixels.
    rows.per_row = verticalScrollMode() == ScrollPerItem;
    return rows;
}

void NoteListView::setModel(QAbstractItemModel *model)
{
    if (model == this->model())
        return;
    // The old model's removals must no longer reach this view once it is replaced.
    disconnect(_removals);
    QAbstractItemView::setModel(model);
    // This is connected to the signal sent after removal, when the row count the geometry uses has
    // already dropped.
    if (model)
        _removals =
            connect(model, &QAbstractItemModel::rowsRemoved, this, &NoteListView::_rows_removed);
}

int NoteListView::_measured_row_height() const
{
    if (count() == 0)
        return _row_height;
    // Never below 1, so a first row measured at zero height cannot give every row a height of
    // zero. An empty list keeps the previous height.
    return std::max(1, sizeHintForIndex(model()->index(0, 0, rootIndex())).height());
}

void NoteListView::doItemsLayout()
{
    // Fonts, style sheets and a new list all come here: the rows may have
    // another height.
    _row_height = _measured_row_height();
    // The height is measured before the base layout runs, so whatever that layout derives uses the
    // new height.
    QAbstractItemView::doItemsLayout();
}

void NoteListView::updateGeometries()
{
    const RowGeometry rows = geometry();
    QScrollBar *bar = verticalScrollBar();
    // With a row height of 40 px and per-pixel scrolling, an arrow click moves 40 px; per item, it
    // moves one row.
    bar->setSingleStep(rows.per_row ? 1 : _row_height);
    bar->setPageStep(rows.page_step());
    bar->setRange(0, rows.scroll_maximum());
    // Rows are as wide as the viewport whatever their texts: titles are
    // elided at its edge, never scrolled to sideways.
    horizontalScrollBar()->setRange(0, 0);
    // QAbstractItemView's version is called, not QListView's, which would set the ranges again
    // from its own item layout.
    QAbstractItemView::updateGeometries();
}

void NoteListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // QListView's version is passed over for the same reason as rowsAboutToBeRemoved below.
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    // A new top row may have another height, and every row takes that height.
    if (start == 0)
        _row_height = _measured_row_height();
    updateGeometries();
    // Rows below those shown move down unseen; those in view are painted anew.
    const RowGeometry rows = geometry();
    const int value = verticalScrollBar()->value();
    // Example: with rows 0 to 20 shown, a slice appended at row 100 only lengthens the scroll bar
    // and paints nothing.
    if (start <= rows.last_shown(value))
        viewport()->update();
}

// QListView's own would drop its per-row layout and queue another.
void NoteListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void NoteListView::resizeEvent(QResizeEvent *event)
{
    // QListView's handler is passed over: a resize needs no row layout, only the scroll bars that
    // updateGeometries derives from the viewport height.
    QAbstractItemView::resizeEvent(event);
}

void NoteListView::_rows_removed()
{
    updateGeometries();
    viewport()->update();
}

// An autosave relabels its row: only that row is painted again, unless the
// first row changed its height, which every row takes.
void NoteListView::dataChanged(const QModelIndex &top_left, const QModelIndex &bottom_right,
                               const QList<int> &roles)
{
    // Only a change that includes row 0 can change the shared height, since that height is
    // measured from row 0.
    if (top_left.isValid() && top_left.row() == 0 && top_left.parent() == rootIndex()) {
        const int height = _measured_row_height();
        if (height != _row_height) {
            _row_height = height;
            updateGeometries();
            viewport()->update();
            // The full repaint already covers the changed rows, so the base call is skipped.
            return;
        }
    }
    QAbstractItemView::dataChanged(top_left, bottom_right, roles);
}

QRect NoteListView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0 ||
        index.row() >= count())
        return QRect();
    // The top is computed as a 64-bit value, since rows far from the viewport can lie beyond int's
    // range.
    const qint64 top = geometry().top(index.row(), verticalScrollBar()->value());
    // Far outside the viewport a row's place does not fit in an int; any
    // place out of sight serves.
    const int y = int(std::clamp<qint64>(top, -(1 << 29), 1 << 29));
    return QRect(0, y, viewport()->width(), _row_height);
}

QModelIndex NoteListView::indexAt(const QPoint &point) const
{
    // Rows span the full viewport width, so only a point outside it misses every row.
    if (point.x() < 0 || point.x() >= viewport()->width())
        return QModelIndex();
    const qint64 row = geometry().row_at(point.y(), verticalScrollBar()->value());
    // row_at returns a negative value for a point below the last row, which yields no index.
    return row < 0 ? QModelIndex() : model()->index(int(row), 0, rootIndex());
}

void NoteListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex() || index.row() >= count())
        return;
    // A pending layout is applied first, so the row height and scroll range used here are current.
    executeDelayedItemsLayout();
    RowGeometry::Place place = RowGeometry::Place::Visible;
    switch (hint) {
    case PositionAtTop:
        place = RowGeometry::Place::Top;
        break;
    case PositionAtBottom:
        place = RowGeometry::Place::Bottom;
        break;
    case PositionAtCenter:
        place = RowGeometry::Place::Center;
        break;
    case EnsureVisible:
        break;
    }
    QScrollBar *bar = verticalScrollBar();
    const int value = geometry().scroll_value_for(index.row(), place, bar->value());
    // When no scrolling is needed, only the row itself is repainted, for example to show that it
    // became current.
    if (value == bar->value())
        viewport()->update(visualRect(index));
    else
        bar->setValue(value);
}

int NoteListView::horizontalOffset() const
{
    return 0;
}

int NoteListView::verticalOffset() const
{
    const qint64 offset = geometry().offset(verticalScrollBar()->value());
    // The offset is capped at int's maximum because the base view takes an int.
    return int(std::min<qint64>(offset, std::numeric_limits<int>::max()));
}

void NoteListView::scrollContentsBy(int dx, int dy)
{
    // With a row per scroll step, the scroll bar's change counts rows.
    const qint64 pixels = verticalScrollMode() == ScrollPerItem ? qint64(dy) * _row_height : dy;
    // Example: per item, dy = -3 with 40 px rows gives -120 px; in a 100 px viewport nothing shown
    // can be reused, so everything is repainted rather than shifted.
    if (std::abs(pixels) >= viewport()->height()) {
        viewport()->update();
        return;
    }
    QAbstractItemView::scrollContentsBy(dx, int(pixels));
}

bool NoteListView::isIndexHidden(const QModelIndex & /*index*/) const
{
    return false;
}

void NoteListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const RowGeometry rows = geometry();
    const int value = verticalScrollBar()->value();
    // The rectangle is clipped to the viewport, so rows out of sight are never chosen from it.
    const QRect area = rect.normalized().intersected(viewport()->rect());
    QItemSelection selection;
    if (!area.isEmpty()) {
        const qint64 first = rows.row_at(area.top(), value);
        qint64 last = rows.row_at(area.bottom(), value);
        // A drag below the last row selects through the last row.
        if (last < 0)
            last = rows.rows - 1;
        if (first >= 0 && last >= first)
            selection.select(model()->index(int(first), 0, rootIndex()),
                             model()->index(int(last), 0, rootIndex()));
    }
    // The command is applied even with an empty selection, so a clear in the flags still takes
    // effect.
    selectionModel()->select(selection, command);
}

QRegion NoteListView::visualRegionForSelection(const QItemSelection &selection) const
{
    const RowGeometry rows = geometry();
    const int value = verticalScrollBar()->value();
    const qint64 first_shown = rows.first_shown(value);
    const qint64 last_shown = rows.last_shown(value);
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        // Only ranges in column 0 under the root can have rows drawn.
        if (range.parent() != rootIndex() || range.left() > 0)
            continue;
        // Ranges are clipped to the rows shown: a selection of rows 0 to 1000 with rows 50 to 70
        // in view yields one rectangle covering rows 50 to 70.
        const qint64 top = std::max<qint64>(range.top(), first_shown);
        const qint64 bottom = std::min<qint64>(range.bottom(), last_shown);
        if (top > bottom)
            continue;
        const int y = int(rows.top(top, value));
        region += QRect(0, y, viewport()->width(), int((bottom - top + 1) * _row_height));
    }
    return region;
}

QModelIndex NoteListView::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/)
{
    // End goes to the last note, not to the last read so far.
    if (action == MoveEnd)
        if (NoteListModel *model = note_model())
            model->read_all();
    // The geometry is read after read_all, so rows.rows counts every note when End is pressed.
    const RowGeometry rows = geometry();
    if (rows.rows == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    // Without a current row, any key lands on the first row. focusInEvent relies on this so that
    // the first Down opens row 0.
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    const qint64 row = current.row();
    qint64 target = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        target = std::max<qint64>(0, row - 1);
        break;
    case MoveDown:
    case MoveNext:
        target = std::min(rows.rows - 1, row + 1);
        break;
    case MovePageUp:
        target = rows.page_up(row);
        break;
    case MovePageDown:
        target = rows.page_down(row);
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = rows.rows - 1;
        break;
    case MoveLeft:
    // Left and Right keep the current row.
    case MoveRight:
        break;
    }
    return model()->index(int(target), 0, rootIndex());
}

void NoteListView::paintEvent(QPaintEvent *event)
{
    if (!model() || !itemDelegate())
        return;
    const RowGeometry rows = geometry();
    const int value = verticalScrollBar()->value();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QStylePainter painter(viewport());
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QRect area = event->rect().intersected(viewport()->rect());
    if (area.isEmpty())
        return;
    // The rows to paint come from the exposed area alone, not from the whole list.
    qint64 first = rows.row_at(area.top(), value);
    const qint64 last_in_area = rows.row_at(area.bottom(), value);
    // An area reaching below the last row paints through the last row.
    const qint64 last = last_in_area < 0 ? rows.rows - 1 : last_in_area;
    // An area that starts below the last row has nothing to paint.
    if (first < 0)
        return;
    for (qint64 row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(int(row), 0, rootIndex());
        option.rect = visualRect(index);
        // The state is reset for each row, so one row's selected or focus flags do not carry over
        // to the next.
        option.state = state;
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            QPalette::ColorGroup group = QPalette::Normal;
            if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                group = QPalette::Disabled;
            }
            option.palette.setCurrentColorGroup(group);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            if (this->state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == _hover);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

bool NoteListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // The hovered index is recorded here because paintEvent sets the mouse-over state from it.
        _hover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        _hover = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(event);
}

void NoteListView::focusInEvent(QFocusEvent *event)
{
    // The previous value is restored at the end, so nested calls leave the flag as they found it.
    const bool was = std::exchange(_taking_focus, true);
    const bool had_current = currentIndex().isValid();
    _repaint_current_row_only([&] { QAbstractItemView::focusInEvent(event); });
    // Qt made the top row current: left so, the first key down would skip
    // it, and in a list of one row no key would open it.
    if (!had_current && currentIndex().isValid() && selectionModel())
        selectionModel()->clearCurrentIndex();
    _taking_focus = was;
}

void NoteListView::focusOutEvent(QFocusEvent *event)
{
    _repaint_current_row_only([&] { QAbstractItemView::focusOutEvent(event); });
}

// Qt repaints the whole list, and everything behind it, when the focus comes
// or goes; the style sheets make only the current row's frame depend on it.
// Opening a note moves the focus from the list to the body, so every click
// on a row paid for repainting every row twice.
template <typename Handler> void NoteListView::_repaint_current_row_only(Handler &&handler)
{
    const QPersistentModelIndex current = currentIndex();
    // Without a current row, Qt's focus handling may choose one: let it
    // repaint as it does.
    if (!current.isValid()) {
        handler();
        return;
    }
    QWidget *port = viewport();
    // Both prior states are saved and restored, so updates a caller had already disabled stay
    // disabled.
    const bool list_held = testAttribute(Qt::WA_UpdatesDisabled);
    const bool port_held = port->testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    port->setAttribute(Qt::WA_UpdatesDisabled, true);
    handler();
    port->setAttribute(Qt::WA_UpdatesDisabled, port_held);
    setAttribute(Qt::WA_UpdatesDisabled, list_held);
    // If the current row is unchanged, only its frame needs repainting; otherwise the whole
    // viewport is repainted.
    if (current == currentIndex())
        port->update(visualRect(current));
    else
        port->update();
}
