/*
 * Sets up and helps the window tests: a SQLite update hook that counts changed rows of the notes
 * table, the per-case and per-test slots of WindowTest that reset settings, folder and scripted
 * dialogs around the subclass hooks, and free helpers that open a store, switch a connection's
 * query_only flag and drive the settings dialog's prepare and finish pair. A subclass never
 * overrides the slots; its own steps run inside them, after the shared set-up and before the
 * shared teardown.
 */
#include "support/windowfixture.h"

#include "presentation/i18n.h"
#include "settings/settingsdialog.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <sqlite3.h>

namespace {

// SQLite calls this for each row changed on the hooked connection; only UPDATEs of the notes table
// count, so inserts, deletes and updates of other tables leave the counter unchanged.
void count_note_update(void *counter, int operation, const char *, const char *table, sqlite3_int64)
{
    if (operation == SQLITE_UPDATE && qstrcmp(table, "notes") == 0)
        ++static_cast<NoteWriteCounter *>(counter)->count;
}

} // namespace

NoteWriteCounter::NoteWriteCounter(sqlite3 *connection) : _connection(connection)
{
    // A connection has one update hook, so this replaces any set before; the counter's address is
    // handed to SQLite and must stay valid while hooked.
    sqlite3_update_hook(_connection, count_note_update, this);
}

NoteWriteCounter::~NoteWriteCounter()
{
    // Unhooked here so a write after the counter is gone never reaches its freed address.
    sqlite3_update_hook(_connection, nullptr, nullptr);
}

void WindowTest::initTestCase()
{
    prepare_window_tests();
    prepare_test_case();
}

void WindowTest::init()
{
    clear_window_settings();
    _dialogs.clear();
    _folder = std::make_unique<QTemporaryDir>();
    _db_path = _folder->filePath(QStringLiteral("notes.db"));
    prepare_test();
}

void WindowTest::cleanup()
{
    finish_test();
    _folder.reset();
    // A test that already failed is not failed again for dialogs it never reached.
    const QString left = _dialogs.unanswered();
    QVERIFY2(left.isEmpty() || QTest::currentTestFailed(), qPrintable(left));
}

void prepare_window_tests()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Scrivelark"));
    QCoreApplication::setApplicationName(QStringLiteral("Scrivelark"));
    clear_window_settings();
    i18n::install_configured_language(*QCoreApplication::instance(), QStringLiteral("system"),
                                      QLocale(QLocale::English));
}

void clear_window_settings()
{
    QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark")).clear();
}

std::unique_ptr<NoteRepository> open_store(const QTemporaryDir &folder)
{
    return std::make_unique<NoteRepository>(folder.filePath(QStringLiteral("notes.db")));
}

void set_read_only(NoteRepository &repository, bool read_only)
{
    // With query_only on, SQLite refuses every statement that writes while reads still work.
    sqlite3_exec(repository.connection(),
                 read_only ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0", nullptr, nullptr,
                 nullptr);
}

void save_settings(MainWindow &window, const std::function<void(SettingsDialog &)> &choose)
{
    const MainWindow::SettingsRun run = window._prepare_settings();
    choose(*run.dialog);
    // Passing true finishes the run as an accepted dialog, the path taken when the user saves.
    window._finish_settings(run, true);
}
