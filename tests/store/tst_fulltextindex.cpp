// The full-text index's form: prefixes of one and two characters indexed in
// a new library, an older library's index made anew in that form, and the
// reading of the form from a table's CREATE text.

#include "common/errors.h"
#include "store/database.h"
#include "store/fulltextindex.h"
#include "store/linkcandidates.h"
#include "support/oldsearchindex.h"
#include "support/store_fixture.h"

#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *INDEX_SQL = "SELECT sql FROM sqlite_master WHERE name = 'notes_fts'";

// Notes whose words start with a few letters in many ways, more of them than
// the index is filled with at once.
void add_notes(const QString &file, int count)
{
    raw_exec(file, QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < %1) "
                       "INSERT INTO notes (title, tags, body, created_at, updated_at, pinned, "
                       "archived) SELECT 'Note ' || i, CASE WHEN i % 7 = 0 THEN 'kiwi' ELSE '' "
                       "END, substr('kestrel sparrow starling kite zebra swallow', 1 + i % 23) "
                       "|| ' ' || i, '2024-01-01T00:00:00+00:00', '2024-01-02T00:00:00+00:00', "
                       "i % 50 = 0, i % 97 = 0 FROM n")
                       .arg(count));
}

// Searches of one and two letters, whole words and several terms.
const QStringList QUERIES = {"k",  "s",   "z",      "ki", "st", "sw",        "kiwi",
                             "sp", "k s", "note 1", "Ü",  "99", "zebra kite"};

// What each query finds, ids in list order, over every view.
QStringList search_results(NoteRepository &repo)
{
    QStringList results;
    for (const QString &query : QUERIES) {
        QStringList ids;
        for (const NoteListRow &row : repo.list_rows(query, "all", "modified", true))
            ids << QString::number(row.id);
        results << query + ": " + ids.join(' ');
    }
    return results;
}

// The ids of the notes with a word starting with `start` (ASCII letters
// and digits), found without the index.
QList<qint64> notes_with_word_starting(const QString &file, const QString &start)
{
    QList<qint64> ids;
    const QStringList rows = raw_column(file, "SELECT id || ' ' || title || ' ' || tags || ' ' || "
                                              "lower(body) FROM notes ORDER BY id");
    for (const QString &row : rows) {
        const QStringList words =
            row.split(QRegularExpression("[^a-z0-9]+", QRegularExpression::CaseInsensitiveOption));
        if (std::any_of(words.begin() + 1, words.end(), [&](const QString &word) {
                return word.startsWith(start, Qt::CaseInsensitive);
            }))
            ids << words.first().toLongLong();
    }
    return ids;
}

QList<qint64> ids_of(const QList<Note> &notes)
{
    QList<qint64> ids;
    for (const Note &note : notes)
        ids << note.id();
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString notes_dump(const QString &file)
{
    return raw_value(file, "SELECT group_concat(id || '|' || title || '|' || tags || '|' || "
                           "body || '|' || created_at || '|' || updated_at || '|' || pinned || "
                           "'|' || archived, char(10)) FROM (SELECT * FROM notes ORDER BY id)");
}

// What the index holds against the notes: empty when it matches them exactly.
QString index_check(const QString &file)
{
    return raw_value(file, "INSERT INTO notes_fts(notes_fts, rank) VALUES ('integrity-check', 1)");
}

// The objects a finished upgrade leaves: the current table and its triggers,
// nothing of the upgrade itself.
QStringList search_objects(const QString &file)
{
    return raw_column(file, "SELECT name FROM sqlite_master WHERE name LIKE 'notes_fts%' AND "
                            "name NOT LIKE 'notes_fts\\_%' ESCAPE '\\' OR type = 'trigger' "
                            "ORDER BY name");
}

const QStringList FINISHED_OBJECTS = {"notes_ad", "notes_ai", "notes_au", "notes_fts"};

// A library of the older form, upgraded one slice of `slice` notes at a time.
struct SliceRun {
    explicit SliceRun(qint64 slice)
        : usual_slice(NoteRepository::set_full_text_upgrade_slice_notes(slice))
    {
    }
    ~SliceRun() { NoteRepository::set_full_text_upgrade_slice_notes(usual_slice); }
    qint64 usual_slice;
};

// Runs slices until none is left or `limit` ran; returns how many ran and
// the progress they reported.
int run_slices(NoteRepository &builder, int limit,
               QList<std::pair<qint64, qint64>> *steps = nullptr)
{
    int slices = 0;
    bool more = true;
    while (more && slices < limit) {
        more = builder.upgrade_full_text_index_slice([&](qint64 done, qint64 total) {
            if (steps)
                steps->append({done, total});
        });
        ++slices;
    }
    return slices;
}

} // namespace

class TestFullTextIndex : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { _usual_limit = NoteRepository::set_full_text_upgrade_at_open_limit(0); }
    void init() { NoteRepository::set_full_text_upgrade_at_open_limit(_usual_limit); }
    void prefix_lengths_data();
    void prefix_lengths();
    void new_library_indexes_short_prefixes();
    void old_library_is_upgraded_data();
    void old_library_is_upgraded();
    void large_old_library_waits_for_its_upgrade();
    void read_only_library_keeps_its_index();
    void damaged_index_is_made_in_the_new_form();
    void upgrade_in_slices_goes_on_after_a_close_data();
    void upgrade_in_slices_goes_on_after_a_close();
    void writes_during_the_upgrade_are_indexed();
    void killed_upgrade_goes_on();
    void upgrade_left_behind_a_new_index_is_removed();
    void search_of_most_notes_reads_what_the_index_suits();

private:
    qint64 _usual_limit = 0;
};

void TestFullTextIndex::prefix_lengths_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QList<int>>("lengths");
    const QString start = "CREATE VIRTUAL TABLE notes_fts USING fts5(title, tags, body, ";
    QTest::newRow("none") << start + "content='notes', content_rowid='id')" << QList<int>{};
    QTest::newRow("quoted list") << start + "content='notes', prefix='1 2')" << QList<int>{1, 2};
    QTest::newRow("commas and upper case")
        << start + "PREFIX = \"2,1 , 3\")" << QList<int>{2, 1, 3};
    QTest::newRow("given twice, bare") << start + "prefix=1, prefix = 2)" << QList<int>{1, 2};
    QTest::newRow("quoted key") << start + "'prefix'='1')" << QList<int>{1};
    QTest::newRow("inside another option's value")
        << start + "tokenize='porter prefix=1 2', content='notes')" << QList<int>{};
    QTest::newRow("column named prefix") << start + "prefix)" << QList<int>{};
    QTest::newRow("bracket in a quoted table name")
        << "CREATE VIRTUAL TABLE \"odd(name\" USING fts5(a, prefix='2')" << QList<int>{2};
    QTest::newRow("as stored, over lines")
        << "CREATE VIRTUAL TABLE notes_fts USING fts5(\ntitle, tags, body, content='notes', "
           "content_rowid='id', prefix='1 2'\n)"
        << QList<int>{1, 2};
    QTest::newRow("not a list") << start + "prefix='x')" << QList<int>{};
    QTest::newRow("no arguments") << "CREATE TABLE notes_fts" << QList<int>{};
}

void TestFullTextIndex::prefix_lengths()
{
    QFETCH(QString, sql);
    QFETCH(QList<int>, lengths);
    QCOMPARE(store_detail::full_text_prefix_lengths(sql.toStdString()), lengths);
}

void TestFullTextIndex::new_library_indexes_short_prefixes()
{
    StoreFixture fx;
    auto repo = fx.open();
    QVERIFY(repo->full_text_index_ready());
    QCOMPARE(store_detail::full_text_prefix_lengths(raw_value(fx.file(), INDEX_SQL).toStdString()),
             (QList<int>{1, 2}));
    add_notes(fx.file(), 30);
    // Answered from the prefix index, the same as word by word.
    for (const char *start : {"k", "s", "sw", "st", "Ki", "1", "z"})
        QCOMPARE(ids_of(repo->list(start, "all", "modified", true)),
                 notes_with_word_starting(fx.file(), start));
    QCOMPARE(raw_value(fx.file(), "INSERT INTO notes_fts(notes_fts, rank) "
                                  "VALUES ('integrity-check', 1)"),
             QString());
}

void TestFullTextIndex::old_library_is_upgraded_data()
{
    QTest::addColumn<bool>("at_opening");
    QTest::newRow("at opening") << true;
    QTest::newRow("by the start-up step") << false;
}

// Searches find the same before and after; the notes are untouched.
void TestFullTextIndex::old_library_is_upgraded()
{
    QFETCH(bool, at_opening);
    StoreFixture fx;
    fx.open();
    add_notes(fx.file(), 4500);
    raw_exec(fx.file(), test_support::OLD_SEARCH_INDEX);
    const QString notes = notes_dump(fx.file());

    NoteRepository::set_full_text_upgrade_at_open_limit(1000);
    auto repo = fx.open();
    QVERIFY(!repo->full_text_index_ready());
    const QStringList before = search_results(*repo);
    QCOMPARE(before.first().count(' '), 4500);

    QList<std::pair<qint64, qint64>> steps;
    if (at_opening) {
        repo.reset();
        NoteRepository::set_full_text_upgrade_at_open_limit(4500);
        repo = fx.open();
    } else {
        // On its own connection while the window's store stays open.
        NoteRepository::upgrade_full_text_index(fx.file(), [&](qint64 done, qint64 total) {
            steps.append({done, total});
        });
        QCOMPARE(steps.size(), 4);
        // The merge at the end counts as a quarter of the notes.
        QCOMPARE(steps.first(), std::make_pair(qint64(2000), qint64(5625)));
        QCOMPARE(steps.at(steps.size() - 2), std::make_pair(qint64(4500), qint64(5625)));
        QCOMPARE(steps.last(), std::make_pair(qint64(5625), qint64(5625)));
        QCOMPARE(search_results(*repo), before);
    }
    QVERIFY(repo->full_text_index_ready());
    QCOMPARE(store_detail::full_text_prefix_lengths(raw_value(fx.file(), INDEX_SQL).toStdString()),
             (QList<int>{1, 2}));
    QCOMPARE(search_results(*repo), before);
    QCOMPARE(notes_dump(fx.file()), notes);
    QCOMPARE(raw_value(fx.file(), "INSERT INTO notes_fts(notes_fts, rank) "
                                  "VALUES ('integrity-check', 1)"),
             QString());
    // The triggers keep the new index current.
    const Note added = repo->create_with("Quokka", "", "quiet quokka");
    QCOMPARE(repo->list("qu").value(0).id(), added.id());
    repo->update(added.id(), "Loud", "", "loud");
    QVERIFY(repo->list("qu").isEmpty());
    // Done once: nothing is left to do.
    NoteRepository::upgrade_full_text_index(fx.file());
    QCOMPARE(search_results(*fx.open()), search_results(*repo));
}

void TestFullTextIndex::large_old_library_waits_for_its_upgrade()
{
    StoreFixture fx;
    fx.open();
    add_notes(fx.file(), 20);
    raw_exec(fx.file(), test_support::OLD_SEARCH_INDEX);
    const QString old_sql = raw_value(fx.file(), INDEX_SQL);
    NoteRepository::set_full_text_upgrade_at_open_limit(19);
    auto repo = fx.open();
    // Opening stays quick; search answers from the old index meanwhile.
    QVERIFY(!repo->full_text_index_ready());
    QCOMPARE(raw_value(fx.file(), INDEX_SQL), old_sql);
    QCOMPARE(repo->list("k").size(), 20);
}

void TestFullTextIndex::read_only_library_keeps_its_index()
{
    StoreFixture fx;
    fx.open();
    add_notes(fx.file(), 20);
    raw_exec(fx.file(), test_support::OLD_SEARCH_INDEX);
    const QString old_sql = raw_value(fx.file(), INDEX_SQL);
    {
        NoteRepository repo(fx.file(), NoteRepository::Access::ReadOnly);
        QVERIFY(!repo.full_text_index_ready());
        QCOMPARE(repo.list("k").size(), 20);
    }
    QCOMPARE(raw_value(fx.file(), INDEX_SQL), old_sql);
}

// A damaged index made anew takes the current form.
void TestFullTextIndex::damaged_index_is_made_in_the_new_form()
{
    StoreFixture fx;
    fx.open();
    add_notes(fx.file(), 10);
    raw_exec(fx.file(), "DROP TABLE notes_fts;"
                        "CREATE TABLE notes_fts (title, tags, body);"
                        "PRAGMA user_version = 2;");
    auto repo = fx.open();
    QVERIFY(repo->full_text_index_ready());
    QCOMPARE(ids_of(repo->list("st", "all", "modified", true)),
             notes_with_word_starting(fx.file(), "st"));
}

// Stopped after some slices (the program closed), the upgrade goes on from
// there at the next start; searches answer from the old index meanwhile and
// the new one finds exactly what the old one found.
void TestFullTextIndex::upgrade_in_slices_goes_on_after_a_close_data()
{
    QTest::addColumn<int>("stop_after");
    // The table the upgrade is at work on when it stops.
    QTest::addColumn<QString>("at_work_on");
    QTest::newRow("never stopped") << -1 << "";
    QTest::newRow("after the start") << 1 << "notes_fts_next";
    QTest::newRow("halfway through the notes") << 4 << "notes_fts_next";
    QTest::newRow("before the index is merged") << 9 << "notes_fts_next";
    QTest::newRow("while the old index is cleared away") << 11 << "notes_fts_old";
}

void TestFullTextIndex::upgrade_in_slices_goes_on_after_a_close()
{
    QFETCH(int, stop_after);
    QFETCH(QString, at_work_on);
    const SliceRun slices(50);
    StoreFixture fx;
    fx.open();
    add_notes(fx.file(), 400);
    raw_exec(fx.file(), test_support::OLD_SEARCH_INDEX);
    const QString notes = notes_dump(fx.file());
    NoteRepository::set_full_text_upgrade_at_open_limit(100);
    auto repo = fx.open();
    const QStringList before = search_results(*repo);
    QCOMPARE(before.first().count(' '), 400);

    QList<std::pair<qint64, qint64>> steps;
    if (stop_after >= 0) {
        {
            NoteRepository builder(fx.file(), NoteRepository::Access::Opened);
            QCOMPARE(run_slices(builder, stop_after, &steps), stop_after);
            QCOMPARE(raw_value(fx.file(), "SELECT count(*) FROM sqlite_master WHERE name = '" +
                                              at_work_on + "'"),
                     "1");
            QCOMPARE(search_results(*repo), before);
        }
        repo.reset();
        repo = fx.open();
        QCOMPARE(repo->full_text_index_ready(), at_work_on == "notes_fts_old");
        QVERIFY(repo->full_text_upgrade_pending());
        QCOMPARE(search_results(*repo), before);
    }
    {
        NoteRepository builder(fx.file(), NoteRepository::Access::Opened);
        run_slices(builder, 1000, &steps);
    }
    // Each slice reports more done than the one before it, across the close,
    // until the new index is in place; the old one is cleared away after.
    for (qsizetype i = 1; i < steps.size(); ++i) {
        const double now = double(steps[i].first) / double(steps[i].second);
        const double then = double(steps[i - 1].first) / double(steps[i - 1].second);
        QVERIFY2(then < 1 ? now > then : now == 1, qPrintable(QString::number(i)));
    }
    QCOMPARE(steps.last().first, steps.last().second);
    QVERIFY(repo->full_text_index_ready());
    QCOMPARE(search_results(*repo), before);
    QCOMPARE(search_results(*fx.open()), before);
    QCOMPARE(index_check(fx.file()), QString());
    QCOMPARE(notes_dump(fx.file()), notes);
    QCOMPARE(search_objects(fx.file()), FINISHED_OBJECTS);
    QCOMPARE(store_detail::full_text_prefix_lengths(raw_value(fx.file(), INDEX_SQL).toStdString()),
             (QList<int>{1, 2}));
    // The backlink search still narrows its reading by the renamed table.
    QVERIFY(
        store_detail::link_match_expression(repo->connection(), "kestrel", repo->highest_note_id())
            .has_value());
    // Nothing left to do; later writes reach the new index.
    NoteRepository builder(fx.file(), NoteRepository::Access::Opened);
    QVERIFY(!builder.upgrade_full_text_index_slice());
    const Note added = repo->create_with("Quokka", "", "quiet quokka");
    QCOMPARE(ids_of(repo->list("qu")), QList<qint64>{added.id()});
}

// Notes the window writes while the upgrade runs, below and above where it
// has got to, are found as written once it is done.
void TestFullTextIndex::writes_during_the_upgrade_are_indexed()
{
    const SliceRun slices(30);
    StoreFixture fx;
    fx.open();
    add_notes(fx.file(), 200);
    raw_exec(fx.file(), test_support::OLD_SEARCH_INDEX);
    NoteRepository::set_full_text_upgrade_at_open_limit(100);
    auto repo = fx.open();
    NoteRepository builder(fx.file(), NoteRepository::Access::Opened);
    QCOMPARE(run_slices(builder, 3), 3);
    // Notes 1 to 60 are in the new index, the rest not yet.
    repo->update(5, "Wombat", "", "wandering wombat");
    repo->update(150, "Walrus", "", "wading walrus");
    repo->delete_note(7);
    repo->delete_note(160);
    repo->set_pinned(20, true);
    const Note early = repo->create_with("Wallaby", "", "wary wallaby");
    QCOMPARE(ids_of(repo->list("wa")), (QList<qint64>{5, 150, early.id()}));
    QCOMPARE(run_slices(builder, 5), 5);
    // Written after every note is in, before the new index takes over.
    repo->update(150, "Weasel", "", "wily weasel");
    const Note late = repo->create_with("Warbler", "", "warbling");
    run_slices(builder, 1000);
    QVERIFY(repo->full_text_index_ready());
    QCOMPARE(index_check(fx.file()), QString());
    QCOMPARE(ids_of(repo->list("wa")), (QList<qint64>{5, early.id(), late.id()}));
    QCOMPARE(ids_of(repo->list("we")), QList<qint64>{150});
    QCOMPARE(ids_of(repo->list("walrus")), QList<qint64>{});
    QCOMPARE(ids_of(repo->list("w", "all", "modified", true)),
             notes_with_word_starting(fx.file(), "w"));
    QCOMPARE(ids_of(repo->list("st", "all", "modified", true)),
             notes_with_word_starting(fx.file(), "st"));
    QCOMPARE(ids_of(repo->list("k", "all", "modified", true)),
             notes_with_word_starting(fx.file(), "k"));
}

// A process killed while it upgrades loses nothing: the library opens with
// every note and the old index, and the upgrade goes on from its last slice.
void TestFullTextIndex::killed_upgrade_goes_on()
{
    const SliceRun slices(20);
    StoreFixture fx;
    fx.open();
    add_notes(fx.file(), 3000);
    raw_exec(fx.file(), test_support::OLD_SEARCH_INDEX);
    const QString notes = notes_dump(fx.file());
    NoteRepository::set_full_text_upgrade_at_open_limit(100);
    const QStringList before = search_results(*fx.open());

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        try {
            NoteRepository builder(fx.file(), NoteRepository::Access::Opened);
            while (builder.upgrade_full_text_index_slice()) {
            }
        } catch (...) {
        }
        _exit(3);
    }
    // Killed once some slices are in, long before the last.
    const QString progress = "SELECT indexed FROM notes_fts_upgrade";
    QTRY_VERIFY_WITH_TIMEOUT(raw_value(fx.file(), "SELECT count(*) FROM sqlite_master WHERE "
                                                  "name = 'notes_fts_upgrade'") == "1" &&
                                 raw_value(fx.file(), progress).toLongLong() >= 100,
                             60000);
    QCOMPARE(kill(child, SIGKILL), 0);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));

    auto repo = fx.open();
    QVERIFY(!repo->full_text_index_ready());
    QCOMPARE(notes_dump(fx.file()), notes);
    QCOMPARE(search_results(*repo), before);
    const qint64 indexed = raw_value(fx.file(), progress).toLongLong();
    QVERIFY(indexed >= 100 && indexed < 3000);
    QList<std::pair<qint64, qint64>> steps;
    {
        NoteRepository builder(fx.file(), NoteRepository::Access::Opened);
        run_slices(builder, 1, &steps);
    }
    QCOMPARE(steps.value(0).first, indexed + 20);
    {
        NoteRepository builder(fx.file(), NoteRepository::Access::Opened);
        run_slices(builder, 100000);
    }
    QVERIFY(repo->full_text_index_ready());
    QCOMPARE(search_results(*repo), before);
    QCOMPARE(index_check(fx.file()), QString());
    QCOMPARE(notes_dump(fx.file()), notes);
    QCOMPARE(search_objects(fx.file()), FINISHED_OBJECTS);
}

// An index made anew at opening, while an upgrade was under way, takes the
// upgrade's table and triggers away: they would only cost every write.
void TestFullTextIndex::upgrade_left_behind_a_new_index_is_removed()
{
    const SliceRun slices(5);
    StoreFixture fx;
    fx.open();
    add_notes(fx.file(), 30);
    raw_exec(fx.file(), test_support::OLD_SEARCH_INDEX);
    NoteRepository::set_full_text_upgrade_at_open_limit(10);
    {
        auto repo = fx.open();
        NoteRepository builder(fx.file(), NoteRepository::Access::Opened);
        QCOMPARE(run_slices(builder, 2), 2);
        QVERIFY(search_objects(fx.file()) != FINISHED_OBJECTS);
    }
    NoteRepository::set_full_text_upgrade_at_open_limit(100);
    auto repo = fx.open();
    QVERIFY(repo->full_text_index_ready());
    QCOMPARE(search_objects(fx.file()), FINISHED_OBJECTS);
    QCOMPARE(index_check(fx.file()), QString());
    NoteRepository builder(fx.file(), NoteRepository::Access::Opened);
    QVERIFY(!builder.upgrade_full_text_index_slice());
}

// A search that finds most notes of a large library is answered a page at a
// time by asking the index about each note, which only the prefix index
// answers quickly; the older index gives all its matches in one reading.
void TestFullTextIndex::search_of_most_notes_reads_what_the_index_suits()
{
    StoreFixture fx;
    fx.open();
    add_notes(fx.file(), 2100);
    // Ids reaching past a large library's.
    raw_exec(fx.file(),
             "INSERT INTO notes (id, title, created_at, updated_at) VALUES "
             "(300000, 'Kea', '2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')");
    const QList<qint64> expected = notes_with_word_starting(fx.file(), "k");
    QVERIFY(expected.size() > 2000);
    {
        auto repo = fx.open();
        QVERIFY(repo->full_text_index_ready());
        QVERIFY(!repo->search_matches("k").has_value());
    }
    raw_exec(fx.file(), test_support::OLD_SEARCH_INDEX);
    NoteRepository::set_full_text_upgrade_at_open_limit(100);
    auto repo = fx.open();
    QVERIFY(!repo->full_text_index_ready());
    const std::optional<std::vector<qint64>> found = repo->search_matches("k");
    QVERIFY(found.has_value());
    QCOMPARE(QList<qint64>(found->begin(), found->end()), expected);
    QList<qint64> listed;
    for (const NoteListPlace &place :
         repo->list_places("k", "all", "modified", true, std::nullopt, 100))
        listed << place.id;
    QCOMPARE(listed.size(), 100);
    QVERIFY(std::all_of(listed.begin(), listed.end(),
                        [&](qint64 id) { return expected.contains(id); }));
}

QTEST_MAIN(TestFullTextIndex)
#include "tst_fulltextindex.moc"
