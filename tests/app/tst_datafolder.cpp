/*
 * Tests datafolder::place_verified_copy. It copies a store into a temporary file beside the
 * destination, moves any database and companions already there aside under a recovery name, puts
 * the copy under the destination name and opens it. Faults come from two sources:
 * fileops::set_fault_hook, which matches an operation and an exact path, and copy or open
 * callbacks that throw. cleanup clears the hook after every test. FailingMove prepares a folder
 * with an earlier database and its log; the failure tests check the message and that the folder
 * returns to its earlier files, or, when undoing cannot finish, that each database keeps its own
 * log beside it.
 */
#include "app/datafolder.h"
#include "common/errors.h"
#include "common/fileops.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each slot that has a matching _data slot runs once for every row that the _data slot adds.
class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void names();
    void places_copy_data();
    void places_copy();
    void failure_rolls_back_data();
    void failure_rolls_back();
    void earlier_recovery_copy_is_kept();
    void leftovers_of_an_interrupted_move_are_removed();
    void undeletable_log_never_pairs_with_another_database();
    void group_that_cannot_come_back_stays_whole();
    void unexpected_failure_keeps_the_roll_back_report();
};

namespace {

// A fixed time and id make both generated names predictable, so tests can compute the recovery and
// temporary paths before calling place_verified_copy.
const QDateTime STAMP(QDate(2026, 3, 4), QTime(5, 6, 7));
const QUuid ID = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));

using test_support::entries;
using test_support::read_file;
using test_support::write_file;

// A temporary folder whose move fails: the earlier database with its log,
// a store to copy from, and the names the move uses.
struct FailingMove {
    // Members are initialised in declaration order, so both folders exist before source,
    // destination, temporary and recovery are built from their paths.
    QTemporaryDir source_folder;
    QTemporaryDir target_folder;
    NoteRepository source{source_folder.filePath("notes.db")};
    QString destination = target_folder.filePath("scrivelark.db");
    // These match the names place_verified_copy derives from the same ID and STAMP, so fault hooks
    // can compare paths exactly.
    QString temporary = datafolder::temporary_copy_path(target_folder.path(), ID);
    QString recovery = datafolder::recovery_path(target_folder.path(), STAMP);

    // The source gets one note, which failure_rolls_back later reads back as note 1. The
    // destination holds plain text rather than a real database, so byte comparisons show it came
    // back untouched.
    FailingMove()
    {
        source.create("Note");
        write_file(destination, "earlier database");
        write_file(destination + "-wal", "earlier log");
    }
    // The callback captures this, so the FailingMove must outlive every call of the returned
    // function.
    datafolder::CopyStore copy()
    {
        return [this](const QString &path) { source.backup_to(path); };
    }
    // Fails; the message is returned.
    QString run(const datafolder::CopyStore &copy, const datafolder::OpenStore &open)
    {
        try {
            datafolder::place_verified_copy(destination, copy, open, STAMP, ID);
        } catch (const ScrivelarkError &error) {
            return error.message();
        } catch (...) {
            return QStringLiteral("(a failure without a message)");
        }
        return QString();
    }
};

} // namespace

// QtTest calls this after every test function; the empty hook lets later tests run real file
// operations.
void TestDataFolder::cleanup()
{
    fileops::set_fault_hook({});
}

// The id appears as 32 hex digits with no braces or dashes in a dot-prefixed name, and the stamp
// as date and time joined by an underscore.
void TestDataFolder::names()
{
    QCOMPARE(datafolder::temporary_copy_path("/data", ID),
             QString("/data/.scrivelark-transfer-0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d.db"));
    QCOMPARE(datafolder::recovery_path("/data", STAMP),
             QString("/data/scrivelark-before-relocation-2026-03-04_05-06-07.db"));
}

void TestDataFolder::places_copy_data()
{
    // Files lying at the destination before the move.
    QTest::addColumn<QStringList>("present");
    QTest::newRow("empty folder") << QStringList{};
    // An empty suffix stands for the database file itself.
    QTest::newRow("database only") << QStringList{""};
    QTest::newRow("database and log") << QStringList{"", "-wal"};
    QTest::newRow("database and both companions") << QStringList{"", "-wal", "-shm"};
    // A log without its database would be replayed into the new file.
    QTest::newRow("stray log") << QStringList{"-wal"};
    QTest::newRow("stray companions") << QStringList{"-wal", "-shm"};
}

void TestDataFolder::places_copy()
{
    QFETCH(QStringList, present);
    QTemporaryDir source_folder;
    QTemporaryDir target_folder;
    NoteRepository source(source_folder.filePath("notes.db"));
    const Note note = source.create("Kept across the move");
    // The body is set by update, so reading it after the move shows that the copy carries data
    // written after the note was created.
    source.update(note.id(), note.title(), "a, b", "body text");

    const QString destination = target_folder.filePath("scrivelark.db");
    // Each seed file holds "earlier " plus its suffix, so each recovery file can be matched to the
    // file it came from.
    for (const QString &suffix : present)
        write_file(destination + suffix, "earlier " + suffix.toUtf8());

    // The copy callback writes a backup into whatever temporary path it is given, and the opener
    // opens the placed file.
    auto opened = datafolder::place_verified_copy(
        destination, [&](const QString &temporary) { source.backup_to(temporary); },
        [](const QString &path) { return std::make_unique<NoteRepository>(path); }, STAMP, ID);

    QVERIFY(opened);
    QCOMPARE(opened->path(), destination);
    QCOMPARE(opened->get(note.id()).body(), QString("body text"));
    opened->close();

    // Every seeded file must reappear under the recovery name with unchanged content, and nothing
    // else may remain. For the "stray log" row the expected list is scrivelark.db plus the
    // recovery name with -wal only, because no database file existed to put aside.
    const QString recovery = datafolder::recovery_path(target_folder.path(), STAMP);
    QStringList expected{"scrivelark.db"};
    for (const QString &suffix : present) {
        QCOMPARE(read_file(recovery + suffix), "earlier " + suffix.toUtf8());
        expected << QFileInfo(recovery).fileName() + suffix;
    }
    // Sorted so the comparison does not depend on the order in which names were added.
    expected.sort();
    QCOMPARE(entries(target_folder.path()), expected);
}

void TestDataFolder::failure_rolls_back_data()
{
    // The copy, journal, open and record rows fail through the callbacks below; the aside,
    // aside-wal, place and flush rows fail through the fault hook.
    QTest::addColumn<QString>("failing");
    QTest::newRow("copy fails its check") << "copy";
    QTest::newRow("copy fails leaving a journal") << "journal";
    QTest::newRow("database cannot be put aside") << "aside";
    QTest::newRow("its log cannot be put aside") << "aside-wal";
    QTest::newRow("copy cannot take the name") << "place";
    QTest::newRow("folder cannot be flushed") << "flush";
    QTest::newRow("new store cannot be opened") << "open";
    QTest::newRow("new location cannot be recorded") << "record";
}

void TestDataFolder::failure_rolls_back()
{
    QFETCH(QString, failing);
    FailingMove move;
    const QString &destination = move.destination;
    const QString &temporary = move.temporary;

    // Returning an errno value makes the matched operation fail, and 0 lets it run. Renaming the
    // destination or its log fails the put-aside step, renaming the temporary file fails placing
    // the copy, and every folder sync fails for flush, including syncs made while undoing.
    fileops::set_fault_hook([&](fileops::Operation operation, const QString &path) {
        using fileops::Operation;
        const bool rename = operation == Operation::Rename;
        if ((failing == "aside" && rename && path == destination) ||
            (failing == "aside-wal" && rename && path == destination + "-wal") ||
            (failing == "place" && rename && path == temporary) ||
            (failing == "flush" && operation == Operation::SyncFolder))
            return EACCES;
        return 0;
    });
    // The backup is written before any throw, so a real temporary file exists that the roll-back
    // must remove; the journal row also leaves a companion beside it.
    const auto copy = [&](const QString &path) {
        move.source.backup_to(path);
        if (failing == "copy")
            throw DatabaseError("Backup integrity check failed: page 3 is never used");
        if (failing == "journal") {
            write_file(path + "-journal", "half-written journal");
            throw DatabaseError("disk I/O error");
        }
    };
    // Open never succeeds. Rows that fail at an earlier step never reach it, and all others fail
    // here.
    const auto open = [&](const QString &path) -> std::unique_ptr<NoteRepository> {
        if (failing == "record") {
            // Opened, then the location cannot be stored: the store is closed
            // again before the failure is reported.
            NoteRepository(path).close();
            throw FileSystemError("The new location could not be stored");
        }
        throw DatabaseError("file is not a database");
    };
    const QString message = move.run(copy, open);
    QVERIFY(!message.isEmpty());
    // A message that starts with the first error shows that the original failure leads the report.
    // The flush row expects the folder text exactly once, even though the sync made while undoing
    // fails too.
    if (failing == "copy")
        QVERIFY(message.startsWith("Backup integrity"));
    else if (failing == "open")
        QVERIFY(message.startsWith("file is not"));
    else if (failing == "flush")
        QCOMPARE(message.count("Could not write the folder"), 1);
    // Every line is said once, also when undoing fails the way the move did.
    const QStringList lines = message.split(u'\n');
    // A set as large as the list means no line is repeated.
    QCOMPARE(QSet<QString>(lines.begin(), lines.end()).size(), lines.size());

    // The folder is as it was: no copy, no temporary file, no recovery name.
    QCOMPARE(entries(move.target_folder.path()),
             QStringList({"scrivelark.db", "scrivelark.db-wal"}));
    QCOMPARE(read_file(destination), QByteArray("earlier database"));
    QCOMPARE(read_file(destination + "-wal"), QByteArray("earlier log"));
    // The source store must still be readable after the failed move.
    QVERIFY(move.source.get(1).title() == "Note");
}

// The recovery name for STAMP is already taken, so the move must throw FileSystemError rather than
// overwrite it. Two entries afterwards means the temporary copy was removed as well.
void TestDataFolder::earlier_recovery_copy_is_kept()
{
    QTemporaryDir source_folder;
    QTemporaryDir target_folder;
    NoteRepository source(source_folder.filePath("notes.db"));
    const QString destination = target_folder.filePath("scrivelark.db");
    const QString recovery = datafolder::recovery_path(target_folder.path(), STAMP);
    write_file(destination, "earlier database");
    write_file(recovery, "older recovery copy");

    QVERIFY_THROWS_EXCEPTION(
        FileSystemError,
        datafolder::place_verified_copy(
            destination, [&](const QString &temporary) { source.backup_to(temporary); },
            [](const QString &path) { return std::make_unique<NoteRepository>(path); }, STAMP, ID));
    QCOMPARE(read_file(destination), QByteArray("earlier database"));
    QCOMPARE(read_file(recovery), QByteArray("older recovery copy"));
    QCOMPARE(entries(target_folder.path()).size(), 2);
}

void TestDataFolder::leftovers_of_an_interrupted_move_are_removed()
{
    QTemporaryDir source_folder;
    QTemporaryDir target_folder;
    NoteRepository source(source_folder.filePath("notes.db"));
    const QDir target(target_folder.path());
    // The 32-character id differs from ID, so these files are left from another run and not the
    // current temporary name.
    const QString crashed = ".scrivelark-transfer-" + QString(32, QLatin1Char('7')) + ".db";
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        write_file(target.filePath(crashed + QLatin1String(suffix)), "left by a crash");
    // Names that only look alike belong to someone else.
    write_file(target.filePath(".scrivelark-transfer-notes.db"), "not ours");
    write_file(target.filePath("scrivelark-before-relocation-2020-01-01_00-00-00.db"), "kept");

    // The files left by that crash, with every suffix, must be gone afterwards. The transfer-like
    // name without a 32-character id and the older recovery copy must stay.
    auto opened = datafolder::place_verified_copy(
        target.filePath("scrivelark.db"),
        [&](const QString &temporary) { source.backup_to(temporary); },
        [](const QString &path) { return std::make_unique<NoteRepository>(path); }, STAMP, ID);
    opened->close();
    QCOMPARE(entries(target.path()),
             QStringList({".scrivelark-transfer-notes.db",
                          "scrivelark-before-relocation-2020-01-01_00-00-00.db", "scrivelark.db"}));
}

// The copy's log cannot be removed after a failed step: the earlier database
// must not come back beside it, or SQLite would replay the copy's log into it.
void TestDataFolder::undeletable_log_never_pairs_with_another_database()
{
    FailingMove move;
    // Only removal of the destination log is blocked. The open callback writes that log beside the
    // placed copy and then fails, so the roll-back cannot clear it.
    fileops::set_fault_hook([&](fileops::Operation operation, const QString &path) {
        return operation == fileops::Operation::Remove && path == move.destination + "-wal" ? EACCES
                                                                                            : 0;
    });
    const QString message =
        move.run(move.copy(), [&](const QString &path) -> std::unique_ptr<NoteRepository> {
            write_file(path + "-wal", "the copy's log");
            throw DatabaseError("disk I/O error");
        });
    // Each database keeps its own log.
    QCOMPARE(read_file(move.destination + "-wal"), QByteArray("the copy's log"));
    // The destination still holds the copy, whose SQLite header proves it is a real database, and
    // the earlier pair stays whole under the recovery name.
    QVERIFY(read_file(move.destination).startsWith("SQLite format 3"));
    QCOMPARE(read_file(move.recovery), QByteArray("earlier database"));
    QCOMPARE(read_file(move.recovery + "-wal"), QByteArray("earlier log"));
    QVERIFY(message.startsWith("disk I/O error"));
    // The message names the recovery path in native separators, so the user can find the earlier
    // database.
    QVERIFY2(message.contains(QDir::toNativeSeparators(move.recovery)), qPrintable(message));
}

void TestDataFolder::group_that_cannot_come_back_stays_whole()
{
    FailingMove move;
    // The log cannot get its old name back; the database must then stay
    // beside it under the recovery name.
    fileops::set_fault_hook([&](fileops::Operation operation, const QString &path) {
        // Renaming the recovery log back is refused, so the earlier pair stays together under the
        // recovery name.
        return operation == fileops::Operation::Rename && path == move.recovery + "-wal" ? EACCES
                                                                                         : 0;
    });
    const QString message =
        move.run(move.copy(), [&](const QString &) -> std::unique_ptr<NoteRepository> {
            throw DatabaseError("file is not a database");
        });
    QVERIFY2(message.contains(QDir::toNativeSeparators(move.recovery)), qPrintable(message));
    QCOMPARE(read_file(move.recovery), QByteArray("earlier database"));
    QCOMPARE(read_file(move.recovery + "-wal"), QByteArray("earlier log"));
    // Only the recovery pair remains: the copy and the destination name are both gone.
    QCOMPARE(entries(move.target_folder.path()),
             QStringList({QFileInfo(move.recovery).fileName(),
                          QFileInfo(move.recovery).fileName() + "-wal"}));
}

// A failure of an unknown kind still reports what the roll-back could not
// put back, so the user learns where the earlier database is.
void TestDataFolder::unexpected_failure_keeps_the_roll_back_report()
{
    FailingMove move;
    fileops::set_fault_hook([&](fileops::Operation operation, const QString &path) {
        return operation == fileops::Operation::Rename && path == move.recovery + "-wal" ? EACCES
                                                                                         : 0;
    });
    // Throwing an int is not a ScrivelarkError. A message starting "Unexpected failure" therefore
    // shows that place_verified_copy rethrows it as a ScrivelarkError with a message; otherwise
    // run would return its fallback text.
    const QString message = move.run(
        move.copy(), [&](const QString &) -> std::unique_ptr<NoteRepository> { throw 42; });
    QVERIFY2(message.startsWith("Unexpected failure"), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(move.recovery)), qPrintable(message));
    QCOMPARE(read_file(move.recovery), QByteArray("earlier database"));
    QCOMPARE(read_file(move.recovery + "-wal"), QByteArray("earlier log"));
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
