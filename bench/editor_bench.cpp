// Speed of the Markdown body editor: one spell-check run over a long note,
// one auto-paired key press in a large document, one pointer move over a
// long line. Prints each figure beside its goal.

#include "editing/editor.h"
#include "editing/spellwordlist.h"

#include "support/benchhome.h"
#include "support/figures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "support/gzip.h"

namespace {

using test_support::gzip;

QString random_word(QRandomGenerator &random, int min_length, int max_length)
{
    QString word;
    const int length = int(random.bounded(min_length, max_length + 1));
    for (int i = 0; i < length; ++i)
        word += QChar(u'a' + char16_t(random.bounded(26)));
    return word;
}

// Runs `once` `rounds` times (after `prepare`, which is not timed): the
// times in ms.
std::vector<double> measure(int rounds, const std::function<void()> &prepare,
                            const std::function<void()> &once)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        once();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return times;
}

// The figure, then whether its median meets `goal_ms`.
void report(const char *name, long long size, const std::vector<double> &times, double goal_ms)
{
    const QByteArray goal = "goal_ms=" + QByteArray::number(goal_ms) +
                            (bench::percentile(times, 0.5) <= goal_ms ? " ok" : " OVER");
    bench::print_figure(name, size, times, goal.constData());
}

void bench_spellcheck(const QTemporaryDir &dir)
{
    QRandomGenerator random(7);
    // A vocabulary of 20 000 words; the note draws from it, 5% of its words misspelt.
    QStringList vocabulary;
    QByteArray json = "{";
    for (int i = 0; i < 20000; ++i) {
        const QString word = random_word(random, 3, 10);
        vocabulary << word;
        json += (i ? ",\"" : "\"") + word.toUtf8() + "\":" + QByteArray::number(i % 500 + 1);
    }
    json += "}";
    QDir().mkpath(dir.filePath("lists"));
    QFile list(dir.filePath("lists/en.json.gz"));
    if (!list.open(QIODevice::WriteOnly) || list.write(gzip(json)) < 0)
        return;
    list.close();
    spell::set_word_list_folder(dir.filePath("lists"));

    QString note;
    int misspelt = 0;
    for (int i = 0; i < 50000; ++i) {
        if (i % 20 == 7) {
            note += vocabulary[int(random.bounded(vocabulary.size()))] + QStringLiteral("qx");
            ++misspelt;
        } else {
            note += vocabulary[int(random.bounded(vocabulary.size()))];
        }
        note += (i % 12 == 11) ? QStringLiteral(".\n") : QStringLiteral(" ");
    }

    MarkdownTextEdit editor;
    editor.resize(900, 700);
    editor.show();
    editor.configure_spellcheck(QStringLiteral("en"), dir.filePath("personal-en.txt"));
    editor.setPlainText(note);
    editor.spellcheck_timer()->stop();
    editor.run_spellcheck(); // builds the checker: loading a list is not part of a run
    if (!editor.spellchecker() || editor.misspellings().size() != misspelt) {
        std::printf("# spell check: unexpected result (%lld of %d found)\n",
                    static_cast<long long>(editor.misspellings().size()), misspelt);
        return;
    }
    const std::vector<double> times = measure(
        9, [] {}, [&] { editor.run_spellcheck(); });
    // The size is the note's words; the run includes the extra selections.
    std::printf("# spell check: 50 000 words, %d misspelt\n", misspelt);
    report("spellcheck_run", 50000, times, 100);
}

void bench_key_press()
{
    QString document;
    document.reserve(1 << 20);
    QRandomGenerator random(11);
    while (document.size() < (1 << 20)) {
        for (int i = 0; i < 12; ++i)
            document += random_word(random, 2, 9) + QLatin1Char(' ');
        document += QLatin1Char('\n');
    }
    MarkdownTextEdit editor;
    editor.resize(900, 700);
    editor.show();
    editor.setPlainText(document);
    QTextCursor middle = editor.textCursor();
    middle.setPosition(int(document.size() / 2));
    editor.setTextCursor(middle);
    QCoreApplication::processEvents();

    auto press = [&](int key, const QString &text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&editor, &event);
    };
    // The size is the document's paragraphs.
    const long long paragraphs = editor.document()->blockCount();
    std::printf("# auto-pairing: %lld UTF-16 units, %lld paragraphs\n",
                static_cast<long long>(editor.document()->characterCount()), paragraphs);
    report("key_open_paren_pair_inserted", paragraphs,
           measure(
               25, [] {}, [&] { press(Qt::Key_ParenLeft, QStringLiteral("(")); }),
           2);
    report("key_close_paren_step_over", paragraphs,
           measure(
               25, [&] { press(Qt::Key_ParenLeft, QStringLiteral("(")); },
               [&] { press(Qt::Key_ParenRight, QStringLiteral(")")); }),
           2);
    // The pair removed: two edits.
    report("key_backspace_pair_removed", paragraphs,
           measure(
               25, [&] { press(Qt::Key_ParenLeft, QStringLiteral("(")); },
               [&] { press(Qt::Key_Backspace, QStringLiteral("\b")); }),
           2);
    // For comparison: the same key without pairing, i.e. QTextEdit's own cost of
    // one edit, which re-positions every paragraph after the caret.
    editor.set_auto_pair_enabled(false);
    report("key_open_paren_without_pairing", paragraphs,
           measure(
               25, [] {}, [&] { press(Qt::Key_ParenLeft, QStringLiteral("(")); }),
           2);
    editor.set_auto_pair_enabled(true);
}

void bench_pointer_move()
{
    QRandomGenerator random(13);
    QString line;
    while (line.size() < 10000) {
        const auto kind = random.bounded(10);
        if (kind == 0)
            line +=
                QStringLiteral("#tag") + QString::number(random.bounded(100)) + QLatin1Char(' ');
        else if (kind == 1)
            line += QStringLiteral("[[Note ") + QString::number(random.bounded(100)) +
                    QStringLiteral("]] ");
        else
            line += random_word(random, 2, 9) + QLatin1Char(' ');
    }
    line.truncate(10000);
    MarkdownTextEdit editor;
    editor.resize(900, 700);
    editor.show();
    editor.setPlainText(QStringLiteral("first line\n") + line + QStringLiteral("\nlast line"));
    QCoreApplication::processEvents();

    const QRect area = editor.viewport()->rect();
    int step = 0;
    auto move = [&] {
        // Points spread over the visible part of the long line.
        const QPoint point(area.left() + (step * 37) % area.width(),
                           area.top() + 20 + (step * 53) % (area.height() - 20));
        ++step;
        QMouseEvent event(QEvent::MouseMove, QPointF(point),
                          editor.viewport()->mapToGlobal(QPointF(point)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor.viewport(), &event);
    };
    move(); // first layout of the line is not a move's cost
    // A tag, then a link hit test; the size is the line's UTF-16 units.
    report("mouse_move_hit_test", static_cast<long long>(line.size()),
           measure(
               200, [] {}, move),
           2);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    use_bench_home(app, dir);
    bench_spellcheck(dir);
    bench_key_press();
    bench_pointer_move();
    spell::set_word_list_folder({});
    return 0;
}
