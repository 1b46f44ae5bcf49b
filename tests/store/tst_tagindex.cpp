// A note of very long tag text: its tags indexed apart from its title and
// body, found by every kind of search as any note is, kept right through
// saves of its body and of its tags, and libraries of before brought to it.

#include "store/database.h"
#include "store/fulltextindex.h"
#include "support/numberedtags.h"
#include "support/oldsearchindex.h"
#include "support/store_fixture.h"

#include <QtTest>

#include <algorithm>

using test_support::numbered_tags;

namespace {

// Tag text well over the length kept apart: t1 … t3000, then a few words.
QString long_tags(const QString &more = QStringLiteral("kiwi, to-do"))
{
    const QString tags = numbered_tags(3000) + QStringLiteral(", ") + more;
    Q_ASSERT(tags.size() > store_detail::LONG_TAG_TEXT);
    return tags;
}

// The triggers of the versions that put every tag into the full-text table.
constexpr const char *TRIGGERS_OF_BEFORE =
    "DROP TRIGGER notes_ai; DROP TRIGGER notes_ad; DROP TRIGGER notes_au;"
    "DROP TABLE notes_tags_fts;"
    "CREATE TRIGGER notes_ai AFTER INSERT ON notes BEGIN\n"
    "INSERT INTO notes_fts(rowid, title, tags, body)\n"
    "VALUES (new.id, new.title, new.tags, new.body);\n"
    "END;\n"
    "CREATE TRIGGER notes_ad AFTER DELETE ON notes BEGIN\n"
    "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body)\n"
    "VALUES ('delete', old.id, old.title, old.tags, old.body);\n"
    "END;\n"
    "CREATE TRIGGER notes_au AFTER UPDATE ON notes BEGIN\n"
    "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body)\n"
    "VALUES ('delete', old.id, old.title, old.tags, old.body);\n"
    "INSERT INTO notes_fts(rowid, title, tags, body)\n"
    "VALUES (new.id, new.title, new.tags, new.body);\n"
    "END;";

QList<qint64> sorted(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The notes a query finds, by each way the store searches: `list`, the
// list's rows and places, the matches the list model reads, one row asked
// about. Each must give the same notes, sorted by id; a way that differs is
// named with what it found.
QList<qint64> found_by_every_search(NoteRepository &repo, const QString &query)
{
    QList<qint64> by_list;
    for (const Note &note : repo.list(query, "all", "modified", true))
        by_list << note.id();
    by_list = sorted(by_list);

    QList<qint64> by_rows;
    for (const NoteListRow &row : repo.list_rows(query, "all", "modified", true))
        by_rows << row.id;
    QList<qint64> by_places;
    for (const NoteListPlace &place :
         repo.list_places(query, "all", "modified", true, std::nullopt, -1))
        by_places << place.id;
    QList<qint64> by_matches;
    if (const auto matches = repo.search_matches(query, true))
        by_matches = QList<qint64>(matches->begin(), matches->end());
    QList<qint64> by_row;
    for (const char *view : {"all", "archived"})
        for (const Note &note : repo.list(QString(), view))
            if (repo.list_row(note.id(), query, "all", "modified", true))
                by_row << note.id();

    const auto agree = [&](const char *way, const QList<qint64> &ids) {
        if (sorted(ids) != by_list)
            qWarning("%s of %s found other notes than list", way, qUtf8Printable(query));
        return sorted(ids) == by_list;
    };
    const bool all = agree("list_rows", by_rows) && agree("list_places", by_places) &&
                     agree("search_matches", by_matches) && agree("list_row", by_row);
    return all ? by_list : QList<qint64>{-1};
}

// The parts of both indexes as stored: changes when anything is indexed anew.
QString index_pages(const QString &file, const char *table)
{
    return raw_value(file, QStringLiteral("SELECT count(*) || ':' || sum(length(block)) || ':' || "
                                          "group_concat(hex(block), '') FROM %1_data")
                               .arg(table));
}

// FTS5's check of each index's own structure; fails the test on a fault.
void check_structure(const QString &file)
{
    raw_exec(file, "INSERT INTO notes_fts(notes_fts) VALUES ('integrity-check');"
                   "INSERT INTO notes_tags_fts(notes_tags_fts) VALUES ('integrity-check')");
}

} // namespace

class TestTagIndex : public QObject {
    Q_OBJECT
private slots:
    void long_tags_are_found_data();
    void long_tags_are_found();
    void saves_keep_the_index();
    void flag_and_body_changes_leave_indexed_tags_alone();
    void library_of_before_keeps_long_tags_apart_data();
    void library_of_before_keeps_long_tags_apart();
};

void TestTagIndex::long_tags_are_found_data()
{
    QTest::addColumn<QString>("query");
    // 1: long tags, 2: ordinary tags, 3: long tags, archived.
    QTest::addColumn<QList<qint64>>("found");
    QTest::newRow("last numbered tag") << "t2999" << QList<qint64>{1, 3};
    QTest::newRow("tag prefix") << "t299" << QList<qint64>{1, 3};
    QTest::newRow("one letter") << "k" << QList<qint64>{1, 2, 3};
    QTest::newRow("two letters") << "ki" << QList<qint64>{1, 2, 3};
    QTest::newRow("tag of both kinds") << "#kiwi" << QList<qint64>{1, 2, 3};
    QTest::newRow("word of a tag") << "do" << QList<qint64>{1, 3};
    QTest::newRow("hyphenated tag") << "to-do" << QList<qint64>{1, 3};
    QTest::newRow("tag and body") << "t17 crossing" << QList<qint64>{1};
    QTest::newRow("tag and title") << "alpha t17" << QList<qint64>{1};
    QTest::newRow("tag of one, body of another") << "t17 quiet" << QList<qint64>{};
    QTest::newRow("body only") << "zebra" << QList<qint64>{1, 2};
    QTest::newRow("title only") << "gamma" << QList<qint64>{3};
    QTest::newRow("no such word") << "mango" << QList<qint64>{};
}

void TestTagIndex::long_tags_are_found()
{
    QFETCH(QString, query);
    QFETCH(QList<qint64>, found);
    StoreFixture fx;
    auto repo = fx.open();
    repo->update(repo->create().id(), "Alpha", long_tags(), "zebra crossing");
    repo->update(repo->create().id(), "Beta", "kiwi", "quiet zebra");
    repo->update(repo->create().id(), "Gamma", long_tags(), "archived words");
    repo->set_archived(3, true);
    QCOMPARE(found_by_every_search(*repo, query), found);
    check_structure(fx.file());
}

void TestTagIndex::saves_keep_the_index()
{
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = repo->create().id();
    repo->create("Other");
    // Each step writes the note, then tells what the queries find of it.
    struct Step {
        const char *what;
        QString tags;
        QString body;
        QList<std::pair<const char *, bool>> finds;
    };
    const QList<Step> steps = {
        {"long tags", long_tags(), "first words", {{"t2999", true}, {"first", true}}},
        {"body only",
         long_tags(),
         "second words",
         {{"t2999", true}, {"kiwi", true}, {"second", true}, {"first", false}}},
        {"a tag added",
         long_tags("kiwi, to-do, mango"),
         "second words",
         {{"mango", true}, {"t2999", true}, {"second", true}}},
        {"a tag removed",
         long_tags("to-do, mango"),
         "second words",
         {{"kiwi", false}, {"mango", true}, {"t1", true}}},
        {"tags made short",
         "mango, t5",
         "third words",
         {{"t2999", false}, {"t5", true}, {"mango", true}, {"third", true}, {"second", false}}},
        {"tags made long again",
         long_tags(),
         "third words",
         {{"t2999", true}, {"mango", false}, {"kiwi", true}, {"third", true}}},
        {"tags cleared", "", "fourth words", {{"t2999", false}, {"fourth", true}}},
    };
    for (const Step &step : steps) {
        repo->update(id, "Tagged", step.tags, step.body);
        for (const auto &[query, finds] : step.finds) {
            const QList<qint64> expected = finds ? QList<qint64>{id} : QList<qint64>{};
            if (found_by_every_search(*repo, query) != expected)
                QFAIL(qPrintable(QStringLiteral("after %1, %2 found %3")
                                     .arg(step.what, query, finds ? "nothing" : "the note")));
        }
        check_structure(fx.file());
    }
    repo->update(id, "Tagged", long_tags(), "last words");
    repo->delete_note(id);
    QCOMPARE(found_by_every_search(*repo, "t2999"), QList<qint64>{});
    QCOMPARE(found_by_every_search(*repo, "last"), QList<qint64>{});
    QCOMPARE(raw_value(fx.file(), "SELECT count(*) FROM notes_tags_fts"), QString("0"));
    check_structure(fx.file());
}

void TestTagIndex::flag_and_body_changes_leave_indexed_tags_alone()
{
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = repo->create().id();
    repo->update(id, "Tagged", long_tags(), "first words");

    // A body change: the tag index is not touched.
    const QString tag_pages = index_pages(fx.file(), "notes_tags_fts");
    repo->update(id, "Tagged", long_tags(), "second words");
    QCOMPARE(index_pages(fx.file(), "notes_tags_fts"), tag_pages);

    // Flags and time stamps are not indexed: neither index changes.
    const QString text_pages = index_pages(fx.file(), "notes_fts");
    repo->set_pinned(id, true);
    repo->set_archived(id, true);
    repo->set_archived(id, false);
    QCOMPARE(index_pages(fx.file(), "notes_fts"), text_pages);
    QCOMPARE(index_pages(fx.file(), "notes_tags_fts"), tag_pages);
    QCOMPARE(found_by_every_search(*repo, "t2999 second"), QList<qint64>{id});
}

void TestTagIndex::library_of_before_keeps_long_tags_apart_data()
{
    // SQL run on a library of the current form to make it one of before.
    QTest::addColumn<QString>("before");
    QTest::newRow("triggers of before") << QString(TRIGGERS_OF_BEFORE);
    QTest::newRow("full-text table without prefixes")
        << QString(TRIGGERS_OF_BEFORE) + test_support::OLD_SEARCH_INDEX;
    QTest::newRow("version 1") << QString(TRIGGERS_OF_BEFORE) + "PRAGMA user_version = 1;";
}

void TestTagIndex::library_of_before_keeps_long_tags_apart()
{
    QFETCH(QString, before);
    StoreFixture fx;
    fx.open().reset();
    raw_exec(fx.file(), before);
    // Written as versions before wrote them: every tag in the full-text table.
    raw_exec(fx.file(),
             QStringLiteral("INSERT INTO notes (title, tags, body, created_at, updated_at) VALUES "
                            "('Alpha', '%1', 'zebra crossing', '2024-01-01T00:00:00+00:00', "
                            "'2024-01-01T00:00:00+00:00'), ('Beta', 'kiwi', 'quiet', "
                            "'2024-01-01T00:00:00+00:00', '2024-01-01T00:00:00+00:00')")
                 .arg(long_tags()));

    auto repo = fx.open();
    QVERIFY(raw_value(fx.file(), "SELECT sql FROM sqlite_master WHERE name = 'notes_au'")
                .contains("notes_tags_fts"));
    QCOMPARE(raw_value(fx.file(), "SELECT count(*) FROM notes_tags_fts"), QString("1"));
    QCOMPARE(found_by_every_search(*repo, "t2999"), QList<qint64>{1});
    QCOMPARE(found_by_every_search(*repo, "kiwi"), (QList<qint64>{1, 2}));

    // Its saves now go as a new library's do, and keep it right.
    repo->update(1, "Alpha", long_tags(), "zebra stripes");
    QCOMPARE(found_by_every_search(*repo, "t2999 stripes"), QList<qint64>{1});
    QCOMPARE(found_by_every_search(*repo, "crossing"), QList<qint64>{});
    repo->update(1, "Alpha", "mango", "zebra stripes");
    QCOMPARE(found_by_every_search(*repo, "t2999"), QList<qint64>{});
    QCOMPARE(found_by_every_search(*repo, "mango stripes"), QList<qint64>{1});
    check_structure(fx.file());

    // Opened again, nothing is moved or made anew.
    repo->update(1, "Alpha", long_tags(), "zebra stripes");
    repo.reset();
    const QString pages =
        index_pages(fx.file(), "notes_fts") + index_pages(fx.file(), "notes_tags_fts");
    repo = fx.open();
    QCOMPARE(index_pages(fx.file(), "notes_fts") + index_pages(fx.file(), "notes_tags_fts"), pages);
    QCOMPARE(found_by_every_search(*repo, "t2999 stripes"), QList<qint64>{1});
}

QTEST_GUILESS_MAIN(TestTagIndex)
#include "tst_tagindex.moc"
