// Large notes in the real window, offscreen, preview hidden, spell checking
// on: start-up with the note of 50 MB last open, until its body is all in,
// and the longest GUI-thread stall meanwhile; one key into the body of a
// 330 KB note of log lines; selecting the note of 50 MB until its body is
// shown, and the longest GUI-thread stall in the seconds after (layout, spell
// check); one key into that body.
//
// Run without arguments; `--huge-mb N` changes the size of the huge note,
// `--no-spellcheck` turns spell checking off.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "store/database.h"
#include "support/benchhome.h"
#include "support/loglines.h"
#include "support/stallprobe.h"

#include "support/figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void set_body(NoteRepository &store, qint64 id, const QString &body)
{
    // Written directly: a revision of a huge body would only slow the set-up.
    const QByteArray bytes = body.toUtf8();
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(store.connection(), "UPDATE notes SET body = ? WHERE id = ?", -1, &update,
                       nullptr);
    sqlite3_bind_text(update, 1, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    sqlite3_bind_int64(update, 2, id);
    sqlite3_step(update);
    sqlite3_finalize(update);
}

// The store holds three notes.
constexpr int NOTES = 3;

void select(MainWindow &window, qint64 id)
{
    for (int row = 0; row < window.note_list()->count(); ++row) {
        if (window.note_list()->note_id(row) == id)
            window.note_list()->setCurrentRow(row);
    }
}

// Keys typed into the body at 60 ms intervals, each key's handling and the
// events it leaves timed together; the stall probe sees timers run between.
std::vector<double> type_keys(MainWindow &window, int keys)
{
    std::vector<double> samples;
    for (int i = 0; i < keys; ++i) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(window.body_edit(), char('a' + i % 26));
        QCoreApplication::processEvents();
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
        QTest::qWait(60);
    }
    return samples;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    configure_memory();
    QApplication app(argc, argv);
    int huge_mb = 50;
    bool spellcheck = true;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--huge-mb") == 0 && i + 1 < argc)
            huge_mb = QByteArray(argv[i + 1]).toInt();
        // Tells Qt's own editor costs from the spell check's.
        if (qstrcmp(argv[i], "--no-spellcheck") == 0)
            spellcheck = false;
    }
    QTemporaryDir home;
    use_bench_home(app, home);

    const QString db_path = home.filePath("notes.db");
    qint64 small, large, huge;
    {
        NoteRepository store(db_path);
        small = store.create("Small").id();
        store.update(small, "Small", "", "A short note.");
        large = store.create("Log").id();
        set_body(store, large, test_support::log_lines(330 * 1024));
        huge = store.create("Huge").id();
        set_body(store, huge, test_support::log_lines(qsizetype(huge_mb) * 1024 * 1024));
    }
    if (!spellcheck)
        QSettings().setValue("editor/spellcheck_language", QString());

    // Start-up with the huge note last open: the window up, then how long
    // the GUI thread held still at a stretch until the body was all in.
    QSettings().setValue("notes/last_active_id", huge);
    {
        QElapsedTimer start;
        start.start();
        MainWindow first(std::make_unique<NoteRepository>(db_path));
        first.resize(1200, 800);
        first.show();
        if (!QTest::qWaitForWindowExposed(&first))
            return 1;
        const qint64 window_ms = start.elapsed();
        StallProbe probe;
        probe.start();
        while (first.loading())
            QCoreApplication::processEvents();
        bench::print_fields("start_with_huge_note", NOTES,
                            {{"window_ms", double(window_ms)},
                             {"whole_ms", double(start.elapsed())},
                             {"stall_ms", double(probe.longest())}});
        first.close();
    }

    QSettings().setValue("notes/last_active_id", small);
    MainWindow window(std::make_unique<NoteRepository>(db_path));
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.activateWindow();
    StallProbe probe;

    // 330 KB: keys in the middle of the body.
    select(window, large);
    QTest::qWait(1500);
    window.body_edit()->setFocus();
    QTextCursor middle(window.body_edit()->document());
    middle.setPosition(window.body_edit()->document()->characterCount() / 2);
    window.body_edit()->setTextCursor(middle);
    window.body_edit()->ensureCursorVisible();
    QTest::qWait(600);
    probe.start();
    bench::print_figure("keystroke_large_note", NOTES, type_keys(window, 60));
    QTest::qWait(1200);
    bench::print_fields("keystroke_large_note_stall", NOTES,
                        {{"stall_ms", double(probe.longest())}});
    window.save_current();

    // 50 MB: selecting it until the body is all in, then what follows.
    select(window, small);
    QTest::qWait(600);
    QElapsedTimer open;
    open.start();
    probe.start();
    select(window, huge);
    while (window.loading())
        QCoreApplication::processEvents();
    const qint64 open_ms = open.elapsed();
    QTest::qWait(3000);
    bench::print_fields("open_huge_note", NOTES,
                        {{"ms", double(open_ms)},
                         {"body_chars", double(window.body_edit()->document()->characterCount())},
                         {"open_stall_ms", double(probe.longest())}});

    // Keys at the top of the huge body, then at its end.
    window.body_edit()->setFocus();
    probe.start();
    bench::print_figure("keystroke_huge_note_top", NOTES, type_keys(window, 20));
    window.body_edit()->moveCursor(QTextCursor::End);
    window.body_edit()->ensureCursorVisible();
    QTest::qWait(1000);
    bench::print_figure("keystroke_huge_note_end", NOTES, type_keys(window, 20));
    QTest::qWait(1000);
    const QByteArray status = "status=" + window.status()->text().toUtf8();
    bench::print_fields("keystroke_huge_note_stall", NOTES, {{"stall_ms", double(probe.longest())}},
                        status.constData());
    window.save_timer()->stop();
    return 0;
}
