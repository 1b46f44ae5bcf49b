// A large library opened without its list indexes (made by an older
// version): the window holds its list empty while they are made in the
// background, runs no statement on its own connection that reads every note,
// and takes saves and search keys meanwhile; once the indexes are in, the
// list shows what it would have shown, the open note current in it.

#include "app/mainwindow.h"
#include "app/notelistmodel.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "support/oldsearchindex.h"
#include "support/windowfixture.h"

#include <QLineEdit>
#include <QSettings>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int NOTES = 3000;
constexpr qint64 OPEN_NOTE = 7;

// Rows stepped through by full scans of tables, per statement run on one
// connection: a list fill without its index steps through every note.
class FullScans {
public:
    explicit FullScans(sqlite3 *db) : _db(db)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &FullScans::_on_profile, this);
    }
    ~FullScans() { sqlite3_trace_v2(_db, 0, nullptr, nullptr); }
    FullScans(const FullScans &) = delete;
    FullScans &operator=(const FullScans &) = delete;

    int worst = 0;
    QString worst_sql;
    qint64 total = 0;

private:
    static int _on_profile(unsigned, void *self, void *statement, void *)
    {
        auto *scans = static_cast<FullScans *>(self);
        auto *stmt = static_cast<sqlite3_stmt *>(statement);
        // Taken and cleared, so each run counts once.
        const int steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
        scans->total += steps;
        if (steps > scans->worst) {
            scans->worst = steps;
            scans->worst_sql = QString::fromUtf8(sqlite3_sql(stmt));
        }
        return 0;
    }

    sqlite3 *_db;
};

// The statements run on one connection that search the full-text index,
// with their values.
class Searches {
public:
    explicit Searches(sqlite3 *db) : _db(db)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &Searches::_on_statement, this);
    }
    ~Searches() { sqlite3_trace_v2(_db, 0, nullptr, nullptr); }
    Searches(const Searches &) = delete;
    Searches &operator=(const Searches &) = delete;

    QStringList run;

private:
    static int _on_statement(unsigned, void *self, void *statement, void *)
    {
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        const QString text = QString::fromUtf8(sql);
        sqlite3_free(sql);
        if (text.contains(QLatin1String("MATCH")))
            static_cast<Searches *>(self)->run << text;
        return 0;
    }

    sqlite3 *_db;
};

void exec(sqlite3 *db, const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), message);
}

QList<qint64> model_ids(MainWindow &window)
{
    QList<qint64> ids;
    const QAbstractItemModel *model = window.note_list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data(Qt::UserRole).toLongLong();
    return ids;
}

} // namespace

class TestWindowUpgrade : public WindowTest {
    Q_OBJECT
private slots:
    void list_held_while_indexes_are_made_data();
    void list_held_while_indexes_are_made();
    void library_that_has_them_lists_at_once();
    void older_search_index_searched_in_background();

private:
    void prepare_test_case() override
    {
        // Opening makes them itself only for a library of few notes.
        _usual_limit = NoteRepository::set_list_indexes_at_open_limit(NOTES / 10);
        _usual_quiet = NoteRepository::set_list_index_quiet_ms(100);
    }
    void prepare_test() override;

    qint64 _usual_limit = 0;
    int _usual_quiet = 0;
};

void TestWindowUpgrade::prepare_test()
{
    {
        NoteRepository store(_db_path);
    }
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(_db_path.toUtf8().constData(), &db), SQLITE_OK);
    exec(db, QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                 "INSERT INTO notes (title, tags, body, created_at, updated_at, pinned, archived) "
                 "SELECT 'Note ' || i, '', 'Body of note ' || i, '2024-01-01T00:00:00+00:00', "
                 "printf('2024-02-%02dT00:%02d:00+00:00', 1 + i % 28, i % 60), i % 500 = 0, "
                 "i % 97 = 0 FROM n")
                 .arg(NOTES));
    exec(db, QStringLiteral("DROP INDEX notes_list_modified; DROP INDEX notes_list_newest"));
    sqlite3_close(db);
    QSettings().setValue("notes/last_active_id", OPEN_NOTE);
}

void TestWindowUpgrade::list_held_while_indexes_are_made_data()
{
    QTest::addColumn<QString>("startup_mode");
    QTest::addColumn<bool>("last_kept");
    QTest::addColumn<qint64>("open_note");
    // Where it is listed once saved: below the pinned notes, or first of them.
    QTest::addColumn<int>("row");
    QTest::newRow("last note") << "last" << true << OPEN_NOTE << NOTES / 500;
    // The latest note is found through the list: the newest stands in.
    QTest::newRow("latest note") << "latest" << true << qint64(NOTES) << 0;
    QTest::newRow("no last note") << "last" << false << qint64(NOTES) << 0;
}

void TestWindowUpgrade::list_held_while_indexes_are_made()
{
    QFETCH(QString, startup_mode);
    QFETCH(bool, last_kept);
    QFETCH(qint64, open_note);
    QFETCH(int, row);
    QSettings().setValue("notes/startup_mode", startup_mode);
    if (!last_kept)
        QSettings().remove("notes/last_active_id");
    auto store = std::make_unique<NoteRepository>(_db_path);
    QVERIFY(!store->list_indexes_ready());
    auto scans = std::make_unique<FullScans>(store->connection());
    auto window = std::make_unique<MainWindow>(std::move(store));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // Held empty, the note open for typing.
    QCOMPARE(window->note_list()->model()->rowCount(), 0);
    QCOMPARE(window->current_note_id(), std::optional<qint64>(open_note));

    // A search key meanwhile is taken; its list comes with the indexes.
    window->search()->setFocus();
    QTest::keyClicks(window->search(), "note 12");
    QCOMPARE(window->search()->text(), QString("note 12"));
    QCOMPARE(window->note_list()->model()->rowCount(), 0);

    // Made on another thread, which gives way to the save below.
    std::atomic<bool> under_way{false}, saving{false};
    bool made = false;
    std::thread builder([&] {
        made = NoteRepository::create_list_indexes(_db_path, [&] {
            // Held inside the statement, the write lock taken, until the
            // save is on its way.
            if (!under_way.exchange(true)) {
                while (!saving)
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return false;
        });
    });
    QTRY_VERIFY_WITH_TIMEOUT(under_way, 10000);
    window->body_edit()->setFocus();
    QTest::keyClick(window->body_edit(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window->body_edit(), " typed meanwhile");
    saving = true;
    const bool saved = window->save_current(true);
    builder.join();
    QVERIFY(saved);
    QVERIFY(made);
    QCOMPARE(window->repository().get(open_note).body(),
             QStringLiteral("Body of note %1 typed meanwhile").arg(open_note));
    QCOMPARE(window->note_list()->model()->rowCount(), 0);

    // Nothing so far read every note; one fill without the index would.
    QVERIFY2(scans->worst < NOTES / 10,
             qPrintable(QStringLiteral("%1 rows: %2").arg(scans->worst).arg(scans->worst_sql)));
    scans.reset();

    window->list_indexes_made();
    QList<qint64> expected;
    for (const Note &note :
         NoteRepository(_db_path, NoteRepository::Access::Opened).list("note 12"))
        expected << note.id();
    QVERIFY(expected.size() > 10);
    QCOMPARE(model_ids(*window), expected);
    // The open note is not among them, and stays open.
    QCOMPARE(window->current_note_id(), std::optional<qint64>(open_note));
    QCOMPARE(window->note_list()->currentIndex().row(), -1);

    // The whole view with the search cleared, the open note current at its top.
    window->search()->clear();
    QTRY_COMPARE(window->note_list()->model()->rowCount(), NOTES - NOTES / 97);
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), open_note);
    QCOMPARE(window->note_list()->currentIndex().row(), row);
}

// A library of few notes gets its indexes as it opens: nothing is held.
void TestWindowUpgrade::library_that_has_them_lists_at_once()
{
    NoteRepository::set_list_indexes_at_open_limit(NOTES);
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(_db_path));
    NoteRepository::set_list_indexes_at_open_limit(NOTES / 10);
    QVERIFY(window->repository().list_indexes_ready());
    QVERIFY(window->note_list()->model()->rowCount() > 0);
    // Told by a stray call, it lists as it did.
    window->list_indexes_made();
    QVERIFY(window->note_list()->model()->rowCount() > 0);
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), OPEN_NOTE);
}

// With the full-text index of an older version, a word's first letters take
// seconds to search at a million notes: the window's connection runs no
// search; the list comes once the background has found the notes, also
// after a save while a search is shown.
void TestWindowUpgrade::older_search_index_searched_in_background()
{
    QVERIFY(NoteRepository::create_list_indexes(_db_path));
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(_db_path.toUtf8().constData(), &db), SQLITE_OK);
        exec(db, QString::fromLatin1(test_support::OLD_SEARCH_INDEX));
        sqlite3_close(db);
    }
    const qint64 usual = NoteRepository::set_full_text_upgrade_at_open_limit(NOTES / 10);
    auto store = std::make_unique<NoteRepository>(_db_path);
    NoteRepository::set_full_text_upgrade_at_open_limit(usual);
    QVERIFY(!store->full_text_index_ready());
    auto searches = std::make_unique<Searches>(store->connection());
    auto window = std::make_unique<MainWindow>(std::move(store));
    auto *model = qobject_cast<NoteListModel *>(window->note_list()->model());
    QVERIFY(model);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), OPEN_NOTE);

    window->search()->setFocus();
    QTest::keyClicks(window->search(), "note 12");
    QCOMPARE(window->search()->text(), QString("note 12"));
    QList<qint64> expected;
    for (const Note &note :
         NoteRepository(_db_path, NoteRepository::Access::Opened).list("note 12"))
        expected << note.id();
    QVERIFY(expected.size() > 10);
    QTRY_COMPARE_WITH_TIMEOUT(model_ids(*window), expected, 10000);
    QVERIFY(!model->searching_in_background());

    // A save while a search is shown: the list follows once searched again.
    window->search()->setText("zebra");
    QTRY_VERIFY_WITH_TIMEOUT(!model->searching_in_background(), 10000);
    QCOMPARE(window->note_list()->model()->rowCount(), 0);
    window->body_edit()->setFocus();
    QTest::keyClick(window->body_edit(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window->body_edit(), " zebra");
    QVERIFY(window->save_current(true));
    QTRY_COMPARE_WITH_TIMEOUT(model_ids(*window), QList<qint64>({OPEN_NOTE}), 10000);
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), OPEN_NOTE);
    QCOMPARE(window->current_note_id(), std::optional<qint64>(OPEN_NOTE));

    // Cleared, the whole view at once, the open note current at its top.
    window->search()->clear();
    QVERIFY(!model->searching_in_background());
    QTRY_COMPARE(window->note_list()->model()->rowCount(), NOTES - NOTES / 97);
    QCOMPARE(window->note_list()->currentIndex().row(), NOTES / 500);

    QVERIFY(!window->repository().full_text_index_ready());
    // The search's own terms, each a prefix; a backlink lookup asks for a phrase.
    QVERIFY2(searches->run.filter("\"zebra\"*").isEmpty() &&
                 searches->run.filter("\"note\"*").isEmpty(),
             qPrintable(searches->run.join('\n')));
    searches.reset();
}

QTEST_MAIN(TestWindowUpgrade)
#include "tst_windowupgrade.moc"
