// The note list as the keyboard focus comes and goes: in every theme only the
// current row looks different, and only that row is painted again.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "support/featurefixture.h"

#include <QImage>
#include <QPaintEvent>
#include <QSettings>
#include <QtTest>

namespace {

// The region painted on a widget since the last take().
class PaintedRegion : public QObject {
public:
    // Installs itself as an event filter on the widget, so it sees every Paint event the widget
    // gets for as long as this object lives.
    explicit PaintedRegion(QWidget *widget) { widget->installEventFilter(this); }
    // Hands back what was painted and resets to empty, so each check sees only the paints since
    // the previous take().
    QRegion take() { return std::exchange(_painted, QRegion()); }
    bool any() const { return !_painted.isEmpty(); }

protected:
    // Only watches: returning false lets every event reach the widget as usual, and the regions of
    // all Paint events are united, so a spot painted twice counts once.
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            _painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QRegion _painted;
};

// The pixels of `a` and `b` that differ, as a region.
QRegion differences(const QImage &a, const QImage &b)
{
    // Walks only the size of a, so b must be at least as large; the callers pass two grabs of one
    // viewport. Each differing pixel adds a 1×1 rectangle, so boundingRect() of the result boxes
    // every change.
    QRegion found;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                found += QRect(x, y, 1, 1);
    return found;
}

} // namespace

class TestNoteListView : public WindowTest {
    Q_OBJECT
private slots:
    void focus_repaints_only_the_current_row_data();
    void focus_repaints_only_the_current_row();
    void save_repaints_only_its_row();

private:
    void prepare_test() override;
    // The second entry of the full listing, so the current row in the focus test is not the first
    // one.
    qint64 _open = 0;
};

void TestNoteListView::prepare_test()
{
    // Four notes with the same tag and body, differing only in title.
    NoteRepository store(_db_path);
    for (const char *title : {"Alpha", "Beta", "Gamma", "Delta"})
        store.update(store.create(title).id(), title, "tag", "Some body text");
    _open = store.list(QString(), "all").at(1).id();
}

void TestNoteListView::focus_repaints_only_the_current_row_data()
{
    QTest::addColumn<QString>("theme");
    // Each row stores its theme in QSettings before the window is built, so one check runs per
    // theme.
    for (const char *theme : {"Dark", "Dracula", "Light"})
        QTest::newRow(theme) << theme;
}

void TestNoteListView::focus_repaints_only_the_current_row()
{
    QFETCH(QString, theme);
    QSettings().setValue("theme", theme);
    auto window = window_with_open_note(_db_path, _open);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    NoteListView *list = window->note_list();
    QWidget *port = list->viewport();
    // Taken before the focus moves; every painted region and changed pixel below must lie within
    // it.
    const QRect current = list->visualRect(list->currentIndex());
    QVERIFY(!current.isEmpty());
    QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
    // The focus may reach the editor only after the window shows, hence the retry; the unfocused
    // image is grabbed after it.
    QTRY_VERIFY(window->body_edit()->hasFocus());
    const QImage without_focus = port->grab().toImage();

    PaintedRegion painted(port);
    // Paints still queued from showing the window are flushed and dropped, leaving only those the
    // focus change causes.
    QCoreApplication::processEvents();
    painted.take();
    list->setFocus();
    QTRY_VERIFY(painted.any());
    // QTRY_VERIFY stops at the first paint; events still queued are processed so later paints from
    // the same change are counted too.
    QCoreApplication::processEvents();
    QVERIFY(current.contains(painted.take().boundingRect()));
    const QImage with_focus = port->grab().toImage();
    // The focus frame shows, and nothing else changes.
    const QRegion changed = differences(without_focus, with_focus);
    QVERIFY(!changed.isEmpty());
    QVERIFY2(current.contains(changed.boundingRect()),
             qPrintable(QStringLiteral("changed outside the current row: %1")
                            .arg(QVariant(changed.boundingRect()).toString())));

    painted.take(); // what grab() painted
    // Giving the focus back must again repaint only that row and restore exactly the unfocused
    // pixels.
    window->body_edit()->setFocus();
    QTRY_VERIFY(painted.any());
    QCoreApplication::processEvents();
    QVERIFY(current.contains(painted.take().boundingRect()));
    QCOMPARE(port->grab().toImage(), without_focus);
}

void TestNoteListView::save_repaints_only_its_row()
{
    // The newest note: saving it keeps its place at the top.
    const qint64 newest = NoteRepository(_db_path).list(QString(), "all").at(0).id();
    auto window = window_with_open_note(_db_path, newest);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    NoteListView *list = window->note_list();
    QCOMPARE(list->currentRow(), 0);
    const QRect row = list->visualRect(list->currentIndex());
    PaintedRegion painted(list->viewport());
    QCoreApplication::processEvents();
    painted.take();

    window->body_edit()->setPlainText("A new first line");
    QVERIFY(window->save_current(true));
    QTRY_VERIFY(painted.any());
    // QTRY_VERIFY returns at the first paint; the wait lets further paints from the save arrive
    // before the check.
    QTest::qWait(50);
    QVERIFY(row.contains(painted.take().boundingRect()));
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list->currentIndex().data().toString().contains("A new first line"));
}

QTEST_MAIN(TestNoteListView)
#include "tst_notelistview.moc"
