#include "app/notelistview.h"

#include "app/notelistmodel.h"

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
