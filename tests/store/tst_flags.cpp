#include "common/errors.h"
#include "store/database.h"
#include "support/store_fixture.h"

#include <QtTest>

class TestFlags : public QObject {
    Q_OBJECT
private slots:
    void pin_and_archive_data();
    void pin_and_archive();
    void flags_stamp_time_without_revision();
    void flags_on_missing_note();
    void delete_removes_everything();
    void tags_data();
    void tags();
    void foreign_rows_read_leniently();
};

void TestFlags::pin_and_archive_data()
{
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
        fx.clock.advance_ms(1000);
        if (step == 'p' || step == 'u')
            note = repo->set_pinned(note.id(), step == 'p');
        else
            note = repo->set_archived(note.id(), step == 'a');
    }
    QCOMPARE(note.pinned(), pinned);
    QCOMPARE(note.archived(), archived);
    QCOMPARE(repo->get(note.id()), note);
}

void TestFlags::flags_stamp_time_without_revision()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note first = repo->create("First");
    const Note second = repo->create("Second");
    fx.clock.advance_ms(5000);
    const Note pinned = repo->set_pinned(first.id(), false); // already unpinned
    QCOMPARE(pinned.updated_at(), QString("2024-05-01T10:00:05+00:00"));
    QCOMPARE(repo->list("", "all", "modified").first().id(), first.id());
    QCOMPARE(repo->list("", "all", "newest").first().id(), second.id());
    fx.clock.advance_ms(5000);
    QCOMPARE(repo->set_archived(second.id(), false).updated_at(),
             QString("2024-05-01T10:00:10+00:00"));
    QVERIFY(repo->revisions(first.id()).isEmpty());
    QVERIFY(repo->revisions(second.id()).isEmpty());
}

void TestFlags::flags_on_missing_note()
{
    StoreFixture fx;
    auto repo = fx.open();
    for (const bool archive : {false, true}) {
        try {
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
    fx.clock.advance_ms(300 * 1000);
    repo->update(gone.id(), "Doomed", "", "unique words again");
    const Note kept = repo->create("Kept");
    QCOMPARE(repo->revisions(gone.id()).size(), 2);
    repo->delete_note(gone.id());
    QVERIFY(repo->revisions(gone.id()).isEmpty());
    QCOMPARE(raw_value(fx.file(), "SELECT count(*) FROM note_revisions"), QString("0"));
    QVERIFY(repo->list("unique").isEmpty());
    QVERIFY_THROWS_EXCEPTION(NotFoundError, repo->get(gone.id()));
    repo->delete_note(gone.id());
    repo->delete_note(12345);
    QCOMPARE(repo->list(), QList<Note>{kept});
}

void TestFlags::tags_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("all");
    QTest::newRow("empty store") << QStringList{} << QStringList{};
    QTest::newRow("each once, sorted")
        << QStringList{"work ideas", "ideas"} << QStringList{"ideas", "work"};
    QTest::newRow("hyphen before underscore")
        << QStringList{"a_b a-b"} << QStringList{"a-b", "a_b"};
    QTest::newRow("digits before letters") << QStringList{"beta 2nd"} << QStringList{"2nd", "beta"};
    QTest::newRow("accented after z") << QStringList{QString::fromUtf8("été zoo")}
                                      << QStringList{"zoo", QString::fromUtf8("été")};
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
    raw_exec(fx.file(), "PRAGMA writable_schema = 1;"
                        "UPDATE sqlite_master SET sql = replace(sql, 'NOT NULL', '') "
                        "WHERE name = 'notes';");
    raw_exec(fx.file(), "UPDATE notes SET updated_at = NULL, tags = NULL WHERE id = 1");
    auto repo = fx.open();
    const QList<Note> notes = repo->list("", "all", "newest");
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes[0].updated_at(), QString());
    QCOMPARE(notes[0].tags(), QString());
    QCOMPARE(notes[1].title(), QString::fromUtf16(u"A\uFFFDB"));
    QCOMPARE(notes[1].body().front(), QChar(0xFFFD));
    QCOMPARE(repo->tags(), (QStringList{"mixed", "tags"}));
}

QTEST_APPLESS_MAIN(TestFlags)
#include "tst_flags.moc"
