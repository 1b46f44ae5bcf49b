// Main window figures on generated stores of 10 000 and 100 000 notes,
// offscreen: process start to window shown with the start-up note loaded, one
// search keystroke to list rebuilt, autosave fired to list refreshed, and
// the peak memory of the window's process.
//
// Run without arguments (--generate <file> <notes> only writes a store). Each store size runs in a
// child process of this program so that start-up and peak memory are those of a fresh process.

#include "app/application.h"
#include "app/mainwindow.h"
#include "editing/editor.h"
#include "store/database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A vocabulary of a few thousand made-up words, so that a search narrows the
// list as it would in real notes.
QStringList make_vocabulary()
{
    const QStringList syllables = {"ka",  "lo", "mi",  "ne",  "ru",  "sa",  "to",  "vi",
                                   "da",  "pe", "gor", "lin", "mar", "ket", "ben", "sol",
                                   "tra", "fi", "bel", "on",  "qu",  "zen", "ha",  "wy"};
    QStringList words;
    for (const QString &a : syllables) {
        for (const QString &b : syllables) {
            words << a + b;
            for (const QString &c :
                 {QString("ra"), QString("den"), QString("lo"), QString("te"), QString("mis")})
                words << a + b + c;
        }
    }
    return words;
}

const QStringList WORDS = make_vocabulary();

QString words(QRandomGenerator &random, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << WORDS[random.bounded(WORDS.size())];
    return out.join(' ');
}

// Fills a new store through its own schema, in one transaction.
void generate_store(const QString &path, int notes)
{
    NoteRepository store(path);
    sqlite3 *db = store.connection();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO notes (title, tags, body, created_at, updated_at, pinned, "
                       "archived) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    QRandomGenerator random(42);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    for (int i = 0; i < notes; ++i) {
        const QByteArray title = words(random, 3).toUtf8();
        const QByteArray tags =
            (WORDS[random.bounded(8)] + ", " + WORDS[8 + random.bounded(8)]).toUtf8();
        QString body = "# " + words(random, 4) + "\n\n";
        const int paragraphs = 1 + random.bounded(4);
        for (int p = 0; p < paragraphs; ++p)
            body += words(random, 20 + random.bounded(40)) + ".\n\n";
        const QByteArray body_utf8 = body.toUtf8();
        const QByteArray stamp =
            NoteRepository::_time_stamp(start.addSecs(qint64(i) * 300)).toUtf8();
        sqlite3_bind_text(insert, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, tags.constData(), int(tags.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, body_utf8.constData(), int(body_utf8.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, stamp.constData(), int(stamp.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, stamp.constData(), int(stamp.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, i % 97 == 0 ? 1 : 0);
        sqlite3_bind_int(insert, 7, i % 50 == 0 ? 1 : 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    store.close();
}

struct Figures {
    double mean = 0;
    double worst = 0;
};

template <typename Step> Figures measure(int repeats, Step &&step)
{
    Figures figures;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        step(i);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        figures.mean += ms / repeats;
        figures.worst = std::max(figures.worst, ms);
    }
    return figures;
}

// The window's process: starts as the program does, reports when the window
// is shown, then measures typing and saving.
int child(int argc, char **argv, const QString &database)
{
    QApplication app(argc, argv);
    configure_application(app);
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(database));
    window->show();
    QCoreApplication::processEvents();
    std::printf("shown\n");
    std::fflush(stdout);

    QTextStream out(stdout);
    const QString word = "marketra";
    const Figures typing = measure(int(word.size()), [&](int i) {
        window->search->setText(word.left(i + 1));
        QCoreApplication::processEvents();
    });
    const int matches = window->note_list->count();
    const Figures clearing = measure(1, [&](int) {
        window->search->clear();
        QCoreApplication::processEvents();
    });
    const int listed = window->note_list->count();
    // The store's share: the same queries without the window.
    const Figures query_typing = measure(int(word.size()), [&](int i) {
        window->repository->list(word.left(i + 1), "all", "modified", false);
    });
    const Figures query_all =
        measure(1, [&](int) { window->repository->list(QString(), "all", "modified", false); });
    const Figures all_tags = measure(3, [&](int) { window->repository->tags(); });

    const Figures saving = measure(5, [&](int i) {
        window->body_edit->insertPlainText(QString::number(i));
        window->save_current();
        QCoreApplication::processEvents();
    });
    window->search->setText(WORDS[7]);
    const Figures saving_filtered = measure(5, [&](int i) {
        window->body_edit->insertPlainText(QString::number(i));
        window->save_current();
        QCoreApplication::processEvents();
    });

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out << QString(
               "  keystroke to list rebuilt (\"%1\" typed, %2 matches): mean %3 ms, worst %4 ms\n")
               .arg(word)
               .arg(matches)
               .arg(typing.mean, 0, 'f', 1)
               .arg(typing.worst, 0, 'f', 1);
    out << QString("    of which the store's list query: mean %1 ms\n")
               .arg(query_typing.mean, 0, 'f', 1);
    out << QString("  clearing the search (%1 notes listed): %2 ms\n")
               .arg(listed)
               .arg(clearing.worst, 0, 'f', 1);
    out << QString("    of which the store's list query: %1 ms\n").arg(query_all.mean, 0, 'f', 1);
    out << QString("  autosave to list refreshed, whole list: mean %1 ms, worst %2 ms\n")
               .arg(saving.mean, 0, 'f', 1)
               .arg(saving.worst, 0, 'f', 1);
    out << QString("  autosave to list refreshed, while searching: mean %1 ms, worst %2 ms\n")
               .arg(saving_filtered.mean, 0, 'f', 1)
               .arg(saving_filtered.worst, 0, 'f', 1);
    out << QString("    each save also reads every tag name from the store: %1 ms\n")
               .arg(all_tags.mean, 0, 'f', 1);
    out << QString("  peak memory: %1 MB\n").arg(double(usage.ru_maxrss) / 1024.0, 0, 'f', 0);
    out.flush();
    window.reset();
    return 0;
}

int parent(const QString &program)
{
    for (const int notes : {10000, 100000}) {
        QTemporaryDir home;
        const QString database = home.filePath("notes.db");
        QElapsedTimer generation;
        generation.start();
        generate_store(database, notes);
        std::printf("== %d notes (store generated in %.1f s)\n", notes,
                    double(generation.elapsed()) / 1000.0);
        std::fflush(stdout);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer start;
        start.start();
        process.start(program, {"--child", database});
        QByteArray output;
        while (!output.contains("shown\n") && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        const qint64 shown = start.elapsed();
        std::printf("  process start to window shown with its note loaded: %lld ms\n",
                    static_cast<long long>(shown));
        std::fflush(stdout);
        process.waitForFinished(600000);
        output += process.readAllStandardOutput();
        const QByteArray rest = output.mid(output.indexOf("shown\n") + 6);
        std::fwrite(rest.constData(), 1, size_t(rest.size()), stdout);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, QString::fromLocal8Bit(argv[2]));
    // For profiling the child by hand: window_bench --generate <file> <notes>
    if (argc == 4 && qstrcmp(argv[1], "--generate") == 0) {
        generate_store(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
        return 0;
    }
    QCoreApplication app(argc, argv);
    return parent(QCoreApplication::applicationFilePath());
}
