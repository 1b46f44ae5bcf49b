/*
 * Table-driven Qt tests check the text helpers behind a row of the note list: the date against a
 * given today, the preview from a body or its tags, the two-line label, the tooltip, and the local
 * calendar date of a stamp. preview_from_start ties the helpers that see only the first code
 * points of a body to those that see all of it, so both must agree whenever the prefix gives an
 * answer. Long titles, tags and tooltips are held to LIST_TITLE_CODE_POINTS or
 * LIST_TOOLTIP_CODE_POINTS and end in U+2026, counted in code points so no surrogate pair is
 * split.
 */
#include "app/notelist.h"
#include "common/text.h"

#include <QDateTime>
#include <QtTest>

class TestNoteList : public QObject {
    Q_OBJECT
private slots:
    void date_text_data();
    void date_text();
    void preview_data();
    void preview();
    void preview_from_start_data();
    void preview_from_start();
    void label();
    void label_keeps_a_title_on_one_line_data();
    void label_keeps_a_title_on_one_line();
    void local_date_follows_the_local_zone_data();
    void local_date_follows_the_local_zone();
    void tooltip_data();
    void tooltip();
};

// CTest runs this at UTC+1 (TZ=<+01>-1).
void TestNoteList::date_text_data()
{
    QTest::addColumn<QString>("updated_at");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("today") << "2024-06-10T09:00:00+00:00"
                           << "en"
                           << "TODAY";
    QTest::newRow("yesterday") << "2024-06-09T12:00:00+00:00"
                               << "en"
                               << "YESTERDAY";
    // At UTC+1, 23:30 UTC on the 9th is 00:30 on the 10th, so the day is judged in local time; the
    // next row moves the same trace one day back.
    QTest::newRow("today locally, yesterday in UTC") << "2024-06-09T23:30:00+00:00"
                                                     << "en"
                                                     << "TODAY";
    QTest::newRow("yesterday locally, two days ago in UTC") << "2024-06-08T23:30:00+00:00"
                                                            << "en"
                                                            << "YESTERDAY";
    // Any other day shows an upper-case month abbreviation and a two-digit day, with no year even
    // years back; a future day falls through to this as well.
    QTest::newRow("earlier year") << "2019-03-05T10:00:00+00:00"
                                  << "en"
                                  << "MAR 05";
    QTest::newRow("no language means English") << "2019-03-05T10:00:00+00:00"
                                               << ""
                                               << "MAR 05";
    QTest::newRow("future date") << "2024-12-25T10:00:00+00:00"
                                 << "en"
                                 << "DEC 25";
    // The language picks the month names, as ENE for January and AGO for August in Spanish.
    QTest::newRow("spanish month") << "2019-01-05T10:00:00+00:00"
                                   << "es"
                                   << "ENE 05";
    QTest::newRow("spanish august") << "2019-08-21T10:00:00+00:00"
                                    << "es"
                                    << "AGO 21";
}

void TestNoteList::date_text()
{
    QFETCH(QString, updated_at);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    // Today is passed in as 10 June 2024, so the rows do not follow the real clock; only the zone
    // comes from the process.
    QCOMPARE(list_date_text(updated_at, QDate(2024, 6, 10), "TODAY", "YESTERDAY", language),
             expected);
}

void TestNoteList::preview_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("expected");
    // The body is trimmed at both ends and its first line taken as it stands, so leading blank
    // lines vanish while blanks inside a line that has later text stay, as the next row shows.
    QTest::newRow("first line of trimmed body") << "  \nBuy milk and eggs\nlater"
                                                << ""
                                                << "Buy milk and eggs";
    QTest::newRow("inner and trailing spaces of the line kept") << "a  b  \nc"
                                                                << ""
                                                                << "a  b  ";
    // A body line is cut at 34 code points with no ellipsis, unlike tags and titles.
    QTest::newRow("cut at 34 code points, no ellipsis")
        << QString(40, 'x') << "" << QString(34, 'x');
    // 33 letters then an emoji: the pair is the 34th code point and stays whole.
    QTest::newRow("emoji is one code point")
        << QString(33, 'a') + QString::fromUtf16(u"\U0001F600tail") << ""
        << QString(33, 'a') + QString::fromUtf16(u"\U0001F600");
    // Forty emoji are 80 UTF-16 units; the cut still keeps 34 of them whole.
    QTest::newRow("emoji never split") << QString::fromUtf16(u"\U0001F600").repeated(40) << ""
                                       << QString::fromUtf16(u"\U0001F600").repeated(34);
    QTest::newRow("blank body shows tags") << " \n\t"
                                           << "work, ideas"
                                           << "work, ideas";
    QTest::newRow("blank body, no tags") << ""
                                         << ""
                                         << "";
    QTest::newRow("only white space after the first line") << "  first line  \n \t\n"
                                                           << ""
                                                           << "first line";
    QTest::newRow("single line with trailing spaces") << "\tsolo   "
                                                      << ""
                                                      << "solo";
    QTest::newRow("carriage return ends the line") << "one\r\ntwo"
                                                   << ""
                                                   << "one";
    QTest::newRow("unicode line separator") << QString::fromUtf16(u"one\u2028two") << ""
                                            << "one";
    // 200,000 copies of a five-character tag make a million UTF-16 units; tags are cut at
    // LIST_TITLE_CODE_POINTS and marked with U+2026.
    const QString many_tags = QStringLiteral("tag, ").repeated(200'000);
    QTest::newRow("blank body, megabytes of tags")
        << "" << many_tags << many_tags.left(LIST_TITLE_CODE_POINTS) + QChar(0x2026);
}

void TestNoteList::preview()
{
    QFETCH(QString, body);
    QFETCH(QString, tags);
    QFETCH(QString, expected);
    QCOMPARE(list_preview(body, tags), expected);
}

void TestNoteList::preview_from_start_data()
{
    // Calling preview_data adds its columns and rows to this table first, so each preview row is
    // also checked from every prefix; the rows below add bodies whose answer depends on how much
    // of the start is seen.
    preview_data();
    const QString line30 = QString(30, 'w');
    // With nothing after them the 20 blanks go with the trim and only the 30 w remain.
    QTest::newRow("spaces past the 30th code point, then the end")
        << line30 + QString(20, ' ') << "" << line30;
    QTest::newRow("spaces past the 30th code point, then a blank line")
        << line30 + QString(20, ' ') + "\n \n"
        << "" << line30;
    // Text after the blanks keeps them in the first line, which the 34-code-point cut leaves as 30
    // w and 4 blanks.
    QTest::newRow("spaces past the 30th code point, then text")
        << line30 + QString(20, ' ') + "\nmore"
        << "" << line30 + QString(4, ' ');
    QTest::newRow("spaces past the 30th code point, then text on the line")
        << line30 + QString(20, ' ') + "x"
        << "" << line30 + QString(4, ' ');
    QTest::newRow("first line after 150 line breaks") << QString(150, '\n') + "late"
                                                      << ""
                                                      << "late";
    QTest::newRow("line separator ends the line") << QString::fromUtf16(u"first\u2028second") << ""
                                                  << "first";
    // Forty words make one 200-character line; 34 code points end at the seventh word, without its
    // blank.
    QTest::newRow("long text without tags")
        << QString("word ").repeated(40) << "" << QString("word ").repeated(7).left(34);
    QTest::newRow("emoji body") << QString::fromUtf16(u"\U0001F600").repeated(130) << ""
                                << QString::fromUtf16(u"\U0001F600").repeated(34);
}

// The label and tooltip from any start of a body are the ones of the whole
// body, or none at all.
void TestNoteList::preview_from_start()
{
    QFETCH(QString, body);
    QFETCH(QString, tags);
    const qsizetype length = body.toUcs4().size();
    const QString preview = list_preview(body, tags);
    const QString tooltip = list_tooltip(tags, body);
    // The loop runs one past the end, so a prefix asked for more than the body holds is tried too
    // and must act as the whole body.
    for (qsizetype points = 0; points <= length + 1; ++points) {
        const QString start = text::left_code_points(body, points);
        const bool whole = points >= length;
        const std::optional<QString> from_start = list_preview_of_start(start, whole, tags);
        // A prefix may leave the answer open by returning nothing; any answer it gives must equal
        // the whole body's, and the whole body must give one.
        if (from_start || whole)
            QCOMPARE(from_start.value_or("(none)"), preview);
        const std::optional<QString> tip = list_tooltip_of_start(tags, start, whole);
        if (tip || whole)
            QCOMPARE(tip.value_or("(none)"), tooltip);
        // From 100 code points on the tooltip must be decided, since without tags it shows no more
        // than the body's first 100.
        if (points >= 100)
            QVERIFY(tip);
    }
    // The list reads 120 code points: enough for a first line near the start.
    const QString start = text::left_code_points(body, 120);
    // Only these rows must be decided from 120 code points: their first line ends or reaches 34
    // code points early, while a body that opens with 150 line breaks cannot be judged from its
    // start.
    if (body.startsWith(QLatin1String("Buy")) || body.startsWith(QLatin1String("word")))
        QVERIFY(list_preview_of_start(start, length <= 120, tags));
}

void TestNoteList::label()
{
    // true puts U+25CF and a blank before the date; date and title are joined by two blanks, a
    // middle dot and two blanks, and the preview follows one line break.
    QCOMPARE(list_label(true, "TODAY", "Plan", "Buy milk and eggs"),
             QString::fromUtf16(u"\u25cf TODAY  \u00b7  Plan\nBuy milk and eggs"));
    // Markup in the title is passed on as given, and an empty preview still leaves the line break.
    QCOMPARE(list_label(false, "MAR 05", "<b>x</b>", ""),
             QString::fromUtf16(u"MAR 05  \u00b7  <b>x</b>\n"));
}

void TestNoteList::label_keeps_a_title_on_one_line_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line feed") << "Plan\nB"
                               << "Plan B";
    // Each break becomes one blank: CR LF counts as one break, two CRs as two.
    QTest::newRow("CR LF is one break") << "a\r\nb"
                                        << "a b";
    QTest::newRow("CR CR are two") << "a\r\rb"
                                   << "a  b";
    // Each of VT, FF, FS, GS, RS, NEL, U+2028, U+2029 and CR becomes a blank.
    QTest::newRow("every line break")
        << QString::fromUtf16(u"a\u000bb\u000cc\u001cd\u001de\u001ef\u0085g\u2028h\u2029i\rj")
        << "a b c d e f g h i j";
    // Breaks at the ends become blanks too; the title is not trimmed.
    QTest::newRow("break at either end") << "\nPlan\n"
                                         << " Plan ";
    // U+001F is left in place, so only the characters of the row above count as breaks.
    QTest::newRow("unit separator is no break")
        << QStringLiteral(u"a\u001fb") << QStringLiteral(u"a\u001fb");
    // A row lays out what it is given: a title of megabytes is cut to a
    // prefix with an ellipsis, never split inside a code point.
    QTest::newRow("title at the bound")
        << QString(LIST_TITLE_CODE_POINTS, u'x') << QString(LIST_TITLE_CODE_POINTS, u'x');
    QTest::newRow("ten megabytes of title")
        << QString(10 * 1024 * 1024, u'x') << QString(LIST_TITLE_CODE_POINTS, u'x') + QChar(0x2026);
    // One emoji over the bound: the bound's count of emoji stay as whole pairs, then U+2026.
    QTest::newRow("long title of emoji")
        << QString::fromUtf16(u"\U0001F600").repeated(LIST_TITLE_CODE_POINTS + 1)
        << QString::fromUtf16(u"\U0001F600").repeated(LIST_TITLE_CODE_POINTS) + QChar(0x2026);
    QTest::newRow("long title with line breaks")
        << QStringLiteral("a\n").repeated(1000)
        << QStringLiteral("a ").repeated(LIST_TITLE_CODE_POINTS / 2) + QChar(0x2026);
}

// A row shows two lines whatever the title holds: with uniform row heights a
// third line would be cut off, or stretch every row.
void TestNoteList::label_keeps_a_title_on_one_line()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    const QString label = list_label(false, "TODAY", title, "preview");
    QCOMPARE(label, QString::fromUtf16(u"TODAY  \u00b7  ") + shown + "\npreview");
    // Exactly one line break is left, the one between the title line and the preview.
    QCOMPARE(label.count(u'\n'), 1);
}

void TestNoteList::local_date_follows_the_local_zone_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::newRow("midday") << "2024-06-10T12:00:00+00:00";
    // At UTC+1, 22:59:59 UTC is still the 9th locally and one second later is the 10th.
    QTest::newRow("before local midnight") << "2024-06-09T22:59:59+00:00";
    QTest::newRow("after local midnight") << "2024-06-09T23:00:00+00:00";
    // These cross a year and a month end locally: 23:30 UTC is 00:30 on 1 January 2024 and on 1
    // March 2024.
    QTest::newRow("new year") << "2023-12-31T23:30:00+00:00";
    QTest::newRow("leap day") << "2024-02-29T23:30:00+00:00";
    QTest::newRow("epoch") << "1970-01-01T00:00:00+00:00";
    // 01:30 at +02:00 is 23:30 UTC on the 9th, which is 00:30 on the 10th locally, so the date
    // comes from the instant and not from the stamp's own date.
    QTest::newRow("other offset") << "2024-06-10T01:30:00+02:00";
}

// The C library's local time and Qt's (the fallback where the C library has
// no localtime_r) give the same calendar date.
void TestNoteList::local_date_follows_the_local_zone()
{
    QFETCH(QString, stamp);
    const QDateTime moment = QDateTime::fromString(stamp, Qt::ISODate);
    QVERIFY(moment.isValid());
    // local_date must agree with Qt's conversion of the same instant to local time.
    QCOMPARE(local_date(stamp), moment.toLocalTime().date());
}

void TestNoteList::tooltip_data()
{
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    // Tags win over the body when both are present.
    QTest::newRow("tags") << "work, ideas"
                          << "body"
                          << "work, ideas";
    // Unlike the preview, the body is shown as stored, leading blanks and all.
    QTest::newRow("body as stored") << ""
                                    << "  raw body"
                                    << "  raw body";
    // Without tags the body is cut at 100 code points, with no ellipsis.
    QTest::newRow("first 100 code points") << "" << QString::fromUtf16(u"\U0001F600").repeated(120)
                                           << QString::fromUtf16(u"\U0001F600").repeated(100);
    const QString many_tags = QStringLiteral("tag, ").repeated(200'000);
    QTest::newRow("megabytes of tags")
        << many_tags << "body" << many_tags.left(LIST_TOOLTIP_CODE_POINTS) + QChar(0x2026);
}

void TestNoteList::tooltip()
{
    QFETCH(QString, tags);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QCOMPARE(list_tooltip(tags, body), expected);
}

QTEST_MAIN(TestNoteList)
#include "tst_notelist.moc"
