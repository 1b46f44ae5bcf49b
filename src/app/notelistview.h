#pragma once

// The note list's view: one two-line row per note of a NoteListModel, the
// note's id under Qt::UserRole. Style sheets address it by its class name.

#include <QListView>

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

    // True while the focus comes in: Qt then makes the top row current when
    // none is, which is no choice of the user's (and is undone).
    bool taking_focus() const { return _taking_focus; }

    void doItemsLayout() override;

protected:
    void dataChanged(const QModelIndex &top_left, const QModelIndex &bottom_right,
                     const QList<int> &roles = QList<int>()) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    template <typename Handler> void _repaint_current_row_only(Handler &&handler);
    int _first_row_height() const;

    // The first row's height at the last layout: with uniform item sizes,
    // every row's. Rows are as wide as the list whatever their texts.
    int _laid_out_row_height = -1;
    bool _taking_focus = false;
};
