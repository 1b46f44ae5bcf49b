// The check for a library file replaced under an open store, on libraries
// whose saves pass the store's checkpoint size: what other programs and
// other connections do to the file in ordinary use never stops the saves,
// an overwrite is found however soon it follows a save, and once a
// replacement is found no crash can bring the store's log to the file now
// at the path.

#include "common/errors.h"
#include "store/database.h"
#include "support/files.h"
#include "support/integrity.h"
#include "support/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using test_support::integrity_check;
using test_support::read_file;

class TestReplacedCheck : public QObject {
    Q_OBJECT

private slots:
    void ordinary_life_keeps_saving_data();
    void ordinary_life_keeps_saving();
    void overwrite_right_after_a_save_data();
    void overwrite_right_after_a_save();
    void replacement_then_crash_data();
    void replacement_then_crash();
    void background_connection_shares_the_verdict_data();
    void background_connection_shares_the_verdict();
    void background_checkpoints_keep_the_log_short();
    void background_checkpoint_judges_the_file_data();
    void background_checkpoint_judges_the_file();
};

namespace {

const QString REPLACED = QStringLiteral("The database file was moved, deleted or replaced");

// Over a thousand pages of log: a save of it ends in the store's checkpoint.
QString checkpointing_body(QChar letter)
{
    return QString(3 * 1024 * 1024, letter);
}

// A closed library of `notes` notes, each body of `length` letters: two made
// with the same counts have the same size and schema and differ in text.
QString library_of(StoreFixture &fx, const QString &name, QChar letter, int notes = 20,
                   int length = 3000)
{
    {
        auto repo = fx.open(name);
        for (int i = 0; i < notes; ++i)
            repo->update(repo->create().id(), QStringLiteral("Note %1").arg(i), QString(),
                         QString(length, letter));
    }
    return fx.file(name);
}

// As `touch` does: a new time, not a byte.
bool touch(const QString &path)
{
    const struct timespec times[2] = {{std::time(nullptr) + 3600, 0},
                                      {std::time(nullptr) + 3600, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Reads the whole library through SQLite's online backup, as a backup tool does.
bool backup_read(const QString &path, const QString &copy)
{
    sqlite3 *source = nullptr;
    sqlite3 *target = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &source);
    sqlite3_open(QFile::encodeName(copy).constData(), &target);
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, "main");
    const bool done = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    sqlite3_backup_finish(backup);
    sqlite3_close(target);
    sqlite3_close(source);
    return done;
}

// What the other program does to the open library.
void act(const QString &how, StoreFixture &fx)
{
    const QString path = fx.file();
    if (how == QLatin1String("touch")) {
        QVERIFY(touch(path));
    } else if (how == QLatin1String("chmod")) {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    } else if (how == QLatin1String("backup read")) {
        const QString copy = fx.file(QStringLiteral("backup.db"));
        QFile::remove(copy);
        QVERIFY(backup_read(path, copy));
    } else if (how == QLatin1String("copied")) {
        const QString copy = fx.file(QStringLiteral("copy.db"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(path, copy));
    } else if (how == QLatin1String("commit")) {
        raw_exec(path, QStringLiteral("INSERT INTO notes (title, created_at, updated_at) "
                                      "VALUES ('Theirs', 'x', 'x')"));
    } else if (how.startsWith(QLatin1String("checkpoint "))) {
        raw_exec(path, QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(how.mid(11)));
    } else if (how == QLatin1String("vacuum")) {
        raw_exec(path, QStringLiteral("VACUUM; PRAGMA wal_checkpoint(TRUNCATE)"));
    } else {
        QFAIL("unknown action");
    }
}

// Replaces the library at the path as the row says.
void replace(const QString &how, const QString &path, const QString &other)
{
    if (how == QLatin1String("moved over")) {
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(path).constData()) == 0);
    } else if (how == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(path));
    } else if (how == QLatin1String("truncated")) {
        QVERIFY(::truncate(QFile::encodeName(path).constData(), 0) == 0);
    } else {
        // cp: the same file, opened and cut, then the other's bytes.
        const QByteArray bytes = read_file(other);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
}

bool save_fails_as_replaced(NoteRepository &repo, qint64 id, const QString &body)
{
    try {
        repo.update(id, QStringLiteral("Mine"), QString(), body);
    } catch (const DatabaseError &error) {
        return error.message() == REPLACED;
    } catch (const ScrivelarkError &error) {
        // Read from the file put there: "Note 21 does not exist".
        qWarning() << "the save read another library:" << error.message();
    }
    return false;
}

} // namespace

void TestReplacedCheck::ordinary_life_keeps_saving_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"touch", "chmod", "backup read", "commit", "checkpoint PASSIVE",
                            "checkpoint FULL", "checkpoint TRUNCATE", "vacuum"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// Before the first save, right after a save the store checkpointed, and
// between two saves of the log only: every save is stored, nothing is set
// aside, and the library closes whole.
void TestReplacedCheck::ordinary_life_keeps_saving()
{
    QFETCH(QString, how);
    StoreFixture fx;
    library_of(fx, QStringLiteral("notes.db"), u'a');
    auto repo = fx.open();
    const qint64 id = repo->create(QStringLiteral("Mine")).id();

    act(how, fx);
    QVERIFY(!repo->replaced());
    repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("first"));
    repo->update(id, QStringLiteral("Mine"), QString(), checkpointing_body(u'c'));
    act(how, fx);
    repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("second"));
    act(how, fx);
    repo->update(id, QStringLiteral("Mine"), QString(), checkpointing_body(u'd'));
    repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("last"));
    QVERIFY(!repo->replaced());
    QCOMPARE(repo->get(id).body(), QStringLiteral("last"));
    QVERIFY(QFile::exists(fx.file() + QStringLiteral("-wal")));
    repo->close();
    QCOMPARE(repo->orphaned_companions(), QStringList());
    QVERIFY(!QFile::exists(fx.file() + QStringLiteral("-wal")));
    QCOMPARE(integrity_check(fx.file()), QStringLiteral("ok"));
    QCOMPARE(raw_value(fx.file(), QStringLiteral("SELECT body FROM notes WHERE title = 'Mine'")),
             QStringLiteral("last"));
}

void TestReplacedCheck::overwrite_right_after_a_save_data()
{
    QTest::addColumn<bool>("same_size");
    QTest::addColumn<bool>("checkpointed");
    QTest::addColumn<bool>("their_commit");
    QTest::newRow("another library") << false << false << false;
    QTest::newRow("another library, after a checkpointing save") << false << true << false;
    QTest::newRow("one of the same size and schema") << true << false << false;
    // Their commit starts the log anew, which changes the log index as a
    // checkpoint does, but writes nothing into the file.
    QTest::newRow("another library, after a checkpointing save and another connection's commit")
        << false << true << true;
}

// cp over the open library, with no look at the file between the save and
// the overwrite: the next save fails, and the file put there stays whole.
void TestReplacedCheck::overwrite_right_after_a_save()
{
    QFETCH(bool, same_size);
    QFETCH(bool, checkpointed);
    QFETCH(bool, their_commit);
    StoreFixture fx;
    const QString path = library_of(fx, QStringLiteral("notes.db"), u'a');
    const QString other = same_size ? library_of(fx, QStringLiteral("other.db"), u'b')
                                    : library_of(fx, QStringLiteral("other.db"), u'b', 3, 100);
    if (same_size)
        QCOMPARE(QFileInfo(other).size(), QFileInfo(path).size());
    auto repo = fx.open();
    const qint64 id = repo->create(QStringLiteral("Mine")).id();
    repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("before"));
    if (checkpointed)
        repo->update(id, QStringLiteral("Mine"), QString(), checkpointing_body(u'c'));
    repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("saved"));
    if (their_commit)
        act(QStringLiteral("commit"), fx);

    replace(QStringLiteral("overwritten"), path, other);
    QVERIFY(save_fails_as_replaced(*repo, id, QStringLiteral("lost?")));
    QVERIFY(repo->replaced());
    // Set aside at once, not at closing.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
    QVERIFY(repo->orphaned_companions().contains(path + QStringLiteral("-wal.orphan")));
    repo->close();
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QCOMPARE(integrity_check(path), QStringLiteral("ok"));
    QCOMPARE(raw_value(path, QStringLiteral("SELECT count(*) FROM notes WHERE title = 'Mine'")),
             QStringLiteral("0"));
    QCOMPARE(raw_value(path, QStringLiteral("SELECT count(*) FROM notes WHERE body LIKE 'b%'")),
             raw_value(other, QStringLiteral("SELECT count(*) FROM notes")));
}

void TestReplacedCheck::replacement_then_crash_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("deleted") << "deleted";
    QTest::newRow("moved over") << "moved over";
    QTest::newRow("overwritten") << "overwritten";
    QTest::newRow("truncated") << "truncated";
}

// A program saves, its library is replaced, its next save fails, it writes
// its recovery copy and is killed: the copy holds the last saved text (when
// the file was moved away), and
// nothing of its log is left beside the path to be replayed at the next start.
void TestReplacedCheck::replacement_then_crash()
{
    QFETCH(QString, how);
    StoreFixture fx;
    const QString path = library_of(fx, QStringLiteral("notes.db"), u'a');
    const QString other = library_of(fx, QStringLiteral("other.db"), u'b', 3, 100);
    const QString other_copy = fx.file(QStringLiteral("other-copy.db"));
    QVERIFY(QFile::copy(other, other_copy));
    const QString copy = fx.file(QStringLiteral("recovered.db"));

    int to_child[2];
    int to_parent[2];
    QVERIFY(::pipe(to_child) == 0 && ::pipe(to_parent) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The program: its answers are single letters; it never ends by itself.
        char go = 0;
        char answer = 'E';
        try {
            NoteRepository repo(path);
            const qint64 id = repo.create(QStringLiteral("Mine")).id();
            repo.update(id, QStringLiteral("Mine"), QString(), checkpointing_body(u'c'));
            repo.update(id, QStringLiteral("Mine"), QString(), QStringLiteral("last saved"));
            answer = 'S';
            (void)!::write(to_parent[1], &answer, 1);
            (void)!::read(to_child[0], &go, 1);
            answer = save_fails_as_replaced(repo, id, QStringLiteral("typed after")) ? 'F' : 'W';
            if (answer == 'F' && !repo.write_recovery_copy(copy).isEmpty())
                answer = 'D';
            // Killed with the store open, as a crash leaves it.
            (void)!::write(to_parent[1], &answer, 1);
            for (;;)
                ::pause();
        } catch (...) {
            answer = 'E';
        }
        (void)!::write(to_parent[1], &answer, 1);
        for (;;)
            ::pause();
    }
    char answer = 0;
    QCOMPARE(::read(to_parent[0], &answer, 1), ssize_t(1));
    QCOMPARE(answer, 'S');
    replace(how, path, other);
    QCOMPARE(::write(to_child[1], "g", 1), ssize_t(1));
    QCOMPARE(::read(to_parent[0], &answer, 1), ssize_t(1));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]})
        ::close(fd);
    // Pages neither in the log nor in the cache are the new file's: only a
    // file moved away leaves the copy whole.
    const bool whole = how == QLatin1String("deleted") || how == QLatin1String("moved over");
    QVERIFY2(answer == 'F' || (!whole && answer == 'D'), QByteArray(1, answer).constData());
    if (answer == 'F')
        QCOMPARE(raw_value(copy, QStringLiteral("SELECT body FROM notes WHERE title = 'Mine'")),
                 QStringLiteral("last saved"));
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
    QVERIFY(QFile::exists(path + QStringLiteral("-wal.orphan")));
    if (how == QLatin1String("moved over") || how == QLatin1String("overwritten")) {
        QCOMPARE(integrity_check(path), QStringLiteral("ok"));
        QCOMPARE(raw_column(path, QStringLiteral("SELECT title FROM notes ORDER BY id")),
                 raw_column(other_copy, QStringLiteral("SELECT title FROM notes ORDER BY id")));
        QCOMPARE(raw_value(path, QStringLiteral("SELECT count(*) FROM notes WHERE body LIKE 'b%'")),
                 QStringLiteral("3"));
    }
}

void TestReplacedCheck::background_connection_shares_the_verdict_data()
{
    QTest::addColumn<bool>("background_finds");
    QTest::addColumn<int>("background_saves");
    QTest::newRow("the window's connection finds it") << false << 1;
    QTest::newRow("the background connection finds it") << true << 1;
    QTest::newRow("the window's connection finds it after two saves of the background's")
        << false << 2;
}

// The window's connection and the background writer's each save in turn,
// the window's last save checkpointing the log and the background's next
// starting it anew; whichever finds the overwrite, the other refuses the
// next save too. The library put there stays whole and takes new notes once
// opened again in the same process.
void TestReplacedCheck::background_connection_shares_the_verdict()
{
    QFETCH(bool, background_finds);
    QFETCH(int, background_saves);
    StoreFixture fx;
    const QString path = library_of(fx, QStringLiteral("notes.db"), u'a');
    const QString other = library_of(fx, QStringLiteral("other.db"), u'b', 3, 100);
    auto repo = fx.open();
    NoteRepository background(path, NoteRepository::Access::Opened);
    const qint64 id = repo->create(QStringLiteral("Mine")).id();
    repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("window"));
    background.update(id, QStringLiteral("Mine"), QString(), checkpointing_body(u'c'));
    repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("window again"));
    for (int i = 0; i < background_saves; ++i)
        background.update(id, QStringLiteral("Mine"), QString(),
                          QStringLiteral("background %1").arg(i));

    replace(QStringLiteral("overwritten"), path, other);
    NoteRepository &finder = background_finds ? background : *repo;
    NoteRepository &told = background_finds ? *repo : background;
    QVERIFY(save_fails_as_replaced(finder, id, QStringLiteral("lost?")));
    QVERIFY(told.replaced());
    QVERIFY(save_fails_as_replaced(told, id, QStringLiteral("lost too?")));
    background.close();
    repo->close();
    QCOMPARE(integrity_check(path), QStringLiteral("ok"));
    QCOMPARE(raw_value(path, QStringLiteral("SELECT count(*) FROM notes WHERE title = 'Mine'")),
             QStringLiteral("0"));

    auto again = fx.open();
    QVERIFY(!again->replaced());
    QCOMPARE(again->create(QStringLiteral("New")).id(), qint64(4));
    again->update(4, QStringLiteral("New"), QString(), checkpointing_body(u'n'));
    QVERIFY(!again->replaced());
    again->close();
    QCOMPARE(again->orphaned_companions(), QStringList());
    QCOMPARE(integrity_check(path), QStringLiteral("ok"));
    QCOMPARE(raw_column(path, QStringLiteral("SELECT title FROM notes ORDER BY id")),
             QStringList({QStringLiteral("Note 0"), QStringLiteral("Note 1"),
                          QStringLiteral("Note 2"), QStringLiteral("New")}));
}

// While no background checkpoint may start, saves on a store that leaves
// them to the background fill the log past the checkpoint size and the file
// keeps its size: the saving connection copies nothing itself. Once one may
// start, the log goes into the file; then hours of typing keep the log
// within about a checkpoint's size, where without checkpoints it would hold
// every save.
void TestReplacedCheck::background_checkpoints_keep_the_log_short()
{
    StoreFixture fx;
    library_of(fx, QStringLiteral("notes.db"), u'a');
    auto repo = fx.open();
    repo->checkpoint_in_background();
    const QString path = fx.file();
    const QString log = path + QStringLiteral("-wal");
    const qint64 id = repo->create(QStringLiteral("Mine")).id();
    const qint64 file_before = QFileInfo(path).size();
    const qint64 saved_bytes = 3 * checkpointing_body(u'c').size();
    {
        const NoteRepository::CheckpointHold hold;
        for (const QChar letter : {u'c', u'd', u'e'})
            repo->update(id, QStringLiteral("Mine"), QString(), checkpointing_body(letter));
        QVERIFY(repo->checkpointing());
        QCOMPARE(QFileInfo(path).size(), file_before);
        QVERIFY(QFileInfo(log).size() > saved_bytes);
    }
    repo->wait_for_checkpoint();
    QVERIFY(!repo->checkpointing());
    QVERIFY(QFileInfo(path).size() >= file_before + saved_bytes / 3);

    // A save of a few pages, 650 ms apart: the checkpoint asked for by one
    // has ended before the next.
    const qint64 log_limit = QFileInfo(log).size();
    qint64 written = 0;
    for (int i = 0; i < 400; ++i) {
        const QString body = QString(40 * 1024, QChar(u'f' + i % 16)) + QString::number(i);
        repo->update(id, QStringLiteral("Mine"), QString(), body);
        written += body.size();
        repo->wait_for_checkpoint();
    }
    QVERIFY(written > log_limit);
    QCOMPARE(QFileInfo(log).size(), log_limit);
    QVERIFY(!repo->replaced());
    repo->close();
    QVERIFY(!QFile::exists(log));
    QCOMPARE(integrity_check(path), QStringLiteral("ok"));
    QCOMPARE(raw_value(path, QStringLiteral("SELECT substr(body, -3) FROM notes WHERE title = "
                                            "'Mine'")),
             QStringLiteral("399"));
}

void TestReplacedCheck::background_checkpoint_judges_the_file_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("found");
    QTest::newRow("touched") << "touch" << false;
    QTest::newRow("chmod") << "chmod" << false;
    QTest::newRow("copied") << "copied" << false;
    QTest::newRow("read by a backup") << "backup read" << false;
    QTest::newRow("overwritten") << "overwritten" << true;
    QTest::newRow("moved over") << "moved over" << true;
}

// Between a save that asks for a background checkpoint and the checkpoint,
// another program acts on the library. What only reads it or changes its
// times or mode leaves the checkpoint to run and every save to be stored;
// a file put in its place is found by the checkpoint itself, which writes
// nothing into it, and the saves refuse from then on.
void TestReplacedCheck::background_checkpoint_judges_the_file()
{
    QFETCH(QString, how);
    QFETCH(bool, found);
    StoreFixture fx;
    const QString path = library_of(fx, QStringLiteral("notes.db"), u'a');
    const QString other = library_of(fx, QStringLiteral("other.db"), u'b', 3, 100);
    const QString other_copy = fx.file(QStringLiteral("other-copy.db"));
    QVERIFY(QFile::copy(other, other_copy));
    auto repo = fx.open();
    repo->checkpoint_in_background();
    const qint64 id = repo->create(QStringLiteral("Mine")).id();
    // A first checkpoint in the background, as ordinary typing asks for.
    repo->update(id, QStringLiteral("Mine"), QString(), checkpointing_body(u'c'));
    repo->update(id, QStringLiteral("Mine"), QString(), checkpointing_body(u'd'));
    repo->wait_for_checkpoint();
    QByteArray file_before;
    {
        const NoteRepository::CheckpointHold hold;
        repo->update(id, QStringLiteral("Mine"), QString(), checkpointing_body(u'e'));
        repo->update(id, QStringLiteral("Mine"), QString(), checkpointing_body(u'f'));
        QVERIFY(repo->checkpointing());
        file_before = read_file(path);
        if (found)
            replace(how, path, other);
        else
            act(how, fx);
    }
    repo->wait_for_checkpoint();

    if (!found) {
        QVERIFY(read_file(path) != file_before);
        QVERIFY(!repo->replaced());
        repo->update(id, QStringLiteral("Mine"), QString(), QStringLiteral("last"));
        repo->close();
        QCOMPARE(repo->orphaned_companions(), QStringList());
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        QCOMPARE(integrity_check(path), QStringLiteral("ok"));
        QCOMPARE(raw_value(path, QStringLiteral("SELECT body FROM notes WHERE title = 'Mine'")),
                 QStringLiteral("last"));
        return;
    }
    // Found by the checkpoint, before the window's connection looked: the
    // log and its index are set aside already.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(path + QStringLiteral("-shm")));
    QVERIFY(QFile::exists(path + QStringLiteral("-wal.orphan")));
    QVERIFY(save_fails_as_replaced(*repo, id, QStringLiteral("lost?")));
    repo->close();
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    QCOMPARE(integrity_check(path), QStringLiteral("ok"));
    QCOMPARE(raw_column(path, QStringLiteral("SELECT title || body FROM notes ORDER BY id")),
             raw_column(other_copy, QStringLiteral("SELECT title || body FROM notes ORDER BY id")));
}

QTEST_MAIN(TestReplacedCheck)
#include "tst_replacedcheck.moc"
