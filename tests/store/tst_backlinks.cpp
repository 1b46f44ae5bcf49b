// backlinks narrows its candidates through the full-text index. These tests
// compare it with the plain scan of every body, kept here as the reference,
// over tricky titles and link texts and over a seeded random library.

#include "common/text.h"
#include "store/database.h"
#include "store/linkcandidates.h"
#include "store/linkscan.h"
#include "support/statementlog.h"
#include "support/store_fixture.h"

#include <QRegularExpression>
#include <QtTest>

#include <sqlite3.h>

#include <random>

namespace {

// The rule as a scan: every other note (active ones unless asked), newest
// first, kept when one of its links, trimmed and case-folded, is the target's
// title trimmed and case-folded; nothing when a link to that title opens
// another note.
QList<Note> scanned_backlinks(NoteRepository &repo, sqlite3 *db, qint64 note_id,
                              bool include_archived)
{
    // The lookup by title must give back this very note; if an equally titled note is opened
    // instead, no links count toward this target.
    const Note target = repo.get(note_id);
    const std::optional<Note> opened = repo.find_by_title(target.title());
    if (!opened || opened->id() != target.id())
        return {};
    const QString key = text::casefold(text::trim(target.title()));
    // A link is two opening brackets, then at least one character that is neither a bracket nor a
    // line feed, then two closing brackets. So "[[a]b]]" never matches, and "[[Weekly\nReview]]"
    // is skipped.
    static const QRegularExpression link(QStringLiteral("\\[\\[([^\\[\\]\\n]+)\\]\\]"));
    sqlite3_stmt *stmt = nullptr;
    // Newest update first, with higher ids first on equal stamps; this is the order backlinks must
    // reproduce. The two statements differ only in the archived filter.
    sqlite3_prepare_v2(db,
                       include_archived ? "SELECT id FROM notes WHERE id != ?  "
                                          "ORDER BY updated_at DESC, id DESC"
                                        : "SELECT id FROM notes WHERE id != ? AND archived = 0 "
                                          "ORDER BY updated_at DESC, id DESC",
                       -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, note_id);
    QList<Note> result;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const Note candidate = repo.get(sqlite3_column_int64(stmt, 0));
        // The body is matched after lone surrogates are replaced, so the reference sees the same
        // text that backlinks has to handle.
        auto links = link.globalMatch(text::replace_lone_surrogates(candidate.body()));
        while (links.hasNext()) {
            if (text::casefold(text::trim(links.next().captured(1))) == key) {
                result.append(candidate);
                // One matching link is enough, so each note appears at most once.
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return result;
}

// Writes the body and update stamp directly with SQL, so a test can choose updated_at itself.
// SQLITE_TRANSIENT makes SQLite copy the local UTF-8 bytes. SQLITE_STATIC needs stamp to stay
// alive until the step, which string literals do.
void set_body(NoteRepository &repo, qint64 id, const QString &body, const char *stamp)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(repo.connection(), "UPDATE notes SET body = ?, updated_at = ? WHERE id = ?",
                       -1, &stmt, nullptr);
    const QByteArray text = body.toUtf8();
    sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, stamp, -1, SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 3, id);
    QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
}

QString describe(const QList<Note> &notes)
{
    QStringList parts;
    for (const Note &note : notes)
        parts.append(QString::number(note.id()) + ":" + note.title());
    return parts.join(", ");
}

// Compares backlinks with the scan for every note of the store, both ways of
// counting archived notes. Returns false (and says where) on a difference.
bool same_as_scan(NoteRepository &repo)
{
    sqlite3 *db = repo.connection();
    // Targets come from both the "all" and "archived" listings, so archived notes are also checked
    // as targets.
    for (const Note &target : repo.list(QString(), "all") + repo.list(QString(), "archived")) {
        for (const bool archived : {false, true}) {
            const QList<Note> fast = repo.backlinks(target.id(), archived);
            const QList<Note> scanned = scanned_backlinks(repo, db, target.id(), archived);
            // Whole Note lists are compared, so order matters as well as membership.
            if (fast != scanned) {
                qWarning("backlinks of %lld \"%s\" (archived %d): got [%s], scan gives [%s]",
                         target.id(), qPrintable(target.title()), int(archived),
                         qPrintable(describe(fast)), qPrintable(describe(scanned)));
                return false;
            }
            QList<qint64> ids;
            for (const Note &note : scanned)
                ids.append(note.id());
            // backlink_ids must give the scan's ids in the scan's order.
            if (repo.backlink_ids(target.id(), archived) != ids) {
                qWarning("backlink ids of %lld differ from the scan's", target.id());
                return false;
            }
        }
    }
    return true;
}

using test_support::StatementLog;

// Spellings that fold alike (or nearly), for titles and link texts.
const QList<QStringList> &atoms()
{
    // Random titles are index sequences into this table. spell picks any entry of each row, so a
    // title and a link to it may be written with different entries of one row. Rows with a single
    // entry, full-text operator words, quotes, punctuation and blanks reach titles and links as
    // they are.
    static const QList<QStringList> table = {
        {"ss", "SS", "ß", "ẞ", "ſs", "sS", "ſſ"},
        {"strasse", "Straße", "STRASSE", "straſſe", "STRAẞE"},
        {"fi", "FI", "ﬁ", "Fi"},
        {"st", "ST", "ﬅ", "ﬆ", "ſt"},
        {"ffl", "ﬄ", "FFL", "ﬀl"},
        {"σ", "Σ", "ς"},
        {"οδος", "ΟΔΟΣ", "οδοσ", "Οδος"},
        {"k", "K", "\u212a"},
        {"i\u0307", "İ"},
        {"i", "I"},
        {"ı"},
        {"μ", "Μ", "µ"},
        {"ι", "Ι", "\u0345", "\u1fbe"},
        {"é", "É"},
        {"e\u0301", "E\u0301"},
        {"ŉ", "ʼn", "ʼN"},
        {"ǆ", "ǅ", "Ǆ"},
        {"æ", "Æ"},
        {"ΐ", "\u03b9\u0308\u0301"},
        {"в", "В", "ᲀ"},
        {"т", "Т", "ᲄ", "ᲅ"},
        {"о", "О", "ᲂ"},
        {"встреча", "ВСТРЕЧА", "ᲀᲃᲄреча"},
        {"ა", "Ა"},
        {"Ꭰ", "ꭰ"},
        {"会議"},
        {"東京"},
        {"🎉"},
        {"a", "A"},
        {"b", "B"},
        {"note", "NOTE", "Note"},
        {"and", "AND"},
        {"or", "OR"},
        {"near", "NEAR"},
        {"not", "NOT"},
        {"2024"},
        {" "},
        {"  "},
        {"\u00a0"},
        {"-"},
        {"\""},
        {"*"},
        {":"},
        {"("},
        {")"},
        {"^"},
        {"+"},
        {"."},
        {"'"},
        {"_"},
        {"\u0301"},
        {"\u2014"},
    };
    return table;
}

} // namespace

// Checks backlinks and backlink_ids against scanned_backlinks, the narrowing that drops common
// words, the reuse of word estimates, statements run for plain titles, the byte scan against the
// pattern, and size-limited id searches.
class TestBacklinks : public QObject {
    Q_OBJECT
private slots:
    void same_as_scan_for_tricky_links_data();
    void same_as_scan_for_tricky_links();
    void same_as_scan_on_a_random_library_data();
    void same_as_scan_on_a_random_library();
    void same_as_scan_with_common_title_words_data();
    void same_as_scan_with_common_title_words();
    void common_words_left_out_of_the_narrowing_data();
    void common_words_left_out_of_the_narrowing();
    void word_estimates_kept_between_searches();
    void plain_titles_read_only_candidates_data();
    void plain_titles_read_only_candidates();
    void folding_characters_all_looked_at();
    void byte_scan_same_as_pattern_data();
    void byte_scan_same_as_pattern();
    void ids_in_the_order_of_notes();
    void ids_within_a_body_size_data();
    void ids_within_a_body_size();
};

void TestBacklinks::same_as_scan_for_tricky_links_data()
{
    QTest::addColumn<QString>("title");
    // Bodies of the other notes; a body starting with "~" belongs to an archived note.
    QTest::addColumn<QStringList>("bodies");
    // How many notes link to the title, archived ones included.
    QTest::addColumn<int>("linked");
    const QStringList none;
    // Worked count: "[[weekly review]]", "[[ WEEKLY REVIEW ]]", the archived copy and the older
    // note of the same title make 4. "[[Weekly  Review]]" is left out, so inner blanks are not
    // collapsed.
    QTest::newRow("ASCII case and blanks")
        << "Weekly Review"
        << QStringList{"[[weekly review]]",  "[[ WEEKLY REVIEW ]]", "see [[Weekly  Review]]",
                       "[[Weekly\nReview]]", "[[Weekly Review",     "weekly review",
                       "~[[Weekly Review]]", "[[Weekly Reviews]]",  "[[Weekly]] [[Review]]"}
        << 4;
    // Only "[[CAFÉ CRÈME]]", "[[Café crème]]" and the older duplicate reach 3, so neither the
    // unaccented nor the decomposed spelling matches.
    QTest::newRow("diacritics") << "Café crème"
                                << QStringList{"[[CAFÉ CRÈME]]", "[[cafe creme]]", "[[Café crème]]",
                                               "[[Cafe\u0301 cre\u0300me]]", "café crème"}
                                << 3;
    // Six bodies plus the duplicate make 7; "[[stra sse]]" and "[[Strase]]" stay out.
    QTest::newRow("sharp s") << "Straße"
                             << QStringList{"[[STRASSE]]",  "[[strasse]]", "[[Strasse]]",
                                            "[[ straße ]]", "[[STRAẞE]]",  "[[straſſe]]",
                                            "[[stra sse]]", "[[Strase]]"}
                             << 7;
    QTest::newRow("double s written out")
        << "Class notes"
        << QStringList{"[[claß notes]]", "[[CLASS NOTES]]", "[[class notes]]", "[[claſs notes]]",
                       "[[class]] notes"}
        << 5;
    QTest::newRow("ligatures") << "First office"
                               << QStringList{"[[ﬁrst oﬃce]]",    "[[FIRST OFFICE]]",
                                              "[[ﬁrst office]]",  "[[first oﬀice]]",
                                              "[[firſt office]]", "[[first oﬃce]]"}
                               << 7;
    QTest::newRow("long s and kelvin")
        << "Kiosk" << QStringList{"[[\u212aioſk]]", "[[KIOSK]]", "[[kiosk]]", "[[kioſk]]"} << 5;
    QTest::newRow("final sigma") << "ΟΔΟΣ"
                                 << QStringList{"[[οδος]]", "[[οδοσ]]", "[[Οδος]]", "[[ΟΔΟΣ]]",
                                                "[[οδο]]"}
                                 << 5;
    QTest::newRow("greek iota forms")
        << "ᾳ test"
        << QStringList{"[[ΑΙ TEST]]", "[[αι test]]", "[[ᾼ test]]", "[[α\u0345 test]]", "[[ᾳ TEST]]"}
        << 6;
    QTest::newRow("dotted capital i") << "İstanbul"
                                      << QStringList{"[[i\u0307stanbul]]", "[[istanbul]]",
                                                     "[[ISTANBUL]]", "[[İSTANBUL]]", "[[ıstanbul]]"}
                                      << 3;
    QTest::newRow("micro sign") << "µm scale"
                                << QStringList{"[[μm scale]]", "[[ΜM SCALE]]", "[[µM scale]]"} << 4;
    QTest::newRow("Cyrillic with old letter forms")
        << "Встреча в офисе"
        << QStringList{"[[ВСТРЕЧА В ОФИСЕ]]",
                       "[[ᲀстреча ᲀ офисе]]",
                       "[[вᲃᲄреча в ᲂфисе]]",
                       "[[встреча в офисе]]",
                       "[[встреча в офисе]",
                       "[[Встреча]]"}
        << 5;
    QTest::newRow("Georgian capitals")
        << "ქართული" << QStringList{"[[ᲥᲐᲠᲗᲣᲚᲘ]]", "[[ქართული]]"} << 3;
    QTest::newRow("Cherokee") << "ᏣᎳᎩ" << QStringList{"[[ꮳꮃꭹ]]", "[[ᏣᎳᎩ]]"} << 3;
    QTest::newRow("CJK") << "会議メモ"
                         << QStringList{"[[会議メモ]]", "今日の[[会議メモ]]について", "会議メモ",
                                        "[[会議]]"}
                         << 3;
    QTest::newRow("emoji only") << "🎉" << QStringList{"[[🎉]]", "[[ 🎉 ]]", "🎉", "[[🎊]]"} << 3;
    QTest::newRow("emoji and word")
        << "🎉 Party" << QStringList{"[[🎉 party]]", "[[🎉PARTY]]", "[[party]]"} << 2;
    QTest::newRow("punctuation only")
        << "?!" << QStringList{"[[?!]]", "[[ ?! ]]", "[[!?]]", "?!"} << 3;
    QTest::newRow("full-text syntax")
        << "AND OR NEAR \"quoted\" * ^x"
        << QStringList{"[[and or near \"quoted\" * ^x]]", "[[AND OR NEAR \"QUOTED\" * ^X]]",
                       "[[and or near quoted x]]", "and or near quoted x"}
        << 3;
    QTest::newRow("full-text operator alone")
        << "NOT" << QStringList{"[[not]]", "[[NOT]]", "not"} << 3;
    QTest::newRow("column filter")
        << "body: x" << QStringList{"[[BODY: X]]", "[[body x]]", "body: x"} << 2;
    // The link pattern cannot capture "]", so no spelling of this title links, not even the
    // duplicate's "[[a]b]]".
    QTest::newRow("brackets inside")
        << "a]b" << QStringList{"[[a]b]]", "[[a]]b]]", "[[A]B]]", "a b"} << 0;
    QTest::newRow("underscores and hyphens")
        << "snake_case-name"
        << QStringList{"[[SNAKE_CASE-NAME]]", "[[snake case name]]", "[[snake_case_name]]",
                       "[[ snake_case-name]]"}
        << 3;
    QTest::newRow("combining mark starts a word")
        << "x \u0301y" << QStringList{"[[X \u0301Y]]", "[[x y]]", "[[x\u0301y]]", "[[x \u0301y]]"}
        << 3;
    QTest::newRow("ligature dz") << "ǅemal" << QStringList{"[[ǆemal]]", "[[DŽEMAL]]", "[[dzemal]]"}
                                 << 2;
    QTest::newRow("apostrophe n") << "ŉ test"
                                  << QStringList{"[[ʼn test]]", "[[ʼN TEST]]", "[[n test]]"} << 3;
    QTest::newRow("nbsp and ideographic space")
        << "two\u00a0words"
        << QStringList{"[[TWO\u00a0WORDS]]", "[[two words]]", "[[\u3000two\u00a0words\u3000]]"}
        << 3;
    QTest::newRow("replacement character")
        << "bad\ufffdbyte" << QStringList{"[[BAD\ufffdBYTE]]", "[[bad byte]]"} << 2;
    QTest::newRow("numbers") << "2024" << QStringList{"[[2024]]", "[[２０２４]]", "2024"} << 2;
    QTest::newRow("blank around title")
        << "  Spaced  " << QStringList{"[[spaced]]", "[[  SPACED ]]"} << 0;
    QTest::newRow("empty title") << "" << QStringList{"[[ ]]", "[[]]", "text"} << 1;
}

void TestBacklinks::same_as_scan_for_tricky_links()
{
    QFETCH(QString, title);
    QFETCH(QStringList, bodies);
    QFETCH(int, linked);
    StoreFixture fx;
    auto repo = fx.open();
    const Note target = repo->create(title);
    // A second note of the same title that is older: links open the target.
    // Bodies written directly, as update would replace an empty title.
    set_body(*repo, repo->create(title).id(), "[[" + title + "]]", "2024-05-01T10:00:01+00:00");
    // The target's own link must never count: both the scan and backlinks leave out the target's
    // id.
    set_body(*repo, target.id(), "[[" + title + "]] links to itself", "2024-05-01T10:00:02+00:00");
    // Moves the manual clock past the start it shares with the stamps written above.
    fx.clock.advance_ms(2000);
    int n = 0;
    for (QString body : bodies) {
        const bool archived = body.startsWith("~");
        if (archived)
            body.remove(0, 1);
        // Every other note shares a time stamp with the one before it.
        if (++n % 2)
            fx.clock.advance_ms(1000);
        const Note note = repo->create("Linking " + QString::number(n));
        // Text around each body keeps links off the very start and end of the body.
        repo->update(note.id(), note.title(), "", "Some text. " + body + " More.");
        if (archived)
            repo->set_archived(note.id(), true);
    }
    QVERIFY(same_as_scan(*repo));
    // true counts archived notes, as the linked column expects.
    QCOMPARE(repo->backlinks(target.id(), true).size(), linked);
}

void TestBacklinks::same_as_scan_on_a_random_library_data()
{
    QTest::addColumn<unsigned>("seed");
    // Fixed seeds make each row build the same library on every run.
    for (const unsigned seed : {20241214u, 7u, 4242u})
        QTest::newRow(qPrintable(QString::number(seed))) << seed;
}

void TestBacklinks::same_as_scan_on_a_random_library()
{
    QFETCH(unsigned, seed);
    StoreFixture fx;
    auto repo = fx.open();
    std::mt19937 random(seed);
    // pick(count) gives 0 to count - 1.
    const auto pick = [&](int count) { return int(random() % unsigned(count)); };
    // Titles as sequences of atoms; links spell each atom any of its ways.
    QList<QList<int>> titles;
    for (int i = 0; i < 60; ++i) {
        QList<int> title;
        // Each title has one to four atoms.
        for (int parts = 1 + pick(4); parts > 0; --parts)
            title.append(pick(int(atoms().size())));
        titles.append(title);
        // About one title in eight is added twice. The two copies may be spelled differently, and
        // the rule about a link opening another note then applies.
        if (pick(8) == 0)
            titles.append(title); // the same title twice
    }
    const auto spell = [&](const QList<int> &title) {
        QString text;
        for (int atom : title)
            text += atoms()[atom][pick(int(atoms()[atom].size()))];
        return text;
    };
    QList<qint64> ids;
    for (const QList<int> &title : titles) {
        const QString written = spell(title);
        ids.append(repo->create(written).id());
        // Two times in three the clock moves on; otherwise the next note shares the previous
        // note's time.
        if (pick(3))
            fx.clock.advance_ms(1000);
    }
    for (int i = 0; i < ids.size(); ++i) {
        QString body = pick(4) ? "Words before. " : "";
        // Zero to four links per body, with the link text padded by ASCII, tab, no-break or
        // ideographic blanks to test trimming.
        for (int links = pick(5); links > 0; --links) {
            const QList<int> &to = titles[pick(int(titles.size()))];
            const QString blanks[] = {"", " ", "  ", "\t", "\u00a0", "\u3000"};
            body += QString("text %1 [[%2%3%4]] ")
                        .arg(pick(100))
                        .arg(blanks[pick(6)], spell(to), blanks[pick(6)]);
            if (pick(6) == 0)
                body += spell(to) + " "; // the words without a link
        }
        // A line feed before the closing brackets makes a link the pattern never matches.
        if (pick(10) == 0)
            body += "[[" + spell(titles[pick(int(titles.size()))]) + "\n]]";
        const Note note = repo->get(ids[i]);
        // The title is passed back unchanged; only the body changes.
        repo->update(ids[i], note.title(), "", body);
        if (pick(5) == 0)
            repo->set_archived(ids[i], true);
        if (pick(2))
            fx.clock.advance_ms(1000);
    }
    QVERIFY(same_as_scan(*repo));
}

namespace {

// A library where a few words are in every note and others in some: the
// narrowing then keeps the rarer words of a title.
void fill_with_common_words(NoteRepository &repo, int notes)
{
    // With 150 notes the base sentence is in all 150, "plan" and "v2.0" in the 50 where i % 3 ==
    // 0, and the links to "the" and "The Art" in 15.
    for (int i = 0; i < notes; ++i) {
        const Note note = repo.create(QStringLiteral("Filler %1").arg(i));
        QString body = "The ship said of the war and the art of it. Über die Brücke.";
        if (i % 3 == 0)
            body += " The plan, v2.0 of war";
        if (i % 10 == 0)
            body += " [[the]] [[The Art]] art war";
        repo.update(note.id(), note.title(), "", body);
    }
}

} // namespace

void TestBacklinks::same_as_scan_with_common_title_words_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("bodies");
    QTest::addColumn<int>("linked");
    // Only the first two bodies and the archived one count, since the fourth linked body has a
    // doubled inner blank: 3.
    QTest::newRow("common words around rare ones")
        << "The Art of Quiet War"
        << QStringList{"[[the art of quiet war]]",    "[[THE ART OF QUIET WAR]]",
                       "[[ The Art  of Quiet War ]]", "the art of quiet war",
                       "[[Art of Quiet War]]",        "[[The Art of Quiet]] War",
                       "~[[the art of quiet war]]",   "quiet war [[the art of]]"}
        << 3;
    QTest::newRow("every word common")
        << "The war"
        << QStringList{"[[the war]]", "[[THE WAR]]", "the war", "[[the]] war", "[[The Wars]]"} << 2;
    QTest::newRow("one common word")
        << "Said" << QStringList{"[[said]]", "[[ SAID ]]", "said", "[[sad]]"} << 2;
    // "kestrel" is in no filler note; only the linked body counts.
    QTest::newRow("one rare word") << "Kestrel" << QStringList{"[[kestrel]]", "kestrel"} << 1;
    QTest::newRow("repeated word")
        << "War the war"
        << QStringList{"[[war the war]]", "[[WAR THE WAR]]", "[[war war]]", "war the war"} << 2;
    QTest::newRow("punctuation") << "Re: the plan, v2.0!"
                                 << QStringList{"[[re: the plan, v2.0!]]",
                                                "[[RE: THE PLAN, V2.0!]]", "[[re the plan v2 0]]",
                                                "[[the plan, v2.0]]"}
                                 << 2;
    QTest::newRow("non-ASCII and case")
        << "Über die Brücke Nacht"
        << QStringList{"[[über die brücke nacht]]", "[[ÜBER DIE BRÜCKE NACHT]]",
                       "[[uber die brucke nacht]]", "Über die Brücke Nacht", "[[Über die Brücke]]"}
        << 2;
}

// Titles whose words are in most notes give the same backlinks as the scan.
void TestBacklinks::same_as_scan_with_common_title_words()
{
    QFETCH(QString, title);
    QFETCH(QStringList, bodies);
    QFETCH(int, linked);
    StoreFixture fx;
    auto repo = fx.open();
    // More notes than the narrowing samples, so that frequent words are
    // estimated rather than counted.
    fill_with_common_words(*repo, 150);
    const Note target = repo->create(title);
    for (QString body : bodies) {
        const bool archived = body.startsWith("~");
        if (archived)
            body.remove(0, 1);
        fx.clock.advance_ms(1000);
        const Note note = repo->create("Linking");
        repo->update(note.id(), note.title(), "", "The war. " + body + " The end.");
        if (archived)
            repo->set_archived(note.id(), true);
    }
    // Both the archived-included and active-only results must equal the scan, order included.
    QCOMPARE(repo->backlinks(target.id(), true),
             scanned_backlinks(*repo, repo->connection(), target.id(), true));
    QCOMPARE(repo->backlinks(target.id(), false),
             scanned_backlinks(*repo, repo->connection(), target.id(), false));
    QCOMPARE(repo->backlinks(target.id(), true).size(), linked);
}

void TestBacklinks::common_words_left_out_of_the_narrowing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expression");
    // "war", "of" and "the" are in all 150 fillers, so only the middle run "plan quiet" is kept as
    // a phrase.
    QTest::newRow("common words at both ends") << "war plan quiet of the"
                                               << "body : \"plan quiet\"";
    // The common "the" between them splits the rare words into two phrases joined by AND.
    QTest::newRow("rare words apart") << "quiet plan the heron"
                                      << "body : \"quiet plan\" AND body : \"heron\"";
    QTest::newRow("a letter with another spelling")
        << "war plan kiss of the"
        << "body : (\" plan kiss \" OR \" plan kiß \" OR \" plan kiẞ \")";
    // A lone word is kept even though every filler note has it.
    QTest::newRow("one word") << "said"
                              << "body : \"said\"";
}

// A word in most notes would make the index read most of itself; a title's
// rarer words narrow as well at a fraction of the cost.
void TestBacklinks::common_words_left_out_of_the_narrowing()
{
    QFETCH(QString, key);
    QFETCH(QString, expression);
    StoreFixture fx;
    auto repo = fx.open();
    fill_with_common_words(*repo, 150);
    // These two notes make "quiet" rare but present, and "heron" present in only one note.
    for (const char *body : {"quiet heron", "art quiet"}) {
        const Note note = repo->create("Rare");
        repo->update(note.id(), note.title(), "", body);
    }
    // An empty optional shows as "none", a value no row expects.
    QCOMPARE(store_detail::link_match_expression(repo->connection(), key, repo->highest_note_id())
                 .value_or("none"),
             expression);
}

// Title words repeat from note to note: each is estimated once, and again
// only when the library has grown well past the size it was estimated at.
void TestBacklinks::word_estimates_kept_between_searches()
{
    StoreFixture fx;
    auto repo = fx.open();
    fill_with_common_words(*repo, 150);
    const Note first = repo->create("Art war");
    const Note second = repo->create("War art");
    const Note linking = repo->create("Linking");
    repo->update(linking.id(), linking.title(), "", "See [[art war]] and [[WAR ART]].");
    // The estimates a search asks the index for; `found` gets its backlinks.
    const auto estimates = [&](const Note &target, QList<Note> &found) {
        StatementLog log(repo->connection());
        found = repo->backlinks(target.id());
        // Statements holding "LIMIT ?" are counted as the estimates the search asked for.
        return log.statements.filter("LIMIT ?").size();
    };
    QList<Note> found;
    // The first search estimates both words, "art" and "war".
    QCOMPARE(estimates(first, found), 2);
    QCOMPARE(found, scanned_backlinks(*repo, repo->connection(), first.id(), false));
    // The linking note links to both titles, so each search finds exactly it.
    QCOMPARE(found.size(), 1);
    // The second title has the same two words, so no new estimate is made.
    QCOMPARE(estimates(second, found), 0);
    QCOMPARE(found, scanned_backlinks(*repo, repo->connection(), second.id(), false));
    QCOMPARE(found.size(), 1);
    // 60 more fillers take the library from 153 to 213 notes, enough for both words to be
    // estimated again.
    fill_with_common_words(*repo, 60);
    QCOMPARE(estimates(second, found), 2);
    QCOMPARE(found, scanned_backlinks(*repo, repo->connection(), second.id(), false));
}

void TestBacklinks::plain_titles_read_only_candidates_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("words") << "Weekly review";
    QTest::newRow("one word with s") << "Notes";
    QTest::newRow("full-text operators") << "AND OR NEAR";
    QTest::newRow("quotes") << "\"quoted\" title";
    QTest::newRow("diacritics") << "Crème brûlée";
    QTest::newRow("CJK") << "会議メモ";
    QTest::newRow("emoji and word") << "🎉 Party";
    QTest::newRow("one safe word beside a sharp s") << "Straße 12";
    QTest::newRow("sharp s alone") << "Straße";
    QTest::newRow("double s") << "Class";
    QTest::newRow("ligature") << "ﬁnal";
    QTest::newRow("Cyrillic") << "Встреча";
    QTest::newRow("Greek with iota") << "Ελληνικά";
}

void TestBacklinks::plain_titles_read_only_candidates()
{
    QFETCH(QString, title);
    StoreFixture fx;
    auto repo = fx.open();
    const Note target = repo->create(title);
    const Note linking = repo->create("Linking");
    // The link is the upper-cased title, so only folding can make it match.
    repo->update(linking.id(), "Linking", "", "See [[" + title.toUpper() + "]].");
    StatementLog log(repo->connection());
    QCOMPARE(repo->backlinks(target.id()).value(0).id(), linking.id());
    // Candidates must come from one statement that joins notes, and the statement scanning every
    // other note must not run, even for titles with sharp s, ligatures, Greek or Cyrillic.
    QVERIFY2(log.statements.filter("JOIN notes n").size() == 1,
             qPrintable(log.statements.join("\n")));
    QVERIFY2(log.statements.filter("FROM notes n WHERE n.id != ?").isEmpty(),
             qPrintable(log.statements.join("\n")));
}

// The search for characters the tokenizer reads otherwise than their folding
// skips those that folding leaves alone: none that folding changes may be
// skipped.
void TestBacklinks::folding_characters_all_looked_at()
{
    // Every code point up to U+10FFFF is tried except the surrogate range, which holds no
    // characters. The first miss fails with a four-digit lowercase hex code, as in "U+00df is
    // skipped".
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString character = QString::fromUcs4(&c, 1);
        if (text::casefold(character) != character && !store_detail::case_fold_may_change(c))
            QFAIL(qPrintable(
                QStringLiteral("U+%1 is skipped").arg(quint32(c), 4, 16, QLatin1Char('0'))));
    }
}

// Bodies as SQLite may hold them, invalid UTF-8 included: the byte scan finds
// what the pattern finds in the body as the store decodes it.
void TestBacklinks::byte_scan_same_as_pattern_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("title");
    // Each of the 19 bodies is paired with each of the 7 titles below: 133 rows.
    const QList<std::pair<const char *, QByteArray>> bodies = {
        {"plain", "see [[Target]] now"},
        {"padded and cased", "[[  tARGET\t]]"},
        {"folded", "[[STRASSE]]"},
        {"empty link then link", "[[]] [[Target]]"},
        {"nested opening", "[[a [[Target]]"},
        {"triple bracket", "[[[Target]]]"},
        {"line feed inside", "[[Tar\nget]] [[Target"},
        {"unclosed", "[[Target] ]"},
        {"single bracket close", "[[Target]x]]"},
        {"overlap eaten", "[[x]]Target]]"},
        {"second of many", "[[one]] [[two]] [[ Target ]]"},
        {"invalid byte in link", "[[Tar\xffget]]"},
        {"cut sequence before close", "[[Target\xc3]]"},
        {"cut sequence alone", "[[\xc3]]"},
        {"encoded surrogate", "[[\xed\xa0\x80]]"},
        {"byte order mark", "[[\xef\xbb\xbfTarget]]"},
        {"multibyte neighbours", "\xc3\xa9[[Target]]\xc3\xa9"},
        {"no link", "Target"},
        {"empty", ""},
    };
    const QStringList titles = {"Target",       "Straße",       QString(QChar(0xfffd)),
                                "Tar\uFFFDget", "Target\uFFFD", QChar(0xfeff) + QString("Target"),
                                "two"};
    for (const auto &[name, body] : bodies)
        for (const QString &title : titles)
            QTest::addRow("%s, %s", name, qPrintable(title)) << body << title;
}

void TestBacklinks::byte_scan_same_as_pattern()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, title);
    const QString key = text::casefold(text::trim(title));
    static const QRegularExpression link(QStringLiteral("\\[\\[([^\\[\\]\\n]+)\\]\\]"));
    bool expected = false;
    // The expected value comes from decoding the bytes with text::from_utf8 and running the scan's
    // pattern, so links_to must agree with that decoding on invalid bytes as well.
    auto links = link.globalMatch(text::replace_lone_surrogates(text::from_utf8(body)));
    while (links.hasNext() && !expected)
        expected = text::casefold(text::trim(links.next().captured(1))) == key;
    // The raw bytes go in as a string_view with an explicit size, so no terminator is needed.
    QCOMPARE(store_detail::links_to(std::string_view(body.constData(), size_t(body.size())), key),
             expected);
}

// The ids of the linking notes are those of the notes, in the same order.
void TestBacklinks::ids_in_the_order_of_notes()
{
    StoreFixture fx;
    auto store = fx.open();
    NoteRepository &repo = *store;
    const Note target = repo.create("Target");
    // Odd i get January and even i get March: sources 4, 2, 0 come first, then 5, 3, 1.
    for (int i = 0; i < 6; ++i) {
        const Note source = repo.create(QStringLiteral("Source %1").arg(i));
        // Equal update times for some: the higher id comes first.
        set_body(repo, source.id(), "[[Target]]",
                 i % 2 ? "2024-01-01T00:00:00+00:00" : "2024-03-01T00:00:00+00:00");
    }
    QList<qint64> from_notes;
    for (const Note &note : repo.backlinks(target.id()))
        from_notes.append(note.id());
    QCOMPARE(from_notes.size(), 6);
    QCOMPARE(repo.backlink_ids(target.id()), from_notes);
    // Sources 4 and 2 share the March stamp, and the higher id, source 4's, must lead.
    QVERIFY(from_notes.first() > from_notes.at(1));
}

void TestBacklinks::ids_within_a_body_size_data()
{
    // The body of a note besides one short note linking to the target.
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("links");
    QTest::addColumn<bool>("archived");
    QTest::newRow("long, linking") << "[[Target]] " + QString(1000, u'x') << true << false;
    QTest::newRow("long, naming the target only")
        << "Target " + QString(1000, u'x') << false << false;
    QTest::newRow("short, linking") << "[[Target]]" << true << false;
    // No candidate unless archived notes count: its length matters only then.
    QTest::newRow("long, linking, archived") << "[[Target]] " + QString(1000, u'x') << true << true;
}

void TestBacklinks::ids_within_a_body_size()
{
    QFETCH(QString, body);
    QFETCH(bool, links);
    QFETCH(bool, archived);
    StoreFixture fx;
    auto store = fx.open();
    NoteRepository &repo = *store;
    const Note target = repo.create("Target");
    // A January note always links, so at least one backlink is found.
    set_body(repo, repo.create("Short").id(), "[[Target]]", "2024-01-01T00:00:00+00:00");
    const qint64 other = repo.create("Other").id();
    // The February stamp makes the other note newer, so it is listed first whenever it counts.
    set_body(repo, other, body, "2024-02-01T00:00:00+00:00");
    if (archived)
        repo.set_archived(other, true);
    // A body that is no text (written by another program) is searched as its text.
    repo.create();
    // The integer body holds no link, so the note is searched but never counted.
    sqlite3_exec(repo.connection(), "UPDATE notes SET body = 1234 WHERE title = 'Untitled'",
                 nullptr, nullptr, nullptr);

    // The ids read beside each body match whole notes read by a statement.
    for (const bool include_archived : {false, true}) {
        const bool counted = !archived || include_archived;
        QList<qint64> from_notes;
        for (const Note &note : repo.backlinks(target.id(), include_archived))
            from_notes.append(note.id());
        // The short note alone gives 1; the other note adds one when it links and counts.
        QCOMPARE(from_notes.size(), links && counted ? 2 : 1);
        QCOMPARE(repo.backlink_ids(target.id(), include_archived), from_notes);
        const std::optional<QList<qint64>> within =
            repo.backlink_ids_within(target.id(), include_archived, body.size());
        QVERIFY(within);
        QCOMPARE(*within, from_notes);
        // A longer body to search is not read at all.
        QCOMPARE(repo.backlink_ids_within(target.id(), include_archived, 999).has_value(),
                 body.size() < 999 || !counted);
    }
}

QTEST_APPLESS_MAIN(TestBacklinks)
#include "tst_backlinks.moc"
