// The library's file as other programs leave it: a second name (hard link),
// a file moved over it or written into it while open, a newer version's
// file, something that is not a file, and a damaged full-text index.

#include "common/errors.h"
#include "common/fileops.h"
#include "store/database.h"
#include "support/files.h"
#include "support/logcapture.h"
#include "support/store_fixture.h"

#include <QCryptographicHash>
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
    void few_long_notes_open_unread_data();
    void few_long_notes_open_unread();
    void read_only_library_index_is_not_rebuilt();
    void refused_file_is_left_as_found_data();
    void refused_file_is_left_as_found();
    void foreign_log_is_set_aside_data();
    void foreign_log_is_set_aside();
    void log_of_the_library_is_replayed_data();
    void log_of_the_library_is_replayed();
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

// Each file of the folder with a hash of its bytes: any change shows.
QStringList folder_state(const QString &folder)
{
    QStringList state;
    for (const QString &name : entries(folder))
        state << name + QLatin1Char('=') +
                     QString::fromLatin1(
                         QCryptographicHash::hash(read_file(QDir(folder).filePath(name)),
                                                  QCryptographicHash::Sha256)
                             .toHex());
    return state;
}

// A closed library of `notes` notes with bodies long enough to fill pages.
void fill_library(StoreFixture &fx, const QString &name, int notes, const QString &word)
{
    auto repo = fx.open(name);
    for (int i = 0; i < notes; ++i)
        repo->update(repo->create().id(), QStringLiteral("%1 %2").arg(word).arg(i), QString(),
                     QStringLiteral("%1 ").arg(word).repeated(40 + i % 50));
}

// Beside `path`, the log (and its index when asked) of another library of the
// same form: its pending changes, which name pages of its own.
void put_foreign_log(StoreFixture &fx, const QString &path, bool with_index)
{
    fill_library(fx, QStringLiteral("other.db"), 300, QStringLiteral("other"));
    auto other = fx.open(QStringLiteral("other.db"));
    other->update(150, QStringLiteral("other 150"), QString(), QStringLiteral("changed"));
    const QString log = fx.file(QStringLiteral("other.db-wal"));
    QVERIFY(QFile::copy(log, path + QStringLiteral("-wal")));
    if (with_index)
        QVERIFY(
            QFile::copy(fx.file(QStringLiteral("other.db-shm")), path + QStringLiteral("-shm")));
    other->close();
    QVERIFY(QFile::remove(fx.file(QStringLiteral("other.db"))));
}

// Overwrites the first page of a table's tree with bytes that are no page.
void damage_table(const QString &path, const QString &table)
{
    const qint64 root =
        raw_value(path,
                  QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = '%1'").arg(table))
            .toLongLong();
    const qint64 page_size = raw_value(path, QStringLiteral("PRAGMA page_size")).toLongLong();
    QVERIFY(root > 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek((root - 1) * page_size));
    file.write(QByteArray(int(page_size), '\x5a'));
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
    fileops::set_fault_hook([](fileops::Operation operation, const QString &from) {
        return operation == fileops::Operation::Rename && from.endsWith(QStringLiteral("-wal"))
                   ? EACCES
                   : 0;
    });
    test_support::LogCapture log;
    // Set aside at the finding, and tried again at close.
    QVERIFY(repo->replaced());
    repo->close();
    fileops::set_fault_hook({});

    QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
    QCOMPARE(repo->orphaned_companions(), QStringList{path + QStringLiteral("-shm.orphan")});
    QStringList renames;
    for (const QString &line : log.warnings(QStringLiteral("scrivelark.store")))
        if (line.contains(QStringLiteral("Could not rename")))
            renames << line;
    QVERIFY(!renames.isEmpty());
    for (const QString &line : std::as_const(renames))
        QVERIFY2(line.contains(QStringLiteral("-wal")), qPrintable(line));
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

void TestLibraryFile::few_long_notes_open_unread_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("word");
    QTest::newRow("long body") << "Log" << QString()
                               << QString("12:00:01 a line of a long log\n").repeated(300000)
                               << "log";
    QStringList tags;
    for (int i = 0; i < 500000; ++i)
        tags << QStringLiteral("log%1").arg(i);
    QTest::newRow("many tags") << "Tagged" << tags.join(", ") << QString() << "log1999";
}

// The full check of the index at opening reads every note whole: a library
// of few notes holding much text, in its body or its tags, opens
// without it, its index checked by counting as in a library of many.
void TestLibraryFile::few_long_notes_open_unread()
{
    QFETCH(QString, title);
    QFETCH(QString, tags);
    QFETCH(QString, body);
    QFETCH(QString, word);
    StoreFixture fx;
    {
        auto repo = fx.open();
        repo->update(repo->create().id(), title, tags, body);
        repo->update(repo->create().id(), "Short", QString(), "zebra");
    }
    sqlite3_int64 now = 0, largest = 0;
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 1);
    auto repo = fx.open();
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 0);
    QVERIFY2(largest < 1024 * 1024, qPrintable(QString::number(largest)));
    QCOMPARE(repo->list(QStringLiteral("zebra")).size(), 1);
    QCOMPARE(repo->list(word).size(), 1);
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

void TestLibraryFile::refused_file_is_left_as_found_data()
{
    QTest::addColumn<QString>("arrange");
    QTest::addColumn<QString>("reason");
    // SQLite names the column alone; the look before writing names its table too.
    QTest::newRow("notes without tags") << "no tags"
                                        << "no such column: (notes\\.)?tags$";
    QTest::newRow("current notes without tags") << "no tags, current"
                                                << "no such column: (notes\\.)?tags$";
    QTest::newRow("revisions without their note") << "no note_id"
                                                  << "no such column: (note_revisions\\.)?note_id$";
    QTest::newRow("damaged notes") << "damaged"
                                   << "database disk image is malformed";
    QTest::newRow("damaged notes and a foreign log") << "damaged, foreign log"
                                                     << "database disk image is malformed";
}

// Whatever refuses a file is found before anything is written: the file, its
// log and the log's index are byte for byte as they were, and nothing is
// added beside them. The next program to open it finds what the user left.
void TestLibraryFile::refused_file_is_left_as_found()
{
    QFETCH(QString, arrange);
    QFETCH(QString, reason);
    StoreFixture fx;
    const QString path = fx.file(QStringLiteral("library/notes.db"));
    QVERIFY(QDir(fx.dir.path()).mkdir(QStringLiteral("library")));
    if (arrange.startsWith(QLatin1String("no tags"))) {
        raw_exec(path, QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "title TEXT NOT NULL DEFAULT '', body TEXT NOT NULL DEFAULT "
                                      "'', created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
                                      "INSERT INTO notes (title, body, created_at, updated_at) "
                                      "VALUES ('Kept', 'body', 'x', 'x');"
                                      "PRAGMA user_version = %1;")
                           .arg(arrange.endsWith(QLatin1String("current")) ? 2 : 1));
    } else if (arrange == QLatin1String("no note_id")) {
        raw_exec(path, QStringLiteral("CREATE TABLE note_revisions (id INTEGER PRIMARY KEY, "
                                      "title TEXT, created_at TEXT); PRAGMA user_version = 1;"));
    } else {
        fill_library(fx, QStringLiteral("library/notes.db"), 200, QStringLiteral("mine"));
        damage_table(path, QStringLiteral("notes"));
        if (arrange.endsWith(QLatin1String("foreign log")))
            put_foreign_log(fx, path, true);
    }
    const QString folder = QFileInfo(path).path();
    const QStringList before = folder_state(folder);
    try {
        NoteRepository repository(path);
        QFAIL("the file opened");
    } catch (const DatabaseError &error) {
        QVERIFY2(error.message().contains(QRegularExpression(reason)), qPrintable(error.message()));
    }
    QCOMPARE(folder_state(folder), before);
}

void TestLibraryFile::foreign_log_is_set_aside_data()
{
    QTest::addColumn<bool>("with_index");
    QTest::newRow("log and its index") << true;
    QTest::newRow("log alone") << false;
}

// A log that another library left beside this one is kept aside, whole,
// never replayed: the library opens as it was and stays sound.
void TestLibraryFile::foreign_log_is_set_aside()
{
    QFETCH(bool, with_index);
    StoreFixture fx;
    const QString path = fx.file();
    fill_library(fx, QStringLiteral("notes.db"), 50, QStringLiteral("mine"));
    put_foreign_log(fx, path, with_index);
    const QByteArray log = read_file(path + QStringLiteral("-wal"));
    const QByteArray file = read_file(path);
    {
        auto repo = fx.open();
        // An index made while reading the log goes aside with it.
        QCOMPARE(repo->foreign_log_aside(), QStringList({path + QStringLiteral("-wal.stray"),
                                                         path + QStringLiteral("-shm.stray")}));
        QCOMPARE(read_file(path + QStringLiteral("-wal.stray")), log);
        QCOMPARE(repo->list().size(), 50);
        QCOMPARE(repo->list(QStringLiteral("other")).size(), 0);
        repo->update(1, QStringLiteral("Saved"), QString(), QStringLiteral("after"));
    }
    QCOMPARE(raw_value(path, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QCOMPARE(raw_value(path, QStringLiteral("SELECT count(*) FROM notes")), QStringLiteral("50"));
    QVERIFY(file != read_file(path));
    // The next opening finds nothing to set aside.
    QCOMPARE(fx.open()->foreign_log_aside(), QStringList());
}

void TestLibraryFile::log_of_the_library_is_replayed_data()
{
    QTest::addColumn<bool>("with_index");
    QTest::newRow("log and its index") << true;
    QTest::newRow("log alone") << false;
}

// The files as a program killed mid-work leaves them: the library's own log
// holds its latest changes, which the next opening keeps.
void TestLibraryFile::log_of_the_library_is_replayed()
{
    QFETCH(bool, with_index);
    StoreFixture fx;
    fill_library(fx, QStringLiteral("notes.db"), 30, QStringLiteral("mine"));
    const QString copy = fx.file(QStringLiteral("copy.db"));
    {
        auto repo = fx.open();
        for (qint64 id = 1; id <= 30; ++id)
            repo->update(id, QStringLiteral("latest %1").arg(id), QString(),
                         QStringLiteral("latest ").repeated(200));
        repo->create(QStringLiteral("Newest"));
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (suffix != QLatin1String("-shm") || with_index)
                QVERIFY(QFile::copy(fx.file() + suffix, copy + suffix));
    }
    QVERIFY(read_file(copy + QStringLiteral("-wal")).size() > 0);
    auto repo = fx.open(QStringLiteral("copy.db"));
    QCOMPARE(repo->foreign_log_aside(), QStringList());
    QCOMPARE(repo->list().size(), 31);
    QCOMPARE(repo->list(QStringLiteral("latest")).size(), 30);
    QVERIFY(repo->find_by_title(QStringLiteral("Newest")));
    QVERIFY(!QFile::exists(copy + QStringLiteral("-wal.stray")));
}

QTEST_MAIN(TestLibraryFile)
#include "tst_libraryfile.moc"
