/*
 * Tests the background comparison runner and the revision comparison built on it. HeldWork gives
 * BackgroundComparison a job that records which thread it ran on, blocks until the test releases
 * it, and then records whether its stop flag was set. The tests use this to hold an older request
 * open while a newer start, a cancel or a destruction happens. After each test, cleanup waits for
 * the static working() count to reach zero. The last two tests call revision_comparison directly
 * and compare it with a diff of the whole compared text split in one pass.
 */
#include "common/text.h"
#include "history/revisioncomparison.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>
#include <stdexcept>

using history::BackgroundComparison;

namespace {

// Wraps a text as a DiffText with no line kinds; every job here returns one, so the test can read
// back which request was answered.
DiffText shown(const QString &text)
{
    return DiffText{text, {}};
}

// Work that waits for the test's word, and tells what it met.
struct HeldWork {
    // Starts with no permits, so the job blocks in acquire until the test calls release.
    QSemaphore go;
    // Written on the worker thread and polled from the test thread, hence atomic; non-null means
    // the job has begun.
    std::atomic<QThread *> ran_on = nullptr;
    // Read only after the wait ends, so it shows whether the stop flag was raised while the job
    // was held.
    std::atomic<bool> told_to_stop = false;

    BackgroundComparison::Work work(const QString &text)
    {
        // Captures this, so the HeldWork must outlive the job; each test releases go and waits for
        // working() to reach zero before its HeldWork goes out of scope.
        return [this, text](const std::atomic<bool> &stop) {
            ran_on = QThread::currentThread();
            go.acquire();
            told_to_stop = stop.load();
            return shown(text);
        };
    }
};

} // namespace

class TestRevisionComparison : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void newest_request_alone_is_answered();
    void cancelled_request_is_never_answered();
    void destroyed_while_working();
    void failure_is_handed_over();
    void comparison_stops_when_told();
    void lines_as_the_whole_text_splits_data();
    void lines_as_the_whole_text_splits();
};

void TestRevisionComparison::cleanup()
{
    // Waits, up to QTRY's timeout, until no comparison thread is left, so a job outliving its
    // object cannot run into the next test.
    QTRY_COMPARE(BackgroundComparison::working(), 0);
}

// The work runs on a thread beside this one; an older request that ends
// after a newer one was asked for is told to stop and dropped.
void TestRevisionComparison::newest_request_alone_is_answered()
{
    BackgroundComparison comparison;
    QSignalSpy finished(&comparison, &BackgroundComparison::finished);
    HeldWork older;
    comparison.start(older.work("older"));
    // running() is already true when start returns, before the job has begun.
    QVERIFY(comparison.running());
    // Makes sure the older job is inside its wait before the newer request is made.
    QTRY_VERIFY(older.ran_on.load() != nullptr);
    QVERIFY(older.ran_on.load() != QThread::currentThread());

    // The newer answer arrives while the older job is still blocked, and running() turns false
    // although that thread is still alive.
    comparison.start([](const std::atomic<bool> &) { return shown("newer"); });
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<DiffText>().text, "newer");
    QVERIFY(!comparison.running());

    // The older job finishes only now; it must have seen the stop flag, and the short wait gives
    // any late signal from it time to arrive before the count is checked again.
    older.go.release();
    QTRY_COMPARE(BackgroundComparison::working(), 0);
    QVERIFY(older.told_to_stop);
    QTest::qWait(20);
    QCOMPARE(finished.count(), 1);
}

void TestRevisionComparison::cancelled_request_is_never_answered()
{
    BackgroundComparison comparison;
    QSignalSpy finished(&comparison, &BackgroundComparison::finished);
    HeldWork held;
    comparison.start(held.work("cancelled"));
    QTRY_VERIFY(held.ran_on.load() != nullptr);
    // Cancelling makes running() false at once, without waiting for the held thread.
    comparison.cancel();
    QVERIFY(!comparison.running());
    held.go.release();
    QTRY_COMPARE(BackgroundComparison::working(), 0);
    QTest::qWait(20);
    QCOMPARE(finished.count(), 0);
    QVERIFY(held.told_to_stop);

    // The same object answers the next request as ever.
    comparison.start([](const std::atomic<bool> &) { return shown("next"); });
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<DiffText>().text, "next");
}

// Destroying does not wait for the thread, and the thread's end posts to
// nothing that is gone.
void TestRevisionComparison::destroyed_while_working()
{
    auto comparison = std::make_unique<BackgroundComparison>();
    HeldWork held;
    comparison->start(held.work("orphan"));
    QTRY_VERIFY(held.ran_on.load() != nullptr);
    // Destroying returns while the job is still blocked, so one thread is still counted; releasing
    // it afterwards must end the thread without reaching the destroyed object.
    comparison.reset();
    QCOMPARE(BackgroundComparison::working(), 1);
    held.go.release();
    QTRY_COMPARE(BackgroundComparison::working(), 0);
    QTest::qWait(20);
    QVERIFY(held.told_to_stop);
}

void TestRevisionComparison::failure_is_handed_over()
{
    BackgroundComparison comparison;
    QSignalSpy finished(&comparison, &BackgroundComparison::finished);
    QSignalSpy failed(&comparison, &BackgroundComparison::failed);
    // An exception thrown by the job arrives as an exception_ptr through failed, not finished, and
    // leaves the object idle.
    comparison.start(
        [](const std::atomic<bool> &) -> DiffText { throw std::runtime_error("no memory left"); });
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!comparison.running());
    try {
        // Rethrowing shows the runtime_error and its message arrive intact.
        std::rethrow_exception(failed.at(0).at(0).value<std::exception_ptr>());
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString(error.what()), "no memory left");
    }
}

// A stopped comparison gives nothing; one left alone gives the whole diff.
void TestRevisionComparison::comparison_stops_when_told()
{
    // The note's compared lines are T, empty, empty, a, b and the revision's T, empty, empty, a;
    // the trailing line break adds no empty last line, as the expected diff has no context after
    // +b.
    const Note note(1, "T", "", "a\nb\n", "2024-01-01T00:00:00+00:00", "2024-01-01T00:00:00+00:00",
                    0, 0);
    const NoteRevision revision(2, 1, "T", "", "a\n", "2024-01-01T00:00:00+00:00", "autosave");
    const history::ComparisonTexts texts{"from", "to", "same"};
    const std::atomic<bool> stop = true;
    // A stop flag already set makes the comparison give empty text.
    QCOMPARE(history::revision_comparison(revision, note, texts, &stop).text, QString());
    const std::atomic<bool> go_on = false;
    QCOMPARE(history::revision_comparison(revision, note, texts, &go_on).text,
             "--- from\n+++ to\n@@ -2,3 +2,4 @@\n \n \n a\n+b");
    // CRLF breaks and a missing final break count as no difference: this revision gives the "same"
    // text and no line kinds.
    const NoteRevision same(3, 1, "T", "", "a\r\nb", "2024-01-01T00:00:00+00:00", "autosave");
    const DiffText equal = history::revision_comparison(same, note, texts);
    QCOMPARE(equal.text, "same");
    QVERIFY(equal.kinds.isEmpty());
}

void TestRevisionComparison::lines_as_the_whole_text_splits_data()
{
    // Each row puts line breaks where splitting title, tags and body one by one could count lines
    // differently from splitting the joined text: carriage returns ending a field, breaks inside
    // title and tags, and bodies that start with or consist of breaks of several kinds.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("body");
    QTest::newRow("plain") << "T"
                           << "a, b"
                           << "one\ntwo";
    QTest::newRow("empty body") << "T"
                                << ""
                                << "";
    QTest::newRow("title ends with a carriage return") << "T\r"
                                                       << "a"
                                                       << "one";
    QTest::newRow("tags end with a carriage return") << "T"
                                                     << "a\r"
                                                     << "\none";
    QTest::newRow("line breaks inside title and tags")
        << QString::fromUtf16(u"T\u2028U") << "a\nb\r\nc"
        << "x";
    QTest::newRow("body starts with breaks") << "T"
                                             << ""
                                             << "\n\r\n\rtext\n";
    QTest::newRow("body of breaks of every kind")
        << "T"
        << "" << QString::fromUtf16(u"a\vb\fc\u001cd\u0085e\u2029f\r\n");
}

// The comparison splits the head and the body apart, viewing the body; the
// lines are those of the whole compared text split at once.
void TestRevisionComparison::lines_as_the_whole_text_splits()
{
    QFETCH(QString, title);
    QFETCH(QString, tags);
    QFETCH(QString, body);
    const Note note(1, "Now", "x", "one\nchanged\n", "2024-01-01T00:00:00+00:00",
                    "2024-01-01T00:00:00+00:00", 0, 0);
    const NoteRevision revision(2, 1, title, tags, body, "2024-01-01T00:00:00+00:00", "autosave");
    const history::ComparisonTexts texts{"from", "to", "same"};
    // The expected result: each side joined by compared_text, split in one pass and diffed;
    // revision_comparison must give the same text and the same kind for every line.
    const DiffText direct = unified_diff_with_kinds(
        text::split_lines(history::compared_text(title, tags, body)),
        text::split_lines(history::compared_text(note.title(), note.tags(), note.body())), "from",
        "to");
    const DiffText shown = history::revision_comparison(revision, note, texts);
    QCOMPARE(shown.text, direct.text);
    QCOMPARE(shown.kinds, direct.kinds);
    // Both sides alike: no differences.
    const NoteRevision same(3, 1, note.title(), note.tags(), note.body(),
                            "2024-01-01T00:00:00+00:00", "autosave");
    // Equality is checked both ways: the row's fields against a note with the same fields, and the
    // note's own fields against the note.
    const Note alike(1, title, tags, body, "2024-01-01T00:00:00+00:00", "2024-01-01T00:00:00+00:00",
                     0, 0);
    QCOMPARE(history::revision_comparison(revision, alike, texts).text, "same");
    QCOMPARE(history::revision_comparison(same, note, texts).text, "same");
}

// QTEST_MAIN creates an application object, whose event loop QTRY_* and qWait spin while waiting.
QTEST_MAIN(TestRevisionComparison)
#include "tst_revisioncomparison.moc"
