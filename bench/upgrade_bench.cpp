// The first start of a library made by the previous version: its full-text
// table is of the older form (no prefix index), its list indexes exist. The
// library has 1 000 000 notes of ~2 KB (random words; one word in ~30% of the
// notes, another in ten) and is generated once into /tmp, keyed by the
// generator's version; every run starts the program on a fresh copy.
//   upgrade_window_shown   process start to the window shown and its event
//                          loop turning (wall time, five runs unless told).
//   upgrade_window_usable  process start to the window shown, its event loop
//                          turning and a key typed into the search field
//                          landing there (wall time, the same five runs).
//   upgrade_first_search   that key ("q", a first letter every note's words
//                          start with) to its list shown, searched on the old
//                          index (the same runs). The run then searches for
//                          the rare word and checks that the ten notes are
//                          found while the new index is still made.
//   upgrade_longest_stall  the longest the window's event loop went without
//                          turning from that key to its list shown (ms).
//   upgrade_background     once, after the last run: the program left running
//                          until the new index is in place (seconds from the
//                          window's first key), and the search for the rare
//                          word then.
// With `--lists`, the copies also lack the list indexes, as a library of an
// even older version: the same figures under names ending in "_no_lists", and
//   upgrade_save_no_lists  a save of the open note while the list indexes
//                          are made (ms the window is held by it).
//   upgrade_listed_no_lists  seconds from the key to the list shown again.
// Arguments: [--lists] [--no-wait] [--runs N] (5 when not given) and a note
// count (1 000 000 when none);
// `--generate N` only makes the cached library.

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/notelistmodel.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "presentation/resources.h"
#include "store/database.h"
#include "support/cachedlibrary.h"
#include "support/figures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using bench::elapsed_ms;

// Bump when the generated library changes, so old cached files are not reused.
constexpr int GENERATOR_VERSION = 1;
constexpr quint32 SEED = 2718;
constexpr int CHILD_LIMIT_MS = 120000;
// The whole background build at a million notes takes tens of minutes.
constexpr int WAIT_LIMIT_MS = 3600000;
const char *const COMMON_WORD = "zorbatek";
const char *const RARE_WORD = "quillowisp";
constexpr int RARE_NOTES = 10;

QString library_path(int notes)
{
    return QStringLiteral("/tmp/scrivelark-upgrade-bench-v%1-seed%2-%3.db")
        .arg(GENERATOR_VERSION)
        .arg(SEED)
        .arg(notes);
}

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("%s: %s", what, sqlite3_errmsg(db));
}

void run(sqlite3 *db, const QByteArray &sql)
{
    check(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), sql.constData());
}

std::vector<QByteArray> vocabulary()
{
    const char *syllables[] = {"ka",  "lo", "mi",  "ne",  "ru",  "sa",  "to",  "vi",
                               "da",  "pe", "gor", "lin", "mar", "ket", "ben", "sol",
                               "tra", "fi", "bel", "on",  "qu",  "zen", "ha",  "wy"};
    std::vector<QByteArray> words;
    for (const char *a : syllables)
        for (const char *b : syllables) {
            words.push_back(QByteArray(a) + b);
            for (const char *c : {"ra", "den", "lo", "te", "mis"})
                words.push_back(QByteArray(a) + b + c);
        }
    return words;
}

// A library as the previous version left it: made by the store, then its
// full-text table put back in the older form and every note added in bulk
// (triggers and indexes dropped meanwhile and made again from their own text).
void generate_library(const QString &path, int notes)
{
    QFile::remove(path);
    {
        NoteRepository store(path);
    }
    sqlite3 *db = nullptr;
    check(db, sqlite3_open(QFile::encodeName(path).constData(), &db), "open");
    run(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; PRAGMA cache_size=-524288");
    QList<QByteArray> remade;
    {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT type, name, sql FROM sqlite_master WHERE "
                           "(type = 'trigger' OR (type = 'index' AND tbl_name = 'notes')) AND "
                           "sql IS NOT NULL",
                           -1, &select, nullptr);
        QList<QByteArray> drops;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const QByteArray type = reinterpret_cast<const char *>(sqlite3_column_text(select, 0));
            const QByteArray name = reinterpret_cast<const char *>(sqlite3_column_text(select, 1));
            remade << reinterpret_cast<const char *>(sqlite3_column_text(select, 2));
            drops << "DROP " + type.toUpper() + " \"" + name + "\"";
        }
        sqlite3_finalize(select);
        for (const QByteArray &drop : drops)
            run(db, drop);
    }
    run(db, "DROP TABLE notes_fts; CREATE VIRTUAL TABLE notes_fts USING fts5(\n"
            "title, tags, body, content='notes', content_rowid='id'\n)");
    run(db, "BEGIN");
    sqlite3_stmt *insert = nullptr;
    check(db,
          sqlite3_prepare_v2(db,
                             "INSERT INTO notes (id, title, tags, body, created_at, updated_at, "
                             "pinned, archived) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          "prepare");
    std::mt19937 random(SEED);
    const std::vector<QByteArray> words = vocabulary();
    const auto word = [&] { return words[random() % words.size()]; };
    std::vector<int> rare;
    while (int(rare.size()) < RARE_NOTES) {
        const int i = int(random() % quint32(notes));
        if (std::find(rare.begin(), rare.end(), i) == rare.end())
            rare.push_back(i);
    }
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    QByteArray title, tags, body;
    for (int i = 0; i < notes; ++i) {
        title = word() + ' ' + word() + ' ' + word();
        title[0] = char(title[0] - 'a' + 'A');
        tags = words[random() % 8] + ", " + words[8 + random() % 8];
        body = "# " + title + "\n\n";
        const bool common = random() % 10 < 3;
        while (body.size() < 2000) {
            for (int w = 0; w < 40; ++w)
                body += word() + ' ';
            body += ".\n\n";
        }
        if (common)
            body += COMMON_WORD;
        if (std::find(rare.begin(), rare.end(), i) != rare.end())
            body += QByteArray(" ") + RARE_WORD;
        const QDateTime updated = start.addSecs(qint64(random() % (400 * 86400)));
        const QByteArray created = NoteRepository::_time_stamp(updated.addDays(-3)).toUtf8();
        const QByteArray stamp = NoteRepository::_time_stamp(updated).toUtf8();
        sqlite3_bind_int64(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, title.constData(), int(title.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, tags.constData(), int(tags.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, body.constData(), int(body.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, created.constData(), int(created.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 7, i % 97 == 0 ? 1 : 0);
        sqlite3_bind_int(insert, 8, i != 0 && i % 50 == 0 ? 1 : 0);
        check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    run(db, "COMMIT");
    run(db, "INSERT INTO notes_fts(notes_fts) VALUES ('rebuild')");
    for (const QByteArray &sql : remade)
        run(db, sql);
    run(db, "PRAGMA journal_mode=WAL");
    sqlite3_close(db);
}

QString cached_library(int notes)
{
    return bench::cached_library(
        library_path(notes), qPrintable(QString::number(notes) + " notes of the previous version"),
        [notes](const QString &partial) { generate_library(partial, notes); });
}

// ---------------------------------------------------------------- child

MainWindow *shown_window()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<MainWindow *>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

int list_rows(const MainWindow &window)
{
    return window.note_list()->model()->rowCount();
}

// The program's own start; once the window is shown and its loop turns, a
// key goes into the search field, and the figure is taken when it is there.
// With `wait`, the program is then left running until the new index is in place.
int child(int argc, char **argv, bool wait)
{
    resources::register_resources();
    QApplication app(argc, argv);
    QTimer poll;
    bool shown = false, typed = false;
    QElapsedTimer upgrade;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        MainWindow *window = shown_window();
        if (!window)
            return;
        if (!shown) {
            shown = true;
            std::printf("shown\n");
            std::fflush(stdout);
        }
        if (!typed) {
            window->search()->setFocus();
            QTest::keyClick(window->search(), 'q');
            if (window->search()->text() != QLatin1String("q"))
                return;
            typed = true;
            std::printf("usable\n");
            std::fflush(stdout);
            // Not asked again while the waits below turn the event loop.
            poll.stop();
            auto *model = qobject_cast<NoteListModel *>(window->note_list()->model());
            QElapsedTimer first;
            first.start();
            // The longest the event loop went without turning while waiting.
            double stall = 0;
            QElapsedTimer turn;
            turn.start();
            const auto wait_a_turn = [&] {
                QTest::qWait(5);
                stall = std::max(stall, elapsed_ms(turn) - 5);
                turn.restart();
            };
            if (model && model->held()) {
                // A save while the list indexes are made.
                window->body_edit()->setFocus();
                QTest::keyClick(window->body_edit(), Qt::Key_End, Qt::ControlModifier);
                QTest::keyClicks(window->body_edit(), " saved while the list is prepared");
                QElapsedTimer save;
                save.start();
                const bool saved = window->save_current(true);
                std::printf("save %.1f %d\n", elapsed_ms(save), saved ? 1 : 0);
                turn.restart();
                while (model->held() && first.elapsed() < CHILD_LIMIT_MS)
                    wait_a_turn();
            }
            while (model && (model->searching_in_background() || list_rows(*window) == 0) &&
                   first.elapsed() < CHILD_LIMIT_MS)
                wait_a_turn();
            std::printf("searched %.1f rows=%d\n", elapsed_ms(first), list_rows(*window));
            std::printf("stall %.1f\n", stall);
            std::fflush(stdout);
            window->search()->setText(QString::fromLatin1(RARE_WORD));
            QElapsedTimer search;
            search.start();
            // The list follows the field after its own short delay.
            while (list_rows(*window) != RARE_NOTES && search.elapsed() < 10000)
                QTest::qWait(5);
            std::printf("found %d during_upgrade=%d in %.0f ms\n", list_rows(*window),
                        window->repository().full_text_index_ready() ? 0 : 1, elapsed_ms(search));
            std::fflush(stdout);
            upgrade.start();
            if (!wait)
                window->close();
            else
                poll.start(1);
            return;
        }
        if (window->repository().full_text_index_ready()) {
            poll.stop();
            std::printf("upgraded %.1f\n", double(upgrade.elapsed()) / 1000.0);
            std::fflush(stdout);
            window->search()->setText(QString::fromLatin1(COMMON_WORD));
            window->search()->setText(QString::fromLatin1(RARE_WORD));
            QTest::qWait(1000);
            std::printf("found %d after\n", list_rows(*window));
            std::fflush(stdout);
            window->close();
        }
    });
    poll.start(1);
    return start_application(app, false);
}

// ---------------------------------------------------------------- parent

struct ChildRun {
    double shown_at = -1;
    double usable_at = -1;
    // From the first key to its list shown, and the save made meanwhile.
    double searched_ms = -1;
    double save_ms = -1;
    // The longest the window went without answering meanwhile.
    double stall_ms = -1;
    // Seconds from the figure's key to the new index in place; -1 when not reached.
    double upgraded_s = -1;
};

ChildRun run_child(const QString &program, const QString &library, bool wait, bool no_lists)
{
    QTemporaryDir home(QStringLiteral("/tmp/scrivelark-upgrade-bench-XXXXXX"));
    const QString folder = home.filePath(QStringLiteral("data/Scrivelark/Scrivelark"));
    QDir().mkpath(folder);
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString copy = folder + QStringLiteral("/scrivelark.db");
    if (!QFile::copy(library, copy))
        qFatal("cannot copy the library");
    // On the disk before the clock starts: a user's library is not being
    // written out by a copy while the program starts, and the program's
    // first commit would wait for gigabytes of it.
    {
        QFile written(copy);
        if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
            qFatal("cannot write the copy out");
    }
    if (no_lists) {
        sqlite3 *db = nullptr;
        check(db, sqlite3_open(QFile::encodeName(copy).constData(), &db), "open the copy");
        run(db, "DROP INDEX notes_list_modified; DROP INDEX notes_list_newest");
        run(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(db);
        QFile written(copy);
        if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
            qFatal("cannot write the copy out");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    environment.insert("LANG", "en_US.UTF-8");
    environment.insert("TZ", "UTC");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ChildRun result;
    QElapsedTimer clock;
    clock.start();
    process.start(program, {wait ? QStringLiteral("--wait") : QStringLiteral("--child")});
    QByteArray pending;
    const int limit_ms = wait ? WAIT_LIMIT_MS : CHILD_LIMIT_MS;
    while (process.state() != QProcess::NotRunning && clock.elapsed() < limit_ms) {
        process.waitForReadyRead(2);
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "shown")
                result.shown_at = elapsed_ms(clock);
            else if (line == "usable")
                result.usable_at = elapsed_ms(clock);
            else if (line.startsWith("upgraded "))
                result.upgraded_s = line.mid(9).toDouble();
            else if (line.startsWith("searched "))
                result.searched_ms = line.mid(9).split(' ').value(0).toDouble();
            else if (line.startsWith("stall "))
                result.stall_ms = line.mid(6).toDouble();
            else if (line.startsWith("save "))
                result.save_ms = line.mid(5).split(' ').value(0).toDouble();
            if (line != "usable" && line != "shown")
                std::printf("# %s\n", line.constData());
            std::fflush(stdout);
        }
    }
    if (process.state() != QProcess::NotRunning) {
        std::printf("timeout: killed after %d ms\n", limit_ms);
        process.kill();
    }
    process.waitForFinished();
    return result;
}

int parent(const QString &program, int notes, bool no_lists, bool wait, int runs)
{
    const QString library = cached_library(notes);
    const QByteArray suffix = no_lists ? "_no_lists" : "";
    std::vector<double> shown, usable, searched, saves, stalls;
    for (int i = 0; i < runs; ++i) {
        const ChildRun run = run_child(program, library, false, no_lists);
        shown.push_back(run.shown_at < 0 ? double(CHILD_LIMIT_MS) : run.shown_at);
        usable.push_back(run.usable_at < 0 ? double(CHILD_LIMIT_MS) : run.usable_at);
        searched.push_back(run.searched_ms < 0 ? double(CHILD_LIMIT_MS) : run.searched_ms);
        stalls.push_back(run.stall_ms < 0 ? double(CHILD_LIMIT_MS) : run.stall_ms);
        if (no_lists)
            saves.push_back(run.save_ms < 0 ? double(CHILD_LIMIT_MS) : run.save_ms);
    }
    bench::print_figure(("upgrade_window_shown" + suffix).constData(), notes, shown);
    bench::print_figure(("upgrade_window_usable" + suffix).constData(), notes, usable, "goal=1000");
    if (no_lists) {
        bench::print_figure("upgrade_save_no_lists", notes, saves);
        bench::print_figure("upgrade_listed_no_lists", notes, searched);
    } else {
        bench::print_figure("upgrade_first_search", notes, searched);
    }
    bench::print_figure(("upgrade_longest_stall" + suffix).constData(), notes, stalls);
    if (!wait)
        return 0;
    const ChildRun waited = run_child(program, library, true, no_lists);
    if (waited.upgraded_s >= 0)
        bench::print_fields(("upgrade_background" + suffix).constData(), notes,
                            {{"seconds", waited.upgraded_s}});
    else
        std::printf("upgrade_background %d: not done within %d s\n", notes, WAIT_LIMIT_MS / 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, false);
    if (argc == 2 && qstrcmp(argv[1], "--wait") == 0)
        return child(argc, argv, true);
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--generate") == 0) {
        cached_library(QString::fromLocal8Bit(argv[2]).toInt());
        return 0;
    }
    int notes = 1000000;
    bool no_lists = false, wait = true;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (qstrcmp(argv[i], "--lists") == 0)
            no_lists = true;
        else if (qstrcmp(argv[i], "--no-wait") == 0)
            wait = false;
        else
            notes = QString::fromLocal8Bit(argv[i]).toInt();
    }
    return parent(QCoreApplication::applicationFilePath(), notes, no_lists, wait, runs);
}
