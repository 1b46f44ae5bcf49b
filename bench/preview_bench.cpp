// Preview figures in the real window, offscreen, on a generated store of
// 10 000 notes (~2 KB bodies, 5% of them with links): one key into the
// focused widget with the preview hidden and shown, the longest GUI-thread
// stall while typing with the preview shown on a 256 KB note of log lines,
// and selecting a note with a 50 MB body with the preview hidden.
//
// Run without arguments; `--notes N` changes the store size.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "app/previewrenderer.h"
#include "editing/editor.h"
#include "store/database.h"
#include "support/benchhome.h"
#include "support/loglines.h"
#include "support/stallprobe.h"

#include "support/figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString title_of(int i)
{
    return QStringLiteral("Note title %1").arg(i);
}

QString filler(int i, int length)
{
    QString text;
    while (text.size() < length)
        text +=
            QStringLiteral("word%1 lorem ipsum dolor sit amet ").arg((i * 7 + text.size()) % 997);
    return text;
}

void insert_notes(NoteRepository &store, int notes)
{
    sqlite3 *db = store.connection();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO notes (title, tags, body, created_at, updated_at) "
                       "VALUES (?, '', ?, ?, ?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < notes; ++i) {
        QString body = "# " + title_of(i) + "\n\n" + filler(i, 1000) + "\n\n" + filler(i + 1, 1000);
        if (i % 20 == 0) {
            for (int l = 0; l < 10; ++l)
                body += QStringLiteral("\n- see [[%1]]").arg(title_of((i * 31 + l * 17) % notes));
        }
        const QByteArray title = title_of(i).toUtf8();
        const QByteArray text = body.toUtf8();
        const QByteArray stamp = QStringLiteral("2026-01-01T00:00:%1+00:00")
                                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                                     .toUtf8();
        sqlite3_bind_text(insert, 1, title.constData(), int(title.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, stamp.constData(), int(stamp.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, stamp.constData(), int(stamp.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// One key into `widget`; the time the GUI thread spent handling it.
double key_ms(QWidget *widget, char key)
{
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(widget, key);
    return double(clock.nsecsElapsed()) / 1e6;
}

void wait_until_rendered(MainWindow &window)
{
    if (!QTest::qWaitFor([&] { return !window.preview_renderer()->busy(); }, 60000))
        std::fprintf(stderr, "rendering did not finish\n");
}

void select(MainWindow &window, qint64 id)
{
    for (int row = 0; row < window.note_list()->count(); ++row) {
        if (window.note_list()->note_id(row) == id)
            window.note_list()->setCurrentRow(row);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer run;
    run.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int notes = 10000;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--notes") == 0 && i + 1 < argc)
            notes = QByteArray(argv[i + 1]).toInt();
    }
    QTemporaryDir home;
    use_bench_home(app, home);

    const QString db_path = home.filePath("notes.db");
    qint64 linked, large, huge;
    {
        NoteRepository store(db_path);
        insert_notes(store, notes);
        linked = store.create("Twenty links").id();
        QString body = filler(1, 1500);
        for (int l = 0; l < 20; ++l)
            body += QStringLiteral("\n- [[%1]]").arg(title_of(l * 97 % notes));
        store.update(linked, "Twenty links", "", body);
        large = store.create("Log").id();
        store.update(large, "Log", "", test_support::log_lines(256 * 1024));
        huge = store.create("Huge").id();
        // Written directly: a revision of 50 MB would only slow the set-up.
        const QByteArray huge_body = test_support::log_lines(50 * 1024 * 1024).toUtf8();
        sqlite3_stmt *update = nullptr;
        sqlite3_prepare_v2(store.connection(), "UPDATE notes SET body = ? WHERE id = ?", -1,
                           &update, nullptr);
        sqlite3_bind_text(update, 1, huge_body.constData(), int(huge_body.size()), SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, huge);
        sqlite3_step(update);
        sqlite3_finalize(update);
    }
    std::fprintf(stderr, "store ready after %lld ms\n", run.elapsed());
    QSettings().setValue("notes/last_active_id", linked);
    MainWindow window(std::make_unique<NoteRepository>(db_path));
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.activateWindow();

    // Hidden preview: keys into the body.
    window.body_edit()->setFocus();
    std::vector<double> hidden;
    for (int i = 0; i < 200; ++i) {
        hidden.push_back(key_ms(window.body_edit(), 'a' + i % 26));
        QCoreApplication::processEvents();
    }
    bench::print_figure("keystroke_hidden_preview", notes, hidden);
    window.save_current();

    // Shown preview: keys go to the title; each key's own handling, then the
    // longest stall of the GUI thread while the coalesced renders run.
    window.toggle_preview();
    QTest::qWait(300);
    window.title_edit()->setFocus();
    std::vector<double> visible, visible_with_render;
    StallProbe probe;
    probe.start();
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer clock;
        clock.start();
        visible.push_back(key_ms(window.title_edit(), 'a' + i % 26));
        // Let the coalesced render for this key run to its end.
        wait_until_rendered(window);
        visible_with_render.push_back(double(clock.nsecsElapsed()) / 1e6);
        QTest::qWait(40);
    }
    bench::print_figure("keystroke_visible_preview", notes, visible);
    bench::print_figure("keystroke_visible_preview_until_rendered", notes, visible_with_render);
    // The coalesced renders' own GUI-thread work lands between keys.
    bench::print_fields("keystroke_visible_preview_stall", notes,
                        {{"stall_ms", double(probe.longest())},
                         {"renders", double(window.preview_renderer()->renders_started())}});
    window.save_current();

    // 256 KB of log lines in one paragraph, preview shown, typing in the
    // title at 30 ms per key for 3 s.
    window.toggle_preview();
    select(window, large);
    window.toggle_preview();
    probe.start();
    wait_until_rendered(window);
    const qint64 first_render_stall = probe.longest();
    window.title_edit()->setFocus();
    probe.start();
    QElapsedTimer typing;
    typing.start();
    std::vector<double> large_keys;
    while (typing.elapsed() < 3000) {
        large_keys.push_back(key_ms(window.title_edit(), 'x'));
        QTest::qWait(30);
    }
    wait_until_rendered(window);
    bench::print_fields("preview_large_visible", notes,
                        {{"stall_ms", double(probe.longest())},
                         {"first_show_stall_ms", double(first_render_stall)},
                         {"renders", double(window.preview_renderer()->renders_started())}});
    bench::print_figure("keystroke_large_visible", notes, large_keys);
    window.save_current();

    // The 50 MB note with the preview hidden: selecting it until its body is
    // in the editor.
    window.toggle_preview();
    select(window, linked);
    const int renders_before = window.preview_renderer()->renders_started();
    QElapsedTimer open;
    open.start();
    select(window, huge);
    QCoreApplication::processEvents();
    const qint64 open_ms = open.elapsed();
    bench::print_fields("open_huge_note", notes,
                        {{"ms", double(open_ms)},
                         {"body_chars", double(window.body_edit()->document()->characterCount())},
                         {"preview_renders",
                          double(window.preview_renderer()->renders_started() - renders_before)}});
    window.save_timer()->stop();
    return 0;
}
