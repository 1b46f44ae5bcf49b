/*
 * Tests of the main window's export of the open note to a Markdown file and its backup of every
 * note into a new folder, driven through scripted dialogs. Each test queues the answers of the
 * file, folder and message dialogs it expects, calls export_current or backup_all, then checks the
 * files on disk, the texts the dialogs were shown and the status line. Data-driven cases pair a
 * _data function listing rows with a body that reads them back by QFETCH.
 */
#include "app/mainwindow.h"
#include "editing/editor.h"
#include "support/featurefixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QtTest>

using Kind = ScriptedDialogs::Kind;

class TestWindowExport : public WindowTest {
    Q_OBJECT
private slots:
    void no_open_note_exports_nothing();
    void cancel_writes_nothing();
    void suffix_data();
    void suffix();
    void appended_suffix_asks_before_replacing_data();
    void appended_suffix_asks_before_replacing();
    void unwritable_folder_reported_data();
    void unwritable_folder_reported();
    void unwritable_backup_folder_reported();
    void backup_writes_every_note();
    void backup_cancelled();
    void backup_when_open_note_unsaved_data();
    void backup_when_open_note_unsaved();
    void second_backup_in_same_second_fails();
    void dialogs_open_in_the_last_folder_used();
    void backup_of_one_note_says_note();

private:
    std::unique_ptr<MainWindow> window_on_note(const QString &title);
    static QString read(const QString &path);

    // Id of the note window_on_note stored; tests use it to build backup file names and to reopen
    // a window on the same note.
    qint64 _note = 0;
};

// The store lives in its own scope, so its connection is closed before the window opens the same
// database file on the new note.
std::unique_ptr<MainWindow> TestWindowExport::window_on_note(const QString &title)
{
    {
        NoteRepository store(_db_path);
        _note = store.create(title).id();
    }
    return window_with_open_note(_db_path, _note);
}

// Returns an empty string when the file cannot be opened, so a missing file simply compares
// unequal to any expected text.
QString TestWindowExport::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// With no note open, export_current shows no dialog at all: the recorded call list stays empty.
void TestWindowExport::no_open_note_exports_nothing()
{
    auto window = window_on_note("Note");
    window->close_note();
    window->export_current();
    QVERIFY(_dialogs.calls.isEmpty());
}

void TestWindowExport::cancel_writes_nothing()
{
    auto window = window_on_note("Plan: a/b?");
    window->body_edit()->setPlainText("pending");
    // An empty file name is the answer of a cancelled save dialog.
    _dialogs.expect_save_file_name(QString());
    window->export_current();
    // The suggested name shows how a title becomes a file name: ':' and '/' each turn into '-',
    // '?' is dropped and '.md' is added, so "Plan: a/b?" is offered as "Plan- a-b.md".
    QCOMPARE(QFileInfo(_dialogs.last_text(Kind::SaveFileName)).fileName(), "Plan- a-b.md");
    // The pending edit was saved before the dialog.
    QCOMPARE(window->repository().get(_note).body(), "pending");
    // Cancelled, so the status must not report an export.
    QVERIFY(!window->status()->text().endsWith("Exported"));
}

// '.md' is added unless the typed name already ends in it in any letter case: "plan" gets it,
// "plan.MD" is kept, and "plan.txt" keeps its own suffix and still gets '.md' after it.
void TestWindowExport::suffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "out/plan"
                               << "out/plan.md";
    QTest::newRow("capital suffix") << "out/plan.MD"
                                    << "out/plan.MD";
    QTest::newRow("other suffix") << "out/plan.txt"
                                  << "out/plan.txt.md";
}

void TestWindowExport::suffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    auto window = window_on_note("Plan");
    window->body_edit()->setPlainText("two words");
    _dialogs.expect_save_file_name(_folder->filePath(typed));
    window->export_current();
    QCOMPARE(_dialogs.calls.size(), 1);
    const QString text = read(_folder->filePath(written));
    // The file opens with a front-matter block holding the note id and ends with a blank line, the
    // body and a final newline.
    QVERIFY(text.startsWith("---\nid: "));
    QVERIFY(text.endsWith("\n\ntwo words\n"));
    // "two words" counts as 2 words and 1 minute of reading; "Exported" follows the counts.
    QCOMPARE(window->status()->text(), QString::fromUtf8("2 words · 1 min · Exported"));
}

// When the program added the suffix, it must ask itself before replacing an existing plan.md; a
// name typed with '.md' was already asked about by the file dialog, so no question follows and the
// file is replaced.
void TestWindowExport::appended_suffix_asks_before_replacing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("suffix added, keep") << "plan" << int(QMessageBox::No) << true << false;
    QTest::newRow("suffix added, replace") << "plan" << int(QMessageBox::Yes) << true << true;
    // The file dialog itself asked about a name typed with its suffix.
    QTest::newRow("typed with suffix") << "plan.md" << int(QMessageBox::No) << false << true;
}

void TestWindowExport::appended_suffix_asks_before_replacing()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, replaced);
    auto window = window_on_note("Plan");
    const QString existing = _folder->filePath("plan.md");
    {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    _dialogs.expect_save_file_name(_folder->filePath(typed));
    // A question is queued only for rows that expect one; the count check after the export shows
    // whether one was asked.
    if (asked)
        _dialogs.expect_question(QMessageBox::StandardButton(answer));
    window->export_current();
    QCOMPARE(_dialogs.count(Kind::Question), asked ? 1 : 0);
    if (asked)
        QVERIFY(_dialogs.last_text(Kind::Question).contains(QDir::toNativeSeparators(existing)));
    // The file counts as replaced once it no longer holds "keep me".
    QCOMPARE(read(existing) != "keep me", replaced);
    QCOMPARE(window->status()->text().endsWith("Exported"), replaced);
}

void TestWindowExport::unwritable_folder_reported_data()
{
    // Two ways to make the folder unwritable: a directory without write permission, or a plain
    // file where the folder should be, so the target path runs through a file.
    QTest::addColumn<bool>("read_only_folder");
    QTest::newRow("read-only folder") << true;
    QTest::newRow("folder path through a file") << false;
}

void TestWindowExport::unwritable_folder_reported()
{
    QFETCH(bool, read_only_folder);
    auto window = window_on_note("Plan");
    const QString blocked = _folder->filePath("blocked");
    if (read_only_folder) {
        QVERIFY(QDir().mkdir(blocked));
        QVERIFY(QFile::setPermissions(blocked, QFile::ReadOwner | QFile::ExeOwner));
        // A user who can still write into the read-only directory makes the case meaningless, so
        // it is skipped.
        if (QFile probe(blocked + "/probe"); probe.open(QIODevice::WriteOnly))
            QSKIP("permissions do not hold for this user");
    } else {
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString target = blocked + "/plan.md";
    _dialogs.expect_save_file_name(target);
    _dialogs.expect_warning();
    window->export_current();
    QVERIFY(_dialogs.last_text(Kind::Warning).contains(QDir::toNativeSeparators(target)));
    QVERIFY(!QFile::exists(target));
    // The status keeps its saved state without "Exported"; the note is empty, hence 0 words and 0
    // min.
    QCOMPARE(window->status()->text(), QString::fromUtf8("0 words · 0 min · Saved"));
    // Owner write permission is given back so the folder and its parent can be removed afterwards.
    QFile::setPermissions(blocked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestWindowExport::unwritable_backup_folder_reported()
{
    auto window = window_on_note("Plan");
    const QString blocked = _folder->filePath("blocked");
    {
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The chosen backup folder is really a file, so no backup folder can be made inside it.
    _dialogs.expect_existing_directory(blocked);
    _dialogs.expect_warning();
    window->backup_all();
    QVERIFY(_dialogs.last_text(Kind::Warning).startsWith("The backup could not be completed"));
}

// The backup covers notes hidden from the window too: an archived note, while the pinned view and
// a search matching nothing are active, and it carries the unsaved edit.
void TestWindowExport::backup_writes_every_note()
{
    qint64 archived;
    {
        NoteRepository store(_db_path);
        archived = store.create("Old").id();
        store.set_archived(archived, true);
    }
    auto window = window_on_note("Plan");
    window->set_view("pinned");
    window->search()->setText("nothing matches");
    window->body_edit()->setPlainText("pending");
    const QString target = _folder->filePath("backups");
    QVERIFY(QDir().mkdir(target));
    _dialogs.expect_existing_directory(target);
    _dialogs.expect_information();
    window->backup_all();

    const QStringList folders = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    QVERIFY(folders.first().startsWith("Scrivelark Backup "));
    const QDir backup(QDir(target).filePath(folders.first()));
    // Each file is named by the note id, zero-padded to six digits, then " - " and the title: id 7
    // gives "000007 - Plan.md". Name order lists them by id.
    QCOMPARE(backup.entryList(QDir::Files, QDir::Name),
             QStringList({QStringLiteral("%1 - Old.md").arg(archived, 6, 10, QLatin1Char('0')),
                          QStringLiteral("%1 - Plan.md").arg(_note, 6, 10, QLatin1Char('0'))}));
    QVERIFY(
        read(backup.filePath(QStringLiteral("%1 - Plan.md").arg(_note, 6, 10, QLatin1Char('0'))))
            .endsWith("\npending\n"));
    QCOMPARE(_dialogs.texts(Kind::Information),
             QStringList("Exported 2 notes to:\n" + QDir::toNativeSeparators(backup.path())));
}

// Cancelling the folder dialog ends the backup: it is the only dialog recorded, with no message
// after it.
void TestWindowExport::backup_cancelled()
{
    auto window = window_on_note("Plan");
    window->close_note();
    _dialogs.expect_existing_directory(QString());
    window->backup_all();
    QCOMPARE(_dialogs.calls.size(), 1);
}

// Yes backs up what the database holds; Cancel stops before the folder is even asked for.
void TestWindowExport::backup_when_open_note_unsaved_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("backed_up");
    QTest::newRow("back up what is stored") << int(QMessageBox::Yes) << true;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
}

void TestWindowExport::backup_when_open_note_unsaved()
{
    QFETCH(int, answer);
    QFETCH(bool, backed_up);
    auto window = window_on_note("Plan");
    window->body_edit()->setPlainText("stored");
    QVERIFY(window->save_current(false));
    // With the repository read only, saving the new edit fails, so the open note stays unsaved
    // when the backup starts.
    set_read_only(window->repository(), true);
    window->body_edit()->setPlainText("cannot be written");
    const QString target = _folder->filePath("backups");
    QVERIFY(QDir().mkdir(target));
    _dialogs.expect_question(QMessageBox::StandardButton(answer));
    if (backed_up) {
        _dialogs.expect_existing_directory(target);
        _dialogs.expect_information();
    }
    window->backup_all();

    QVERIFY(_dialogs.last_text(Kind::Question).startsWith("The open note could not be saved"));
    // The unwritten edit stays in the editor and the status keeps reporting it as not saved,
    // whichever answer was given.
    QCOMPARE(window->body_edit()->toPlainText(), "cannot be written");
    QVERIFY(window->status()->text().contains("Not saved: "));
    const QStringList folders = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!backed_up) {
        QCOMPARE(_dialogs.count(Kind::ExistingDirectory), 0);
        QVERIFY(folders.isEmpty());
        return;
    }
    QCOMPARE(folders.size(), 1);
    const QDir backup(QDir(target).filePath(folders.first()));
    // The backup holds the last stored text, not the editor's text that could not be written.
    QVERIFY(
        read(backup.filePath(QStringLiteral("%1 - Plan.md").arg(_note, 6, 10, QLatin1Char('0'))))
            .endsWith("\nstored\n"));
}

void TestWindowExport::second_backup_in_same_second_fails()
{
    auto window = window_on_note("Plan");
    const QString target = _folder->filePath("backups");
    // The folders of this second and the next few exist already, as after a
    // backup a moment ago.
    const QDateTime now = QDateTime::currentDateTime();
    // Folders for this second and the four after it are made, so the backup's time-stamped name
    // clashes even if the clock moves on while the test runs.
    for (int second = 0; second < 5; ++second) {
        const QString name = "Scrivelark Backup " +
                             now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        QVERIFY(QDir().mkpath(QDir(target).filePath(name)));
    }
    _dialogs.expect_existing_directory(target);
    _dialogs.expect_warning();
    window->backup_all();
    // No partial backup to point to: the folder was there before.
    QVERIFY(!_dialogs.last_text(Kind::Warning).contains("written before the failure"));
    // Still five entries: the failed backup left nothing new, and none of the existing folders was
    // removed.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 5);
}

// Never the folder the program was started from: Documents (or home) until
// a folder was used, then that folder, for both dialogs and the next start.
void TestWindowExport::dialogs_open_in_the_last_folder_used()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents is used only when it exists as a directory; otherwise the home folder is expected.
    const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    const QString started_in = QDir::currentPath();
    const auto restore = qScopeGuard([&] { QDir::setCurrent(started_in); });
    // The working directory is moved into the test folder so that a dialog opening in the current
    // directory would show up as a wrong path; the guard moves it back.
    QVERIFY(QDir::setCurrent(_folder->path()));
    {
        auto window = window_on_note("Plan");
        _dialogs.expect_save_file_name(QString());
        window->export_current();
        QCOMPARE(QFileInfo(_dialogs.last_text(Kind::SaveFileName)).absolutePath(),
                 QDir(first).absolutePath());
        _dialogs.expect_existing_directory(QString());
        window->backup_all();
        QCOMPARE(QDir(_dialogs.last_text(Kind::ExistingDirectory)).absolutePath(),
                 QDir(first).absolutePath());

        const QString exports = _folder->filePath("exports");
        const QString exported = QDir(exports).filePath("plan.md");
        _dialogs.expect_save_file_name(exported);
        window->export_current();
        QVERIFY(QFileInfo::exists(exported));
        // After an export, the next one offers the note's title-based name, "Plan.md", in the
        // folder last written to, not the name typed before.
        _dialogs.expect_save_file_name(exported);
        window->export_current();
        QCOMPARE(_dialogs.last_text(Kind::SaveFileName), QDir(exports).filePath("Plan.md"));
        _dialogs.expect_existing_directory(QString());
        // The backup dialog also opens in the folder the export used.
        window->backup_all();
        QCOMPARE(_dialogs.last_text(Kind::ExistingDirectory), exports);

        const QString backups = _folder->filePath("backups");
        QVERIFY(QDir().mkdir(backups));
        _dialogs.expect_existing_directory(backups);
        _dialogs.expect_information();
        // A folder chosen for a backup in turn becomes the starting point of the export dialog.
        window->backup_all();
        _dialogs.expect_save_file_name(QString());
        window->export_current();
        QCOMPARE(_dialogs.last_text(Kind::SaveFileName), QDir(backups).filePath("Plan.md"));
    }
    // Remembered for the next start; a folder removed since is passed over.
    auto window = window_with_open_note(_db_path, _note);
    _dialogs.expect_existing_directory(QString());
    window->backup_all();
    QCOMPARE(_dialogs.last_text(Kind::ExistingDirectory), _folder->filePath("backups"));
    QVERIFY(QDir(_folder->filePath("backups")).removeRecursively());
    // Once that folder is removed, the dialog falls back to Documents or home.
    _dialogs.expect_existing_directory(QString());
    window->backup_all();
    QCOMPARE(QDir(_dialogs.last_text(Kind::ExistingDirectory)).absolutePath(),
             QDir(first).absolutePath());
}

void TestWindowExport::backup_of_one_note_says_note()
{
    auto window = window_on_note("Plan");
    _dialogs.expect_existing_directory(_folder->path());
    _dialogs.expect_information();
    window->backup_all();
    // With one note the message uses the singular "note".
    QVERIFY2(_dialogs.last_text(Kind::Information).startsWith("Exported 1 note to:\n"),
             qPrintable(_dialogs.last_text(Kind::Information)));
}

QTEST_MAIN(TestWindowExport)
#include "tst_windowexport.moc"
