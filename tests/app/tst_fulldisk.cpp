// The store and the window on a disk that fills up: a small tmpfs, mounted
// where the system allows it (root can), filled to the last byte. Where
// mounting is refused, the whole test is skipped and says why.

#include "app/mainwindow.h"
#include "common/errors.h"
#include "editing/editor.h"
#include "support/integrity.h"
#include "support/oldsearchindex.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Before main, while the process has a single thread: a mount namespace of
// its own, so that a mount left behind by a crash goes with the process.
const bool PRIVATE_MOUNTS = [] {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

constexpr const char *DISK_FULL = "database or disk is full";

// A body of a few kilobytes: more than a write-ahead log with nothing in it holds.
QString long_body(const QString &word)
{
    QString body;
    for (int line = 0; line < 100; ++line)
        body += QStringLiteral("%1 %2 of a note that will not fit on a full disk\n")
                    .arg(word)
                    .arg(line);
    return body;
}

} // namespace

class TestFullDisk : public WindowTest {
    Q_OBJECT
private slots:
    void store_on_full_disk();
    void window_on_full_disk();
    void search_index_upgrade_on_full_disk();
    void opening_on_full_disk();

private:
    void prepare_test_case() override;
    void prepare_test() override;
    void finish_test() override;
    bool mount_disk();
    // Fills the disk with one file, to the last byte it takes.
    void fill_disk();
    void free_disk() { QVERIFY(QFile::remove(_mount.filePath("filler"))); }

    QTemporaryDir _mount;
    bool _mounted = false;
};

void TestFullDisk::prepare_test_case()
{
    QVERIFY(_mount.isValid());
    if (!mount_disk()) {
        const QByteArray reason = QByteArray("mounting a small tmpfs is refused here (") +
                                  std::strerror(errno) +
                                  "): the full-disk checks need root or CAP_SYS_ADMIN";
        QSKIP(reason.constData());
    }
    QCOMPARE(umount2(QFile::encodeName(_mount.path()).constData(), MNT_DETACH), 0);
    qInfo("a 2 MB tmpfs is mounted for each check (private mount namespace: %s)",
          PRIVATE_MOUNTS ? "yes" : "no");
}

void TestFullDisk::prepare_test()
{
    QVERIFY(mount_disk());
    _mounted = true;
    _db_path = _mount.filePath("notes.db");
}

void TestFullDisk::finish_test()
{
    if (_mounted)
        QCOMPARE(umount2(QFile::encodeName(_mount.path()).constData(), MNT_DETACH), 0);
    _mounted = false;
}

bool TestFullDisk::mount_disk()
{
    return mount("scrivelark-full-disk", QFile::encodeName(_mount.path()).constData(), "tmpfs",
                 MS_NOSUID | MS_NODEV, "size=2m,mode=0700") == 0;
}

void TestFullDisk::fill_disk()
{
    const int fd = ::open(QFile::encodeName(_mount.filePath("filler")).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    const QByteArray block(64 * 1024, 'x');
    qsizetype size = block.size();
    int error = 0;
    while (size > 0) {
        const ssize_t written = ::write(fd, block.constData(), size_t(size));
        if (written < 0) {
            error = errno;
            size /= 2;
        }
    }
    ::close(fd);
    QCOMPARE(error, ENOSPC);
}

void TestFullDisk::store_on_full_disk()
{
    qint64 id = 0;
    {
        NoteRepository repo(_db_path);
        id = repo.update(repo.create("Kept").id(), "Kept", "", "before the disk filled").id();
        fill_disk();
        try {
            repo.update(id, "Kept", "", long_body("store"));
            QFAIL("update succeeded on a full disk");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.message(), QString(DISK_FULL));
        }
        QVERIFY(sqlite3_get_autocommit(repo.connection()));
        QCOMPARE(repo.get(id).body(), "before the disk filled");

        free_disk();
        QCOMPARE(repo.update(id, "Kept", "", long_body("store")).body(), long_body("store"));
    }
    QCOMPARE(test_support::integrity_check(_db_path), "ok");
    NoteRepository reopened(_db_path);
    QCOMPARE(reopened.get(id).body(), long_body("store"));
}

void TestFullDisk::window_on_full_disk()
{
    qint64 id = 0;
    {
        NoteRepository store(_db_path);
        id = store.create("Open").id();
    }
    QSettings().setValue("notes/last_active_id", id);
    {
        MainWindow window(std::make_unique<NoteRepository>(_db_path));
        QCOMPARE(window.current_note_id(), id);
        fill_disk();

        // The autosave timer fires on its own; the text stays in the editor.
        const QString typed = long_body("window");
        window.body_edit()->setPlainText(typed);
        QTRY_VERIFY_WITH_TIMEOUT(
            window.status()->text().endsWith(QStringLiteral("Not saved: the disk is full")), 5000);
        QCOMPARE(window.body_edit()->toPlainText(), typed);
        QCOMPARE(window.current_note_id(), id);

        free_disk();
        window.body_edit()->setPlainText(typed + "!");
        QTRY_VERIFY_WITH_TIMEOUT(window.status()->text().endsWith("Saved") &&
                                     !window.status()->text().contains("Not saved"),
                                 5000);
        QCOMPARE(window.repository().get(id).body(), typed + "!");
    }
    QCOMPARE(test_support::integrity_check(_db_path), "ok");
    NoteRepository reopened(_db_path);
    QCOMPARE(reopened.get(id).body(), long_body("window") + "!");
}

// An upgrade of the search index that runs out of room leaves the old index,
// which still answers, and the library still opens.
void TestFullDisk::search_index_upgrade_on_full_disk()
{
    NoteRepository(_db_path).close();
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(_db_path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 39) INSERT INTO notes (title, body, created_at, updated_at) "
                          "SELECT 'Kite ' || i, 'kestrel ' || i || ' of a note', '', '' FROM n;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, test_support::OLD_SEARCH_INDEX, nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    // The window's store, open on the old index.
    const qint64 usual_limit = NoteRepository::set_full_text_upgrade_at_open_limit(0);
    NoteRepository repo(_db_path);
    NoteRepository::set_full_text_upgrade_at_open_limit(usual_limit);
    fill_disk();
    try {
        NoteRepository::upgrade_full_text_index(_db_path);
        QFAIL("the upgrade succeeded on a full disk");
    } catch (const DatabaseError &) {
        // Told as SQLite tells it: a full disk or a failed write.
    }
    // Opening tries again, and fails as quietly.
    QVERIFY(!NoteRepository(_db_path).full_text_index_ready());
    QVERIFY(!repo.full_text_index_ready());
    QCOMPARE(repo.list("k").size(), 40);
    QCOMPARE(repo.list("kestrel 3").size(), 11);
    QCOMPARE(repo.list("kite 3").size(), 11);

    free_disk();
    NoteRepository::upgrade_full_text_index(_db_path);
    QVERIFY(repo.full_text_index_ready());
    QCOMPARE(repo.list("k").size(), 40);
    QCOMPARE(repo.list("kite 3").size(), 11);
    QCOMPARE(test_support::integrity_check(_db_path), "ok");
}

// A start on a full disk fails, as it must; the reason given is the full
// disk, as a save on one says, not an unexplained I/O error.
void TestFullDisk::opening_on_full_disk()
{
    qint64 id = 0;
    {
        NoteRepository store(_db_path);
        id = store.create_with("Kept", "", "before the disk filled").id();
    }
    QVERIFY(!QFile::exists(_db_path + "-shm"));
    fill_disk();
    try {
        NoteRepository opened(_db_path);
        QFAIL("opened on a full disk");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.message(), QString(DISK_FULL));
    }
    free_disk();
    QCOMPARE(NoteRepository(_db_path).get(id).body(), "before the disk filled");
    QCOMPARE(test_support::integrity_check(_db_path), "ok");
}

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
