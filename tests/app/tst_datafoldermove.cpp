// The data-folder move without a window: which boxes each path shows, when
// the store in use is replaced, and what the settings then record.

#include "app/datafoldermove.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QSettings>
#include <QUrl>
#include <QtTest>

// Runs DataFolderMove against a real store, using the _folder and _dialogs of WindowTest. The
// scripted dialogs answer each box and chooser and record every call.
class TestDataFolderMove : public WindowTest {
    Q_OBJECT
private slots:
    void relocate_data();
    void relocate();
    void change_data();
    void change();
    void open_folder_data();
    void open_folder();

private:
    // Each test starts with a fresh home store holding one note titled "Moved along", and both
    // counters are reset.
    void prepare_test() override;
    // Releases the store at the end of each test.
    void finish_test() override;
    std::unique_ptr<DataFolderMove> make_move();
    // The path of the database file in folder `name` under the test folder.
    QString database_in(const QString &name) const;
    // Expects the boxes and the chooser titled `titles`, in order: questions
    // answered with `answer`, the chooser with the folder `chosen`.
    void expect(const QStringList &titles, QMessageBox::StandardButton answer,
                const QString &chosen = QString());
    // The titles of every box and chooser shown, in order.
    QStringList shown_titles() const;

    // A unique_ptr cannot be copied, so make_move hands DataFolderMove this pointer by reference;
    // the move replaces the store through it, which relocate checks with _store->path().
    std::unique_ptr<NoteRepository> _store;
    // Returned by the first callback of the move; false makes relocate stop with "Could not move
    // data".
    bool _edits_stored = true;
    // Counts calls of the second callback; relocate expects exactly one after a completed move and
    // none otherwise.
    int _rereads = 0;
};

void TestDataFolderMove::prepare_test()
{
    _store = std::make_unique<NoteRepository>(database_in("home"));
    _store->update(_store->create().id(), "Moved along", "", "body");
    _edits_stored = true;
    _rereads = 0;
}

void TestDataFolderMove::finish_test()
{
    _store.reset();
}

namespace {

// The key under which a completed move records the new database path in native separators.
const QString KEY = QStringLiteral("data/database_path");

} // namespace

QString TestDataFolderMove::database_in(const QString &name) const
{
    // Creating the folder here means chooser answers and target paths exist even when no database
    // is written. Repeated calls are harmless, because mkpath succeeds on an existing folder.
    QDir(_folder->path()).mkpath(name);
    return _folder->filePath(name + "/scrivelark.db");
}

void TestDataFolderMove::expect(const QStringList &titles, QMessageBox::StandardButton answer,
                                const QString &chosen)
{
    for (const QString &title : titles) {
        // Titles not listed here, such as "Data folder changed" or "Data folder unchanged", are
        // answered as information boxes. The answers must be set up before the move runs.
        if (title == "Database already exists" || title == "Change data folder")
            _dialogs.expect_warning_question(answer);
        else if (title == "Choose New Data Folder")
            _dialogs.expect_existing_directory(chosen);
        else if (title == "Could not move data")
            _dialogs.expect_critical();
        else
            _dialogs.expect_information();
    }
}

QStringList TestDataFolderMove::shown_titles() const
{
    QStringList titles;
    for (const ScriptedDialogs::Call &call : _dialogs.calls)
        titles << call.title;
    return titles;
}

std::unique_ptr<DataFolderMove> TestDataFolderMove::make_move()
{
    // The two name strings are the pair relocate uses to open QSettings, so the recorded key can
    // be read back there.
    return std::make_unique<DataFolderMove>(
        _store, QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"),
        [this] { return _edits_stored; }, [this] { ++_rereads; }, [] {}, nullptr);
}

void TestDataFolderMove::relocate_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("edits_stored");
    QTest::addColumn<bool>("database_there");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("moved");

    const auto yes = QMessageBox::Yes;
    QTest::newRow("to an empty folder")
        << "target" << true << false << yes << QStringList{"Data folder changed"} << true;
    QTest::newRow("onto the database in use")
        << "home" << true << false << yes << QStringList{"Data folder unchanged"} << false;
    QTest::newRow("edits not stored")
        << "target" << false << false << yes << QStringList{"Could not move data"} << false;
    // Cancel keeps the database found at the target, so no recovery file is made and it keeps its
    // note.
    QTest::newRow("a database there, kept") << "target" << true << true << QMessageBox::Cancel
                                            << QStringList{"Database already exists"} << false;
    // Yes puts the earlier database aside, so exactly one recovery file appears beside the target
    // afterwards.
    QTest::newRow("a database there, put aside")
        << "target" << true << true << yes
        << QStringList{"Database already exists", "Data folder changed"} << true;
}

void TestDataFolderMove::relocate()
{
    QFETCH(QString, destination);
    QFETCH(bool, edits_stored);
    QFETCH(bool, database_there);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, titles);
    QFETCH(bool, moved);
    const QString target = database_in(destination);
    const QString home = _store->path();
    if (database_there)
        NoteRepository(target).create("Already there");
    _edits_stored = edits_stored;
    expect(titles, answer);
    auto move = make_move();

    move->relocate(target, nullptr);

    QCOMPARE(shown_titles(), titles);
    QCOMPARE(_rereads, moved ? 1 : 0);
    QCOMPARE(_store->path(), moved ? target : home);
    const QSettings settings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"));
    // A missing key reads back as an empty string, which is what the rows that do not move expect.
    QCOMPARE(settings.value(KEY).toString(), moved ? QDir::toNativeSeparators(target) : QString());
    // The note is found in whichever store is in use, so after a move the copy carries it.
    QVERIFY(_store->find_by_title("Moved along"));
    // The original stays for recovery; a database found there is put aside.
    QVERIFY(QFile::exists(home));
    if (database_there) {
        const QStringList kept =
            QDir(QFileInfo(target).path()).entryList({"scrivelark-before-relocation-*.db"});
        QCOMPARE(kept.size(), moved ? 1 : 0);
        if (!moved)
            QVERIFY(NoteRepository(target).find_by_title("Already there"));
    }
}

void TestDataFolderMove::change_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("titles");

    // An empty chosen folder stands for cancelling the chooser, because expect then passes a null
    // folder.
    QTest::newRow("declined") << QMessageBox::Cancel << "target"
                              << QStringList{"Change data folder"};
    QTest::newRow("no folder chosen")
        << QMessageBox::Yes << "" << QStringList{"Change data folder", "Choose New Data Folder"};
    QTest::newRow("folder chosen")
        << QMessageBox::Yes << "target"
        << QStringList{"Change data folder", "Choose New Data Folder", "Data folder changed"};
}

void TestDataFolderMove::change()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, chosen);
    QFETCH(QStringList, titles);
    const QString home = _store->path();
    // The chooser answers with the folder, while the store path compared below is the database
    // file inside it.
    expect(titles, answer, chosen.isEmpty() ? QString() : QFileInfo(database_in(chosen)).path());
    auto move = make_move();

    move->change(nullptr);

    QCOMPARE(shown_titles(), titles);
    // Only the row ending in "Data folder changed" moves, and the store then sits in the chosen
    // folder.
    const bool moved = titles.endsWith("Data folder changed");
    QCOMPARE(_store->path(), moved ? database_in(chosen) : home);
}

void TestDataFolderMove::open_folder_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened") << true;
    QTest::newRow("refused") << false;
}

void TestDataFolderMove::open_folder()
{
    QFETCH(bool, opens);
    // A refused open is scripted to be followed by one warning, which names the native folder path
    // under the title "Could not open folder".
    _dialogs.expect_open_url(opens);
    if (!opens)
        _dialogs.expect_warning();
    auto move = make_move();
    move->open_folder();
    const QString folder = QDir::toNativeSeparators(QFileInfo(_store->path()).path());
    // The folder is requested as a file URL built from the native folder of the store in use.
    QCOMPARE(_dialogs.texts(ScriptedDialogs::Kind::OpenUrl),
             QStringList{QUrl::fromLocalFile(folder).toString()});
    QCOMPARE(_dialogs.box_titles(),
             opens ? QStringList() : QStringList{QStringLiteral("Could not open folder")});
    QCOMPARE(_dialogs.box_texts(), opens ? QStringList() : QStringList{folder});
}

// Runs the tests with an application object, as the scripted window fixture needs.
QTEST_MAIN(TestDataFolderMove)
#include "tst_datafoldermove.moc"
