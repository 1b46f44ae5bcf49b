#include "common/errors.h"
#include "store/database.h"
#include "support/store_fixture.h"

#include <QtTest>

#include <sqlite3.h>

// Each private slot is one test case, run in the declared order by QTEST_APPLESS_MAIN.
class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void new_file_has_every_object();
    void reopening_changes_nothing();
    void old_versions_migrate_data();
    void old_versions_migrate();
    void current_version_missing_index_rows_is_rebuilt();
    void newer_version_is_left_alone();
    void further_connection_changes_nothing();
    void title_lookup_uses_an_index();
    void file_without_title_index_gains_it();
    void read_only_file_opens_without_title_index();
    void missing_folder_fails();
    void not_a_database_fails();
    void file_prefix_is_a_file_name();
    void ids_are_never_reused();
    void backup_copies_everything();
    void backup_replaces_existing_file();
    void backup_refuses_its_own_file();
    void backup_folder_blocked_by_file();
    void backup_gives_up_on_a_busy_destination();
    void close_twice_then_use();
    void failed_write_leaves_no_transaction();
    void raw_sql_error_fails_the_test();
};

void TestSchema::new_file_has_every_object()
{
    StoreFixture fx;
    auto repo = fx.open();
    QCOMPARE(repo->path(), fx.file());
    QVERIFY(repo->connection());
    // In LIKE, "_" matches any single character, so "notes_fts_%" drops only the FTS5 shadow
    // tables. notes_fts itself, with nothing after its name, stays in the list.
    const QStringList objects =
        raw_column(fx.file(), "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                              "AND name NOT LIKE 'notes_fts_%' ORDER BY name");
    QCOMPARE(objects,
             (QStringList{"note_revisions", "note_revisions_note_date", "notes", "notes_ad",
                          "notes_ai", "notes_au", "notes_fts", "notes_list_modified",
                          "notes_list_newest", "notes_places_modified", "notes_places_newest",
                          "notes_tags", "notes_title_nocase"}));
    // 2 is the current schema version; the other tests treat 0 and 1 as older and 7 as newer.
    QCOMPARE(raw_value(fx.file(), "PRAGMA user_version"), QString("2"));
    QCOMPARE(raw_value(fx.file(), "PRAGMA journal_mode"), QString("wal"));
    QCOMPARE(raw_column(fx.file(), "SELECT name FROM pragma_table_info('notes')"),
             (QStringList{"id", "title", "tags", "body", "created_at", "updated_at", "pinned",
                          "archived"}));
    // foreign_keys is a per-connection setting, so it is read on the repository's own connection,
    // not through a new one opened on the file.
    QCOMPARE(raw_value(repo->connection(), "PRAGMA foreign_keys"), QString("1"));
    // The write-ahead log file exists while the repository's connection is open.
    QVERIFY(QFile::exists(fx.file() + "-wal"));
}

void TestSchema::reopening_changes_nothing()
{
    StoreFixture fx;
    // The joined CREATE statements of every schema object serve as a fingerprint of the schema.
    const QString schema = "SELECT group_concat(sql, ';') FROM sqlite_master";
    {
        auto repo = fx.open();
        repo->create("kept");
    }
    const QString before = raw_value(fx.file(), schema);
    // An index missing a row would make the next save of that note fail:
    // it is rebuilt, and nothing else changes.
    raw_exec(fx.file(), "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body) "
                        "SELECT 'delete', id, title, tags, body FROM notes");
    auto repo = fx.open();
    QCOMPARE(raw_value(fx.file(), schema), before);
    // Search finds the note again, so the reopening rebuilt the index, yet the fingerprint above
    // is unchanged.
    QCOMPARE(repo->list("kept").size(), 1);
    QCOMPARE(repo->list().size(), 1);
}

void TestSchema::old_versions_migrate_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("with_flags");
    QTest::newRow("version 0 without flags") << 0 << false;
    QTest::newRow("version 1 without flags") << 1 << false;
    // The third row's full-text table is created after the inserts. An external-content table
    // indexes nothing by itself, so its index starts empty.
    QTest::newRow("version 1 with flags and stale index") << 1 << true;
}

void TestSchema::old_versions_migrate()
{
    QFETCH(int, version);
    QFETCH(bool, with_flags);
    StoreFixture fx;
    // A bare notes table in the older shape, with none of the repository's indexes or triggers.
    QString sql = "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "title TEXT NOT NULL DEFAULT '', tags TEXT NOT NULL DEFAULT '', "
                  "body TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL, "
                  "updated_at TEXT NOT NULL";
    sql += with_flags ? ", pinned INTEGER NOT NULL DEFAULT 0, archived INTEGER NOT NULL DEFAULT 0);"
                      : ");";
    sql += "INSERT INTO notes (title, tags, body, created_at, updated_at) VALUES "
           "('Alpha', 'old', 'zebra crossing', '2020-01-01T00:00:00+00:00', "
           "'2020-01-01T00:00:00+00:00'), "
           "('Beta', '', 'quiet', '2020-01-02T00:00:00+00:00', '2020-01-02T00:00:00+00:00');";
    if (with_flags)
        sql += "CREATE VIRTUAL TABLE notes_fts USING fts5(title, tags, body, content='notes', "
               "content_rowid='id');";
    sql += QString("PRAGMA user_version = %1;").arg(version);
    raw_exec(fx.file(), sql);

    auto repo = fx.open();
    QCOMPARE(raw_value(fx.file(), "PRAGMA user_version"), QString("2"));
    const QList<Note> all = repo->list();
    QCOMPARE(all.size(), 2);
    for (const Note &note : all) {
        QCOMPARE(note.pinned(), 0);
        QCOMPARE(note.archived(), 0);
    }
    // The three searches hit the body, the tags and the title; "beta" finds "Beta", so the search
    // ignores case.
    QCOMPARE(repo->list("zebra").size(), 1);
    QCOMPARE(repo->list("old").value(0).title(), QString("Alpha"));
    QCOMPARE(repo->list("beta").value(0).body(), QString("quiet"));
}

void TestSchema::current_version_missing_index_rows_is_rebuilt()
{
    StoreFixture fx;
    // The file claims the current version but has only a notes table, whose row no index holds.
    raw_exec(fx.file(), "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, "
                        "tags TEXT, body TEXT, created_at TEXT, updated_at TEXT);"
                        "INSERT INTO notes VALUES (1, 'Unindexed', '', '', 'x', 'x');"
                        "PRAGMA user_version = 2;");
    auto repo = fx.open();
    QCOMPARE(repo->list().size(), 1);
    // The index missing its row would make the note's next save fail: rebuilt.
    QCOMPARE(repo->list("Unindexed").size(), 1);
}

void TestSchema::newer_version_is_left_alone()
{
    StoreFixture fx;
    raw_exec(fx.file(), "PRAGMA user_version = 7");
    auto repo = fx.open();
    QVERIFY(repo->made_by_newer_version());
    QVERIFY(repo->read_only());
    // The repository leaves user_version as it found it and, as the count below shows, creates no
    // schema objects.
    QCOMPARE(raw_value(repo->connection(), "PRAGMA user_version"), QString("7"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->create());
    QCOMPARE(raw_value(repo->connection(), "SELECT count(*) FROM sqlite_master"), QString("0"));
}

void TestSchema::further_connection_changes_nothing()
{
    StoreFixture fx;
    const QString schema = "SELECT group_concat(sql, ';') FROM sqlite_master";
    auto repo = fx.open();
    const qint64 id = repo->create("kept").id();
    const QString before = raw_value(fx.file(), schema);
    {
        // Its writes reach the first connection.
        NoteRepository further(fx.file(), NoteRepository::Access::Opened);
        further.update(id, "kept", "", "written by the second");
        QCOMPARE(repo->get(id).body(), QString("written by the second"));
    }
    // Missing index rows are left for the first opening to find: the
    // further one checks and rebuilds nothing.
    raw_exec(fx.file(), "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body) "
                        "SELECT 'delete', id, title, tags, body FROM notes");
    NoteRepository further(fx.file(), NoteRepository::Access::Opened);
    QCOMPARE(raw_value(fx.file(), schema), before);
    // The further connection does no index check or rebuild, so the note whose index rows were
    // removed is not found.
    QCOMPARE(further.list("kept").size(), 0);

    // A file in an older form is refused, not upgraded; a missing one is not made.
    StoreFixture old;
    raw_exec(old.file(), "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, tags TEXT, "
                         "body TEXT, created_at TEXT, updated_at TEXT);"
                         "PRAGMA user_version = 1;");
    // The older file makes the constructor throw. Its version and its single table stay as they
    // were.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             NoteRepository(old.file(), NoteRepository::Access::Opened));
    QCOMPARE(raw_value(old.file(), "PRAGMA user_version"), QString("1"));
    QCOMPARE(raw_value(old.file(), "SELECT count(*) FROM sqlite_master"), QString("1"));
    const QString missing = fx.file() + ".missing";
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             NoteRepository(missing, NoteRepository::Access::Opened));
    // The missing path makes the constructor throw, and no file is created.
    QVERIFY(!QFile::exists(missing));
}

namespace {

// raw_value yields an empty QString when this query returns no row, so a missing index shows as
// empty.
const char *TITLE_INDEX_SQL = "SELECT sql FROM sqlite_master WHERE name = 'notes_title_nocase'";

// A file whose header says it was written by a newer format: SQLite opens it
// read-only, whoever runs the test (permissions do not stop root).
void set_write_version(const QString &file, char version)
{
    QFile database(file);
    QVERIFY(database.open(QIODevice::ReadWrite));
    // Offset 18 of the SQLite header is the file format write version. SQLite writes 1 or 2 there
    // and opens a file with a higher value read-only.
    QVERIFY(database.seek(18));
    QCOMPARE(database.write(&version, 1), qint64(1));
}

} // namespace

void TestSchema::title_lookup_uses_an_index()
{
    StoreFixture fx;
    auto repo = fx.open();
    QStringList plan;
    sqlite3_stmt *stmt = nullptr;
    // The query shape is a case-insensitive title match for the most recently updated note.
    QCOMPARE(sqlite3_prepare_v2(repo->connection(),
                                "EXPLAIN QUERY PLAN SELECT * FROM notes WHERE title = ? "
                                "COLLATE NOCASE ORDER BY updated_at DESC, id DESC LIMIT 1",
                                -1, &stmt, nullptr),
             SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan.append(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))));
    sqlite3_finalize(stmt);
    QVERIFY2(plan.join('\n').contains("USING INDEX notes_title_nocase (title=?)"),
             qPrintable(plan.join('\n')));
    // A full scan of notes would mean the planner ignored the index.
    QVERIFY2(!plan.join('\n').contains("SCAN notes"), qPrintable(plan.join('\n')));
}

void TestSchema::file_without_title_index_gains_it()
{
    StoreFixture fx;
    {
        auto repo = fx.open();
        repo->create("Kept");
    }
    // As an older version or another program left it.
    raw_exec(fx.file(), "DROP INDEX notes_title_nocase");
    QCOMPARE(raw_value(fx.file(), TITLE_INDEX_SQL), QString());
    auto repo = fx.open();
    // The reopening recreates the index with exactly this definition.
    QCOMPARE(raw_value(fx.file(), TITLE_INDEX_SQL),
             QString("CREATE INDEX notes_title_nocase ON notes(title COLLATE NOCASE)"));
    QCOMPARE(repo->find_by_title("kept")->title(), QString("Kept"));
}

void TestSchema::read_only_file_opens_without_title_index()
{
    StoreFixture fx;
    {
        auto repo = fx.open();
        repo->create("Kept");
    }
    raw_exec(fx.file(), "DROP INDEX notes_title_nocase");
    set_write_version(fx.file(), 3);
    {
        // The write version of 3 makes SQLite open the file read-only. Opening still succeeds
        // without adding the index, and a case-insensitive lookup still finds the note.
        auto repo = fx.open();
        QCOMPARE(repo->find_by_title("KEPT")->title(), QString("Kept"));
        QCOMPARE(repo->list().size(), 1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->create("refused"));
    }
    QCOMPARE(raw_value(fx.file(), TITLE_INDEX_SQL), QString());
    // Once writable again, the next opening adds it.
    set_write_version(fx.file(), 2);
    // The returned repository is not kept; the opening alone adds the index.
    fx.open();
    QVERIFY(!raw_value(fx.file(), TITLE_INDEX_SQL).isEmpty());
}

void TestSchema::missing_folder_fails()
{
    StoreFixture fx;
    const QString path = fx.dir.filePath("missing/notes.db");
    // The constructor does not create parent folders; backup_to, by contrast, does.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, NoteRepository{path});
    QVERIFY(!QFileInfo::exists(fx.dir.filePath("missing")));
}

void TestSchema::not_a_database_fails()
{
    StoreFixture fx;
    QFile file(fx.file());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' give a file with no valid SQLite header.
    file.write(QByteArray(4096, 'x'));
    file.close();
    try {
        NoteRepository repo(fx.file());
        QFAIL("opened a file that is not a database");
    } catch (const DatabaseError &error) {
        // The message is SQLite's own text for a file that is not a database.
        QCOMPARE(error.message(), QString("file is not a database"));
    }
}

void TestSchema::file_prefix_is_a_file_name()
{
    StoreFixture fx;
    const QString old = QDir::currentPath();
    // The current folder moves into the fixture folder so that the relative name lands there. It
    // is moved back afterwards.
    QDir::setCurrent(fx.dir.path());
    {
        // The name is not read as an SQLite URI: "mode=ro" has no effect, the write succeeds, and
        // a file with this literal name appears.
        NoteRepository repo("file:notes.db?mode=ro");
        QCOMPARE(repo.path(), QString("file:notes.db?mode=ro"));
        repo.create("written");
    }
    QDir::setCurrent(old);
    QVERIFY(QFileInfo::exists(fx.dir.filePath("file:notes.db?mode=ro")));
}

void TestSchema::ids_are_never_reused()
{
    StoreFixture fx;
    auto repo = fx.open();
    repo->create();
    const qint64 newest = repo->create().id();
    repo->delete_note(newest);
    // Ids come from AUTOINCREMENT, so the id of the deleted newest note is not handed out again.
    QVERIFY(repo->create().id() > newest);
}

void TestSchema::backup_copies_everything()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = repo->create("Copied");
    repo->update(note.id(), "Copied", "t", "body text");
    const QString destination = fx.dir.filePath("deep/er/copy.db");
    // backup_to creates the missing nested folders and returns the destination path.
    QCOMPARE(repo->backup_to(destination), destination);
    QCOMPARE(raw_value(destination, "PRAGMA user_version"), QString("2"));
    NoteRepository copy(destination);
    QCOMPARE(copy.list(), repo->list());
    // The copy carries notes, revisions and search index rows alike.
    QCOMPARE(copy.revisions(note.id()), repo->revisions(note.id()));
    QCOMPARE(copy.list("body").size(), 1);
    // The source stays usable.
    QCOMPARE(repo->create("after").title(), QString("after"));
}

void TestSchema::backup_replaces_existing_file()
{
    StoreFixture fx;
    auto other = fx.open("other.db");
    other->create("stale");
    // Closing first means the other repository does not hold the file when it is overwritten.
    other->close();
    auto repo = fx.open();
    repo->create("fresh");
    repo->backup_to(fx.file("other.db"));
    NoteRepository copy(fx.file("other.db"));
    QCOMPARE(copy.list().size(), 1);
    // The old note is gone, so the destination was replaced rather than merged into.
    QCOMPARE(copy.list().value(0).title(), QString("fresh"));
}

void TestSchema::backup_refuses_its_own_file()
{
    StoreFixture fx;
    auto repo = fx.open();
    repo->create("precious");
    // The "/./" in the path still names the store's own file, which is refused, and the note
    // survives.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->backup_to(fx.dir.path() + "/./notes.db"));
    QCOMPARE(repo->list().size(), 1);
}

void TestSchema::backup_folder_blocked_by_file()
{
    StoreFixture fx;
    auto repo = fx.open();
    QFile blocker(fx.dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        repo->backup_to(fx.dir.filePath("blocker/x.db"));
        QFAIL("no error");
    } catch (const FileSystemError &error) {
        // The message ends with the path of the file that blocks the folder.
        QVERIFY2(error.message().endsWith(": " + fx.dir.filePath("blocker")),
                 qPrintable(error.message()));
    }
}

void TestSchema::backup_gives_up_on_a_busy_destination()
{
    StoreFixture fx;
    auto repo = fx.open();
    repo->create("kept");
    // Another connection holds the destination locked for longer than the backup waits.
    sqlite3 *holder = nullptr;
    QCOMPARE(sqlite3_open(fx.file("busy.db").toUtf8().constData(), &holder), SQLITE_OK);
    // The exclusive transaction on the second connection keeps the destination locked until the
    // rollback below.
    QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        repo->backup_to(fx.file("busy.db"));
        QFAIL("backup succeeded");
    } catch (const DatabaseError &error) {
        // The error carries SQLite's text for a busy database.
        QCOMPARE(error.message(), QString("database is locked"));
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    // Once the lock is gone, the same backup succeeds.
    QCOMPARE(repo->backup_to(fx.file("busy.db")), fx.file("busy.db"));
    QCOMPARE(repo->list().size(), 1);
}

void TestSchema::close_twice_then_use()
{
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = repo->create().id();
    repo->close();
    // A second close is harmless and leaves the connection null.
    repo->close();
    QVERIFY(!repo->connection());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->get(id));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->create());
    // Every operation, reading or writing, refuses a closed store the same way.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->find_by_title("Untitled"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->backlinks(id));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->list());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->update(id, "t", "", "b"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->revisions(id));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->checkpoint(id));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->restore_revision(1));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->set_pinned(id, true));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->set_archived(id, true));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->delete_note(id));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->tags());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->backup_to(fx.file("copy.db")));
}

void TestSchema::failed_write_leaves_no_transaction()
{
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = repo->create("before").id();
    // A trigger makes the next title change fail after the note row was written.
    raw_exec(fx.file(), "CREATE TRIGGER refuse AFTER UPDATE ON notes WHEN new.title = 'bad' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    try {
        repo->update(id, "bad", "", "");
        QFAIL("update succeeded");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.message(), QString("refused"));
    }
    // Autocommit being on means the failed update left no transaction open on the connection.
    QVERIFY(sqlite3_get_autocommit(repo->connection()));
    // The revision and the write are one transaction: neither stays.
    QCOMPARE(repo->revisions(id).size(), 0);
    QCOMPARE(repo->get(id).title(), QString("before"));
    repo->set_pinned(id, true);
    // Reading through a separate connection shows the committed title, so the later write
    // committed nothing from the failed one.
    QCOMPARE(raw_value(fx.file(), "SELECT title FROM notes"), QString("before"));
}

void TestSchema::raw_sql_error_fails_the_test()
{
    StoreFixture fx;
    fx.open();
    // The expected failure is the helper's own failure on bad SQL. With Continue, the test goes on
    // to the next check.
    QEXPECT_FAIL("", "an SQL error in the helpers fails the test", Continue);
    raw_exec(fx.file(), "INSERT INTO no_such_table VALUES (1)");
    // Had the helper let the error pass, the expectation would meet this check: XPASS, a failure.
    QVERIFY(true);
}

// Runs the schema cases without creating a QApplication.
QTEST_APPLESS_MAIN(TestSchema)
#include "tst_schema.moc"
