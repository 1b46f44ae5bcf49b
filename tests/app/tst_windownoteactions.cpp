/*
 * Tests for the note menu's pin, archive/restore and delete actions in MainWindow: their labels
 * and shortcuts, what each does in each view, and which note and view are shown afterwards. Many
 * cases use long_note_window, which routes the open note's writes to the session's "note saver"
 * thread. They hold that thread with ThreadHold so the window can be checked while a flag write is
 * still pending. They then wait for flag_settled and check the settled state. A StatementLog on
 * the window's own connection shows that no UPDATE ran there. Each `_data` slot fills the rows its
 * namesake reads with QFETCH.
 */
#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "support/featurefixture.h"
#include "support/statementlog.h"
#include "support/threadhold.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using Kind = ScriptedDialogs::Kind;
using test_support::StatementLog;
using test_support::ThreadHold;

// QTest runs each private slot as a case; a slot ending in `_data` supplies the rows for the slot
// of the same name without the suffix.
class TestWindowNoteActions : public WindowTest {
    Q_OBJECT
private slots:
    void labels_follow_note_and_shortcuts();
    void pin_does_not_save_pending_edits();
    void pin_and_unpin_per_view_data();
    void pin_and_unpin_per_view();
    void archive_per_view_data();
    void archive_per_view();
    void restore_from_archived_view();
    void no_open_note_does_nothing();
    void menu_placed_under_button();
    void delete_from_the_menu_with_keys();
    void long_note_flag_shown_once_stored_data();
    void long_note_flag_shown_once_stored();
    void long_note_flag_failure_told_data();
    void long_note_flag_failure_told();
    void edit_during_long_flag_write_saved_data();
    void edit_during_long_flag_write_saved();
    void pin_queued_behind_long_autosave();
    void save_asked_during_long_flag_write_waits_for_nothing();
    void long_note_opened_again_before_archive_told();

private:
    // "Note", pinned or archived as asked, open beside "Other" in a window
    // that writes every note as it writes a long one; its id in `note`.
    std::unique_ptr<MainWindow> long_note_window(bool pinned, bool archived, qint64 &note);
};

namespace {

// The flag turned over by an action, as stored.
bool stored_flag(MainWindow &window, qint64 note, const QString &action)
{
    // Read back from the repository rather than from the window, so a flag the window has not yet
    // written still reads as its old value.
    const Note stored = window.repository().get_head(note).note;
    // Any action other than "pin" is treated as archive.
    return action == "pin" ? stored.pinned() : stored.archived();
}

QAction *menu_entry(MainWindow &window, const QString &action)
{
    // Same choice as stored_flag: "pin" gives the pin entry, anything else the archive entry.
    return action == "pin" ? window.pin_menu_action() : window.archive_menu_action();
}

// One row per flag action, named by it.
void add_action_rows()
{
    // Only called from a `_data` slot, where columns and rows can be added.
    QTest::addColumn<QString>("action");
    QTest::newRow("pin") << "pin";
    QTest::newRow("archive") << "archive";
}

bool flag_settled(MainWindow &window)
{
    // Polls for up to 10 s while processing events and returns false on timeout; callers wrap it
    // in QVERIFY so a stuck write fails the case.
    return QTest::qWaitFor([&] { return !window.session().writing_flag_in_background(); }, 10000);
}

} // namespace

std::unique_ptr<MainWindow> TestWindowNoteActions::long_note_window(bool pinned, bool archived,
                                                                    qint64 &note)
{
    qint64 other;
    {
        // Scoped so this store is closed before the window opens the same file.
        NoteRepository store(_db_path);
        other = store.create("Other").id();
        // Other is made first; Note is then given the body "Long text", and the id kept is the one
        // update returns.
        note = store.update(store.create("Note").id(), "Note", "", "Long text").id();
        store.set_pinned(note, pinned);
        store.set_archived(note, archived);
    }
    // When Note is archived, the window starts on Other, and the archived view below then opens
    // Note.
    auto window = window_with_open_note(_db_path, archived ? other : note);
    if (archived) {
        // Its view opens it, its only note.
        for (QAbstractButton *button : window->view_group()->buttons()) {
            if (button->property("viewName") == "archived")
                button->click();
        }
    }
    // qFatal stops the whole run, because this helper returns a window and cannot use QVERIFY.
    if (window->current_note_id() != note)
        qFatal("the note is not open");
    // Set only after the open is checked; with a threshold of 1, the note's saves and flag writes
    // take the background path that the tests hold.
    window->session().set_background_save_from(1);
    return window;
}

void TestWindowNoteActions::long_note_flag_shown_once_stored_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("set_before");
    QTest::addColumn<QString>("entry_before");
    QTest::addColumn<QString>("entry_after");
    QTest::addColumn<QString>("opened_after");
    QTest::addColumn<QString>("view_after");
    // Entry texts carry the shortcut after a tab; a pin row's entry changes once the flag is
    // stored.
    QTest::newRow("pin") << "pin" << false << "Pin\tCtrl+Shift+P"
                         << "Unpin\tCtrl+Shift+P"
                         << "Note"
                         << "all";
    QTest::newRow("unpin") << "pin" << true << "Unpin\tCtrl+Shift+P"
                           << "Pin\tCtrl+Shift+P"
                           << "Note"
                           << "all";
    // The note is left once archived: the entry is the next note's.
    QTest::newRow("archive") << "archive" << false << "Archive\tCtrl+Shift+A"
                             << "Archive\tCtrl+Shift+A"
                             << "Other"
                             << "all";
    // Note starts archived and open in the archived view; once restored it stays open, and the
    // view becomes "all".
    QTest::newRow("restore") << "archive" << true << "Restore\tCtrl+Shift+A"
                             << "Archive\tCtrl+Shift+A"
                             << "Note"
                             << "all";
}

void TestWindowNoteActions::long_note_flag_shown_once_stored()
{
    QFETCH(QString, action);
    QFETCH(bool, set_before);
    QFETCH(QString, entry_before);
    QFETCH(QString, entry_after);
    QFETCH(QString, opened_after);
    QFETCH(QString, view_after);
    qint64 note;
    // Only the flag of the row's action is set beforehand; the other stays false.
    auto window =
        long_note_window(action == "pin" && set_before, action == "archive" && set_before, note);
    // The saver thread is found by object name among the session's children; QVERIFY fails the
    // case if it is absent.
    auto *thread = window->session().findChild<QThread *>("note saver");
    QVERIFY(thread);
    // Kept to show that the list row does not change while the write is held.
    const QString row_before = window->note_list()->currentIndex().data().toString();
    // Records statements run on the window's own connection, checked at the end.
    StatementLog log(window->repository().connection());
    {
        // While the hold lasts the triggered write stays pending, as the checks inside the block
        // assert; it ends at the closing brace.
        ThreadHold hold(thread);
        menu_entry(*window, action)->trigger();
        // Not yet stored: nothing shows it as if it were.
        QCOMPARE(stored_flag(*window, note, action), set_before);
        QVERIFY(window->session().writing_flag_in_background());
        QCOMPARE(menu_entry(*window, action)->text(), entry_before);
        QCOMPARE(window->current_note_id(), note);
        QCOMPARE(window->note_list()->currentIndex().data().toString(), row_before);
        // The status shows the write as under way, not done.
        QVERIFY2(window->status()->text().endsWith(QString::fromUtf8("Saving…")),
                 qPrintable(window->status()->text()));
    }
    // The hold is gone; wait for the background write and for the window to take its result.
    QVERIFY(flag_settled(*window));
    QCOMPARE(stored_flag(*window, note, action), !set_before);
    QCOMPARE(menu_entry(*window, action)->text(), entry_after);
    QVERIFY(window->current_note_id().has_value());
    QCOMPARE(window->title_edit()->text(), opened_after);
    QCOMPARE(window->current_view(), view_after);
    // The list's selected row holds the open note's id in Qt::UserRole, so list and editor agree.
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(),
             *window->current_note_id());
    // Pinned rows start with a dot, so its presence follows the new pin state.
    if (action == "pin")
        QCOMPARE(window->note_list()->currentIndex().data().toString().startsWith(u'●'),
                 !set_before);
    QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
    // Written on the thread that writes the long note's saves, never here.
    for (const QString &statement : std::as_const(log.statements))
        QVERIFY2(!statement.startsWith("UPDATE", Qt::CaseInsensitive), qPrintable(statement));
}

void TestWindowNoteActions::long_note_flag_failure_told_data()
{
    add_action_rows();
}

void TestWindowNoteActions::long_note_flag_failure_told()
{
    QFETCH(QString, action);
    qint64 note;
    auto window = long_note_window(false, false, note);
    const QString entry = menu_entry(*window, action)->text();
    // Scripts the one warning that the failed write must raise.
    _dialogs.expect(Kind::Warning, {});
    {
        // Held so that the note can be deleted behind the window before the write runs.
        ThreadHold hold(window->session().findChild<QThread *>("note saver"));
        menu_entry(*window, action)->trigger();
        // Another program deletes the note before its flag is written.
        NoteRepository(_db_path, NoteRepository::Access::Opened).delete_note(note);
    }
    QVERIFY(flag_settled(*window));
    // The warning names the missing note by its id.
    QCOMPARE(_dialogs.last_text(Kind::Warning), QString("Note %1 does not exist").arg(note));
    // The write failed, so the entry keeps its old label and the note stays open.
    QCOMPARE(menu_entry(*window, action)->text(), entry);
    QCOMPARE(window->current_note_id(), note);
    QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
}

void TestWindowNoteActions::edit_during_long_flag_write_saved_data()
{
    add_action_rows();
}

void TestWindowNoteActions::edit_during_long_flag_write_saved()
{
    QFETCH(QString, action);
    qint64 note;
    auto window = long_note_window(false, false, note);
    // Interval 0: the autosave is due as soon as typing stops.
    window->save_timer()->setInterval(0);
    {
        ThreadHold hold(window->session().findChild<QThread *>("note saver"));
        menu_entry(*window, action)->trigger();
        window->body_edit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->body_edit(), " typed");
        // Its delay ends while the flag is still to be written.
        QTest::qWait(20);
        QVERIFY(window->session().writing_flag_in_background());
    }
    QVERIFY(flag_settled(*window));
    // Both the autosave timer and any background save must be finished before the stored body is
    // read.
    QTRY_VERIFY_WITH_TIMEOUT(
        !window->save_timer()->isActive() && !window->session().saving_in_background(), 10000);
    const Note stored = window->repository().get(note);
    QCOMPARE(stored.body(), "Long text typed");
    // Every row starts unset, so the action must leave its flag set.
    QCOMPARE(stored_flag(*window, note, action), true);
    // Archiving leaves the note for another one, so the edit state and status are checked only for
    // pin.
    if (action == "pin") {
        QVERIFY(!window->session().edited());
        QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
    }
}

void TestWindowNoteActions::labels_follow_note_and_shortcuts()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    // Each entry shows its shortcut after a tab.
    QCOMPARE(window->pin_menu_action()->text(), "Pin\tCtrl+Shift+P");
    QCOMPARE(window->history_menu_action()->text(), "History\tCtrl+Shift+H");
    QCOMPARE(window->archive_menu_action()->text(), "Archive\tCtrl+Shift+A");

    window->pin_menu_action()->trigger();
    QVERIFY(window->repository().get(note).pinned());
    QCOMPARE(window->pin_menu_action()->text(), "Unpin\tCtrl+Shift+P");

    // With the shortcut cleared, the label is rebuilt by a direct call and carries no tab suffix.
    window->action("pin")->setShortcut(QKeySequence());
    window->_update_note_action_labels(window->repository().get(note));
    QCOMPARE(window->pin_menu_action()->text(), "Unpin");

    // Archived directly in the repository, behind the window; the direct relabel then shows
    // Restore.
    window->repository().set_archived(note, true);
    window->_update_note_action_labels(window->repository().get(note));
    QCOMPARE(window->archive_menu_action()->text(), "Restore\tCtrl+Shift+A");
}

void TestWindowNoteActions::pin_does_not_save_pending_edits()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    // An unsaved title edit: pinning must write the flag alone and leave this edit to the
    // autosave.
    window->title_edit()->setText("Edited");
    window->toggle_pinned();
    QCOMPARE(window->repository().get(note).title(), "Note");
    // The autosave is still pending after the pin.
    QVERIFY(window->save_timer()->isActive());
    // The list still shows the stored title.
    QVERIFY(window->note_list()->currentIndex().data().toString().contains("Note"));
    // The pending edit is written later by the autosave, within 3 s.
    QTRY_COMPARE_WITH_TIMEOUT(window->repository().get(note).title(), QString("Edited"), 3000);
}

void TestWindowNoteActions::pin_and_unpin_per_view_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("pinned_before");
    QTest::addColumn<bool>("listed_after");
    QTest::newRow("pin in all") << "all" << false << true;
    QTest::newRow("unpin in all") << "all" << true << true;
    // Unpinned in the pinned view, the note leaves the list but stays open, so no row is selected.
    QTest::newRow("unpin in pinned") << "pinned" << true << false;
}

void TestWindowNoteActions::pin_and_unpin_per_view()
{
    QFETCH(QString, view);
    QFETCH(bool, pinned_before);
    QFETCH(bool, listed_after);
    qint64 note, other;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
        other = store.create("Other").id();
        store.set_pinned(note, pinned_before);
        // Other is pinned so that the pinned view still lists a note once Note leaves it.
        store.set_pinned(other, true);
    }
    auto window = window_with_open_note(_db_path, note);
    window->set_view(view);
    // Whatever set_view opened, Note is opened again and the list refreshed before the toggle.
    window->load_note(note);
    window->refresh_notes();
    window->toggle_pinned();
    QCOMPARE(bool(window->repository().get(note).pinned()), !pinned_before);
    QCOMPARE(window->current_view(), view);
    QCOMPARE(window->current_note_id(), note);
    QCOMPARE(listed_ids(*window).contains(note), listed_after);
    // No row is selected exactly when the note is no longer listed.
    QCOMPARE(window->note_list()->currentIndex().isValid(), listed_after);
}

void TestWindowNoteActions::archive_per_view_data()
{
    // The notes are "Note" (open, pinned as asked) and, when asked, "Other".
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("with_other");
    QTest::addColumn<QString>("opened"); // title of the note opened after archiving
    QTest::addColumn<QString>("view_after");
    QTest::newRow("all, other note listed") << "all" << false << true << "Other"
                                            << "all";
    // With no other note left to list, the note opened afterwards is titled "Untitled".
    QTest::newRow("only note of all") << "all" << false << false << "Untitled"
                                      << "all";
    // Archiving the pinned view's last note switches to "all", yet opens "Untitled" rather than
    // Other.
    QTest::newRow("last pinned note") << "pinned" << true << true << "Untitled"
                                      << "all";
    // Note is not archived but is open while the archived view is shown; it stays open there after
    // archiving.
    QTest::newRow("open note while archived view is shown")
        << "archived" << false << false << "Note"
        << "archived";
}

void TestWindowNoteActions::archive_per_view()
{
    QFETCH(QString, view);
    QFETCH(bool, pinned);
    QFETCH(bool, with_other);
    QFETCH(QString, opened);
    QFETCH(QString, view_after);
    qint64 note;
    {
        NoteRepository store(_db_path);
        if (with_other)
            store.create("Other");
        note = store.create("Note").id();
        store.set_pinned(note, pinned);
    }
    auto window = window_with_open_note(_db_path, note);
    window->set_view(view);
    window->load_note(note);
    window->refresh_notes();
    // Unsaved body text: unlike pinning, archiving must store it along with the flag.
    window->body_edit()->setPlainText("pending");
    window->archive_menu_action()->trigger();

    const Note archived = window->repository().get(note);
    QVERIFY(archived.archived());
    // Archiving also clears the pin.
    QVERIFY(!archived.pinned());
    QCOMPARE(archived.body(), "pending");
    QVERIFY(window->current_note_id().has_value());
    QCOMPARE(window->repository().get(*window->current_note_id()).title(), opened);
    QCOMPARE(window->title_edit()->text(), opened);
    QCOMPARE(window->current_view(), view_after);
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(),
             *window->current_note_id());
}

void TestWindowNoteActions::restore_from_archived_view()
{
    qint64 note, other;
    {
        NoteRepository store(_db_path);
        other = store.create("Other").id();
        note = store.create("Note").id();
        store.set_archived(note, true);
    }
    auto window = window_with_open_note(_db_path, other);
    // Clicking the archived view's button opens Note, the only archived note.
    for (QAbstractButton *button : window->view_group()->buttons()) {
        if (button->property("viewName") == "archived")
            button->click();
    }
    QCOMPARE(window->current_note_id(), note);
    QCOMPARE(window->archive_menu_action()->text(), "Restore\tCtrl+Shift+A");
    // A search is set so the check below can show that restoring clears it.
    window->search()->setText("note");
    window->toggle_archived();
    QVERIFY(!window->repository().get(note).archived());
    QCOMPARE(window->current_view(), "all");
    // The checked view button follows the switch to "all".
    QCOMPARE(window->view_group()->checkedButton()->property("viewName").toString(), "all");
    QVERIFY(window->search()->text().isEmpty());
    QCOMPARE(window->current_note_id(), note);
    // The restored note stays open and selected in the "all" view.
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), note);
    QCOMPARE(window->archive_menu_action()->text(), "Archive\tCtrl+Shift+A");
}

void TestWindowNoteActions::no_open_note_does_nothing()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    // Leaves no note open, so both toggles have nothing to act on.
    window->close_note();
    // Counts note writes on the window's connection from here on.
    NoteWriteCounter writes(window->repository().connection());
    window->toggle_pinned();
    window->toggle_archived();
    QCOMPARE(writes.count, 0);
    QVERIFY(!window->current_note_id());
}

void TestWindowNoteActions::menu_placed_under_button()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    window->resize(900, 600);
    // Shown and exposed so that the button has real global coordinates.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QToolButton *button = window->note_actions_button();
    // Called directly instead of opening the menu, which would block in its own event loop.
    window->_position_note_actions_menu();
    // Bottom-right corner of the button, in screen coordinates.
    const QPoint anchor = button->mapToGlobal(QPoint(button->width(), button->height()));
    QCOMPARE(window->note_actions_menu()->pos().y(), anchor.y());
    // The menu's right edge lines up with the button's, but its left edge never goes past the
    // screen's: with anchor x 850 and width 200 it sits at 650; with anchor x 100 it is clamped to
    // the screen's left.
    QCOMPARE(window->note_actions_menu()->pos().x(),
             std::max(anchor.x() - window->note_actions_menu()->width(),
                      button->screen()->availableGeometry().left()));
}

// The note menu reaches the window's own delete action, the way a user
// does: a click on the button, arrow keys to the entry, Return; the prompt
// names the note.
void TestWindowNoteActions::delete_from_the_menu_with_keys()
{
    qint64 note, other;
    {
        NoteRepository store(_db_path);
        other = store.create("Other").id();
        // The title holds markup so the prompt can be checked to show it as plain text.
        note = store.create("Trip <b>notes</b>").id();
    }
    auto window = window_with_open_note(_db_path, note);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The delete prompt is scripted to answer Yes.
    _dialogs.expect_destructive_question(QMessageBox::Yes);
    QStringList entries;
    QString shortcut_shown;
    bool chosen = false;
    // Queued before the click: it runs at the next event processing, while the popup opened by the
    // click is active; if no popup is active it does nothing, and the chosen check fails.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Entry labels are gathered for the failure message and for the last-entry check.
        for (QAction *entry : menu->actions()) {
            if (!entry->isSeparator())
                entries << entry->text();
        }
        // Walk down to the entry as a user does.
        for (int step = 0; step < 10 && menu->activeAction() != window->action("delete"); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        // At most 10 steps, so a menu without the entry cannot loop forever; the menu is then
        // closed so the click below returns.
        if (menu->activeAction() != window->action("delete")) {
            menu->close();
            return;
        }
        shortcut_shown = window->action("delete")->shortcut().toString(QKeySequence::NativeText);
        chosen = true;
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(window->note_actions_button(), Qt::LeftButton);
    // Waits until the popup has closed, by Return or by the close above.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // On failure, the message lists the entries that were seen.
    QVERIFY2(chosen, qPrintable(entries.join(" | ")));
    // Delete is the menu's last entry, separators aside.
    QCOMPARE(entries.constLast(), "Delete note");
    QCOMPARE(shortcut_shown, "Ctrl+Backspace");
    QCOMPARE(_dialogs.count(Kind::DestructiveQuestion), 1);
    // The title is wrapped in the Unicode isolate marks U+2068 and U+2069 and shown as literal
    // text, markup included.
    QCOMPARE(_dialogs.last_text(Kind::DestructiveQuestion),
             QString::fromUtf8("Delete “\u2068Trip <b>notes</b>\u2069”?\n\nThis action "
                               "cannot be undone!"));
    // Only Other is left, and it is opened in Note's place.
    QVERIFY(window->repository().list(QString(), "all").size() == 1);
    QCOMPARE(window->current_note_id(), std::optional<qint64>(other));
}

void TestWindowNoteActions::pin_queued_behind_long_autosave()
{
    qint64 note;
    auto window = long_note_window(false, false, note);
    // Interval 0, so the autosave starts right after typing and lands behind the hold.
    window->save_timer()->setInterval(0);
    // Let go after a while should the pin wait for the save behind the hold.
    ThreadHold hold(window->session().findChild<QThread *>("note saver"), 5000);
    window->body_edit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->body_edit(), " typed");
    // The autosave is under way and blocked by the hold.
    QTRY_VERIFY(window->session().saving_in_background());
    // Pinning during that save must not block the main thread.
    window->toggle_pinned();
    // Handed over behind the save, not waited for.
    QVERIFY(window->session().saving_in_background());
    QVERIFY(window->session().writing_flag_in_background());
    // Released before its timeout; the queued save runs first, then the flag.
    hold.release();
    QVERIFY(flag_settled(*window));
    QTRY_VERIFY(!window->session().saving_in_background());
    const Note stored = window->repository().get(note);
    // Both the held save and the flag are stored.
    QCOMPARE(stored.body(), "Long text typed");
    QVERIFY(stored.pinned());
    QCOMPARE(window->pin_menu_action()->text(), "Unpin\tCtrl+Shift+P");
    QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
}

void TestWindowNoteActions::save_asked_during_long_flag_write_waits_for_nothing()
{
    qint64 note;
    auto window = long_note_window(false, false, note);
    // Let go after a while should the save wait for the pin behind the hold.
    ThreadHold hold(window->session().findChild<QThread *>("note saver"), 5000);
    // The flag write is queued and held before any edit is made.
    window->toggle_pinned();
    QVERIFY(window->session().writing_flag_in_background());
    window->body_edit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->body_edit(), " typed");
    // Counts any wait the save would start on the session.
    QSignalSpy waits(&window->session(), &NoteSession::wait_started);
    // The explicit save succeeds without starting a wait, though the flag write ahead of it is
    // still held.
    QVERIFY(window->save_current());
    QCOMPARE(waits.count(), 0);
    // The flag write is still pending, so the save did not wait for it to finish.
    QVERIFY(window->session().writing_flag_in_background());
    hold.release();
    QVERIFY(flag_settled(*window));
    // Waits out the autosave the typing started, then its background save.
    QTRY_VERIFY_WITH_TIMEOUT(
        !window->save_timer()->isActive() && !window->session().saving_in_background(), 10000);
    const Note stored = window->repository().get(note);
    QCOMPARE(stored.body(), "Long text typed");
    QVERIFY(stored.pinned());
    QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
}

void TestWindowNoteActions::long_note_opened_again_before_archive_told()
{
    qint64 note;
    auto window = long_note_window(false, false, note);
    {
        ThreadHold hold(window->session().findChild<QThread *>("note saver"));
        // The hold ends at the brace, but the window has not yet taken the write's result.
        window->toggle_archived();
    }
    // The archived view opens it again before the archive's end is told:
    // that end leaves the note open where the user now reads it.
    window->set_view("archived");
    // Note is reopened in the archived view before the archive's result arrives.
    QCOMPARE(window->current_note_id(), note);
    QVERIFY(flag_settled(*window));
    // Once the result arrives, Note stays open in the archived view rather than being left for
    // another note.
    QCOMPARE(window->current_note_id(), note);
    QCOMPARE(window->current_view(), "archived");
    QCOMPARE(window->archive_menu_action()->text(), "Restore\tCtrl+Shift+A");
    QCOMPARE(listed_ids(*window), QList<qint64>{note});
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), note);
}

QTEST_MAIN(TestWindowNoteActions)
#include "tst_windownoteactions.moc"
