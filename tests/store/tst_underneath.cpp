// Changes made beneath an open store: its file deleted, moved or replaced, and
// a note written by someone else since the caller read it.

#include "common/errors.h"
#include "store/database.h"
#include "support/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

class TestUnderneath : public QObject {
    Q_OBJECT
private slots:
    void lost_file_refuses_writes_data();
    void lost_file_refuses_writes();
    void same_file_keeps_writing();
    void another_program_leaves_the_log();
    void note_changed_elsewhere_is_not_overwritten_data();
    void note_changed_elsewhere_is_not_overwritten();
    void unchanged_stamp_saves();
};

namespace {

const QStringList COMPANIONS = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

void remove_database(const QString &file)
{
    for (const QString &suffix : COMPANIONS)
        QFile::remove(file + suffix);
}

void move_database(const QString &from, const QString &to)
{
    for (const QString &suffix : COMPANIONS)
        if (QFile::exists(from + suffix))
            QVERIFY(::rename(QFile::encodeName(from + suffix).constData(),
                             QFile::encodeName(to + suffix).constData()) == 0);
}

} // namespace

void TestUnderneath::lost_file_refuses_writes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("moved away") << "moved";
    QTest::newRow("replaced by another database") << "replaced";
    QTest::newRow("folder renamed") << "folder";
}

void TestUnderneath::lost_file_refuses_writes()
{
    QFETCH(QString, how);
    StoreFixture fx;
    QVERIFY(QDir(fx.dir.path()).mkdir("data"));
    const QString file = fx.file("data/notes.db");
    auto repo = fx.open("data/notes.db");
    const Note note = repo->update(repo->create("Kept").id(), "Kept", "", "saved text");

    if (how == "deleted") {
        remove_database(file);
    } else if (how == "moved") {
        move_database(file, fx.file("elsewhere.db"));
    } else if (how == "replaced") {
        {
            auto other = fx.open("other.db");
            other->create("Theirs");
        }
        remove_database(file);
        move_database(fx.file("other.db"), file);
    } else {
        QVERIFY(QDir(fx.dir.path()).rename("data", "data-moved"));
    }

    // Short enough for the status line, where the window shows it after "Not saved: ".
    const QString message = QStringLiteral("The database file was moved, deleted or replaced");
    try {
        repo->update(note.id(), "Kept", "", "later text");
        QFAIL("update succeeded");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.message(), message);
    }
    // Nothing to save is no success either: the saved text is not where the next start looks.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->update(note.id(), "Kept", "", "saved text"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->create());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->set_pinned(note.id(), true));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->set_archived(note.id(), true));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->checkpoint(note.id(), "manual"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->delete_note(note.id()));
    // Reading what the connection holds still works.
    QCOMPARE(repo->get(note.id()).body(), QString("saved text"));

    if (how == "replaced")
        QCOMPARE(raw_column(file, "SELECT title FROM notes"), QStringList{"Theirs"});
    repo.reset();
    if (how == "replaced")
        QCOMPARE(raw_column(file, "SELECT title FROM notes"), QStringList{"Theirs"});
}

void TestUnderneath::same_file_keeps_writing()
{
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = repo->create("Mine").id();
    // Another connection writing to the same file, and a second name for it, change nothing.
    raw_exec(fx.file(), "UPDATE notes SET tags = 'other'");
    QVERIFY(::link(QFile::encodeName(fx.file()).constData(),
                   QFile::encodeName(fx.file("second-name.db")).constData()) == 0);
    QCOMPARE(repo->update(id, "Mine", "", "text").body(), QString("text"));
    QVERIFY(repo->set_pinned(id, true).pinned());
    repo.reset();
    QCOMPARE(raw_value(fx.file(), "SELECT body FROM notes"), QString("text"));
}

void TestUnderneath::another_program_leaves_the_log()
{
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = repo->create("Mine").id();
    // Each write first checks that the file is still this library's.
    repo->update(id, "Mine", "", "first");
    // Another program opening the library while it is open here must find it
    // in use: taking it for unused, it would set the log index up anew under
    // a write of this process (a crash), and delete the log when it closes.
    QProcess peer;
    peer.start(STORE_PEER_READER, {fx.file()});
    QVERIFY(peer.waitForFinished());
    QCOMPARE(peer.exitCode(), 0);
    QVERIFY(QFile::exists(fx.file() + "-wal"));
    QVERIFY(QFile::exists(fx.file() + "-shm"));
    QCOMPARE(repo->update(id, "Mine", "", "second").body(), QString("second"));
    repo.reset();
    QCOMPARE(raw_value(fx.file(), "SELECT body FROM notes"), QString("second"));
}

void TestUnderneath::note_changed_elsewhere_is_not_overwritten_data()
{
    // Changes seen in the stored title, tags or body size, and those that
    // take reading the body.
    QTest::addColumn<QString>("change");
    QTest::newRow("longer body") << "body = 'theirs'";
    QTest::newRow("body of the same size") << "body = 'firsT'";
    QTest::newRow("title") << "title = 'Theirs'";
    QTest::newRow("tags") << "tags = 'theirs'";
    QTest::newRow("bytes that are no UTF-8") << "body = CAST(X'6669727374FF' AS TEXT)";
}

void TestUnderneath::note_changed_elsewhere_is_not_overwritten()
{
    QFETCH(QString, change);
    StoreFixture fx;
    auto repo = fx.open();
    const Note read = repo->update(repo->create("Shared").id(), "Shared", "", "first");
    const NoteText as_read{read.title(), read.tags(), read.body()};
    const int revisions = repo->revisions(read.id()).size();
    raw_exec(fx.file(), QStringLiteral("UPDATE notes SET %1, "
                                       "updated_at = '2024-05-01T10:05:00+00:00' WHERE id = %2")
                            .arg(change)
                            .arg(read.id()));
    const Note stored = repo->get(read.id());

    try {
        repo->update(read.id(), "Shared", "", "mine", as_read);
        QFAIL("update succeeded");
    } catch (const ConflictError &error) {
        QCOMPARE(
            error.message(),
            QStringLiteral("Note %1 was changed elsewhere since it was opened").arg(read.id()));
    }
    QCOMPARE(repo->get(read.id()), stored);
    QCOMPARE(repo->revisions(read.id()).size(), revisions);

    // Text equal to what is stored overwrites nothing: no refusal.
    QCOMPARE(repo->update(read.id(), stored.title(), stored.tags(), stored.body(), as_read),
             stored);
    // Read again, the note saves; without an expected text, update writes as it always did.
    const NoteText as_stored{stored.title(), stored.tags(), stored.body()};
    QCOMPARE(repo->update(read.id(), "Shared", "", "mine", as_stored).body(), QString("mine"));
    raw_exec(fx.file(), "UPDATE notes SET updated_at = '2024-05-01T10:06:00+00:00'");
    QCOMPARE(repo->update(read.id(), "Shared", "", "last").body(), QString("last"));
}

void TestUnderneath::unchanged_stamp_saves()
{
    StoreFixture fx;
    auto repo = fx.open();
    Note note = repo->create("Mine");
    for (const QString body : {"one", "two", "three"}) {
        fx.clock.advance_ms(1000);
        note = repo->update(note.id(), "Mine", "", body,
                            NoteText{note.title(), note.tags(), note.body()});
        QCOMPARE(note.body(), body);
    }
}

QTEST_APPLESS_MAIN(TestUnderneath)
#include "tst_underneath.moc"
