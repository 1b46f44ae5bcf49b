// A note with very many tags, in the real window, offscreen: parsing the tag
// text, the tag editor taking it and a tag added to it, the window starting
// on that note and a save of it, then opening the note from another one and
// saving it after a keystroke, a few times each. Figures end when the window
// is idle again.
//
//     tags_bench [--counts 20000,100000,1000000]

#include "app/mainwindow.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "store/database.h"
#include "store/tags.h"
#include "support/benchhome.h"
#include "support/figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::elapsed_ms;

// Samples of each repeated figure.
constexpr int ROUNDS = 3;

// Runs the event loop until nothing is left to do now (timers excluded).
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QString tag_text(int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("tag%1").arg(i);
    return names.join(QStringLiteral(", "));
}

void measure(int count, const QTemporaryDir &home)
{
    const QString tags = tag_text(count);

    QElapsedTimer timer;
    timer.start();
    const QStringList names = parse_tags(tags);
    const double parse_ms = elapsed_ms(timer);

    double set_ms = 0, add_ms = 0;
    {
        TagEditor editor;
        editor.resize(1000, 40);
        editor.show();
        settle();
        timer.restart();
        editor.setText(tags);
        settle();
        set_ms = elapsed_ms(timer);
        timer.restart();
        editor.add_tag(QStringLiteral("one-more"));
        settle();
        add_ms = elapsed_ms(timer);
    }

    const QString db_path = home.filePath(QStringLiteral("tags-%1.db").arg(count));
    qint64 id = 0, other_id = 0;
    {
        NoteRepository store(db_path);
        id = store.create(QStringLiteral("Tagged")).id();
        store.update(id, QStringLiteral("Tagged"), tags, QStringLiteral("A body of some words."));
        other_id = store.create(QStringLiteral("Other")).id();
    }
    QSettings().setValue(QStringLiteral("notes/last_active_id"), id);
    timer.restart();
    MainWindow window(std::make_unique<NoteRepository>(db_path));
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::printf("window not exposed\n");
    settle();
    const double start_ms = elapsed_ms(timer);

    window.body_edit()->setFocus();
    QTest::keyClick(window.body_edit(), Qt::Key_X);
    timer.restart();
    window.save_current();
    settle();
    const double save_ms = elapsed_ms(timer);

    // Opening the note from another one, and saving it after a keystroke in
    // its body, as the user does them again and again.
    std::vector<double> open_samples, save_samples;
    for (int round = 0; round < ROUNDS; ++round) {
        window.load_note(other_id);
        settle();
        timer.restart();
        window.load_note(id);
        settle();
        open_samples.push_back(elapsed_ms(timer));

        window.body_edit()->setFocus();
        QTest::keyClick(window.body_edit(), Qt::Key_Y);
        timer.restart();
        window.save_current();
        settle();
        save_samples.push_back(elapsed_ms(timer));
    }

    bench::print_fields("tags", count,
                        {{"names", double(names.size())},
                         {"parse_ms", parse_ms},
                         {"editor_set_ms", set_ms},
                         {"editor_add_ms", add_ms},
                         {"window_start_ms", start_ms},
                         {"save_ms", save_ms}});
    bench::print_figure("tags_open_note", count, open_samples);
    bench::print_figure("tags_save", count, save_samples);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> counts{20'000, 100'000, 1'000'000};
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--counts") == 0) {
            counts.clear();
            for (const QByteArray &count : QByteArray(argv[i + 1]).split(','))
                counts << count.toInt();
        }
    }
    QTemporaryDir home;
    use_bench_home(app, home);
    // Spell checking is not what is measured here.
    QSettings().setValue(QStringLiteral("editor/spellcheck_language"), QString());
    for (const int count : counts)
        measure(count, home);
    return 0;
}
