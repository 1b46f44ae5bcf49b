// The window where the operating system refuses access: export and backup into
// read-only folders, and a read-only database. Run as an ordinary user (see
// tests/support/run-unprivileged), since root ignores file permissions.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "app/startup.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "history/historydialog.h"
#include "settings/settingsdialog.h"
#include "store/exporter.h"
#include "support/featurefixture.h"
#include "support/typekey.h"
#include "support/unprivileged.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <sqlite3.h>

using Kind = ScriptedDialogs::Kind;

using test_support::ReadOnly;

// Cases that depend on folder permissions skip under root with SKIP_IF_ROOT; the "newer" rows and
// the start-up cases make the library read-only through its stored user_version instead.
class TestWindowPermissionsUnprivileged : public WindowTest {
    Q_OBJECT
private slots:
    void export_into_read_only_folder();
    void backup_into_read_only_folder();
    void backup_folder_turns_read_only_half_way();
    void read_only_database_keeps_the_text();
    void read_only_library_is_for_reading_data();
    void read_only_library_is_for_reading();
    void read_only_library_opens_at_start_data();
    void read_only_library_opens_at_start();

private:
    void prepare_test_case() override;
    void finish_test() override;
    std::unique_ptr<MainWindow> window_on_notes(const QStringList &titles);

    // Id of the last note made by window_on_notes, which the window opens.
    qint64 _note = 0;
};

void TestWindowPermissionsUnprivileged::prepare_test_case()
{
    test_support::announce_user();
}

void TestWindowPermissionsUnprivileged::finish_test()
{
    // Clears any hook a case installed; the hook in backup_folder_turns_read_only_half_way
    // captures that case's local by reference.
    set_backup_file_hook({});
}

std::unique_ptr<MainWindow>
TestWindowPermissionsUnprivileged::window_on_notes(const QStringList &titles)
{
    {
        // Scoped so this store is closed before the window opens the file.
        NoteRepository store(_db_path);
        for (const QString &title : titles)
            _note = store.create(title).id();
    }
    // Opens the note made from the last title.
    return window_with_open_note(_db_path, _note);
}

void TestWindowPermissionsUnprivileged::export_into_read_only_folder()
{
    SKIP_IF_ROOT();
    auto window = window_on_notes({"Plan"});
    const QString locked = _folder->filePath("locked");
    QVERIFY(QDir().mkdir(locked));
    // The folder stays read-only while read_only is in scope.
    ReadOnly read_only(locked);
    const QString target = locked + "/plan.md";
    // The scripted save dialog picks a file inside the locked folder.
    _dialogs.expect_save_file_name(target);
    _dialogs.expect_warning();
    window->export_current();
    const QString warning = _dialogs.last_text(Kind::Warning);
    // The warning names the target by its native path, together with the system's error text.
    QVERIFY2(warning.contains(QDir::toNativeSeparators(target)), qPrintable(warning));
    QVERIFY2(warning.contains("Permission denied"), qPrintable(warning));
    QVERIFY(!QFile::exists(target));
    // The failed export leaves the note's status as it was: saved.
    QCOMPARE(window->status()->text(), QString::fromUtf8("0 words · 0 min · Saved"));
}

void TestWindowPermissionsUnprivileged::backup_into_read_only_folder()
{
    SKIP_IF_ROOT();
    auto window = window_on_notes({"One", "Two"});
    const QString locked = _folder->filePath("locked");
    QVERIFY(QDir().mkdir(locked));
    ReadOnly read_only(locked);
    // The scripted folder dialog picks the locked folder.
    _dialogs.expect_existing_directory(locked);
    _dialogs.expect_warning();
    window->backup_all();
    const QString warning = _dialogs.last_text(Kind::Warning);
    QVERIFY2(warning.startsWith("The backup could not be completed"), qPrintable(warning));
    // Nothing was written, so there is no partial backup to point to.
    QVERIFY(!warning.contains("written before the failure"));
    // The locked folder is still empty.
    QCOMPARE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestWindowPermissionsUnprivileged::backup_folder_turns_read_only_half_way()
{
    SKIP_IF_ROOT();
    auto window = window_on_notes({"One", "Two", "Three"});
    const QString target = _folder->filePath("backups");
    QVERIFY(QDir().mkdir(target));
    std::optional<ReadOnly> locked;
    // Called for backup files as they are written; only the first call locks a folder, the one
    // that file is in, so the backup fails after that file.
    set_backup_file_hook([&locked](const QString &path) {
        if (!locked)
            locked.emplace(QFileInfo(path).path());
    });
    _dialogs.expect_existing_directory(target);
    _dialogs.expect_warning();
    window->backup_all();
    // The hook ran at least once.
    QVERIFY(locked);

    const QStringList folders = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // One folder was made for this backup, and it holds the one file written before the lock.
    QCOMPARE(folders.size(), 1);
    const QString partial = QDir(target).filePath(folders.first());
    QCOMPARE(QDir(partial).entryList(QDir::Files).size(), 1);
    const QString warning = _dialogs.last_text(Kind::Warning);
    QVERIFY2(warning.startsWith("The backup could not be completed"), qPrintable(warning));
    // The warning ends by pointing to the partial folder, by its native path.
    QVERIFY2(warning.endsWith("The notes written before the failure are in:\n" +
                              QDir::toNativeSeparators(partial)),
             qPrintable(warning));
}

void TestWindowPermissionsUnprivileged::read_only_database_keeps_the_text()
{
    SKIP_IF_ROOT();
    {
        NoteRepository store(_db_path);
        _note = store.create("Plan").id();
    }
    ReadOnly read_only(_db_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    _dialogs.expect_warning();
    auto window = window_with_open_note(_db_path, _note);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Opening raises exactly one warning.
    QTRY_COMPARE(_dialogs.texts(Kind::Warning).size(), 1);
    window->body_edit()->setFocus();
    QTest::keyClicks(window->body_edit(), "typed into a read-only library");
    // Nothing typed reaches the body.
    QCOMPARE(window->body_edit()->toPlainText(), QString());
    // Saving still reports success, and the status says Read-only.
    QVERIFY(window->save_current());
    QVERIFY2(window->status()->text().endsWith("Read-only"), qPrintable(window->status()->text()));
    QCOMPARE(window->current_note_id(), _note);
}

namespace {

// Every file in folder by name, with a digest of its bytes.
QStringList folder_digest(const QString &folder)
{
    // Sorted by name and including hidden files; any file that cannot be read turns the whole
    // result into a single "unreadable" entry.
    QStringList digest;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("unreadable ") + name};
        // Each entry is the file name, then the hex SHA-256 of its bytes, so any change to a file
        // changes the list.
        digest << name + QStringLiteral(" ") +
                      QString::fromLatin1(
                          QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                              .toHex());
    }
    return digest;
}

void click_row(MainWindow &window, qint64 note_id)
{
    NoteListView *list = window.note_list();
    // Clicks the centre of the note's row, as a user would; QFAIL ends the case if the note is not
    // listed.
    for (int row = 0; row < list->count(); ++row) {
        if (list->note_id(row) != note_id)
            continue;
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        return;
    }
    QFAIL("the note is not listed");
}

} // namespace

void TestWindowPermissionsUnprivileged::read_only_library_is_for_reading_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only folder") << "folder";
    // The "newer" row makes the library read-only by its stored user_version instead of by folder
    // permissions, so it also runs under root.
    QTest::newRow("made by a newer version") << "newer";
}

// A library that takes no writes opens for reading: the fields take no
// typing and look it, nothing claims to save, every note can be opened, the
// writing actions are off, closing asks nothing, and the file is untouched.
void TestWindowPermissionsUnprivileged::read_only_library_is_for_reading()
{
    QFETCH(QString, why);
    if (why == "folder")
        SKIP_IF_ROOT();
    const QString folder = QFileInfo(_db_path).absolutePath();
    qint64 first = 0, second = 0;
    {
        NoteRepository store(_db_path);
        first = store.create_with("First", "alpha", "one two").id();
        second = store.create_with("Second", "beta", "two words").id();
        // checkpoint must succeed for Second before Third is made.
        QVERIFY(store.checkpoint(second));
        store.create_with("Third", "", "see [[Second]]");
        // A user_version of 99 marks the library as newer than this program's.
        if (why == "newer")
            QCOMPARE(sqlite3_exec(store.connection(), "PRAGMA user_version = 99", nullptr, nullptr,
                                  nullptr),
                     SQLITE_OK);
    }
    // Taken after the store is closed and before the window opens; compared again at the end.
    const QStringList before = folder_digest(folder);
    QVERIFY(!before.isEmpty());

    std::optional<ReadOnly> locked;
    if (why == "folder")
        locked.emplace(folder);
    // The window opens at Second, the last active note.
    QSettings().setValue("notes/last_active_id", second);
    _dialogs.expect_warning();
    {
        auto window = std::make_unique<MainWindow>(
            std::make_unique<NoteRepository>(_db_path, database_access(_db_path)));
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Opening raises exactly one warning.
        QTRY_COMPARE(_dialogs.texts(Kind::Warning).size(), 1);
        QVERIFY(window->repository().read_only());
        QCOMPARE(window->current_note_id(), second);

        // Typed into each field as a user would: nothing lands, nothing is saved.
        QTest::mouseClick(window->title_edit(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), window->title_edit());
        // Typing, deleting and pasting into the title all leave it unchanged.
        for (const char *key : {"X", "Backspace", "Delete", "Ctrl+V"})
            test_support::type_key(key);
        QTest::mouseClick(window->tags_edit()->entry, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), window->tags_edit()->entry);
        for (const char *key : {"n", "e", "w", ",", "Backspace", "Backspace", "Return"})
            test_support::type_key(key);
        QTest::mouseClick(window->body_edit()->viewport(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), window->body_edit());
        for (const char *key : {"Z", "Return", "Backspace", "Delete", "(", "Ctrl+V"})
            test_support::type_key(key);
        QCOMPARE(window->title_edit()->text(), "Second");
        QCOMPARE(window->tags_edit()->text(), "beta");
        QCOMPARE(window->tags_edit()->entry->text(), QString());
        QCOMPARE(window->body_edit()->toPlainText(), "two words");
        QVERIFY(!window->save_timer()->isActive());
        // "two words" counts 2 words and a minimum of 1 minute; the status ends Read-only instead
        // of claiming a save.
        QCOMPARE(window->status()->text(), "2 words · 1 min · Read-only");

        // Reading still works: the caret walks and selects, for copying.
        test_support::type_key("Ctrl+A");
        QCOMPARE(window->body_edit()->textCursor().selectedText(), "two words");

        // The fields say they take no typing; the writing actions are off.
        QVERIFY(window->title_edit()->isReadOnly());
        QVERIFY(window->tags_edit()->entry->isReadOnly());
        QVERIFY(window->body_edit()->isReadOnly());
        for (const char *id : {"new", "delete", "pin", "archive"})
            QVERIFY2(!window->action(id)->isEnabled(), id);
        QVERIFY(window->action("history")->isEnabled());
        QVERIFY(!window->add_button()->isEnabled());
        QVERIFY(!window->pin_menu_action()->isEnabled());
        QVERIFY(!window->archive_menu_action()->isEnabled());
        QVERIFY(window->history_menu_action()->isEnabled());
        // Ctrl+N makes no note: the list keeps its count.
        const int listed = window->note_list()->count();
        test_support::type_key("Ctrl+N");
        QCOMPARE(window->note_list()->count(), listed);

        // History shows revisions but restores none.
        bool restorable = true;
        // The scripted dialog records whether Restore is enabled, then closes with Rejected.
        _dialogs.expect_dialog([&restorable](QDialog &dialog) {
            auto &history = static_cast<HistoryDialog &>(dialog);
            restorable = history.restore_button->isEnabled();
            return int(QDialog::Rejected);
        });
        window->history_menu_action()->trigger();
        QVERIFY(!restorable);
        QCOMPARE(_dialogs.texts(Kind::Dialog).size(), 1);

        // The data folder stays where it is.
        const MainWindow::SettingsRun run = window->_prepare_settings();
        QVERIFY(!run.dialog->change_location_button->isEnabled());
        QVERIFY(!run.dialog->reset_location_button->isEnabled());

        // Every note opens.
        click_row(*window, first);
        QCOMPARE(window->current_note_id(), first);
        QCOMPARE(window->title_edit()->text(), "First");
        QCOMPARE(window->body_edit()->toPlainText(), "one two");
        QCOMPARE(window->status()->text(), "2 words · 1 min · Read-only");
        click_row(*window, second);
        QCOMPARE(window->current_note_id(), second);
        QCOMPARE(window->title_edit()->text(), "Second");

        // Closing asks nothing: no dialog is expected.
        QVERIFY(window->close());
    }
    // The folder is unlocked first so that every file can be read for the digest.
    locked.reset();
    QCOMPARE(folder_digest(folder), before);
}

void TestWindowPermissionsUnprivileged::read_only_library_opens_at_start_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("has_notes");
    QTest::addColumn<QString>("opened");
    // Even in "new" mode, where no note can be made, the library opens at the last active note,
    // Last.
    QTest::newRow("new") << "new" << true << "Last";
    QTest::newRow("latest") << "latest" << true << "Latest";
    QTest::newRow("last") << "last" << true << "Last";
    // With no notes, nothing is opened and the title is empty.
    QTest::newRow("empty library") << "last" << false << "";
}

// A library that can make no new note still opens, whichever note the
// start-up mode asks for: at a note that exists, or at none.
void TestWindowPermissionsUnprivileged::read_only_library_opens_at_start()
{
    QFETCH(QString, mode);
    QFETCH(bool, has_notes);
    QFETCH(QString, opened);
    {
        NoteRepository store(_db_path);
        if (has_notes) {
            const qint64 last = store.create_with("Last", "", "older").id();
            store.create_with("Latest", "", "newer");
            QSettings().setValue("notes/last_active_id", last);
        }
        // Read-only through the stored version alone, so these rows need no permission change and
        // do not skip under root.
        QCOMPARE(
            sqlite3_exec(store.connection(), "PRAGMA user_version = 99", nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    QSettings().setValue("notes/startup_mode", mode);
    _dialogs.expect_warning();
    MainWindow window(std::make_unique<NoteRepository>(_db_path, database_access(_db_path)));
    QTRY_COMPARE(_dialogs.texts(Kind::Warning).size(), 1);
    QCOMPARE(window.current_note_id().has_value(), has_notes);
    QCOMPARE(window.title_edit()->text(), opened);
    QCOMPARE(window.note_list()->count(), has_notes ? 2 : 0);
    // The repository itself lists both notes, or none for an empty library.
    QCOMPARE(window.repository().list_rows(QString(), "all", "modified", false, 10).size(),
             has_notes ? 2 : 0);
}

QTEST_MAIN(TestWindowPermissionsUnprivileged)
#include "tst_windowpermissions_unprivileged.moc"
