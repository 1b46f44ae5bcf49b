// The window where the operating system refuses access: export and backup into
// read-only folders, and a read-only database. Run as an ordinary user (see
// tests/support/run-unprivileged), since root ignores file permissions.

#include "app/mainwindow.h"
#include "editing/editor.h"
#include "store/exporter.h"
#include "support/featurefixture.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

using Kind = ScriptedDialogs::Kind;

using test_support::ReadOnly;

class TestWindowPermissionsUnprivileged : public WindowTest {
    Q_OBJECT
private slots:
    void export_into_read_only_folder();
    void backup_into_read_only_folder();
    void backup_folder_turns_read_only_half_way();
    void read_only_database_keeps_the_text();

private:
    void prepare_test_case() override;
    void finish_test() override;
    std::unique_ptr<MainWindow> window_on_notes(const QStringList &titles);

    qint64 _note = 0;
};

void TestWindowPermissionsUnprivileged::prepare_test_case()
{
    test_support::announce_user();
}

void TestWindowPermissionsUnprivileged::finish_test()
{
    set_backup_file_hook({});
}

std::unique_ptr<MainWindow>
TestWindowPermissionsUnprivileged::window_on_notes(const QStringList &titles)
{
    {
        NoteRepository store(_db_path);
        for (const QString &title : titles)
            _note = store.create(title).id();
    }
    return window_with_open_note(_db_path, _note);
}

void TestWindowPermissionsUnprivileged::export_into_read_only_folder()
{
    SKIP_IF_ROOT();
    auto window = window_on_notes({"Plan"});
    const QString locked = _folder->filePath("locked");
    QVERIFY(QDir().mkdir(locked));
    ReadOnly read_only(locked);
    const QString target = locked + "/plan.md";
    _dialogs.expect_save_file_name(target);
    _dialogs.expect_warning();
    window->export_current();
    const QString warning = _dialogs.last_text(Kind::Warning);
    QVERIFY2(warning.contains(QDir::toNativeSeparators(target)), qPrintable(warning));
    QVERIFY2(warning.contains("Permission denied"), qPrintable(warning));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(window->status()->text(), QString::fromUtf8("0 words · 0 min · Saved"));
}

void TestWindowPermissionsUnprivileged::backup_into_read_only_folder()
{
    SKIP_IF_ROOT();
    auto window = window_on_notes({"One", "Two"});
    const QString locked = _folder->filePath("locked");
    QVERIFY(QDir().mkdir(locked));
    ReadOnly read_only(locked);
    _dialogs.expect_existing_directory(locked);
    _dialogs.expect_warning();
    window->backup_all();
    const QString warning = _dialogs.last_text(Kind::Warning);
    QVERIFY2(warning.startsWith("The backup could not be completed"), qPrintable(warning));
    // Nothing was written, so there is no partial backup to point to.
    QVERIFY(!warning.contains("written before the failure"));
    QCOMPARE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestWindowPermissionsUnprivileged::backup_folder_turns_read_only_half_way()
{
    SKIP_IF_ROOT();
    auto window = window_on_notes({"One", "Two", "Three"});
    const QString target = _folder->filePath("backups");
    QVERIFY(QDir().mkdir(target));
    std::optional<ReadOnly> locked;
    set_backup_file_hook([&locked](const QString &path) {
        if (!locked)
            locked.emplace(QFileInfo(path).path());
    });
    _dialogs.expect_existing_directory(target);
    _dialogs.expect_warning();
    window->backup_all();
    QVERIFY(locked);

    const QStringList folders = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(folders.size(), 1);
    const QString partial = QDir(target).filePath(folders.first());
    QCOMPARE(QDir(partial).entryList(QDir::Files).size(), 1);
    const QString warning = _dialogs.last_text(Kind::Warning);
    QVERIFY2(warning.startsWith("The backup could not be completed"), qPrintable(warning));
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
    auto window = window_with_open_note(_db_path, _note);
    window->body_edit()->setPlainText("typed into a read-only library");
    QVERIFY(!window->save_current());
    QVERIFY2(window->status()->text().endsWith("Not saved: attempt to write a readonly database"),
             qPrintable(window->status()->text()));
    QCOMPARE(window->body_edit()->toPlainText(), "typed into a read-only library");
    QCOMPARE(window->current_note_id(), _note);
}

QTEST_MAIN(TestWindowPermissionsUnprivileged)
#include "tst_windowpermissions_unprivileged.moc"
