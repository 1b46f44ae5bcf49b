/*
 * Data-driven tests of backlink_excerpt, which gives a flattened excerpt of a note body around a
 * [[title]] link. Whitespace runs in the body become single spaces and the ends are trimmed. The
 * title matches ignoring case and without treating its characters as a pattern. Context is counted
 * in code points, 50 each side by default, with an ellipsis where text was cut. With no link, the
 * first 100 characters come back.
 */
#include "app/backlinkexcerpt.h"

#include <QtTest>

class TestBacklinkExcerpt : public QObject {
    Q_OBJECT
private slots:
    void excerpt_data();
    void excerpt();
    void limit();
};

void TestBacklinkExcerpt::excerpt_data()
{
    const QString ellipsis = QStringLiteral(u"\u2026");
    const QString before = QString(200, QLatin1Char('a'));
    const QString after = QString(200, QLatin1Char('b'));
    // Fifty code points that are all outside the Basic Multilingual Plane.
    QString emoji;
    for (int i = 0; i < 50; ++i)
        emoji += QStringLiteral(u"\U0001F600");

    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // The brackets' inner whitespace flattens to single spaces, and "pLAN" still matches "Plan".
    QTest::newRow("short body, spaces and case inside the brackets") << "See [[  pLAN\t]] here."
                                                                     << "Plan"
                                                                     << "See [[ pLAN ]] here.";
    // Each side keeps 50 code points, a space and 49 letters, with an ellipsis where it was cut.
    QTest::newRow("cut on both sides") << before + " [[Plan]] " + after << "Plan"
                                       << ellipsis + QString(49, QLatin1Char('a')) + " [[Plan]] " +
                                              QString(49, QLatin1Char('b')) + ellipsis;
    QTest::newRow("link near the start")
        << "Intro [[Plan]] " + after << "Plan"
        << "Intro [[Plan]] " + QString(49, QLatin1Char('b')) + ellipsis;
    QTest::newRow("line breaks and runs of spaces flattened")
        << "  one\n\n two\t\tthree [[Plan]]  \n"
        << "Plan"
        << "one two three [[Plan]]";
    QTest::newRow("no link: first characters, no ellipsis")
        << before << "Plan" << QString(100, QLatin1Char('a'));
    // The body flattens to "[[a b]]", so a title keeping two spaces cannot match.
    QTest::newRow("title with a double space never matches")
        << "[[a  b]] " + before << "a  b" << ("[[a b]] " + before).left(100);
    // "ß" does not fold to "ss", so there is no match.
    QTest::newRow("full case folding only: no match")
        << "[[Strasse]] " + before << QString::fromUtf8("Straße")
        << ("[[Strasse]] " + before).left(100);
    QTest::newRow("special characters in the title taken literally") << "x [[a.b (c)*]] y"
                                                                     << "a.b (c)*"
                                                                     << "x [[a.b (c)*]] y";
    QTest::newRow("pattern characters do not match other text") << "x [[aXb]] y"
                                                                << "a.b"
                                                                << "x [[aXb]] y";
    QTest::newRow("non-ASCII case ignored")
        << QString::fromUtf8("[[ÉTÉ]]") << QString::fromUtf8("été") << QString::fromUtf8("[[ÉTÉ]]");
    // The 100 code points before the link are cut to 50. Counting UTF-16 units would have kept
    // only 25 emoji.
    QTest::newRow("code points, not UTF-16 units") << emoji + emoji + "[[Plan]]"
                                                   << "Plan" << ellipsis + emoji + "[[Plan]]";
    QTest::newRow("empty body") << ""
                                << "Plan"
                                << "";
}

void TestBacklinkExcerpt::excerpt()
{
    QFETCH(QString, body);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(backlink_excerpt(body, title), expected);
}

void TestBacklinkExcerpt::limit()
{
    // A limit of 4 leaves 2 code points on each side: "f " and " g".
    QCOMPARE(backlink_excerpt(QStringLiteral("abcdef [[T]] ghijkl"), QStringLiteral("T"), 4),
             QStringLiteral(u"\u2026f [[T]] g\u2026"));
}

QTEST_APPLESS_MAIN(TestBacklinkExcerpt)
#include "tst_backlinkexcerpt.moc"
