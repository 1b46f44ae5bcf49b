// Main window figures as a user meets them, on generated libraries of 10 000,
// 100 000 and 1 000 000 notes with ~2 KB bodies of words drawn as often as the
// shipped English word list counts them (the commonest in nearly every note),
// one word in twenty a Spanish one with accents; titles of 2-4 words from the
// 2 000 commonest content words, so title words repeat. 5% of the notes carry
// 5-20 [[links]], twenty titles are linked from hundreds of notes, one word
// is in ten notes. The real MainWindow runs offscreen in child processes
// started fresh for each part, set up as the program sets itself up; keys and
// clicks go through QTest into the focused, shown widget, and the window's
// timers (spell check, autosave, preview coalescing) fire on their own.
//
// Every figure ends when the window is idle again: no single-shot timer of
// the window pending, its threads done (the preview's rendering, the spell
// checker's first build, a large library's backlinks, the store's checkpoint
// of its log, the rest of the note list's places, a long note's background
// save and its background pin or archive, the settings file's write), and
// the event loop with nothing to do. A figure is the time the GUI thread was
// busy from the user's action until then, plus the processor time of every
// other thread of the process meanwhile (a background pin or archive
// included), but the long note's background save, during which the window
// answers: keystroke_huge_note prints its wall time apart as save=.
// Time spent only waiting for a timer to fall due is not work and is left
// out. Figures:
//   startup_idle        process start to the window shown, its list filled and
//                       the event loop with nothing to do (wall time), plus
//                       the work of what falls due after that: the start-up
//                       note's spell check, the spell checker's first build.
//   keystroke_cycle     one key into the body, its spell check and autosave.
//   keystroke_title_preview  one key into the title with the preview shown:
//                       the preview replaces the body, so a user with the
//                       preview shown can type only in the title and tags.
//   autosave            the save timer's expiry until idle, with longest= the
//                       longest single stretch of GUI-thread work;
//                       autosave_unlinked the same in a note without backlinks
//                       whose title no other note has, so it gains none.
//   search_common       the last key of the commonest word but function words.
//   search_prefix       one letter: the worst of t, s, a and c. For each
//                       search a comment line gives key_held=, how long the
//                       key itself held the window, the rest aside.
//   search_rare         the last key of a word in ten notes.
//   open_note           a click on a row of the first screen until idle.
//   keystroke_large_note     keystroke_cycle at the end of a 330 KB note.
//   open_huge_note_idle a click on the 50 MB note until idle (10 000 and
//                       100 000 only); keystroke_huge_note: keystroke_cycle in
//                       it, with longest= the longest single stretch of
//                       GUI-thread work of any cycle and save= the median wall
//                       time of its autosave's background write.
//   rss_after_huge_note the memory held, idle, with a small note open again
//                       after the 50 MB one, beside before= what it held with
//                       the start-up note open before.
//   huge_note_<action>  an action on the 50 MB note, or on a note a 30 MB one
//                       links to, until idle (10 000 and 100 000 only), with
//                       longest= the longest single stretch of GUI-thread
//                       work and save= the wall time of the note's
//                       background writes: pin, unpin, history (the dialog
//                       shown until its first comparison is in, then
//                       closed), archive, a save that meets a conflict (the
//                       copy of the fields' text, then the other version
//                       reloaded), restore (the history shown as above,
//                       then its newest revision restored and loaded), and
//                       backlinks (opening the note linked to).
//   peak_rss            the largest of every child's own peak memory; each
//                       child's is printed as a comment line.
// Every figure is printed as
//   figure <name> <notes> p50=<ms> p95=<ms> max=<ms>
// and the memory as
//   figure peak_rss <notes> mb=<MB>
//   figure rss_after_huge_note <notes> mb=<MB> before=<MB> ratio=<after/before>
//          heap_used=<MB> heap_free=<MB> (glibc's heaps: in use, kept free)
// A figure whose child ran past its time limit is printed with the limit as
// its values, after a line starting "timeout" (the figures are then lower bounds).
//
// Generated libraries are kept under /tmp, keyed by their parameters, so
// reruns skip the generation. Arguments: none for all three sizes, or note
// counts (window_bench 10000 100000); --only=startup,open runs just those
// parts (start-up, and the children named by their modes).

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/notelistmodel.h"
#include "app/notelistview.h"
#include "app/previewrenderer.h"
#include "editing/editor.h"
#include "editing/spellwordlist.h"
#include "editing/spellwordmap.h"
#include "history/historydialog.h"
#include "history/revisioncomparison.h"
#include "presentation/dialogs.h"
#include "store/database.h"
#include "support/cachedlibrary.h"
#include "support/figures.h"
#include "support/loglines.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using bench::elapsed_ms;
using bench::print_figure;
using Samples = std::vector<double>;

// Bump when the generated library changes, so old cached files are not reused.
constexpr int GENERATOR_VERSION = 6;
constexpr quint32 SEED = 1313;
constexpr int POPULAR_TITLES = 20;
constexpr int CHILD_LIMIT_MS = 240000;
// The 50 MB note is opened only in the smaller libraries.
constexpr int HUGE_NOTE_LIBRARIES_UP_TO = 100000;
// One word in twenty is Spanish, drawn from its words with accents.
constexpr int SPANISH_ONE_IN = 20;
// Titles draw from the commonest content words alone, so title words repeat.
constexpr size_t TITLE_WORDS = 2000;

// Added to ten notes; neither list holds it.
const char *const RARE_WORD = "quillowisp";
// Function words a user does not search for: the commonest word searched
// for is the commonest word of the list that is none of these.
const char *const STOP_WORDS[] = {
    "the",   "of",   "and",   "to",   "a",   "in",    "that", "it",   "i",    "he",
    "you",   "was",  "is",    "his",  "for", "had",   "with", "as",   "at",   "have",
    "be",    "she",  "not",   "on",   "him", "but",   "one",  "her",  "are",  "me",
    "they",  "what", "would", "or",   "all", "there", "by",   "this", "from", "we",
    "were",  "my",   "an",    "so",   "no",  "if",    "do",   "them", "been", "their",
    "which", "will", "when",  "your", "who", "could", "then", "into", "out",  "up"};

bool stop_word(const QByteArray &word)
{
    return std::any_of(std::begin(STOP_WORDS), std::end(STOP_WORDS),
                       [&](const char *stop) { return word == stop; });
}

class Random {
public:
    explicit Random(quint32 seed) : _engine(seed) {}
    int bounded(int n) { return int(_engine() % quint32(n)); }
    // A uniform draw from [0, n).
    qint64 bounded64(qint64 n) { return qint64(_wide() % quint64(n)); }

private:
    quint64 _wide() { return (quint64(_engine()) << 32) | _engine(); }
    std::mt19937 _engine;
};

// Words drawn as often as the word list counts them.
class WordDraw {
public:
    void add(const QByteArray &word, qint64 count)
    {
        _total += count;
        _words.push_back(word);
        _ends.push_back(_total);
    }
    const QByteArray &draw(Random &random) const
    {
        const qint64 at = random.bounded64(_total);
        const auto found = std::upper_bound(_ends.begin(), _ends.end(), at);
        return _words[size_t(found - _ends.begin())];
    }
    size_t size() const { return _words.size(); }
    const QByteArray &operator[](size_t i) const { return _words[i]; }

private:
    std::vector<QByteArray> _words;
    std::vector<qint64> _ends;
    qint64 _total = 0;
};

// The words of the shipped list of `code` counted more than `above` times,
// commonest first; words with a typographic apostrophe are left out, they
// double ones with a straight one.
std::vector<std::pair<QByteArray, qint64>> shipped_words(const char *code, qint64 above)
{
    const QString path = spell::word_list_path(QString::fromLatin1(code));
    if (path.isEmpty())
        qFatal("no %s word list in %s", code, qPrintable(spell::word_list_folders().join(", ")));
    spell::WordCounts counts;
    spell::read_word_list(path, counts);
    std::vector<std::pair<QByteArray, qint64>> words;
    counts.for_each([&](std::string_view word, std::int64_t count) {
        if (count > above && word.find("\xe2\x80\x99") == std::string_view::npos)
            words.emplace_back(QByteArray(word.data(), qsizetype(word.size())), count);
    });
    std::stable_sort(words.begin(), words.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    return words;
}

struct Vocabulary {
    WordDraw english;
    WordDraw spanish;  // only words with a letter outside ASCII
    WordDraw title;    // the commonest content words
    QByteArray common; // the commonest content word
};

bool ascii(const QByteArray &word)
{
    return std::all_of(word.begin(), word.end(), [](char c) { return uchar(c) < 0x80; });
}

const Vocabulary &vocabulary()
{
    static const Vocabulary words = [] {
        Vocabulary made;
        // The English list counts 190 000 of its words only roughly, in a few
        // small classes that together make a quarter of the whole: drawn so,
        // a quarter of a note would be rare words.
        for (const auto &[word, count] : shipped_words("en", 100)) {
            made.english.add(word, count);
            if (!stop_word(word) && made.title.size() < TITLE_WORDS && ascii(word) &&
                word.size() > 3) {
                if (made.common.isEmpty())
                    made.common = word;
                made.title.add(word, count);
            }
        }
        for (const auto &[word, count] : shipped_words("es", 0))
            if (!ascii(word))
                made.spanish.add(word, count);
        return made;
    }();
    return words;
}

// `count` words as they come in a user's text.
void add_words(Random &random, QByteArray &out, int count)
{
    const Vocabulary &words = vocabulary();
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += random.bounded(SPANISH_ONE_IN) == 0 ? words.spanish.draw(random)
                                                   : words.english.draw(random);
    }
}

QString library_path(int notes, int version = GENERATOR_VERSION)
{
    return QStringLiteral("/tmp/scrivelark-window-bench-v%1-seed%2-%3.db")
        .arg(version)
        .arg(SEED)
        .arg(notes);
}

// The special notes every library holds besides the generated ones.
struct Specials {
    qint64 startup = 1; // a popular title whose body carries 20 links
    qint64 large = 0;   // 330 KB without blank lines
    qint64 huge = 0;    // 50 MB of log lines
};

Specials specials_of(int notes)
{
    return {1, notes + 1, notes + 2};
}

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("%s: %s", what, sqlite3_errmsg(db));
}

// Fills a new store made with the store's own schema, in one transaction with
// one prepared statement. The store's secondary indexes are dropped first and
// made again by the store when it next opens the file: one sort beats a
// million random index inserts.
void generate_library(const QString &path, int notes)
{
    QFile::remove(path);
    {
        NoteRepository store(path);
    }
    sqlite3 *db = nullptr;
    check(db, sqlite3_open(QFile::encodeName(path).constData(), &db), "open");
    check(db,
          sqlite3_exec(db,
                       "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; "
                       "PRAGMA cache_size=-524288",
                       nullptr, nullptr, nullptr),
          "pragmas");
    QList<QByteArray> indexes;
    {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                           "tbl_name = 'notes' AND sql IS NOT NULL",
                           -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW)
            indexes << reinterpret_cast<const char *>(sqlite3_column_text(select, 0));
        sqlite3_finalize(select);
    }
    for (const QByteArray &index : indexes)
        check(db,
              sqlite3_exec(db, ("DROP INDEX \"" + index + "\"").constData(), nullptr, nullptr,
                           nullptr),
              "drop index");
    check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt *insert = nullptr;
    check(db,
          sqlite3_prepare_v2(db,
                             "INSERT INTO notes (id, title, tags, body, created_at, updated_at, "
                             "pinned, archived) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          "prepare");
    Random random(SEED);
    std::vector<QByteArray> titles(static_cast<size_t>(notes));
    for (QByteArray &title : titles) {
        const int words = 2 + random.bounded(3);
        for (int w = 0; w < words; ++w)
            title += (w ? " " : "") + vocabulary().title.draw(random);
        title[0] = char(title[0] - 'a' + 'A');
    }
    // Ten notes hold the rare word.
    std::vector<int> rare;
    while (rare.size() < 10) {
        const int i = random.bounded(notes);
        if (std::find(rare.begin(), rare.end(), i) == rare.end())
            rare.push_back(i);
    }
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    const auto add = [&](qint64 id, const QByteArray &title, const QByteArray &tags,
                         const QByteArray &body, const QDateTime &updated, int pinned,
                         int archived) {
        const QByteArray created = NoteRepository::_time_stamp(updated.addDays(-3)).toUtf8();
        const QByteArray stamp = NoteRepository::_time_stamp(updated).toUtf8();
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_text(insert, 2, title.constData(), int(title.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, tags.constData(), int(tags.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, body.constData(), int(body.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, created.constData(), int(created.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 7, pinned);
        sqlite3_bind_int(insert, 8, archived);
        check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    };
    QByteArray body, tags;
    std::vector<QByteArray> extra;
    for (int i = 0; i < notes; ++i) {
        tags = vocabulary().title[size_t(random.bounded(8))] + ", " +
               vocabulary().title[size_t(8 + random.bounded(8))];
        body = "# ";
        add_words(random, body, 4);
        body += "\n\n";
        // Note 0 is the start-up note: 20 links. 5% of the others: 5 to 20.
        const int links = i == 0 ? 20 : (random.bounded(20) == 0 ? 5 + random.bounded(16) : 0);
        extra.clear();
        for (int l = 0; l < links; ++l) {
            const bool popular = random.bounded(2) == 0;
            const int target = popular ? random.bounded(POPULAR_TITLES) : random.bounded(notes);
            extra.push_back("[[" + titles[size_t(target)] + "]]");
        }
        if (std::find(rare.begin(), rare.end(), i) != rare.end())
            extra.push_back(RARE_WORD);
        size_t next_extra = 0;
        while (body.size() < 2000) {
            add_words(random, body, 30 + random.bounded(30));
            if (next_extra < extra.size() && random.bounded(2) == 0)
                body += ' ' + extra[next_extra++];
            body += ".\n\n";
        }
        for (; next_extra < extra.size(); ++next_extra)
            body += extra[next_extra] + (next_extra + 1 < extra.size() ? " " : "\n");
        // The start-up note is the most recently updated one.
        const QDateTime updated =
            i == 0 ? start.addDays(399) : start.addSecs(qint64(random.bounded(400 * 86400)));
        add(i + 1, titles[size_t(i)], tags, body, updated, i != 0 && i % 97 == 0 ? 1 : 0,
            i != 0 && i % 50 == 0 ? 1 : 0);
    }
    QByteArray large;
    while (large.size() < 330 * 1024) {
        add_words(random, large, 12);
        large += '\n';
    }
    const Specials specials = specials_of(notes);
    add(specials.large, "Large note without blank lines", "", large, start.addDays(-10), 0, 0);
    add(specials.huge, "Huge import", "", test_support::log_lines(50 * 1024 * 1024).toUtf8(),
        start.addDays(-12), 0, 0);
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
    // The store makes its indexes again and returns the file to its own journal mode.
    {
        NoteRepository store(path);
    }
    // A large library gets its list indexes after opening, in the background;
    // the figures are of a library that has them.
    NoteRepository::create_list_indexes(path);
}

// The cached library of `notes` notes, generated when missing.
QString cached_library(int notes)
{
    return bench::cached_library(
        library_path(notes), qPrintable(QString::number(notes) + " notes"),
        [notes](const QString &partial) { generate_library(partial, notes); });
}

// ---------------------------------------------------------------- children

// True while a single-shot timer of the window waits to fire: the spell
// check, the autosave, list completion, preview coalescing.
bool timers_pending(const QObject &window)
{
    const QList<QTimer *> timers = window.findChildren<QTimer *>();
    return std::any_of(timers.begin(), timers.end(), [](const QTimer *timer) {
        return timer->isActive() && timer->isSingleShot();
    });
}

// Qt's text layout goes on in steps 10 ms apart, driven by timers of its own
// that no QTimer shows: the loop counts as idle only after this long without work.
constexpr double QUIET_MS = 30;

// CPU time of the threads of this process but the calling one.
double other_threads_cpu_ms()
{
    timespec process{}, thread{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    return double(process.tv_sec - thread.tv_sec) * 1e3 +
           double(process.tv_nsec - thread.tv_nsec) / 1e6;
}

// A user's action on the GUI thread: its own time, and the work of the
// threads it started while it ran.
class Action {
public:
    Action() : _others(other_threads_cpu_ms()) { _wall.start(); }
    double ms() const { return elapsed_ms(_wall) + other_threads_cpu_ms() - _others; }

private:
    QElapsedTimer _wall;
    double _others;
};

struct Idle {
    double busy_ms = 0;    // GUI-thread work, and the work of every other thread
    double wall_ms = 0;    // until the last work before idle, waits for timers included
    double longest_ms = 0; // the longest single stretch of GUI-thread work
    double save_ms = 0;    // wall time of the note's background save, not in busy_ms
    bool reached = false;
};

// An event loop run inside one turn of wait_idle's (a dialog held open
// until it has shown what it shows): its own stretches count as they are,
// and its wall time is not one stretch of the outer turn.
struct NestedLoop {
    double wall_ms = 0;
    double busy_ms = 0; // GUI-thread work only: the outer turn counts the threads
    double longest_ms = 0;
};
NestedLoop nested_loop;

// Runs the event loop until the window is idle (see the top of the file);
// with `wait_for_timers` false, pending timers do not count as work to come.
Idle wait_idle(const MainWindow &window, bool wait_for_timers = true, int limit_ms = CHILD_LIMIT_MS)
{
    Idle idle;
    QElapsedTimer wall;
    wall.start();
    double last_work = 0;
    while (wall.elapsed() < limit_ms) {
        const double others = other_threads_cpu_ms();
        QElapsedTimer step;
        step.start();
        nested_loop = NestedLoop();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The program's own event loop deletes what deleteLater() left; a
        // loop made of processEvents() alone never does, and widgets meant
        // to be gone would be laid out and painted with every figure.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double spent = elapsed_ms(step) - nested_loop.wall_ms;
        idle.busy_ms += nested_loop.busy_ms;
        idle.longest_ms = std::max(idle.longest_ms, nested_loop.longest_ms);
        // The window's threads: the preview's rendering, the spell
        // checker's first build, a large library's backlinks, the store's
        // checkpoint of its log, the rest of the note list's places and a
        // long note's pin or archive; the background save and the settings
        // file's write are waited for too.
        const bool threads = (window.preview_renderer() && window.preview_renderer()->busy()) ||
                             history::BackgroundComparison::working() > 0 ||
                             window.body_edit()->spellchecker_loading() ||
                             window.backlinks_looking_up() || window.repository().checkpointing() ||
                             window.note_list()->note_model()->reading_in_background() ||
                             window.session().writing_flag_in_background();
        // A long note's body still coming in over several turns.
        const bool loading = window.loading();
        const bool saving = window.session().saving_in_background();
        const bool writing = saving || window.writing_settings();
        // A pass that found nothing to do costs microseconds.
        if (spent > 0.05 || threads || loading || writing ||
            (wait_for_timers && timers_pending(window))) {
            if (spent > 0.05) {
                idle.busy_ms += spent;
                idle.longest_ms = std::max(idle.longest_ms, spent);
            }
            last_work = elapsed_ms(wall);
        } else if (elapsed_ms(wall) - last_work >= QUIET_MS) {
            idle.reached = true;
            break;
        }
        QElapsedTimer nap;
        nap.start();
        QThread::usleep(100);
        // Work, not waiting: the threads' processor time, wherever the GUI
        // thread was meanwhile.
        if (saving)
            idle.save_ms += spent + elapsed_ms(nap);
        else
            idle.busy_ms += other_threads_cpu_ms() - others;
    }
    idle.wall_ms = idle.reached ? last_work : elapsed_ms(wall);
    if (!idle.reached)
        std::printf("warning: the window was not idle after %d ms\n", limit_ms);
    return idle;
}

// One key into `target`, then the window until idle, per sample; with
// `idles`, also what each wait for idle found.
Samples key_cycles(MainWindow &window, QWidget *target, const QString &text, qint64 budget_ms,
                   std::vector<Idle> *idles = nullptr)
{
    Samples samples;
    QElapsedTimer total;
    total.start();
    for (const QChar c : text) {
        if (QApplication::focusWidget() != target)
            std::printf("warning: the typed-into widget does not have the focus\n");
        const Action key;
        QTest::keyClick(target, c.toLatin1());
        const double own = key.ms();
        Idle idle = wait_idle(window);
        samples.push_back(own + idle.busy_ms);
        if (idles) {
            idle.longest_ms = std::max(idle.longest_ms, own);
            idles->push_back(idle);
        }
        if (total.elapsed() > budget_ms)
            break;
    }
    return samples;
}

// The memory this process holds now, in MB.
double rss_mb()
{
    double mb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                mb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return mb;
}

void print_rss()
{
    std::printf("rss %.0f\n", bench::peak_rss_mb());
    std::fflush(stdout);
}

std::unique_ptr<MainWindow> open_window(const QString &database, qint64 startup_note)
{
    QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"))
        .setValue(QStringLiteral("notes/last_active_id"), startup_note);
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(database));
    window->resize(1200, 800);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        std::printf("warning: the window did not become active\n");
    wait_idle(*window);
    return window;
}

// The list's view, reached only through QAbstractItemView's own calls.
QAbstractItemView *list_view(const MainWindow &window)
{
    return window.note_list();
}

int rows(const MainWindow &window)
{
    return list_view(window)->model()->rowCount();
}

int row_of(const MainWindow &window, qint64 id)
{
    const QAbstractItemModel *model = list_view(window)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(Qt::UserRole).toLongLong() == id)
            return row;
    return -1;
}

void click_row(const MainWindow &window, int row)
{
    QAbstractItemView *view = list_view(window);
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Times the autosave from its timer's expiry to the end of its handling.
class SaveWatch : public QObject {
public:
    explicit SaveWatch(MainWindow &window) : _window(window)
    {
        window.save_timer()->installEventFilter(this);
        // Connected after the window's own slot, so it runs once the save is done.
        connect(window.save_timer(), &QTimer::timeout, this,
                [this] { handled = elapsed_ms(_fired); });
    }
    double handled = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _window.save_timer() && event->type() == QEvent::Timer)
            _fired.start();
        return false;
    }

private:
    MainWindow &_window;
    QElapsedTimer _fired;
};

// Typing into the body, then into the title with the preview shown.
void typing(MainWindow &window, int notes)
{
    window.body_edit()->setFocus();
    window.body_edit()->moveCursor(QTextCursor::End);
    const QString typed = QStringLiteral("the quick brown fox ");
    print_figure("keystroke_cycle", notes,
                 key_cycles(window, window.body_edit(), typed, CHILD_LIMIT_MS / 4));
    window.toggle_preview();
    wait_idle(window);
    window.title_edit()->setFocus();
    window.title_edit()->end(false);
    print_figure(
        "keystroke_title_preview", notes,
        key_cycles(window, window.title_edit(), QStringLiteral(" draft"), CHILD_LIMIT_MS / 4));
}

// Enough saves for the log to pass its checkpoint size within the run, as it
// does every few dozen saves of a typist's day.
constexpr int AUTOSAVES = 40;

void autosaves(MainWindow &window, int notes, const char *figure)
{
    window.body_edit()->setFocus();
    window.body_edit()->moveCursor(QTextCursor::End);
    SaveWatch watch(window);
    Samples saves;
    // The longest single stretch of GUI-thread work: what a typist feels.
    double longest = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < AUTOSAVES && total.elapsed() < CHILD_LIMIT_MS / 4; ++i) {
        watch.handled = -1;
        QTest::keyClick(window.body_edit(), 'x');
        // The spell check falls due first; it is not part of the figure.
        while (window.save_timer()->isActive() && total.elapsed() < CHILD_LIMIT_MS / 4) {
            QCoreApplication::processEvents();
            QThread::usleep(100);
        }
        const Idle after = wait_idle(window);
        if (watch.handled >= 0) {
            saves.push_back(watch.handled + after.busy_ms);
            longest = std::max({longest, watch.handled, after.longest_ms});
        }
    }
    const QByteArray extra = QStringLiteral("longest=%1").arg(longest, 0, 'f', 1).toLatin1();
    bench::print_figure(figure, notes, saves, extra.constData());
}

// The start-up note has many backlinks; most notes have none, and what a save
// does about backlinks differs between the two. The note without them must
// keep none: one sharing its title with a linked note becomes, at its first
// write, the note that title opens, and its first save then looks up and
// shows every note linking to that title.
void autosave(MainWindow &window, int notes)
{
    autosaves(window, notes, "autosave");
    NoteRepository &store = window.repository();
    qint64 unlinked = 2;
    while (!store.backlink_ids(unlinked).isEmpty() ||
           store.title_shared(unlinked, store.get_head(unlinked).note.title()))
        ++unlinked;
    window.load_note(unlinked);
    wait_idle(window);
    autosaves(window, notes, "autosave_unlinked");
}

// `common` is the commonest content word of the library's text.
void search(MainWindow &window, int notes, const QString &common)
{
    QLineEdit *field = window.search();
    field->setFocus();
    // The last key of `word`, each time from the word without it.
    const auto search_samples = [&](const char *name, const QString &word) {
        field->clear();
        QTest::keyClicks(field, word.chopped(1));
        wait_idle(window);
        Samples keys, owns;
        for (int i = 0; i < 10; ++i) {
            const Action key;
            QTest::keyClick(field, word.back().toLatin1());
            const double own = key.ms();
            owns.push_back(own);
            keys.push_back(own + wait_idle(window).busy_ms);
            if (i == 0)
                std::printf("# %s \"%s\" lists %d notes\n", name, qPrintable(word), rows(window));
            QTest::keyClick(field, Qt::Key_Backspace);
            wait_idle(window);
        }
        // How long the key itself held the window, before the rest came in.
        std::printf("# %s \"%s\" key_held p50=%.3f max=%.3f\n", name, qPrintable(word),
                    bench::percentile(owns, 0.5), *std::max_element(owns.begin(), owns.end()));
        return keys;
    };
    bench::print_figure("search_common", notes, search_samples("search_common", common));
    // The worst of the commonest initial letters.
    Samples worst;
    for (const char *letter : {"t", "s", "a", "c"}) {
        Samples keys = search_samples("search_prefix", QString::fromLatin1(letter));
        std::printf("# search_prefix \"%s\" p50=%.3f\n", letter, bench::percentile(keys, 0.5));
        if (worst.empty() || bench::percentile(keys, 0.5) > bench::percentile(worst, 0.5))
            worst = std::move(keys);
    }
    bench::print_figure("search_prefix", notes, worst);
    bench::print_figure("search_rare", notes,
                        search_samples("search_rare", QString::fromLatin1(RARE_WORD)));
    field->clear();
    wait_idle(window);
}

void open_notes(MainWindow &window, int notes)
{
    Samples opens;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < 12 && total.elapsed() < CHILD_LIMIT_MS / 2; ++i) {
        const Action click;
        click_row(window, 1 + (i * 3) % 15);
        const double own = click.ms();
        opens.push_back(own + wait_idle(window).busy_ms);
    }
    bench::print_figure("open_note", notes, opens);
}

// Typing at the end of a large note.
void large_note(MainWindow &window, int notes)
{
    window.body_edit()->setFocus();
    window.body_edit()->moveCursor(QTextCursor::End);
    print_figure(
        "keystroke_large_note", notes,
        key_cycles(window, window.body_edit(), QStringLiteral("at the end "), CHILD_LIMIT_MS / 2));
}

// Selecting the 50 MB note in the list until the window is idle, then typing in it.
// `before_mb`: the memory in use with a small note open, before.
void huge_note(MainWindow &window, int notes, qint64 huge, double before_mb)
{
    // Its title's words are common ones: words of its log lines too narrow
    // the list down to it.
    window.search()->setText(QStringLiteral("huge import info worker handled"));
    wait_idle(window);
    const int row = row_of(window, huge);
    if (row < 0) {
        std::printf("warning: the huge note is not listed\n");
        return;
    }
    const Action click;
    click_row(window, row);
    const double own = click.ms();
    const Idle idle = wait_idle(window);
    if (window.current_note_id() != huge)
        std::printf("warning: the huge note did not open\n");
    // The spell check's underlines, and the stretch of text they cover.
    const QList<QTextLayout::FormatRange> underlines = window.body_edit()->underlines();
    const int reach = underlines.isEmpty() ? 0
                                           : underlines.last().start + underlines.last().length -
                                                 underlines.first().start;
    const QByteArray extra = QStringLiteral("wall=%1 longest=%2 underlines=%3 reach=%4")
                                 .arg(own + idle.wall_ms, 0, 'f', 0)
                                 .arg(std::max(own, idle.longest_ms), 0, 'f', 0)
                                 .arg(underlines.size())
                                 .arg(reach)
                                 .toLatin1();
    bench::print_figure("open_huge_note_idle", notes, {own + idle.busy_ms}, extra.constData());
    window.body_edit()->setFocus();
    std::vector<Idle> idles;
    const Samples keys =
        key_cycles(window, window.body_edit(), QStringLiteral("abc"), CHILD_LIMIT_MS / 2, &idles);
    Samples saves;
    double longest = 0;
    for (const Idle &cycle : idles) {
        saves.push_back(cycle.save_ms);
        longest = std::max(longest, cycle.longest_ms);
    }
    const QByteArray cycle_extra = QStringLiteral("longest=%1 save=%2")
                                       .arg(longest, 0, 'f', 0)
                                       .arg(bench::percentile(saves, 0.5), 0, 'f', 0)
                                       .toLatin1();
    print_figure("keystroke_huge_note", notes, keys, cycle_extra.constData());
    // On to a small note: the memory the huge one took is given back.
    window.search()->setText(QString::fromLatin1(RARE_WORD));
    wait_idle(window);
    if (rows(window) == 0) {
        std::printf("warning: no note holds the rare word\n");
        return;
    }
    click_row(window, 0);
    wait_idle(window);
    if (window.current_note_id() == huge)
        std::printf("warning: the small note did not open\n");
    const double after = rss_mb();
    // What of it the program still uses, and what the allocator keeps free.
    const struct mallinfo2 heap = mallinfo2();
    bench::print_fields("rss_after_huge_note", notes,
                        {{"mb", std::round(after)},
                         {"before", std::round(before_mb)},
                         {"ratio", std::round(after / before_mb * 100) / 100},
                         {"heap_used", std::round(double(heap.uordblks) / 1048576.0)},
                         {"heap_free", std::round(double(heap.fordblks) / 1048576.0)}});
}

// Prints "idle" once the window is shown, its list filled and the event loop
// has nothing to do; timers that fall due later are left for the figures
// that include them.
int child_startup(const QString &database, qint64 startup_note)
{
    QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"))
        .setValue(QStringLiteral("notes/last_active_id"), startup_note);
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(database));
    window->resize(1200, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        std::printf("warning: the window was not shown\n");
    QElapsedTimer since;
    since.start();
    const Idle settled = wait_idle(*window, false);
    if (rows(*window) == 0)
        std::printf("warning: the list is empty\n");
    // The quiet stretch that told idle apart is not start-up.
    std::printf("idle %.1f\n", elapsed_ms(since) - settled.wall_ms);
    std::fflush(stdout);
    // The start-up note's spell check falls due later: its work is start-up too.
    std::printf("later %.1f\n", wait_idle(*window).busy_ms);
    // Processor time beside the wall time: what the machine's load leaves alone.
    timespec thread{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
    std::printf("# startup_cpu gui=%.1f others=%.1f\n",
                double(thread.tv_sec) * 1e3 + double(thread.tv_nsec) / 1e6, other_threads_cpu_ms());
    print_rss();
    return 0;
}

// Closes the history dialog once it has shown its first comparison whole,
// and counts it; the dialog's event loop is timed as wait_idle times its own.
class RejectingDialogs : public Dialogs {
public:
    int exec_dialog(QDialog &dialog) override
    {
        ++shown;
        auto *history = qobject_cast<HistoryDialog *>(&dialog);
        if (!history)
            return int(QDialog::Rejected);
        QElapsedTimer wall;
        wall.start();
        NestedLoop loop;
        // Shown, as exec() shows it: what the view holds is laid out and painted.
        history->show();
        while (history->comparing() && wall.elapsed() < CHILD_LIMIT_MS) {
            QElapsedTimer step;
            step.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const double spent = elapsed_ms(step);
            // A pass that found nothing to do costs microseconds.
            if (spent > 0.05) {
                loop.busy_ms += spent;
                loop.longest_ms = std::max(loop.longest_ms, spent);
            }
            QThread::usleep(100);
        }
        if (history->comparing())
            std::printf("warning: the history dialog did not show its comparison\n");
        loop.wall_ms = elapsed_ms(wall);
        nested_loop = loop;
        if (restore_newest && !history->revisions.isEmpty()) {
            history->_show_revision(0);
            history->accept();
            return int(QDialog::Accepted);
        }
        history->reject();
        return int(QDialog::Rejected);
    }
    int shown = 0;
    // Restores the newest revision instead of closing.
    bool restore_newest = false;
};

// Actions on long notes that read their bodies: each until idle. The huge
// note is opened first; a 30 MB note linking to a short one is added before
// the window opens.
void huge_actions(MainWindow &window, const QString &database, int notes, qint64 huge,
                  qint64 linked)
{
    window.search()->setText(QStringLiteral("huge import info worker handled"));
    wait_idle(window);
    if (const int row = row_of(window, huge); row >= 0)
        click_row(window, row);
    wait_idle(window);
    if (window.current_note_id() != huge) {
        std::printf("warning: the huge note did not open\n");
        return;
    }
    RejectingDialogs answers;
    set_dialogs(&answers);
    const auto measure = [&](const char *name, const std::function<void()> &act,
                             const std::function<bool()> &done = {}) {
        const Action action;
        act();
        const double own = action.ms();
        Idle idle = wait_idle(window);
        double busy = own + idle.busy_ms, longest = std::max(own, idle.longest_ms),
               saving = idle.save_ms;
        // A result read beside the window may come after a quiet stretch.
        while (done && !done()) {
            QThread::msleep(1);
            idle = wait_idle(window);
            busy += idle.busy_ms;
            longest = std::max(longest, idle.longest_ms);
            saving += idle.save_ms;
        }
        const QByteArray extra = QStringLiteral("longest=%1 save=%2")
                                     .arg(longest, 0, 'f', 1)
                                     .arg(saving, 0, 'f', 0)
                                     .toLatin1();
        bench::print_figure(name, notes, {busy}, extra.constData());
    };
    measure("huge_note_pin", [&] { window.toggle_pinned(); });
    measure("huge_note_unpin", [&] { window.toggle_pinned(); });
    measure(
        "huge_note_history", [&] { window.open_history(); }, [&] { return answers.shown > 0; });
    {
        NoteRepository other(database, NoteRepository::Access::Opened);
        const Note stored = other.get(huge);
        other.update(huge, stored.title(), stored.tags(), "Theirs\n" + stored.body());
    }
    window.body_edit()->setFocus();
    QTest::keyClick(window.body_edit(), 'x');
    measure("huge_note_conflict_save", [&] { window.save_current(); });
    if (window.current_note_id() != huge)
        std::printf("warning: the huge note is not open after the conflict\n");
    // Its newest revision is the text the other writer replaced.
    answers.restore_newest = true;
    const int histories = answers.shown;
    measure(
        "huge_note_restore", [&] { window.open_history(); },
        [&] { return answers.shown > histories; });
    answers.restore_newest = false;
    if (window.current_note_id() != huge ||
        window.body_edit()->document()->firstBlock().text() == QLatin1String("Theirs"))
        std::printf("warning: the huge note does not show the revision restored\n");
    measure("huge_note_archive", [&] { window.toggle_archived(); });
    set_dialogs(nullptr);
    window.search()->setText(QStringLiteral("linked from a long note"));
    wait_idle(window);
    const int row = row_of(window, linked);
    if (row < 0) {
        std::printf("warning: the linked note is not listed\n");
        return;
    }
    measure("huge_note_backlinks", [&] { click_row(window, row); });
    if (window.backlinks_count() != 1)
        std::printf("warning: the linked note lists %d backlinks\n", window.backlinks_count());
}

int child(int argc, char **argv)
{
    configure_memory();
    QApplication app(argc, argv);
    configure_application(app);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString database = QString::fromLocal8Bit(argv[3]);
    const int notes = QString::fromLocal8Bit(argv[4]).toInt();
    const Specials specials = specials_of(notes);
    if (mode == QLatin1String("startup"))
        return child_startup(database, specials.startup);
    qint64 linked = 0;
    if (mode == QLatin1String("huge_actions")) {
        NoteRepository store(database);
        linked = store.create_with("Linked from a long note", "", "A short note.").id();
        store.create_with("Long linking log", "",
                          "[[Linked from a long note]]\n" +
                              test_support::log_lines(30 * 1024 * 1024));
    }
    auto window =
        open_window(database, mode == QLatin1String("large") ? specials.large : specials.startup);
    const double before_mb = rss_mb();
    if (mode == QLatin1String("typing"))
        typing(*window, notes);
    else if (mode == QLatin1String("autosave"))
        autosave(*window, notes);
    else if (mode == QLatin1String("search"))
        search(*window, notes, QString::fromUtf8(argv[5]));
    else if (mode == QLatin1String("open"))
        open_notes(*window, notes);
    else if (mode == QLatin1String("large"))
        large_note(*window, notes);
    else if (mode == QLatin1String("huge"))
        huge_note(*window, notes, specials.huge, before_mb);
    else if (mode == QLatin1String("huge_actions"))
        huge_actions(*window, database, notes, specials.huge, linked);
    else
        return 2;
    print_rss();
    // Whatever the figures left pending must not write after the process ends.
    window->save_timer()->stop();
    window.reset();
    return 0;
}

// ---------------------------------------------------------------- parent

QProcessEnvironment child_environment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("LANG", "en_US.UTF-8");
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    return environment;
}

struct ChildRun {
    double rss = 0;      // the child's own peak memory, 0 when it reported none
    double idle_at = -1; // ms from the start to its "idle" line
    double later = 0;    // work after that: timers that fell due, their threads
};

// Runs one child mode in a fresh process, forwarding its figures; a child
// past the time limit is killed and `names` are printed with the limit as
// their figures.
ChildRun run_child(const QString &program, const QString &mode, const QString &database, int notes,
                   const QStringList &names, int limit_ms = CHILD_LIMIT_MS)
{
    QStringList missing = names;
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess process;
    process.setProcessEnvironment(child_environment(home));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildRun run;
    QElapsedTimer limit;
    limit.start();
    process.start(program, {QStringLiteral("--child"), mode, database, QString::number(notes),
                            QString::fromUtf8(vocabulary().common)});
    QByteArray pending;
    const auto forward = [&] {
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("rss "))
                run.rss = line.mid(4).toDouble();
            else if (line.startsWith("idle "))
                run.idle_at = elapsed_ms(limit) - line.mid(5).toDouble();
            else if (line.startsWith("later "))
                run.later = line.mid(6).toDouble();
            else {
                if (line.startsWith("figure "))
                    missing.removeAll(QString::fromLatin1(line.split(' ').value(1)));
                std::printf("%s\n", line.constData());
            }
        }
        std::fflush(stdout);
    };
    while (process.state() != QProcess::NotRunning && limit.elapsed() < limit_ms) {
        process.waitForReadyRead(2);
        forward();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        forward();
        std::printf("timeout %s %d: killed after %d ms; the figures below are lower bounds\n",
                    qPrintable(mode), notes, limit_ms);
        for (const QString &name : missing)
            bench::print_fields(
                qPrintable(name), notes,
                {{"p50", double(limit_ms)}, {"p95", double(limit_ms)}, {"max", double(limit_ms)}});
        std::fflush(stdout);
    }
    process.waitForFinished();
    forward();
    return run;
}

// `only`: the parts to run (start-up as "startup", the children by their
// modes); all of them when empty.
int parent(const QString &program, const QList<int> &sizes, const QStringList &only)
{
    const auto wanted = [&only](const QString &part) {
        return only.isEmpty() || only.contains(part);
    };
    for (const int notes : sizes) {
        const QString cached = cached_library(notes);
        // Each run works on a copy: saving changes the library.
        QTemporaryDir work(QStringLiteral("/tmp/scrivelark-window-bench-XXXXXX"));
        const QString database = work.filePath(QStringLiteral("notes.db"));
        if (!QFile::copy(cached, database))
            qFatal("cannot copy the library");
        {
            // Opened once first: a store brings an older file up to date when
            // it opens, once, and start-up is measured after that.
            NoteRepository store(database);
        }
        double rss = 0;
        Samples startup;
        for (int i = 0; i < (wanted(QStringLiteral("startup")) ? 5 : 0); ++i) {
            const ChildRun run =
                run_child(program, QStringLiteral("startup"), database, notes, {"startup_idle"});
            if (run.idle_at >= 0)
                startup.push_back(run.idle_at + run.later);
            rss = std::max(rss, run.rss);
        }
        if (!startup.empty()) {
            bench::print_figure("startup_idle", notes, startup);
            std::printf("# peak_rss startup %.0f\n", rss);
        }
        std::vector<std::pair<QString, QStringList>> children{
            {"typing", {"keystroke_cycle", "keystroke_title_preview"}},
            {"autosave", {"autosave", "autosave_unlinked"}},
            {"search", {"search_common", "search_prefix", "search_rare"}},
            {"open", {"open_note"}},
            {"large", {"keystroke_large_note"}}};
        if (notes <= HUGE_NOTE_LIBRARIES_UP_TO) {
            children.push_back(
                {"huge", {"open_huge_note_idle", "keystroke_huge_note", "rss_after_huge_note"}});
            children.push_back(
                {"huge_actions",
                 {"huge_note_pin", "huge_note_unpin", "huge_note_history",
                  "huge_note_conflict_save", "huge_note_archive", "huge_note_backlinks"}});
        }
        for (const auto &[mode, names] : children) {
            if (!wanted(mode))
                continue;
            const double child_rss =
                run_child(program, mode, database, notes, names,
                          mode.startsWith(QLatin1String("huge")) ? 2 * CHILD_LIMIT_MS
                                                                 : CHILD_LIMIT_MS)
                    .rss;
            std::printf("# peak_rss %s %.0f\n", qPrintable(mode), child_rss);
            rss = std::max(rss, child_rss);
        }
        bench::print_peak_rss(notes, rss);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--generate") == 0) {
        cached_library(QString::fromLocal8Bit(argv[2]).toInt());
        return 0;
    }
    QList<int> sizes;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--only=")))
            only = argument.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            sizes << argument.toInt();
    }
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    return parent(QCoreApplication::applicationFilePath(), sizes, only);
}
