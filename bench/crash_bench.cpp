// Kill at any moment, benchmark-sized: the crash test's rounds (a child that
// updates notes, killed with SIGKILL at random moments, the database checked
// after each kill) at a larger count. SCRIVELARK_BENCH_KILLS sets the number
// of kills (250 by default). Exits 1 when any round loses a reported update.

#include "support/crashrounds.h"
#include "support/figures.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main()
{
    const char *configured = std::getenv("SCRIVELARK_BENCH_KILLS");
    const int kills = configured ? std::max(1, std::atoi(configured)) : 250;
    const quint64 seed = QRandomGenerator::global()->generate64();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QElapsedTimer timer;
    timer.start();
    const crash_rounds::Result result =
        crash_rounds::run(QStringLiteral(STORE_CRASH_WRITER),
                          dir.filePath(QStringLiteral("notes.db")), kills, seed, 150);
    // The seed as text: a double would round it.
    const QByteArray seed_text = "seed=" + QByteArray::number(seed);
    bench::print_fields("crash", kills,
                        {{"kills", double(result.kills)},
                         {"kills_before_first_report", double(result.kills_before_first_report)},
                         {"updates_reported", double(result.reported)},
                         {"committed_unreported_found", double(result.unreported_found)},
                         {"failures", double(result.failures.size())},
                         {"seconds", double(timer.elapsed()) / 1000.0}},
                        seed_text.constData());
    for (const QString &failure : result.failures)
        std::printf("# crash failure: %s\n", qPrintable(failure));
    return result.failures.isEmpty() && result.kills == kills ? 0 : 1;
}
