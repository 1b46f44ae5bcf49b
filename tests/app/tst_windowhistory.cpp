/*
 * Tests how the main window opens a note's history, restores a revision and deletes the open note,
 * each time on a store seeded at _db_path before the window opens it. Every test seeds notes
 * through a NoteRepository that goes out of scope, opens a window on the store with
 * window_with_open_note, and scripts the modal dialogs through _dialogs or InspectingDialogs, so
 * the test chooses each answer and can count the calls. Restores are checked on the window's own
 * thread and, for a note sent down the background save path, on the "note saver" thread. That
 * thread is held with ThreadHold so the window can be seen before the restore is stored. Results
 * are read back from both window->repository() and the window's widgets.
 */
#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "common/errors.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "history/historydialog.h"
#include "history/revisioncomparison.h"
#include "settings/settingsdialog.h"
#include "settings/switch.h"
#include "support/featurefixture.h"
#include "support/statementlog.h"
#include "support/threadhold.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QThread>
#include <QtTest>

#include <optional>

using Kind = ScriptedDialogs::Kind;
using test_support::StatementLog;
using test_support::ThreadHold;

namespace {

// Shows the revision titled `title` in `history`, as a click on its row
// would, and returns its id.
qint64 choose_revision(HistoryDialog &history, const QString &title)
{
    // Stays 0 when no row has the title, which callers check with chosen != 0; if several rows
    // share the title, each is shown in turn and the id of the last one is returned.
    qint64 chosen = 0;
    for (int row = 0; row < history.revisions.size(); ++row) {
        if (history.revisions[row].title() == title) {
            history._show_revision(row);
            chosen = history.revisions[row].id();
        }
    }
    return chosen;
}

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data supplies the rows that the slot
// of the same name without that suffix reads with QFETCH.
class TestWindowHistory : public WindowTest {
    Q_OBJECT
private slots:
    void no_open_note_opens_nothing();
    void cancelled_history_keeps_saved_edits();
    void restore_shows_revision();
    void long_revision_restored_while_comparing();
    void long_note_restore_shown_once_stored_data();
    void long_note_restore_shown_once_stored();
    void delete_prompt();
    void delete_answers_data();
    void delete_answers();
    void delete_without_confirmation();
    void deleting_last_listed_note_data();
    void deleting_last_listed_note();
};

void TestWindowHistory::no_open_note_opens_nothing()
{
    // The seeding repository lives only in the inner block, so it is destroyed before the window
    // opens its own repository on the same path.
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    // With no note open, opening the history and deleting both do nothing: no dialog is asked for
    // and the only note stays.
    window->close_note();
    window->open_history();
    window->delete_current();
    QVERIFY(_dialogs.calls.isEmpty());
    QCOMPARE(window->repository().list().size(), 1);
}

void TestWindowHistory::cancelled_history_keeps_saved_edits()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    // An edit that is not saved yet; the dialog's note must already carry it, and after the dialog
    // is cancelled it stays both stored and on screen.
    window->body_edit()->setPlainText("pending edit");
    QString shown_body;
    QString sheet;
    _dialogs.expect_dialog([&](QDialog &dialog) {
        auto &history = dynamic_cast<HistoryDialog &>(dialog);
        shown_body = history.note.body();
        sheet = dialog.styleSheet();
        // Rejected plays the user cancelling the history dialog.
        return int(QDialog::Rejected);
    });
    window->history_menu_action()->trigger();
    QCOMPARE(_dialogs.count(Kind::Dialog), 1);
    QCOMPARE(shown_body, "pending edit");
    QVERIFY(!sheet.isEmpty());
    QCOMPARE(window->repository().get(note).body(), "pending edit");
    QCOMPARE(window->body_edit()->toPlainText(), "pending edit");
}

void TestWindowHistory::restore_shows_revision()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
        // The checkpoint keeps "Draft one" as a revision, and the update after it makes "Draft
        // two" the current content.
        store.update(note, "Draft one", "alpha", "first body");
        store.checkpoint(note);
        store.update(note, "Draft two", "beta", "second body");
    }
    auto window = window_with_open_note(_db_path, note);
    // This unsaved edit is what the restore replaces, so it must be kept in a "before restore"
    // revision.
    window->body_edit()->setPlainText("second body, edited");
    qint64 chosen = 0;
    _dialogs.expect_dialog([&](QDialog &dialog) {
        chosen = choose_revision(dynamic_cast<HistoryDialog &>(dialog), "Draft one");
        return int(QDialog::Accepted);
    });
    window->open_history();
    QVERIFY(chosen != 0);
    QCOMPARE(window->current_note_id(), note);
    QCOMPARE(window->title_edit()->text(), "Draft one");
    QCOMPARE(window->tags_edit()->text(), "alpha");
    QCOMPARE(window->body_edit()->toPlainText(), "first body");
    // "first body" is 2 words; the status line gives word count, reading minutes and save state.
    QCOMPARE(window->status()->text(), QString::fromUtf8("2 words · 1 min · Saved"));
    QVERIFY(window->note_list()->currentIndex().data().toString().contains("Draft one"));
    // At least one revision must hold the edit that was overwritten, under the reason "before
    // restore".
    bool kept = false;
    for (const NoteRevision &revision : window->repository().revisions(note))
        kept = kept ||
               (revision.reason() == "before restore" && revision.body() == "second body, edited");
    QVERIFY(kept);
}

// The dialog is accepted before the comparison of a long revision is shown:
// the window restores that revision whole, and the comparison left running
// shows nothing anywhere.
void TestWindowHistory::long_revision_restored_while_comparing()
{
    // Grows the body past LONG_COMPARISON with CRLF-ended lines carrying a non-ASCII letter, then
    // ends on an emoji stored as two UTF-16 units with no final break; the restored body must
    // still equal it exactly.
    QString old_body;
    for (int line = 0; old_body.size() < history::LONG_COMPARISON; ++line)
        old_body += QStringLiteral("old line %1 with an accent: \u00e9\r\n").arg(line);
    old_body += QString::fromUtf16(u"\U0001F600 last line without a break");
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
        store.update(note, "Long", "old", old_body);
        store.checkpoint(note);
        store.update(note, "Long", "new", "A short body now.");
    }
    auto window = window_with_open_note(_db_path, note);
    bool comparing = false;
    QString listed;
    _dialogs.expect_dialog([&](QDialog &dialog) {
        auto &history = dynamic_cast<HistoryDialog &>(dialog);
        listed = history.revisions.first().body();
        // Read as the dialog is accepted: the comparison of this long revision is still running
        // when the dialog closes.
        comparing = history.comparing();
        return int(QDialog::Accepted);
    });
    window->open_history();
    QCOMPARE(_dialogs.count(Kind::Dialog), 1);
    QCOMPARE(listed, old_body);
    QVERIFY(comparing);
    // Polls until no background comparison is working, so the stored note is checked only once the
    // abandoned comparison has ended.
    QTRY_COMPARE(history::BackgroundComparison::working(), 0);
    QCOMPARE(window->repository().get(note).body(), old_body);
    QCOMPARE(window->repository().get(note).tags(), "old");
    QCOMPARE(window->title_edit()->text(), "Long");
}

void TestWindowHistory::long_note_restore_shown_once_stored_data()
{
    // What happens after the restore was handed over and before its end is
    // told: nothing, another note opened, the note closed, or the note
    // deleted by another program before the restore is written.
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("restored") << "";
    QTest::newRow("other note opened") << "open other";
    QTest::newRow("note closed") << "close";
    // "delete" removes the note from outside the window while the saver thread is held, so storing
    // the restore fails with a warning.
    QTest::newRow("failed") << "delete";
    // Typed while the restore is written: kept beside the restored text.
    QTest::newRow("typed meanwhile") << "type";
}

// A long note's restore is written on the thread that writes its saves: the
// window goes on meanwhile and shows the restored text once it is stored,
// and only if the note is still open as it was.
void TestWindowHistory::long_note_restore_shown_once_stored()
{
    QFETCH(QString, meanwhile);
    qint64 note;
    qint64 other;
    {
        NoteRepository store(_db_path);
        other = store.create("Other").id();
        store.update(other, "Other", "", "other body");
        note = store.create("Note").id();
        store.update(note, "Draft one", "alpha", "first body");
        store.checkpoint(note);
        store.update(note, "Draft two", "beta", "second body");
    }
    auto window = window_with_open_note(_db_path, note);
    // Sends this short note down the background save path that the test calls a long note's; its
    // saver thread must then be found as a child of the session.
    window->session().set_background_save_from(1);
    auto *thread = window->session().findChild<QThread *>("note saver");
    QVERIFY(thread);
    window->body_edit()->setPlainText("second body, edited");
    qint64 chosen = 0;
    // From once the pending edit is saved, as the dialog opens.
    std::optional<StatementLog> log;
    _dialogs.expect_dialog([&](QDialog &dialog) {
        // Records statements run on the window's own connection, so any write made here rather
        // than on the saver thread shows up in it.
        log.emplace(window->repository().connection());
        chosen = choose_revision(dynamic_cast<HistoryDialog &>(dialog), "Draft one");
        return int(QDialog::Accepted);
    });
    // Queued before the history opens, so the failed restore's warning has a scripted answer and
    // its text can be read back.
    if (meanwhile == "delete")
        _dialogs.expect(Kind::Warning, {});
    {
        // While hold lives the saver thread cannot run, so the restore is handed over but not
        // written; leaving the block lets it go.
        ThreadHold hold(thread);
        window->open_history();
        QVERIFY(chosen != 0);
        // The pending edit was saved first; the restore is not stored yet,
        // and nothing shows it as if it were.
        const Note stored = window->repository().get(note);
        QCOMPARE(stored.title(), "Draft two");
        QCOMPARE(stored.body(), "second body, edited");
        QCOMPARE(window->current_note_id(), note);
        QCOMPARE(window->title_edit()->text(), "Draft two");
        QCOMPARE(window->body_edit()->toPlainText(), "second body, edited");
        QVERIFY(window->note_list()->currentIndex().data().toString().contains("Draft two"));
        QVERIFY2(window->status()->text().endsWith(QString::fromUtf8("Saving…")),
                 qPrintable(window->status()->text()));
        if (meanwhile == "delete")
            NoteRepository(_db_path, NoteRepository::Access::Opened).delete_note(note);
        if (meanwhile == "type") {
            // A zero interval lets the autosave of the typed text fire during the qWait below,
            // while the thread is still held.
            window->save_timer()->setInterval(0);
            window->body_edit()->moveCursor(QTextCursor::End);
            QTest::keyClicks(window->body_edit(), " typed");
            // Its delay ends while the restore is still to be written.
            QTest::qWait(20);
        }
    }
    // Its end is told from the event loop: what the user did before that
    // has the last word on what the window shows.
    if (meanwhile == "open other")
        window->load_note(other);
    else if (meanwhile == "close")
        window->close_note();
    // Waits up to ten seconds for the background write to end, then gives the event loop one more
    // pass so the window receives the end of the restore.
    QVERIFY(
        QTest::qWaitFor([&] { return !window->session().writing_flag_in_background(); }, 10000));
    QTest::qWait(0);
    if (meanwhile == "delete") {
        // The warning names the revision chosen in the dialog, and the window keeps the note as it
        // was last saved, with a "Saved" status.
        QCOMPARE(_dialogs.last_text(Kind::Warning),
                 QString("Revision %1 does not exist").arg(chosen));
        QCOMPARE(window->current_note_id(), note);
        QCOMPARE(window->title_edit()->text(), "Draft two");
        QCOMPARE(window->body_edit()->toPlainText(), "second body, edited");
        QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
        return;
    }
    // In every other case the restore is stored, whatever the window shows afterwards.
    const Note stored = window->repository().get(note);
    QCOMPARE(stored.title(), "Draft one");
    QCOMPARE(stored.tags(), "alpha");
    QCOMPARE(stored.body(), "first body");
    bool kept = false;
    for (const NoteRevision &revision : window->repository().revisions(note))
        kept = kept ||
               (revision.reason() == "before restore" && revision.body() == "second body, edited");
    QVERIFY(kept);
    if (meanwhile == "type") {
        // The text typed during the restore must be stored in some listed note, whichever note it
        // ended up in.
        bool copied = false;
        for (const Note &listed : window->repository().list())
            copied = copied ||
                     window->repository().get(listed.id()).body() == "second body, edited typed";
        QVERIFY(copied);
    }
    // Only when the note stayed open, as it was, does the window show the restored text.
    if (meanwhile.isEmpty() || meanwhile == "type") {
        QCOMPARE(window->current_note_id(), note);
        QCOMPARE(window->title_edit()->text(), "Draft one");
        QCOMPARE(window->tags_edit()->text(), "alpha");
        QCOMPARE(window->body_edit()->toPlainText(), "first body");
        QCOMPARE(window->status()->text(), QString::fromUtf8("2 words · 1 min · Saved"));
        QVERIFY(window->note_list()->currentIndex().data().toString().contains("Draft one"));
    } else if (meanwhile == "open other") {
        QCOMPARE(window->current_note_id(), other);
        QCOMPARE(window->title_edit()->text(), "Other");
        QCOMPARE(window->body_edit()->toPlainText(), "other body");
        QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), other);
    } else {
        QVERIFY(!window->current_note_id());
        QCOMPARE(window->body_edit()->toPlainText(), "second body, edited");
    }
    // Written on the thread that writes the long note's saves, never here.
    QVERIFY(log);
    // The text typed meanwhile is written here as it is left, as before any leaving.
    if (meanwhile == "type")
        return;
    // No UPDATE ran on the window's connection after the dialog opened, so the restore was written
    // only on the saver thread; the typed case returned above because its save runs here.
    for (const QString &statement : std::as_const(log->statements))
        QVERIFY2(!statement.startsWith("UPDATE", Qt::CaseInsensitive), qPrintable(statement));
}

void TestWindowHistory::delete_prompt()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    // What the prompt looked like while it was up.
    struct {
        QObject *parent = nullptr;
        QString name, title, text, no_name, no_text, yes_name, yes_text;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool no_is_default = false;
    } seen;
    InspectingDialogs dialogs;
    // The scripted answer is No, so the note must stay, as the last check confirms.
    dialogs.expect_destructive_question(QMessageBox::No);
    dialogs.inspect = [&seen](QDialog &dialog) {
        auto *box = qobject_cast<QMessageBox *>(&dialog);
        QAbstractButton *no = box ? box->button(QMessageBox::No) : nullptr;
        QAbstractButton *yes = box ? box->button(QMessageBox::Yes) : nullptr;
        // When the dialog is not a message box with both buttons, seen keeps its defaults and the
        // checks below fail.
        if (!no || !yes)
            return;
        seen = {box->parent(),          box->objectName(),
                box->windowTitle(),     box->text(),
                no->objectName(),       no->text(),
                yes->objectName(),      yes->text(),
                box->textFormat(),      box->icon(),
                box->standardButtons(), box->defaultButton() == no};
    };
    window->delete_current();
    QCOMPARE(seen.parent, window.get());
    QCOMPARE(seen.name, "destructiveDialog");
    QCOMPARE(seen.title, "Delete note");
    // The title sits inside curly quotes between the Unicode directional isolate marks U+2068 and
    // U+2069, and the text is shown as plain text.
    QCOMPARE(seen.text, QString::fromUtf8("Delete “\u2068Note\u2069”?\n\nThis action cannot be "
                                          "undone!"));
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.no_name, "cancelDeleteButton");
    QCOMPARE(seen.no_text, "Cancel");
    // No, labelled Cancel, is the default button, so pressing Enter does not delete.
    QVERIFY(seen.no_is_default);
    QCOMPARE(seen.yes_name, "deleteConfirmButton");
    QCOMPARE(seen.yes_text, "Delete note");
    QCOMPARE(window->repository().list().size(), 1);
}

void TestWindowHistory::delete_answers_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Delete") << int(QMessageBox::Yes) << true;
    QTest::newRow("Cancel") << int(QMessageBox::No) << false;
    // Escape plays closing the box without either button, which counts as not deleting.
    QTest::newRow("closed") << int(QMessageBox::Escape) << false;
}

void TestWindowHistory::delete_answers()
{
    QFETCH(int, result);
    QFETCH(bool, deleted);
    qint64 note, other;
    {
        NoteRepository store(_db_path);
        other = store.create("Other").id();
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    // A search the test expects to keep "Other" listed, at row 0, after the deletion.
    window->search()->setText("o");
    // An unsaved edit on the note does not hold back its deletion.
    window->body_edit()->setPlainText("unsaved");
    _dialogs.expect_destructive_question(QMessageBox::StandardButton(result));
    window->delete_current();
    QCOMPARE(_dialogs.count(Kind::DestructiveQuestion), 1);
    // An empty search in the "all" view counts every note, whatever the window's own search and
    // view are.
    QCOMPARE(window->repository().list(QString(), "all").size(), deleted ? 1 : 2);
    QCOMPARE(window->current_note_id(), deleted ? other : note);
    if (deleted) {
        // The first listed note opens; view and search stay.
        QCOMPARE(window->title_edit()->text(), "Other");
        QCOMPARE(window->search()->text(), "o");
        QCOMPARE(window->note_list()->currentRow(), 0);
    }
}

void TestWindowHistory::delete_without_confirmation()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        store.create("Other");
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    // Confirmation is turned off, so delete_current asks nothing and the note is gone at once.
    save_settings(*window,
                  [](SettingsDialog &dialog) { dialog.confirm_delete_switch->setChecked(false); });
    window->delete_current();
    QVERIFY(_dialogs.calls.isEmpty());
    QVERIFY_THROWS_EXCEPTION(NotFoundError, window->repository().get(note));
}

void TestWindowHistory::deleting_last_listed_note_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("with_other");
    // Each row leaves the deleted note as the only one listed: the only note in the store, the
    // only pinned note in the pinned view, or the only match of the search "note".
    QTest::newRow("only note of the store") << "all"
                                            << "" << false;
    QTest::newRow("last pinned note") << "pinned"
                                      << "" << true;
    QTest::newRow("last match of the search") << "all"
                                              << "note" << true;
}

void TestWindowHistory::deleting_last_listed_note()
{
    QFETCH(QString, view);
    QFETCH(QString, search);
    QFETCH(bool, with_other);
    qint64 note;
    {
        NoteRepository store(_db_path);
        if (with_other)
            store.create("Other");
        note = store.create("Note").id();
        // Pinned, so that the "pinned" view lists it.
        store.set_pinned(note, true);
    }
    auto window = window_with_open_note(_db_path, note);
    save_settings(*window,
                  [](SettingsDialog &dialog) { dialog.confirm_delete_switch->setChecked(false); });
    window->set_view(view);
    // Loaded again after switching the view, so the note is open in the chosen view before the
    // search is typed.
    window->load_note(note);
    window->search()->setText(search);
    window->delete_current();
    // With nothing left in the list, the window opens a new "Untitled" note and goes back to the
    // "all" view with an empty search.
    QVERIFY(window->current_note_id().has_value());
    QVERIFY(*window->current_note_id() != note);
    QCOMPARE(window->repository().get(*window->current_note_id()).title(), "Untitled");
    QCOMPARE(window->current_view(), "all");
    QVERIFY(window->search()->text().isEmpty());
    QCOMPARE(window->view_group()->checkedButton()->property("viewName").toString(), "all");
}

// QTEST_MAIN builds main() to create the application and run every slot; the moc include supplies
// the meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestWindowHistory)
#include "tst_windowhistory.moc"
