// Kill at any moment: a child process updates notes and is killed with
// SIGKILL at random moments; after each kill the database opens, passes the
// integrity check and holds every update the child reported committed. The
// benchmark crash_bench runs the same rounds at a larger count.

#include "support/crashrounds.h"

#include <QTemporaryDir>
#include <QtTest>

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killed_writer_loses_no_committed_update();
};

void TestCrash::killed_writer_loses_no_committed_update()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const quint64 seed = QRandomGenerator::global()->generate64();
    const crash_rounds::Result result =
        crash_rounds::run(QStringLiteral(STORE_CRASH_WRITER),
                          dir.filePath(QStringLiteral("notes.db")), 30, seed, 150);
    qInfo("seed %llu: %d kills, %lld updates reported committed, %d found committed but "
          "unreported, %d kills before the first report",
          static_cast<unsigned long long>(seed), result.kills,
          static_cast<long long>(result.reported), result.unreported_found,
          result.kills_before_first_report);
    QVERIFY2(result.failures.isEmpty(), qPrintable(result.failures.join(QLatin1Char('\n'))));
    QCOMPARE(result.kills, 30);
    // The kills must land while updates are being made, not only before the first.
    QVERIFY(result.reported > 0);
}

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
