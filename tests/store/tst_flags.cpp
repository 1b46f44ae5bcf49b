/*
 * Checks note flags, deletion and the tag list through a NoteRepository opened from a
 * StoreFixture, whose clock the tests move forward by hand. Pinning and archiving are traced step
 * by step. They are checked for leaving the full-text index untouched, for stamping the update
 * time without saving a revision, and for failing on a missing id. Other tests write rows straight
 * into the file with SQL, as another program might, and check how those rows are read and how the
 * tag list is parsed, sorted and queried.
 */
#include "common/errors.h"
#include "common/text.h"
#include "store/database.h"
#include "support/statementlog.h"
#include "support/store_fixture.h"

#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

class TestFlags : public QObject {
    Q_OBJECT
private slots:
    void pin_and_archive_data();
    void pin_and_archive();
    void flags_leave_the_search_index_alone_data();
    void flags_leave_the_search_index_alone();
    void flags_stamp_time_without_revision();
    void flags_on_missing_note();
    void delete_removes_everything();
    void tags_data();
    void tags();
    void foreign_rows_read_leniently();
    void tags_of_any_stored_text();
};

void TestFlags::pin_and_archive_data()
{
    // The expected flags are the state after all steps run in order. Archiving clears the pin and
    // unarchiving does not bring it back, while a pin set on an archived note survives
    // unarchiving.
    QTest::addColumn<QString>("steps"); // p/u pin/unpin, a/r archive/unarchive
    QTest::addColumn<int>("pinned");
    QTest::addColumn<int>("archived");
    QTest::newRow("pin") << "p" << 1 << 0;
    QTest::newRow("pin twice") << "pp" << 1 << 0;
    QTest::newRow("archive unpins") << "pa" << 0 << 1;
    QTest::newRow("unarchive keeps it unpinned") << "par" << 0 << 0;
    QTest::newRow("pin an archived note") << "ap" << 1 << 1;
    QTest::newRow("unarchive keeps a later pin") << "apr" << 1 << 0;
    QTest::newRow("archive twice") << "aa" << 0 << 1;
}

void TestFlags::pin_and_archive()
{
    QFETCH(QString, steps);
    QFETCH(int, pinned);
    QFETCH(int, archived);
    StoreFixture fx;
    auto repo = fx.open();
    Note note = repo->create("Flagged");
    for (const QChar step : steps) {
        // The clock moves one second before each step, so every change carries a later time.
        fx.clock.advance_ms(1000);
        if (step == 'p' || step == 'u')
            note = repo->set_pinned(note.id(), step == 'p');
        else
            note = repo->set_archived(note.id(), step == 'a');
    }
    QCOMPARE(note.pinned(), pinned);
    QCOMPARE(note.archived(), archived);
    // The note each call returns must equal what get reads back, times included.
    QCOMPARE(repo->get(note.id()), note);
}

// The full-text index's stored rows, summed: any write to the index changes it.
const QString SEARCH_INDEX_STATE =
    "SELECT count(*) || '/' || total(length(block)) || '/' || max(id) FROM notes_fts_data";

void TestFlags::flags_leave_the_search_index_alone_data()
{
    QTest::addColumn<bool>("older_library");
    QTest::newRow("new library") << false;
    QTest::newRow("library of an older version") << true;
}

// A pin or an archive changes no text: re-indexing the note's whole text
// froze the window for seconds on a long note. Its text's changes still reach
// the index.
void TestFlags::flags_leave_the_search_index_alone()
{
    QFETCH(bool, older_library);
    StoreFixture fx;
    qint64 id = 0;
    {
        auto repo = fx.open();
        id = repo->create_with("Flagged", "kept", "aardvark words").id();
    }
    // Puts back a trigger that deletes and reinserts the note's index row on every update. The
    // flag changes must leave the index unchanged even when the store is opened with this trigger
    // in place.
    if (older_library)
        raw_exec(fx.file(), "DROP TRIGGER notes_au;"
                            "CREATE TRIGGER notes_au AFTER UPDATE ON notes BEGIN\n"
                            "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body)\n"
                            "VALUES ('delete', old.id, old.title, old.tags, old.body);\n"
                            "INSERT INTO notes_fts(rowid, title, tags, body)\n"
                            "VALUES (new.id, new.title, new.tags, new.body);\n"
                            "END;");
    auto repo = fx.open();
    // Taken from the row count, total block length and highest id of the index's data table, so
    // any write to the index changes it.
    const QString before = raw_value(repo->connection(), SEARCH_INDEX_STATE);
    repo->set_pinned(id, true);
    repo->set_archived(id, true);
    repo->set_archived(id, false);
    repo->set_pinned(id, false);
    QCOMPARE(raw_value(repo->connection(), SEARCH_INDEX_STATE), before);

    // Text edits must still reach the index: the old body word stops matching and the new one
    // matches, and the same holds for the title.
    repo->update(id, "Flagged", "kept", "zebra words");
    QCOMPARE(repo->list("zebra").size(), 1);
    QCOMPARE(repo->list("aardvark").size(), 0);
    repo->update(id, "Renamed", "kept", "zebra words");
    QCOMPARE(repo->list("renamed").size(), 1);
    QCOMPARE(repo->list("flagged").size(), 0);
}

void TestFlags::flags_stamp_time_without_revision()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note first = repo->create("First");
    const Note second = repo->create("Second");
    fx.clock.advance_ms(5000);
    // Setting a flag to the value it already has still stamps the time, five seconds after the
    // first notes were made.
    const Note pinned = repo->set_pinned(first.id(), false); // already unpinned
    QCOMPARE(pinned.updated_at(), QString("2024-05-01T10:00:05+00:00"));
    // The stamp moves the note to the top in modified order. The newest order, by creation, still
    // puts the second note first.
    QCOMPARE(repo->list("", "all", "modified").first().id(), first.id());
    QCOMPARE(repo->list("", "all", "newest").first().id(), second.id());
    fx.clock.advance_ms(5000);
    QCOMPARE(repo->set_archived(second.id(), false).updated_at(),
             QString("2024-05-01T10:00:10+00:00"));
    // Neither flag change saved a revision.
    QVERIFY(repo->revisions(first.id()).isEmpty());
    QVERIFY(repo->revisions(second.id()).isEmpty());
}

void TestFlags::flags_on_missing_note()
{
    StoreFixture fx;
    auto repo = fx.open();
    for (const bool archive : {false, true}) {
        try {
            // Both calls must give the same message, naming the id.
            archive ? repo->set_archived(9, true) : repo->set_pinned(9, true);
            QFAIL("no error");
        } catch (const NotFoundError &error) {
            QCOMPARE(error.message(), QString("Note 9 does not exist"));
        }
    }
}

void TestFlags::delete_removes_everything()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note gone = repo->create("Doomed");
    repo->update(gone.id(), "Doomed", "", "unique words");
    // Two saves five minutes apart leave the note with two revisions.
    fx.clock.advance_ms(300 * 1000);
    repo->update(gone.id(), "Doomed", "", "unique words again");
    const Note kept = repo->create("Kept");
    QCOMPARE(repo->revisions(gone.id()).size(), 2);
    repo->delete_note(gone.id());
    QVERIFY(repo->revisions(gone.id()).isEmpty());
    // The count is taken over the whole revisions table, so no revision of any note is left
    // behind.
    QCOMPARE(raw_value(fx.file(), "SELECT count(*) FROM note_revisions"), QString("0"));
    QVERIFY(repo->list("unique").isEmpty());
    QVERIFY_THROWS_EXCEPTION(NotFoundError, repo->get(gone.id()));
    // A second delete of the same id, and a delete of an id never used, do not throw.
    repo->delete_note(gone.id());
    repo->delete_note(12345);
    QCOMPARE(repo->list(), QList<Note>{kept});
}

void TestFlags::tags_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("all");
    QTest::newRow("empty store") << QStringList{} << QStringList{};
    // The tags of all notes are merged, each name once, in code-point order.
    QTest::newRow("each once, sorted")
        << QStringList{"work ideas", "ideas"} << QStringList{"ideas", "work"};
    // The hyphen U+002D comes before the underscore U+005F.
    QTest::newRow("hyphen before underscore")
        << QStringList{"a_b a-b"} << QStringList{"a-b", "a_b"};
    QTest::newRow("digits before letters") << QStringList{"beta 2nd"} << QStringList{"2nd", "beta"};
    // é is U+00E9, which comes after z at U+007A.
    QTest::newRow("accented after z") << QStringList{QString::fromUtf8("été zoo")}
                                      << QStringList{"zoo", QString::fromUtf8("été")};
    // Fullwidth A is lowered to fullwidth a, U+FF41, which comes before U+1F600. In UTF-16 units
    // the emoji's lead surrogate 0xD83D would sort first, so this row tells code-point order apart
    // from code-unit order.
    QTest::newRow("beyond the basic plane last")
        << QStringList{QString::fromUtf16(u"\U0001F600x \uFF21x")}
        << QStringList{QString::fromUtf16(u"\uFF41x"), QString::fromUtf16(u"\U0001F600x")};
}

void TestFlags::tags()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, all);
    StoreFixture fx;
    auto repo = fx.open();
    for (const QString &tags : stored) {
        const Note note = repo->create("n");
        repo->update(note.id(), "n", tags, "");
    }
    // Archiving one note checks that the tags of archived notes stay in the list.
    if (!stored.isEmpty())
        repo->set_archived(repo->list().first().id(), true);
    QCOMPARE(repo->tags(), all);
}

void TestFlags::foreign_rows_read_leniently()
{
    StoreFixture fx;
    {
        auto repo = fx.open();
        repo->create("fine");
    }
    // Rows another program wrote: NULL texts and bytes that are not UTF-8.
    raw_exec(fx.file(), "INSERT INTO notes (id, title, tags, body, created_at, updated_at) "
                        "VALUES (50, CAST(X'41FF42' AS TEXT), 'Mixed #TAGS', "
                        "CAST(X'C328' AS TEXT), '2024-01-01T00:00:00+00:00', 'x');");
    // Removes the NOT NULL constraints from the stored schema, so the next statement can write
    // NULL into the fixture's note.
    raw_exec(fx.file(), "PRAGMA writable_schema = 1;"
                        "UPDATE sqlite_master SET sql = replace(sql, 'NOT NULL', '') "
                        "WHERE name = 'notes';");
    raw_exec(fx.file(), "UPDATE notes SET updated_at = NULL, tags = NULL WHERE id = 1");
    auto repo = fx.open();
    // Newest first puts note 1, made at the fixture clock's time, before note 50, dated
    // 2024-01-01.
    const QList<Note> notes = repo->list("", "all", "newest");
    QCOMPARE(notes.size(), 2);
    // NULL texts read as null strings.
    QCOMPARE(notes[0].updated_at(), QString());
    QCOMPARE(notes[0].tags(), QString());
    // The invalid byte 0xFF becomes U+FFFD between A and B, and the broken two-byte sequence at
    // the start of the body becomes a leading U+FFFD.
    QCOMPARE(notes[1].title(), QString::fromUtf16(u"A\uFFFDB"));
    QCOMPARE(notes[1].body().front(), QChar(0xFFFD));
    // Note 1's NULL tags add nothing, and "Mixed #TAGS" gives two lower-case names.
    QCOMPARE(repo->tags(), (QStringList{"mixed", "tags"}));
}

void TestFlags::tags_of_any_stored_text()
{
    StoreFixture fx;
    auto repo = fx.open();
    repo->create("canonical");
    repo->update(1, "canonical", "Work, ideas", "");
    // Tag texts as other programs may have stored them.
    raw_exec(fx.file(),
             "INSERT INTO notes (title, tags, body, created_at, updated_at) VALUES "
             "('a', 'Work,#Ideas  ideas', '', 'x', 'x'), ('b', 'a, b, a', '', 'x', 'x'), "
             "('c', 'x, ' || char(65279) || 'y', '', 'x', 'x'), "
             "('d', char(65279) || 'lead, z', '', 'x', 'x'), "
             "('e', 'ÉTÉ, Straße, İstanbul, ΣΟΦΙΑΣ', '', 'x', 'x'), "
             "('f', CAST(X'C328' AS TEXT) || ', ok, ' || CAST(X'E282' AS TEXT), '', 'x', 'x'), "
             "('g', 'c,, d ,e', '', 'x', 'x'), ('h', 42, '', 'x', 'x'), ('i', '', '', 'x', 'x'), "
             "('j', ', , ', '', 'x', 'x'), ('k', 'tab' || char(9) || 'sep, nl' || char(10) || "
             "'sep', '', 'x', 'x'), ('l', 'a, b, a', '', 'x', 'x'), ('m', '#', '', 'x', 'x')");
    // The rule as first written: every row's text parsed, each name once, in code-point order.
    QSet<QString> names;
    sqlite3_stmt *stmt = nullptr;
    // Builds the expected list independently: parse_tags on every row's stored text, including the
    // integer 42 as SQLite renders it in text.
    sqlite3_prepare_v2(repo->connection(), "SELECT tags FROM notes", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (const QString &name : parse_tags(
                 QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                   sqlite3_column_bytes(stmt, 0))))
            names.insert(name);
    sqlite3_finalize(stmt);
    QStringList expected(names.begin(), names.end());
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return text::compare_code_points(a, b) < 0;
    });
    // A byte order mark inside the text stays part of a name, while one at the very start of the
    // text is dropped.
    QVERIFY(expected.contains(QChar(0xfeff) + QString("y")));
    QVERIFY(expected.contains("lead"));

    // What it reads: the tag index, not the table with its bodies.
    QStringList statements;
    {
        // The log collects the statements run on the connection while it lives, and tags() must
        // run exactly one.
        test_support::StatementLog log(repo->connection());
        QCOMPARE(repo->tags(), expected);
        statements = log.statements;
    }
    QCOMPARE(statements.size(), 1);
    QString plan;
    // Column 3 of the EXPLAIN QUERY PLAN output is its detail text. The plan must read only the
    // notes_tags index, not the table with its bodies.
    sqlite3_prepare_v2(repo->connection(), ("EXPLAIN QUERY PLAN " + statements[0]).toUtf8(), -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3));
    sqlite3_finalize(stmt);
    QVERIFY2(plan.contains("COVERING INDEX notes_tags"), qPrintable(plan));
}

QTEST_APPLESS_MAIN(TestFlags)
#include "tst_flags.moc"
