/*
 * Tests that NoteRepository's lighter list reads (list_rows, list_row, list_places,
 * for_each_list_place, list_rows_of and search_matches) give the same ids, fields and order as the
 * full notes list. The comparisons run across every view, sort, search and archived setting.
 * initTestCase seeds one shared store with a dozen notes whose bodies hit edge cases, and the
 * slots that use _repo and _ids read from it. one_row drops that store's list indexes and makes
 * them again before it ends, so the slots after it find them in place. Other slots build their own
 * stores of many generated notes to reach paths only large libraries take, or measure memory and
 * file reads to show long bodies stay unread.
 */
#include "common/errors.h"
#include "store/database.h"
#include "support/store_fixture.h"

#include <QtTest>

#include <sqlite3.h>

namespace {

// What list_rows must give for a note `list` returned.
void compare_row(const NoteListRow &row, const Note &note)
{
    // Every field but the body must match exactly; the body is checked according to whether the
    // row says it holds the whole body.
    QCOMPARE(row.id, note.id());
    QCOMPARE(row.title, note.title());
    QCOMPARE(row.tags, note.tags());
    QCOMPARE(row.created_at, note.created_at());
    QCOMPARE(row.updated_at, note.updated_at());
    QCOMPARE(row.pinned, note.pinned());
    QCOMPARE(row.archived, note.archived());
    // When body_whole is false, body_start must be a prefix of the body, no longer than it, and at
    // least BODY_START_LENGTH - 1 code points long.
    if (row.body_whole) {
        QCOMPARE(row.body_start, note.body());
    } else {
        QVERIFY2(note.body().startsWith(row.body_start), qPrintable(row.body_start));
        QVERIFY(row.body_start.size() <= note.body().size());
        // toUcs4 counts code points, so each emoji in the "Emoji" seed counts once although it
        // takes two UTF-16 units in QString::size().
        QVERIFY(row.body_start.toUcs4().size() >= NoteListRow::BODY_START_LENGTH - 1);
    }
}

// The statements `work` runs on `db`, as written.
template <typename Work> QStringList traced(sqlite3 *db, Work &&work)
{
    QStringList statements;
    // SQLITE_TRACE_STMT fires as each statement starts to run; the callback reaches the list
    // through the context pointer and appends the statement's SQL text as prepared.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void *context, void *statement, void *) {
            static_cast<QStringList *>(context)->append(
                QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))));
            return 0;
        },
        &statements);
    // Only statements run inside work are caught, so callers can wrap exactly the call they want
    // to inspect.
    work();
    // The trace must be cleared before returning, because the callback's context points at the
    // local list, which no longer exists once this function returns.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return statements;
}

} // namespace

class TestListRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void same_rows_as_list_data();
    void same_rows_as_list();
    void limit_keeps_the_first_rows();
    void many_search_results();
    void search_of_most_notes_pages();
    void one_row();
    void rows_at_places_data();
    void rows_at_places();
    void rows_at_places_leave_long_bodies_unread();
    void row_of_a_written_note_leaves_its_body_unread();
    void unknown_names();
    void store_without_indexes_gains_them();
    void search_keeps_reading_full_text_first();

private:
    // Shared by the slots that use _repo: initTestCase fills it, and one_row drops and then
    // remakes its list indexes.
    StoreFixture _fx;
    std::unique_ptr<NoteRepository> _repo;
    // Seeded note ids in seed order, so _ids[1] is the "Long" note whose body is later overwritten
    // with raw bytes.
    QList<qint64> _ids;
};

void TestListRows::initTestCase()
{
    _repo = _fx.open();
    const QString long_line = QString("word ").repeated(60);
    struct Seed {
        const char *title;
        const char *tags;
        QString body;
        bool pinned;
        bool archived;
        int seconds; // after the previous note; 0 gives equal time stamps
    };
    // The bodies test the body start: leading blank lines, 150 newlines before any text, empty and
    // spaces-only bodies, emoji outside the basic plane, and bodies of exactly 120 and 119
    // characters.
    const QList<Seed> seeds = {
        {"Plan", "work", "  \nBuy milk and eggs\nlater", true, false, 10},
        {"Long", "", long_line, false, false, 10},
        {"Blank start", "", QString("\n").repeated(150) + "late first line", false, false, 0},
        {"Empty", "", "", false, false, 0},
        {"Spaces", "idea", "   ", true, false, 5},
        {"Archived plan", "work", "archived body", false, true, 5},
        {"Archived pin", "", "pinned and archived", true, true, 5},
        {"Emoji", "", QString::fromUtf8("😀").repeated(130) + " work", false, false, 5},
        {"Hyphen-word", "e-mail", "note-taking with work", false, false, 0},
        {"Exact", "", QString("x").repeated(120), false, false, 5},
        {"Exact less one", "", QString("y").repeated(119), false, false, 5},
        {"Rare", "", "quillowisp once", false, false, 5},
    };
    for (const Seed &seed : seeds) {
        // The clock moves before each create. A step of 0 gives the note the same time stamp as
        // the one before, leaving the tie for the list's own order to break.
        _fx.clock.advance_ms(qint64(seed.seconds) * 1000);
        const qint64 id = _repo->create(seed.title).id();
        _repo->update(id, seed.title, seed.tags, seed.body);
        if (seed.pinned)
            _repo->set_pinned(id, true);
        if (seed.archived)
            _repo->set_archived(id, true);
        // The pin is set again after archiving, so the note ends both pinned and archived whatever
        // set_archived did to the pin.
        if (seed.pinned && seed.archived)
            _repo->set_pinned(id, true);
        _ids << id;
    }
    // Bytes that are not UTF-8, as another program may have written them.
    raw_value(_repo->connection(),
              QStringLiteral("UPDATE notes SET body = CAST(x'41ff42e282' || x'%1' AS TEXT) "
                             "WHERE id = %2")
                  .arg(QString("43").repeated(200))
                  .arg(_ids[1]));
}

void TestListRows::same_rows_as_list_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("archived");
    // The queries cover a plain word, the same word with a leading #, a prefix, a comma list,
    // hyphenated words, a lone hyphen, a single letter, a rare word and a word that matches
    // nothing.
    const QStringList queries = {"",           "work",        "#work",  "wor",
                                 "work, plan", "note-taking", "e-mail", "quillowisp",
                                 "nothing",    "-",           "x"};
    // Each combination becomes one data row: 3 views × 2 sorts × 11 queries × 2 archived flags =
    // 132 cases.
    for (const char *view : {"all", "pinned", "archived"})
        for (const char *sort : {"modified", "newest"})
            for (const QString &query : queries)
                for (const bool archived : {false, true})
                    QTest::addRow("%s %s \"%s\" %d", view, sort, qPrintable(query), int(archived))
                        << query << QString(view) << QString(sort) << archived;
}

void TestListRows::same_rows_as_list()
{
    QFETCH(QString, query);
    QFETCH(QString, view);
    QFETCH(QString, sort);
    QFETCH(bool, archived);
    // list gives full notes in the order set by the view and sort; list_rows must give the same
    // count and the same order, one lighter row per note.
    const QList<Note> notes = _repo->list(query, view, sort, archived);
    const QList<NoteListRow> rows = _repo->list_rows(query, view, sort, archived);
    QCOMPARE(rows.size(), notes.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        compare_row(rows[i], notes[i]);
}

void TestListRows::limit_keeps_the_first_rows()
{
    const QList<NoteListRow> all = _repo->list_rows();
    QVERIFY(all.size() > 3);
    // A limit must keep the first rows of the unlimited list, not just any rows: the first three
    // of all notes, and the first one of a search that includes archived notes.
    QCOMPARE(_repo->list_rows(QString(), "all", "modified", false, 3), all.mid(0, 3));
    QCOMPARE(_repo->list_rows("work", "all", "newest", true, 1),
             _repo->list_rows("work", "all", "newest", true).mid(0, 1));
}

// Past a thousand search results the rows are picked out of the view's walk.
void TestListRows::many_search_results()
{
    StoreFixture fx;
    auto repo = fx.open();
    // Four bodies in five say "common", so "common" finds 1200 of the 1500 notes; i % 7 and i % 11
    // spread pins and archives across them.
    raw_exec(fx.file(),
             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1500) "
             "INSERT INTO notes (title, tags, body, created_at, updated_at, pinned, archived) "
             "SELECT 'Many ' || i, '', CASE WHEN i % 5 = 0 THEN 'other' ELSE 'common' END, "
             "printf('2024-01-%02dT00:00:00+00:00', i % 20 + 1), "
             "printf('2024-02-%02dT00:00:00+00:00', i % 28 + 1), i % 7 = 0, i % 11 = 0 FROM c");
    for (const char *view : {"all", "pinned", "archived"}) {
        for (const char *sort : {"modified", "newest"}) {
            for (const bool archived : {false, true}) {
                const QList<Note> notes = repo->list("common", view, sort, archived);
                const QList<NoteListRow> rows = repo->list_rows("common", view, sort, archived);
                QCOMPARE(rows.size(), notes.size());
                for (qsizetype i = 0; i < rows.size(); ++i)
                    compare_row(rows[i], notes[i]);
                // A limit of 7 must cut the rows taken from the view's walk at the same place the
                // full list would.
                QCOMPARE(repo->list_rows("common", view, sort, archived, 7), rows.mid(0, 7));
            }
        }
    }
    // Confirms the data really gives the default list more than a thousand results, so this test
    // reaches that path.
    QVERIFY(repo->list("common").size() > 1000);
}

// A search that finds most notes of a large library reads its pages by asking
// the index about each note in list order; the pages equal the whole list's.
void TestListRows::search_of_most_notes_pages()
{
    StoreFixture fx;
    auto repo = fx.open();
    // The older notes mostly say "common"; the 500 newest modified say "other",
    // so the list by modification starts with notes the search does not find.
    raw_exec(fx.file(),
             "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 3000) "
             "INSERT INTO notes (title, tags, body, created_at, updated_at, pinned, archived) "
             "SELECT 'Many ' || i, '', CASE WHEN i > 2500 OR i % 9 = 0 THEN 'other' "
             "ELSE 'common' END, printf('2024-01-%02dT00:00:%02d+00:00', i % 20 + 1, i % 60), "
             "printf('2024-%02d-%02dT00:00:00+00:00', CASE WHEN i > 2500 THEN 3 ELSE 2 END, "
             "i % 28 + 1), i % 7 = 0, i % 11 = 0 FROM c");
    // A library of many ids.
    raw_exec(fx.file(), "INSERT INTO notes (id, title, tags, body, created_at, updated_at) "
                        "VALUES (300000, 'Last', '', 'common', '2024-01-05T00:00:00+00:00', "
                        "'2024-02-05T00:00:00+00:00')");
    // Every id a search finds, read at once: in id order, none lost or
    // repeated, also for no match and for more than a first buffer holds.
    for (const char *query : {"common", "c", "other", "many", "nothing"}) {
        QList<qint64> ids;
        for (const Note &note : repo->list(query, "all", "modified", true))
            ids << note.id();
        std::sort(ids.begin(), ids.end());
        // Called with true, it must return a list even for "c" and "nothing", unlike the call
        // further down that passes no flag.
        const std::optional<std::vector<qint64>> all = repo->search_matches(query, true);
        QVERIFY(all);
        // Both sides are sorted ids, so a lost, repeated or out-of-order id fails here.
        QCOMPARE(QList<qint64>(all->begin(), all->end()), ids);
    }
    // The places are read from their own indexes, and from the list
    // indexes in a library made before those.
    for (const bool places_indexed : {true, false}) {
        // The second pass drops the places' own indexes, so the walk has to use the list indexes,
        // as in a library made before the places' indexes existed.
        if (!places_indexed)
            raw_exec(fx.file(), "DROP INDEX notes_places_modified; DROP INDEX notes_places_newest");
        for (const char *query : {"", "common", "c", "other"}) {
            // Most notes found by a prefix the index keeps tables for: no list of
            // them, each page finds its own. A longer word's list is read once:
            // asking about each note would merge every word it starts each time.
            const std::optional<std::vector<qint64>> matches = repo->search_matches(query);
            // A list comes back only for a non-empty query other than "c": "" and "c" give none,
            // while "common" and "other" give one.
            QCOMPARE(bool(matches), qstrcmp(query, "c") != 0 && *query);
            // Each paging runs once with no given list and, when the search returned one, once
            // more with it; both runs must page the same as the whole list.
            QList<const std::vector<qint64> *> givens = {nullptr};
            if (matches)
                givens << &*matches;
            for (const char *view : {"all", "pinned", "archived"}) {
                for (const char *sort : {"modified", "newest"}) {
                    for (const bool archived : {false, true}) {
                        QList<qint64> whole;
                        for (const Note &note : repo->list(query, view, sort, archived))
                            whole << note.id();
                        // Every place at once, as the pages read them.
                        QList<NoteListPlace> every;
                        // Statements are traced only during this single walk over every place.
                        const QStringList statements = traced(repo->connection(), [&] {
                            repo->for_each_list_place(
                                query, view, sort, archived, std::nullopt, -1, nullptr,
                                [&every](qint64 id, int pinned, std::string_view key) {
                                    every.append(
                                        {id, pinned,
                                         QString::fromUtf8(key.data(), qsizetype(key.size()))});
                                });
                        });
                        // A walk along the list reads only the places' index; the
                        // few notes "other" finds are read by id.
                        if (*query != 'o')
                            QCOMPARE(statements.filter("INDEXED BY notes_places_").size(),
                                     places_indexed ? 1 : 0);
                        // The callback walk must give the same places as list_places with no
                        // limit.
                        QCOMPARE(every,
                                 repo->list_places(query, view, sort, archived, std::nullopt, -1));
                        QList<qint64> every_id;
                        for (const NoteListPlace &place : std::as_const(every))
                            every_id << place.id;
                        QCOMPARE(every_id, whole);
                        for (const std::vector<qint64> *given : std::as_const(givens)) {
                            QList<qint64> paged;
                            std::optional<NoteListPlace> after;
                            // Pages of 100 resume after the last place of the previous page, and a
                            // short page ends the loop. A list of exactly 200 therefore costs a
                            // third, empty read.
                            for (;;) {
                                const QList<NoteListPlace> page = repo->list_places(
                                    query, view, sort, archived, after, 100, given);
                                for (const NoteListPlace &place : page)
                                    paged << place.id;
                                if (page.size() < 100)
                                    break;
                                after = page.constLast();
                            }
                            QCOMPARE(paged, whole);
                        }
                    }
                }
            }
        }
    }
}

void TestListRows::one_row()
{
    // Read from the list index, and from the notes in a library without it.
    for (const bool indexed : {true, false}) {
        // The second pass drops the shared store's list indexes; this test makes them again before
        // it ends.
        if (!indexed)
            raw_exec(_fx.file(), "DROP INDEX notes_list_modified; DROP INDEX notes_list_newest");
        for (const qint64 id : _ids) {
            for (const char *query : {"", "work", "quillowisp"}) {
                for (const char *view : {"all", "pinned", "archived"}) {
                    // expected is the row that list_rows gives for this id, or none when the note
                    // falls outside this view and search.
                    const QList<NoteListRow> rows = _repo->list_rows(query, view, "modified", true);
                    std::optional<NoteListRow> expected;
                    for (const NoteListRow &row : rows)
                        if (row.id == id)
                            expected = row;
                    // list_row, asked for this one note, must give exactly that row or none.
                    QCOMPARE(_repo->list_row(id, query, view, "modified", true), expected);
                    // Found by the note as read, and by a note read before
                    // another write changed its time: the same row.
                    const Note note = _repo->get(id);
                    // Passing the note as just read must not change the row.
                    QCOMPARE(_repo->list_row(id, query, view, "modified", true, &note), expected);
                    const Note older(id, note.title(), note.tags(), note.body(), note.created_at(),
                                     "2000-01-01T00:00:00+00:00", note.pinned(), note.archived());
                    // Passing a copy whose updated_at is set to 2000, as a note read before a
                    // later write would have, must still give the current row.
                    QCOMPARE(_repo->list_row(id, query, view, "modified", true, &older), expected);
                }
            }
        }
        // An id that no note has gives no row, both with and without the indexes.
        QCOMPARE(_repo->list_row(999999, QString(), "all", "modified", false), std::nullopt);
    }
    // Restores the list indexes dropped above, so later slots on the shared store have them again.
    NoteRepository::create_list_indexes(_fx.file());
    QVERIFY(_repo->list_indexes_ready());
}

void TestListRows::rows_at_places_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("indexed");
    for (const char *view : {"all", "pinned", "archived"})
        for (const char *sort : {"modified", "newest"})
            for (const bool indexed : {true, false})
                QTest::addRow("%s %s %s", view, sort, indexed ? "indexed" : "without indexes")
                    << QString(view) << QString(sort) << indexed;
}

void TestListRows::rows_at_places()
{
    QFETCH(QString, view);
    QFETCH(QString, sort);
    QFETCH(bool, indexed);
    StoreFixture fx;
    auto repo = fx.open();
    QList<qint64> ids;
    // Six notes one second apart: odd ones are tagged "odd", each body grows by 40 'z', notes 0
    // and 3 are pinned, and notes 4 and 5 are archived.
    for (int i = 0; i < 6; ++i) {
        fx.clock.advance_ms(1000);
        const qint64 id = repo->create(QStringLiteral("Note %1").arg(i)).id();
        repo->update(id, QStringLiteral("Note %1").arg(i), i % 2 ? "odd" : "",
                     QStringLiteral("  \nbody %1 ").arg(i) + QString("z").repeated(i * 40));
        repo->set_pinned(id, i % 3 == 0);
        repo->set_archived(id, i == 4 || i == 5);
        ids << id;
    }
    if (!indexed)
        raw_exec(fx.file(), "DROP INDEX notes_list_modified; DROP INDEX notes_list_newest");
    // The places are read before the changes below, so they hold the stale keys of note 0 and note
    // 3, and a place for note 5, which is then deleted.
    const QList<NoteListPlace> places =
        repo->list_places(QString(), view, sort, false, std::nullopt, -1);
    // Changed and deleted since the places were read: read as they are now.
    fx.clock.advance_ms(1000);
    repo->update(ids[0], "Renamed", "", "new body");
    repo->set_pinned(ids[3], false);
    repo->delete_note(ids[5]);
    QList<NoteListPlace> asked = places;
    // A place for an id that no note has must give no row.
    asked.append({999999, 0, QStringLiteral("2020-01-01T00:00:00+00:00")});

    QList<NoteListRow> expected;
    // expected takes the current row of each read place from the "all" and "archived" views; the
    // deleted and unknown ids give none.
    for (const char *every : {"all", "archived"})
        for (const NoteListRow &row : repo->list_rows(QString(), every, sort))
            for (const NoteListPlace &place : places)
                if (place.id == row.id)
                    expected << row;
    // The order of the rows is not compared: both sides are sorted by id first.
    QList<NoteListRow> rows = repo->list_rows_of(asked, sort);
    const auto by_id = [](const NoteListRow &a, const NoteListRow &b) { return a.id < b.id; };
    std::sort(expected.begin(), expected.end(), by_id);
    std::sort(rows.begin(), rows.end(), by_id);
    QCOMPARE(rows, expected);
    // Keeps the comparison from passing on two empty lists.
    QVERIFY(!expected.isEmpty());
    // Valid places do not rescue an unknown sort name: it still throws.
    QVERIFY_THROWS_EXCEPTION(InvalidValueError, repo->list_rows_of(asked, "oldest"));
}

void TestListRows::rows_at_places_leave_long_bodies_unread()
{
    StoreFixture fx;
    auto repo = fx.open();
    const QString body = QStringLiteral("Start of a long log\n") +
                         QStringLiteral("12:00:01 a line of the log\n").repeated(150000);
    const qint64 id = repo->create("Long").id();
    repo->update(id, "Long", "", body);
    repo->create("Short");
    const QList<NoteListPlace> places =
        repo->list_places(QString(), "all", "modified", false, std::nullopt, -1);
    QCOMPARE(places.size(), 2);
    // A reset of 1 clears the high-water mark of the largest single allocation; the second call
    // reads that mark after list_rows_of without resetting it.
    sqlite3_int64 now = 0, largest = 0;
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 1);
    const QList<NoteListRow> rows = repo->list_rows_of(places, "modified");
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 0);
    QCOMPARE(rows.size(), 2);
    // Only the long note's body start is checked against the text it was written with.
    for (const NoteListRow &row : rows)
        if (row.id == id)
            QCOMPARE(row.body_start, body.left(NoteListRow::BODY_START_LENGTH));
    // The body is 4 MB: no read of it whole.
    QVERIFY2(largest < 256 * 1024, qPrintable(QString::number(largest)));
}

void TestListRows::row_of_a_written_note_leaves_its_body_unread()
{
    // The columns a row is found by are stored after the body: read from the
    // notes, they cost a walk along all of its pages. A note just written
    // gives them without that.
    StoreFixture fx;
    const QString body = QStringLiteral("Start of a long log\n") +
                         QStringLiteral("12:00:01 a line of the log\n").repeated(150000);
    Note written;
    {
        auto repo = fx.open();
        const qint64 id = repo->create("Long").id();
        // The note as update returned it outlives the first store and is passed in after
        // reopening.
        written = repo->update(id, "Long", "", body);
        repo->create("Short");
    }
    // Reopened: the pages are read from the file, not from a cache.
    auto repo = fx.open();
    // The difference in bytes_read_from_files gives the file reads that finding this one row cost.
    const qint64 before = bytes_read_from_files();
    const std::optional<NoteListRow> row =
        repo->list_row(written.id(), QString(), "all", "modified", false, &written);
    const qint64 read = bytes_read_from_files() - before;
    QVERIFY(row);
    QCOMPARE(row->body_start, body.left(NoteListRow::BODY_START_LENGTH));
    QVERIFY2(read < 256 * 1024, qPrintable(QString::number(read)));
    // Without the note passed in, the row must come out the same; that read is not measured.
    QCOMPARE(repo->list_row(written.id(), QString(), "all", "modified", false), row);
}

void TestListRows::unknown_names()
{
    // Names must match exactly: "All" with a capital letter is refused, and so is an unknown sort
    // given to list_row.
    QVERIFY_THROWS_EXCEPTION(InvalidValueError, _repo->list_rows(QString(), "All"));
    QVERIFY_THROWS_EXCEPTION(InvalidValueError, _repo->list_rows(QString(), "all", "oldest"));
    QVERIFY_THROWS_EXCEPTION(InvalidValueError,
                             _repo->list_row(1, QString(), "all", "oldest", false));
}

void TestListRows::store_without_indexes_gains_them()
{
    StoreFixture fx;
    {
        auto repo = fx.open();
        repo->create("kept");
    }
    // Both list indexes are dropped while no store has the file open.
    raw_exec(fx.file(), "DROP INDEX notes_list_modified; DROP INDEX notes_list_newest");
    auto repo = fx.open();
    // Reopening this store of one note must already have made both indexes again by the time of
    // this count.
    QCOMPARE(raw_value(fx.file(), "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                  "name IN ('notes_list_modified', 'notes_list_newest')"),
             "2");
    // The only note is still listed after the indexes are rebuilt.
    QCOMPARE(repo->list_rows().size(), 1);
}

void TestListRows::search_keeps_reading_full_text_first()
{
    // The list indexes must not make a search probe the full-text index
    // once per note.
    sqlite3 *db = _repo->connection();
    sqlite3_stmt *stmt = nullptr;
    // The query has the shape of a search ordered for the list; each EXPLAIN QUERY PLAN row gives
    // its plan step's text in column 3.
    QCOMPARE(sqlite3_prepare_v2(db,
                                "EXPLAIN QUERY PLAN SELECT n.* FROM notes_fts\n"
                                "JOIN notes n ON n.id = notes_fts.rowid\n"
                                "WHERE notes_fts MATCH 'x' AND n.archived = 0\n"
                                "ORDER BY n.pinned DESC, n.updated_at DESC, n.id DESC",
                                -1, &stmt, nullptr),
             SQLITE_OK);
    QStringList details;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        details << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    // The plan's first step must scan notes_fts, so the full-text table drives the join, and no
    // step may use a notes_list index.
    QVERIFY2(!details.isEmpty() && details.first().startsWith("SCAN notes_fts"),
             qPrintable(details.join(" | ")));
    QVERIFY2(!details.join(' ').contains("notes_list"), qPrintable(details.join(" | ")));
}

QTEST_GUILESS_MAIN(TestListRows)
#include "tst_listrows.moc"
