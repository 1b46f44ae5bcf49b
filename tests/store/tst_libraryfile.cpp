// The library's file as other programs leave it: a second name (hard link),
// a file moved over it or written into it while open, a newer version's
// file, something that is not a file, and a damaged full-text index.

#include "common/errors.h"
#include "common/fileops.h"
#include "store/database.h"
#include "support/files.h"
#include "support/logcapture.h"
#include "support/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

using test_support::entries;
using test_support::read_file;
using test_support::write_file;

class TestLibraryFile : public QObject {
    Q_OBJECT

private slots:
    void second_name_is_refused();
    void non_regular_path_is_refused();
    void replaced_file_data();
    void replaced_file();
    void log_left_in_place_is_logged();
    void other_writers_are_not_a_replacement();
    void newer_version_is_only_read();
    void damaged_full_text_index_is_rebuilt_data();
    void damaged_full_text_index_is_rebuilt();
    void read_only_library_index_is_not_rebuilt();
};

namespace {

// A library of its own beside the test's, closed, holding one note "Other".
QString other_library(StoreFixture &fx)
{
    {
        auto other = fx.open(QStringLiteral("other.db"));
        other->update(other->create().id(), QStringLiteral("Other"), QString(),
                      QStringLiteral("kept whole"));
    }
    return fx.file(QStringLiteral("other.db"));
}

} // namespace

// Each name of a file gets its own write-ahead log: two programs writing
// through two names lose each other's notes.
void TestLibraryFile::second_name_is_refused()
{
    StoreFixture fx;
    auto first = fx.open();
    const qint64 id = first->create(QStringLiteral("Mine")).id();
    const QString alias = fx.file(QStringLiteral("alias.db"));
    QVERIFY(::link(QFile::encodeName(fx.file()).constData(),
                   QFile::encodeName(alias).constData()) == 0);
    for (const QString &name : {QStringLiteral("alias.db"), QStringLiteral("notes.db")}) {
        try {
            fx.open(name);
            QFAIL("a file with two names opened");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("2 names (hard links)")),
                     qPrintable(error.message()));
        }
    }
    QVERIFY(!QFile::exists(alias + QStringLiteral("-wal")));
    // The program that had it open goes on.
    QCOMPARE(first->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("b")).body(),
             QStringLiteral("b"));
}

void TestLibraryFile::non_regular_path_is_refused()
{
    StoreFixture fx;
    const QString folder = fx.file(QStringLiteral("folder.db"));
    QVERIFY(QDir().mkdir(folder));
    try {
        NoteRepository repository(folder);
        QFAIL("a folder opened");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.message(),
                 QDir::toNativeSeparators(folder) + QStringLiteral(" is not a regular file"));
    }
    QCOMPARE(entries(fx.dir.path()), QStringList());
}

void TestLibraryFile::replaced_file_data()
{
    QTest::addColumn<QString>("how");
    // Whether the copy must pass its check.
    QTest::addColumn<bool>("copy_sound");
    QTest::newRow("another file moved over it") << "moved over" << true;
    QTest::newRow("deleted") << "deleted" << true;
    QTest::newRow("moved away") << "moved away" << true;
    // Pages not in the log or the cache are the other file's now.
    QTest::newRow("overwritten in place") << "overwritten" << false;
}

// The file at the path stays as it was put there; the library the store had
// open goes whole to a recovery copy, and its log never reaches the new file.
void TestLibraryFile::replaced_file()
{
    QFETCH(QString, how);
    QFETCH(bool, copy_sound);
    StoreFixture fx;
    const QString other = other_library(fx);
    const QByteArray other_bytes = read_file(other);
    const QString path = fx.file();
    auto repo = fx.open();
    qint64 id = 0;
    for (int i = 0; i < 20; ++i) {
        id = repo->create(QStringLiteral("Mine %1").arg(i)).id();
        repo->update(id, QStringLiteral("Mine %1").arg(i), QString(), QStringLiteral("mine"));
    }
    QVERIFY(!repo->replaced());

    if (how == "moved over") {
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(path).constData()) == 0);
    } else if (how == "deleted") {
        QVERIFY(QFile::remove(path));
    } else if (how == "moved away") {
        QVERIFY(QFile::rename(path, fx.file(QStringLiteral("moved.db"))));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(other_bytes);
    }

    QVERIFY(repo->replaced());
    try {
        repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("lost?"));
        QFAIL("a write reached a replaced file");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.message(),
                 QStringLiteral("The database file was moved, deleted or replaced"));
    }
    const QString copy = fx.file(QStringLiteral("recovered.db"));
    const QString problem = repo->write_recovery_copy(copy);
    if (copy_sound)
        QCOMPARE(problem, QString());
    if (problem.isEmpty()) {
        QCOMPARE(raw_value(copy, QStringLiteral("SELECT count(*) FROM notes WHERE body = 'mine'")),
                 QStringLiteral("20"));
    }
    QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->write_recovery_copy(copy));
    repo->close();

    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
    QVERIFY2(repo->orphaned_companions().contains(path + QStringLiteral("-wal.orphan")),
             qPrintable(repo->orphaned_companions().join(QLatin1Char(' '))));
    if (how == "moved over" || how == "overwritten") {
        QCOMPARE(raw_value(path, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(raw_column(path, QStringLiteral("SELECT title FROM notes")),
                 QStringList{QStringLiteral("Other")});
    }
}

// A log that cannot be set aside stays where it is, missing from the list
// of those set aside; the reason is in the log.
void TestLibraryFile::log_left_in_place_is_logged()
{
    StoreFixture fx;
    const QString path = fx.file();
    auto repo = fx.open();
    repo->update(repo->create(QStringLiteral("Mine")).id(), QStringLiteral("Mine"), QString(),
                 QStringLiteral("mine"));
    QVERIFY(QFile::remove(path));
    QVERIFY(repo->replaced());
    fileops::set_fault_hook([](fileops::Operation operation, const QString &from) {
        return operation == fileops::Operation::Rename && from.endsWith(QStringLiteral("-wal"))
                   ? EACCES
                   : 0;
    });
    test_support::LogCapture log;
    repo->close();
    fileops::set_fault_hook({});

    QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
    QCOMPARE(repo->orphaned_companions(), QStringList{path + QStringLiteral("-shm.orphan")});
    const QStringList lines = log.warnings(QStringLiteral("scrivelark.store"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("Could not rename")) &&
                 lines.first().contains(QStringLiteral("-wal")),
             qPrintable(lines.first()));
}

// Another SQLite connection committing and copying its log into the file,
// and this store's own checkpoints, change the file: neither is a replacement.
void TestLibraryFile::other_writers_are_not_a_replacement()
{
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = repo->create(QStringLiteral("Mine")).id();
    raw_exec(fx.file(), QStringLiteral("INSERT INTO notes (title, created_at, updated_at) VALUES "
                                       "('Theirs', 'x', 'x'); PRAGMA wal_checkpoint(TRUNCATE);"));
    QVERIFY(!repo->replaced());
    // Over a thousand pages: the commit copies the log into the file.
    const QString big(3 * 1024 * 1024, QLatin1Char('w'));
    repo->update(id, QStringLiteral("Mine"), QString(), big);
    repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("small"));
    QVERIFY(!repo->replaced());
    QCOMPARE(repo->list().size(), 2);
    repo->close();
    QVERIFY(!QFile::exists(fx.file() + QStringLiteral("-wal")));
    QCOMPARE(raw_value(fx.file(), QStringLiteral("SELECT body FROM notes WHERE title = 'Mine'")),
             QStringLiteral("small"));
}

// Read, never migrated or written: not even its journal mode changes.
void TestLibraryFile::newer_version_is_only_read()
{
    StoreFixture fx;
    qint64 id = 0;
    {
        auto repo = fx.open();
        id = repo->create(QStringLiteral("Future")).id();
    }
    raw_exec(fx.file(), QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA user_version = 3;"));
    const QByteArray before = read_file(fx.file());
    {
        auto repo = fx.open();
        QVERIFY(repo->made_by_newer_version());
        QVERIFY(repo->read_only());
        QCOMPARE(repo->get(id).title(), QStringLiteral("Future"));
        QCOMPARE(repo->list().size(), 1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 repo->update(id, QStringLiteral("Changed"), QString(), QString()));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->create());
    }
    QCOMPARE(read_file(fx.file()), before);
    QCOMPARE(raw_value(fx.file(), QStringLiteral("PRAGMA user_version")), QStringLiteral("3"));
}

void TestLibraryFile::damaged_full_text_index_is_rebuilt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("index dropped") << "DROP TABLE notes_fts";
    QTest::newRow("rows missing") << "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body) "
                                     "SELECT 'delete', id, title, tags, body FROM notes "
                                     "WHERE id % 2 = 0";
    QTest::newRow("index structure lost") << "DELETE FROM notes_fts_data WHERE id > 10";
    QTest::newRow("index part dropped") << "DROP TABLE notes_fts_idx";
    // Only the full check sees this one.
    QTest::newRow("index out of step with the notes")
        << "DROP TRIGGER notes_au; UPDATE notes SET body = 'zebra changed ' || id";
}

// Every save then works, every note is found again, and no note is lost.
void TestLibraryFile::damaged_full_text_index_is_rebuilt()
{
    QFETCH(QString, damage);
    StoreFixture fx;
    {
        auto repo = fx.open();
        for (int i = 0; i < 50; ++i)
            repo->update(repo->create().id(), QStringLiteral("Note %1").arg(i), QStringLiteral("t"),
                         QStringLiteral("zebra body %1").arg(i));
    }
    raw_exec(fx.file(), damage);

    auto repo = fx.open();
    QCOMPARE(repo->list().size(), 50);
    QCOMPARE(repo->list(QStringLiteral("zebra")).size(), 50);
    const qint64 id = repo->list().first().id();
    QCOMPARE(repo->update(id, QStringLiteral("Saved"), QString(), QStringLiteral("quagga")).body(),
             QStringLiteral("quagga"));
    QCOMPARE(repo->list(QStringLiteral("quagga")).size(), 1);
    repo->close();
    QCOMPARE(raw_value(fx.file(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    raw_exec(
        fx.file(),
        QStringLiteral("INSERT INTO notes_fts(notes_fts, rank) VALUES ('integrity-check', 1)"));
}

void TestLibraryFile::read_only_library_index_is_not_rebuilt()
{
    StoreFixture fx;
    {
        auto repo = fx.open();
        repo->create(QStringLiteral("Kept"));
    }
    raw_exec(fx.file(), QStringLiteral("DROP TABLE notes_fts; PRAGMA user_version = 3;"));
    auto repo = fx.open();
    QVERIFY(repo->read_only());
    QCOMPARE(repo->list().size(), 1);
    repo->close();
    QCOMPARE(
        raw_value(fx.file(),
                  QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'notes_fts'")),
        QStringLiteral("0"));
}

QTEST_MAIN(TestLibraryFile)
#include "tst_libraryfile.moc"
