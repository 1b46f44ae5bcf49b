/*
 * Checks the note repository against a fresh store in each test: creating and reading notes,
 * resolving a title to a single note, the backlinks a [[title]] link makes, and list with its
 * search terms, views and sorts. Each test builds a StoreFixture, opens a repository from it and
 * moves the fixture's clock by hand, so time stamps, and the orders that depend on them, are known
 * in advance. Data-driven tests pair a _data method that fills rows with a method that fetches the
 * columns and checks one row. Two tests measure SQLite's own file reads or allocations to show
 * that a long body is left unread.
 */
#include "common/errors.h"
#include "store/database.h"
#include "support/store_fixture.h"

#include <QtTest>

#include <sqlite3.h>

namespace {

// Maps notes to their titles in the same order, so a test can compare both membership and order in
// one QCOMPARE.
QStringList titles(const QList<Note> &notes)
{
    QStringList result;
    for (const Note &note : notes)
        result.append(note.title());
    return result;
}

} // namespace

class TestNotes : public QObject {
    Q_OBJECT
private slots:
    void create_defaults();
    void create_keeps_title_as_given();
    void get_missing();
    void head_data();
    void head();
    void leading_byte_order_mark_is_kept();
    void find_by_title_data();
    void find_by_title();
    void find_by_title_prefers_latest();
    void lone_title_leaves_long_body_unread();
    void backlinks_link_forms_data();
    void backlinks_link_forms();
    void backlinks_only_for_the_note_a_link_opens();
    void backlinks_archived_and_order();
    void list_rejects_unknown_names_data();
    void list_rejects_unknown_names();
    void list_queries_data();
    void list_queries();
    void list_views_and_sorts_data();
    void list_views_and_sorts();
    void list_search_archived();
};

// A bare create gives the title Untitled, empty tags and body, the fixture clock's time for both
// stamps and neither flag. The default title can then be found by get, by a plain list and by a
// search prefix.
void TestNotes::create_defaults()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note note = repo->create();
    QCOMPARE(note.title(), QString("Untitled"));
    QCOMPARE(note.tags(), QString());
    QCOMPARE(note.body(), QString());
    QCOMPARE(note.created_at(), QString("2024-05-01T10:00:00+00:00"));
    QCOMPARE(note.updated_at(), note.created_at());
    QCOMPARE(note.pinned(), 0);
    QCOMPARE(note.archived(), 0);
    QCOMPARE(repo->get(note.id()), note);
    QCOMPARE(repo->list(), QList<Note>{note});
    QCOMPARE(repo->list("Untit"), QList<Note>{note});
}

void TestNotes::create_keeps_title_as_given()
{
    StoreFixture fx;
    auto repo = fx.open();
    // Titles are stored untouched: create neither trims them nor turns an empty title into
    // Untitled.
    QCOMPARE(repo->create("  Spaced  ").title(), QString("  Spaced  "));
    QCOMPARE(repo->create("").title(), QString());
    // find_by_title trims the wanted text but not the stored one, so "Spaced" matches neither
    // stored title.
    QVERIFY(!repo->find_by_title("Spaced"));
}

void TestNotes::get_missing()
{
    StoreFixture fx;
    auto repo = fx.open();
    try {
        // The store is empty, so id 42 cannot exist, and the message names that id.
        repo->get(42);
        QFAIL("no error");
    } catch (const NotFoundError &error) {
        QCOMPARE(error.message(), QString("Note 42 does not exist"));
    }
}

// U+FEFF at the start of a text is a character like any other: what create
// and get return is what the row holds, so looking it up and saving it again
// keep it.
void TestNotes::leading_byte_order_mark_is_kept()
{
    StoreFixture fx;
    auto repo = fx.open();
    const QString mark(QChar(0xfeff));
    const Note created = repo->create(mark + "Plan");
    QCOMPARE(created.title(), mark + "Plan");
    QCOMPARE(repo->get(created.id()).title(), mark + "Plan");
    QCOMPARE(repo->find_by_title(created.title()).value().id(), created.id());
    // The mark is not stripped for matching, so the bare title finds nothing.
    QVERIFY(!repo->find_by_title("Plan"));

    // The update comes a second later and also writes the mark into tags and body.
    fx.clock.advance_ms(1000);
    const Note updated = repo->update(created.id(), created.title(), mark + "tag", mark + "body");
    QCOMPARE(updated.title(), mark + "Plan");
    QCOMPARE(updated.tags(), mark + "tag");
    QCOMPARE(updated.body(), mark + "body");
    const QString where = " FROM notes WHERE id = " + QString::number(created.id());
    // Reads the row directly, bypassing the repository, so the check sees the bytes in the file
    // and not a string rebuilt on read.
    QCOMPARE(raw_value(fx.file(), "SELECT hex(title)" + where), QString("EFBBBF506C616E"));
    QCOMPARE(raw_value(fx.file(), "SELECT hex(body)" + where), QString("EFBBBF626F6479"));
    // A search on the word after the mark still finds the note, and the result equals what update
    // returned.
    QCOMPARE(repo->list("Plan").value(0), updated);
    // The revision kept for the note holds the marked title too.
    QCOMPARE(repo->revisions(created.id()).value(0).title(), mark + "Plan");
}

void TestNotes::find_by_title_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("found"); // the stored title found, or "-" for none
    // ASCII letters compare without case.
    QTest::newRow("ascii case ignored") << QStringList{"Project Plan"} << "project PLAN"
                                        << "Project Plan";
    // Case is ignored only for ASCII, so the upper- and lower-case umlaut forms differ.
    QTest::newRow("non-ascii case kept")
        << QStringList{QString::fromUtf8("Über")} << QString::fromUtf8("über") << "-";
    // Leading and trailing blanks in the wanted text are trimmed, including no-break and
    // ideographic spaces and tabs.
    QTest::newRow("wanted text trimmed")
        << QStringList{"Plan"} << QString::fromUtf16(u"\u00a0 Plan\t\u3000") << "Plan";
    // The stored title is compared as stored, so its leading space keeps it from matching.
    QTest::newRow("stored title not trimmed") << QStringList{" Plan"} << "Plan"
                                              << "-";
    // Blank wanted text trims to empty and finds the note with the empty title, while x, also
    // stored, is not picked.
    QTest::newRow("blank finds empty title") << QStringList{"", "x"} << "  "
                                             << "";
    // With no empty title stored, empty wanted text finds nothing rather than any note.
    QTest::newRow("blank finds nothing else") << QStringList{"x"} << ""
                                              << "-";
}

void TestNotes::find_by_title()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, wanted);
    QFETCH(QString, found);
    StoreFixture fx;
    auto repo = fx.open();
    for (const QString &title : stored)
        repo->create(title);
    const std::optional<Note> note = repo->find_by_title(wanted);
    // The id alone, as links are followed, names the same note.
    QCOMPARE(repo->find_id_by_title(wanted),
             note ? std::optional<qint64>(note->id()) : std::optional<qint64>());
    // "-" is the marker the data rows use for no match.
    if (found == "-")
        QVERIFY(!note);
    else
        QCOMPARE(note.value().title(), found);
}

void TestNotes::find_by_title_prefers_latest()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note first = repo->create("Same");
    const Note second = repo->create("same");
    // Equal time stamps: the higher id wins.
    QCOMPARE(repo->find_by_title("SAME")->id(), second.id());
    fx.clock.advance_ms(1000);
    // One second later, this update gives first the newest update time, so it now wins over second
    // despite its lower id.
    repo->update(first.id(), "Same", "", "newer");
    QCOMPARE(repo->find_by_title("same")->id(), first.id());
    // Archived notes still resolve.
    repo->set_archived(first.id(), true);
    QCOMPARE(repo->find_by_title("same")->id(), first.id());
}

void TestNotes::lone_title_leaves_long_body_unread()
{
    // Which note a title leads to is decided by update times, stored after
    // the body: read for a title only one note has, they cost a walk along
    // all of a long body's pages, at every save of the note open.
    StoreFixture fx;
    qint64 id = 0;
    {
        auto repo = fx.open();
        id = repo->create("Long log").id();
        // 27 characters times 150000 lines makes a body of 4,050,000 bytes, many times the 256 KiB
        // read bound checked below.
        repo->update(id, "Long log", "", QString("12:00:01 a line of the log\n").repeated(150000));
        const qint64 linking = repo->create("Linking").id();
        // Lower-case link text still resolves to Long log, so the long note has exactly one
        // backlink.
        repo->update(linking, "Linking", "", "See [[long log]].");
    }
    // Reopened: the pages are read from the file, not from a cache.
    auto repo = fx.open();
    // The counter is sampled around the backlink lookup alone, so only that call's reads are
    // measured.
    const qint64 before = bytes_read_from_files();
    QCOMPARE(repo->backlink_ids(id).size(), 1);
    const qint64 read = bytes_read_from_files() - before;
    QVERIFY2(read < 256 * 1024, qPrintable(QString::number(read)));
    // The case-insensitive title lookup still resolves to the long note after the measured call.
    QCOMPARE(repo->find_by_title("LONG LOG")->id(), id);
}

void TestNotes::backlinks_link_forms_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("links");
    QTest::newRow("plain") << "Plan"
                           << "see [[Plan]]" << true;
    QTest::newRow("blanks and case") << "Plan"
                                     << "see [[  pLAN\t]] and more" << true;
    // Link text matches the title under full case folding, where ß and SS are equal, unlike
    // find_by_title's ASCII-only rule.
    QTest::newRow("full folding") << QString::fromUtf8("Straße") << "[[STRASSE]]" << true;
    // The link text is trimmed but the stored title is not, so [[Plan]] does not count toward "
    // Plan ".
    QTest::newRow("untrimmed target is not the one a link opens") << " Plan "
                                                                  << "[[Plan]]" << false;
    QTest::newRow("second link counts") << "Plan"
                                        << "[[Other]] then [[plan]]" << true;
    // A bracket inside the link text, or a line break as in the next row, stops it being a link.
    QTest::newRow("bracket inside") << "Plan"
                                    << "[[Pl[an]]" << false;
    QTest::newRow("spans a line") << "Plan"
                                  << "[[Pl\nan]]" << false;
    QTest::newRow("single brackets") << "Plan"
                                     << "[Plan]" << false;
    QTest::newRow("other title") << "Plan"
                                 << "[[Plans]]" << false;
    // Extra outer brackets still leave an inner [[Plan]] that counts.
    QTest::newRow("triple brackets still match inside") << "Plan"
                                                        << "[[[Plan]]]" << true;
}

// Creates the target first, then the linking note, and writes the body through update. The
// expected count is 1 or 0 according to the row's links flag.
void TestNotes::backlinks_link_forms()
{
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(bool, links);
    StoreFixture fx;
    auto repo = fx.open();
    const Note target = repo->create(title);
    const Note source = repo->create("Source");
    repo->update(source.id(), "Source", "", body);
    QCOMPARE(repo->backlinks(target.id()).size(), links ? 1 : 0);
}

void TestNotes::backlinks_only_for_the_note_a_link_opens()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note older = repo->create("Topic");
    fx.clock.advance_ms(1000);
    // Created a second after the older one, so a Topic link opens this note, not the older one.
    const Note newer = repo->create("Topic");
    const Note source = repo->create("Source");
    // Two links to the same title in one body still list the source only once.
    repo->update(source.id(), "Source", "", "[[Topic]] [[topic]]");
    const Note self = repo->create("Self");
    // A note that links to itself is not its own backlink.
    repo->update(self.id(), "Self", "", "[[Self]]");

    QCOMPARE(titles(repo->backlinks(newer.id())), QStringList{"Source"});
    QVERIFY(repo->backlinks(older.id()).isEmpty());
    QVERIFY(repo->backlinks(self.id()).isEmpty());
    // An unknown id throws rather than giving an empty list.
    QVERIFY_THROWS_EXCEPTION(NotFoundError, repo->backlinks(999));
}

void TestNotes::backlinks_archived_and_order()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note target = repo->create("Hub");
    QList<qint64> ids;
    // A, B and C are each made a second apart, and each links to the hub in lower case.
    for (const char *name : {"A", "B", "C"}) {
        fx.clock.advance_ms(1000);
        const Note note = repo->create(name);
        repo->update(note.id(), name, "", "to [[hub]]");
        ids.append(note.id());
    }
    fx.clock.advance_ms(1000);
    // B is archived one clock step after C's link was written.
    repo->set_archived(ids[1], true);
    // Archived sources are left out by default, and the rest come newest update first: C before A.
    QCOMPARE(titles(repo->backlinks(target.id())), (QStringList{"C", "A"}));
    // With the second argument true, archived B is listed too, ahead of C and A.
    QCOMPARE(titles(repo->backlinks(target.id(), true)), (QStringList{"B", "C", "A"}));
    // An archived target still has its backlinks.
    repo->set_archived(target.id(), true);
    QCOMPARE(titles(repo->backlinks(target.id())), (QStringList{"C", "A"}));
}

void TestNotes::list_rejects_unknown_names_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("message");
    // View and sort names compare with case, so All here and Newest below are refused.
    QTest::newRow("view case matters") << "All"
                                       << "modified"
                                       << "Unknown note view: All";
    QTest::newRow("unknown sort") << "all"
                                  << "oldest"
                                  << "Unknown note sort: oldest";
    // Both names are wrong, and the view is checked first, so its message is the one thrown.
    QTest::newRow("view reported first") << "trash"
                                         << "oldest"
                                         << "Unknown note view: trash";
    QTest::newRow("sort case matters") << "pinned"
                                       << "Newest"
                                       << "Unknown note sort: Newest";
}

void TestNotes::list_rejects_unknown_names()
{
    QFETCH(QString, view);
    QFETCH(QString, sort);
    QFETCH(QString, message);
    StoreFixture fx;
    auto repo = fx.open();
    try {
        repo->list("x", view, sort);
        QFAIL("no error");
    } catch (const InvalidValueError &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestNotes::list_queries_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    // Notes: Alpha (work, "notebook ideas"), Beta (home, "a shopping list"),
    // Gamma ("co-op well-being, café"), Delta ("AND OR NOT NEAR"), Meeting - 2024 (empty).
    const QStringList all{"Meeting - 2024", "Delta", "Gamma", "Beta", "Alpha"};
    // With no terms every note is listed, newest update first, since each note was written a
    // second after the one before.
    QTest::newRow("no terms") << "" << all;
    // Text made only of punctuation yields no terms, so nothing is filtered.
    QTest::newRow("only separators") << QString::fromUtf8(" # , ; ! ¿ ") << all;
    QTest::newRow("tag with hash") << "#work" << QStringList{"Alpha"};
    QTest::newRow("tag without hash") << "work" << QStringList{"Alpha"};
    // # splits the text into a and shop. Both must match, and only Beta has a word starting with
    // shop.
    QTest::newRow("hash splits terms") << "a#shop" << QStringList{"Beta"};
    QTest::newRow("prefix of a word") << "note" << QStringList{"Alpha"};
    // Terms match the start of a word only, so book misses notebook.
    QTest::newRow("middle of a word") << "book" << QStringList{};
    QTest::newRow("every term must match") << "notebook shopping" << QStringList{};
    QTest::newRow("case ignored") << "IDEAS" << QStringList{"Alpha"};
    QTest::newRow("diacritics ignored") << "cafe" << QStringList{"Gamma"};
    // A hyphenated term matches its words in order, and reversed, as in the next row, it finds
    // nothing.
    QTest::newRow("hyphenated phrase") << "well-be" << QStringList{"Gamma"};
    QTest::newRow("hyphenated out of order") << "being-well" << QStringList{};
    // A hyphen standing alone is dropped, leaving co and op, which both begin words in Gamma.
    QTest::newRow("lone hyphen is no term") << "co - op" << QStringList{"Gamma"};
    QTest::newRow("title with a dash") << "Meeting - 2024" << QStringList{"Meeting - 2024"};
    QTest::newRow("hyphens and underscores alone are no terms") << "-- _ -_- __" << all;
    QTest::newRow("underscore inside a term kept") << "co_op" << QStringList{"Gamma"};
    QTest::newRow("hyphen at a term's end kept") << "well-" << QStringList{"Gamma"};
    // NEAR and NOT are searched as words, not taken as query operators.
    QTest::newRow("operators are plain words") << "near not" << QStringList{"Delta"};
    // Quotes separate terms and are then dropped, so a lone quote adds no term.
    QTest::newRow("quotes only separate") << "\"ideas\" \"" << QStringList{"Alpha"};
    // The title is searched as well as the tags and the body.
    QTest::newRow("title searched") << "gam" << QStringList{"Gamma"};
}

void TestNotes::list_queries()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    StoreFixture fx;
    auto repo = fx.open();
    const struct {
        const char *title, *tags, *body;
    } notes[] = {{"Alpha", "work", "notebook ideas"},
                 {"Beta", "home", "a shopping list"},
                 {"Gamma", "", "co-op well-being, café"},
                 {"Delta", "", "AND OR NOT NEAR"},
                 {"Meeting - 2024", "", ""}};
    // Each note is created a clock second after the last and given its tags and body at once, so
    // update times follow creation order.
    for (const auto &n : notes) {
        fx.clock.advance_ms(1000);
        const Note note = repo->create(n.title);
        // Bodies are decoded as UTF-8 so that the é in café arrives intact.
        repo->update(note.id(), n.title, n.tags, QString::fromUtf8(n.body));
    }
    QCOMPARE(titles(repo->list(query)), found);
}

void TestNotes::list_views_and_sorts_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("found");
    // Created in the order Old, Mid, New, Pin, Arch (one second apart), then
    // Old edited last, Pin pinned, Arch archived. Mid and Tie share a second.
    QTest::newRow("all by update") << ""
                                   << "all"
                                   << "modified" << QStringList{"Pin", "Old", "New", "Tie", "Mid"};
    // Arch is left out of the all view, and pinned Pin leads both sorts. Tie shares Mid's creation
    // second and has the higher id, so it ranks ahead of Mid. By update, Old comes second because
    // it was edited last.
    QTest::newRow("all by creation") << ""
                                     << "all"
                                     << "newest" << QStringList{"Pin", "New", "Tie", "Mid", "Old"};
    QTest::newRow("pinned") << ""
                            << "pinned"
                            << "modified" << QStringList{"Pin"};
    QTest::newRow("archived") << ""
                              << "archived"
                              << "newest" << QStringList{"Arch"};
    // A search that matches every note keeps the chosen sort's order.
    QTest::newRow("search keeps order")
        << "note"
        << "all"
        << "newest" << QStringList{"Pin", "New", "Tie", "Mid", "Old"};
    // Searching in the archived view finds only the archived note.
    QTest::newRow("search in archived") << "note"
                                        << "archived"
                                        << "modified" << QStringList{"Arch"};
}

void TestNotes::list_views_and_sorts()
{
    QFETCH(QString, query);
    QFETCH(QString, view);
    QFETCH(QString, sort);
    QFETCH(QStringList, found);
    StoreFixture fx;
    auto repo = fx.open();
    QMap<QString, qint64> ids;
    // Tie skips the clock step, so it shares Mid's second.
    for (const QString title : {"Old", "Mid", "Tie", "New", "Pin", "Arch"}) {
        if (title != "Tie")
            fx.clock.advance_ms(1000);
        const Note note = repo->create(title);
        ids[title] = note.id();
        repo->update(note.id(), title, "", "a note");
    }
    fx.clock.advance_ms(1000);
    // Pinning and archiving happen a second after the last create, and Old's edit one second after
    // that, so Old has the newest update time.
    repo->set_pinned(ids["Pin"], true);
    repo->set_archived(ids["Arch"], true);
    fx.clock.advance_ms(1000);
    repo->update(ids["Old"], "Old", "", "an edited note");
    QCOMPARE(titles(repo->list(query, view, sort)), found);
}

void TestNotes::list_search_archived()
{
    StoreFixture fx;
    auto repo = fx.open();
    const Note active = repo->create("Active topic");
    fx.clock.advance_ms(1000);
    const Note archived = repo->create("Archived topic");
    repo->set_archived(archived.id(), true);
    fx.clock.advance_ms(1000);
    const Note pinned = repo->create("Pinned topic");
    repo->set_pinned(pinned.id(), true);

    // The fourth argument adds archived notes to a search in the all view. Pinned topic still
    // leads, then the rest by update time.
    QCOMPARE(titles(repo->list("topic", "all", "modified", true)),
             (QStringList{"Pinned topic", "Archived topic", "Active topic"}));
    QCOMPARE(titles(repo->list("topic", "all", "modified", false)),
             (QStringList{"Pinned topic", "Active topic"}));
    // With an empty query the flag changes nothing, and the archived note stays out.
    QCOMPARE(titles(repo->list("", "all", "modified", true)),
             (QStringList{"Pinned topic", "Active topic"}));
    // The pinned and archived views keep their own filters whatever the flag.
    QCOMPARE(titles(repo->list("topic", "pinned", "modified", true)), QStringList{"Pinned topic"});
    QCOMPARE(titles(repo->list("topic", "archived", "modified", true)),
             QStringList{"Archived topic"});
}

void TestNotes::head_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("archived");
    // A null body, whose size is zero bytes.
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("ascii, pinned") << QString("Buy milk\nand eggs") << true << false;
    QTest::newRow("accents and emoji, archived")
        << QString::fromUtf8("caf\u00e9 \U0001F600 ni\u00f1o") << false << true;
    // 30 characters times 140000 lines, a body of 4,200,000 bytes.
    QTest::newRow("4 MB") << QString("12:00:01 a line of a long log\n").repeated(140000) << false
                          << false;
}

void TestNotes::head()
{
    QFETCH(QString, body);
    QFETCH(bool, pinned);
    QFETCH(bool, archived);
    StoreFixture fx;
    auto repo = fx.open();
    const qint64 id = repo->create("Head").id();
    repo->update(id, "Head", "work, ideas", body);
    repo->set_pinned(id, pinned);
    repo->set_archived(id, archived);
    const Note note = repo->get(id);

    sqlite3_int64 now = 0, largest = 0;
    // Reset flag 1 sets SQLite's largest-allocation mark to its current value, so the read with
    // flag 0 below reports the largest single allocation made during get_head alone.
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 1);
    const NoteRepository::NoteHead head = repo->get_head(id);
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 0);
    // The head equals the full note with its body replaced by an empty string.
    QCOMPARE(head.note, Note(note.id(), note.title(), note.tags(), QString(), note.created_at(),
                             note.updated_at(), note.pinned(), note.archived()));
    // body_bytes counts UTF-8 bytes, so for the accent and emoji row it differs from the QString
    // length.
    QCOMPARE(head.body_bytes, body.toUtf8().size());
    // The body is never read.
    QVERIFY2(largest < 256 * 1024, qPrintable(QString::number(largest)));
    // An id past the only note made throws.
    QVERIFY_THROWS_EXCEPTION(NotFoundError, repo->get_head(id + 1));
}

// Runs the tests without creating a Qt application object.
QTEST_APPLESS_MAIN(TestNotes)
#include "tst_notes.moc"
