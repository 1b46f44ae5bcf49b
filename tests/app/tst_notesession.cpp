// The open note's session without a window: loading, edits, the autosave
// delay, and saves that keep both texts when another writer changed the note.

#include "app/notesession.h"
#include "common/errors.h"
#include "presentation/i18n.h"
#include "store/database.h"
#include "support/writelock.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <thread>

using test_support::WriteLock;

// Each test gets a fresh folder and database from init(); sessions reach the store through _store
// and read the fields from _fields, so a test changes _fields where a user would type.
class TestNoteSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void load_fills_then_opens();
    void failed_load_changes_nothing();
    void kept_text_shares_the_fields_data();
    void kept_text_shares_the_fields();
    void edits_count_only_in_an_open_note();
    void save_writes_only_edits();
    void autosave_after_the_delay();
    void steady_typing_saves_within_the_longest_wait();
    void long_note_saves_while_typing_goes_on();
    void untouched_title_is_never_cut();
    void conflict_keeps_both_texts_data();
    void conflict_keeps_both_texts();
    void deleted_elsewhere_keeps_the_text();
    void conflict_title_names_the_original_once_data();
    void conflict_title_names_the_original_once();
    void failed_save_keeps_edits();
    void racing_writer_loses_nothing();
    void long_note_saves_in_background_data();
    void long_note_saves_in_background();
    void edits_during_background_save_are_saved_next();
    void save_asked_during_background_save_waits_for_nothing();
    void leaving_waits_for_background_save_data();
    void leaving_waits_for_background_save();
    void background_conflict_keeps_newest_text_data();
    void background_conflict_keeps_newest_text();
    void failed_background_save_keeps_edits();

private:
    // Runs SQL on a connection of its own, as another program would.
    void write_elsewhere(const QString &sql);
    std::unique_ptr<NoteSession> make_session();
    // A session whose autosave writes every edit in the background, at once.
    std::unique_ptr<NoteSession> make_background_session();

    std::unique_ptr<QTemporaryDir> _folder;
    // Opened on the folder's notes.db; the session and the checks read through it, while
    // write_elsewhere and the racing writer use connections of their own.
    std::unique_ptr<NoteRepository> _store;
    // What the fields hold, as a window's editors would.
    struct Typed {
        QString title;
        QString tags;
        QString body;
    };
    Typed _fields;
    // Id of the single note init() creates, titled "Shared" with tags "work" and body "as loaded".
    qint64 _note_id = 0;
};

void TestNoteSession::initTestCase()
{
    // Set once for all tests, with English as the locale passed in, since error messages and
    // conflict titles are compared as English text.
    i18n::install_configured_language(*QCoreApplication::instance(), QStringLiteral("system"),
                                      QLocale(QLocale::English));
}

void TestNoteSession::init()
{
    // A new temporary folder per test, so no test sees another's notes or conflict copies.
    _folder = std::make_unique<QTemporaryDir>();
    _store = std::make_unique<NoteRepository>(_folder->filePath("notes.db"));
    _note_id = _store->update(_store->create("Shared").id(), "Shared", "work", "as loaded").id();
    // Cleared so no test starts with text typed by the one before.
    _fields = {};
}

void TestNoteSession::cleanup()
{
    // The store goes first so the database is closed before QTemporaryDir removes the folder
    // holding it.
    _store.reset();
    _folder.reset();
}

void TestNoteSession::write_elsewhere(const QString &sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(_folder->filePath("notes.db")).constData(), &db),
             SQLITE_OK);
    // Lets the write wait up to 5 s for a lock held on the file instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    // Closed before the check, since a failing QCOMPARE returns from the function and would leave
    // the connection open.
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
}

std::unique_ptr<NoteSession> TestNoteSession::make_session()
{
    // Both callbacks read the members at call time: the repository as it is now, and a snapshot of
    // _fields, so each save sees what the test last put in the fields.
    auto session = std::make_unique<NoteSession>(
        [this]() -> NoteRepository & { return *_store; },
        [this] {
            return NoteSession::Fields{_fields.title, _fields.tags, _fields.body};
        });
    // A fixed clock: 21:05:30 on 2026-12-14 gives the suffix "(conflict 2026-12-14 21:05)" checked
    // below, seconds dropped.
    session->set_clock([] { return QDateTime(QDate(2026, 12, 14), QTime(21, 5, 30)); });
    return session;
}

std::unique_ptr<NoteSession> TestNoteSession::make_background_session()
{
    auto session = make_session();
    // From 1 every note counts as long, so every save goes to the background; an interval of 0
    // makes the autosave fire on the next pass of the event loop.
    session->set_background_save_from(1);
    session->save_timer()->setInterval(0);
    return session;
}

namespace {

// Fills the fields as a window would.
template <typename Typed> std::function<void(const Note &)> fill_into(Typed &fields)
{
    // Templated so the private Typed struct can be passed without naming it; the fields are
    // captured by reference and must outlive the returned function.
    return [&fields](const Note &note) { fields = {note.title(), note.tags(), note.body()}; };
}

} // namespace

void TestNoteSession::load_fills_then_opens()
{
    auto session = make_session();
    bool filled = false;
    // The filler runs inside load(); a failing QVERIFY in it only returns from the lambda, so
    // filled shows it ran to the end.
    const Note note = session->load(_note_id, [&](const Note &loaded) {
        // No note is open while the fields are filled, and edits then count for none.
        QVERIFY(session->loading());
        QVERIFY(!session->note_id());
        QVERIFY(!session->mark_edited());
        QCOMPARE(loaded.body(), QString("as loaded"));
        filled = true;
    });
    QVERIFY(filled);
    QCOMPARE(note.id(), _note_id);
    QCOMPARE(session->note_id(), _note_id);
    QVERIFY(!session->loading());
    QVERIFY(!session->edited());
    QVERIFY(!session->save_timer()->isActive());
}

void TestNoteSession::failed_load_changes_nothing()
{
    auto session = make_session();
    session->load(_note_id, fill_into(_fields));
    QVERIFY(session->mark_edited());
    bool filled = false;
    // No note has _note_id + 100, as init() makes just one; load throws before calling the filler,
    // and the open note and its pending edit stay.
    QVERIFY_THROWS_EXCEPTION(NotFoundError,
                             session->load(_note_id + 100, [&](const Note &) { filled = true; }));
    QVERIFY(!filled);
    QCOMPARE(session->note_id(), _note_id);
    QVERIFY(session->edited());
}

// A long note's text is held by the editor already: what the session keeps
// of the text it read shares the fields' when they show just that, and is the
// stored text when they show it otherwise (line breaks the editor made its own).
void TestNoteSession::kept_text_shares_the_fields_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("shared");
    QTest::newRow("shown as stored") << "line one\nline two"
                                     << "line one\nline two" << true;
    QTest::newRow("line breaks made the editor's") << "line one\r\nline two"
                                                   << "line one\nline two" << false;
    QTest::newRow("paragraph separator shown as a line feed")
        << QString::fromUtf16(u"line one\u2029line two") << "line one\nline two" << false;
}

void TestNoteSession::kept_text_shares_the_fields()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(bool, shared);
    _store->update(_note_id, "Shared", "work", stored);
    auto session = make_session();
    // The editor's own copy of the text, as a document keeps one.
    const Note loaded = session->load(_note_id, [&](const Note &note) {
        // Builds a new string from shown's characters, so the field shares no data with the test's
        // row.
        _fields = {note.title(), note.tags(), QString(shown.constData(), shown.size())};
    });
    QCOMPARE(loaded.body(), stored);
    QCOMPARE(loaded.body().isDetached(), shared);
    // Either way the session expects the stored text: an edit saves without
    // taking the note for changed elsewhere.
    _fields.body += " and more";
    // The second save after an edit also comes out Saved, and the store still holds one note: no
    // conflict copy was made.
    QVERIFY(session->mark_edited());
    QCOMPARE(session->save(false), NoteSession::Outcome::Saved);
    QCOMPARE(_store->get(_note_id).body(), shown + " and more");
    _fields.body += " again";
    QVERIFY(session->mark_edited());
    QCOMPARE(session->save(false), NoteSession::Outcome::Saved);
    QCOMPARE(_store->list("").size(), 1);
}

void TestNoteSession::edits_count_only_in_an_open_note()
{
    auto session = make_session();
    // With no note loaded, an edit is not counted and no autosave is started.
    QVERIFY(!session->mark_edited());
    QVERIFY(!session->save_timer()->isActive());
    session->load(_note_id, fill_into(_fields));
    session->close();
    QVERIFY(!session->note_id());
    QVERIFY(!session->mark_edited());
    // After close() there is nothing to save, whatever the fields hold.
    QCOMPARE(session->save(), NoteSession::Outcome::Unchanged);
}

void TestNoteSession::save_writes_only_edits()
{
    auto session = make_session();
    QSignalSpy saved(session.get(), &NoteSession::saved);
    session->load(_note_id, fill_into(_fields));
    const QString stamp = _store->get(_note_id).updated_at();

    // Fields that differ but were not edited here are not written.
    _fields.body = "never typed";
    // Without mark_edited() a save writes nothing, though the field differs from the store.
    QCOMPARE(session->save(), NoteSession::Outcome::Unchanged);
    QCOMPARE(_store->get(_note_id).body(), QString("as loaded"));
    QCOMPARE(saved.count(), 0);

    _fields.body = "typed";
    QVERIFY(session->mark_edited());
    // Marking an edit starts the autosave timer; the save stops it.
    QVERIFY(session->save_timer()->isActive());
    QCOMPARE(session->save(false), NoteSession::Outcome::Saved);
    QVERIFY(!session->save_timer()->isActive());
    QVERIFY(!session->edited());
    QCOMPARE(_store->get(_note_id).body(), QString("typed"));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).value<Note>().body(), QString("typed"));
    // The second argument is false after save(false); autosaves in the tests below report true.
    QCOMPARE(saved.at(0).at(1).toBool(), false);
    QVERIFY(!stamp.isEmpty());
}

void TestNoteSession::autosave_after_the_delay()
{
    auto session = make_session();
    QSignalSpy saved(session.get(), &NoteSession::saved);
    session->load(_note_id, fill_into(_fields));
    _fields.body = "typed, then a pause";
    session->mark_edited();
    // Defaults: a single-shot delay of 650 ms; saved.wait() runs the event loop until it fires.
    QCOMPARE(session->save_timer()->interval(), 650);
    QVERIFY(session->save_timer()->isSingleShot());
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.at(0).at(1).toBool(), true);
    QCOMPARE(_store->get(_note_id).body(), QString("typed, then a pause"));
}

void TestNoteSession::steady_typing_saves_within_the_longest_wait()
{
    auto session = make_session();
    // Defaults: the longest wait is 3000 ms, single-shot, and not running until an edit.
    QCOMPARE(session->max_wait_timer()->interval(), 3000);
    QVERIFY(session->max_wait_timer()->isSingleShot());
    QSignalSpy saved(session.get(), &NoteSession::saved);
    session->load(_note_id, fill_into(_fields));
    QVERIFY(!session->max_wait_timer()->isActive());
    // Keys come faster than the delay after the last one can end.
    session->save_timer()->setInterval(60000);
    session->max_wait_timer()->setInterval(100);
    for (int key = 0; key < 2000 && saved.isEmpty(); ++key) {
        _fields.body += u'x';
        QVERIFY(session->mark_edited());
        QTest::qWait(5);
    }
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(1).toBool(), true);
    const QString stored = _store->get(_note_id).body();
    // The loop stops right after the save, so the stored body equals the fields: "as loaded" plus
    // every x typed until then.
    QVERIFY(stored.startsWith("as loadedx"));
    QCOMPARE(stored, _fields.body);
    QVERIFY(!session->edited());
    // The save stopped both waits; the next edit starts them anew.
    QVERIFY(!session->save_timer()->isActive());
    QVERIFY(!session->max_wait_timer()->isActive());
    // A fresh edit restarts both timers, and the next save comes from them alone.
    _fields.body += u'y';
    QVERIFY(session->mark_edited());
    QVERIFY(session->save_timer()->isActive());
    QVERIFY(session->max_wait_timer()->isActive());
    QVERIFY(saved.wait(5000));
    QCOMPARE(_store->get(_note_id).body(), _fields.body);
}

void TestNoteSession::long_note_saves_while_typing_goes_on()
{
    // Written in the background: one write at a time, and typing on during
    // one is saved by a later one, never lost nor piled up.
    auto session = make_background_session();
    // Only the 20 ms longest wait drives saves here, and with a 200000-character body each write
    // takes time while keys keep coming.
    session->save_timer()->setInterval(60000);
    session->max_wait_timer()->setInterval(20);
    QSignalSpy saved(session.get(), &NoteSession::saved);
    QSignalSpy failed(session.get(), &NoteSession::save_failed);
    session->load(_note_id, fill_into(_fields));
    _fields.body = QString(200000, u'a');
    // Stops once three saves have come, or after 5000 keys.
    for (int key = 0; key < 5000 && saved.count() < 3; ++key) {
        _fields.body += u'x';
        QVERIFY(session->mark_edited());
        QTest::qWait(2);
    }
    QVERIFY2(saved.count() >= 3, qPrintable(QString::number(saved.count())));
    QCOMPARE(failed.count(), 0);
    // The last keys are saved without another one after them.
    QTRY_COMPARE_WITH_TIMEOUT(_store->get(_note_id).body(), _fields.body, 10000);
    // The last write may still be under way when the store matches; edited() is checked only after
    // it ends.
    QTRY_VERIFY(!session->saving_in_background());
    QVERIFY(!session->edited());
}

void TestNoteSession::untouched_title_is_never_cut()
{
    // Longer than a QLineEdit holds by default: its field shows the title cut.
    const QString long_title = QString(40000, u'T');
    _store->update(_note_id, long_title, "work", "as loaded");
    auto session = make_session();
    session->load(_note_id, fill_into(_fields));
    // 32767 is QLineEdit's default maxLength: the field now differs from the stored title, though
    // no one touched it.
    _fields.title = _fields.title.left(32767);

    _fields.body = "a body edit";
    session->mark_edited();
    // Only the body was marked edited, so the stored 40000-character title stays whole.
    QCOMPARE(session->save(), NoteSession::Outcome::Saved);
    QCOMPARE(_store->get(_note_id).title(), long_title);

    // Edited, the field's title is written as typed.
    _fields.title = "Short";
    // Once the title is marked edited, the field's title is written as it stands.
    session->mark_title_edited();
    session->mark_edited();
    QCOMPARE(session->save(), NoteSession::Outcome::Saved);
    QCOMPARE(_store->get(_note_id).title(), QString("Short"));
}

void TestNoteSession::conflict_keeps_both_texts_data()
{
    // Each row gives the other writer's SQL and the title, tags and body it leaves in the store;
    // only one note exists, so the statements need no WHERE.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("body");
    // Another writer in the same second as our last save, or one that leaves
    // the stamp alone: only the text shows the change.
    QTest::newRow("body, stamp untouched") << "UPDATE notes SET body = 'theirs'"
                                           << "Shared"
                                           << "work"
                                           << "theirs";
    QTest::newRow("title only") << "UPDATE notes SET title = 'Renamed'"
                                << "Renamed"
                                << "work"
                                << "as loaded";
    QTest::newRow("tags only") << "UPDATE notes SET tags = 'home'"
                               << "Shared"
                               << "home"
                               << "as loaded";
    QTest::newRow("stamp moved back")
        << "UPDATE notes SET body = 'theirs', updated_at = '2001-01-01T00:00:00+00:00'"
        << "Shared"
        << "work"
        << "theirs";
}

void TestNoteSession::conflict_keeps_both_texts()
{
    QFETCH(QString, sql);
    QFETCH(QString, title);
    QFETCH(QString, tags);
    QFETCH(QString, body);
    auto session = make_session();
    QSignalSpy kept(session.get(), &NoteSession::conflict_kept);
    QSignalSpy saved(session.get(), &NoteSession::saved);
    session->load(_note_id, fill_into(_fields));
    // The other writer changes the note after load and before the edit.
    write_elsewhere(sql.arg(_note_id));

    _fields.body = "typed here";
    // Both body and tags are edited, so the conflict copy must carry both.
    _fields.tags = "work, mine";
    session->mark_edited();
    // The stored note keeps the other writer's fields; the typed text goes to a copy instead, and
    // no saved signal is sent.
    QCOMPARE(session->save(), NoteSession::Outcome::Conflict);

    const Note theirs = _store->get(_note_id);
    QCOMPARE(theirs.title(), title);
    QCOMPARE(theirs.tags(), tags);
    QCOMPARE(theirs.body(), body);
    QCOMPARE(kept.count(), 1);
    QCOMPARE(saved.count(), 0);
    // The other version without its body: the window reads that as it reloads it.
    QCOMPARE(kept.at(0).at(0).value<Note>(), _store->get_head(_note_id).note);
    const Note copy = kept.at(0).at(1).value<Note>();
    QCOMPARE(_store->get(copy.id()), copy);
    // The copy's title comes from the title in the fields, "Shared", even in the row where the
    // other writer renamed the note, plus the fixed clock's suffix.
    QCOMPARE(copy.title(), QString("Shared (conflict 2026-12-14 21:05)"));
    QCOMPARE(copy.tags(), QString("work, mine"));
    QCOMPARE(copy.body(), QString("typed here"));
    QVERIFY(!session->edited());

    // The session now builds on the other writer's version.
    _fields = {theirs.title(), theirs.tags(), theirs.body() + " and more"};
    session->mark_edited();
    QCOMPARE(session->save(), NoteSession::Outcome::Saved);
    // Their body plus the new words shows the edit landed on their version, not on "as loaded".
    QCOMPARE(_store->get(_note_id).body(), body + " and more");
}

void TestNoteSession::deleted_elsewhere_keeps_the_text()
{
    auto session = make_session();
    QSignalSpy deleted(session.get(), &NoteSession::deleted_elsewhere);
    session->load(_note_id, fill_into(_fields));
    write_elsewhere(QStringLiteral("DELETE FROM notes WHERE id = %1").arg(_note_id));
    _fields.body = "typed here";
    session->mark_edited();
    // A deleted note counts as a conflict: the typed text goes into a new copy under the conflict
    // title.
    QCOMPARE(session->save(false), NoteSession::Outcome::Conflict);

    QCOMPARE(deleted.count(), 1);
    // The signal carries the deleted note's id, then the copy.
    QCOMPARE(deleted.at(0).at(0).toLongLong(), _note_id);
    const Note copy = deleted.at(0).at(1).value<Note>();
    QCOMPARE(_store->get(copy.id()), copy);
    QCOMPARE(copy.title(), QString("Shared (conflict 2026-12-14 21:05)"));
    QCOMPARE(copy.body(), QString("typed here"));
    // The deleted note is no longer open, and the edit counts as kept.
    QVERIFY(!session->note_id());
    QVERIFY(!session->edited());
}

void TestNoteSession::conflict_title_names_the_original_once_data()
{
    // Only marks at the end, each a word (conflict, or conflicto) with a date and time in ASCII
    // digits, are stripped, repeated ones too: "Shared (conflicto 2026-01-02 03:04) (conflict
    // 2026-01-02 03:05)" becomes "Shared", then gets the new suffix.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("original");
    QTest::newRow("plain") << "Shared"
                           << "Shared";
    QTest::newRow("a copy") << "Shared (conflict 2026-01-02 03:04)"
                            << "Shared";
    QTest::newRow("a copy of a copy")
        << "Shared (conflict 2026-01-02 03:04) (conflict 2026-01-02 03:05)"
        << "Shared";
    QTest::newRow("a Spanish copy") << "Shared (conflicto 2026-01-02 03:04)"
                                    << "Shared";
    QTest::newRow("both languages")
        << "Shared (conflicto 2026-01-02 03:04) (conflict 2026-01-02 03:05)"
        << "Shared";
    QTest::newRow("mark inside the title") << "Shared (conflict 2026-01-02 03:04) draft"
                                           << "Shared (conflict 2026-01-02 03:04) draft";
    QTest::newRow("the word only") << "Conflict (conflict) notes (conflict)"
                                   << "Conflict (conflict) notes (conflict)";
    QTest::newRow("not a time") << "Shared (conflict 2026-01-02)"
                                << "Shared (conflict 2026-01-02)";
    QTest::newRow("other digits") << QString::fromUtf16(u"Shared (conflict ٢٠٢٦-01-02 03:04)")
                                  << QString::fromUtf16(u"Shared (conflict ٢٠٢٦-01-02 03:04)");
    // A mark is all there is: it stays, so the copy is not named by nothing.
    QTest::newRow("nothing before the mark") << "(conflict 2026-01-02 03:04)"
                                             << "(conflict 2026-01-02 03:04)";
    QTest::newRow("blank before the mark") << "  (conflict 2026-01-02 03:04)"
                                           << "  (conflict 2026-01-02 03:04)";
}

void TestNoteSession::conflict_title_names_the_original_once()
{
    QFETCH(QString, title);
    QFETCH(QString, original);
    const QDateTime now(QDate(2026, 12, 14), QTime(21, 5, 30));
    // Seconds are dropped: 21:05:30 shows as 21:05.
    QCOMPARE(NoteSession::conflict_title(title, now), original + " (conflict 2026-12-14 21:05)");
}

void TestNoteSession::failed_save_keeps_edits()
{
    auto session = make_session();
    QSignalSpy failed(session.get(), &NoteSession::save_failed);
    session->load(_note_id, fill_into(_fields));
    // The database and its WAL and shared-memory files go while the store still has them open.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(_folder->filePath("notes.db") + suffix);
    _fields.body = "typed after the file went";
    session->mark_edited();
    // The save fails with a readable message, sent with the signal and kept in last_error().
    QCOMPARE(session->save(), NoteSession::Outcome::Failed);
    QCOMPARE(failed.count(), 1);
    const QString message("The database file was moved, deleted or replaced");
    QCOMPARE(failed.at(0).at(0).toString(), message);
    QCOMPARE(session->last_error(), message);
    // Edits stay marked and the note stays open, so nothing typed is dropped and a later save can
    // write it.
    QVERIFY(session->edited());
    QCOMPARE(session->note_id(), _note_id);
}

void TestNoteSession::racing_writer_loses_nothing()
{
    // Another program appends its words to the note at random moments while
    // the session types and saves. Afterwards every word of either side is in
    // the note or in a conflict copy.
    constexpr int ROUNDS = 200;
    auto session = make_session();
    QList<Note> copies;
    session->load(_note_id, fill_into(_fields));
    // As the window does, a conflict reloads the note, so the next round's words go on top of the
    // stored version.
    connect(session.get(), &NoteSession::conflict_kept, this,
            [&](const Note &note, const Note &copy) {
                copies << copy;
                // As the window does: the fields show the version that stays.
                session->load(note.id(), fill_into(_fields));
            });

    // Shared between this thread and the writer thread.
    std::atomic<bool> done = false;
    std::atomic<int> written = 0;
    const QByteArray file = QFile::encodeName(_folder->filePath("notes.db"));
    std::thread writer([&] {
        sqlite3 *db = nullptr;
        sqlite3_open(file.constData(), &db);
        sqlite3_busy_timeout(db, 10000);
        // Seed 19 fixes the writer's pauses; this thread's pauses come from the global generator,
        // so the interleaving still varies between runs.
        QRandomGenerator random(19);
        for (int i = 0; !done && i < ROUNDS; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(3000)));
            // Each round appends " w<i>" to the note titled "Shared"; written then becomes i + 1.
            const QByteArray sql = QByteArray("UPDATE notes SET body = body || ' w") +
                                   QByteArray::number(i) + "' WHERE title = 'Shared'";
            if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
                written = i + 1;
        }
        sqlite3_close(db);
    });
    for (int i = 0; i < ROUNDS; ++i) {
        _fields.body += QStringLiteral(" s%1").arg(i);
        session->mark_edited();
        // Each round appends " s<i>" and saves at once; any failure ends the test with the
        // session's message.
        if (session->save() == NoteSession::Outcome::Failed)
            QFAIL(qPrintable(session->last_error()));
        std::this_thread::sleep_for(
            std::chrono::microseconds(QRandomGenerator::global()->bounded(2000)));
    }
    done = true;
    writer.join();

    // A trailing space lets the last word match " wN " too, and keeps " w1 " from matching inside
    // " w10 ".
    const QString note = _store->get(_note_id).body() + ' ';
    QString kept = note;
    for (const Note &copy : copies)
        kept += _store->get(copy.id()).body() + ' ';
    QVERIFY(written > 0);
    // The writer's words must all be in the note itself; the session's may also sit in a conflict
    // copy.
    for (int i = 0; i < written; ++i)
        QVERIFY2(note.contains(QStringLiteral(" w%1 ").arg(i)), qPrintable(QString::number(i)));
    for (int i = 0; i < ROUNDS; ++i)
        QVERIFY2(kept.contains(QStringLiteral(" s%1 ").arg(i)), qPrintable(QString::number(i)));
    qInfo("%d writes elsewhere, %d conflict copies", int(written), int(copies.size()));
}

void TestNoteSession::long_note_saves_in_background_data()
{
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("asked");
    // Title, tags and body hold 6 + 4 + 5 = 15 characters: at least 10, so long; fewer than 100,
    // so short.
    QTest::newRow("long") << qsizetype(10) << true << false;
    QTest::newRow("short") << qsizetype(100) << false << false;
    // A save asked for in place (not before leaving) goes the same way.
    QTest::newRow("long, asked") << qsizetype(10) << true << true;
    QTest::newRow("short, asked") << qsizetype(100) << false << true;
}

void TestNoteSession::long_note_saves_in_background()
{
    QFETCH(qsizetype, from);
    QFETCH(bool, background);
    QFETCH(bool, asked);
    auto session = make_session();
    session->set_background_save_from(from);
    session->save_timer()->setInterval(0);
    QSignalSpy saved(session.get(), &NoteSession::saved);
    session->load(_note_id, fill_into(_fields));
    // Long: title, tags and body hold 10 or more; short: fewer than 100.
    _fields.body = "typed";
    // Held only in the long rows, to keep the background write from finishing before the checks; a
    // short note is written on this thread.
    std::optional<WriteLock> lock;
    if (background) {
        lock.emplace(_folder->filePath("notes.db"));
        QVERIFY(lock->held());
    }
    // Connected after the session: runs once the timer's own handling returned.
    bool returned = false, in_background = false;
    QString stored;
    // Records, when the autosave fires, whether a background write is under way and what the store
    // holds.
    connect(session->save_timer(), &QTimer::timeout, this, [&] {
        returned = true;
        in_background = session->saving_in_background();
        stored = _store->get(_note_id).body();
    });
    if (asked) {
        // The timer is pushed out so only the explicit save() writes.
        session->save_timer()->setInterval(60000);
        session->mark_edited();
        QCOMPARE(session->save(),
                 background ? NoteSession::Outcome::Writing : NoteSession::Outcome::Saved);
        // The timer will not fire in this case, so the state is recorded here.
        returned = true;
        in_background = session->saving_in_background();
        stored = _store->get(_note_id).body();
    } else {
        session->mark_edited();
    }
    QTRY_VERIFY(returned);
    QCOMPARE(in_background, background);
    // A background write is still held by the lock: the store has the old body, no saved signal
    // has come, and the edit is still pending.
    QCOMPARE(stored, QString(background ? "as loaded" : "typed"));
    QCOMPARE(saved.count(), background ? 0 : 1);
    QCOMPARE(session->edited(), background);

    if (lock)
        lock->release();
    // Released, the write ends and sends saved once with the typed body.
    QTRY_COMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).value<Note>().body(), QString("typed"));
    QCOMPARE(saved.at(0).at(1).toBool(), true);
    QCOMPARE(_store->get(_note_id).body(), QString("typed"));
    QVERIFY(!session->edited());
    QVERIFY(!session->saving_in_background());
}

void TestNoteSession::edits_during_background_save_are_saved_next()
{
    auto session = make_background_session();
    QSignalSpy saved(session.get(), &NoteSession::saved);
    QSignalSpy failed(session.get(), &NoteSession::save_failed);
    QList<bool> pending;
    // Records, at each saved signal, whether edits are still pending: true after the first write,
    // which "first second" came after, then false.
    connect(session.get(), &NoteSession::saved, this, [&] { pending << session->edited(); });
    session->load(_note_id, fill_into(_fields));
    WriteLock lock(_folder->filePath("notes.db"));
    QVERIFY(lock.held());
    _fields.body = "first";
    session->mark_edited();
    QTRY_VERIFY(session->saving_in_background());
    // Typed while "first" is written; its delay ends before the write does.
    _fields.title = "Retitled";
    session->mark_title_edited();
    _fields.body = "first second";
    session->mark_edited();
    // The second edit's 0 ms autosave gets time to fire while the first write is still held.
    QTest::qWait(20);
    lock.release();

    // Exactly two writes: "first", then "first second" with the new title.
    QTRY_COMPARE(saved.count(), 2);
    QCOMPARE(saved.at(0).at(0).value<Note>().body(), QString("first"));
    // Retitled after the first write took its text: written by the next.
    QCOMPARE(saved.at(0).at(0).value<Note>().title(), QString("Shared"));
    QCOMPARE(pending, QList<bool>({true, false}));
    const Note stored = _store->get(_note_id);
    QCOMPARE(stored.body(), QString("first second"));
    QCOMPARE(stored.title(), QString("Retitled"));
    QVERIFY(!session->edited());
    QCOMPARE(failed.count(), 0);
}

void TestNoteSession::save_asked_during_background_save_waits_for_nothing()
{
    auto session = make_background_session();
    QSignalSpy saved(session.get(), &NoteSession::saved);
    QSignalSpy waited(session.get(), &NoteSession::wait_started);
    session->load(_note_id, fill_into(_fields));
    WriteLock lock(_folder->filePath("notes.db"));
    QVERIFY(lock.held());
    _fields.body = "first";
    session->mark_edited();
    QTRY_VERIFY(session->saving_in_background());
    _fields.body = "first second";
    session->mark_edited();
    // The write still waits for the lock this thread holds: a save that
    // waited for it would never return.
    QCOMPARE(session->save(), NoteSession::Outcome::Writing);
    QCOMPARE(waited.count(), 0);
    QVERIFY(session->saving_in_background());
    QCOMPARE(_store->get(_note_id).body(), QString("as loaded"));
    lock.release();
    // After the release the pending edit is written by a later background save.
    QTRY_COMPARE(_store->get(_note_id).body(), QString("first second"));
    QTRY_VERIFY(!session->edited());
    QVERIFY(!saved.isEmpty());
    QCOMPARE(saved.last().at(0).value<Note>().body(), QString("first second"));
}

void TestNoteSession::leaving_waits_for_background_save_data()
{
    QTest::addColumn<bool>("save_first");
    QTest::addColumn<QString>("left_stored");
    // Saving before leaving writes the newest text after the background one.
    QTest::newRow("save, then open another") << true << "one two";
    // Leaving unsaved drops the newer edits, as always; the write under way
    // lands before the other note is open, never after.
    QTest::newRow("open another unsaved") << false << "one";
}

void TestNoteSession::leaving_waits_for_background_save()
{
    QFETCH(bool, save_first);
    QFETCH(QString, left_stored);
    // An empty second note to open while the first one is being written.
    const qint64 other = _store->create("Other").id();
    auto session = make_background_session();
    QSignalSpy saved(session.get(), &NoteSession::saved);
    session->load(_note_id, fill_into(_fields));
    auto lock = std::make_unique<WriteLock>(_folder->filePath("notes.db"));
    QVERIFY(lock->held());
    _fields.body = "one";
    session->mark_edited();
    QTRY_VERIFY(session->saving_in_background());
    _fields.body = "one two";
    // The second edit is not autosaved; only an explicit save or nothing writes it.
    session->save_timer()->setInterval(60000);
    session->mark_edited();

    // The GUI thread waits for the write, so another releases the lock.
    std::thread releaser([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        lock->release();
    });
    if (save_first) {
        // save(false) returns Saved after the background write ends, and the store then has "one
        // two".
        QCOMPARE(session->save(false), NoteSession::Outcome::Saved);
        QCOMPARE(_store->get(_note_id).body(), left_stored);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).value<Note>().body(), left_stored);
    }
    // Opening the other note also waits for the background write; after it nothing more is written
    // to the first note.
    session->load(other, fill_into(_fields));
    releaser.join();
    QVERIFY(!session->saving_in_background());
    QCOMPARE(_store->get(_note_id).body(), left_stored);
    const QString stamp = _store->get(_note_id).updated_at();
    // A later write would change the body or the stamp; both stay after the wait.
    QTest::qWait(100);
    QCOMPARE(_store->get(_note_id).body(), left_stored);
    QCOMPARE(_store->get(_note_id).updated_at(), stamp);
    // The other note was only opened, never written.
    QCOMPARE(_store->get(other).body(), QString());
    QCOMPARE(saved.count(), save_first ? 1 : 0);
}

void TestNoteSession::background_conflict_keeps_newest_text_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("changed elsewhere") << "UPDATE notes SET body = 'theirs' WHERE id = %1" << false;
    QTest::newRow("deleted elsewhere") << "DELETE FROM notes WHERE id = %1" << true;
}

void TestNoteSession::background_conflict_keeps_newest_text()
{
    QFETCH(QString, sql);
    QFETCH(bool, deleted);
    auto session = make_background_session();
    QSignalSpy kept(session.get(), &NoteSession::conflict_kept);
    QSignalSpy gone(session.get(), &NoteSession::deleted_elsewhere);
    QSignalSpy saved(session.get(), &NoteSession::saved);
    session->load(_note_id, fill_into(_fields));
    // The other writer commits while the background write waits for it.
    WriteLock lock(_folder->filePath("notes.db"), sql.arg(_note_id));
    QVERIFY(lock.held());
    _fields.body = "mine";
    session->mark_edited();
    QTRY_VERIFY(session->saving_in_background());
    // Typed while the first write is held; the conflict copy must end up with this newer text.
    _fields.body = "mine, newer";
    session->save_timer()->setInterval(60000);
    session->mark_edited();
    lock.release();

    // Exactly one of the two signals comes, depending on the row.
    QTRY_COMPARE(kept.count() + gone.count(), 1);
    const Note copy = (deleted ? gone : kept).at(0).at(1).value<Note>();
    QCOMPARE(_store->get(copy.id()).body(), QString("mine, newer"));
    QCOMPARE(copy.body(), QString("mine, newer"));
    // One copy, brought up to date with what was typed while it was written.
    QCOMPARE(_store->list().size(), qsizetype(deleted ? 1 : 2));
    QCOMPARE(copy.title(), QString("Shared (conflict 2026-12-14 21:05)"));
    QCOMPARE(gone.count(), deleted ? 1 : 0);
    if (deleted) {
        QVERIFY_THROWS_EXCEPTION(NotFoundError, _store->get(_note_id));
        QVERIFY(!session->note_id());
    } else {
        QCOMPARE(_store->get(_note_id).body(), QString("theirs"));
        QCOMPARE(session->note_id(), _note_id);
    }
    QVERIFY(!session->edited());
    QVERIFY(!session->saving_in_background());
    QCOMPARE(saved.count(), 0);
}

void TestNoteSession::failed_background_save_keeps_edits()
{
    auto session = make_background_session();
    QSignalSpy saved(session.get(), &NoteSession::saved);
    QSignalSpy failed(session.get(), &NoteSession::save_failed);
    session->load(_note_id, fill_into(_fields));
    // The trigger aborts every UPDATE on notes with "refused", which becomes the save's error
    // message.
    write_elsewhere("CREATE TRIGGER refuse BEFORE UPDATE ON notes "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    _fields.body = "typed";
    session->mark_edited();
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QString("refused"));
    QCOMPARE(session->last_error(), QString("refused"));
    // The edit stays pending and the background write has ended, leaving the store at "as loaded".
    QVERIFY(session->edited());
    QVERIFY(!session->saving_in_background());
    QCOMPARE(_store->get(_note_id).body(), QString("as loaded"));
    QCOMPARE(saved.count(), 0);

    // Nothing retries on its own; the next save writes the edits.
    QTest::qWait(50);
    QCOMPARE(failed.count(), 1);
    write_elsewhere("DROP TRIGGER refuse");
    // With the trigger gone, an explicit save goes to the background again and writes the kept
    // edit.
    QCOMPARE(session->save(), NoteSession::Outcome::Writing);
    QTRY_COMPARE(_store->get(_note_id).body(), QString("typed"));
    QVERIFY(!session->edited());
}

QTEST_GUILESS_MAIN(TestNoteSession)
#include "tst_notesession.moc"
