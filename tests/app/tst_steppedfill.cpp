// A long text put into an editor a slice per turn ends as setPlainText leaves
// it, wherever the slices are cut.

#include "presentation/steppedfill.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QtTest>

class TestSteppedFill : public QObject {
    Q_OBJECT
private slots:
    void slice_end_data();
    void slice_end();
    void ends_as_set_plain_text_data();
    void ends_as_set_plain_text();
    void cancel_keeps_what_arrived();
};

void TestSteppedFill::slice_end_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("end");
    QTest::newRow("rest fits") << "ab\ncd" << 0 << 10 << 5;
    QTest::newRow("rest fits exactly") << "ab\ncd" << 0 << 5 << 5;
    // With most 7 the reach ends at index 7; the last '\n' before it is at 5, so the slice ends
    // just after it, at 6.
    QTest::newRow("after the last break in reach") << "ab\ncd\nef" << 0 << 7 << 6;
    QTest::newRow("break just in reach") << "ab\ncd" << 0 << 3 << 3;
    // The only break, at index 2, lies before the start 3, so the cut falls at 3 + 3 = 6.
    QTest::newRow("break before the start not taken") << "ab\ncdefgh" << 3 << 3 << 6;
    QTest::newRow("one long line") << "abcdefgh" << 2 << 3 << 5;
    // A cut at 4 would part '\r' at 3 from '\n' at 4, so the slice runs on to 5, past the line
    // feed.
    QTest::newRow("carriage return kept with its line feed") << "abc\r\ndef" << 0 << 4 << 5;
    // A '\r' with no '\n' after it is a break in its own right: the slice ends at 3.
    QTest::newRow("lone carriage return cut after") << "ab\rcdef" << 0 << 3 << 3;
    // The pair takes indices 2 and 3; a cut at 3 would split it, so the slice ends at 4, past the
    // pair.
    QTest::newRow("surrogate pair kept whole")
        << QString::fromUtf16(u"ab\U0001F600cd") << 0 << 3 << 4;
    // After "a" the pair takes indices 1 and 2, so the cut at 3 already falls after it.
    QTest::newRow("surrogate pair at the cut's end fits")
        << QString::fromUtf16(u"a\U0001F600cd") << 0 << 3 << 3;
}

void TestSteppedFill::slice_end()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, most);
    QFETCH(int, end);
    QCOMPARE(::slice_end(text, from, most), qsizetype(end));
}

void TestSteppedFill::ends_as_set_plain_text_data()
{
    QTest::addColumn<QString>("text");
    const qsizetype slice = SteppedFill::SLICE;
    // 3 * slice / 15 + 7 lines of 15 characters each make somewhat more than three slices of text.
    QTest::newRow("lines") << QStringLiteral("a line of text\n").repeated(3 * slice / 15 + 7);
    // Text with no break at all: every cut falls where most runs out.
    QTest::newRow("one long line") << QString(2 * slice + 5, u'x');
    // Cuts fall between the carriage return and its line feed, and inside the pair.
    QTest::newRow("carriage return at the cut")
        << QString(slice - 1, u'x') + QStringLiteral("\r\n") + QString(slice, u'y');
    QTest::newRow("surrogate pair at the cut")
        << QString(slice - 1, u'x') + QString::fromUtf16(u"\U0001F600") + QString(slice, u'y');
    QTest::newRow("paragraph separators and blank lines")
        << QString::fromUtf16(u"a\u2029b\n\n\r\nc").repeated(slice / 4);
    QTest::newRow("break at both ends") << QStringLiteral("\n") + QString(slice, u'x') + "\n";
}

void TestSteppedFill::ends_as_set_plain_text()
{
    QFETCH(QString, text);
    QPlainTextEdit expected;
    expected.setPlainText(text);

    QPlainTextEdit editor;
    SteppedFill fill;
    QSignalSpy finished(&fill, &SteppedFill::finished);
    // A zero-interval timer counts loop turns that see the fill running, which shows the fill
    // hands control back between slices.
    int turns_running = 0;
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, [&] { turns_running += fill.running() ? 1 : 0; });
    ticker.start();
    fill.start(&editor, text);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!fill.running());
    // The event loop turned between slices.
    QVERIFY2(turns_running >= 2, qPrintable(QString::number(turns_running)));

    QTextDocument &got = *editor.document();
    // Raw text keeps paragraph separators as the document stores them, so a '\r\n' or surrogate
    // pair split at a cut shows up here.
    QCOMPARE(got.toRawText(), expected.document()->toRawText());
    QCOMPARE(got.blockCount(), expected.document()->blockCount());
    QCOMPARE(editor.textCursor().position(), 0);
    // The fill leaves nothing to undo and the document unmodified, as setPlainText does.
    QVERIFY(!got.isUndoAvailable());
    QVERIFY(!got.isModified());
    // Edits from now on can be undone, as after setPlainText.
    QTest::keyClicks(&editor, "Z");
    QVERIFY(got.isUndoAvailable());
    QCOMPARE(got.firstBlock().text().front(), u'Z');
}

void TestSteppedFill::cancel_keeps_what_arrived()
{
    const QString text = QString(3 * SteppedFill::SLICE, u'x');
    QPlainTextEdit editor;
    SteppedFill fill;
    QSignalSpy finished(&fill, &SteppedFill::finished);
    fill.start(&editor, text);
    // characterCount includes the document's closing separator, so a count above 1 means some text
    // has arrived.
    QTRY_VERIFY(editor.document()->characterCount() > 1);
    fill.cancel();
    const int arrived = editor.document()->characterCount();
    // Even with that extra separator the count stays below the text size: the fill stopped
    // partway.
    QVERIFY(arrived < text.size());
    // Further loop turns after cancel add nothing and emit no finished.
    QTest::qWait(50);
    QCOMPARE(editor.document()->characterCount(), arrived);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!fill.running());
    // After cancel the document has undo and redo enabled again.
    QVERIFY(editor.document()->isUndoRedoEnabled());

    // A fill started anew replaces nothing left behind by the editor's own setPlainText.
    editor.setPlainText(QString());
    fill.start(&editor, QStringLiteral("short"));
    QVERIFY(finished.wait(5000));
    QCOMPARE(editor.toPlainText(), QStringLiteral("short"));
}

QTEST_MAIN(TestSteppedFill)
#include "tst_steppedfill.moc"
