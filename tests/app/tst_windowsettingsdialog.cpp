/*
 * Exercises the main window's settings dialog and data-folder actions on a WindowTest fixture
 * whose scripted dialogs answer message boxes, directory pickers and URL opening. Each test queues
 * its answers with the expect_ calls before the action that asks for them, then compares the
 * recorded box titles and texts. A settings run starts with _prepare_settings and ends with
 * _finish_settings, whose flag chooses save or cancel; results are read back from QSettings and
 * the window. Most tests build their window with make_window on a store in the fixture folder's
 * home directory.
 */
#include "app/datafolder.h"
#include "app/mainwindow.h"
#include "editing/editor.h"
#include "presentation/i18n.h"
#include "settings/combobox.h"
#include "settings/databasepath.h"
#include "settings/settingsdialog.h"
#include "settings/shortcutedit.h"
#include "settings/switch.h"
#include "support/windowfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QUrl>
#include <QtTest>

using Kind = ScriptedDialogs::Kind;

class TestWindowSettingsDialog : public WindowTest {
    Q_OBJECT
private slots:
    void cancel_restores_appearance();
    void save_stores_and_applies();
    void unchanged_language_is_not_written();
    void save_shows_new_shortcuts_in_note_menu();
    void backup_request_writes_backup();

    void open_folder_data();
    void open_folder();
    void move_to_folder_with_database_data();
    void move_to_folder_with_database();
    void move_to_current_folder();
    void reset_when_default_in_use();
    void data_folder_boxes_in_spanish();
    void failed_move_keeps_store();

private:
    std::unique_ptr<MainWindow> make_window();
};

std::unique_ptr<MainWindow> TestWindowSettingsDialog::make_window()
{
    // The store file lives in home, so the folder must exist before the repository opens
    // home/notes.db; later tests compare paths against it.
    QDir(_folder->path()).mkpath("home");
    return std::make_unique<MainWindow>(
        std::make_unique<NoteRepository>(_folder->filePath("home/notes.db")));
}

void TestWindowSettingsDialog::cancel_restores_appearance()
{
    auto window = make_window();
    const QString theme = window->theme_name();
    const int size = window->editor_font_size();
    {
        // The run lives only in this block; the checks after it see the window once the run is
        // gone.
        const MainWindow::SettingsRun run = window->_prepare_settings();
        // Dialog changes are previewed live: the window and the dialog's theme property follow
        // before anything is saved.
        run.dialog->theme_combo->setCurrentText("Light");
        QCOMPARE(window->theme_name(), QString("Light"));
        QCOMPARE(run.dialog->property("scrivelarkTheme").toString(), QString("Light"));
        // Every step of the spin box is applied to the editor at once, not only the last one.
        for (int step : {14, 20, 26}) {
            run.dialog->editor_font_size->setValue(step);
            QCOMPARE(window->editor_font_size(), step);
        }
        run.dialog->editor_width_combo->setCurrentIndex(
            run.dialog->editor_width_combo->findData("full"));
        QCOMPARE(window->editor_width_mode(), QString("full"));
        // false cancels the run, which is expected to undo every live preview.
        window->_finish_settings(run, false);
    }
    QCOMPARE(window->theme_name(), theme);
    QCOMPARE(window->editor_font_size(), size);
    // Cancelling returns to the cozy width, seen here as a maximum content width of 850.
    QCOMPARE(window->editor_width_mode(), QString("cozy"));
    QCOMPARE(window->editor_content()->maximumWidth(), 850);
    QSettings stored;
    // Cancel writes nothing to QSettings and shows no box.
    QVERIFY(!stored.contains("theme"));
    QVERIFY(!stored.contains("appearance/editor_font_size"));
    QVERIFY(_dialogs.box_titles().isEmpty());
}

void TestWindowSettingsDialog::save_stores_and_applies()
{
    auto window = make_window();
    {
        const MainWindow::SettingsRun run = window->_prepare_settings();
        SettingsDialog &dialog = *run.dialog;
        dialog.theme_combo->setCurrentText("Light");
        // Two changes in a row: only the last, Dark, is expected in storage.
        dialog.theme_combo->setCurrentText("Dark");
        dialog.editor_font_size->setValue(15);
        // Index 0 of the spellcheck combo stores an empty language and leaves spellcheck off, as
        // checked below.
        dialog.spellcheck_language_combo->setCurrentIndex(0);
        dialog.auto_pair_switch->setChecked(false);
        dialog.search_archived_switch->setChecked(true);
        // Picking a language that differs from the stored one brings the "Interface language
        // changed" box, hence the information answer queued next.
        dialog.language_combo->setCurrentIndex(dialog.language_combo->findData("en"));
        // A cleared shortcut is stored as an empty string and leaves the action without a
        // shortcut, while untouched ones such as new keep Ctrl+N.
        dialog.shortcut_edits.value(u"save")->clear();
        _dialogs.expect_information();
        window->_finish_settings(run, true);
    }
    QSettings stored;
    QCOMPARE(stored.value("theme").toString(), QString("Dark"));
    QCOMPARE(stored.value("appearance/editor_font_size").toInt(), 15);
    QCOMPARE(stored.value("editor/auto_pair").toBool(), false);
    QVERIFY(!window->auto_pair_enabled());
    QCOMPARE(stored.value("editor/spellcheck_language").toString(), QString());
    QVERIFY(!window->spellcheck_language());
    QCOMPARE(stored.value("notes/search_archived").toBool(), true);
    QVERIFY(window->search_archived());
    QCOMPARE(stored.value("language/interface").toString(), QString("en"));
    QCOMPARE(window->interface_language(), QString("en"));
    QCOMPARE(_dialogs.box_titles(), QStringList({"Interface language changed"}));
    QCOMPARE(stored.value("keymap/save").toString(), QString());
    QVERIFY(window->action("save")->shortcut().isEmpty());
    QCOMPARE(stored.value("keymap/new").toString(), QString("Ctrl+N"));

    // Opening again shows what was saved.
    const MainWindow::SettingsRun again = window->_prepare_settings();
    // A fresh run reads back the saved language and the empty save shortcut.
    QCOMPARE(again.dialog->preferences().interface_language, QString("en"));
    QCOMPARE(again.dialog->shortcut_values().value(u"save"), QString());
}

void TestWindowSettingsDialog::unchanged_language_is_not_written()
{
    auto window = make_window();
    {
        const MainWindow::SettingsRun run = window->_prepare_settings();
        // Saving with nothing changed still writes the theme, but not the language, and shows no
        // box.
        window->_finish_settings(run, true);
    }
    QSettings stored;
    QVERIFY(!stored.contains("language/interface"));
    QVERIFY(stored.contains("theme"));
    QVERIFY(_dialogs.box_titles().isEmpty());
}

void TestWindowSettingsDialog::save_shows_new_shortcuts_in_note_menu()
{
    auto window = make_window();
    const Note note = window->repository().create("Open note");
    window->refresh_notes(note.id());
    // A note is open so the note menu's pin item is present and can show the new shortcut.
    window->load_note(note.id());
    {
        const MainWindow::SettingsRun run = window->_prepare_settings();
        run.dialog->shortcut_edits.value(u"pin")->setKeySequence(QKeySequence("Ctrl+Shift+K"));
        window->_finish_settings(run, true);
    }
    QCOMPARE(window->action("pin")->shortcut(), QKeySequence("Ctrl+Shift+K"));
    QCOMPARE(QSettings().value("keymap/pin").toString(), QString("Ctrl+Shift+K"));
    // The menu text uses the native form of the key sequence, so the comparison converts it the
    // same way.
    QVERIFY(window->pin_menu_action()->text().contains(
        QKeySequence("Ctrl+Shift+K").toString(QKeySequence::NativeText)));
}

void TestWindowSettingsDialog::backup_request_writes_backup()
{
    auto window = make_window();
    // A note is created so the backup has something to write.
    window->repository().create("Backed up");
    const QString target = _folder->filePath("backups");
    QDir().mkpath(target);
    // The directory pick answers with target; the information box reports the finished backup.
    _dialogs.expect_existing_directory(target);
    _dialogs.expect_information();
    const MainWindow::SettingsRun run = window->_prepare_settings();
    // Emitting the signal runs the backup as the dialog's button would; exactly one new directory
    // with the backup prefix is expected.
    emit run.dialog->markdown_backup_requested();
    QCOMPARE(QDir(target)
                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                 .filter("Scrivelark Backup ")
                 .size(),
             1);
}

void TestWindowSettingsDialog::open_folder_data()
{
    QTest::addColumn<bool>("desktop_opens");
    QTest::newRow("opened") << true;
    QTest::newRow("refused") << false;
}

void TestWindowSettingsDialog::open_folder()
{
    QFETCH(bool, desktop_opens);
    // The URL opener returns desktop_opens; when it refuses, a warning box naming the folder is
    // expected.
    _dialogs.expect_open_url(desktop_opens);
    if (!desktop_opens)
        _dialogs.expect_warning();
    auto window = make_window();
    window->open_data_folder();
    // The canonical path is compared because the URL and the box text use the resolved folder.
    const QString folder = QFileInfo(_folder->filePath("home")).canonicalFilePath();
    QCOMPARE(_dialogs.texts(Kind::OpenUrl), QStringList({QUrl::fromLocalFile(folder).toString()}));
    QCOMPARE(_dialogs.box_titles(),
             desktop_opens ? QStringList() : QStringList({"Could not open folder"}));
    QCOMPARE(_dialogs.box_texts(), desktop_opens ? QStringList() : QStringList({folder}));
}

void TestWindowSettingsDialog::move_to_folder_with_database_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("confirmed") << QMessageBox::Yes;
    QTest::newRow("cancelled") << QMessageBox::Cancel;
}

void TestWindowSettingsDialog::move_to_folder_with_database()
{
    QFETCH(QMessageBox::StandardButton, answer);
    auto window = make_window();
    const Note note = window->repository().create("Moved note");
    window->refresh_notes(note.id());
    window->load_note(note.id());
    // An unsaved edit before the move is expected in the moved database afterwards.
    window->body_edit()->setPlainText("edited before the move");

    const QString target = _folder->filePath("target");
    QDir().mkpath(target);
    const QString destination = QDir(target).filePath("scrivelark.db");
    // A file already at the destination forces the "Database already exists" question.
    QFile earlier(destination);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    const MainWindow::SettingsRun run = window->_prepare_settings();
    if (answer == QMessageBox::Cancel) {
        // Cancel to putting the earlier database aside.
        _dialogs.expect_warning_question(QMessageBox::Cancel);
        // Calling _relocate_database directly skips the change confirmation, so only the one
        // cancelled question is asked.
        window->_relocate_database(QFileInfo(destination).absoluteFilePath(), run.dialog.get());
        QCOMPARE(_dialogs.box_titles(), QStringList({"Database already exists"}));
        // Cancelling leaves the earlier file untouched and the setting unwritten.
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"scrivelark.db"}));
        QVERIFY(!QSettings().contains("data/database_path"));
        return;
    }
    // Yes to the change and to putting the earlier database aside.
    _dialogs.expect_warning_question(QMessageBox::Yes);
    // Answers are consumed in asking order: confirm the change, confirm putting the earlier file
    // aside, pick target, then the final information box.
    _dialogs.expect_warning_question(QMessageBox::Yes);
    _dialogs.expect_existing_directory(target);
    _dialogs.expect_information();
    // The signal runs the whole change flow: confirmation, directory pick, relocation.
    emit run.dialog->change_data_folder_requested();

    const QString moved = QFileInfo(destination).canonicalFilePath();
    QCOMPARE(QFileInfo(window->repository().path()).canonicalFilePath(), moved);
    // The stored setting uses native separators while the repository path is compared canonically.
    QCOMPARE(QSettings().value("data/database_path").toString(), QDir::toNativeSeparators(moved));
    QCOMPARE(run.dialog->database_location->text(),
             QDir::toNativeSeparators(QFileInfo(moved).path()));
    QCOMPARE(_dialogs.box_titles(),
             QStringList({"Change data folder", "Database already exists", "Data folder changed"}));
    // The last box names both the new database and the old one.
    QVERIFY(_dialogs.box_texts().last().contains(QDir::toNativeSeparators(moved)));
    QVERIFY(_dialogs.box_texts().last().contains(
        QFileInfo(_folder->filePath("home/notes.db")).canonicalFilePath()));
    QCOMPARE(window->repository().get(note.id()).body(), QString("edited before the move"));
    QCOMPARE(window->current_note_id(), std::optional<qint64>(note.id()));
    const QStringList files = QDir(target).entryList(QDir::Files | QDir::Hidden);
    QVERIFY(files.contains("scrivelark.db"));
    // Exactly one put-aside copy, named with the before-relocation prefix, sits beside the new
    // database.
    QCOMPARE(files.filter("scrivelark-before-relocation-").size(), 1);

    // Edits go to the new file; the old one keeps the state of the move.
    window->body_edit()->setPlainText("edited after the move");
    QVERIFY(window->save_current(false));
    // Opening the old file shows it still holds the body as it was at the move, not the later
    // edit.
    NoteRepository old(_folder->filePath("home/notes.db"));
    QCOMPARE(old.get(note.id()).body(), QString("edited before the move"));
}

void TestWindowSettingsDialog::move_to_current_folder()
{
    auto window = make_window();
    // The file name of a move is always scrivelark.db: use it in place.
    const QString home = _folder->filePath("home");
    _dialogs.expect_information();
    // Moving to home/scrivelark.db first makes the current path the same as where a move to home
    // would land.
    window->_relocate_database(QDir(home).filePath("scrivelark.db"), nullptr);
    // Drops the boxes recorded so far so the next comparison sees only the change flow.
    _dialogs.clear();

    _dialogs.expect_warning_question(QMessageBox::Yes);
    _dialogs.expect_existing_directory(home);
    _dialogs.expect_information();
    // Choosing the folder already in use ends with "Data folder unchanged" and the canonical
    // folder path.
    window->change_data_folder(nullptr);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Change data folder", "Data folder unchanged"}));
    QCOMPARE(_dialogs.box_texts().last(),
             QDir::toNativeSeparators(QFileInfo(home).canonicalFilePath()));
}

void TestWindowSettingsDialog::reset_when_default_in_use()
{
    // The default folder must exist for the store to open there.
    QDir().mkpath(QFileInfo(settings::default_database_path()).path());
    MainWindow window(std::make_unique<NoteRepository>(settings::default_database_path()));
    _dialogs.expect_information();
    window.reset_data_folder(nullptr);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Already using default location"}));
    // The store is closed before its file is removed, so the default path is left empty for later
    // tests.
    window.repository().close();
    QFile::remove(settings::default_database_path());
}

void TestWindowSettingsDialog::data_folder_boxes_in_spanish()
{
    i18n::DictionaryTranslator spanish("es");
    QCoreApplication::installTranslator(&spanish);
    // The scope guard removes the translator even when a check returns early.
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&spanish); });
    auto window = make_window();
    _dialogs.expect_warning_question(QMessageBox::Cancel);
    _dialogs.expect_warning_question(QMessageBox::Cancel);
    // Both questions are cancelled; only their translated titles are compared.
    window->change_data_folder(nullptr);
    window->reset_data_folder(nullptr);
    QCOMPARE(_dialogs.box_titles(),
             QStringList({"Cambiar carpeta de datos",
                          QString::fromUtf8("Restablecer ubicación de los datos")}));
}

void TestWindowSettingsDialog::failed_move_keeps_store()
{
    auto window = make_window();
    const QString store_path = window->repository().path();
    // A file where the folder should be: the copy cannot be written.
    const QString blocked = _folder->filePath("blocked");
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    _dialogs.expect_critical();
    // The target lies under a regular file, so the folder cannot be made and a critical box is
    // expected.
    window->_relocate_database(QDir(blocked).filePath("sub/scrivelark.db"), nullptr);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Could not move data"}));
    // After the failure the window keeps its store at the old path, still writable, and the
    // setting stays unwritten.
    QCOMPARE(window->repository().path(), store_path);
    window->repository().create("still usable");
    QVERIFY(!QSettings().contains("data/database_path"));
}

// A full application object is created, as the widgets under test need one.
QTEST_MAIN(TestWindowSettingsDialog)
#include "tst_windowsettingsdialog.moc"
