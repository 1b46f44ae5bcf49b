#pragma once

// The note list's view: one two-line row per note of a NoteListModel, the
// note's id under Qt::UserRole. Every row has the first row's height, so
// where a row lies, which rows to paint and where a key or the scroll bar
// goes are arithmetic (RowGeometry): nothing costs more for a longer list.
// Style sheets address it by its class name. It stays a QListView, for what
// screen readers are told of a list and its rows, but none of QListView's own
// per-row layout runs: every place is taken from the arithmetic here.

#include "app/rowgeometry.h"

#include <QListView>
#include <QPersistentModelIndex>

class NoteListModel;

class NoteListView : public QListView {
    Q_OBJECT

public:
    explicit NoteListView(QWidget *parent = nullptr);

    NoteListModel *note_model() const;
    // Rows listed so far.
    int count() const;
    // The current row, or -1.
    int currentRow() const;
    // Makes a row current and the only one selected; -1 clears both.
    void setCurrentRow(int row);
    // The note id of a row.
    qint64 note_id(int row) const;
    // The height every row is drawn with.
    int row_height() const { return _row_height; }
    // The arithmetic of the rows as now laid out.
    RowGeometry geometry() const;

    // True while the focus comes in: Qt then makes the top row current when
    // none is, which is no choice of the user's (and is undone).
    bool taking_focus() const { return _taking_focus; }

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void resizeEvent(QResizeEvent *event) override;
    void dataChanged(const QModelIndex &top_left, const QModelIndex &bottom_right,
                     const QList<int> &roles = QList<int>()) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    template <typename Handler> void _repaint_current_row_only(Handler &&handler);
    // The first row's height, or the last one known when there is none.
    int _measured_row_height() const;
    void _rows_removed();

    int _row_height = 1;
    // Qt's views lay out again before rows go; these rows are counted after.
    QMetaObject::Connection _removals;
    // The row under the mouse, drawn hovered.
    QPersistentModelIndex _hover;
    bool _taking_focus = false;
};
