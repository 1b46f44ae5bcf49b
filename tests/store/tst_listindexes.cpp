// The note list's indexes made in the background for a library that lacks
// them: every write of the window's connection goes first, and work cut
// short leaves the library as it was, to be done again.

#include "common/errors.h"
#include "store/database.h"
#include "support/statementlog.h"
#include "support/store_fixture.h"

#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int NOTES = 3000;

QString notes_dump(const QString &file)
{
    return raw_value(file, "SELECT group_concat(id || '|' || title || '|' || tags || '|' || "
                           "body || '|' || created_at || '|' || updated_at || '|' || pinned || "
                           "'|' || archived, char(10)) FROM (SELECT * FROM notes ORDER BY id)");
}

QStringList list_indexes(const QString &file)
{
    return raw_column(file, "SELECT name FROM sqlite_master WHERE type = 'index' AND (name LIKE "
                            "'notes\\_list\\_%' ESCAPE '\\' OR name LIKE 'notes\\_places\\_%' "
                            "ESCAPE '\\') ORDER BY name");
}

const QStringList EVERY_LIST_INDEX = {"notes_list_modified", "notes_list_newest",
                                      "notes_places_modified", "notes_places_newest"};

void drop_list_indexes(const QString &file)
{
    for (const QString &index : EVERY_LIST_INDEX)
        raw_exec(file, "DROP INDEX IF EXISTS " + index);
}

// A library of many notes whose list indexes are missing, as an older
// version left it.
void make_library(StoreFixture &fx)
{
    fx.open();
    raw_exec(fx.file(),
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 QString::number(NOTES) +
                 ") INSERT INTO notes (title, tags, body, created_at, updated_at, pinned, "
                 "archived) SELECT 'Note ' || i, '', printf('%.300c', 'k') || i, "
                 "'2024-01-01T00:00:00+00:00', printf('2024-02-%02dT00:00:00+00:00', 1 + i % 28), "
                 "i % 50 = 0, i % 97 = 0 FROM n");
    drop_list_indexes(fx.file());
}

// Every view and order, ids in list order.
QStringList lists(NoteRepository &repo)
{
    QStringList result;
    for (const char *view : {"all", "pinned", "archived"})
        for (const char *sort : {"modified", "newest"}) {
            QStringList ids, places;
            for (const NoteListRow &row : repo.list_rows(QString(), view, sort, false))
                ids << QString::number(row.id);
            for (const NoteListPlace &place :
                 repo.list_places(QString(), view, sort, false, std::nullopt, -1))
                places << QString::number(place.id);
            result << QStringLiteral("%1/%2: %3").arg(view, sort, ids.join(' '))
                   << QStringLiteral("%1/%2 places: %3").arg(view, sort, places.join(' '));
        }
    return result;
}

} // namespace

class TestListIndexes : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        _usual_quiet = NoteRepository::set_list_index_quiet_ms(300);
        // Opening makes them itself only for a library of few notes.
        _usual_limit = NoteRepository::set_list_indexes_at_open_limit(NOTES / 2);
    }
    void cleanup()
    {
        NoteRepository::set_list_index_quiet_ms(_usual_quiet);
        NoteRepository::set_list_indexes_at_open_limit(_usual_limit);
    }
    void writes_go_first_data();
    void writes_go_first();
    void stopped_leaves_no_index();
    void killed_making_goes_on();
    void library_without_place_indexes_gains_them();
    void place_index_taken_once_made_data();
    void place_index_taken_once_made();

private:
    int _usual_quiet = 0;
    qint64 _usual_limit = 0;
};

void TestListIndexes::writes_go_first_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("save") << "save";
    QTest::newRow("new note") << "new note";
    QTest::newRow("pin") << "pin";
    QTest::newRow("delete") << "delete";
}

// A write made while an index is being made does not wait for it: the
// making gives way, and is done again afterwards; the write is in the lists
// the indexes then give.
void TestListIndexes::writes_go_first()
{
    QFETCH(QString, write);
    StoreFixture fx;
    make_library(fx);
    auto repo = fx.open();

    std::atomic<bool> under_way{false}, writing{false};
    std::atomic<int> attempts{0};
    bool made = false;
    QString failure;
    std::thread builder([&] {
        try {
            made = NoteRepository::create_list_indexes(fx.file(), [&] {
                // Held inside the statement, the write lock taken, until the
                // write below is on its way.
                if (!under_way.exchange(true)) {
                    ++attempts;
                    while (!writing)
                        std::this_thread::yield();
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                return false;
            });
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(under_way, 10000);
    // Reads go on meanwhile.
    QCOMPARE(repo->list("Note 2999").value(0).id(), qint64(2999));
    QCOMPARE(repo->list_rows(QString(), "pinned", "modified", false).size(), NOTES / 50);
    writing = true;
    bool written = false;
    try {
        if (write == QLatin1String("save"))
            repo->update(7, "Seventh", "kiwi", "a new body");
        else if (write == QLatin1String("new note"))
            repo->create("Fresh");
        else if (write == QLatin1String("pin"))
            repo->set_pinned(8, true);
        else
            repo->delete_note(9);
        written = true;
    } catch (const DatabaseError &error) {
        QWARN(qPrintable(error.message()));
    }
    // Done before the index that was under way, which is made again later.
    const QStringList indexes_after_write = list_indexes(fx.file());
    builder.join();
    QVERIFY(written);
    QCOMPARE(indexes_after_write, QStringList());
    QCOMPARE(failure, QString());
    QVERIFY(made);
    QCOMPARE(list_indexes(fx.file()), EVERY_LIST_INDEX);
    QVERIFY(repo->list_indexes_ready());
    QCOMPARE(raw_value(fx.file(), "PRAGMA integrity_check"), QString("ok"));

    // The indexes give what the notes alone give.
    const QStringList indexed = lists(*repo);
    drop_list_indexes(fx.file());
    QCOMPARE(indexed, lists(*fx.open()));
}

// Stopped (the window closing), the making ends at once and leaves nothing
// half made; the next start makes the indexes.
void TestListIndexes::stopped_leaves_no_index()
{
    StoreFixture fx;
    make_library(fx);
    const QString notes = notes_dump(fx.file());
    int asked = 0;
    QVERIFY(!NoteRepository::create_list_indexes(fx.file(), [&] { return ++asked > 1; }));
    QCOMPARE(list_indexes(fx.file()), QStringList());
    QCOMPARE(notes_dump(fx.file()), notes);
    QVERIFY(NoteRepository::create_list_indexes(fx.file()));
    QCOMPARE(list_indexes(fx.file()), EVERY_LIST_INDEX);
}

// A process killed while it makes an index loses nothing: the library opens
// with every note, lists without the index, and the index is made next time.
void TestListIndexes::killed_making_goes_on()
{
    StoreFixture fx;
    make_library(fx);
    const QString notes = notes_dump(fx.file());
    const QStringList before = lists(*fx.open());

    int ready[2];
    QCOMPARE(pipe(ready), 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        close(ready[0]);
        try {
            NoteRepository::create_list_indexes(fx.file(), [&] {
                // Killed in the middle of the statement.
                const char byte = 1;
                if (write(ready[1], &byte, 1) == 1)
                    pause();
                return false;
            });
        } catch (...) {
        }
        _exit(3);
    }
    close(ready[1]);
    char byte = 0;
    QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
    close(ready[0]);
    QCOMPARE(kill(child, SIGKILL), 0);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));

    auto repo = fx.open();
    QVERIFY(!repo->list_indexes_ready());
    QCOMPARE(notes_dump(fx.file()), notes);
    QCOMPARE(lists(*repo), before);
    QCOMPARE(raw_value(fx.file(), "PRAGMA integrity_check"), QString("ok"));
    repo->update(5, "Fifth", "", "written after the kill");
    QVERIFY(NoteRepository::create_list_indexes(fx.file()));
    QVERIFY(repo->list_indexes_ready());
    QCOMPARE(repo->list_rows("written", "all", "modified", false).value(0).id, qint64(5));
}

// A library made before the places had indexes of their own lists at once
// from the wider ones, and gains the narrower ones with what it holds.
void TestListIndexes::library_without_place_indexes_gains_them()
{
    StoreFixture fx;
    make_library(fx);
    QVERIFY(NoteRepository::create_list_indexes(fx.file()));
    const QStringList before = lists(*fx.open());
    raw_exec(fx.file(), "DROP INDEX notes_places_modified; DROP INDEX notes_places_newest");
    auto repo = fx.open();
    QVERIFY(repo->list_indexes_ready());
    QVERIFY(!repo->list_indexes_complete());
    QCOMPARE(lists(*repo), before);
    repo->update(5, "Fifth", "", "written before the places' indexes");
    QVERIFY(NoteRepository::create_list_indexes(fx.file()));
    QVERIFY(repo->list_indexes_complete());
    QCOMPARE(list_indexes(fx.file()), EVERY_LIST_INDEX);
    const QStringList after = lists(*repo);
    QVERIFY(after != before);
    drop_list_indexes(fx.file());
    QCOMPARE(after, lists(*fx.open()));
}

void TestListIndexes::place_index_taken_once_made_data()
{
    QTest::addColumn<QString>("sort");
    QTest::newRow("modified") << "modified";
    QTest::newRow("newest") << "newest";
}

// An open store walks a view's places through its index from the first
// read after the background build made it, through a connection of its
// own, and looks for it no more once found.
void TestListIndexes::place_index_taken_once_made()
{
    QFETCH(QString, sort);
    StoreFixture fx;
    make_library(fx);
    QVERIFY(NoteRepository::create_list_indexes(fx.file()));
    raw_exec(fx.file(), "DROP INDEX notes_places_modified; DROP INDEX notes_places_newest");
    auto repo = fx.open();
    test_support::StatementLog log(repo->connection());
    QStringList &statements = log.statements;
    const QString walk = "INDEXED BY notes_places_" + sort;
    const auto read = [&] {
        statements.clear();
        const QList<NoteListPlace> places =
            repo->list_places(QString(), "all", sort, false, std::nullopt, 20);
        return std::make_pair(places.size(), statements.join('\n'));
    };
    const auto [before, without] = read();
    QCOMPARE(before, 20);
    QVERIFY2(!without.contains(walk), qPrintable(without));
    QCOMPARE(read().second, without);

    QVERIFY(NoteRepository::create_list_indexes(fx.file()));
    const auto [found, first] = read();
    QCOMPARE(found, 20);
    QVERIFY2(first.contains(walk), qPrintable(first));
    const auto [again, next] = read();
    QCOMPARE(again, 20);
    QVERIFY2(next.contains(walk), qPrintable(next));
    QVERIFY2(!next.contains("sqlite_master"), qPrintable(next));
}

QTEST_GUILESS_MAIN(TestListIndexes)
#include "tst_listindexes.moc"
