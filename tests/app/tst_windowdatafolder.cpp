#include "app/databaselock.h"
#include "app/mainwindow.h"
#include "common/fileops.h"
#include "editing/editor.h"
#include "settings/combobox.h"
#include "settings/settingsdialog.h"
#include "support/files.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QtTest>

#include <sqlite3.h>

#include <unistd.h>

using Kind = ScriptedDialogs::Kind;

class TestWindowDataFolder : public WindowTest {
    Q_OBJECT
private slots:
    void hard_link_to_the_database_in_use_is_no_move();
    void unstored_location_moves_nothing();
    void database_in_use_elsewhere_is_not_put_aside();
    void move_takes_the_lock_along();
    void earlier_failed_settings_write_does_not_block_a_move();
    void threads_follow_the_library();
    void window_answers_during_the_copy();

private:
    std::unique_ptr<MainWindow> make_window();
    QString target_database();
};

namespace {

const QString KEY = QStringLiteral("data/database_path");

using test_support::entries;
using test_support::read_file;
using test_support::write_file;

} // namespace

std::unique_ptr<MainWindow> TestWindowDataFolder::make_window()
{
    QDir(_folder->path()).mkpath("home");
    return std::make_unique<MainWindow>(
        std::make_unique<NoteRepository>(_folder->filePath("home/scrivelark.db")));
}

QString TestWindowDataFolder::target_database()
{
    QDir(_folder->path()).mkpath("target");
    return _folder->filePath("target/scrivelark.db");
}

// Another name of the same file (a hard link, a bind mount) is the database
// in use: nothing may be put aside or copied onto it.
void TestWindowDataFolder::hard_link_to_the_database_in_use_is_no_move()
{
    auto window = make_window();
    window->repository().create("Kept");
    const QString destination = target_database();
    QCOMPARE(::link(QFile::encodeName(window->repository().path()).constData(),
                    QFile::encodeName(destination).constData()),
             0);
    _dialogs.expect_information();
    window->_relocate_database(destination, nullptr);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Data folder unchanged"}));
    QCOMPARE(entries(_folder->filePath("target")), QStringList({"scrivelark.db"}));
    QCOMPARE(window->repository().path(), _folder->filePath("home/scrivelark.db"));
    QVERIFY(!window->settings().contains(KEY));
}

// When the new location cannot be stored, the next start would open the old
// file: the window must stay on it, and the folder must be as it was.
void TestWindowDataFolder::unstored_location_moves_nothing()
{
    auto window = make_window();
    const Note note = window->repository().create("Stays here");
    const QString destination = target_database();
    write_file(destination, "earlier database");

    // A folder where the settings file must be written: every sync fails.
    const QString settings_file = window->settings().fileName();
    QFile::remove(settings_file);
    QVERIFY(QDir().mkpath(settings_file));
    _dialogs.expect_warning_question(QMessageBox::Yes);
    _dialogs.expect_critical();
    window->_relocate_database(destination, nullptr);
    QVERIFY(QDir().rmdir(settings_file));

    QCOMPARE(_dialogs.box_titles(),
             QStringList({"Database already exists", "Could not move data"}));
    QVERIFY2(_dialogs.last_text(Kind::Critical).contains("could not be stored"),
             qPrintable(_dialogs.last_text(Kind::Critical)));
    QCOMPARE(window->repository().path(), _folder->filePath("home/scrivelark.db"));
    QCOMPARE(window->repository().get(note.id()).title(), QString("Stays here"));
    QCOMPARE(entries(_folder->filePath("target")), QStringList({"scrivelark.db"}));
    QCOMPARE(read_file(destination), QByteArray("earlier database"));
    // A later write of the settings (the window size at close) must not
    // store the location that was refused.
    QVERIFY(!window->settings().contains(KEY));
    window->close();
    QVERIFY(!QSettings().contains(KEY));
}

void TestWindowDataFolder::database_in_use_elsewhere_is_not_put_aside()
{
    auto window = make_window();
    const QString destination = target_database();
    write_file(destination, "another program's database");
    auto other = fileops::ExclusiveLock::try_acquire(database_lock::lock_path(destination));
    QVERIFY(other);

    _dialogs.expect_warning_question(QMessageBox::Yes);
    _dialogs.expect_critical();
    window->_relocate_database(destination, nullptr);
    QCOMPARE(_dialogs.box_titles(),
             QStringList({"Database already exists", "Could not move data"}));
    QVERIFY2(_dialogs.last_text(Kind::Critical).contains("Another Scrivelark"),
             qPrintable(_dialogs.last_text(Kind::Critical)));
    QCOMPARE(read_file(destination), QByteArray("another program's database"));
    QCOMPARE(window->repository().path(), _folder->filePath("home/scrivelark.db"));
    QVERIFY(!window->settings().contains(KEY));
}

void TestWindowDataFolder::move_takes_the_lock_along()
{
    auto window = make_window();
    const QString old_path = window->repository().path();
    QVERIFY(database_lock::acquire(old_path));
    const QString destination = target_database();

    _dialogs.expect_information();
    window->_relocate_database(destination, nullptr);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Data folder changed"}));
    QCOMPARE(window->settings().value(KEY).toString(), QDir::toNativeSeparators(destination));
    QVERIFY(!fileops::ExclusiveLock::try_acquire(database_lock::lock_path(destination)));
    QVERIFY(fileops::ExclusiveLock::try_acquire(database_lock::lock_path(old_path)));
    database_lock::release(destination);
}

// QSettings keeps the first error it met: a write that failed once, long
// before, must not make every later move look unstored.
void TestWindowDataFolder::earlier_failed_settings_write_does_not_block_a_move()
{
    auto window = make_window();
    const QString settings_file = window->settings().fileName();
    QFile::remove(settings_file);
    QVERIFY(QDir().mkpath(settings_file));
    // The theme is stored when the dialog is saved, synced once events run;
    // the failed write is told.
    _dialogs.expect_warning();
    save_settings(*window,
                  [](SettingsDialog &dialog) { dialog.theme_combo->setCurrentText("Light"); });
    QCoreApplication::processEvents();
    QVERIFY(window->settings().status() != QSettings::NoError);
    QVERIFY(QDir().rmdir(settings_file));

    const QString destination = target_database();
    _dialogs.clear();
    _dialogs.expect_information();
    window->_relocate_database(destination, nullptr);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Data folder changed"}));
    QCOMPARE(QSettings().value(KEY).toString(), QDir::toNativeSeparators(destination));
    database_lock::release(destination);
}

// The writer of long notes and the backlinks lookup keep connections of
// their own. A move away and back, with nothing written between, brings the
// library back to the same path in another file: their next work must reach
// that file, and none may keep the file it left open.
void TestWindowDataFolder::threads_follow_the_library()
{
    const QString home = _folder->filePath("home/scrivelark.db");
    qint64 open_id = 0;
    {
        QDir(_folder->path()).mkpath("home");
        NoteRepository store(home);
        open_id = store.create_with("Open", "", "a note linked to").id();
        store.create_with("First link", "", "see [[Open]]");
        // Backlinks of a library with ids this high are looked up beside the window.
        QCOMPARE(sqlite3_exec(store.connection(),
                              "INSERT INTO notes (id, title, body, created_at, updated_at) "
                              "VALUES (300000, 'Far', '', '', '')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }
    QSettings().setValue("notes/last_active_id", open_id);
    auto window = make_window();
    QCOMPARE(window->current_note_id(), open_id);
    QTRY_VERIFY(!window->backlinks_looking_up());
    QCOMPARE(window->backlinks_count(), 1);
    // Every autosave is written by the thread.
    window->session().set_background_save_from(1);
    window->save_timer()->setInterval(0);
    window->body_edit()->setPlainText("written before the move");
    QTRY_COMPARE(window->repository().get(open_id).body(), QString("written before the move"));
    QTRY_VERIFY(!window->session().saving_in_background());

    _dialogs.expect_information();
    window->_relocate_database(target_database(), nullptr);
    // The window's connection was the last on it: closing it took the log in.
    QVERIFY(!QFile::exists(home + "-wal"));
    QTRY_VERIFY(!window->backlinks_looking_up());

    _dialogs.expect_information();
    window->_relocate_database(home, nullptr, false);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Data folder changed", "Data folder changed"}));
    QCOMPARE(window->repository().path(), home);
    QCOMPARE(entries(_folder->filePath("home")).filter("before-relocation").size(), 1);
    QVERIFY(!QFile::exists(target_database() + "-wal"));
    QTRY_VERIFY(!window->backlinks_looking_up());

    window->body_edit()->setPlainText("written after the move back");
    QTRY_VERIFY(!window->save_timer()->isActive() && !window->session().saving_in_background());
    QVERIFY2(!window->status()->text().contains("Not saved"), qPrintable(window->status()->text()));
    QCOMPARE(window->repository().get(open_id).body(), QString("written after the move back"));
    QCOMPARE(NoteRepository(home).get(open_id).body(), QString("written after the move back"));

    window->repository().create_with("Second link", "", "and [[Open]]");
    window->refresh_backlinks();
    QTRY_VERIFY(!window->backlinks_looking_up());
    QCOMPARE(window->backlinks_count(), 2);
    window.reset();
    database_lock::release_all();
}

// The copy runs beside the window: its events are handled meanwhile, under
// a progress window that keeps input away.
void TestWindowDataFolder::window_answers_during_the_copy()
{
    auto window = make_window();
    const Note note = window->repository().create_with("Carried", "", "over");
    QString shown, recorded;
    bool input_blocked = false;
    QTimer::singleShot(0, window.get(), [&] {
        if (auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget())) {
            shown = progress->findChild<QLabel *>()->text();
            input_blocked = progress->isModal();
        }
        // Where a start after a kill finds the copy to remove.
        recorded = QSettings().value("data/move_destination").toString();
    });
    _dialogs.expect_information();
    window->_relocate_database(target_database(), nullptr);
    QCOMPARE(shown, QString::fromUtf8("Copying and checking the library…"));
    QVERIFY(input_blocked);
    QCOMPARE(recorded, _folder->filePath("target"));
    QVERIFY(!QSettings().contains("data/move_destination"));
    QCOMPARE(_dialogs.box_titles(), QStringList({"Data folder changed"}));
    QCOMPARE(window->repository().path(), target_database());
    QCOMPARE(window->repository().get(note.id()).body(), QString("over"));
    // Nothing of the copy is left beside it.
    QCOMPARE(entries(_folder->filePath("target")).filter("transfer"), QStringList());
    QVERIFY(!QApplication::activeModalWidget());
    database_lock::release(target_database());
}

QTEST_MAIN(TestWindowDataFolder)
#include "tst_windowdatafolder.moc"
