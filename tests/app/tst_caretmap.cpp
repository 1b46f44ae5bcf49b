// Where the caret goes when the text it stood in is reloaded in another
// version: the user's next key lands where the last one did.

#include "app/caretmap.h"

#include <QtTest>

class TestCaretMap : public QObject {
    Q_OBJECT
private slots:
    void caret_data();
    void caret();
};

void TestCaretMap::caret_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    QTest::newRow("same text") << "alpha beta"
                               << "alpha beta" << 6 << 6;
    QTest::newRow("start") << "alpha beta"
                           << "other text" << 0 << 0;
    // Typing at the end of a note another program rewrote: on at its end.
    QTest::newRow("typed at the end, rewritten") << "as loaded mine"
                                                 << "theirs\nmore" << 14 << 11;
    QTest::newRow("typed at the end, changed above") << "one two three mine"
                                                     << "ONE two three" << 18 << 13;
    // Typed in the first line while they appended a line: the caret stays
    // after the shared text, where the typed words were.
    QTest::newRow("typed above their append")
        << "first line mine\nsecond line"
        << "first line\nsecond line\nthird by them" << 15 << 10;
    QTest::newRow("typed below their change") << "THEIR top\nmy line typed\nend"
                                              << "their top\nmy line\nend" << 23 << 17;
    QTest::newRow("caret in the shared start") << "shared start, mine"
                                               << "shared start, theirs" << 6 << 6;
    QTest::newRow("caret in the shared end") << "mine: shared end"
                                             << "their text: shared end" << 10 << 16;
    QTest::newRow("their text inserted at the caret") << "abcd"
                                                      << "abXYcd" << 2 << 2;
    QTest::newRow("now empty") << "all of it"
                               << "" << 5 << 0;
    QTest::newRow("was empty") << ""
                               << "now some text" << 0 << 0;
    QTest::newRow("beyond the end") << "abc"
                                    << "ab" << 99 << 2;
    QTest::newRow("negative") << "abc"
                              << "abc" << -4 << 0;
    // Positions count UTF-16 units; no pair is split.
    const QString face = QString::fromUtf16(u"\U0001F600");
    const QString other_face = QString::fromUtf16(u"\U0001F601");
    QTest::newRow("pair differing in its low half") << "a" + face + "b mine"
                                                    << "a" + other_face + "b" << 8 << 1;
    QTest::newRow("pair in the shared end") << "x" + face << "yy" + face << 3 << 4;
    QTest::newRow("caret inside a pair") << face + "z" << face + "z" << 1 << 0;
}

void TestCaretMap::caret()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, position);
    QFETCH(int, expected);
    QCOMPARE(map_caret(before, after, position), expected);
    // Sliced anyhow, as an editor keeps a long note: the same place.
    const auto sliced = [](const QString &text, qsizetype length) {
        QList<QString> slices;
        for (qsizetype from = 0; from < text.size(); from += length)
            slices << text.mid(from, length);
        return TextSlices(slices);
    };
    for (const qsizetype before_length : {1, 2, 3})
        for (const qsizetype after_length : {1, 2, 5})
            QCOMPARE(
                map_caret(sliced(before, before_length), sliced(after, after_length), position),
                expected);
}

QTEST_APPLESS_MAIN(TestCaretMap)
#include "tst_caretmap.moc"
