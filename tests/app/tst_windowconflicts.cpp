// Another program writes the open note while the user types: the autosave
// keeps both texts, tells it in the notice bar, and every key typed meanwhile
// lands where the user was typing; steady typing is saved without a pause.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "app/noticebar.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "support/loglines.h"
#include "support/typekey.h"
#include "support/windowfixture.h"
#include "support/writelock.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

using test_support::type_key;

// _db_path and _dialogs come from WindowTest; prepare_test is overridden to seed the note the
// window opens at start-up.
class TestWindowConflicts : public WindowTest {
    Q_OBJECT
private slots:
    void typing_goes_on_through_a_conflict_data();
    void typing_goes_on_through_a_conflict();
    void body_keeps_its_scroll();
    void one_notice_for_several_conflicts();
    void deleted_elsewhere_goes_on_in_the_copy();
    void steady_typing_is_saved();
    void long_note_conflict_written_beside_the_window_data();
    void long_note_conflict_written_beside_the_window();

private:
    void prepare_test() override;
    // The window on the note "Open", shown and active, keys going to its body.
    std::unique_ptr<MainWindow> make_window();
    // Another program's connection to the library.
    void write_elsewhere(qint64 note_id, const QString &body);
    // The notes beside `kept`, oldest first.
    QList<Note> copies(MainWindow &window, qint64 kept) const;

    // Id of the note "Open", set by prepare_test; make_window requires it to be the start-up note.
    qint64 _note_id = 0;
};

namespace {

void type_text(const QString &text)
{
    // One key event per character goes to whichever widget has focus at that moment, not a single
    // insertion into a widget chosen beforehand.
    for (const QChar c : text)
        type_key(QString(c));
}

// No autosave ends while the test sets up what it needs.
void hold_autosave(MainWindow &window)
{
    // Both the delay after the last key and the longest wait go to 60 seconds, so no save starts
    // before release_autosave.
    window.save_timer()->setInterval(60000);
    window.session().max_wait_timer()->setInterval(60000);
}

// Waits as the user does: the autosave ends as it would.
void release_autosave(MainWindow &window)
{
    // The session's own intervals again, so a save follows the last key as in normal use.
    window.save_timer()->setInterval(NoteSession::SAVE_DELAY_MS);
    window.session().max_wait_timer()->setInterval(NoteSession::SAVE_MAX_WAIT_MS);
}

// Rows of the notes table written or added on one connection: the window's
// own, whose writes run on the GUI thread.
class NoteRowWrites {
public:
    explicit NoteRowWrites(sqlite3 *connection) : _connection(connection)
    {
        // SQLite keeps one update hook per connection; it reports each row insert, update or
        // delete made on this connection, and the destructor removes it before this object goes
        // away.
        sqlite3_update_hook(_connection, &NoteRowWrites::written, this);
    }
    ~NoteRowWrites() { sqlite3_update_hook(_connection, nullptr, nullptr); }
    NoteRowWrites(const NoteRowWrites &) = delete;
    NoteRowWrites &operator=(const NoteRowWrites &) = delete;
    int count = 0;

private:
    static void written(void *self, int operation, const char *, const char *table, sqlite3_int64)
    {
        // Deletes are not counted, only inserts and updates of rows in notes.
        if (operation != SQLITE_DELETE && qstrcmp(table, "notes") == 0)
            ++static_cast<NoteRowWrites *>(self)->count;
    }
    sqlite3 *_connection;
};

// A copy's title is exactly "Open" followed by the conflict's date and time to the minute in
// parentheses, so a copy of a copy still names "Open" only once.
const QRegularExpression COPY_TITLE(QStringLiteral("^Open \\(conflict [0-9]{4}-[0-9]{2}-[0-9]{2} "
                                                   "[0-9]{2}:[0-9]{2}\\)$"));

} // namespace

void TestWindowConflicts::prepare_test()
{
    NoteRepository store(_db_path);
    // The note gets the body "as loaded", which the rows below build on, and is stored as last
    // active so the window opens it at start-up.
    _note_id = store.update(store.create("Open").id(), "Open", "", "as loaded").id();
    QSettings().setValue("notes/last_active_id", _note_id);
}

std::unique_ptr<MainWindow> TestWindowConflicts::make_window()
{
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(_db_path));
    // qFatal rather than QVERIFY, because QVERIFY's bare return cannot compile in a function
    // returning a window.
    if (window->current_note_id() != _note_id)
        qFatal("the start-up note is not the last active one");
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window never became active");
    window->body_edit()->setFocus();
    return window;
}

void TestWindowConflicts::write_elsewhere(qint64 note_id, const QString &body)
{
    // A second repository on the same file stands in for the other program; it keeps title and
    // tags and changes only the body.
    NoteRepository other(_db_path);
    const Note note = other.get(note_id);
    other.update(note_id, note.title(), note.tags(), body);
}

QList<Note> TestWindowConflicts::copies(MainWindow &window, qint64 kept) const
{
    QList<Note> found;
    // Prepending sets no order that matters; the sort by id below alone decides the order.
    for (const Note &note : window.repository().list()) {
        if (note.id() != kept)
            found.prepend(note);
    }
    std::sort(found.begin(), found.end(),
              [](const Note &a, const Note &b) { return a.id() < b.id(); });
    return found;
}

void TestWindowConflicts::typing_goes_on_through_a_conflict_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("copy_body");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("shown");
    // Row one: " mine" at the end gives the copy "as loaded mine"; the note takes "theirs", and "
    // next" goes on at the end of it.
    QTest::newRow("body, at the end") << "as loaded" << 9 << "body"
                                      << ""
                                      << "theirs"
                                      << "as loaded mine"
                                      << " next"
                                      << "theirs next";
    // The caret sits after "first", so the copy is "first mine\nsecond"; their added third line
    // does not move it, and " next" lands after "first" again.
    QTest::newRow("body, above the line they added") << "first\nsecond" << 5 << "body"
                                                     << ""
                                                     << "first\nsecond\nthird"
                                                     << "first mine\nsecond"
                                                     << " next"
                                                     << "first next\nsecond\nthird";
    // The title field holds "Open draft" unsaved; their body wins, the title shown goes back to
    // "Open", and typing resumes at its end.
    QTest::newRow("title") << "as loaded" << 9 << "title"
                           << " draft"
                           << "theirs"
                           << "as loaded mine"
                           << " next"
                           << "Open next";
    // A tag half typed is neither the note's nor lost.
    QTest::newRow("tag entry") << "as loaded" << 9 << "tags"
                               << "urg"
                               << "theirs"
                               << "as loaded mine"
                               << "ent"
                               << "urgent";
}

void TestWindowConflicts::typing_goes_on_through_a_conflict()
{
    QFETCH(QString, loaded);
    QFETCH(int, caret);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, theirs);
    QFETCH(QString, copy_body);
    QFETCH(QString, after);
    QFETCH(QString, shown);
    NoteRepository(_db_path).update(_note_id, "Open", "", loaded);
    auto window = make_window();
    // Where keys go after " mine"; for a body row it is the body itself and nothing more is typed.
    QWidget *typed_in = field == "title"  ? static_cast<QWidget *>(window->title_edit())
                        : field == "tags" ? static_cast<QWidget *>(window->tags_edit()->entry)
                                          : static_cast<QWidget *>(window->body_edit());
    const auto text_of = [&] {
        return field == "title"  ? window->title_edit()->text()
               : field == "tags" ? window->tags_edit()->entry->text()
                                 : window->body_edit()->toPlainText();
    };
    hold_autosave(*window);
    QTextCursor cursor = window->body_edit()->textCursor();
    cursor.setPosition(caret);
    window->body_edit()->setTextCursor(cursor);
    // " mine" always goes into the body at the caret, so every row has an unsaved body edit to
    // conflict.
    type_text(" mine");
    if (typed_in != window->body_edit()) {
        typed_in->setFocus();
        if (field == "title")
            window->title_edit()->end(false);
        type_text(typed);
    }

    // The other program writes while the window's own edits are unsaved; only then may the
    // autosave run, so the save finds the note changed.
    write_elsewhere(_note_id, theirs);
    release_autosave(*window);
    QTRY_VERIFY_WITH_TIMEOUT(!window->notice_bar()->isHidden(), 5000);
    // No dialog: neither a modal widget nor any call recorded by _dialogs.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(_dialogs.calls.isEmpty());
    QCOMPARE(window->current_note_id(), _note_id);
    // The note now shows their body; the user's text lives in the copy.
    QCOMPARE(window->body_edit()->toPlainText(), theirs);
    QCOMPARE(QApplication::focusWidget(), typed_in);

    type_text(after);
    // Keys after the conflict continue in the same field at the same place.
    QCOMPARE(text_of(), shown);
    const QList<Note> kept = copies(*window, _note_id);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().body(), copy_body);
    // The title typed names the copy.
    const QString copy_title = field == "title" ? "Open draft" : "Open";
    QVERIFY2(kept.first().title().startsWith(copy_title + " (conflict "),
             qPrintable(kept.first().title()));
    QVERIFY(_dialogs.calls.isEmpty());
}

void TestWindowConflicts::body_keeps_its_scroll()
{
    QStringList lines;
    for (int line = 0; line < 300; ++line)
        lines << QStringLiteral("line %1").arg(line);
    // 300 lines, so the body can scroll.
    NoteRepository(_db_path).update(_note_id, "Open", "", lines.join(u'\n'));
    auto window = make_window();
    hold_autosave(*window);
    QTextCursor cursor(window->body_edit()->document()->findBlockByNumber(150));
    cursor.movePosition(QTextCursor::EndOfBlock);
    window->body_edit()->setTextCursor(cursor);
    window->body_edit()->centerCursor();
    const int scrolled = window->body_edit()->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    type_text(" mine");

    lines << QStringLiteral("their last line");
    write_elsewhere(_note_id, lines.join(u'\n'));
    release_autosave(*window);
    QTRY_VERIFY_WITH_TIMEOUT(!window->notice_bar()->isHidden(), 5000);
    // The conflict replaces the text, but the scroll position and the caret's block stay as they
    // were.
    QCOMPARE(window->body_edit()->verticalScrollBar()->value(), scrolled);
    QCOMPARE(window->body_edit()->textCursor().blockNumber(), 150);
    type_text(" next");
    QCOMPARE(window->body_edit()->document()->findBlockByNumber(150).text(), "line 150 next");
}

void TestWindowConflicts::one_notice_for_several_conflicts()
{
    auto window = make_window();
    QTextCursor cursor = window->body_edit()->textCursor();
    cursor.movePosition(QTextCursor::End);
    window->body_edit()->setTextCursor(cursor);
    NoticeBar *bar = window->notice_bar();
    // Each round types " wN" while saves are held, writes "theirs N" elsewhere, and waits until
    // the Nth copy exists.
    const auto conflict = [&](int round) {
        hold_autosave(*window);
        type_text(QStringLiteral(" w%1").arg(round));
        write_elsewhere(_note_id, QStringLiteral("theirs %1").arg(round));
        release_autosave(*window);
        QTRY_COMPARE_WITH_TIMEOUT(copies(*window, _note_id).size(), qsizetype(round), 5000);
    };

    conflict(1);
    QList<Note> kept = copies(*window, _note_id);
    QCOMPARE(bar->text(), QStringLiteral("Another program changed “Open” while you were editing "
                                         "it. Its version stays in the note; your text was saved "
                                         "as “%1”.")
                              .arg(kept.at(0).title()));
    QVERIFY(!bar->action_button()->isHidden());
    conflict(2);
    conflict(3);
    kept = copies(*window, _note_id);
    // While the bar stays open, later conflicts turn the message into a count of copies, naming
    // the newest.
    QCOMPARE(bar->text(),
             QStringLiteral("3 versions of your text were kept as copies; newest: “%1”.")
                 .arg(kept.at(2).title()));
    // Each copy is the text on screen when its round began plus the keys typed: "as loaded", then
    // "theirs 1", then "theirs 2".
    QCOMPARE(kept.at(0).body(), "as loaded w1");
    QCOMPARE(kept.at(1).body(), "theirs 1 w2");
    QCOMPARE(kept.at(2).body(), "theirs 2 w3");
    for (const Note &copy : kept)
        QVERIFY2(COPY_TITLE.match(copy.title()).hasMatch(), qPrintable(copy.title()));
    QVERIFY(_dialogs.calls.isEmpty());

    // Once closed, the next conflict is told anew.
    bar->findChild<QToolButton *>(QStringLiteral("noticeClose"))->click();
    QVERIFY(bar->isHidden());
    conflict(4);
    kept = copies(*window, _note_id);
    QVERIFY2(bar->text().startsWith("Another program changed “Open”"), qPrintable(bar->text()));
    // After round 4 the note shows their body, "theirs 4".
    QCOMPARE(window->body_edit()->toPlainText(), "theirs 4");

    // Its button opens the newest copy, as choosing it in the list does.
    type_text(" saved first");
    // These keys are unsaved at the click; the note is saved before the copy opens, as its stored
    // body below shows.
    bar->action_button()->click();
    QVERIFY(bar->isHidden());
    QCOMPARE(window->current_note_id(), kept.at(3).id());
    QCOMPARE(window->body_edit()->toPlainText(), "theirs 3 w4");
    QCOMPARE(window->repository().get(_note_id).body(), "theirs 4 saved first");
    // The list's current row follows the copy just opened.
    QCOMPARE(window->note_list()->note_id(window->note_list()->currentRow()), kept.at(3).id());
    QCOMPARE(QApplication::focusWidget(), window->body_edit());
    QVERIFY(_dialogs.calls.isEmpty());
}

void TestWindowConflicts::deleted_elsewhere_goes_on_in_the_copy()
{
    auto window = make_window();
    QTextCursor cursor = window->body_edit()->textCursor();
    // The caret goes after "as", so "X" makes "asX loaded".
    cursor.setPosition(2);
    window->body_edit()->setTextCursor(cursor);
    hold_autosave(*window);
    type_text("X");
    // Deleted on another connection while the window's edit is unsaved.
    NoteRepository(_db_path).delete_note(_note_id);
    release_autosave(*window);
    QTRY_VERIFY_WITH_TIMEOUT(!window->notice_bar()->isHidden(), 5000);
    QList<Note> kept = copies(*window, _note_id);
    QCOMPARE(kept.size(), 1);
    const Note copy = kept.first();
    QVERIFY2(COPY_TITLE.match(copy.title()).hasMatch(), qPrintable(copy.title()));
    // With its note gone, the window switches to the copy, and the caret stays where it was, so
    // "Y" follows "X".
    QCOMPARE(window->current_note_id(), copy.id());
    QCOMPARE(window->notice_bar()->text(),
             QStringLiteral("Another program deleted the note while you were editing it. Your "
                            "text was saved as “%1”, open now.")
                 .arg(copy.title()));
    // It is open already: nothing to open.
    QVERIFY(window->notice_bar()->action_button()->isHidden());
    hold_autosave(*window);
    type_text("Y");
    QCOMPARE(window->body_edit()->toPlainText(), "asXY loaded");
    QCOMPARE(QApplication::focusWidget(), window->body_edit());

    // The copy changed elsewhere in turn: its copy names the original once.
    write_elsewhere(copy.id(), "theirs");
    release_autosave(*window);
    // A conflict on the copy itself makes a second copy of the user's text; the bar was never
    // closed, so its message counts 2.
    QTRY_COMPARE_WITH_TIMEOUT(copies(*window, copy.id()).size(), qsizetype(1), 5000);
    const Note second = copies(*window, copy.id()).first();
    QCOMPARE(second.body(), "asXY loaded");
    QVERIFY2(COPY_TITLE.match(second.title()).hasMatch(), qPrintable(second.title()));
    QCOMPARE(window->notice_bar()->text(),
             QStringLiteral("2 versions of your text were kept as copies; newest: “%1”.")
                 .arg(second.title()));
    QVERIFY(_dialogs.calls.isEmpty());
}

void TestWindowConflicts::steady_typing_is_saved()
{
    auto window = make_window();
    QTextCursor cursor = window->body_edit()->textCursor();
    cursor.movePosition(QTextCursor::End);
    window->body_edit()->setTextCursor(cursor);
    // The keys come faster than the delay after the last one can end.
    window->save_timer()->setInterval(60000);
    QElapsedTimer typing;
    typing.start();
    QString typed;
    // Types until the stored body changes or 15 seconds pass.
    while (window->repository().get(_note_id).body() == "as loaded" && typing.elapsed() < 15000) {
        type_key("x");
        typed += u'x';
        QTest::qWait(20);
    }
    const QString stored = window->repository().get(_note_id).body();
    // At least one "x" was saved while the keys kept coming.
    QVERIFY2(stored.startsWith("as loadedx"), qPrintable(stored));
    // The stored text is a prefix of what was typed, since a save takes what the body held at that
    // moment.
    QVERIFY(("as loaded" + typed).startsWith(stored));
    QCOMPARE(window->body_edit()->toPlainText(), "as loaded" + typed);
    QCOMPARE(QApplication::focusWidget(), window->body_edit());

    // A pause still saves the rest.
    window->save_timer()->setInterval(NoteSession::SAVE_DELAY_MS);
    // With the normal delay back, one more key followed by a pause saves the whole text.
    type_key("y");
    QTRY_COMPARE_WITH_TIMEOUT(window->repository().get(_note_id).body(), "as loaded" + typed + "y",
                              5000);
    QVERIFY(_dialogs.calls.isEmpty());
}

void TestWindowConflicts::long_note_conflict_written_beside_the_window_data()
{
    QTest::addColumn<QString>("theirs_sql");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<bool>("body_changed");
    QTest::addColumn<QString>("typed_meanwhile");
    QTest::addColumn<bool>("copy_refused");
    // Each row's SQL runs on the other connection, and %1 takes the note id. char(10) is a line
    // feed, so "Theirs\n" goes in front of the body, as theirs expects below.
    const QString body = "UPDATE notes SET body = 'Theirs' || char(10) || body WHERE id = %1";
    QTest::newRow("body") << body << "Open"
                          << "work" << true << "" << false;
    QTest::newRow("title") << "UPDATE notes SET title = 'Renamed' WHERE id = %1"
                           << "Renamed"
                           << "work" << false << "" << false;
    QTest::newRow("tags") << "UPDATE notes SET tags = 'home' WHERE id = %1"
                          << "Open"
                          << "home" << false << "" << false;
    // The other writer holds the library while the copy waits to be written.
    QTest::newRow("keys typed while the copy is written")
        << body << "Open"
        << "work" << true << "and more. " << false;
    QTest::newRow("copy cannot be written") << body << "Open"
                                            << "work" << true << "" << true;
}

void TestWindowConflicts::long_note_conflict_written_beside_the_window()
{
    QFETCH(QString, theirs_sql);
    QFETCH(QString, title);
    QFETCH(QString, tags);
    QFETCH(bool, body_changed);
    QFETCH(QString, typed_meanwhile);
    QFETCH(bool, copy_refused);
    // The body is sized at BACKGROUND_SAVE_FROM * 3 / 2, and the typed row checks that its save
    // runs in the background.
    const QString loaded = test_support::log_lines(NoteSession::BACKGROUND_SAVE_FROM * 3 / 2);
    NoteRepository(_db_path).update(_note_id, "Open", "work", loaded);
    // Opened in steps: no note is open until its body is whole.
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(_db_path));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Loading such a body can take a while; the test waits up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 30000);
    QCOMPARE(window->current_note_id(), _note_id);
    hold_autosave(*window);
    window->body_edit()->setFocus();
    window->body_edit()->moveCursor(QTextCursor::Start);
    type_text("Mine. ");

    QString sql = theirs_sql.arg(_note_id);
    // The trigger aborts every insert into notes, so the other writer's update succeeds but no
    // copy can be added.
    if (copy_refused)
        sql += "; CREATE TRIGGER refuse BEFORE INSERT ON notes "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END";
    auto other = std::make_unique<test_support::WriteLock>(_db_path, sql);
    QVERIFY(other->held());
    // Except in the typed row, the other writer lets go at once; in that row it holds on until the
    // keys are typed.
    if (typed_meanwhile.isEmpty())
        other->release();
    // Held in an optional so that reset removes the update hook before the checks below read the
    // library.
    std::optional<NoteRowWrites> gui_writes;
    gui_writes.emplace(window->repository().connection());
    QVERIFY(window->save_current());
    if (!typed_meanwhile.isEmpty()) {
        // The window answers while the write waits: the keys go on.
        QVERIFY(window->session().saving_in_background());
        type_text(typed_meanwhile);
        // The caret is at 6, the length of "Mine. ", plus the keys typed while the write waited.
        QCOMPARE(window->body_edit()->textCursor().position(), 6 + typed_meanwhile.size());
        other->release();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window->session().saving_in_background() && !window->loading(),
                             30000);
    // Not one note row written through the GUI thread's connection.
    QCOMPARE(gui_writes->count, 0);
    gui_writes.reset();

    // Only the body rows change the body; the title and tags rows leave loaded as it was.
    const QString theirs = body_changed ? "Theirs\n" + loaded : loaded;
    const QString mine = "Mine. " + typed_meanwhile + loaded;
    NoteRepository store(_db_path);
    const Note stored = store.get(_note_id);
    QCOMPARE(stored.title(), title);
    QCOMPARE(stored.tags(), tags);
    QVERIFY(stored.body() == theirs);
    const QList<Note> kept = copies(*window, _note_id);
    if (copy_refused) {
        // Reported, never shown as saved; the text stays in the fields.
        QVERIFY(kept.isEmpty());
        QVERIFY2(window->status()->text().contains("Not saved: "),
                 qPrintable(window->status()->text()));
        QVERIFY(window->notice_bar()->isHidden());
        QCOMPARE(window->current_note_id(), _note_id);
        // The failed save leaves the session marked edited, so the text is offered again on the
        // next save.
        QVERIFY(window->session().edited());
        QVERIFY(window->body_edit()->note_text() == mine);
        // Once the library takes it, the next save keeps both.
        {
            // The block ends the drop's connection before the window saves again.
            test_support::WriteLock drop(_db_path, "DROP TRIGGER refuse");
            QVERIFY(drop.held());
        }
        QVERIFY(window->save_current());
        QTRY_VERIFY_WITH_TIMEOUT(!window->session().saving_in_background() && !window->loading(),
                                 30000);
    }
    const QList<Note> copies_now = copies(*window, _note_id);
    // Exactly one copy in every row, including the refused row after its second save.
    QCOMPARE(copies_now.size(), qsizetype(1));
    const Note copy = store.get(copies_now.first().id());
    QVERIFY2(COPY_TITLE.match(copy.title()).hasMatch(), qPrintable(copy.title()));
    // The copy keeps the tags the user had, "work", even where theirs became "home".
    QCOMPARE(copy.tags(), QString("work"));
    QVERIFY(copy.body() == mine);
    // The window shows the note that stays, as the other writer left it.
    QCOMPARE(window->current_note_id(), _note_id);
    QCOMPARE(window->title_edit()->text(), title);
    QCOMPARE(window->tags_edit()->text(), tags);
    QVERIFY(window->body_edit()->note_text() == theirs);
    // After the save, the shown note counts as unedited.
    QVERIFY(!window->session().edited());
    QVERIFY2(window->notice_bar()->text().contains(copy.title()),
             qPrintable(window->notice_bar()->text()));
    QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
    QVERIFY(_dialogs.calls.isEmpty());
}

QTEST_MAIN(TestWindowConflicts)
#include "tst_windowconflicts.moc"
