// The data folder where the operating system refuses access: start-up on a
// read-only data folder, and the move's steps that permissions can make fail.
// Run as an ordinary user (see tests/support/run-unprivileged), since root
// ignores file permissions; the other steps fail through a seam in
// tst_datafolder.

#include "app/application.h"
#include "app/mainwindow.h"
#include "settings/databasepath.h"
#include "support/unprivileged.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtTest>

using Kind = ScriptedDialogs::Kind;

class TestDataFolderUnprivileged : public WindowTest {
    Q_OBJECT
private slots:
    void read_only_data_folder_at_start_up_data();
    void read_only_data_folder_at_start_up();
    void read_only_data_folder_holding_notes();
    void read_only_destination_folder();
    void read_only_settings_folder();
    void preferences_in_a_read_only_settings_folder();

private:
    void prepare_test_case() override;
    void finish_test() override;
};

namespace {

constexpr QFileDevice::Permissions READ_ONLY = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions WRITABLE =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Every file below a folder with a digest of its content.
QStringList folder_state(const QString &folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray digest =
            file.open(QIODevice::ReadOnly)
                ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()
                : QByteArray("unreadable");
        state << QDir(folder).relativeFilePath(path) + QLatin1Char('=') +
                     QString::fromLatin1(digest);
    }
    state.sort();
    return state;
}

// Writes the settings file, then makes its folder read-only: the folder, or
// an empty text when that failed.
QString settings_folder_made_read_only()
{
    QSettings stored;
    stored.setValue("theme", "Dark");
    stored.sync();
    const QString folder = QFileInfo(stored.fileName()).path();
    if (stored.status() != QSettings::NoError || !QFile::setPermissions(folder, READ_ONLY))
        return QString();
    return folder;
}

} // namespace

void TestDataFolderUnprivileged::prepare_test_case()
{
    test_support::announce_user();
}

void TestDataFolderUnprivileged::finish_test()
{
    // Writable again, so the temporary folder can be removed.
    QDirIterator it(_folder->path(), QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), WRITABLE);
}

void TestDataFolderUnprivileged::read_only_data_folder_at_start_up_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("data folder missing, its parent read-only") << "parent";
    QTest::newRow("empty read-only data folder") << "empty";
}

// Without a library there is nothing to read: the program ends with status 1
// and says why; nothing in the folder changes.
void TestDataFolderUnprivileged::read_only_data_folder_at_start_up()
{
    SKIP_IF_ROOT();
    QFETCH(QString, state);
    const QDir root(_folder->path());
    QVERIFY(root.mkpath("config") && root.mkpath("data"));
    const QString data_folder = root.filePath("data/Scrivelark/Scrivelark");
    if (state != "parent")
        QVERIFY(QDir().mkpath(data_folder));
    const QString locked = state == "parent" ? root.filePath("data") : data_folder;
    const QStringList before = folder_state(root.filePath("data"));
    QVERIFY(QFile::setPermissions(locked, READ_ONLY));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", root.path());
    environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
    environment.insert("XDG_DATA_HOME", root.filePath("data"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(SCRIVELARK_EXECUTABLE, {});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 1);
    const QString reason = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(reason.contains("could not start") && reason.contains("Scrivelark"),
             qPrintable(reason));
    QVERIFY2(reason.contains(QDir::toNativeSeparators(data_folder)), qPrintable(reason));

    QVERIFY(QFile::setPermissions(locked, WRITABLE));
    QCOMPARE(folder_state(root.filePath("data")), before);
}

// No lock file can be made beside the library, and nothing can change it
// there: it is opened read-only, with the notice, and the folder stays as it was.
void TestDataFolderUnprivileged::read_only_data_folder_holding_notes()
{
    SKIP_IF_ROOT();
    const QString data_folder = settings::default_data_folder();
    QVERIFY(QDir().mkpath(data_folder));
    {
        NoteRepository notes(settings::default_database_path());
        notes.create("Written before");
    }
    const QStringList before = folder_state(data_folder);
    QVERIFY(QFile::setPermissions(data_folder, READ_ONLY));
    _dialogs.expect_warning();
    QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
    const int status = start_application(*qApp, true);
    QVERIFY(QFile::setPermissions(data_folder, WRITABLE));
    QCOMPARE(status, 0);
    QCOMPARE(folder_state(data_folder), before);
    QCOMPARE(_dialogs.box_texts().size(), 1);
    QVERIFY2(_dialogs.last_text(Kind::Warning).startsWith("This library is read-only:"),
             qPrintable(_dialogs.last_text(Kind::Warning)));
}

// The copy cannot be written: the store in use stays, nothing is left behind.
void TestDataFolderUnprivileged::read_only_destination_folder()
{
    SKIP_IF_ROOT();
    QDir(_folder->path()).mkpath("home");
    QDir(_folder->path()).mkpath("target");
    MainWindow window(std::make_unique<NoteRepository>(_folder->filePath("home/scrivelark.db")));
    const Note note = window.repository().create("Stays");
    const QString target = _folder->filePath("target");
    QVERIFY(QFile::setPermissions(target, READ_ONLY));

    _dialogs.expect_critical();
    window._relocate_database(QDir(target).filePath("scrivelark.db"), nullptr);
    QCOMPARE(_dialogs.box_titles(), QStringList({"Could not move data"}));
    QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                 QDir::NoDotAndDotDot));
    QCOMPARE(window.repository().path(), _folder->filePath("home/scrivelark.db"));
    window.repository().update(note.id(), "Still writable", "", "");
    QVERIFY(!window.settings().contains("data/database_path"));
}

// The new location cannot be stored: nothing is moved, the folder is as it was.
void TestDataFolderUnprivileged::read_only_settings_folder()
{
    SKIP_IF_ROOT();
    QDir(_folder->path()).mkpath("home");
    QDir(_folder->path()).mkpath("target");
    MainWindow window(std::make_unique<NoteRepository>(_folder->filePath("home/scrivelark.db")));
    window.repository().create("Stays");
    const QString settings_folder = settings_folder_made_read_only();
    QVERIFY(!settings_folder.isEmpty());

    const QString target = _folder->filePath("target");
    _dialogs.expect_critical();
    window._relocate_database(QDir(target).filePath("scrivelark.db"), nullptr);
    QVERIFY(QFile::setPermissions(settings_folder, WRITABLE));

    QCOMPARE(_dialogs.box_titles(), QStringList({"Could not move data"}));
    QVERIFY2(_dialogs.last_text(Kind::Critical).contains("could not be stored"),
             qPrintable(_dialogs.last_text(Kind::Critical)));
    QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                 QDir::NoDotAndDotDot));
    QCOMPARE(window.repository().path(), _folder->filePath("home/scrivelark.db"));
    // The window syncs its own settings once events run.
    QCoreApplication::processEvents();
    QVERIFY(!QSettings().contains("data/database_path"));
}

// Preferences saved where the settings file cannot be written are said to
// last only until the program closes.
void TestDataFolderUnprivileged::preferences_in_a_read_only_settings_folder()
{
    SKIP_IF_ROOT();
    QDir(_folder->path()).mkpath("home");
    MainWindow window(std::make_unique<NoteRepository>(_folder->filePath("home/scrivelark.db")));
    const QString settings_folder = settings_folder_made_read_only();
    QVERIFY(!settings_folder.isEmpty());
    _dialogs.expect_warning();
    save_settings(window, [](SettingsDialog &) {});
    QVERIFY(QFile::setPermissions(settings_folder, WRITABLE));
    const QString told = _dialogs.last_text(Kind::Warning);
    QVERIFY2(told.startsWith("Your settings could not be saved to"), qPrintable(told));
    QVERIFY(told.contains(QDir::toNativeSeparators(QSettings().fileName())));
}

QTEST_MAIN(TestDataFolderUnprivileged)
#include "tst_datafolder_unprivileged.moc"
