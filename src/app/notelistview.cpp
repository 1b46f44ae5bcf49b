#include "app/notelistview.h"

#include "app/notelistmodel.h"

#include <QFocusEvent>

#include <utility>

NoteListView::NoteListView(QWidget *parent) : QListView(parent) {}

NoteListModel *NoteListView::note_model() const
{
    return qobject_cast<NoteListModel *>(model());
}

int NoteListView::count() const
{
    return model() ? model()->rowCount() : 0;
}

int NoteListView::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void NoteListView::setCurrentRow(int row)
{
    if (!model() || !selectionModel())
        return;
    if (row < 0 || row >= count()) {
        selectionModel()->clearSelection();
        selectionModel()->clearCurrentIndex();
        return;
    }
    selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

qint64 NoteListView::note_id(int row) const
{
    return model()->index(row, 0).data(Qt::UserRole).toLongLong();
}

void NoteListView::doItemsLayout()
{
    QListView::doItemsLayout();
    _laid_out_row_height = _first_row_height();
}

// QListView lays every row out again, and repaints them all, when any row's
// data changes, in case its size did. With uniform item sizes only the first
// row's height counts: while it stays, an autosave repaints the one row it
// changed.
void NoteListView::dataChanged(const QModelIndex &top_left, const QModelIndex &bottom_right,
                               const QList<int> &roles)
{
    if (uniformItemSizes() && (top_left.row() > 0 || _first_row_height() == _laid_out_row_height))
        QAbstractItemView::dataChanged(top_left, bottom_right, roles);
    else
        QListView::dataChanged(top_left, bottom_right, roles);
}

int NoteListView::_first_row_height() const
{
    return model() && model()->rowCount() > 0 ? sizeHintForIndex(model()->index(0, 0)).height()
                                              : -1;
}

void NoteListView::focusInEvent(QFocusEvent *event)
{
    const bool was = std::exchange(_taking_focus, true);
    const bool had_current = currentIndex().isValid();
    _repaint_current_row_only([&] { QListView::focusInEvent(event); });
    // Qt made the top row current: left so, the first key down would skip
    // it, and in a list of one row no key would open it.
    if (!had_current && currentIndex().isValid() && selectionModel())
        selectionModel()->clearCurrentIndex();
    _taking_focus = was;
}

QModelIndex NoteListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // End goes to the last note, not to the last read so far.
    if (action == MoveEnd)
        if (NoteListModel *model = note_model())
            model->read_all();
    return QListView::moveCursor(action, modifiers);
}

void NoteListView::focusOutEvent(QFocusEvent *event)
{
    _repaint_current_row_only([&] { QListView::focusOutEvent(event); });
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
    const bool list_held = testAttribute(Qt::WA_UpdatesDisabled);
    const bool port_held = port->testAttribute(Qt::WA_UpdatesDisabled);
    setAttribute(Qt::WA_UpdatesDisabled, true);
    port->setAttribute(Qt::WA_UpdatesDisabled, true);
    handler();
    port->setAttribute(Qt::WA_UpdatesDisabled, port_held);
    setAttribute(Qt::WA_UpdatesDisabled, list_held);
    if (current == currentIndex())
        port->update(visualRect(current));
    else
        port->update();
}
