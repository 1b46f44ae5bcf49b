// The note list of a library of thousands of notes, driven as a user drives
// it: the keys, the wheel and the scroll bar reach its last (oldest) note at
// once, and the focus entering the list, or a search cleared, changes which
// note is open in no way.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "support/featurefixture.h"
#include "support/typekey.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <sqlite3.h>

using test_support::type_key;

class TestWindowList : public WindowTest {
    Q_OBJECT
private slots:
    void keys_reach_the_last_note_data();
    void keys_reach_the_last_note();
    void scrolling_reaches_the_last_note_data();
    void scrolling_reaches_the_last_note();
    void cleared_search_shows_the_open_note_data();
    void cleared_search_shows_the_open_note();
    void focus_into_a_list_without_the_open_note_opens_nothing();
    void open_note_far_down_is_marked_when_its_rows_come();

private:
    void prepare_test() override;
    // A shown, active window with the newest note open.
    std::unique_ptr<MainWindow> shown_window();
    qint64 id_of(int number) const { return _first_id + number; }
    // Presses Tab until the list has the focus.
    static void tab_to_the_list(MainWindow &window);

    static constexpr int NOTES = 2000;
    // "Note 0000" .. "Note 1999", each updated after the one before.
    qint64 _first_id = 0;
};

void TestWindowList::prepare_test()
{
    NoteRepository store(_db_path);
    char *error = nullptr;
    const int code = sqlite3_exec(
        store.connection(),
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 1999) "
        "INSERT INTO notes (title, tags, body, created_at, updated_at, pinned, archived) "
        "SELECT printf('Note %04d', i), '', 'Body of note ' || i, "
        "strftime('%Y-%m-%dT%H:%M:%S+00:00', 1700000000 + i, 'unixepoch'), "
        "strftime('%Y-%m-%dT%H:%M:%S+00:00', 1700000000 + i, 'unixepoch'), 0, 0 FROM c",
        nullptr, nullptr, &error);
    QVERIFY2(code == SQLITE_OK, error);
    _first_id = store.list_rows(QString(), "all", "modified", false).constLast().id;
    QCOMPARE(store.get(_first_id).title(), QStringLiteral("Note 0000"));
    QCOMPARE(store.get(id_of(NOTES - 1)).title(), QStringLiteral("Note 1999"));
}

std::unique_ptr<MainWindow> TestWindowList::shown_window()
{
    auto window = window_with_open_note(_db_path, id_of(NOTES - 1));
    window->resize(760, 500);
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    return window;
}

void TestWindowList::tab_to_the_list(MainWindow &window)
{
    for (int presses = 0; presses < 10 && !window.note_list()->hasFocus(); ++presses)
        type_key("Tab");
    QVERIFY(window.note_list()->hasFocus());
}

void TestWindowList::keys_reach_the_last_note_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("presses");
    QTest::newRow("End") << "End" << 1;
    QTest::newRow("Ctrl+End") << "Ctrl+End" << 1;
    // More than enough pages for the whole list, not one page per note.
    QTest::newRow("Page Down") << "PgDown" << NOTES / 5;
}

// The list is browsed from the keyboard: each key opens its row.
void TestWindowList::keys_reach_the_last_note()
{
    QFETCH(QString, key);
    QFETCH(int, presses);
    const auto window = shown_window();
    NoteListView *list = window->note_list();
    QCOMPARE(list->count(), NOTES);
    list->setFocus(Qt::TabFocusReason);
    QCOMPARE(list->currentRow(), 0);
    for (int i = 0; i < presses && list->currentRow() < NOTES - 1; ++i)
        type_key(key);
    QCOMPARE(list->currentRow(), NOTES - 1);
    QCOMPARE(list->note_id(NOTES - 1), id_of(0));
    QCOMPARE(*window->current_note_id(), id_of(0));
    QVERIFY(list->hasFocus());
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    // And back to the top.
    type_key("Home");
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(*window->current_note_id(), id_of(NOTES - 1));
}

void TestWindowList::scrolling_reaches_the_last_note_data()
{
    QTest::addColumn<bool>("wheel");
    QTest::newRow("scroll bar") << false;
    QTest::newRow("wheel") << true;
}

// Scrolling shows the last row and opens nothing.
void TestWindowList::scrolling_reaches_the_last_note()
{
    QFETCH(bool, wheel);
    const auto window = shown_window();
    NoteListView *list = window->note_list();
    QScrollBar *bar = list->verticalScrollBar();
    if (wheel) {
        // Qt scrolls at most a page per turn: as many turns as it takes.
        const QPoint at = list->viewport()->rect().center();
        for (int turns = 0; turns < NOTES && bar->value() < bar->maximum(); ++turns) {
            QWheelEvent turn(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 10),
                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list->viewport(), &turn);
            QCoreApplication::processEvents();
        }
    } else {
        bar->setValue(bar->maximum());
    }
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), bar->maximum());
    const QRect bottom = list->visualRect(list->model()->index(NOTES - 1, 0));
    QVERIFY(list->viewport()->rect().contains(bottom));
    QCOMPARE(list->indexAt(bottom.center()).data(Qt::UserRole).toLongLong(), id_of(0));
    QVERIFY(list->indexAt(bottom.center()).data().toString().contains("Note 0000"));
    QCOMPARE(*window->current_note_id(), id_of(NOTES - 1));
}

void TestWindowList::cleared_search_shows_the_open_note_data()
{
    QTest::addColumn<bool>("clear_button");
    QTest::newRow("clear button") << true;
    QTest::newRow("Ctrl+A, Backspace") << false;
}

// A note opened from a search stays open when the search is cleared, and the
// whole list shows it selected, scrolled to; the focus moving into the list
// then changes nothing.
void TestWindowList::cleared_search_shows_the_open_note()
{
    QFETCH(bool, clear_button);
    const auto window = shown_window();
    NoteListView *list = window->note_list();
    QLineEdit *search = window->search();
    QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY(search->hasFocus());
    for (const QChar c : QStringLiteral("Note 0600"))
        type_key(QString(c));
    QCOMPARE(list->count(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    QCOMPARE(*window->current_note_id(), id_of(600));

    if (clear_button) {
        QToolButton *clear = search->findChild<QToolButton *>();
        QVERIFY(clear && clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
    } else {
        QTest::mouseClick(search, Qt::LeftButton);
        type_key("Ctrl+A");
        type_key("Backspace");
    }
    QVERIFY(search->text().isEmpty());
    QCOMPARE(list->count(), NOTES);
    QCOMPARE(*window->current_note_id(), id_of(600));
    QCOMPARE(list->currentIndex().data(Qt::UserRole).toLongLong(), id_of(600));
    QCOMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{list->currentIndex()});
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));

    QTest::mouseClick(search, Qt::LeftButton);
    tab_to_the_list(*window);
    QCOMPARE(*window->current_note_id(), id_of(600));
    QCOMPARE(list->currentIndex().data(Qt::UserRole).toLongLong(), id_of(600));
    // The keys browse on from the open note.
    type_key("Down");
    QCOMPARE(*window->current_note_id(), id_of(599));
}

void TestWindowList::focus_into_a_list_without_the_open_note_opens_nothing()
{
    const auto window = shown_window();
    NoteListView *list = window->note_list();
    QLineEdit *search = window->search();
    QTest::mouseClick(search, Qt::LeftButton);
    for (const QChar c : QStringLiteral("Note 07"))
        type_key(QString(c));
    QCOMPARE(list->count(), 100);
    QCOMPARE(list->currentRow(), -1);
    tab_to_the_list(*window);
    QCOMPARE(*window->current_note_id(), id_of(NOTES - 1));
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
    // The keys still choose a note, from the top row.
    type_key("Down");
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(*window->current_note_id(), list->note_id(list->currentRow()));
    QVERIFY(window->current_note_id() != id_of(NOTES - 1));
}

QTEST_MAIN(TestWindowList)
// A list rebuilt while the oldest note is open: read from the store, its
// first screen comes at once, and the open note's row is current once the
// rest has come in; kept whole, it comes back whole with that row current.
void TestWindowList::open_note_far_down_is_marked_when_its_rows_come()
{
    const auto window = shown_window();
    NoteListView *list = window->note_list();
    list->setFocus(Qt::TabFocusReason);
    type_key("End");
    QCOMPARE(*window->current_note_id(), id_of(0));
    // Another connection's write leaves the kept list in doubt.
    NoteRepository(_db_path).checkpoint(id_of(5));
    window->refresh_notes();
    QVERIFY(list->count() < NOTES);
    QTRY_COMPARE(list->count(), NOTES);
    QCOMPARE(list->currentRow(), NOTES - 1);
    QCOMPARE(*window->current_note_id(), id_of(0));
    window->refresh_notes();
    QCOMPARE(list->count(), NOTES);
    QCOMPARE(list->currentRow(), NOTES - 1);
    QCOMPARE(*window->current_note_id(), id_of(0));
}

#include "tst_windowlist.moc"
