// Times the note store on a large generated corpus: p50/p95 of each operation,
// and for each read the same SQL run straight through the SQLite C API on the
// same file, with the ratio store/raw. SCRIVELARK_BENCH_NOTES sets the number
// of notes (100 000 by default).
//   store_bench --autosave LIBRARY  times the store's part of an autosave
//   (`update` of a ~2 KB note with one more letter, the commit and its
//   checkpoint) on the library given, which it changes: pass a copy.

#include "common/text.h"
#include "store/database.h"
#include "store/linkcandidates.h"

#include "support/figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// A fixed seed makes every run generate the same words, titles, planted terms and flags, so
// figures from different runs describe the same library; main prints it in the header line.
constexpr std::uint64_t SEED = 20240501;

// The terms main queries with, all taken from the generated notes, so each list, lookup and
// backlink case has a known shape: a frequent word, a short prefix, spread-out ranks, and words
// planted in a set number of notes.
struct Corpus {
    std::vector<std::string> words; // by falling frequency
    // One title per note, in insertion order, so titles[i] is the title of the i-th inserted note;
    // main picks lookup targets by index.
    std::vector<std::string> titles;
    std::string common_word;
    std::string short_prefix;
    std::vector<std::string> three_terms;
    std::string linked_title; // a title many notes link to
    // Words planted in a known number of bodies, for selective searches.
    std::string rare_word;    // in 10 notes
    std::string percent_word; // in 1% of the notes
};

// Pronounceable words from syllables, so the index sees realistic tokens.
std::vector<std::string> make_words(std::mt19937_64 &random, int count)
{
    static const char *syllables[] = {"ab",  "ka",  "lo", "ri",   "ben", "tor", "mi", "sa", "ve",
                                      "dun", "el",  "or", "pa",   "te",  "qui", "no", "ra", "sel",
                                      "ta",  "mon", "gi", "lu",   "ver", "an",  "is", "ko", "de",
                                      "fa",  "ho",  "ne", "stra", "pen", "ul",  "ci", "bo", "ed"};
    // Derived from the array, so syllables can be added without touching the count.
    constexpr int syllable_count = int(sizeof(syllables) / sizeof(*syllables));
    std::vector<std::string> words;
    std::vector<std::string> seen;
    // Loops until `count` distinct words exist, so `count` must not exceed the distinct strings
    // that one to three syllables can form (at most 36 + 36² + 36³).
    while (int(words.size()) < count) {
        std::string word;
        // Draws 1 to 3 syllables, since random() % 3 gives 0, 1 or 2.
        const int parts = 1 + int(random() % 3);
        for (int i = 0; i < parts; ++i)
            word += syllables[random() % syllable_count];
        // Repeats are skipped, so each rank holds a different word and WordPicker's weights apply
        // to distinct tokens.
        if (std::find(seen.begin(), seen.end(), word) == seen.end()) {
            seen.push_back(word);
            words.push_back(word);
        }
    }
    return words;
}

// Zipf-like choice: word r is picked with weight 1/(r+1).
class WordPicker {
public:
    // Stores running sums of 1/(r+1); for count 3 these are 1, 1.5 and 1.833.
    explicit WordPicker(int count)
    {
        double sum = 0;
        for (int r = 0; r < count; ++r)
            _cumulative.push_back(sum += 1.0 / (r + 1));
    }
    // Draws x uniformly below the total weight and returns the first rank whose running sum
    // reaches x. With sums 1, 1.5, 1.833, x = 1.2 gives rank 1. With 6000 words the total is about
    // 9.28, so rank 0 comes up in about 11% of picks.
    int pick(std::mt19937_64 &random) const
    {
        const double x = std::uniform_real_distribution<double>(0, _cumulative.back())(random);
        return int(std::lower_bound(_cumulative.begin(), _cumulative.end(), x) -
                   _cumulative.begin());
    }

private:
    std::vector<double> _cumulative;
};

// Turns seconds since the epoch, read as UTC, into the store's own time-stamp text, so rows
// written by the raw inserts carry dates in the store's format.
std::string stamp(std::int64_t seconds)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    return NoteRepository::_time_stamp(time).toStdString();
}

// OK, DONE and ROW all count as success. Any other code prints the label with the connection's
// message and ends the process with status 1, without closing anything.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

Corpus generate(const QString &file, int note_count)
{
    {
        // Opening the store and letting it close at the end of this block leaves its schema in the
        // file before the raw connection below writes rows.
        NoteRepository schema(file);
    } // the store's own schema

    std::mt19937_64 random(SEED);
    Corpus corpus;
    // The first 6000 distinct words. Since WordPicker favours low ranks, index order is also
    // falling frequency in titles and bodies.
    corpus.words = make_words(random, 6000);
    const WordPicker picker(int(corpus.words.size()));
    std::vector<std::string> tag_pool;
    // Draws 200 tags from every 7th word starting at rank 50 (ranks 50 to 1443). Every third tag
    // gets a suffix, so i = 0 gives words[50] + "-notes".
    for (int i = 0; i < 200; ++i)
        tag_pool.push_back(corpus.words[50 + i * 7] + (i % 3 == 0 ? "-notes" : ""));

    for (int i = 0; i < note_count; ++i) {
        std::string title;
        // Each title has 2 to 5 words, with the first capitalised.
        const int parts = 2 + int(random() % 4);
        for (int w = 0; w < parts; ++w) {
            std::string word = corpus.words[picker.pick(random)];
            if (w == 0)
                word[0] = char(std::toupper(word[0]));
            title += (w ? " " : "") + word;
        }
        // Appends i % 997 to the title, so note 1000 ends in " 3".
        corpus.titles.push_back(title + " " + std::to_string(i % 997));
    }
    // Every 50th body links to this middle note's title, so about 2% of the notes link to it.
    corpus.linked_title = corpus.titles[note_count / 2];
    corpus.common_word = corpus.words[4];
    // Keeps only the first two letters, giving a prefix search that matches many words.
    corpus.short_prefix = corpus.words[40].substr(0, 2);
    corpus.three_terms = {corpus.words[30], corpus.words[60], corpus.words[90]};
    // Letters the syllables never produce, so only the planted notes hold them.
    corpus.rare_word = "zephyrquill";
    corpus.percent_word = "wyxmarble";
    std::vector<bool> rare(std::size_t(note_count), false), percent(std::size_t(note_count), false);
    // The bound is min(10, note_count), so the loop ends on tiny libraries. Draws that land on a
    // note already chosen are not counted, so exactly that many distinct notes are planted.
    for (int planted = 0; planted < std::min(10, note_count);) {
        const std::size_t at = random() % std::size_t(note_count);
        planted += rare[at] ? 0 : 1;
        rare[at] = true;
    }
    // For 100 000 notes this plants 1000 notes. With fewer than 100 notes it plants none.
    for (int planted = 0; planted < note_count / 100;) {
        const std::size_t at = random() % std::size_t(note_count);
        planted += percent[at] ? 0 : 1;
        percent[at] = true;
    }

    sqlite3 *db = nullptr;
    check(sqlite3_open(file.toUtf8().constData(), &db), db, "open");
    // All inserts share one transaction and one prepared statement.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO notes (title, tags, body, created_at, updated_at, "
                             "pinned, archived) VALUES (?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          db, "prepare");
    // Creation times start here, 300 s apart, so creation order follows insertion order.
    const std::int64_t start = 1600000000;
    for (int i = 0; i < note_count; ++i) {
        std::string tags;
        const int tag_count = int(random() % 5);
        for (int t = 0; t < tag_count; ++t)
            tags += (t ? ", " : "") + tag_pool[random() % tag_pool.size()];
        std::string body;
        // Adds whole sentences until the body reaches 2000 bytes, so bodies run a little over 2
        // KB. The autosave mode picks such a note.
        while (body.size() < 2000) {
            const int sentence = 6 + int(random() % 12);
            for (int w = 0; w < sentence; ++w)
                body += (w ? " " : "") + corpus.words[picker.pick(random)];
            // About one sentence in four ends a paragraph.
            body += random() % 4 == 0 ? ".\n\n" : ". ";
            // After about one sentence in forty, a link to a random title is added, possibly the
            // note's own.
            if (random() % 40 == 0)
                body += "See [[" + corpus.titles[random() % note_count] + "]]. ";
        }
        if (i % 50 == 0)
            body += "\nRelated: [[" + corpus.linked_title + "]]\n";
        if (rare[std::size_t(i)])
            body += " A " + corpus.rare_word + " here.";
        if (percent[std::size_t(i)])
            body += " Some " + corpus.percent_word + " there.";
        const std::int64_t created = start + std::int64_t(i) * 300;
        // Each note is modified up to 5 000 000 s after it was created, so the "modified" order
        // differs from the "newest" order.
        const std::int64_t updated = created + std::int64_t(random() % 5000000);
        const std::string created_text = stamp(created), updated_text = stamp(updated);
        // SQLITE_STATIC is enough because every bound string lives until the step and reset below.
        sqlite3_bind_text(insert, 1, corpus.titles[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, tags.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, body.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, created_text.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, updated_text.c_str(), -1, SQLITE_STATIC);
        // About 1 note in 50 is pinned and 1 in 20 is archived.
        sqlite3_bind_int(insert, 6, random() % 50 == 0 ? 1 : 0);
        sqlite3_bind_int(insert, 7, random() % 20 == 0 ? 1 : 0);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    // The TRUNCATE checkpoint moves the write-ahead log into the main file and empties the log.
    // The file size printed by main then covers the data, and the timed reads start with an empty
    // log.
    check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db,
          "checkpoint");
    sqlite3_close(db);
    return corpus;
}

// The times of one operation's runs, in ms.
struct Figures {
    std::vector<double> ms;
    // The nearest-rank median of the samples.
    double p50() const { return bench::percentile(ms, 0.5); }
};

// Makes one untimed call, then times `runs` calls, recording each in milliseconds from
// nanoseconds.
Figures time_runs(int runs, const std::function<void()> &call)
{
    call(); // warm the caches and the statement
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        call();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return {ms};
}

// The same SQL through the C API: prepared once, every column of every row read.
class RawQuery {
public:
    // Prepared once for all runs. A preparing error ends the process, with the SQL as the label.
    RawQuery(sqlite3 *db, const std::string &sql) : _db(db)
    {
        check(sqlite3_prepare_v2(db, sql.c_str(), -1, &_stmt, nullptr), db, sql.c_str());
    }
    ~RawQuery() { sqlite3_finalize(_stmt); }
    // Binds the texts to parameters 1, 2, … in order, then `number` as the next parameter when it
    // is not negative. For example, run({"x"}, 7) binds ?1 = 'x' and ?2 = 7. Reset keeps bindings,
    // so a later call that binds less reuses earlier values.
    std::size_t run(const std::vector<std::string> &texts = {}, std::int64_t number = -1)
    {
        int index = 0;
        for (const std::string &t : texts)
            sqlite3_bind_text(_stmt, ++index, t.c_str(), -1, SQLITE_TRANSIENT);
        if (number >= 0)
            sqlite3_bind_int64(_stmt, ++index, number);
        std::size_t bytes = 0;
        int rc;
        const int columns = sqlite3_column_count(_stmt);
        while ((rc = sqlite3_step(_stmt)) == SQLITE_ROW)
            for (int c = 0; c < columns; ++c) {
                // Asking for the text form first makes column_bytes report the length of that
                // text, so integer columns are converted as well and the byte count covers every
                // value.
                sqlite3_column_text(_stmt, c);
                bytes += std::size_t(sqlite3_column_bytes(_stmt, c));
            }
        // After the loop, rc is DONE on success; any error exits.
        check(rc, _db, "raw step");
        // The reset lets the same statement run again on the next call.
        sqlite3_reset(_stmt);
        return bytes;
    }

private:
    sqlite3 *_db;
    sqlite3_stmt *_stmt = nullptr;
};

// Builds the rows in the order pinned first, then the chosen date, then the higher id. With terms,
// notes are reached through the full-text index's rowid.
std::string list_sql(const std::string &condition, const std::string &column, bool terms)
{
    if (terms)
        return "SELECT n.* FROM notes_fts\nJOIN notes n ON n.id = notes_fts.rowid\n"
               "WHERE notes_fts MATCH ? AND " +
               condition + "\nORDER BY n.pinned DESC, " + column + " DESC, n.id DESC";
    return "SELECT n.* FROM notes n WHERE " + condition + " ORDER BY n.pinned DESC, " + column +
           " DESC, n.id DESC";
}

// The fewest columns a list row needs, from the same rows in the same order.
std::string lean_list_sql(const std::string &condition, const std::string &column, bool terms)
{
    // Only the columns a list row shows. The body is cut to its first 200 characters, and the
    // search uses an IN subquery instead of a join.
    const std::string fields = "n.id, n.title, n.created_at, n.updated_at, n.pinned, "
                               "n.archived, substr(n.body, 1, 200)";
    if (terms)
        return "SELECT " + fields +
               " FROM notes n WHERE n.id IN (SELECT rowid FROM notes_fts WHERE notes_fts "
               "MATCH ?) AND " +
               condition + " ORDER BY n.pinned DESC, " + column + " DESC, n.id DESC";
    return "SELECT " + fields + " FROM notes n WHERE " + condition + " ORDER BY n.pinned DESC, " +
           column + " DESC, n.id DESC";
}

// Quotes each term and adds a prefix star, then joins them with AND, so {"ab", "ka"} gives "ab"*
// AND "ka"*. No terms give an empty string.
std::string phrase(const std::vector<std::string> &terms)
{
    std::string expression;
    for (const std::string &term : terms)
        expression += (expression.empty() ? "\"" : " AND \"") + term + "\"*";
    return expression;
}

// The notes the library was generated with: the size of every figure.
int library_notes = 0;

// One figure of the store, then the same SQL through the C API and the
// leanest SQL giving the same rows, each with the ratio store/that. The name
// is written as one word: "list all/newest" is "list_all_newest".
void print_row(const char *name, const Figures &store, const Figures *raw = nullptr,
               std::size_t rows = 0, const Figures *lean = nullptr)
{
    QByteArray word;
    // Keeps letters and digits and turns each run of other characters into one underscore,
    // skipping any at the start. "  SQL reading every body, as before" becomes
    // "SQL_reading_every_body_as_before".
    for (const char *c = name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            word += *c;
        else if (!word.isEmpty() && !word.endsWith('_'))
            word += '_';
    }
    while (word.endsWith('_'))
        word.chop(1);
    QByteArray extra;
    // Collects key=value pairs, separated by single spaces.
    const auto add = [&extra](const char *key, const QByteArray &value) {
        if (!extra.isEmpty())
            extra += ' ';
        extra += QByteArray(key) + '=' + value;
    };
    if (raw) {
        add("raw_p50", QByteArray::number(raw->p50(), 'f', 3));
        // The store's median divided by the other one; above 1 means the store took longer.
        add("raw_ratio", QByteArray::number(store.p50() / raw->p50(), 'f', 2));
    }
    if (lean) {
        add("lean_p50", QByteArray::number(lean->p50(), 'f', 3));
        add("lean_ratio", QByteArray::number(store.p50() / lean->p50(), 'f', 2));
    }
    // With zero rows the rows field is left out.
    if (rows)
        add("rows", QByteArray::number(qulonglong(rows)));
    // The library size comes from the global that main sets after generating.
    bench::print_figure(word.constData(), library_notes, store.ms,
                        extra.isEmpty() ? nullptr : extra.constData());
}

} // namespace

// The store's part of an autosave: a ~2 KB note of the library, one letter
// more each time, its revision due every few saves as when a user writes for
// long; read back as the window does after a save.
int autosave(const QString &library)
{
    NoteRepository repo(library);
    qint64 note_id = 0;
    {
        sqlite3 *db = nullptr;
        // A separate read-only connection is used only to choose the note and is closed before
        // timing.
        sqlite3_open_v2(library.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *pick = nullptr;
        // Picks the newest non-archived note whose body is 1800 to 2600 characters long.
        check(sqlite3_prepare_v2(db,
                                 "SELECT id FROM notes WHERE length(body) BETWEEN 1800 AND 2600 "
                                 "AND archived = 0 ORDER BY id DESC LIMIT 1",
                                 -1, &pick, nullptr),
              db, "pick");
        if (sqlite3_step(pick) == SQLITE_ROW)
            note_id = sqlite3_column_int64(pick, 0);
        sqlite3_finalize(pick);
        sqlite3_close(db);
    }
    // If no row matched, note_id stays 0 and the run ends with status 1.
    if (!note_id) {
        std::fprintf(stderr, "no note of about 2 KB\n");
        return 1;
    }
    // The highest note id stands for the library size in the printed figure.
    const qint64 notes = repo.highest_note_id();
    QDateTime now = QDateTime::currentDateTimeUtc();
    // From here the store reads its time from `now`, which only this loop moves.
    repo.set_clock([&now] { return now; });
    std::vector<double> saves;
    for (int i = 0; i < 60; ++i) {
        // The read stays outside the timer, so only the update is measured.
        const Note note = repo.get(note_id);
        // Seconds apart, a revision falls due every 15th save.
        now = now.addSecs(20);
        QElapsedTimer timer;
        timer.start();
        // Each save appends one more letter to the stored body, so after 60 saves the note is 60
        // characters longer.
        repo.update(note_id, note.title(), note.tags(), note.body() + QLatin1Char('x'));
        saves.push_back(bench::elapsed_ms(timer));
    }
    bench::print_figure("store_autosave", notes, saves);
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exactly two arguments with --autosave select the autosave mode. Anything else runs the full
    // benchmark on a fresh library.
    if (argc == 3 && qstrcmp(argv[1], "--autosave") == 0)
        return autosave(QString::fromLocal8Bit(argv[2]));
    const int note_count = qEnvironmentVariableIsSet("SCRIVELARK_BENCH_NOTES")
                               ? qEnvironmentVariableIntValue("SCRIVELARK_BENCH_NOTES")
                               : 100000;
    // The temporary folder, with the generated file and the backup copies, is removed when main
    // returns.
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.db");
    QElapsedTimer setup;
    setup.start();
    const Corpus corpus = generate(file, note_count);
    library_notes = note_count;
    std::printf("# store_bench: %d notes generated in %.1f s (seed %llu), file %.0f MB\n",
                note_count, setup.elapsed() / 1000.0, (unsigned long long)SEED,
                QFileInfo(file).size() / 1e6);

    NoteRepository repo(file);
    sqlite3 *raw = nullptr;
    // A second connection beside the store's own. The busy timeout makes it wait up to 5000 ms on
    // a lock held by the store instead of failing at once.
    sqlite3_open(file.toUtf8().constData(), &raw);
    sqlite3_busy_timeout(raw, 5000);

    std::printf("# raw: the same SQL through the C API; lean: ids from the index, then only the\n"
                "# fields a list row shows: id, title, dates, flags, the first 200 characters\n");

    // One list case: the text the store is given, its view and sort names, whether archived notes
    // are searched, the bare terms for the raw SQL, and the number of timed runs.
    struct ListCase {
        const char *name;
        QString query;
        const char *view, *sort;
        bool archived;
        std::vector<std::string> terms;
        int runs;
    };
    const auto q = [](const std::string &s) { return QString::fromStdString(s); };
    // Broad lists run 3 times and selective searches 11. For three terms, the store gets typed
    // text with "#" and "," while the raw SQL binds the three bare words.
    const std::vector<ListCase> lists = {
        {"list all/modified, no term", "", "all", "modified", false, {}, 3},
        {"list all/newest, no term", "", "all", "newest", false, {}, 3},
        {"list pinned, no term", "", "pinned", "modified", false, {}, 5},
        {"list archived, no term", "", "archived", "newest", false, {}, 5},
        {"list prefix term",
         q(corpus.short_prefix),
         "all",
         "modified",
         false,
         {corpus.short_prefix},
         3},
        {"list common word",
         q(corpus.common_word),
         "all",
         "modified",
         false,
         {corpus.common_word},
         3},
        {"list three terms",
         q(corpus.three_terms[0] + " #" + corpus.three_terms[1] + ", " + corpus.three_terms[2]),
         "all", "newest", false, corpus.three_terms, 3},
        {"list common word, archived searched",
         q(corpus.common_word),
         "all",
         "modified",
         true,
         {corpus.common_word},
         3},
        {"list rare word (10 notes)",
         q(corpus.rare_word),
         "all",
         "modified",
         false,
         {corpus.rare_word},
         11},
        {"list word in 1% of notes",
         q(corpus.percent_word),
         "all",
         "modified",
         false,
         {corpus.percent_word},
         11},
        {"list rare word, archived searched",
         q(corpus.rare_word),
         "all",
         "modified",
         true,
         {corpus.rare_word},
         11},
        {"list prefix of the 1% word",
         q(corpus.percent_word.substr(0, 4)),
         "all",
         "modified",
         false,
         {corpus.percent_word.substr(0, 4)},
         11},
        {"list three terms in archived view",
         q(corpus.three_terms[0] + " " + corpus.three_terms[1] + " " + corpus.three_terms[2]),
         "archived", "modified", false, corpus.three_terms, 5},
    };
    // Mirrors each view in SQL. Searching archived notes with terms in the "all" view drops the
    // filter. "all" without that keeps unarchived notes, "pinned" keeps unarchived pinned ones,
    // and every other view keeps archived notes only.
    const auto condition = [](const ListCase &c) -> std::string {
        if (!c.terms.empty() && c.archived && std::string(c.view) == "all")
            return "1 = 1";
        if (std::string(c.view) == "all")
            return "n.archived = 0";
        if (std::string(c.view) == "pinned")
            return "n.archived = 0 AND n.pinned = 1";
        return "n.archived = 1";
    };
    for (const ListCase &c : lists) {
        std::size_t rows = 0;
        const Figures store = time_runs(
            c.runs, [&] { rows = repo.list(c.query, c.view, c.sort, c.archived).size(); });
        RawQuery query(raw,
                       list_sql(condition(c),
                                std::string(c.sort) == "modified" ? "n.updated_at" : "n.created_at",
                                !c.terms.empty()));
        const std::vector<std::string> binds =
            c.terms.empty() ? std::vector<std::string>{} : std::vector{phrase(c.terms)};
        const Figures direct = time_runs(c.runs, [&] { query.run(binds); });
        RawQuery lean(
            raw, lean_list_sql(condition(c),
                               std::string(c.sort) == "modified" ? "n.updated_at" : "n.created_at",
                               !c.terms.empty()));
        const Figures leanest = time_runs(c.runs, [&] { lean.run(binds); });
        print_row(c.name, store, &direct, rows, &leanest);
    }

    {
        // Uppercased, so the lookup must match without regard to case, as COLLATE NOCASE does in
        // the raw SQL.
        const QString title = q(corpus.titles[note_count / 3]).toUpper();
        const Figures store = time_runs(11, [&] { repo.find_by_title(title); });
        // When titles repeat, the most recently modified note wins, and the higher id breaks ties.
        RawQuery query(raw, "SELECT * FROM notes WHERE title = ? COLLATE NOCASE "
                            "ORDER BY updated_at DESC, id DESC LIMIT 1");
        const Figures direct = time_runs(11, [&] { query.run({title.toStdString()}); });
        print_row("find_by_title", store, &direct);
    }
    // A title linked from 2% of the notes, and an ordinary one.
    for (const std::string &title : {corpus.linked_title, corpus.titles[note_count / 3]}) {
        const Note target = *repo.find_by_title(q(title));
        std::size_t rows = 0;
        const Figures store =
            time_runs(5, [&] { rows = repo.backlinks(target.id(), false).size(); });
        // The store's expression for narrowing candidate bodies through the full-text index. When
        // there is none, no raw comparison is timed and only the store's figure is printed.
        const std::optional<QString> narrowing = store_detail::link_match_expression(
            repo.connection(), text::casefold(text::trim(target.title())), repo.highest_note_id());
        std::printf("# backlinks of \"%s\": match expression %s\n", title.c_str(),
                    narrowing ? qPrintable(*narrowing) : "(none: every body is read)");
        Figures direct;
        if (narrowing) {
            RawQuery query(raw, "SELECT n.* FROM notes_fts JOIN notes n ON n.id = notes_fts.rowid "
                                "WHERE notes_fts MATCH ? AND n.id != ? AND instr(n.body, '[[') > 0 "
                                "AND n.archived = 0 ORDER BY n.updated_at DESC, n.id DESC");
            // The expression goes to ?1 and the target's id to ?2.
            direct = time_runs(5, [&] { query.run({narrowing->toStdString()}, target.id()); });
        }
        print_row(title == corpus.linked_title ? "backlinks, title linked from 2% of notes"
                                               : "backlinks, an ordinary title",
                  store, narrowing ? &direct : nullptr, rows);
    }
    {
        // Reads every unarchived body but one, for comparison with the narrowed backlink search.
        // The id is fixed at 1.
        RawQuery scan(raw, "SELECT * FROM notes WHERE id != ? AND archived = 0 "
                           "ORDER BY updated_at DESC, id DESC");
        print_row("  SQL reading every body, as before", time_runs(3, [&] { scan.run({}, 1); }));
    }
    {
        std::size_t rows = 0;
        const Figures store = time_runs(5, [&] { rows = repo.tags().size(); });
        RawQuery query(raw, "SELECT tags FROM notes");
        const Figures direct = time_runs(5, [&] { query.run(); });
        // Each distinct tag text once, from the rows that have tags.
        RawQuery lean(raw, "SELECT DISTINCT tags FROM notes WHERE tags != ''");
        const Figures leanest = time_runs(5, [&] { lean.run(); });
        print_row("tags", store, &direct, rows, &leanest);
    }
    {
        const qint64 id = note_count / 4;
        // The single-row read is run 101 times, since each run is short.
        const Figures store = time_runs(101, [&] { repo.get(id); });
        RawQuery query(raw, "SELECT * FROM notes WHERE id = ?");
        const Figures direct = time_runs(101, [&] { query.run({}, id); });
        print_row("get", store, &direct);
    }

    // Writes, with a clock the benchmark moves so that checkpoints are chosen.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Time stands still for the store until a case moves `now`.
    repo.set_clock([&now] { return now; });
    {
        const qint64 id = note_count / 5;
        const Note note = repo.get(id);
        // Made before timing, so every timed update follows an earlier edit of the same note.
        repo.update(id, note.title(), note.tags(), note.body() + " first"); // first edit
        int n = 0;
        const Figures quiet = time_runs(101, [&] {
            // ++n makes every body differ, so each call really changes the note. The clock does
            // not move in this case.
            repo.update(id, note.title(), note.tags(), note.body() + QString::number(++n));
        });
        print_row("update, no checkpoint", quiet);
        const Figures taken = time_runs(101, [&] {
            // Moves the clock 301 s before each update, so, as the row's name says, each one takes
            // its checkpoint.
            now = now.addSecs(301);
            repo.update(id, note.title(), note.tags(), note.body() + QString::number(++n));
        });
        print_row("update with checkpoint", taken);
    }
    // The warm-up call creates a note too, so 102 notes are added.
    print_row("create", time_runs(101, [&] { repo.create(); }));
    {
        bool pinned = false;
        const qint64 id = note_count / 6;
        // Flips the flag on every call, warm-up included.
        print_row("set_pinned", time_runs(101, [&] { repo.set_pinned(id, pinned = !pinned); }));
    }
    // Each run opens and closes another repository on the same file while repo stays open.
    print_row("open existing file", time_runs(11, [&] { NoteRepository again(file); }));
    {
        int n = 0;
        // The warm-up writes copy-1.db and the timed runs write copy-2.db and copy-3.db, so no
        // copy overwrites another.
        const Figures copy = time_runs(
            2, [&] { repo.backup_to(dir.filePath(QStringLiteral("copy-%1.db").arg(++n))); });
        print_row("backup_to (with integrity check)", copy);
    }

    {
        sqlite3_stmt *stmt = nullptr;
        // The plan's detail text is column 3; rows are joined with "; ".
        sqlite3_prepare_v2(raw,
                           "EXPLAIN QUERY PLAN SELECT * FROM notes WHERE title = ? COLLATE NOCASE "
                           "ORDER BY updated_at DESC, id DESC LIMIT 1",
                           -1, &stmt, nullptr);
        std::string text;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            text += std::string(text.empty() ? "" : "; ") +
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3));
        sqlite3_finalize(stmt);
        std::printf("# find_by_title plan: %s\n", text.c_str());
    }
    // The raw connection is closed before the store's.
    sqlite3_close(raw);
    repo.close();
    return 0;
}
