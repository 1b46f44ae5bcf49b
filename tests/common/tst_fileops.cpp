/*
 * Tests the file operations: a rename that never replaces or copies, FileSystemError messages
 * naming the path and the system's reason, a fault hook that injects failures, a log of renames
 * that can be undone, an exclusive lock that a killed holder does not keep, and a same-file check
 * through hard links. Small helpers write, read and stat files in temporary folders. cleanup
 * clears the fault hook after each test so an injected failure reaches no later one. Several tests
 * call POSIX functions directly.
 */
#include "common/errors.h"
#include "common/fileops.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestFileOps : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void rename_data();
    void rename();
    void rename_never_copies();
    void injected_failures_data();
    void injected_failures();
    void rename_log_undo();
    void lock_excludes_a_second_holder();
    void lock_of_a_killed_process_is_free();
    void same_file();
};

namespace {

void write_file(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // On a failed open, QVERIFY records the failure and returns from this helper only; the calling
    // test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    // A missing file reads as "<missing>", so a comparison fails with a readable value rather than
    // an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

dev_t device_of(const QString &path)
{
    struct stat info {};
    // 0 stands for "unknown" when stat fails; callers reject it.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
}

} // namespace

void TestFileOps::cleanup()
{
    // Runs after every test function and data row.
    fileops::set_fault_hook({});
}

void TestFileOps::rename_data()
{
    // What lies at the target name before the rename.
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("free name") << "none" << true;
    QTest::newRow("a file is never replaced") << "file" << false;
    // A symbolic link pointing nowhere still occupies the name: the rename is refused and the link
    // stays.
    QTest::newRow("a dangling link takes the name") << "dangling link" << false;
}

void TestFileOps::rename()
{
    QFETCH(QString, target);
    QFETCH(bool, renamed);
    QTemporaryDir dir;
    const QString from = dir.filePath("from.db");
    const QString to = dir.filePath("to.db");
    write_file(from, "source");
    if (target == "file")
        write_file(to, "target");
    else if (target == "dangling link")
        QVERIFY(QFile::link(dir.filePath("nowhere"), to));

    bool threw = false;
    try {
        fileops::rename_no_replace(from, to);
    } catch (const FileSystemError &error) {
        threw = true;
        // The message names the target in native separators.
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(to)),
                 qPrintable(error.message()));
    }
    QCOMPARE(threw, !renamed);
    // The source is gone only when the rename took place.
    QCOMPARE(QFileInfo::exists(from), !renamed);
    if (renamed)
        QCOMPARE(read_file(to), QByteArray("source"));
    else if (target == "file")
        QCOMPARE(read_file(to), QByteArray("target"));
    else
        QVERIFY(QFileInfo(to).isSymLink());
}

// A rename the system refuses stays refused: the file at the target is never
// an unsynced byte copy made behind the caller's back.
void TestFileOps::rename_never_copies()
{
    QTemporaryDir here;
    QString elsewhere_root;
    for (const QString &candidate : {QStringLiteral("/dev/shm"), QStringLiteral("/run"),
                                     QStringLiteral("/var/tmp"), QDir::homePath()}) {
        // Looks for a writable folder on a different device from the temporary folder, where a
        // plain rename cannot move the file.
        if (QFileInfo(candidate).isWritable() && device_of(candidate) != 0 &&
            device_of(candidate) != device_of(here.path())) {
            elsewhere_root = candidate;
            break;
        }
    }
    if (elsewhere_root.isEmpty())
        QSKIP("no writable folder on another file system than the temporary folder");
    // The X characters are replaced to give a fresh folder name.
    QTemporaryDir elsewhere(elsewhere_root + "/fileops-XXXXXX");
    QVERIFY(elsewhere.isValid());
    const QString from = here.filePath("notes.db");
    const QString to = elsewhere.filePath("notes.db");
    write_file(from, "verified copy");
    QVERIFY_THROWS_EXCEPTION(FileSystemError, fileops::rename_no_replace(from, to));
    QCOMPARE(read_file(from), QByteArray("verified copy"));
    QVERIFY(!QFileInfo::exists(to));
}

void TestFileOps::injected_failures_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("rename") << int(fileops::Operation::Rename);
    QTest::newRow("remove") << int(fileops::Operation::Remove);
    QTest::newRow("folder flush") << int(fileops::Operation::SyncFolder);
}

void TestFileOps::injected_failures()
{
    QFETCH(int, operation);
    QTemporaryDir dir;
    const QString file = dir.filePath("a.db");
    write_file(file, "kept");
    QStringList seen;
    // The hook sees every operation with its path and returns EIO for the operation under test and
    // 0 for any other.
    fileops::set_fault_hook([&](fileops::Operation op, const QString &path) {
        seen << path;
        return int(op) == operation ? EIO : 0;
    });
    try {
        switch (fileops::Operation(operation)) {
        case fileops::Operation::Rename:
            fileops::rename_no_replace(file, dir.filePath("b.db"));
            break;
        case fileops::Operation::Remove:
            fileops::remove_file(file);
            break;
        case fileops::Operation::SyncFolder:
            fileops::sync_folder(dir.path());
            break;
        }
        // Reached only when no exception came.
        QFAIL("the injected failure was not reported");
    } catch (const FileSystemError &error) {
        // The message carries the system's text for the injected error number.
        QVERIFY2(error.message().contains(QString::fromLocal8Bit(strerror(EIO))),
                 qPrintable(error.message()));
    }
    // The hook is called once, so no further hooked step follows the failure.
    QCOMPARE(seen.size(), 1);
    QCOMPARE(read_file(file), QByteArray("kept"));
    // Neither the file nor the folder changed: no "b.db" appeared and "a.db" is still there.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.db"}));
}

void TestFileOps::rename_log_undo()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    for (const char *name : {"a", "b", "c"})
        write_file(folder.filePath(name), name);
    fileops::RenameLog log;
    log.rename(folder.filePath("a"), folder.filePath("a2"));
    log.rename(folder.filePath("b"), folder.filePath("b2"));
    log.rename(folder.filePath("c"), folder.filePath("c2"));
    // "b" is taken meanwhile: that rename cannot be put back, the others are.
    write_file(folder.filePath("b"), "stranger");
    // Undo puts back every rename whose old name is free and returns those it could not, as pairs
    // with the current name second; here only "b2".
    const auto kept = log.undo();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().second, folder.filePath("b2"));
    QCOMPARE(read_file(folder.filePath("a")), QByteArray("a"));
    QCOMPARE(read_file(folder.filePath("b")), QByteArray("stranger"));
    QCOMPARE(read_file(folder.filePath("b2")), QByteArray("b"));
    QCOMPARE(read_file(folder.filePath("c")), QByteArray("c"));
    // The log is emptied even though one rename stayed undone.
    QVERIFY(log.empty());
}

void TestFileOps::lock_excludes_a_second_holder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.db.lock");
    auto first = fileops::ExclusiveLock::try_acquire(path);
    QVERIFY(first);
    QVERIFY(QFileInfo::exists(path));
    // A second holder gets a false value while the first holds the lock.
    QVERIFY(!fileops::ExclusiveLock::try_acquire(path));
    first.reset();
    // Releasing the lock also removes its file.
    QVERIFY(!QFileInfo::exists(path));
    auto again = fileops::ExclusiveLock::try_acquire(path);
    QVERIFY(again);

    // A lock file that cannot be created is an error, not "held".
    QVERIFY_THROWS_EXCEPTION(FileSystemError,
                             fileops::ExclusiveLock::try_acquire(dir.filePath("no/such.lock")));
}

// A process killed while holding the lock leaves its lock file behind, but
// not the lock.
void TestFileOps::lock_of_a_killed_process_is_free()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.db.lock");
    // The child reports through the pipe whether it got the lock, so the parent tests only once
    // the lock is held.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        auto lock = fileops::ExclusiveLock::try_acquire(path);
        const char state = lock ? '1' : '0';
        (void)::write(ready[1], &state, 1);
        // The child never returns into the test framework; it holds the lock until killed.
        while (true)
            ::pause();
    }
    char state = 0;
    QCOMPARE(::read(ready[0], &state, 1), ssize_t(1));
    QCOMPARE(state, '1');
    QVERIFY(!fileops::ExclusiveLock::try_acquire(path));

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    QVERIFY(QFileInfo::exists(path));
    // The file is still there, yet the lock can be taken: holding depends on the process, not on
    // the file's presence.
    QVERIFY(fileops::ExclusiveLock::try_acquire(path));
}

void TestFileOps::same_file()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.db");
    write_file(a, "a");
    write_file(dir.filePath("b.db"), "b");
    QVERIFY(::link(QFile::encodeName(a).constData(),
                   QFile::encodeName(dir.filePath("hard")).constData()) == 0);
    // Empty when a path cannot be examined, true for two names of one file, false for different
    // files.
    QCOMPARE(fileops::same_file(a, dir.filePath("hard")), std::optional<bool>(true));
    QCOMPARE(fileops::same_file(a, dir.filePath("b.db")), std::optional<bool>(false));
    QCOMPARE(fileops::same_file(a, dir.filePath("missing")), std::optional<bool>());
}

// No application object is needed for these tests.
QTEST_APPLESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
