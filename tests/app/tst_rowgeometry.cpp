// The note list's rows as arithmetic: where each lies, which a key or the
// scroll bar reaches, and that the view built on it draws and answers as
// Qt's own list does, at a cost that does not grow with the list.

#include "app/notelistview.h"
#include "app/rowgeometry.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QtTest>

namespace {

// Builds geometry from its four inputs; per_row chooses whether the scroll value counts rows or
// pixels, as the pixel rows of the tests show.
RowGeometry rows_of(qint64 rows, int height, int viewport, bool per_row)
{
    RowGeometry geometry;
    geometry.rows = rows;
    geometry.row_height = height;
    geometry.viewport_height = viewport;
    geometry.per_row = per_row;
    return geometry;
}

// A list of any length whose rows cost nothing, counting what is asked of it.
class CountingModel : public QAbstractListModel {
public:
    explicit CountingModel(int rows) : _rows(rows) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent has no children, keeping the model a flat list.
        return parent.isValid() ? 0 : _rows;
    }
    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        // Each call is counted whatever row it asks for; the counters are mutable because index
        // and data are const overrides.
        ++indexes;
        return QAbstractListModel::index(row, column, parent);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        ++reads;
        if (role == Qt::DisplayRole)
            return QStringLiteral("TODAY  ·  Row %1\npreview").arg(index.row());
        return QVariant();
    }
    void grow(int rows)
    {
        // Appends rows at the end through begin and end insertion, so attached views learn of them
        // as an insertion rather than a reset.
        beginInsertRows(QModelIndex(), _rows, _rows + rows - 1);
        _rows += rows;
        endInsertRows();
    }
    mutable qint64 indexes = 0;
    mutable qint64 reads = 0;

private:
    int _rows;
};

QStringList labels(int rows)
{
    QStringList texts;
    // Two lines per row, a heading and a first body line; the day number cycles from 1 to 28.
    for (int row = 0; row < rows; ++row)
        texts << QStringLiteral("NOV %1  ·  Title %2\nfirst line of the body")
                     .arg(row % 28 + 1)
                     .arg(row);
    return texts;
}

// One style sheet for both views, so their items get the same padding and border and their rows
// the same height.
const char *const STYLE = "NoteListView, QListView { border: none; }"
                          "NoteListView::item, QListView::item { padding: 7px 6px;"
                          " border: 1px solid transparent; }";

} // namespace

class TestRowGeometry : public QObject {
    Q_OBJECT
private slots:
    void scroll_range_data();
    void scroll_range();
    void rows_at_places_data();
    void rows_at_places();
    void scrolling_to_a_row_data();
    void scrolling_to_a_row();
    void page_keys_data();
    void page_keys();
    void view_matches_qt_list_data();
    void view_matches_qt_list();
    void keys_reach_every_row_data();
    void keys_reach_every_row();
    void new_height_lays_out_again();
    void layout_costs_the_same_for_any_length();
    void screen_readers_see_the_rows();
};

void TestRowGeometry::scroll_range_data()
{
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("viewport");
    QTest::addColumn<bool>("per_row");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("page");
    QTest::newRow("empty") << qint64(0) << 40 << 300 << true << 0 << 0;
    QTest::newRow("one row") << qint64(1) << 40 << 300 << true << 0 << 1;
    // Rows of 40 in a view 200 high fit 5 exactly, so the maximum is 0 and a page is 5 rows.
    QTest::newRow("fits exactly") << qint64(5) << 40 << 200 << true << 0 << 5;
    QTest::newRow("one more than fits") << qint64(6) << 40 << 200 << true << 1 << 5;
    // A view 230 high holds 230 / 40 = 5 whole rows; 100 rows then give a maximum of 95 and a page
    // of 5.
    QTest::newRow("part row at the bottom") << qint64(100) << 40 << 230 << true << 95 << 5;
    // A row of 400 in a view of 300 gives one row per page and a maximum of 3 - 1 = 2.
    QTest::newRow("row taller than the view") << qint64(3) << 400 << 300 << true << 2 << 1;
    // 700 / 48 = 14 whole rows, so the maximum is one million less 14.
    QTest::newRow("a million") << qint64(1000000) << 48 << 700 << true << 1000000 - 14 << 14;
    // Scrolled by pixels, even an empty list has a page of the viewport's height.
    QTest::newRow("pixels, empty") << qint64(0) << 40 << 300 << false << 0 << 300;
    QTest::newRow("pixels, fits") << qint64(5) << 40 << 200 << false << 0 << 200;
    // 100 × 40 = 4000 pixels less a view of 230 gives 3770.
    QTest::newRow("pixels, long") << qint64(100) << 40 << 230 << false << 3770 << 230;
    // 100 million × 48 is 4.8 billion pixels, beyond an int, so the maximum stops at the largest
    // int.
    QTest::newRow("pixels past an int")
        << qint64(100000000) << 48 << 700 << false << std::numeric_limits<int>::max() << 700;
}

void TestRowGeometry::scroll_range()
{
    QFETCH(qint64, rows);
    QFETCH(int, height);
    QFETCH(int, viewport);
    QFETCH(bool, per_row);
    const RowGeometry geometry = rows_of(rows, height, viewport, per_row);
    QTEST(geometry.scroll_maximum(), "maximum");
    QTEST(geometry.page_step(), "page");
    if (rows == 0)
        return;
    // At the scroll bar's end the last row shows whole (a row taller than
    // the view starts at its top).
    const qint64 last_top = geometry.top(rows - 1, geometry.scroll_maximum());
    // These checks run only while the whole height fits an int; past that the clamped maximum is
    // not the end of the list.
    if (rows * height <= std::numeric_limits<int>::max()) {
        QVERIFY(last_top >= 0);
        // For a row taller than the view, min gives the viewport height, which with the check
        // above forces its top to 0.
        QVERIFY(last_top + std::min(height, viewport) <= viewport);
        QCOMPARE(geometry.last_shown(geometry.scroll_maximum()), rows - 1);
    }
}

void TestRowGeometry::rows_at_places_data()
{
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<bool>("per_row");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("y");
    QTest::addColumn<qint64>("row");
    // Rows of 40 in a view 230 high.
    QTest::newRow("empty list") << qint64(0) << true << 0 << 10 << qint64(-1);
    QTest::newRow("top edge") << qint64(10) << true << 0 << 0 << qint64(0);
    QTest::newRow("last pixel of row 0") << qint64(10) << true << 0 << 39 << qint64(0);
    QTest::newRow("first pixel of row 1") << qint64(10) << true << 0 << 40 << qint64(1);
    QTest::newRow("below the last row") << qint64(3) << true << 0 << 120 << qint64(-1);
    QTest::newRow("above the view") << qint64(10) << true << 0 << -1 << qint64(-1);
    QTest::newRow("below the view") << qint64(100) << true << 0 << 230 << qint64(-1);
    // Scrolled 7 rows, y 45 lies in the second row shown: 7 + 45 / 40 = 8.
    QTest::newRow("scrolled by rows") << qint64(100) << true << 7 << 45 << qint64(8);
    QTest::newRow("scrolled to the end") << qint64(100) << true << 95 << 199 << qint64(99);
    // At scroll 95 the five whole rows end at y 200; below that would be row 100, past the list.
    QTest::newRow("under the last row at the end")
        << qint64(100) << true << 95 << 200 << qint64(-1);
    // By pixels, scroll 30 plus y 9 is pixel 39, the last of row 0; y 10 is pixel 40, the first of
    // row 1.
    QTest::newRow("scrolled by pixels") << qint64(100) << false << 30 << 9 << qint64(0);
    QTest::newRow("by pixels, next row") << qint64(100) << false << 30 << 10 << qint64(1);
    QTest::newRow("a million down") << qint64(1000000) << true << 999990 << 0 << qint64(999990);
}

void TestRowGeometry::rows_at_places()
{
    QFETCH(qint64, rows);
    QFETCH(bool, per_row);
    QFETCH(int, scroll);
    QFETCH(int, y);
    QFETCH(qint64, row);
    const RowGeometry geometry = rows_of(rows, 40, 230, per_row);
    QCOMPARE(geometry.row_at(y, scroll), row);
    if (row >= 0) {
        const qint64 top = geometry.top(row, scroll);
        // Any row found must contain y and lie between the first and last rows shown.
        QVERIFY(top <= y && y < top + 40);
        QVERIFY(geometry.first_shown(scroll) <= row && row <= geometry.last_shown(scroll));
    }
}

void TestRowGeometry::scrolling_to_a_row_data()
{
    QTest::addColumn<bool>("per_row");
    QTest::addColumn<int>("scroll");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("expected");
    const int visible = int(RowGeometry::Place::Visible);
    const int top = int(RowGeometry::Place::Top);
    const int bottom = int(RowGeometry::Place::Bottom);
    const int center = int(RowGeometry::Place::Center);
    // 100 rows of 40 in a view 230 high: 5 whole rows.
    QTest::newRow("shown whole: no move") << true << 10 << qint64(12) << visible << 10;
    // At scroll 10 rows 10 to 14 show whole; bringing row 15 to the bottom scrolls to 15 - 5 + 1 =
    // 11.
    QTest::newRow("cut at the bottom: to the bottom") << true << 10 << qint64(15) << visible << 11;
    QTest::newRow("above: to the top") << true << 10 << qint64(3) << visible << 3;
    QTest::newRow("top") << true << 0 << qint64(40) << top << 40;
    // Row 98 at the top would need 98, clamped to the maximum of 95.
    QTest::newRow("top, near the end") << true << 0 << qint64(98) << top << 95;
    QTest::newRow("bottom, near the start") << true << 50 << qint64(2) << bottom << 0;
    // Centring row 50 among five whole rows puts two rows above it: 48.
    QTest::newRow("center") << true << 0 << qint64(50) << center << 48;
    QTest::newRow("last row") << true << 0 << qint64(99) << visible << 95;
    // A row past the list leaves the scroll value as it was.
    QTest::newRow("row out of range") << true << 7 << qint64(100) << top << 7;
    QTest::newRow("pixels, shown whole") << false << 400 << qint64(12) << visible << 400;
    // Row 12 spans pixels 480 to 520; shown at the bottom, that is 520 - 230 = 290.
    QTest::newRow("pixels, below") << false << 0 << qint64(12) << visible << 290;
    QTest::newRow("pixels, above") << false << 600 << qint64(12) << visible << 480;
    // Row 50's middle is at 2020; less half the view, 115, gives 1905.
    QTest::newRow("pixels, center") << false << 0 << qint64(50) << center << 1905;
    // Row 99 at the top would be 3960, clamped to 3770.
    QTest::newRow("pixels, last row") << false << 0 << qint64(99) << top << 3770;
}

void TestRowGeometry::scrolling_to_a_row()
{
    QFETCH(bool, per_row);
    QFETCH(int, scroll);
    QFETCH(qint64, row);
    QFETCH(int, place);
    const RowGeometry geometry = rows_of(100, 40, 230, per_row);
    QTEST(geometry.scroll_value_for(row, RowGeometry::Place(place), scroll), "expected");
}

void TestRowGeometry::page_keys_data()
{
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<int>("viewport");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("down");
    QTest::addColumn<qint64>("up");
    // Rows of 40: a view 230 high shows 5 whole, a page moves 4.
    QTest::newRow("middle") << qint64(100) << 230 << qint64(50) << qint64(54) << qint64(46);
    // From row 2 a page up would pass 0, so it stops at the first row; near the end a page down
    // stops at row 99.
    QTest::newRow("near the top") << qint64(100) << 230 << qint64(2) << qint64(6) << qint64(0);
    QTest::newRow("near the end") << qint64(100) << 230 << qint64(98) << qint64(99) << qint64(94);
    QTest::newRow("one row") << qint64(1) << 230 << qint64(0) << qint64(0) << qint64(0);
    // An empty list has no row to move to: -1.
    QTest::newRow("empty") << qint64(0) << 230 << qint64(0) << qint64(-1) << qint64(-1);
    // A view of 50 or of 20 holds at most one whole row, yet a page still moves one row.
    QTest::newRow("view of one row") << qint64(10) << 50 << qint64(5) << qint64(6) << qint64(4);
    QTest::newRow("view smaller than a row")
        << qint64(10) << 20 << qint64(5) << qint64(6) << qint64(4);
}

void TestRowGeometry::page_keys()
{
    QFETCH(qint64, rows);
    QFETCH(int, viewport);
    QFETCH(qint64, from);
    const RowGeometry geometry = rows_of(rows, 40, viewport, true);
    QTEST(geometry.page_down(from), "down");
    QTEST(geometry.page_up(from), "up");
}

void TestRowGeometry::view_matches_qt_list_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scroll_rows");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one row") << 1 << 0;
    QTest::newRow("fits") << 4 << 0;
    QTest::newRow("long, at the top") << 500 << 0;
    QTest::newRow("long, scrolled") << 500 << 37;
    QTest::newRow("long, at the end") << 500 << 1000;
}

// Qt's list with rows of one size is the slow form of the same arithmetic:
// rows, scroll range and hit tests must agree with it, and so must the pixels.
void TestRowGeometry::view_matches_qt_list()
{
    QFETCH(int, rows);
    QFETCH(int, scroll_rows);
    QStringListModel model(labels(rows));
    QWidget window;
    window.setStyleSheet(QString::fromLatin1(STYLE));
    auto *layout = new QHBoxLayout(&window);
    auto *ours = new NoteListView;
    auto *qts = new QListView;
    // Uniform sizes make Qt's list give every row one height, the case the arithmetic models.
    qts->setUniformItemSizes(true);
    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(ours), static_cast<QAbstractItemView *>(qts)}) {
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setTextElideMode(Qt::ElideRight);
        view->setModel(&model);
        // The same fixed size, no horizontal bar and the same elision make both viewports the same
        // size.
        view->setFixedSize(220, 330);
        layout->addWidget(view);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(ours->viewport()->size(), qts->viewport()->size());
    QCOMPARE(ours->verticalScrollBar()->maximum(), qts->verticalScrollBar()->maximum());
    // Scrolling 1000 rows is past the end of 500 rows; both scroll bars clamp it, and their values
    // must agree.
    ours->verticalScrollBar()->setValue(scroll_rows);
    qts->verticalScrollBar()->setValue(scroll_rows);
    QCoreApplication::processEvents();
    QCOMPARE(ours->verticalScrollBar()->value(), qts->verticalScrollBar()->value());
    if (rows > 0)
        QCOMPARE(ours->row_height(), qts->visualRect(model.index(0)).height());
    for (int row = 0; row < rows; ++row) {
        const QRect rect = qts->visualRect(model.index(row));
        // Only rows that Qt's list places in its viewport are compared.
        if (!rect.intersects(qts->viewport()->rect()))
            continue;
        QCOMPARE(ours->visualRect(model.index(row)), rect);
    }
    // Hit tests every 7 pixels down the viewport, including the empty space below a short list.
    for (int y = 0; y < ours->viewport()->height(); y += 7)
        QCOMPARE(ours->indexAt(QPoint(30, y)), qts->indexAt(QPoint(30, y)));
    if (rows > 0) {
        // The current row is one below the first shown, so its highlight is in both pictures.
        ours->setCurrentRow(qMin(rows - 1, scroll_rows + 1));
        qts->setCurrentIndex(model.index(qMin(rows - 1, scroll_rows + 1)));
        QCoreApplication::processEvents();
    }
    // Without the focus, and each with it in turn.
    ours->setFocusPolicy(Qt::NoFocus);
    qts->setFocusPolicy(Qt::NoFocus);
    ours->clearFocus();
    qts->clearFocus();
    QCOMPARE(ours->viewport()->grab().toImage(), qts->viewport()->grab().toImage());
    ours->setFocusPolicy(Qt::StrongFocus);
    qts->setFocusPolicy(Qt::StrongFocus);
    // Each view is grabbed while it holds the focus, since giving the focus to the other takes it
    // away.
    ours->setFocus();
    const QImage focused = ours->viewport()->grab().toImage();
    qts->setFocus();
    QCOMPARE(focused, qts->viewport()->grab().toImage());
}

void TestRowGeometry::keys_reach_every_row_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << 0;
    QTest::newRow("one row") << 1;
    QTest::newRow("a screen") << 6;
    QTest::newRow("many screens") << 3000;
}

// Home, End, the page keys and the arrows from the keyboard, through the view
// as the window shows it: every row can be reached and is scrolled into view.
void TestRowGeometry::keys_reach_every_row()
{
    QFETCH(int, rows);
    QStringListModel model(labels(rows));
    NoteListView view;
    view.setStyleSheet(QString::fromLatin1(STYLE));
    view.setModel(&model);
    view.resize(220, 330);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    view.setCurrentRow(0);
    const auto shown_whole = [&](int row) {
        return view.viewport()->rect().contains(view.visualRect(model.index(row)));
    };
    // Ctrl+End goes to the last row, scrolled fully down; with no rows there is no current row.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    if (rows == 0) {
        QCOMPARE(view.currentRow(), -1);
        return;
    }
    QCOMPARE(view.currentRow(), rows - 1);
    QVERIFY(shown_whole(rows - 1));
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    // Down at the last row stays there.
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.currentRow(), rows - 1);
    QTest::keyClick(&view, Qt::Key_PageUp);
    // A page is the whole rows shown less one, and at least one.
    const int page = std::max(1, view.viewport()->height() / view.row_height() - 1);
    QCOMPARE(view.currentRow(), std::max(0, rows - 1 - page));
    QVERIFY(shown_whole(view.currentRow()));
    QTest::keyClick(&view, Qt::Key_Home);
    QCOMPARE(view.currentRow(), 0);
    QCOMPARE(view.verticalScrollBar()->value(), 0);
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(view.currentRow(), std::min(rows - 1, page));
    QVERIFY(shown_whole(view.currentRow()));
    QTest::keyClick(&view, Qt::Key_Up);
    // Up from the page-down row moves one back, never below 0.
    QCOMPARE(view.currentRow(), std::max(0, std::min(rows - 1, page) - 1));
    // The scroll bar dragged to its end shows the last row whole.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QVERIFY(shown_whole(rows - 1));
    const QRect last = view.visualRect(model.index(rows - 1));
    QCOMPARE(view.indexAt(last.center()), model.index(rows - 1));
    // A click at the last row's centre makes it current and selected.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, last.center());
    QCOMPARE(view.currentRow(), rows - 1);
    QVERIFY(view.selectionModel()->isRowSelected(rows - 1));
}

void TestRowGeometry::new_height_lays_out_again()
{
    QStringListModel model(labels(200));
    NoteListView view;
    view.setModel(&model);
    view.resize(220, 330);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int before = view.row_height();
    const int maximum = view.verticalScrollBar()->maximum();
    // With rows of one height, row 3 starts at three row heights.
    QCOMPARE(view.visualRect(model.index(3)).top(), 3 * before);

    QFont bigger = view.font();
    // Doubling the point size; the new row height may arrive only after events, hence the polling.
    bigger.setPointSize(bigger.pointSize() * 2);
    view.setFont(bigger);
    QTRY_VERIFY(view.row_height() > before);
    QCOMPARE(view.visualRect(model.index(3)).top(), 3 * view.row_height());
    QVERIFY(view.verticalScrollBar()->maximum() > maximum);

    // A theme's padding is a new style sheet.
    const int font_height = view.row_height();
    view.setStyleSheet(QStringLiteral("NoteListView::item { padding: 20px; }"));
    // Padding of 20 on top and bottom must add at least 30 pixels over the font's row height.
    QTRY_VERIFY(view.row_height() >= font_height + 30);
    QCOMPARE(view.visualRect(model.index(3)).top(), 3 * view.row_height());
    view.setStyleSheet(QString());
    // Clearing the sheet brings back the row height of the font alone.
    QTRY_COMPARE(view.row_height(), font_height);
}

// Filling, growing and scrolling a long list asks the model only about the
// rows shown: Qt's list asked about every row, twice, at each of them.
void TestRowGeometry::layout_costs_the_same_for_any_length()
{
    // A million rows, then 250000 more, 1250000 in all.
    CountingModel model(1000000);
    NoteListView view;
    view.resize(220, 330);
    view.setModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    model.grow(250000);
    view.setFocus();
    view.setCurrentRow(0);
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_PageUp);
    QCoreApplication::processEvents();
    // End then Page Up lands one page above the last row, a page being the whole rows shown less
    // one.
    QCOMPARE(view.currentRow(), 1250000 - 1 - (view.viewport()->height() / view.row_height() - 1));
    // Both counts must stay under 2000 however long the list is.
    QVERIFY2(model.indexes < 2000, qPrintable(QString::number(model.indexes)));
    QVERIFY2(model.reads < 2000, qPrintable(QString::number(model.reads)));
}

// A screen reader is told of a list and its rows, each with its text and
// the place it is drawn at, the last one included.
void TestRowGeometry::screen_readers_see_the_rows()
{
    const QStringList texts = labels(50);
    QStringListModel model(texts);
    NoteListView view;
    view.setModel(&model);
    view.resize(220, 330);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Scrolled to the end so that the last row is drawn and has a place.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->childCount(), 50);
    QAccessibleInterface *last = list->child(49);
    QVERIFY(last);
    QCOMPARE(last->text(QAccessible::Name), texts.at(49));
    const QRect drawn = view.visualRect(model.index(49));
    // The accessible rectangle is in screen coordinates: the row's viewport rectangle mapped to
    // global.
    QCOMPARE(last->rect(), QRect(view.viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
}

QTEST_MAIN(TestRowGeometry)
#include "tst_rowgeometry.moc"
