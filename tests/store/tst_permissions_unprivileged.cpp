// The store and the export where the operating system refuses access: run as
// an ordinary user (see tests/support/run-unprivileged), since root ignores
// file permissions.

#include "common/errors.h"
#include "store/database.h"
#include "store/exporter.h"
#include "support/store_fixture.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using test_support::ReadOnly;

// Builds a note with a fixed body and fixed time stamps, so the export and backup tests need no
// database.
Note sample(qint64 id, const QString &title)
{
    return Note(id, title, QString(), QStringLiteral("body"),
                QStringLiteral("2024-05-01T10:00:00+00:00"),
                QStringLiteral("2024-05-01T10:00:00+00:00"), 0, 0);
}

} // namespace

class TestPermissionsUnprivileged : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test_support::announce_user(); }
    // Clears the backup hook after each test, so a hook that locks a folder cannot run in a later
    // test.
    void cleanup() { set_backup_file_hook({}); }

    void new_database_in_read_only_folder_fails()
    {
        SKIP_IF_ROOT();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(folder));
        // ReadOnly keeps the path locked while the object lives. Destroying it, as the reset
        // further below does, lifts the lock.
        ReadOnly locked(folder);
        const QString path = folder + QStringLiteral("/notes.db");
        // A store that must create its file in the locked folder throws, and nothing is left at
        // the path.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, NoteRepository{path});
        QVERIFY(!QFile::exists(path));
    }

    void read_only_database_file_data()
    {
        QTest::addColumn<bool>("folder_read_only");
        QTest::addColumn<bool>("opens");
        QTest::newRow("in a writable folder") << false << true;
        // SQLite reads a WAL file only beside its "-shm", which cannot be made there.
        QTest::newRow("in a read-only folder") << true << false;
    }

    // The file opens for reading where SQLite can; every write fails with
    // SQLite's own words, and the file keeps what it held.
    void read_only_database_file()
    {
        SKIP_IF_ROOT();
        QFETCH(bool, folder_read_only);
        QFETCH(bool, opens);
        StoreFixture fx;
        // The store goes in a subfolder so that folder can be locked apart from the fixture's
        // directory.
        QVERIFY(QDir(fx.dir.path()).mkdir(QStringLiteral("data")));
        const QString file = fx.file(QStringLiteral("data/notes.db"));
        qint64 id = 0;
        {
            // The store is written and closed before any lock, so the file holds one known row.
            auto repo = fx.open(QStringLiteral("data/notes.db"));
            id = repo->update(repo->create(QStringLiteral("Kept")).id(), QStringLiteral("Kept"),
                              QString(), QStringLiteral("stored"))
                     .id();
        }
        ReadOnly file_locked(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        std::optional<ReadOnly> folder_locked;
        // The folder is locked only for the row that expects opening to fail.
        if (folder_read_only)
            folder_locked.emplace(fx.file(QStringLiteral("data")));

        // SQLite's message for a write to a read-only database, passed on unchanged.
        const QString refused = QStringLiteral("attempt to write a readonly database");
        if (opens) {
            auto repo = fx.open(QStringLiteral("data/notes.db"));
            QCOMPARE(repo->get(id).body(), QStringLiteral("stored"));
            QCOMPARE(repo->list().size(), 1);
            try {
                repo->update(id, QStringLiteral("Kept"), QString(), QStringLiteral("changed"));
                QFAIL("update succeeded");
            } catch (const DatabaseError &error) {
                QCOMPARE(error.message(), refused);
            }
            // Creating, pinning and deleting are refused the same way.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->create());
            QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->set_pinned(id, true));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, repo->delete_note(id));
            // A refused write leaves no transaction behind: reading goes on.
            QCOMPARE(repo->get(id).body(), QStringLiteral("stored"));
        } else {
            try {
                // Here opening the store already fails, with the same message.
                fx.open(QStringLiteral("data/notes.db"));
                QFAIL("the store opened");
            } catch (const DatabaseError &error) {
                QCOMPARE(error.message(), refused);
            }
        }
        // The folder lock is lifted before the raw read, which must still find the body written
        // before the locks.
        folder_locked.reset();
        QCOMPARE(raw_column(file, QStringLiteral("SELECT body FROM notes")),
                 QStringList{QStringLiteral("stored")});
    }

    void read_only_folder_is_read_data()
    {
        QTest::addColumn<bool>("log_left");
        QTest::newRow("library closed") << false;
        QTest::newRow("log left by a crash") << true;
    }

    // Opened for reading only, without anything made in the folder; a log
    // left beside the file is read, not lost.
    void read_only_folder_is_read()
    {
        SKIP_IF_ROOT();
        QFETCH(bool, log_left);
        StoreFixture fx;
        QVERIFY(QDir(fx.dir.path()).mkdir(QStringLiteral("data")));
        const QString file = fx.file(QStringLiteral("data/notes.db"));
        qint64 id = 0;
        {
            // The store is written under another name so its files can be copied into data as a
            // crash would leave them.
            auto repo = fx.open(QStringLiteral("live.db"));
            id = repo->create(QStringLiteral("Kept")).id();
            repo->update(id, QStringLiteral("Kept"), QString(), QStringLiteral("stored"));
            // What a crash leaves: the file with its log and the log's index.
            for (const QString &suffix :
                 {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                // The main file is always copied, but the -wal and -shm files only for the crash
                // row.
                if (log_left || suffix.isEmpty())
                    QVERIFY(
                        QFile::copy(fx.file(QStringLiteral("live.db")) + suffix, file + suffix));
            }
            if (!log_left) {
                // A copy made while the store is open can lack writes still held in its log.
                // Closing moves them into the main file, which is then copied again.
                repo->close();
                QFile::remove(file);
                QVERIFY(QFile::copy(fx.file(QStringLiteral("live.db")), file));
            }
        }
        ReadOnly locked(fx.file(QStringLiteral("data")));
        // Every file, hidden ones too, is listed before the open, so any file the read-only open
        // makes or removes shows up below.
        const QStringList before =
            QDir(fx.file(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden);
        {
            // Access::ReadOnly opens the file for reading only: read_only() reports it, and the
            // update below throws.
            NoteRepository repo(file, NoteRepository::Access::ReadOnly);
            QVERIFY(repo.read_only());
            QCOMPARE(repo.get(id).body(), QStringLiteral("stored"));
            QCOMPARE(repo.list(QStringLiteral("stored")).size(), 1);
            QVERIFY_THROWS_EXCEPTION(DatabaseError, repo.update(id, QStringLiteral("Kept"),
                                                                QString(), QStringLiteral("x")));
        }
        // After the repository is closed, the folder holds exactly the files it held before.
        QCOMPARE(QDir(fx.file(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
                 before);
    }

    void export_into_read_only_folder()
    {
        SKIP_IF_ROOT();
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(folder));
        ReadOnly locked(folder);

        const QString target = folder + QStringLiteral("/plan.md");
        try {
            export_note(sample(1, QStringLiteral("Plan")), target);
            QFAIL("export succeeded");
        } catch (const FileSystemError &error) {
            // The message ends with a colon and the target path.
            QVERIFY2(error.message().endsWith(QStringLiteral(": ") + target),
                     qPrintable(error.message()));
        }
        // Also a new folder below it, a Markdown backup and a database copy.
        QVERIFY_THROWS_EXCEPTION(FileSystemError,
                                 export_note(sample(1, QStringLiteral("Plan")),
                                             folder + QStringLiteral("/sub/plan.md")));
        // A Markdown backup into the locked folder fails as well.
        QVERIFY_THROWS_EXCEPTION(FileSystemError,
                                 backup_markdown({sample(1, QStringLiteral("Plan"))}, folder));
        StoreFixture fx;
        auto repo = fx.open();
        // Copying the database into the locked folder throws DatabaseError, while a copy into a
        // subfolder that cannot be made throws FileSystemError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 repo->backup_to(folder + QStringLiteral("/copy.db")));
        QVERIFY_THROWS_EXCEPTION(FileSystemError,
                                 repo->backup_to(folder + QStringLiteral("/sub/copy.db")));
        // After every failure the locked folder is still empty.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    // The file is replaced through a new file beside it: when the folder takes
    // no new file, the earlier export stays whole.
    void failed_export_keeps_the_older_file()
    {
        SKIP_IF_ROOT();
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("plan.md"));
        // The note is exported before the lock, so a file exists to be replaced.
        export_note(sample(1, QStringLiteral("Plan")), target);
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        const QByteArray content = earlier.readAll();
        earlier.close();

        // Locking the folder stops the new file that the replacement writes beside the target.
        ReadOnly locked(dir.path());
        QVERIFY_THROWS_EXCEPTION(FileSystemError,
                                 export_note(sample(1, QStringLiteral("Changed")), target));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), content);
        // No temporary file is left beside the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("plan.md")});
    }

    void backup_folder_turns_read_only_half_way()
    {
        SKIP_IF_ROOT();
        QTemporaryDir dir;
        std::optional<ReadOnly> locked;
        // The hook gets each backup file's path. Its first call locks that file's folder, so files
        // after the first cannot be made.
        set_backup_file_hook([&locked](const QString &path) {
            if (!locked)
                locked.emplace(QFileInfo(path).path());
        });
        const QList<Note> notes = {sample(1, QStringLiteral("One")),
                                   sample(2, QStringLiteral("Two")),
                                   sample(3, QStringLiteral("Three"))};
        QVERIFY_THROWS_EXCEPTION(FileSystemError, backup_markdown(notes, dir.path()));
        QVERIFY(locked);
        const QStringList folders = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The backup made exactly one folder below the target.
        QCOMPARE(folders.size(), 1);
        // The file written before the failure stays, whole; nothing half-written beside it.
        const QDir backup(dir.filePath(folders.first()));
        // Only the first note's file remains, named with its id padded to six digits, then the
        // title.
        QCOMPARE(backup.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("000001 - One.md")});
    }
};

// Runs the tests under a Qt application object that has no GUI.
QTEST_GUILESS_MAIN(TestPermissionsUnprivileged)
#include "tst_permissions_unprivileged.moc"
