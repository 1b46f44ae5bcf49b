// The data-folder move without a window: which boxes each path shows, when
// the store in use is replaced, and what the settings then record.

#include "app/datafoldermove.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QSettings>
#include <QUrl>
#include <QtTest>

// Records the title of every box and answers questions and the chooser.
class MoveScript : public ScriptedDialogs {
public:
    QStringList titles;
    QString chosen;
    bool opens = true;
    QList<QUrl> opened;

    QMessageBox::StandardButton warning_question(QWidget *, const QString &title, const QString &,
                                                 QMessageBox::StandardButtons,
                                                 QMessageBox::StandardButton) override
    {
        titles << title;
        return answer;
    }
    void information(QWidget *, const QString &title, const QString &text) override
    {
        titles << title;
        shown << text;
    }
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        titles << title;
        shown << text;
    }
    void critical(QWidget *, const QString &title, const QString &text) override
    {
        titles << title;
        shown << text;
    }
    QString existing_directory(QWidget *, const QString &title, const QString &) override
    {
        titles << title;
        return chosen;
    }
    bool open_url(const QUrl &url) override
    {
        opened << url;
        return opens;
    }
};

class TestDataFolderMove : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void relocate_data();
    void relocate();
    void change_data();
    void change();
    void open_folder_data();
    void open_folder();

private:
    std::unique_ptr<DataFolderMove> make_move();
    // The path of the database file in folder `name` under the test folder.
    QString database_in(const QString &name) const;

    std::unique_ptr<QTemporaryDir> _folder;
    std::unique_ptr<NoteRepository> _store;
    MoveScript _dialogs;
    bool _edits_stored = true;
    int _rereads = 0;
};

namespace {

const QString KEY = QStringLiteral("data/database_path");

} // namespace

void TestDataFolderMove::initTestCase()
{
    prepare_window_tests();
}

void TestDataFolderMove::init()
{
    clear_window_settings();
    _folder = std::make_unique<QTemporaryDir>();
    _store = std::make_unique<NoteRepository>(database_in("home"));
    _store->update(_store->create().id(), "Moved along", "", "body");
    _dialogs = MoveScript();
    _dialogs.answer = QMessageBox::Yes;
    set_dialogs(&_dialogs);
    _edits_stored = true;
    _rereads = 0;
}

void TestDataFolderMove::cleanup()
{
    set_dialogs(nullptr);
    _store.reset();
    _folder.reset();
}

QString TestDataFolderMove::database_in(const QString &name) const
{
    QDir(_folder->path()).mkpath(name);
    return _folder->filePath(name + "/scrivelark.db");
}

std::unique_ptr<DataFolderMove> TestDataFolderMove::make_move()
{
    return std::make_unique<DataFolderMove>(
        _store, QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"),
        [this] { return _edits_stored; }, [this] { ++_rereads; }, nullptr);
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
    QTest::newRow("a database there, kept") << "target" << true << true << QMessageBox::Cancel
                                            << QStringList{"Database already exists"} << false;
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
    _dialogs.answer = answer;
    auto move = make_move();

    move->relocate(target, nullptr);

    QCOMPARE(_dialogs.titles, titles);
    QCOMPARE(_rereads, moved ? 1 : 0);
    QCOMPARE(_store->path(), moved ? target : home);
    const QSettings settings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"));
    QCOMPARE(settings.value(KEY).toString(), moved ? QDir::toNativeSeparators(target) : QString());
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
    _dialogs.answer = answer;
    if (!chosen.isEmpty())
        _dialogs.chosen = QFileInfo(database_in(chosen)).path();
    auto move = make_move();

    move->change(nullptr);

    QCOMPARE(_dialogs.titles, titles);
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
    _dialogs.opens = opens;
    auto move = make_move();
    move->open_folder();
    const QString folder = QDir::toNativeSeparators(QFileInfo(_store->path()).path());
    QCOMPARE(_dialogs.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    QCOMPARE(_dialogs.titles,
             opens ? QStringList() : QStringList{QStringLiteral("Could not open folder")});
    QCOMPARE(_dialogs.shown, opens ? QStringList() : QStringList{folder});
}

QTEST_MAIN(TestDataFolderMove)
#include "tst_datafoldermove.moc"
