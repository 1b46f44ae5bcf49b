#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QScrollArea;
class QVBoxLayout;

// The rows of the backlinks panel, built as they come into view: a note that
// thousands of others link to would otherwise lay out thousands of wrapped
// labels on every change of the window's layout. The first rows are built at
// once, more whenever the list is scrolled (or tabbed) near its end.
class BacklinkRows : public QObject {
    Q_OBJECT
public:
    // Rows built at once and then per step.
    static constexpr int BATCH = 25;

    // `add_row` builds the row of one linking note, given by its id, into
    // `layout`: each note is read only when its row is built.
    BacklinkRows(QScrollArea *scroll, QVBoxLayout *layout,
                 std::function<void(qint64 source_id)> add_row, QObject *parent = nullptr);

    // Rows for the notes `linking` names from now on; the caller has emptied
    // the layout.
    void show(QList<qint64> linking);
    int built() const { return _built; }
    int pending() const { return int(_linking.size()) - _built; }
    // Builds the next rows when the shown part is near the end.
    void fill();

private:
    QScrollArea *_scroll;
    QVBoxLayout *_layout;
    std::function<void(qint64)> _add_row;
    QList<qint64> _linking;
    int _built = 0;
};
