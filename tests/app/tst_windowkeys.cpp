// The window's keyboard: its eight actions through their real shortcuts, the
// editing keys of its text fields, and where the focus goes. Every key is
// sent into the focused widget of a shown window, so the shortcut map sees
// it as it sees a user's key.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "support/featurefixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest>

using Kind = ScriptedDialogs::Kind;

// Every test starts from the store built by prepare_test and, through shown_window, a window that
// is shown and active.
class TestWindowKeys : public WindowTest {
    Q_OBJECT
private slots:
    void editing_keys_edit_the_field_data();
    void editing_keys_edit_the_field();
    void delete_key_from_the_list();
    void actions_through_shortcuts_data();
    void actions_through_shortcuts();
    void half_typed_tag_cleared_on_load();
    void keyboard_browsing_keeps_list_focus();
    void click_opens_note_for_typing();
    void long_title_opens_at_its_start();
    void note_opened_from_the_keys_is_selected();
    void new_button_tooltip_follows_shortcut();

private:
    void prepare_test() override;
    // A shown, active window on a store holding "First" (open) and "Second",
    // with deletion unconfirmed.
    std::unique_ptr<MainWindow> shown_window();
    static void press(const QKeySequence &keys);

    qint64 _first = 0;
    qint64 _second = 0;
};

void TestWindowKeys::prepare_test()
{
    // "Second" is created before "First"; both ids are kept in fields so each test can find its
    // notes.
    NoteRepository store(_db_path);
    _second = store.create("Second").id();
    _first = store.create("First").id();
    store.update(_first, "First", "", "alpha beta");
    // A revision the deletion would take with the note.
    store.checkpoint(_first);
    // Deletion is not confirmed, so a delete key removes the note at once with no dialog to
    // script.
    QSettings().setValue("notes/confirm_deletion", false);
}

std::unique_ptr<MainWindow> TestWindowKeys::shown_window()
{
    auto window = window_with_open_note(_db_path, _first);
    window->show();
    // Keys go to the focus widget, which an inactive window may not have, so a window that never
    // becomes active ends the run.
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    return window;
}

void TestWindowKeys::press(const QKeySequence &keys)
{
    // Only the first key combination of the sequence is sent, into whichever widget has the focus,
    // so both shortcuts and field key handling see it as typed input.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        qFatal("no widget has the focus");
    const QKeyCombination combination = keys[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
}

namespace {

QWidget *field_named(MainWindow &window, const QString &name)
{
    if (name == "title")
        return window.title_edit();
    if (name == "tag entry")
        return window.tags_edit()->entry;
    if (name == "search")
        return window.search();
    // Any other name, "body" among them, gives the body editor.
    return window.body_edit();
}

void put_text(QWidget *field, const QString &text, bool caret_at_start)
{
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setText(text);
        line->setCursorPosition(caret_at_start ? 0 : int(text.size()));
        return;
    }
    // A field that is not a QLineEdit is taken to be the plain-text body editor.
    auto *body = static_cast<QPlainTextEdit *>(field);
    body->setPlainText(text);
    body->moveCursor(caret_at_start ? QTextCursor::Start : QTextCursor::End);
}

QString text_of(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    return static_cast<QPlainTextEdit *>(field)->toPlainText();
}

} // namespace

void TestWindowKeys::editing_keys_edit_the_field_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("caret_at_start");
    QTest::addColumn<QString>("expected");
    // Two rows per field: Ctrl+Backspace with the caret after "alpha beta" leaves "alpha ", and
    // Ctrl+Del with the caret before it leaves "beta".
    for (const char *field : {"title", "tag entry", "body", "search"}) {
        QTest::addRow("%s: word before the caret", field)
            << field << QKeySequence("Ctrl+Backspace") << false << "alpha ";
        QTest::addRow("%s: word after the caret", field)
            << field << QKeySequence("Ctrl+Del") << true << "beta";
    }
}

void TestWindowKeys::editing_keys_edit_the_field()
{
    QFETCH(QString, field);
    QFETCH(QKeySequence, keys);
    QFETCH(bool, caret_at_start);
    QFETCH(QString, expected);
    // The window's Delete action is on the very key the fields use.
    QSettings().setValue("keymap/delete", keys.toString(QKeySequence::PortableText));
    auto window = shown_window();
    // The stored key is in force on the action before any key is pressed.
    QCOMPARE(window->action("delete")->shortcut(), keys);
    // Counted so the checks can show the key neither deleted the note nor touched its revisions.
    const int revisions = window->repository().revisions(_first).size();

    QWidget *target = field_named(*window, field);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    put_text(target, "alpha beta", caret_at_start);
    press(keys);

    // The field took the key, and the checks after it show the Delete action did not fire.
    QCOMPARE(text_of(target), expected);
    QCOMPARE(window->current_note_id(), _first);
    QCOMPARE(window->repository().get(_first).title(), "First");
    QCOMPARE(window->repository().revisions(_first).size(), revisions);
    QCOMPARE(window->repository().list().size(), 2);
}

void TestWindowKeys::delete_key_from_the_list()
{
    auto window = shown_window();
    // The default key, as stored.
    QCOMPARE(window->action("delete")->shortcut(), QKeySequence("Ctrl+Backspace"));
    // In the list, no text field takes the key, so the Delete action fires.
    window->note_list()->setFocus();
    press(QKeySequence("Ctrl+Backspace"));
    QVERIFY_THROWS_EXCEPTION(std::exception, window->repository().get(_first));
    // Deleting the open note opens the one that is left.
    QCOMPARE(window->current_note_id(), _second);
}

void TestWindowKeys::actions_through_shortcuts_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("new") << "new" << QKeySequence("Ctrl+N");
    QTest::newRow("find") << "find" << QKeySequence("Ctrl+F");
    QTest::newRow("save") << "save" << QKeySequence("Ctrl+S");
    QTest::newRow("preview") << "preview" << QKeySequence("Ctrl+Shift+M");
    QTest::newRow("delete") << "delete" << QKeySequence("Ctrl+Backspace");
    QTest::newRow("pin") << "pin" << QKeySequence("Ctrl+Shift+P");
    QTest::newRow("archive") << "archive" << QKeySequence("Ctrl+Shift+A");
    QTest::newRow("history") << "history" << QKeySequence("Ctrl+Shift+H");
}

void TestWindowKeys::actions_through_shortcuts()
{
    QFETCH(QString, id);
    QFETCH(QKeySequence, keys);
    auto window = shown_window();
    QCOMPARE(window->action(id)->shortcut(), keys);
    // The note list has the focus: no text field claims any key there.
    window->note_list()->setFocus();
    // Leaves an edit pending on the save timer: Save must stop the timer and store it, and History
    // must store it before showing the dialog.
    window->title_edit()->setText("First edited");
    QVERIFY(window->save_timer()->isActive());
    if (id == "history")
        _dialogs.expect_dialog();
    press(keys);

    NoteRepository &store = window->repository();
    if (id == "new") {
        // The new note makes three, opened with its title field focused.
        QCOMPARE(store.list().size(), 3);
        QCOMPARE(QApplication::focusWidget(), window->title_edit());
        QCOMPARE(window->title_edit()->text(), "Untitled");
    } else if (id == "find") {
        QCOMPARE(QApplication::focusWidget(), window->search());
    } else if (id == "save") {
        QVERIFY(!window->save_timer()->isActive());
        QCOMPARE(store.get(_first).title(), "First edited");
    } else if (id == "preview") {
        QVERIFY(!window->preview()->isHidden());
        QVERIFY(window->body_edit()->isHidden());
    } else if (id == "delete") {
        QVERIFY_THROWS_EXCEPTION(std::exception, store.get(_first));
        QCOMPARE(window->current_note_id(), _second);
    } else if (id == "pin") {
        QVERIFY(store.get(_first).pinned());
    } else if (id == "archive") {
        QVERIFY(store.get(_first).archived());
    } else if (id == "history") {
        QCOMPARE(_dialogs.count(Kind::Dialog), 1);
        // Opening the history saves the edit first.
        QCOMPARE(store.get(_first).title(), "First edited");
    } else {
        QFAIL("no check for this action");
    }
}

void TestWindowKeys::half_typed_tag_cleared_on_load()
{
    auto window = shown_window();
    TagEntry *entry = window->tags_edit()->entry;
    entry->setFocus();
    // Typed but not yet confirmed as a tag.
    QTest::keyClicks(entry, "hal");
    QCOMPARE(entry->text(), "hal");

    select_listed_note(*window, _second);
    QCOMPARE(window->current_note_id(), _second);
    // Loading another note empties the entry, so Return on it adds no tag to "Second".
    QCOMPARE(entry->text(), QString());
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Return);
    QCOMPARE(window->tags_edit()->text(), QString());
    QVERIFY(window->save_current());
    QCOMPARE(window->repository().get(_second).tags(), QString());
    // Leaving the first note confirmed its half-typed tag there.
    QCOMPARE(window->repository().get(_first).tags(), QString("hal"));
}

void TestWindowKeys::keyboard_browsing_keeps_list_focus()
{
    auto window = shown_window();
    window->note_list()->setFocus();
    const int row = window->note_list()->currentRow();
    // With two notes, one step from the current row always lands on the other note, whichever row
    // is current.
    const Qt::Key step = row == 0 ? Qt::Key_Down : Qt::Key_Up;
    press(QKeySequence(step));
    QCOMPARE(window->current_note_id(), _second);
    QCOMPARE(QApplication::focusWidget(), window->note_list());
    press(QKeySequence(step == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Down));
    QCOMPARE(window->current_note_id(), _first);
    QCOMPARE(QApplication::focusWidget(), window->note_list());
}

void TestWindowKeys::click_opens_note_for_typing()
{
    auto window = shown_window();
    window->note_list()->setFocus();
    // Finds the row of "Second" so the click lands at the centre of that row.
    const int row = listed_ids(*window).indexOf(_second);
    const QRect place =
        window->note_list()->visualRect(window->note_list()->model()->index(row, 0));
    QTest::mouseClick(window->note_list()->viewport(), Qt::LeftButton, {}, place.center());
    QCOMPARE(window->current_note_id(), _second);
    // Unlike the arrow keys, a click moves the focus to the body for typing.
    QCOMPARE(QApplication::focusWidget(), window->body_edit());
}

void TestWindowKeys::long_title_opens_at_its_start()
{
    // 300 more letters make the title longer than the field can show at once.
    const QString title = QStringLiteral("The start of a long title ") + QString(300, u'x');
    {
        NoteRepository store(_db_path);
        store.update(_second, title, "", "");
    }
    auto window = shown_window();
    window->note_list()->setFocus();
    const int row = listed_ids(*window).indexOf(_second);
    QTest::mouseClick(
        window->note_list()->viewport(), Qt::LeftButton, {},
        window->note_list()->visualRect(window->note_list()->model()->index(row, 0)).center());
    QCOMPARE(window->title_edit()->text(), title);
    QCOMPARE(window->title_edit()->cursorPosition(), 0);
    // The field shows its first letter: the caret's place is at its left edge.
    QVERIFY(window->title_edit()->rect().contains(
        window->title_edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()));
}

void TestWindowKeys::note_opened_from_the_keys_is_selected()
{
    // A search that leaves the open note out, then the keys into the list:
    // the focus entering it opens nothing, a key down opens the row.
    auto window = shown_window();
    window->search()->setFocus();
    QTest::keyClicks(window->search(), "second");
    QCOMPARE(window->note_list()->count(), 1);
    window->note_list()->setFocus(Qt::TabFocusReason);
    // Only one row is listed, so if the note is not open yet, Down opens that row.
    if (window->current_note_id() != _second)
        press(QKeySequence(Qt::Key_Down));
    QCOMPARE(window->current_note_id(), _second);
    // Exactly one row is selected, it is "Second", and it is also the current index, so the
    // selection follows the open note.
    const QModelIndexList selected = window->note_list()->selectionModel()->selectedIndexes();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().data(Qt::UserRole).toLongLong(), _second);
    QCOMPARE(window->note_list()->currentIndex(), selected.first());
}

void TestWindowKeys::new_button_tooltip_follows_shortcut()
{
    QSettings().setValue("keymap/new", "Ctrl+Shift+N");
    auto window = shown_window();
    // The stored key is shown in the button's tooltip from the start.
    QCOMPARE(window->add_button()->toolTip(), "New note (Ctrl+Shift+N)");
    // Saving the settings dialog sets the new shortcut on the same action.
    window->action("new")->setShortcut(QKeySequence("Ctrl+J"));
    QCOMPARE(window->add_button()->toolTip(), "New note (Ctrl+J)");
    window->action("new")->setShortcut(QKeySequence());
    // With no shortcut, the tooltip drops the key in parentheses.
    QCOMPARE(window->add_button()->toolTip(), "New note");
}

// QTEST_MAIN builds main() for this class, and the moc include supplies its meta-object code.
QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
