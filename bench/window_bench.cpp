// Main window figures as a user meets them, on generated libraries of 10 000
// and 100 000 notes with ~2 KB bodies: 5% of the notes carry 5-20 [[links]],
// twenty titles are linked from hundreds of notes, one word is in ~30% of the
// notes and another in ten. The real MainWindow runs offscreen in child
// processes; keys go through QTest into the focused widget and the autosave
// is fired by its own timer. Every figure is printed as
//   figure <name> <notes> p50=<ms> p95=<ms>
// and the peak memory as
//   figure peak_rss <notes> mb=<MB>
// A figure whose child ran past its time limit is printed with the limit as
// both values, after a line starting "timeout" (the figures are then lower bounds).
//
// Generated libraries are kept under /tmp, keyed by their parameters, so
// reruns skip the generation. Arguments: none for both sizes, or note counts
// (window_bench 10000).

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "store/database.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Bump when the generated library changes, so old cached files are not reused.
constexpr int GENERATOR_VERSION = 1;
constexpr quint32 SEED = 1313;
constexpr int POPULAR_TITLES = 20;
constexpr int CHILD_LIMIT_MS = 120000;
// Long enough for the autosave delay and the save itself.
constexpr int SAVE_WAIT_MS = MainWindow::SAVE_DELAY_MS + 250;

const char *const COMMON_WORD = "zorbatek";
const char *const RARE_WORD = "quillowisp";

QStringList make_vocabulary()
{
    const QStringList syllables = {"ka",  "lo", "mi",  "ne",  "ru",  "sa",  "to",  "vi",
                                   "da",  "pe", "gor", "lin", "mar", "ket", "ben", "sol",
                                   "tra", "fi", "bel", "on",  "qu",  "zen", "ha",  "wy"};
    QStringList words;
    for (const QString &a : syllables) {
        for (const QString &b : syllables) {
            words << a + b;
            for (const char *c : {"ra", "den", "lo", "te", "mis"})
                words << a + b + QLatin1String(c);
        }
    }
    return words;
}

const QStringList &vocabulary()
{
    static const QStringList words = make_vocabulary();
    return words;
}

QString words(QRandomGenerator &random, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << vocabulary()[random.bounded(int(vocabulary().size()))];
    return out.join(' ');
}

// Lines of a server log, joined by single line feeds: one Markdown paragraph.
QString log_lines(QRandomGenerator &random, qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 200);
    int second = 0;
    while (text.size() < bytes) {
        text += QStringLiteral("2026-12-01 %1:%2:%3 INFO worker-%4 request id=%5 path=/api/%6 "
                               "took %7 ms\n")
                    .arg(second / 3600 % 24, 2, 10, QChar('0'))
                    .arg(second / 60 % 60, 2, 10, QChar('0'))
                    .arg(second % 60, 2, 10, QChar('0'))
                    .arg(random.bounded(16))
                    .arg(random.bounded(1000000))
                    .arg(vocabulary()[random.bounded(int(vocabulary().size()))])
                    .arg(random.bounded(900));
        ++second;
    }
    return text;
}

// The special notes every library holds besides the generated ones.
struct Specials {
    qint64 startup = 0; // a popular title whose body carries 20 links
    qint64 large = 0;   // 330 KB without blank lines
    qint64 logs = 0;    // 256 KB of log lines
    qint64 huge = 0;    // 50 MB of log lines
};

QString library_path(int notes)
{
    return QStringLiteral("/tmp/scrivelark-window-bench-v%1-seed%2-%3.db")
        .arg(GENERATOR_VERSION)
        .arg(SEED)
        .arg(notes);
}

Specials read_specials(const QString &path)
{
    NoteRepository store(path);
    Specials specials;
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(store.connection(), "SELECT id FROM notes WHERE title = ?", -1, &select,
                       nullptr);
    const auto id_of = [&](const char *title) {
        sqlite3_bind_text(select, 1, title, -1, SQLITE_STATIC);
        const qint64 id = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int64(select, 0) : 0;
        sqlite3_reset(select);
        return id;
    };
    specials.large = id_of("Large note without blank lines");
    specials.logs = id_of("Server log");
    specials.huge = id_of("Huge import");
    specials.startup = 1;
    sqlite3_finalize(select);
    return specials;
}

// Fills a new store through its own schema, in one transaction.
void generate_library(const QString &path, int notes)
{
    QFile::remove(path);
    NoteRepository store(path);
    sqlite3 *db = store.connection();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO notes (id, title, tags, body, created_at, updated_at, pinned, "
                       "archived) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    QRandomGenerator random(SEED);
    QStringList titles;
    for (int i = 0; i < notes; ++i) {
        QString title = words(random, 3);
        title[0] = title[0].toUpper();
        titles << title;
    }
    // Ten notes hold the rare word, ~30% the common one.
    QList<int> rare;
    while (rare.size() < 10) {
        const int i = random.bounded(notes);
        if (!rare.contains(i))
            rare << i;
    }
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    const auto add = [&](qint64 id, const QString &title, const QString &tags, const QString &body,
                         const QDateTime &updated, int pinned, int archived) {
        const QByteArray t = title.toUtf8(), g = tags.toUtf8(), b = body.toUtf8();
        const QByteArray created = NoteRepository::_time_stamp(updated.addDays(-3)).toUtf8();
        const QByteArray stamp = NoteRepository::_time_stamp(updated).toUtf8();
        sqlite3_bind_int64(insert, 1, id);
        sqlite3_bind_text(insert, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, g.constData(), int(g.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, created.constData(), int(created.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, stamp.constData(), int(stamp.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 7, pinned);
        sqlite3_bind_int(insert, 8, archived);
        if (sqlite3_step(insert) != SQLITE_DONE)
            qFatal("insert: %s", sqlite3_errmsg(db));
        sqlite3_reset(insert);
    };
    const auto link = [&](bool popular) {
        const int target = popular ? random.bounded(POPULAR_TITLES) : random.bounded(notes);
        return QStringLiteral("[[") + titles[target] + QStringLiteral("]]");
    };
    for (int i = 0; i < notes; ++i) {
        const QString tags = vocabulary()[random.bounded(8)] + QStringLiteral(", ") +
                             vocabulary()[8 + random.bounded(8)];
        QString body = QStringLiteral("# ") + words(random, 4) + QStringLiteral("\n\n");
        // Note 0 is the start-up note: 20 links. 5% of the others: 5 to 20.
        const int links = i == 0 ? 20 : (random.bounded(20) == 0 ? 5 + random.bounded(16) : 0);
        QStringList extra;
        for (int l = 0; l < links; ++l)
            extra << link(random.bounded(2) == 0);
        if (random.bounded(10) < 3)
            extra << QString::fromLatin1(COMMON_WORD);
        if (rare.contains(i))
            extra << QString::fromLatin1(RARE_WORD);
        while (body.size() < 2000) {
            QString paragraph = words(random, 30 + random.bounded(30));
            if (!extra.isEmpty() && random.bounded(2) == 0)
                paragraph += QLatin1Char(' ') + extra.takeFirst();
            body += paragraph + QStringLiteral(".\n\n");
        }
        if (!extra.isEmpty())
            body += extra.join(QLatin1Char(' ')) + QStringLiteral("\n");
        // The start-up note is the most recently updated one.
        const QDateTime updated =
            i == 0 ? start.addDays(399) : start.addSecs(qint64(random.bounded(400 * 86400)));
        add(i + 1, titles[i], tags, body, updated, i != 0 && i % 97 == 0 ? 1 : 0,
            i != 0 && i % 50 == 0 ? 1 : 0);
    }
    QString large;
    while (large.size() < 330 * 1024)
        large += words(random, 12) + QStringLiteral("\n");
    add(notes + 1, QStringLiteral("Large note without blank lines"), QString(), large,
        start.addDays(-10), 0, 0);
    add(notes + 2, QStringLiteral("Server log"), QString(), log_lines(random, 256 * 1024),
        start.addDays(-11), 0, 0);
    add(notes + 3, QStringLiteral("Huge import"), QString(), log_lines(random, 50 * 1024 * 1024),
        start.addDays(-12), 0, 0);
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("commit: %s", sqlite3_errmsg(db));
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    store.close();
}

struct Samples {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double at(double q) const
    {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t index = size_t(std::ceil(q * double(sorted.size())));
        return sorted[std::min(sorted.size() - 1, index == 0 ? 0 : index - 1)];
    }
};

void print_figure(const char *name, int notes, const Samples &samples)
{
    std::printf("figure %s %d p50=%.1f p95=%.1f\n", name, notes, samples.at(0.5), samples.at(0.95));
    std::fflush(stdout);
}

double elapsed_ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop for `ms` of wall time and returns the time spent
// handling events (timers, posted renders), idle waiting left out, and the
// longest single stretch of it.
std::pair<double, double> busy_for(int ms)
{
    QElapsedTimer wall;
    wall.start();
    double busy = 0, longest = 0;
    while (wall.elapsed() < ms) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double spent = elapsed_ms(step);
        // A pass that found nothing to do costs microseconds.
        if (spent > 0.05) {
            busy += spent;
            longest = std::max(longest, spent);
        }
        if (wall.elapsed() < ms)
            QThread::usleep(200);
    }
    return {busy, longest};
}

struct Keystrokes {
    Samples cost;    // the key's own handling plus the work it caused until the next key
    Samples longest; // the longest GUI-thread stall within that time
};

// Types `text` into `target` at a fast typist's pace (one key every
// `interval` ms), stopping early once `budget_ms` has passed.
Keystrokes type_keys(QWidget *target, const QString &text, int interval, qint64 budget_ms)
{
    Keystrokes result;
    QElapsedTimer total;
    total.start();
    for (const QChar c : text) {
        QElapsedTimer key;
        key.start();
        QTest::keyClick(target, c.toLatin1());
        QCoreApplication::processEvents();
        const double own = elapsed_ms(key);
        const auto [busy, longest] = busy_for(std::max(0, interval - int(own)));
        result.cost.add(own + busy);
        result.longest.add(std::max(own, longest));
        if (total.elapsed() > budget_ms)
            break;
    }
    return result;
}

std::unique_ptr<MainWindow> open_window(const QString &database, qint64 startup_note)
{
    QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"))
        .setValue(QStringLiteral("notes/last_active_id"), startup_note);
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(database));
    window->resize(1200, 800);
    window->show();
    QCoreApplication::processEvents();
    return window;
}

int row_of(const MainWindow &window, qint64 id)
{
    for (int row = 0; row < window.note_list()->count(); ++row)
        if (window.note_list()->note_id(row) == id)
            return row;
    return -1;
}

void click_row(MainWindow &window, int row)
{
    const QModelIndex item = window.note_list()->model()->index(row, 0);
    window.note_list()->scrollTo(item);
    const QRect rect = window.note_list()->visualRect(item);
    QTest::mouseClick(window.note_list()->viewport(), Qt::LeftButton, {}, rect.center());
}

// Times the autosave from its timer's expiry to the end of its handling.
class SaveWatch : public QObject {
public:
    explicit SaveWatch(MainWindow &window) : _window(window)
    {
        window.save_timer()->installEventFilter(this);
        // Connected after the window's own slot, so it runs once the save is done.
        connect(window.save_timer(), &QTimer::timeout, this,
                [this] { saves.add(elapsed_ms(_fired)); });
    }
    Samples saves;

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

// The peak memory so far, for the parent to take the largest of a session's children.
void print_rss()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("rss %.0f\n", double(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
}

// One part of an ordinary session (typing, saving, searching or opening), each
// in its own process so that a slow part cannot hide the others' figures.
int child_session(const QString &part, const QString &database, int notes, const Specials &specials)
{
    auto window = open_window(database, specials.startup);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        std::printf("warning: the window did not become active\n");
    // Whatever start-up left for the event loop runs before the figures.
    busy_for(300);
    window->body_edit()->setFocus();
    window->body_edit()->moveCursor(QTextCursor::End);
    const QString typed = QStringLiteral("the quick brown fox jumps over the lazy dog ");

    if (part == QLatin1String("typing")) {
        if (QApplication::focusWidget() != window->body_edit())
            std::printf("warning: the body editor does not have the focus\n");
        const Keystrokes hidden =
            type_keys(QApplication::focusWidget(), typed, 40, CHILD_LIMIT_MS / 4);
        print_figure("keystroke_hidden_preview", notes, hidden.cost);
        busy_for(1000); // the autosave of that typing
        // Preview mode shows the preview in place of the body editor; the keys
        // still go to the body, where the note's text is.
        window->toggle_preview();
        busy_for(300);
        const Keystrokes visible = type_keys(window->body_edit(), typed, 40, CHILD_LIMIT_MS / 4);
        print_figure("keystroke_visible_preview", notes, visible.cost);
    } else if (part == QLatin1String("autosave")) {
        // A key, then the timer fires on its own.
        SaveWatch watch(*window);
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < 12 && total.elapsed() < CHILD_LIMIT_MS / 2; ++i) {
            QTest::keyClick(QApplication::focusWidget(), 'x');
            busy_for(SAVE_WAIT_MS);
        }
        print_figure("autosave", notes, watch.saves);
    } else if (part == QLatin1String("search")) {
        // The last key of the word typed, and taken back again.
        const auto search_figure = [&](const char *name, const QString &word) {
            window->search()->setFocus();
            window->search()->clear();
            QTest::keyClicks(window->search(), word.chopped(1));
            busy_for(100);
            Samples keys;
            for (int i = 0; i < 10; ++i) {
                for (const bool back : {false, true}) {
                    QElapsedTimer timer;
                    timer.start();
                    if (back)
                        QTest::keyClick(window->search(), Qt::Key_Backspace);
                    else
                        QTest::keyClick(window->search(), word.back().toLatin1());
                    QCoreApplication::processEvents();
                    keys.add(elapsed_ms(timer));
                    busy_for(50);
                }
            }
            QTest::keyClick(window->search(), word.back().toLatin1());
            QCoreApplication::processEvents();
            std::printf("# %s \"%s\" lists %d notes\n", name, qPrintable(word),
                        window->note_list()->count());
            print_figure(name, notes, keys);
        };
        search_figure("search_common", QString::fromLatin1(COMMON_WORD));
        search_figure("search_rare", QString::fromLatin1(RARE_WORD));
    } else if (part == QLatin1String("open")) {
        // A click on a row of the first screen.
        Samples opens;
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < 12 && total.elapsed() < CHILD_LIMIT_MS / 2; ++i) {
            QElapsedTimer timer;
            timer.start();
            click_row(*window, 1 + (i * 3) % 15);
            QCoreApplication::processEvents();
            opens.add(elapsed_ms(timer));
            busy_for(50);
        }
        print_figure("open_note", notes, opens);
    }
    print_rss();
    window.reset();
    return 0;
}

// Typing at the end of a large note with the preview hidden.
int child_large(const QString &database, int notes, const Specials &specials)
{
    auto window = open_window(database, specials.large);
    busy_for(300);
    window->body_edit()->setFocus();
    window->body_edit()->moveCursor(QTextCursor::End);
    const Keystrokes keys = type_keys(window->body_edit(), QStringLiteral("typing at the end "), 40,
                                      CHILD_LIMIT_MS / 2);
    print_figure("keystroke_large_note", notes, keys.cost);
    return 0;
}

// The longest stall per key in a note of log lines with the preview shown.
int child_logs(const QString &database, int notes, const Specials &specials)
{
    auto window = open_window(database, specials.logs);
    busy_for(300);
    window->body_edit()->moveCursor(QTextCursor::End);
    window->toggle_preview();
    busy_for(500);
    const Keystrokes keys =
        type_keys(window->body_edit(), QStringLiteral("typing in a log "), 40, CHILD_LIMIT_MS / 2);
    print_figure("preview_large_visible", notes, keys.longest);
    return 0;
}

// Selecting the 50 MB note in the list until its body is shown.
int child_huge(const QString &database, int notes, const Specials &specials)
{
    auto window = open_window(database, specials.startup);
    busy_for(300);
    window->search()->setText(QStringLiteral("huge import"));
    QCoreApplication::processEvents();
    const int row = row_of(*window, specials.huge);
    if (row < 0) {
        std::printf("warning: the huge note is not listed\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    click_row(*window, row);
    QCoreApplication::processEvents();
    Samples open;
    open.add(elapsed_ms(timer));
    if (window->current_note_id() != specials.huge)
        std::printf("warning: the huge note did not open\n");
    print_figure("open_huge_note", notes, open);
    return 0;
}

// Prints "shown" when the window's first paint begins: the window is on the
// screen with its start-up note loaded. Work the window left for its event
// loop after that (the rest of a long list) is not start-up.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
        return false;
    }
    bool painted = false;
};

// Start-up only: the program's own steps up to the window's first paint.
int child_startup(const QString &database, const Specials &specials)
{
    QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"))
        .setValue(QStringLiteral("notes/last_active_id"), specials.startup);
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(database));
    FirstPaint first;
    window->installEventFilter(&first);
    window->resize(1200, 800);
    window->show();
    QElapsedTimer wait;
    wait.start();
    while (!first.painted && wait.elapsed() < CHILD_LIMIT_MS)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

QProcessEnvironment child_environment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("LANG", "en_US.UTF-8");
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    return environment;
}

// Runs one child mode, forwarding its figures; a child past the time limit is
// killed and `names` are printed with the limit as their figures. Returns the
// peak memory the child reported, 0 when it reported none.
double run_child(const QString &program, const QString &mode, const QString &database, int notes,
                 const QStringList &names)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(child_environment(home));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {QStringLiteral("--child"), mode, database, QString::number(notes)});
    double rss = 0;
    QByteArray pending;
    const auto forward = [&] {
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("rss "))
                rss = std::max(rss, line.mid(4).toDouble());
            else
                std::printf("%s\n", line.constData());
        }
        std::fflush(stdout);
    };
    QElapsedTimer limit;
    limit.start();
    while (process.state() != QProcess::NotRunning && limit.elapsed() < CHILD_LIMIT_MS) {
        process.waitForReadyRead(100);
        forward();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        forward();
        std::printf("timeout %s %d: killed after %d ms; the figures below are lower bounds\n",
                    qPrintable(mode), notes, CHILD_LIMIT_MS);
        for (const QString &name : names)
            std::printf("figure %s %d p50=%d p95=%d\n", qPrintable(name), notes, CHILD_LIMIT_MS,
                        CHILD_LIMIT_MS);
        std::fflush(stdout);
    }
    process.waitForFinished();
    forward();
    return rss;
}

Samples measure_startup(const QString &program, const QString &database, int notes, int runs)
{
    Samples samples;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        QProcess process;
        process.setProcessEnvironment(child_environment(home));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer start;
        start.start();
        process.start(program, {QStringLiteral("--child"), QStringLiteral("startup"), database,
                                QString::number(notes)});
        QByteArray output;
        while (!output.contains("shown\n") && process.state() != QProcess::NotRunning &&
               start.elapsed() < CHILD_LIMIT_MS) {
            process.waitForReadyRead(5);
            output += process.readAllStandardOutput();
        }
        samples.add(elapsed_ms(start));
        process.waitForFinished(CHILD_LIMIT_MS);
    }
    return samples;
}

// The cached library of `notes` notes, generated when missing.
QString cached_library(int notes)
{
    const QString cached = library_path(notes);
    if (!QFileInfo::exists(cached)) {
        QElapsedTimer generation;
        generation.start();
        const QString partial = cached + QStringLiteral(".partial");
        generate_library(partial, notes);
        QFile::remove(cached);
        if (!QFile::rename(partial, cached))
            qFatal("cannot store the generated library at %s", qPrintable(cached));
        std::printf("# %d notes generated in %.1f s into %s\n", notes,
                    double(generation.elapsed()) / 1000.0, qPrintable(cached));
    }
    return cached;
}

int parent(const QString &program, const QList<int> &sizes)
{
    for (const int notes : sizes) {
        const QString cached = cached_library(notes);
        // Each run works on a copy: saving changes the library.
        QTemporaryDir work;
        const QString database = work.filePath(QStringLiteral("notes.db"));
        if (!QFile::copy(cached, database))
            qFatal("cannot copy the library");
        {
            // Opened once first: a store brings an older file's schema up to
            // date when it opens, once, and start-up is measured after that.
            NoteRepository store(database);
        }
        std::fflush(stdout);

        print_figure("startup", notes, measure_startup(program, database, notes, 5));
        // Peak memory: the largest of the ordinary session's processes.
        double rss = 0;
        rss = std::max(rss, run_child(program, QStringLiteral("typing"), database, notes,
                                      {"keystroke_hidden_preview", "keystroke_visible_preview"}));
        rss = std::max(
            rss, run_child(program, QStringLiteral("autosave"), database, notes, {"autosave"}));
        rss = std::max(rss, run_child(program, QStringLiteral("search"), database, notes,
                                      {"search_common", "search_rare"}));
        rss = std::max(rss,
                       run_child(program, QStringLiteral("open"), database, notes, {"open_note"}));
        std::printf("figure peak_rss %d mb=%.0f\n", notes, rss);
        run_child(program, QStringLiteral("large"), database, notes, {"keystroke_large_note"});
        run_child(program, QStringLiteral("logs"), database, notes, {"preview_large_visible"});
        run_child(program, QStringLiteral("huge"), database, notes, {"open_huge_note"});
    }
    return 0;
}

int child(int argc, char **argv)
{
    QApplication app(argc, argv);
    configure_application(app);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString database = QString::fromLocal8Bit(argv[3]);
    const int notes = QString::fromLocal8Bit(argv[4]).toInt();
    const Specials specials = [&] {
        // Read before the clock starts only for the modes that are not start-up.
        if (mode == QLatin1String("startup"))
            return Specials{1, 0, 0, 0};
        return read_specials(database);
    }();
    if (mode == QLatin1String("startup"))
        return child_startup(database, specials);
    for (const char *part : {"typing", "autosave", "search", "open"})
        if (mode == QLatin1String(part))
            return child_session(mode, database, notes, specials);
    if (mode == QLatin1String("large"))
        return child_large(database, notes, specials);
    if (mode == QLatin1String("logs"))
        return child_logs(database, notes, specials);
    if (mode == QLatin1String("huge"))
        return child_huge(database, notes, specials);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--generate") == 0) {
        cached_library(QString::fromLocal8Bit(argv[2]).toInt());
        return 0;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    return parent(QCoreApplication::applicationFilePath(), sizes);
}
