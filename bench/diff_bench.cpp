// Times the revision comparison on long notes: splitting both texts into lines,
// and the unified diff as one text, as the history dialog does.

#include "common/text.h"
#include "history/unifieddiff.h"
#include "support/figures.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <vector>

namespace {

constexpr int LINES = 20000;
constexpr int RUNS = 7;
constexpr double GOAL_MS = 50.0;

QString random_line(QRandomGenerator &random)
{
    static const QStringList words = {"note", "the", "markdown", "revision", "and", "of",
                                      "tag",  "a",   "link",     "history",  "to",  "is"};
    if (random.bounded(8) == 0)
        return QString(); // paragraphs
    QString line;
    const int count = 3 + random.bounded(10);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += u' ';
        line += words.at(random.bounded(words.size()));
    }
    return line + u' ' + QString::number(random.generate());
}

QStringList random_lines(QRandomGenerator &random, int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << random_line(random);
    return lines;
}

// Prints the figure of RUNS diffs from `from` to `to`, with the lines of the
// diff and whether the median meets the goal.
void measure(const char *name, const QString &from, const QString &to)
{
    std::vector<double> times;
    qsizetype output_lines = 0;
    for (int run = 0; run < RUNS; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString shown =
            unified_diff_text(text::split_lines(from), text::split_lines(to),
                              QStringLiteral("selected revision"), QStringLiteral("current note"));
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        output_lines = shown.isEmpty() ? 0 : shown.count(u'\n') + 1;
    }
    const QByteArray extra = "diff_lines=" + QByteArray::number(output_lines) +
                             " goal_ms=" + QByteArray::number(GOAL_MS) +
                             (bench::percentile(times, 0.5) <= GOAL_MS ? " met" : " MISSED");
    bench::print_figure(name, LINES, times, extra.constData());
}

} // namespace

int main()
{
    QRandomGenerator random(42);
    const QStringList base = random_lines(random, LINES);

    // 1% of the lines changed: replaced, removed or inserted, spread over the text.
    QStringList edited = base;
    for (int change = 0; change < LINES / 100; ++change) {
        const int at = random.bounded(int(edited.size()));
        switch (change % 3) {
        case 0:
            edited[at] = random_line(random);
            break;
        case 1:
            edited.removeAt(at);
            break;
        default:
            edited.insert(at, random_line(random));
        }
    }
    const QStringList unrelated = random_lines(random, LINES);

    const QString base_text = base.join(u'\n');
    std::printf("# unified diff of %d-line texts, %d runs each\n", LINES, RUNS);
    measure("diff_one_percent_changed", base_text, edited.join(u'\n'));
    measure("diff_unrelated", base_text, unrelated.join(u'\n'));
    measure("diff_equal", base_text, base_text);
    return 0;
}
