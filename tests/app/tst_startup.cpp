/*
 * Checks start-up steps against a temporary folder. These steps are moving a database from its
 * legacy name to the current one along with its -wal, -shm and -journal companions, putting things
 * back when a rename fails, choosing between a configured and a default database path, and
 * creating a data folder with its parents. Each file the tests write holds its own name, so
 * folder_state can show where every file ended up and where it came from. The fault test injects
 * rename errors through fileops::set_fault_hook and clears the hook before its checks.
 */
#include "app/startup.h"
#include "common/errors.h"
#include "common/fileops.h"
#include "common/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each slot with a _data partner runs once per row the partner adds, and QFETCH reads that row's
// columns.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void legacy_move_data();
    void legacy_move();
    void failed_legacy_move_puts_back_data();
    void failed_legacy_move_puts_back();
    void configured_path_data();
    void configured_path();
    void data_folder_created_with_parents();
};

namespace {

// Each file holds its own original name, so the test sees what moved where.
void write_files(const QDir &dir, const QStringList &names)
{
    for (const QString &name : names) {
        // A name with a subfolder, such as "other/notes.db", is written into that folder, which
        // must already exist, as configured_path makes it first.
        QFile file(dir.filePath(name));
        // QVERIFY in a void helper returns from the helper only; the failure is recorded and the
        // calling test then stops at its next check.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
    }
}

QStringList folder_state(const QDir &dir)
{
    QStringList state;
    // Lists files only, hidden ones included, sorted by name, so every expected list in the data
    // rows is in name order: the -shm entry before the -wal entry, the -journal entry before its
    // .stray.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile file(dir.filePath(name));
        // A file that cannot be read empties the whole state, which then differs from any
        // non-empty expectation.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // An entry "new=old" means the file now named new began as the file named old.
        state << name + QLatin1Char('=') + QString::fromUtf8(file.readAll());
    }
    return state;
}

} // namespace

void TestStartup::legacy_move_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("moved");

    // An empty folder has nothing to move, so the call returns false and the folder stays empty.
    QTest::newRow("clean folder") << QStringList{} << QStringList{} << false;
    // The companions move with the database and take the current stem; a -shm that was never there
    // is not created.
    QTest::newRow("legacy with wal, no shm")
        << QStringList{"scrivelark.sqlite3", "scrivelark.sqlite3-wal"}
        << QStringList{"scrivelark.db=scrivelark.sqlite3",
                       "scrivelark.db-wal=scrivelark.sqlite3-wal"}
        << true;
    QTest::newRow("legacy with both companions")
        << QStringList{"scrivelark.sqlite3", "scrivelark.sqlite3-wal", "scrivelark.sqlite3-shm"}
        << QStringList{"scrivelark.db=scrivelark.sqlite3",
                       "scrivelark.db-shm=scrivelark.sqlite3-shm",
                       "scrivelark.db-wal=scrivelark.sqlite3-wal"}
        << true;
    // A journal belongs to its database: moved with it, and a stray one of
    // the current name is kept aside like the logs.
    QTest::newRow("legacy journal moves with its database")
        << QStringList{"scrivelark.sqlite3", "scrivelark.sqlite3-journal", "scrivelark.db-journal"}
        << QStringList{"scrivelark.db=scrivelark.sqlite3",
                       "scrivelark.db-journal=scrivelark.sqlite3-journal",
                       "scrivelark.db-journal.stray=scrivelark.db-journal"}
        << true;
    // If a database of the current name already exists, the legacy one is left untouched with all
    // its companions, and the call returns false.
    QTest::newRow("both databases: nothing moves")
        << QStringList{"scrivelark.sqlite3", "scrivelark.sqlite3-wal", "scrivelark.db"}
        << QStringList{"scrivelark.db=scrivelark.db", "scrivelark.sqlite3=scrivelark.sqlite3",
                       "scrivelark.sqlite3-wal=scrivelark.sqlite3-wal"}
        << false;
    // Companions whose legacy database is absent are not moved.
    QTest::newRow("legacy companions without legacy database")
        << QStringList{"scrivelark.sqlite3-wal", "scrivelark.sqlite3-shm"}
        << QStringList{"scrivelark.sqlite3-shm=scrivelark.sqlite3-shm",
                       "scrivelark.sqlite3-wal=scrivelark.sqlite3-wal"}
        << false;
    // A log left by another database must neither be replayed into the moved
    // file nor destroyed: it is kept aside under a name SQLite ignores.
    QTest::newRow("stray wal replaced by legacy wal is kept aside")
        << QStringList{"scrivelark.sqlite3", "scrivelark.sqlite3-wal", "scrivelark.db-wal"}
        << QStringList{"scrivelark.db=scrivelark.sqlite3",
                       "scrivelark.db-wal=scrivelark.sqlite3-wal",
                       "scrivelark.db-wal.stray=scrivelark.db-wal"}
        << true;
    // Logs of the current name are set aside even when the legacy database has no log to replace
    // them.
    QTest::newRow("stray companions never pair with the moved database")
        << QStringList{"scrivelark.sqlite3", "scrivelark.db-wal", "scrivelark.db-shm"}
        << QStringList{"scrivelark.db=scrivelark.sqlite3",
                       "scrivelark.db-shm.stray=scrivelark.db-shm",
                       "scrivelark.db-wal.stray=scrivelark.db-wal"}
        << true;
    // When the .stray name is taken, the newly set-aside file becomes .stray-2, and the earlier
    // file is not overwritten.
    QTest::newRow("an earlier stray keeps its name")
        << QStringList{"scrivelark.sqlite3", "scrivelark.db-wal", "scrivelark.db-wal.stray"}
        << QStringList{"scrivelark.db=scrivelark.sqlite3",
                       "scrivelark.db-wal.stray=scrivelark.db-wal.stray",
                       "scrivelark.db-wal.stray-2=scrivelark.db-wal"}
        << true;
}

void TestStartup::legacy_move()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, moved);
    QTemporaryDir temp;
    const QDir dir(temp.path());
    write_files(dir, before);
    // The return value says whether anything moved, and it takes the folder path, not the path of
    // a database.
    QCOMPARE(move_legacy_database(temp.path()), moved);
    QCOMPARE(folder_state(dir), after);
}

// Row one: the log's rename fails and the database goes back to its old name. Row two: that
// renaming back fails as well.
void TestStartup::failed_legacy_move_puts_back_data()
{
    QTest::addColumn<bool>("undo_fails");
    QTest::newRow("log cannot be moved") << false;
    QTest::newRow("and the database cannot come back") << true;
}

void TestStartup::failed_legacy_move_puts_back()
{
    QFETCH(bool, undo_fails);
    QTemporaryDir temp;
    const QDir dir(temp.path());
    const QStringList before{"scrivelark.sqlite3", "scrivelark.sqlite3-wal"};
    write_files(dir, before);
    const QString legacy_log = dir.filePath("scrivelark.sqlite3-wal");
    const QString moved_database = dir.filePath("scrivelark.db");
    // The hook is asked before each file operation and returns an errno value to fail it, or 0 to
    // let it run. Here it fails with EIO any rename given the legacy log's path, and, in row two,
    // any rename given the moved database's path.
    fileops::set_fault_hook([&](fileops::Operation operation, const QString &path) {
        const bool rename = operation == fileops::Operation::Rename;
        return rename && (path == legacy_log || (undo_fails && path == moved_database)) ? EIO : 0;
    });
    QString message;
    // A FileSystemError is expected; if none is thrown, message stays empty and the contains check
    // below fails.
    try {
        move_legacy_database(temp.path());
    } catch (const FileSystemError &error) {
        message = error.message();
    }
    // Cleared before any check, so a failing QVERIFY cannot leave the hook set for later tests.
    fileops::set_fault_hook({});
    QVERIFY(message.contains(legacy_log));
    if (undo_fails) {
        // Said, so the user can find the file.
        QVERIFY2(message.contains(moved_database + "."), qPrintable(message));
        // The database keeps its new name and the log keeps its old one: the folder stays half
        // moved, and the message names where the database is.
        QCOMPARE(folder_state(dir), QStringList({"scrivelark.db=scrivelark.sqlite3",
                                                 "scrivelark.sqlite3-wal=scrivelark.sqlite3-wal"}));
    } else {
        // With the undo working, the folder is exactly as it was before the move.
        QCOMPARE(folder_state(dir), QStringList({"scrivelark.sqlite3=scrivelark.sqlite3",
                                                 "scrivelark.sqlite3-wal=scrivelark.sqlite3-wal"}));
    }
}

void TestStartup::configured_path_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<bool>("use_configured");
    QTest::addColumn<bool>("reported_missing");
    // Unset means the default path, with nothing reported missing.
    QTest::newRow("unset") << "" << false << false;
    QTest::newRow("existing file") << "other/notes.db" << true << false;
    // A configured path that is absent, or that is a folder, falls back to the default, and the
    // configured path is reported as missing.
    QTest::newRow("missing file") << "other/gone.db" << false << true;
    QTest::newRow("folder") << "other" << false << true;
}

void TestStartup::configured_path()
{
    QFETCH(QString, configured);
    QFETCH(bool, use_configured);
    QFETCH(bool, reported_missing);
    QTemporaryDir temp;
    const QDir dir(temp.path());
    QVERIFY(dir.mkdir("other"));
    write_files(dir, {"other/notes.db"});
    const QString default_path = dir.filePath("scrivelark.db");
    // An empty configured value stays a null QString rather than becoming the temporary folder's
    // own path.
    const QString path = configured.isEmpty() ? QString() : dir.filePath(configured);
    const DatabaseChoice choice = choose_database(default_path, path);
    QCOMPARE(choice.path, use_configured ? path : default_path);
    QCOMPARE(choice.missing, reported_missing ? path : QString());
}

void TestStartup::data_folder_created_with_parents()
{
    QTemporaryDir temp;
    const QString folder = temp.filePath("a/b/c");
    // Three levels that do not exist yet are made in one call.
    make_folders(folder);
    QVERIFY(QFileInfo(folder).isDir());
    // A second call on the existing folder must not throw.
    make_folders(folder);
    write_files(QDir(temp.path()), {"file"});
    // A regular file in the path cannot hold a subfolder, so the call throws FileSystemError.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, make_folders(temp.filePath("file/sub")));
}

// No QApplication is made, since these tests use no widgets and no event loop.
QTEST_APPLESS_MAIN(TestStartup)
#include "tst_startup.moc"
