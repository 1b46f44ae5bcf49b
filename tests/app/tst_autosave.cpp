/*
 * Tests of the main window's autosave. Each test builds a window with make_window over the store
 * that prepare_test seeds with two notes, "First" open. It then drives the editors, note list,
 * actions and close events, and checks the writes counted on the connection, the status line and
 * what the store holds. The later tests turn every autosave into a background write and hold a
 * WriteLock on the database, so a write stays under way. They release it directly or from a
 * JoinedThread to see how the status, switching and closing wait for that write.
 */
#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "common/errors.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "support/logcapture.h"
#include "support/windowfixture.h"
#include "support/writelock.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <future>
#include <thread>

using Kind = ScriptedDialogs::Kind;
using test_support::LogCapture;
using test_support::WriteLock;

class TestAutosave : public WindowTest {
    Q_OBJECT
private slots:
    void edits_make_one_save();
    void loading_schedules_nothing();
    void switching_saves_old_note_once();
    void reselecting_open_note_keeps_edits();
    void no_open_note_saves_nothing();
    void blank_title_saved_as_untitled();
    void unchanged_save_writes_nothing();
    void save_normalises_tags();
    void save_action_refreshes_list();
    void metrics_data();
    void metrics();
    void missing_note_changes_nothing();
    void new_note_resets_view_and_search();
    void close_saves_pending_edit();
    void close_without_open_note();
    void failed_save_keeps_text();
    void failed_save_click_keeps_open_note_selected();
    void read_only_library_said_at_open();
    void close_asks_when_save_fails_data();
    void close_asks_when_save_fails();
    void close_question_that_fails_keeps_the_window();
    void long_note_status_waits_for_background_write();
    void close_answers_until_background_write_lands_data();
    void close_answers_until_background_write_lands();
    void close_after_background_write_asks_when_rest_fails();
    void switching_shows_wait_for_background_write();
    void long_note_keys_read_only_what_they_change_data();
    void long_note_keys_read_only_what_they_change();

private:
    // Creates the two notes, keeps their ids by title, and stores "First" as the last active note
    // so that a window built afterwards opens it.
    void prepare_test() override;
    // A window on a store holding the notes "First" and "Second", with "First" open.
    std::unique_ptr<MainWindow> make_window();
    // QHash::value gives 0 for a title that was never created.
    qint64 id_of(const QString &title) const { return _ids.value(title); }

    QHash<QString, qint64> _ids;
};

void TestAutosave::prepare_test()
{
    NoteRepository store(_db_path);
    _ids["First"] = store.create("First").id();
    _ids["Second"] = store.create("Second").id();
    QSettings().setValue("notes/last_active_id", _ids["First"]);
}

std::unique_ptr<MainWindow> TestAutosave::make_window()
{
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(_db_path));
    // qFatal ends the whole run because QVERIFY cannot be used here: its early return only
    // compiles in a function returning void.
    if (window->current_note_id() != id_of("First"))
        qFatal("the start-up note is not the last active one");
    return window;
}

namespace {

// Changing the current row is what drives the window's switching, as a user's selection would. An
// id with no row changes nothing.
void select_row_of(MainWindow &window, qint64 id)
{
    for (int row = 0; row < window.note_list()->count(); ++row) {
        if (window.note_list()->note_id(row) == id)
            window.note_list()->setCurrentRow(row);
    }
}

// Makes every autosave of the window a background write, at once.
void save_in_background(MainWindow &window)
{
    window.session().set_background_save_from(1);
    // With a zero interval the pending save fires on the next pass of the event loop, so QTRY
    // checks see it almost at once.
    window.save_timer()->setInterval(0);
}

// A thread joined however the test ends: a failed check returns early.
class JoinedThread {
public:
    // The thread starts on construction. The destructor joins it, so a lambda holding references
    // to the test's locals finishes before they go out of scope.
    template <typename Function>
    explicit JoinedThread(Function &&function) : _thread(std::forward<Function>(function))
    {
    }
    ~JoinedThread() { _thread.join(); }
    JoinedThread(const JoinedThread &) = delete;
    JoinedThread &operator=(const JoinedThread &) = delete;

private:
    std::thread _thread;
};

// The event goes straight to the window's close handler without hiding it. A QEvent starts
// accepted, so true means the handler did not ignore it.
bool send_close(MainWindow &window)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

} // namespace

// Four edits inside one timer interval collapse into a single write. Only the body counts for the
// status: "one two" is 2 words and 1 min.
void TestAutosave::edits_make_one_save()
{
    auto window = make_window();
    NoteWriteCounter writes(window->repository().connection());
    window->title_edit()->setText("First draft");
    window->body_edit()->setPlainText("one");
    window->tags_edit()->setText("idea");
    window->body_edit()->setPlainText("one two");
    QVERIFY(window->save_timer()->isActive());
    QCOMPARE(window->save_timer()->interval(), 650);
    QCOMPARE(window->status()->text(), QString::fromUtf8("2 words · 1 min · Saving…"));
    QCOMPARE(writes.count, 0);

    QTRY_COMPARE_WITH_TIMEOUT(writes.count, 1, 3000);
    QVERIFY(!window->save_timer()->isActive());
    QCOMPARE(window->status()->text(), QString::fromUtf8("2 words · 1 min · Saved"));
    const Note saved = window->repository().get(id_of("First"));
    QCOMPARE(saved.title(), "First draft");
    QCOMPARE(saved.tags(), "idea");
    QCOMPARE(saved.body(), "one two");
    // The autosave rebuilt the list with the note selected.
    QVERIFY(window->note_list()->currentIndex().isValid());
    QVERIFY(window->note_list()->currentIndex().data().toString().contains("First draft"));
    // Waiting longer than the 650 ms interval shows that no second write follows the first.
    QTest::qWait(800);
    QCOMPARE(writes.count, 1);
}

// Filling the editors from the store must not count as an edit. The status counts "body text" as 2
// words.
void TestAutosave::loading_schedules_nothing()
{
    auto window = make_window();
    window->repository().update(id_of("Second"), "Second", "a, b", "body text");
    window->load_note(id_of("Second"));
    QVERIFY(!window->save_timer()->isActive());
    QVERIFY(!window->loading());
    QCOMPARE(window->status()->text(), QString::fromUtf8("2 words · 1 min · Saved"));
    QCOMPARE(window->tags_edit()->text(), "a, b");
    QCOMPARE(QSettings().value("notes/last_active_id").toLongLong(), id_of("Second"));
}

// The pending edit is written before the switch, synchronously, and the timer is stopped. The
// later wait proves that no second write comes from it.
void TestAutosave::switching_saves_old_note_once()
{
    auto window = make_window();
    NoteWriteCounter writes(window->repository().connection());
    window->body_edit()->setPlainText("pending edit");
    select_row_of(*window, id_of("Second"));
    QCOMPARE(*window->current_note_id(), id_of("Second"));
    QCOMPARE(window->title_edit()->text(), "Second");
    QCOMPARE(window->repository().get(id_of("First")).body(), "pending edit");
    QCOMPARE(writes.count, 1);
    QVERIFY(!window->save_timer()->isActive());
    QTest::qWait(800);
    QCOMPARE(writes.count, 1);
}

// The open note must not be reloaded from the store when its row is selected again, or the typed
// text would be replaced. The store still holds that text afterwards.
void TestAutosave::reselecting_open_note_keeps_edits()
{
    auto window = make_window();
    window->body_edit()->setPlainText("typed before reselecting");
    // A rebuild may select another entry without loading it.
    window->refresh_notes(id_of("Second"));
    QCOMPARE(*window->current_note_id(), id_of("First"));
    select_row_of(*window, id_of("First"));
    QCOMPARE(*window->current_note_id(), id_of("First"));
    QCOMPARE(window->body_edit()->toPlainText(), "typed before reselecting");
    QCOMPARE(window->repository().get(id_of("First")).body(), "typed before reselecting");
}

// With no open note, edits start no timer and leave the status alone. save_current reports success
// without writing.
void TestAutosave::no_open_note_saves_nothing()
{
    auto window = make_window();
    NoteWriteCounter writes(window->repository().connection());
    const QString status = window->status()->text();
    window->close_note();
    window->body_edit()->setPlainText("nobody's note");
    QVERIFY(!window->save_timer()->isActive());
    QCOMPARE(window->status()->text(), status);
    QVERIFY(window->save_current());
    QCOMPARE(writes.count, 0);
}

// Only the stored title is replaced by "Untitled". The field keeps the spaces, and the list row
// shows the stored title.
void TestAutosave::blank_title_saved_as_untitled()
{
    auto window = make_window();
    window->title_edit()->setText("   ");
    window->save_current();
    QCOMPARE(window->repository().get(id_of("First")).title(), "Untitled");
    QCOMPARE(window->title_edit()->text(), "   ");
    QVERIFY(window->note_list()->currentIndex().data().toString().contains(
        QString::fromUtf16(u"\u00b7  Untitled\n")));
}

// A save with nothing changed writes nothing and keeps updated_at. The empty body reads "0 words ·
// 0 min".
void TestAutosave::unchanged_save_writes_nothing()
{
    auto window = make_window();
    NoteWriteCounter writes(window->repository().connection());
    const QString stamp = window->repository().get(id_of("First")).updated_at();
    QVERIFY(window->save_current());
    QCOMPARE(writes.count, 0);
    QCOMPARE(window->repository().get(id_of("First")).updated_at(), stamp);
    QCOMPARE(window->status()->text(), "0 words · 0 min · Saved");
}

// Worked example: "#Idea idea,Work" loses the hash, is lowercased, has the duplicate "idea" merged
// and is joined with ", ". That gives "idea, work" in both the store and the field.
void TestAutosave::save_normalises_tags()
{
    auto window = make_window();
    window->repository().update(id_of("Second"), "Second", "zeta", "");
    window->tags_edit()->setText("#Idea idea,Work");
    window->save_current(false);
    QCOMPARE(window->repository().get(id_of("First")).tags(), "idea, work");
    QCOMPARE(window->tags_edit()->text(), "idea, work");
}

// Triggering the save action writes at once, stops the pending timer and refreshes the row to the
// new title.
void TestAutosave::save_action_refreshes_list()
{
    auto window = make_window();
    window->title_edit()->setText("Renamed");
    window->action("save")->trigger();
    QVERIFY(!window->save_timer()->isActive());
    QCOMPARE(window->repository().get(id_of("First")).title(), "Renamed");
    QVERIFY(window->note_list()->currentIndex().data().toString().contains("Renamed"));
}

// Per the rows, one word already counts as 1 min and 201 words as 2 min.
void TestAutosave::metrics_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("status");
    QTest::newRow("empty") << "" << QString::fromUtf8("0 words · 0 min · Saving…");
    QTest::newRow("one word") << "word" << QString::fromUtf8("1 word · 1 min · Saving…");
    QTest::newRow("201 words") << QString("w ").repeated(201)
                               << QString::fromUtf8("201 words · 2 min · Saving…");
}

void TestAutosave::metrics()
{
    QFETCH(QString, body);
    QFETCH(QString, status);
    auto window = make_window();
    // Words in the title are left out of the count.
    window->title_edit()->setText("Many words in the title never count");
    window->body_edit()->setPlainText(body);
    // Called directly so that every row shows "Saving…". In the empty row, the body stays as it
    // was.
    window->schedule_save();
    QCOMPARE(window->status()->text(), status);
}

// The failed load throws NotFoundError and leaves the open note, the loading flag and the editors
// as they were.
void TestAutosave::missing_note_changes_nothing()
{
    auto window = make_window();
    window->body_edit()->setPlainText("kept");
    window->repository().delete_note(id_of("Second"));
    QVERIFY_THROWS_EXCEPTION(NotFoundError, window->load_note(id_of("Second")));
    QCOMPARE(*window->current_note_id(), id_of("First"));
    QVERIFY(!window->loading());
    QCOMPARE(window->title_edit()->text(), "First");
    QCOMPARE(window->body_edit()->toPlainText(), "kept");
}

// A new note first saves the pending edit. It then resets the view to "all" and clears the search.
// It opens and selects a new note with its title selected for retyping, and shows the editor
// instead of the preview.
void TestAutosave::new_note_resets_view_and_search()
{
    auto window = make_window();
    window->body_edit()->setPlainText("saved by the new note");
    window->set_view("pinned");
    window->search()->setText("zzz");
    window->preview()->show();
    window->body_edit()->hide();
    window->new_note();
    QCOMPARE(window->repository().get(id_of("First")).body(), "saved by the new note");
    QCOMPARE(window->current_view(), "all");
    // Only the button whose viewName property is "all" may be checked.
    for (QAbstractButton *button : window->view_group()->buttons())
        QCOMPARE(button->isChecked(), button->property("viewName") == "all");
    QVERIFY(window->search()->text().isEmpty());
    QVERIFY(window->current_note_id().has_value());
    QVERIFY(*window->current_note_id() != id_of("First"));
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(),
             *window->current_note_id());
    QCOMPARE(window->title_edit()->text(), "Untitled");
    QCOMPARE(window->title_edit()->selectedText(), "Untitled");
    QVERIFY(window->preview()->isHidden());
    QVERIFY(!window->body_edit()->isHidden());
}

// Closing writes the pending edit, closes the connection and stores the window size under "size".
// A second repository opened on the file confirms the write.
void TestAutosave::close_saves_pending_edit()
{
    auto window = make_window();
    window->resize(900, 640);
    window->body_edit()->setPlainText("written at close");
    QVERIFY(window->save_timer()->isActive());
    QVERIFY(send_close(*window));
    QVERIFY(!window->repository().connection());
    QCOMPARE(QSettings().value("size").toSize(), QSize(900, 640));
    NoteRepository reopened(_db_path);
    QCOMPARE(reopened.get(id_of("First")).body(), "written at close");
}

// With no open note, the close is accepted without any dialog and the editor text never reaches
// the store.
void TestAutosave::close_without_open_note()
{
    auto window = make_window();
    window->close_note();
    window->body_edit()->setPlainText("not saved");
    QVERIFY(send_close(*window));
    QVERIFY(_dialogs.calls.isEmpty());
    NoteRepository reopened(_db_path);
    QCOMPARE(reopened.get(id_of("First")).body(), "");
}

// A save into a read-only store returns false and reports "Not saved: " in the status, with the
// text and open note untouched.
void TestAutosave::failed_save_keeps_text()
{
    auto window = make_window();
    NoteWriteCounter writes(window->repository().connection());
    set_read_only(window->repository(), true);
    window->body_edit()->setPlainText("cannot be written");
    QVERIFY(!window->save_current());
    QVERIFY2(window->status()->text().contains("Not saved: "),
             qPrintable(window->status()->text()));
    QCOMPARE(window->body_edit()->toPlainText(), "cannot be written");
    QCOMPARE(*window->current_note_id(), id_of("First"));

    // Leaving the note would drop the edits: the open note stays selected.
    select_row_of(*window, id_of("Second"));
    QCOMPARE(*window->current_note_id(), id_of("First"));
    QCOMPARE(window->body_edit()->toPlainText(), "cannot be written");
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), id_of("First"));

    // Once the store is writable again, the same text saves.
    set_read_only(window->repository(), false);
    QVERIFY(window->save_current());
    QCOMPARE(window->repository().get(id_of("First")).body(), "cannot be written");
}

// Same check as the list switch in failed_save_keeps_text, but through a real click on the
// viewport. The click's own highlight must also fall back to the single row of "First".
void TestAutosave::failed_save_click_keeps_open_note_selected()
{
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    set_read_only(window->repository(), true);
    window->body_edit()->setPlainText("cannot be written");

    int row = 0;
    while (window->note_list()->note_id(row) != id_of("Second"))
        ++row;
    const QRect place =
        window->note_list()->visualRect(window->note_list()->model()->index(row, 0));
    QTest::mouseClick(window->note_list()->viewport(), Qt::LeftButton, {}, place.center());
    QApplication::processEvents();

    QCOMPARE(*window->current_note_id(), id_of("First"));
    QCOMPARE(window->body_edit()->toPlainText(), "cannot be written");
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), id_of("First"));
    const QModelIndexList highlighted = window->note_list()->selectionModel()->selectedIndexes();
    QCOMPARE(highlighted.size(), 1);
    QCOMPARE(highlighted.first().data(Qt::UserRole).toLongLong(), id_of("First"));
}

void TestAutosave::read_only_library_said_at_open()
{
    // SQLite opens a file it may not write for reading only. Root may write
    // any file, so the store is opened under an ordinary user's id there.
    const QFile::Permissions read_all = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // The folder is opened to every user while the database file is made readable only.
    QVERIFY(QFile::setPermissions(
        _folder->path(), read_all | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther |
                             QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    QVERIFY(QFile::setPermissions(_db_path, read_all));
    std::unique_ptr<NoteRepository> store;
    {
        // The catch below keeps a throwing constructor from skipping the return to root, since
        // every check that could end the test comes after root is restored.
        const bool as_root = geteuid() == 0;
        // The saved id stays root, so the test can take root back.
        if (as_root)
            QCOMPARE(setresuid(65534, 65534, 0), 0);
        try {
            store = std::make_unique<NoteRepository>(_db_path);
        } catch (const std::exception &error) {
            qWarning() << error.what();
        }
        if (as_root)
            QCOMPARE(setresuid(0, 0, 0), 0);
    }
    QVERIFY(store);
    QVERIFY(store->read_only());
    {
        // The warning is expected before the window exists because the window raises it while
        // opening. QTRY allows it to come from the event loop.
        _dialogs.expect_warning();
        MainWindow window(std::move(store));
        QCOMPARE(*window.current_note_id(), id_of("First"));
        QTRY_COMPARE(_dialogs.count(Kind::Warning), 1);
        QVERIFY2(
            _dialogs.last_text(Kind::Warning)
                .startsWith("This library is read-only:\n" + QDir::toNativeSeparators(_db_path)),
            qPrintable(_dialogs.last_text(Kind::Warning)));
    }

    // A writable library says nothing.
    _dialogs.clear();
    QTemporaryDir other;
    MainWindow writable(open_store(other));
    QVERIFY(!writable.repository().read_only());
    // Gives a warning queued during construction time to show up before checking that none came.
    QTest::qWait(20);
    QVERIFY(_dialogs.calls.isEmpty());
}

void TestAutosave::close_asks_when_save_fails_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("cancel keeps the window") << int(QMessageBox::Cancel) << false;
    QTest::newRow("discard closes") << int(QMessageBox::Discard) << true;
}

// Cancel refuses the close and keeps the connection. Discard accepts it and closes the connection.
// In both cases the editor text stays, and only a discard logs the lost edits with the store's
// error.
void TestAutosave::close_asks_when_save_fails()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    auto window = make_window();
    set_read_only(window->repository(), true);
    window->body_edit()->setPlainText("unsaved <b>text</b>");
    _dialogs.expect_question(QMessageBox::StandardButton(answer));
    LogCapture log;
    QCOMPARE(send_close(*window), closed);
    QCOMPARE(_dialogs.calls.size(), 1);
    QCOMPARE(window->repository().connection() == nullptr, closed);
    QCOMPARE(window->body_edit()->toPlainText(), "unsaved <b>text</b>");
    // Edits given up are in the log, with the reason they could not be kept.
    QCOMPARE(log.warned("scrivelark.app", "Closed without saving the open note:"), closed);
    QCOMPARE(log.warned("scrivelark.app", "attempt to write a readonly database"), closed);
}

namespace {

// Message boxes that cannot be shown (out of memory building one).
class UnshownQuestions : public ScriptedDialogs {
public:
    // Counts each call, then throws as though the message box could not be built.
    QMessageBox::StandardButton question(QWidget *, const QString &, const QString &,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        ++asked;
        throw std::bad_alloc();
    }
    int asked = 0;
};

} // namespace

// Unasked, the edits are not given up: the window stays open, and the log says why.
void TestAutosave::close_question_that_fails_keeps_the_window()
{
    // The question throws, so the close is refused, the connection stays open and the log records
    // why.
    auto window = make_window();
    set_read_only(window->repository(), true);
    window->body_edit()->setPlainText("unsaved text");
    UnshownQuestions unshown;
    LogCapture log;
    QVERIFY(!send_close(*window));
    QCOMPARE(unshown.asked, 1);
    QVERIFY(window->repository().connection());
    QCOMPARE(window->body_edit()->toPlainText(), "unsaved text");
    QVERIFY2(log.warned("scrivelark.app", "Could not ask whether to close without saving:"),
             qPrintable(log.warnings("scrivelark.app").join('\n')));
}

void TestAutosave::long_note_keys_read_only_what_they_change_data()
{
    QTest::addColumn<bool>("background");
    QTest::newRow("written here") << false;
    QTest::newRow("written in the background") << true;
}

void TestAutosave::long_note_keys_read_only_what_they_change()
{
    // Keys typed in a long body and their autosave read from the editor's
    // document the text the keys put in, not the whole body: a save takes
    // the text kept beside the document.
    QFETCH(bool, background);
    // Each line is 27 UTF-16 units, so the body is 540000 units long and the cursor goes to unit
    // 270000.
    const QString body = QString("12:00:01 a line of the log\n").repeated(20000);
    NoteRepository(_db_path).update(id_of("First"), "First", "", body);
    auto window = make_window();
    if (background)
        save_in_background(*window);
    MarkdownTextEdit *editor = window->body_edit();
    QTextCursor middle = editor->textCursor();
    middle.setPosition(int(body.size() / 2));
    editor->setTextCursor(middle);
    // text_units_read is sampled before typing, so only the keys and their save are measured.
    const qsizetype before = editor->text_units_read();
    QTest::keyClicks(editor, "abc");
    // Waits until no edit is pending and no background write is running, whichever save mode the
    // row chose.
    QTRY_VERIFY(!window->session().edited() && !window->session().saving_in_background());
    QCOMPARE(window->status()->text().right(5), "Saved");
    const QString typed = body.left(body.size() / 2) + "abc" + body.mid(body.size() / 2);
    QCOMPARE(window->repository().get(id_of("First")).body(), typed);
    // Reading fewer than 64 units shows that neither the keys nor the save read the whole body
    // back from the document.
    QVERIFY2(editor->text_units_read() - before < 64,
             qPrintable(QString::number(editor->text_units_read() - before)));
}

QTEST_MAIN(TestAutosave)
void TestAutosave::long_note_status_waits_for_background_write()
{
    auto window = make_window();
    save_in_background(*window);
    // Holding the lock stops the background write, so the window can be seen while the write is
    // under way.
    auto lock = std::make_unique<WriteLock>(_db_path);
    QVERIFY(lock->held());
    window->body_edit()->setPlainText("one two");
    window->tags_edit()->setText("idea");
    QTRY_VERIFY(window->session().saving_in_background());
    QCOMPARE(window->status()->text(), QString::fromUtf8("2 words · 1 min · Saving…"));
    // A tag typed while the write is under way stays in its field.
    window->tags_edit()->setText("idea, more");
    QTest::qWait(20);
    lock->release();

    // The second save, for the tag typed during the write, has also finished once nothing is
    // edited.
    QTRY_VERIFY(!window->session().saving_in_background() && !window->session().edited());
    QCOMPARE(window->status()->text(), QString::fromUtf8("2 words · 1 min · Saved"));
    QCOMPARE(window->tags_edit()->text(), "idea, more");
    const Note saved = window->repository().get(id_of("First"));
    QCOMPARE(saved.tags(), "idea, more");
    QCOMPARE(saved.body(), "one two");
    // The list row shows body text, so the row was rebuilt after the write.
    QVERIFY(window->note_list()->currentIndex().data().toString().contains("one two"));
}

void TestAutosave::close_answers_until_background_write_lands_data()
{
    QTest::addColumn<bool>("under_way");
    // Closing meets the write its autosave started.
    QTest::newRow("write under way") << true;
    // Closing writes the edits of a long note in the background itself.
    QTest::newRow("edits pending") << false;
}

void TestAutosave::close_answers_until_background_write_lands()
{
    QFETCH(bool, under_way);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->session().set_background_save_from(1);
    // With a zero interval, the autosave starts the write before the close. With 60000 ms it never
    // fires during the test, so the close starts the write itself.
    window->save_timer()->setInterval(under_way ? 0 : 60000);
    auto lock = std::make_unique<WriteLock>(_db_path);
    QVERIFY(lock->held());
    QTest::keyClicks(QApplication::focusWidget(), "written");
    if (under_way) {
        QTRY_VERIFY(window->session().saving_in_background());
        // Typed while it is written: written once it has landed.
        QTest::keyClicks(QApplication::focusWidget(), " at close");
    }
    // Without an autosave, no write can be under way yet.
    QVERIFY(!window->session().saving_in_background() || under_way);
    const QString typed = window->body_edit()->toPlainText();

    // A close that waited for the write would wait for the lock: another
    // thread ends it, so that such a close fails here instead of hanging.
    std::promise<void> release;
    // The thread releases the lock after 2 seconds unless the promise is set first. A close that
    // blocked would then return, and the checks below would fail instead of hanging.
    const JoinedThread releaser([&lock, released = release.get_future()] {
        released.wait_for(std::chrono::seconds(2));
        lock->release();
    });
    bool answered = false;
    // This single shot can only run once the event loop turns again, which shows that the refused
    // close did not block it.
    QTimer::singleShot(0, window.get(), [&answered] { answered = true; });
    const bool closed = window->close();
    QVERIFY(!closed);
    QVERIFY(window->isVisible());
    QVERIFY(window->session().saving_in_background());
    QTRY_VERIFY(answered);
    QVERIFY(window->status()->text().endsWith(QString::fromUtf8("Saving…")));
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // A second close while it waits changes nothing.
    QVERIFY(!window->close());

    // Waking the thread releases the lock. The write lands and the window then closes by itself,
    // with the cursor restored and no question asked.
    release.set_value();
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(_dialogs.calls.isEmpty());
    QVERIFY(!window->session().saving_in_background());
    QVERIFY(!window->repository().connection());
    NoteRepository reopened(_db_path);
    // The store holds everything typed, including " at close" when it was typed during the write.
    QCOMPARE(reopened.get(id_of("First")).body(), typed);
}

void TestAutosave::close_after_background_write_asks_when_rest_fails()
{
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    save_in_background(*window);
    auto lock = std::make_unique<WriteLock>(_db_path);
    QVERIFY(lock->held());
    QTest::keyClicks(QApplication::focusWidget(), "written");
    QTRY_VERIFY(window->session().saving_in_background());
    QTest::keyClicks(QApplication::focusWidget(), " more");
    const QString typed = window->body_edit()->toPlainText();
    // The first close is refused while the write runs and waits for it to land.
    QVERIFY(!window->close());

    // The edits typed during the write cannot be written once it has landed:
    // closing asks, as it does when a save fails, and stops waiting.
    set_read_only(window->repository(), true);
    _dialogs.expect_question(QMessageBox::Cancel);
    lock->release();
    // When the lock goes, the waiting close asks the question. Cancel keeps the window, restores
    // the cursor and leaves the editor text as typed.
    QTRY_COMPARE(_dialogs.calls.size(), 1);
    QVERIFY(window->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(window->body_edit()->toPlainText(), typed);
    QCOMPARE(window->repository().get(id_of("First")).body(), "written");
    // Nothing closes the window later on its own.
    QTest::qWait(50);
    QVERIFY(window->isVisible());
    QCOMPARE(_dialogs.calls.size(), 1);
}

void TestAutosave::switching_shows_wait_for_background_write()
{
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    save_in_background(*window);
    auto lock = std::make_unique<WriteLock>(_db_path);
    QVERIFY(lock->held());
    QTest::keyClicks(QApplication::focusWidget(), "long text");
    QTRY_VERIFY(window->session().saving_in_background());

    // Switching waits for the write: what the window showed while it waited.
    QList<Qt::CursorShape> cursors;
    QStringList states;
    // Records the cursor and status at each wait the session starts.
    connect(&window->session(), &NoteSession::wait_started, this, [&] {
        cursors << (QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                   : Qt::ArrowCursor);
        states << window->status()->text();
    });
    {
        // The releaser frees the lock after 200 ms, while select_row_of blocks waiting for the
        // write. Leaving the block joins the thread before the checks.
        const JoinedThread releaser([&lock] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            lock->release();
        });
        select_row_of(*window, id_of("Second"));
    }
    // Exactly one wait, shown with a wait cursor and the "long text" status of 2 words.
    QCOMPARE(cursors, QList<Qt::CursorShape>({Qt::WaitCursor}));
    QCOMPARE(states, QStringList({QString::fromUtf8("2 words · 1 min · Saving…")}));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(window->current_note_id(), id_of("Second"));
    QCOMPARE(window->repository().get(id_of("First")).body(), "long text");

    // A write already landed is taken in without a wait.
    window->body_edit()->setPlainText("short");
    // Once the write of "short" has landed, switching starts no wait, so the recorded list keeps
    // its single entry.
    QTRY_VERIFY(!window->session().saving_in_background() && !window->session().edited());
    select_row_of(*window, id_of("First"));
    QCOMPARE(cursors.size(), 1);
    QCOMPARE(window->current_note_id(), id_of("First"));
}

#include "tst_autosave.moc"
