// Writes as transactions: each writing operation is one BEGIN IMMEDIATE ...
// COMMIT of its own, never a part of a transaction someone else opened, and a
// connection whose rollback failed takes no more writes. A note another
// writer changed is recognised by its text, whatever its time stamps say.

#include "common/errors.h"
#include "store/database.h"
#include "support/store_fixture.h"

#include <QtTest>

#include <sqlite3.h>

#include <functional>

class TestTransactions : public QObject {
    Q_OBJECT
private slots:
    void one_transaction_per_write_data();
    void one_transaction_per_write();
    void open_transaction_is_refused_data();
    void open_transaction_is_refused();
    void failed_rollback_stops_writes();
    void change_elsewhere_is_found_by_text_data();
    void change_elsewhere_is_found_by_text();
    void conflict_copy_is_normalised();
};

namespace {

using Operation = std::function<void(NoteRepository &, qint64 note_id)>;

// A note with one revision and a body, as every operation below needs, and
// beside it a note never edited. Later, the revision is old enough for an
// autosave revision.
qint64 prepared_note(NoteRepository &repo, ManualClock *clock = nullptr)
{
    repo.create("Fresh");
    const Note note = repo.create("Draft");
    const qint64 id = repo.update(note.id(), "Draft", "work", "first body").id();
    // The returned note's id is used rather than the one from create, and the clock moves 301 ×
    // 1000 ms, which is 301 seconds, only when one is given.
    if (clock)
        clock->advance_ms(301 * 1000);
    return id;
}

// Shared by both data slots, so every write operation is checked both for committing as exactly
// one transaction and for refusing an already open one.
void add_operations()
{
    QTest::addColumn<Operation>("operation");
    // Targets "Fresh", which prepared_note created but never updated, so this update is that
    // note's first edit rather than a later save of "Draft".
    QTest::newRow("update with its first-edit revision")
        << Operation([](NoteRepository &repo, qint64) {
               repo.update(repo.find_by_title("Fresh")->id(), "Fresh", "", "changed");
           });
    QTest::newRow("update with an autosave revision") << Operation(
        [](NoteRepository &repo, qint64 id) { repo.update(id, "Draft", "", "later"); });
    QTest::newRow("checkpoint") << Operation(
        [](NoteRepository &repo, qint64 id) { repo.checkpoint(id, "manual"); });
    QTest::newRow("restore") << Operation([](NoteRepository &repo, qint64 id) {
        // Restores the first revision listed for the note; prepared_note's update gives it at
        // least one, so constFirst has something to return.
        repo.restore_revision(repo.revisions(id).constFirst().id());
    });
    QTest::newRow("create") << Operation([](NoteRepository &repo, qint64) { repo.create("New"); });
    QTest::newRow("create with text")
        << Operation([](NoteRepository &repo, qint64) { repo.create_with("New", "a", "body"); });
    QTest::newRow("pin") << Operation(
        [](NoteRepository &repo, qint64 id) { repo.set_pinned(id, true); });
    QTest::newRow("archive") << Operation(
        [](NoteRepository &repo, qint64 id) { repo.set_archived(id, true); });
    QTest::newRow("delete") << Operation(
        [](NoteRepository &repo, qint64 id) { repo.delete_note(id); });
}

// Commit hook: bumps the counter passed as context and returns 0, because a nonzero return from an
// SQLite commit hook turns the commit into a rollback.
int count_commit(void *commits)
{
    ++*static_cast<int *>(commits);
    return 0;
}

// Trace callback for SQLITE_TRACE_STMT: the third argument is the prepared statement, whose SQL
// text is read back and kept only when it starts with BEGIN.
int count_statement(unsigned, void *context, void *statement, void *)
{
    auto *begins = static_cast<QStringList *>(context);
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
    if (sql.startsWith("BEGIN"))
        begins->append(sql);
    return 0;
}

// Denies ROLLBACK and every change to the notes table.
int deny_rollback_and_notes(void *, int action, const char *first, const char *, const char *,
                            const char *)
{
    // Denying ROLLBACK makes the store's recovery fail; denying any UPDATE of notes is what makes
    // the save fail in the first place, so both failures happen in one call.
    if (action == SQLITE_TRANSACTION && qstrcmp(first, "ROLLBACK") == 0)
        return SQLITE_DENY;
    if (action == SQLITE_UPDATE && qstrcmp(first, "notes") == 0)
        return SQLITE_DENY;
    return SQLITE_OK;
}

} // namespace

void TestTransactions::one_transaction_per_write_data()
{
    add_operations();
}

void TestTransactions::one_transaction_per_write()
{
    QFETCH(Operation, operation);
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = prepared_note(*repo, &fx.clock);

    int commits = 0;
    QStringList begins;
    // Hooks go on only after prepare_note, so setup writes are not counted, and come off before
    // the checks because they point at locals of this function.
    sqlite3_commit_hook(repo->connection(), count_commit, &commits);
    sqlite3_trace_v2(repo->connection(), SQLITE_TRACE_STMT, count_statement, &begins);
    operation(*repo, id);
    sqlite3_trace_v2(repo->connection(), 0, nullptr, nullptr);
    sqlite3_commit_hook(repo->connection(), nullptr, nullptr);

    // One commit and a single BEGIN IMMEDIATE: the operation neither splits into several
    // transactions nor opens a plain deferred BEGIN.
    QCOMPARE(commits, 1);
    QCOMPARE(begins, QStringList{"BEGIN IMMEDIATE"});
}

void TestTransactions::open_transaction_is_refused_data()
{
    add_operations();
}

void TestTransactions::open_transaction_is_refused()
{
    QFETCH(Operation, operation);
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = prepared_note(*repo, &fx.clock);
    // Every note's fields joined into one string, plus the revision count, so any partial write
    // would show as a difference after the rollback.
    const QString before = raw_value(fx.file(), "SELECT group_concat(id || title || body || "
                                                "pinned || archived, '|') FROM notes");
    const QString revisions_before = raw_value(fx.file(), "SELECT count(*) FROM note_revisions");

    // Someone else's transaction on the store's connection: joining it would
    // leave our write to its owner's COMMIT or ROLLBACK.
    QCOMPARE(sqlite3_exec(repo->connection(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        operation(*repo, id);
        QFAIL("the write joined the open transaction");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.message(), QString("A transaction is already open on this connection"));
    }
    // This ROLLBACK succeeding shows the outside transaction was still open: the store neither
    // committed nor ended it.
    QCOMPARE(sqlite3_exec(repo->connection(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(raw_value(fx.file(), "SELECT group_concat(id || title || body || pinned || "
                                  "archived, '|') FROM notes"),
             before);
    QCOMPARE(raw_value(fx.file(), "SELECT count(*) FROM note_revisions"), revisions_before);
    // The connection itself is fine.
    operation(*repo, id);
}

void TestTransactions::failed_rollback_stops_writes()
{
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = prepared_note(*repo);
    // Installed after prepared_note so the setup update still passes; only the next update meets
    // the denials.
    sqlite3_set_authorizer(repo->connection(), deny_rollback_and_notes, nullptr);
    QTest::ignoreMessage(QtWarningMsg,
                         "Rollback failed, no further changes are written: not authorized");
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->update(id, "Draft", "", "refused"));
    // Removed before the later writes, so their refusals come from the store's own state and not
    // from SQLite denying them.
    sqlite3_set_authorizer(repo->connection(), nullptr, nullptr);

    // What the half-finished transaction left is unknown: nothing more is
    // written on this connection, and each refusal says why.
    for (const auto &write : std::initializer_list<std::function<void()>>{
             [&] { repo->create("After"); }, [&] { repo->update(id, "Draft", "", "after"); },
             [&] { repo->set_pinned(id, true); }}) {
        try {
            write();
            QFAIL("a write went through after the failed rollback");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.message(),
                     QString("The database refuses changes until it is opened again: a "
                             "rollback failed: not authorized"));
        }
    }
    // A fresh connection clears the refusal: "first body" shows the denied update left nothing,
    // and two notes show "After" was never created.
    repo.reset();
    repo = fx.open();
    QCOMPARE(repo->get(id).body(), QString("first body"));
    QCOMPARE(repo->list().size(), 2);
    QCOMPARE(repo->update(id, "Draft", "", "reopened").body(), QString("reopened"));
}

void TestTransactions::change_elsewhere_is_found_by_text_data()
{
    QTest::addColumn<QString>("sql");
    // The other writer keeps the stamp our own save left: only the text tells.
    QTest::newRow("body, same stamp") << "UPDATE notes SET body = 'theirs'";
    QTest::newRow("title, same stamp") << "UPDATE notes SET title = 'Their title'";
    QTest::newRow("tags, same stamp") << "UPDATE notes SET tags = 'theirs'";
    // An older stamp from the other writer must still conflict; our save may not win just because
    // its stamp is newer.
    QTest::newRow("body, older stamp")
        << "UPDATE notes SET body = 'theirs', updated_at = '2000-01-01T00:00:00+00:00'";
}

void TestTransactions::change_elsewhere_is_found_by_text()
{
    QFETCH(QString, sql);
    StoreFixture fx;
    auto repo = fx.open();
    // read stands for what the editor last loaded, before the other writer's change below.
    const Note read = repo->update(repo->create("Shared").id(), "Shared", "mine", "first");
    raw_exec(fx.file(), sql);
    const QString stored = raw_value(fx.file(), "SELECT title || tags || body FROM notes");
    const int revisions = repo->revisions(read.id()).size();

    // The base text passed is the one read earlier; because the stored text now differs in title,
    // tags or body, the save is refused.
    QVERIFY_THROWS_EXCEPTION(ConflictError,
                             repo->update(read.id(), "Shared", "mine", "typed here",
                                          NoteText{read.title(), read.tags(), read.body()}));
    // Neither the note's text nor its revision count changes, so the refused save left no trace.
    QCOMPARE(raw_value(fx.file(), "SELECT title || tags || body FROM notes"), stored);
    QCOMPARE(repo->revisions(read.id()).size(), revisions);
}

void TestTransactions::conflict_copy_is_normalised()
{
    StoreFixture fx;
    auto repo = fx.open();
    // The title loses its surrounding spaces and tab, "#B a, b" comes back as "b, a", and the body
    // is kept exactly, its spaces and newline included.
    const Note copy = repo->create_with("  Shared (conflict)\t", "#B a, b", "  body kept \n");
    QCOMPARE(copy.title(), QString("Shared (conflict)"));
    QCOMPARE(copy.tags(), QString("b, a"));
    QCOMPARE(copy.body(), QString("  body kept \n"));
    // A title that is only whitespace is stored as "Untitled".
    QCOMPARE(repo->create_with(" ", "", "").title(), QString("Untitled"));
}

// APPLESS: these tests run without any Qt application object.
QTEST_APPLESS_MAIN(TestTransactions)
#include "tst_transactions.moc"
