/*
 * Tests the program's start-up in two ways. start() runs start_application in this process, with a
 * zero-delay timer that closes every window once the event loop runs, while ScriptedDialogs
 * answers and records each message box; other tests launch the built executable as a child with
 * its own HOME, XDG folders and offscreen platform, and read its exit code and stderr. init clears
 * the settings and removes the default data folder, so each test begins with no library; cleanup
 * fails a test for any expected box that never came. Tests that lower NoteRepository limits
 * restore them before checking.
 */
#include "app/application.h"
#include "app/databaselock.h"
#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "app/noticebar.h"
#include "common/fileops.h"
#include "presentation/resources.h"
#include "settings/databasepath.h"
#include "store/database.h"
#include "support/integrity.h"
#include "support/oldsearchindex.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using test_support::ScriptedDialogs;
using Kind = ScriptedDialogs::Kind;

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void configure();
    void start_up_failure_data();
    void start_up_failure();
    void configured_database_opens_after_legacy_move();
    void missing_configured_database_is_named();
    void failure_is_shown_in_a_box();
    void database_in_use_is_not_opened_twice();
    void stray_log_without_database_is_kept();
    void empty_database_file_is_kept_data();
    void empty_database_file_is_kept();
    void foreign_log_is_set_aside_and_told();
    void second_program_on_one_database_exits();
    void pipe_is_refused_before_a_lock();
    void second_name_of_the_library_is_refused();
    void newer_version_is_opened_read_only();
    void large_older_library_is_prepared_at_start();
    void library_without_place_indexes_lists_at_once();
    void copies_of_a_move_cut_short_are_removed();

private:
    // Runs start-up in this process; the window closes as soon as the event
    // loop runs.
    int start();

    // A test states each box it expects before calling start(); the answers are then read back
    // through box_titles and last_text.
    ScriptedDialogs _dialogs;
};

namespace {

// Settings key for the configured library path; tests set it to send start-up to a file other than
// the default.
const QString KEY = QStringLiteral("data/database_path");

// Settings and data of the child program then live under `home`, and the offscreen platform lets
// it show its window without a display.
QProcessEnvironment program_environment(const QDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

} // namespace

void TestApplication::init()
{
    _dialogs.clear();
    QSettings("Scrivelark", "Scrivelark").clear();
    // Syncing writes the cleared settings out at once, so start-up reads no key left by an earlier
    // test.
    QSettings("Scrivelark", "Scrivelark").sync();
    // With the data folder gone, no library, log, lock or move copy is left at the default path.
    QDir(settings::default_data_folder()).removeRecursively();
}

void TestApplication::cleanup()
{
    const QString left = _dialogs.unanswered();
    QVERIFY2(left.isEmpty(), qPrintable(left));
}

int TestApplication::start()
{
    // Set before start_application enters its loop, this fires on the loop's first pass, so
    // start-up runs with no one at the keyboard and the call returns its status.
    QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
    return start_application(*qApp, true);
}

void TestApplication::configure()
{
    resources::register_resources();
    configure_application(*qApp);
    QCOMPARE(QApplication::applicationName(), "Scrivelark");
    QCOMPARE(QApplication::organizationName(), "Scrivelark");
    QCOMPARE(QApplication::applicationVersion(), "0.1.2");
    QCOMPARE(QApplication::style()->name().toLower(), "fusion");
    QCOMPARE(qApp->property("interfaceLanguage").toString(), "en");
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    // Exactly these three sizes, in this order, must be offered by the window icon.
    QCOMPARE(icon.availableSizes(), QList<QSize>({{16, 16}, {32, 32}, {64, 64}}));
}

void TestApplication::start_up_failure_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("data folder cannot be created") << "data";
    QTest::newRow("configured file is not a database") << "database";
}

// Start-up failures end the process with status 1 and the reason on stderr.
void TestApplication::start_up_failure()
{
    QFETCH(QString, cause);
    QTemporaryDir home;
    const QDir dir(home.path());
    QVERIFY(dir.mkpath("config/Scrivelark"));
    QVERIFY(dir.mkpath("data"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");

    if (cause == "data") {
        // A file where the data folder's parent must be.
        QFile blocker(dir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // XDG_DATA_HOME now names a plain file, so no folder can be made below it.
        environment.insert("XDG_DATA_HOME", blocker.fileName());
    } else {
        QFile junk(dir.filePath("junk.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // 4096 bytes of one letter give a file without a SQLite header, so it opens but is not a
        // database.
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QFile conf(dir.filePath("config/Scrivelark/Scrivelark.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // The INI file under the child's XDG_CONFIG_HOME points the key at the junk file.
        conf.write("[data]\ndatabase_path=" + junk.fileName().toUtf8() + "\n");
    }

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(SCRIVELARK_EXECUTABLE, {});
    // The wait is bounded at 20 seconds, so a hung child fails the test instead of blocking it.
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString reason = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(reason.contains("could not start"), qPrintable(reason));
    // Only for the data case must the message also name the blocking file.
    if (cause == "data")
        QVERIFY(reason.contains("blocked"));
}

// The legacy move in the data folder happens first; an existing configured
// database then wins over the default file.
void TestApplication::configured_database_opens_after_legacy_move()
{
    QTemporaryDir folder;
    const QString configured = folder.filePath("elsewhere.db");
    // Each library gets one note with its own title, so the test can tell which file was read.
    NoteRepository(configured).create("Configured note");
    QVERIFY(QDir().mkpath(settings::default_data_folder()));
    const QString legacy = QDir(settings::default_data_folder()).filePath("scrivelark.sqlite3");
    NoteRepository(legacy).create("Legacy note");
    QSettings("Scrivelark", "Scrivelark").setValue(KEY, configured);

    QString opened;
    // Set before start()'s closing timer, this reads the open window's library path while it still
    // exists.
    QTimer::singleShot(0, qApp, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<MainWindow *>(widget))
                opened = window->repository().path();
        }
    });
    QCOMPARE(start(), 0);
    QCOMPARE(opened, configured);
    QVERIFY(!QFileInfo::exists(legacy));
    // The legacy note now sits at the default path as note 1, and the legacy file itself is gone.
    QCOMPARE(NoteRepository(settings::default_database_path()).get(1).title(),
             QString("Legacy note"));
    // An existing configured file opens without any box.
    QVERIFY(_dialogs.calls.isEmpty());
}

// A drive that is not attached: the default file opens, the user is told at
// once which file is missing and which one is open, and the key stays.
void TestApplication::missing_configured_database_is_named()
{
    const QString missing = "/media/removed-drive/notes/scrivelark.db";
    QSettings("Scrivelark", "Scrivelark").setValue(KEY, missing);
    _dialogs.expect_warning();
    QCOMPARE(start(), 0);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Notes database not found"}));
    const QString told = _dialogs.last_text(Kind::Warning);
    QVERIFY2(told.contains(missing), qPrintable(told));
    // The default path is shown with native separators, as the user would read it.
    QVERIFY2(told.contains(QDir::toNativeSeparators(settings::default_database_path())),
             qPrintable(told));
    QVERIFY(QFileInfo::exists(settings::default_database_path()));
    // The key still holds the missing path; start-up does not replace it with the default.
    QCOMPARE(QSettings("Scrivelark", "Scrivelark").value(KEY).toString(), missing);
}

void TestApplication::failure_is_shown_in_a_box()
{
    QTemporaryDir folder;
    QFile junk(folder.filePath("junk.db"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QSettings("Scrivelark", "Scrivelark").setValue(KEY, junk.fileName());
    _dialogs.expect_critical();
    // Status 1 with a critical box, the in-process form of the stderr message the child test
    // reads.
    QCOMPARE(start(), 1);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Scrivelark could not start"}));
    const QString told = _dialogs.last_text(Kind::Critical);
    QVERIFY2(told.contains("not a database"), qPrintable(told));
    QVERIFY2(told.contains(junk.fileName()), qPrintable(told));
}

void TestApplication::database_in_use_is_not_opened_twice()
{
    QVERIFY(QDir().mkpath(settings::default_data_folder()));
    const QString database = settings::default_database_path();
    // Holding the lock file from this process stands for another program already using the
    // library.
    auto other = fileops::ExclusiveLock::try_acquire(database_lock::lock_path(database));
    QVERIFY(other);
    _dialogs.expect_warning();
    QCOMPARE(start(), 1);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Scrivelark is already open"}));
    QVERIFY(_dialogs.last_text(Kind::Warning).contains(QDir::toNativeSeparators(database)));
    // The refusal comes before the library is created: no database file appears.
    QVERIFY(!QFileInfo::exists(database));
}

// A log without its database may hold the only copy of recent edits: it is
// put aside, never replayed into a new file nor deleted.
void TestApplication::stray_log_without_database_is_kept()
{
    QVERIFY(QDir().mkpath(settings::default_data_folder()));
    const QString database = settings::default_database_path();
    // A log at the database's -wal name with no database beside it.
    QFile log(database + "-wal");
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("recent edits");
    log.close();
    QCOMPARE(start(), 0);
    // Start-up keeps the log under a .stray suffix with its bytes unchanged.
    QFile kept(database + "-wal.stray");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("recent edits"));
}

void TestApplication::empty_database_file_is_kept_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::newRow("file alone") << QByteArray();
    // SQLite would delete a log beside an empty file: it is kept as a stray.
    QTest::newRow("with a log beside it") << QByteArray("recent edits");
}

// An empty file (a write to the disk cut short) is kept aside and the user
// told that a new library was made in its place.
void TestApplication::empty_database_file_is_kept()
{
    QFETCH(QByteArray, log);
    QVERIFY(QDir().mkpath(settings::default_data_folder()));
    const QString database = settings::default_database_path();
    {
        // The scope closes the file at once, leaving zero bytes at the library's path.
        QFile empty(database);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    if (!log.isEmpty()) {
        QFile file(database + "-wal");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(log);
    }
    _dialogs.expect_warning();
    QCOMPARE(start(), 0);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Notes database was empty"}));
    const QString told = _dialogs.last_text(Kind::Warning);
    QVERIFY2(told.contains(QDir::toNativeSeparators(database + ".empty")), qPrintable(told));
    QVERIFY(QFileInfo::exists(database + ".empty"));
    // The kept file is the empty one, renamed with .empty, still zero bytes long.
    QCOMPARE(QFileInfo(database + ".empty").size(), 0);
    if (!log.isEmpty()) {
        QFile kept(database + "-wal.stray");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), log);
    }
    // A new library: only the empty note the window starts in one.
    NoteRepository after(database);
    const QList<Note> notes = after.list();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.front().body(), QString());
    after.close();

    // The next start finds a library and says nothing.
    QCOMPARE(start(), 0);
    // Still one title: the second start showed no box.
    QCOMPARE(_dialogs.box_titles(), QStringList({"Notes database was empty"}));
}

// A log that another library left beside this one is not replayed: the
// library opens as it was, and the user is told where the log went.
void TestApplication::foreign_log_is_set_aside_and_told()
{
    QVERIFY(QDir().mkpath(settings::default_data_folder()));
    const QString database = settings::default_database_path();
    // Long bodies spread the notes over many pages.
    const QString body = QString("words ").repeated(60);
    {
        NoteRepository mine(database);
        for (int i = 0; i < 40; ++i)
            mine.update(mine.create().id(), QString("Mine %1").arg(i), QString(), body);
    }
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath("other.db");
    {
        NoteRepository theirs(other);
        // 300 notes with twice the body make the other library far larger than this one.
        for (int i = 0; i < 300; ++i)
            theirs.update(theirs.create().id(), QString("Theirs %1").arg(i), QString(),
                          body.repeated(2));
    }
    {
        NoteRepository theirs(other);
        theirs.update(150, "Theirs changed", QString(), "changed");
        // Copied while `theirs` is still open, so its -wal still exists with the change to note
        // 150 in it, and lands beside this library.
        QVERIFY(QFile::copy(other + "-wal", database + "-wal"));
        QVERIFY(QFile::copy(other + "-shm", database + "-shm"));
    }
    _dialogs.expect_warning();
    QCOMPARE(start(), 0);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Unrelated changes set aside"}));
    const QString told = _dialogs.last_text(Kind::Warning);
    QVERIFY2(told.contains(QDir::toNativeSeparators(database + "-wal.stray")), qPrintable(told));
    NoteRepository after(database);
    // Still this library's 40 notes: nothing from the other log was replayed into it.
    QCOMPARE(after.list().size(), 40);
    after.close();
    QCOMPARE(test_support::integrity_check(database), QString("ok"));
}

void TestApplication::second_program_on_one_database_exits()
{
    QTemporaryDir home;
    const QDir dir(home.path());
    QVERIFY(dir.mkpath("config") && dir.mkpath("data"));
    QProcess first;
    first.setProcessEnvironment(program_environment(dir));
    first.start(SCRIVELARK_EXECUTABLE, {});
    QVERIFY(first.waitForStarted());
    const QString lock = dir.filePath("data/Scrivelark/Scrivelark/scrivelark.db.lock");
    // Polls for up to 20 seconds until the first program has taken its library's lock.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 20000);

    QProcess second;
    second.setProcessEnvironment(program_environment(dir));
    second.start(SCRIVELARK_EXECUTABLE, {});
    // The result is taken before both children are killed, so neither outlives the test even when
    // the check fails.
    const bool ended = second.waitForFinished(20000);
    if (!ended)
        second.kill();
    first.kill();
    first.waitForFinished();
    QVERIFY2(ended, "the second program kept running on the same database");
    QCOMPARE(second.exitCode(), 1);
    const QString reason = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(reason.contains("another Scrivelark is using the database"), qPrintable(reason));
}

// Nothing is made beside something that is not a file, and it is never read.
void TestApplication::pipe_is_refused_before_a_lock()
{
    QTemporaryDir home;
    const QDir dir(home.path());
    QVERIFY(dir.mkpath("config/Scrivelark") && dir.mkpath("data") && dir.mkpath("pipes"));
    const QString pipe = dir.filePath("pipes/notes.db");
    // A named pipe at the configured path: opening it to read blocks until a writer comes, which
    // would hang start-up.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    QFile conf(dir.filePath("config/Scrivelark/Scrivelark.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[data]\ndatabase_path=" + pipe.toUtf8() + "\n");
    conf.close();

    QProcess process;
    process.setProcessEnvironment(program_environment(dir));
    process.start(SCRIVELARK_EXECUTABLE, {});
    const bool ended = process.waitForFinished(10000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    QVERIFY2(ended, "the program hung on a pipe");
    QCOMPARE(process.exitCode(), 1);
    const QString reason = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(reason.contains(pipe + " is not a regular file"), qPrintable(reason));
    // The pipe is alone in its folder: no lock, log or other file was made beside it.
    QCOMPARE(QDir(dir.filePath("pipes"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{"notes.db"});
}

// Under a second name the library would get a second log and lock file: a
// second program through it could write at the same time and lose notes.
void TestApplication::second_name_of_the_library_is_refused()
{
    QVERIFY(QDir().mkpath(settings::default_data_folder()));
    const QString database = settings::default_database_path();
    NoteRepository(database).create("Mine");
    QTemporaryDir elsewhere;
    const QString alias = elsewhere.filePath("alias.db");
    // A hard link gives the default library a second name in another folder.
    QVERIFY(::link(QFile::encodeName(database).constData(), QFile::encodeName(alias).constData()) ==
            0);
    QSettings("Scrivelark", "Scrivelark").setValue(KEY, alias);
    _dialogs.expect_critical();
    QCOMPARE(start(), 1);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Scrivelark could not start"}));
    QVERIFY2(_dialogs.last_text(Kind::Critical).contains("2 names (hard links)"),
             qPrintable(_dialogs.last_text(Kind::Critical)));
    // Refused before anything is made under the alias: neither a lock nor a log.
    QVERIFY(!QFileInfo::exists(alias + ".lock"));
    QVERIFY(!QFileInfo::exists(alias + "-wal"));
}

void TestApplication::newer_version_is_opened_read_only()
{
    QVERIFY(QDir().mkpath(settings::default_data_folder()));
    const QString database = settings::default_database_path();
    {
        NoteRepository store(database);
        store.create("Future");
        // A user_version that start-up reads as set by a newer version.
        sqlite3_exec(store.connection(), "PRAGMA user_version = 3", nullptr, nullptr, nullptr);
    }
    _dialogs.expect_warning();
    QCOMPARE(start(), 0);
    // The box for this case carries only the program's name as its title.
    QCOMPARE(_dialogs.box_titles(), QStringList({"Scrivelark"}));
    QVERIFY2(
        _dialogs.last_text(Kind::Warning).startsWith("This library was made by a newer version"),
        qPrintable(_dialogs.last_text(Kind::Warning)));
    NoteRepository after(database);
    // The file keeps its newer mark after start-up.
    QVERIFY(after.made_by_newer_version());
}

// A library with the list indexes but not the places' own lists at once,
// with no word of preparing it, and gains them in the background.
void TestApplication::library_without_place_indexes_lists_at_once()
{
    QVERIFY(QDir().mkpath(settings::default_data_folder()));
    const QString database = settings::default_database_path();
    {
        NoteRepository store(database);
        for (int i = 0; i < 30; ++i)
            store.create(QStringLiteral("Note %1").arg(i));
    }
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "DROP INDEX notes_places_modified; DROP INDEX notes_places_newest;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    }
    // A limit of 2 is below the 30 notes, so the place indexes are not made while the library
    // opens; the usual limit is kept to restore.
    const qint64 usual_list_limit = NoteRepository::set_list_indexes_at_open_limit(2);
    int rows_shown = -1;
    QString notice;
    bool made = false;
    // Polls every 10 ms until a main window is visible, then records what the user sees at once.
    std::function<void()> look_when_shown = [&] {
        MainWindow *window = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<MainWindow *>(widget); shown && shown->isVisible())
                window = shown;
        if (!window) {
            QTimer::singleShot(10, qApp, look_when_shown);
            return;
        }
        // Closes every window on each way out of the lambda, also when QTRY fails and returns
        // early.
        struct CloseAtEnd {
            ~CloseAtEnd() { QApplication::closeAllWindows(); }
        } close_at_end;
        rows_shown = window->note_list()->model()->rowCount();
        notice = window->notice_bar()->isHidden() ? QString() : window->notice_bar()->text();
        // Waits up to 10 seconds for the background work to finish before the window closes.
        QTRY_VERIFY_WITH_TIMEOUT(window->repository().list_indexes_complete(), 10000);
        made = true;
    };
    QTimer::singleShot(0, qApp, look_when_shown);
    const int status = start_application(*qApp, true);
    // Restored before any check, since a failing QCOMPARE returns at once and would leave the
    // lowered limit to later tests.
    NoteRepository::set_list_indexes_at_open_limit(usual_list_limit);
    QCOMPARE(status, 0);
    // All 30 notes were listed at once and no notice was shown.
    QCOMPARE(rows_shown, 30);
    QCOMPARE(notice, QString());
    QVERIFY(made);
    QVERIFY(_dialogs.calls.isEmpty());
}

// A library too large to be upgraded while it opens gets its list indexes
// and its search index made anew while the window is in use, lists and
// searches answering without them meanwhile, and a start closed before that
// ended leaves it to the next.
void TestApplication::large_older_library_is_prepared_at_start()
{
    QVERIFY(QDir().mkpath(settings::default_data_folder()));
    const QString database = settings::default_database_path();
    {
        NoteRepository store(database);
        for (const char *title : {"Kestrel", "Kite", "Starling"})
            store.create(title);
        // One note a slice, with a pause after each: seconds of work.
        for (int i = 0; i < 40; ++i)
            store.create(QStringLiteral("Note %1").arg(i));
    }
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "DROP INDEX notes_list_modified; DROP INDEX notes_list_newest;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, test_support::OLD_SEARCH_INDEX, nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    }
    const qint64 usual_limit = NoteRepository::set_full_text_upgrade_at_open_limit(2);
    const qint64 usual_slice = NoteRepository::set_full_text_upgrade_slice_notes(1);
    // Each limit of 2 is below the 43 notes, and a slice of one note makes the upgrade take many
    // steps; the usual values are kept to restore.
    const qint64 usual_list_limit = NoteRepository::set_list_indexes_at_open_limit(2);

    const auto shown_window = []() -> MainWindow * {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<MainWindow *>(widget); window && window->isVisible())
                return window;
        return nullptr;
    };
    const auto rows = [](MainWindow *window) { return window->note_list()->model()->rowCount(); };

    // Closed as soon as it shows: the upgrade has barely begun.
    bool lists_ready = true, search_ready = true;
    // Polls every 10 ms; as soon as a window is visible it records both readiness flags and
    // closes.
    std::function<void()> close_when_shown = [&] {
        if (MainWindow *window = shown_window()) {
            lists_ready = window->repository().list_indexes_ready();
            search_ready = window->repository().full_text_index_ready();
            QApplication::closeAllWindows();
            return;
        }
        QTimer::singleShot(10, qApp, close_when_shown);
    };
    QTimer::singleShot(0, qApp, close_when_shown);
    QCOMPARE(start_application(*qApp, true), 0);
    QVERIFY(!lists_ready);
    QVERIFY(!search_ready);
    // Reopening the file shows the first start left the search index unmade.
    QVERIFY(!NoteRepository(database).full_text_index_ready());

    // The next start: the window takes keys and finds notes at once, shows
    // how far the index is, and searches with the new one once it is made.
    int found_while_upgrading = -1, found_after = -1;
    QString notice_while_upgrading;
    bool notice_gone = false, search_ready_after = false;
    std::function<void()> search_when_shown = [&] {
        MainWindow *window = shown_window();
        if (!window) {
            QTimer::singleShot(10, qApp, search_when_shown);
            return;
        }
        // Also when a check below fails and returns.
        struct CloseAtEnd {
            ~CloseAtEnd() { QApplication::closeAllWindows(); }
        } close_at_end;
        // The same flag again: it must be false, so the second start also began without the search
        // index.
        search_ready = window->repository().full_text_index_ready();
        notice_while_upgrading =
            window->notice_bar()->isHidden() ? QString() : window->notice_bar()->text();
        window->search()->setFocus();
        QTest::keyClick(window->search(), 'k');
        // The list waits for its indexes, made on a thread of low priority.
        QTRY_COMPARE_WITH_TIMEOUT(rows(window), 2, 30000);
        found_while_upgrading = rows(window);
        // Up to 60 seconds for the new search index to be finished.
        QTRY_VERIFY_WITH_TIMEOUT(window->repository().full_text_index_ready(), 60000);
        search_ready_after = true;
        QTRY_VERIFY_WITH_TIMEOUT(window->notice_bar()->isHidden(), 5000);
        notice_gone = true;
        QTest::keyClick(window->search(), 'i');
        // Typing 'i' narrows the search to "ki", which only Kite matches.
        QTRY_COMPARE_WITH_TIMEOUT(rows(window), 1, 5000);
        QTest::keyClick(window->search(), Qt::Key_Backspace);
        // Backspace returns to "k", now answered through the new index: both again.
        QTRY_COMPARE_WITH_TIMEOUT(rows(window), 2, 5000);
        found_after = rows(window);
    };
    QTimer::singleShot(0, qApp, search_when_shown);
    const int status = start_application(*qApp, true);
    NoteRepository::set_full_text_upgrade_at_open_limit(usual_limit);
    NoteRepository::set_full_text_upgrade_slice_notes(usual_slice);
    // Restored before any check, so a failing one leaves the usual limits for later tests.
    NoteRepository::set_list_indexes_at_open_limit(usual_list_limit);
    QCOMPARE(status, 0);
    QVERIFY(!search_ready);
    // The notice may show either step of preparation, depending on which one is running when the
    // window appears.
    QVERIFY2(notice_while_upgrading.startsWith("Preparing the note list") ||
                 notice_while_upgrading.startsWith("Preparing the search index"),
             qPrintable(notice_while_upgrading));
    QCOMPARE(found_while_upgrading, 2);
    QVERIFY(search_ready_after);
    QVERIFY(notice_gone);
    QCOMPARE(found_after, 2);
    QVERIFY(NoteRepository(database).full_text_index_ready());
    QVERIFY(NoteRepository(database).list_indexes_ready());
    // The finished index answers "k" with the same two notes outside the window.
    QCOMPARE(NoteRepository(database).list("k").size(), 2);
    QVERIFY(_dialogs.calls.isEmpty());
}

// A move ended by a kill leaves its copy, as large as the library, in the
// folder it moved to. The next start removes it there and in the data folder,
// and nothing else: not a file of another name, nor the copy of a move that
// another Scrivelark is making.
void TestApplication::copies_of_a_move_cut_short_are_removed()
{
    QTemporaryDir folder;
    const QDir data(settings::default_data_folder());
    QVERIFY(data.mkpath("."));
    const QDir moved_to(folder.path());
    const QString copy = QStringLiteral(".scrivelark-transfer-0123456789abcdef0123456789abcdef.db");
    const QStringList left{copy, copy + "-wal", copy + "-journal"};
    // Each name differs from a move's copy in one way: a short hex part, no leading dot, or an
    // extra suffix, and one is unrelated; copy.mid(21) drops the 21 characters of
    // ".scrivelark-transfer-", so the second name is the copy's name without its dot.
    const QStringList kept{".scrivelark-transfer-0123.db", "scrivelark-transfer-" + copy.mid(21),
                           copy + ".txt", "notes.txt"};
    const auto plant = [](const QDir &dir, const QStringList &names) {
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("a page of a copy");
        }
    };
    const auto names = [](const QDir &dir) {
        QStringList found = dir.entryList(QDir::Files | QDir::Hidden);
        // The library that start-up creates in the data folder is left out of the comparison.
        found.removeAll("scrivelark.db");
        found.sort();
        return found;
    };
    plant(data, left + kept);
    // The destination gets the copies only, as a killed move leaves them.
    plant(moved_to, left);
    // The key that tells start-up where an unfinished move was going.
    QSettings("Scrivelark", "Scrivelark").setValue("data/move_destination", moved_to.path());

    // Another Scrivelark moving a library there holds its lock.
    auto other = fileops::ExclusiveLock::try_acquire(
        database_lock::lock_path(moved_to.filePath("scrivelark.db")));
    QVERIFY(other);
    QCOMPARE(start(), 0);
    QStringList expected = kept;
    expected.sort();
    // Copies in the data folder go even while the destination is locked; the other names stay.
    QCOMPARE(names(data), expected);
    QStringList locked = left;
    locked << "scrivelark.db.lock";
    locked.sort();
    // The locked destination keeps its copies and the lock file, and the key stays so a later
    // start can finish.
    QCOMPARE(names(moved_to), locked);
    QCOMPARE(QSettings("Scrivelark", "Scrivelark").value("data/move_destination").toString(),
             moved_to.path());

    // Once the lock is released, the next start empties the destination and removes the key.
    other.reset();
    QCOMPARE(start(), 0);
    QCOMPARE(names(data), expected);
    QCOMPARE(names(moved_to), QStringList());
    QVERIFY(!QSettings("Scrivelark", "Scrivelark").contains("data/move_destination"));
}

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
