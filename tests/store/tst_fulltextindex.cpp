// The full-text index's form: prefixes of one and two characters indexed in
// a new library, an older library's index made anew in that form, and the
// reading of the form from a table's CREATE text.

#include "common/errors.h"
#include "store/database.h"
#include "store/fulltextindex.h"
#include "support/oldsearchindex.h"
#include "support/store_fixture.h"

#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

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

QTEST_MAIN(TestFullTextIndex)
#include "tst_fulltextindex.moc"
