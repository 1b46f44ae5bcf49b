/*
 * Checks the free tag and time-stamp functions, the stamp helpers of NoteRepository, the value
 * behaviour of Note and NoteRevision, and the build constants. Most checks are Qt data-driven
 * pairs: a *_data slot adds columns and named rows, and the slot of the same name fetches them and
 * compares one call against the expected value. According to these rows, parse_tags splits on
 * blanks, commas and '#', lower-cases fully, and keeps each name once in first-seen order.
 * format_tags joins those names with ", " and leaves its own output unchanged.
 */
#include "store/database.h"
#include "store/timestamp.h"

#include <QRegularExpression>
#include <QtTest>

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void parse_tags_data();
    void parse_tags();
    void parse_tags_ascii_shortcut_follows_the_general_rule();
    void parse_tags_many_names_data();
    void parse_tags_many_names();
    void format_tags_data();
    void format_tags();
    void format_tags_of_long_text_data();
    void format_tags_of_long_text();
    void time_stamp_data();
    void time_stamp();
    void now_is_utc_whole_seconds();
    void parse_time_stamp_data();
    void parse_time_stamp();
    void records_are_values();
    void constants();
};

void TestRecords::parse_tags_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty") << "" << QStringList{};
    // Three spellings that differ only in case give one name; the '#' and ',' around them act only
    // as separators.
    QTest::newRow("repeats in other case") << "#Work, work #WORK" << QStringList{"work"};
    QTest::newRow("all separators") << "a,b#c d" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("only separators") << "## , ," << QStringList{};
    // Semicolons and slashes are not separators, so they stay inside the names.
    QTest::newRow("other punctuation stays") << "one;two x/y" << QStringList{"one;two", "x/y"};
    QTest::newRow("ampersand") << "#Q&A #q&a Q&A" << QStringList{"q&a"};
    QTest::newRow("non-ascii case")
        << QString::fromUtf8("Zürich ZÜRICH") << QStringList{QString::fromUtf8("zürich")};
    QTest::newRow("tab line break no-break space")
        << QString::fromUtf16(u"a\tb\nc\u00a0d") << QStringList{"a", "b", "c", "d"};
    // The literal is split because a hex escape takes every hex digit after it: "\x1cb" would be a
    // single character, not \x1c followed by 'b'.
    QTest::newRow("file separators split") << QString("a\x1c"
                                                      "b\x1f"
                                                      "c")
                                           << QStringList{"a", "b", "c"};
    // A zero-width space is not a blank, so the name stays whole.
    QTest::newRow("zero-width space joins")
        << QString::fromUtf16(u"a\u200bb") << QStringList{QString::fromUtf16(u"a\u200bb")};
    // Lower-casing is full, not per character: the 8-unit U+0130 'stanbul' becomes the 9-unit 'i',
    // U+0307 'stanbul'.
    QTest::newRow("full lower-casing grows") << QString::fromUtf16(u"\u0130stanbul")
                                             << QStringList{QString::fromUtf16(u"i\u0307stanbul")};
    // Lower-casing does not fold, so ß is not turned into "ss" and the two words stay distinct
    // names.
    QTest::newRow("lower-casing, not folding")
        << QString::fromUtf16(u"Stra\u00dfe STRASSE")
        << QStringList{QString::fromUtf16(u"stra\u00dfe"), "strasse"};
    // Lower-casing depends on context: the last capital sigma becomes final ς (U+03C2), not σ.
    QTest::newRow("final sigma") << QString::fromUtf16(u"\u039f\u0394\u039f\u03a3")
                                 << QStringList{QString::fromUtf16(u"\u03bf\u03b4\u03bf\u03c2")};
    // As at the file-separator row, the split literal keeps 'b' out of the \x7f escape.
    QTest::newRow("delete character is no separator") << QString("A\x7f"
                                                                 "b")
                                                      << QStringList{"a\x7f"
                                                                     "b"};
    QTest::newRow("vertical tab and mixed scripts")
        << QString::fromUtf16(u"One\vTWO\u00a0Dr\u00fcben")
        << QStringList{"one", "two", QString::fromUtf16(u"dr\u00fcben")};
    // A name keeps the place of its first spelling in any case: "b A a B c" gives b, a, c.
    QTest::newRow("first-seen order") << "b A a B c" << QStringList{"b", "a", "c"};
}

void TestRecords::parse_tags()
{
    QFETCH(QString, input);
    QFETCH(QStringList, names);
    QCOMPARE(::parse_tags(input), names);
}

// ASCII text takes a shortcut; the same text after a non-ASCII letter takes
// the general rule. Every pair of ASCII characters splits and lower-cases the
// same both ways.
void TestRecords::parse_tags_ascii_shortcut_follows_the_general_rule()
{
    const QString accent = QString::fromUtf16(u"\u00e9");
    // All 128 × 128 pairs run. Character a appears twice, so a separator or a repeat in that slot
    // is tested in both places.
    for (char16_t a = 0; a < 0x80; ++a) {
        for (char16_t b = 0; b < 0x80; ++b) {
            const QString input = QStringLiteral("A") + QChar(a) + QStringLiteral("b") + QChar(b) +
                                  QStringLiteral("C") + QChar(a);
            // In the tests' own terms, plain ASCII input takes the shortcut. The input always
            // holds letters, so the list is never empty and first() is safe.
            QStringList shortcut = ::parse_tags(input);
            QVERIFY(!shortcut.isEmpty());
            // The accent is already lower case and starts the first name in both runs. For a=','
            // and b='x' this gives "éa","bxc" both ways.
            shortcut.first().prepend(accent);
            const QStringList general = ::parse_tags(accent + input);
            if (general != shortcut)
                QFAIL(qPrintable(QStringLiteral("characters %1 and %2: ").arg(int(a)).arg(int(b)) +
                                 general.join('|') + " against " + shortcut.join('|')));
        }
    }
}

void TestRecords::parse_tags_many_names_data()
{
    QTest::addColumn<QString>("accent");
    QTest::newRow("ascii") << QString();
    QTest::newRow("general rule") << QString::fromUtf16(u"\u00e9");
}

// Each name once, in first-seen order, also among hundreds of thousands:
// a check of every name against every earlier one never finishes here.
void TestRecords::parse_tags_many_names()
{
    QFETCH(QString, accent);
    // Comparing each of 500 000 names with every earlier one would take about 1.25e11 comparisons.
    constexpr int count = 500'000;
    QString value;
    for (int i = 0; i < count; ++i)
        value += QStringLiteral("#T%1%2 ").arg(i).arg(accent);
    // Every name again, in other case and reverse order: all repeats.
    for (int i = count - 1; i >= 0; i -= 7)
        value += QStringLiteral("t%1%2, ").arg(i).arg(accent);
    const QStringList names = ::parse_tags(value);
    QCOMPARE(names.size(), count);
    // "#T0" comes back lower-cased and without its '#'.
    QCOMPARE(names.first(), QStringLiteral("t0") + accent);
    QCOMPARE(names.at(12345), QStringLiteral("t12345") + accent);
    QCOMPARE(names.last(), QStringLiteral("t%1").arg(count - 1) + accent);
}

void TestRecords::format_tags_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("empty") << ""
                           << "";
    // A tab and the ideographic space U+3000 count as blanks, so nothing is left.
    QTest::newRow("blank") << QString::fromUtf16(u" \t\u3000 ") << "";
    QTest::newRow("repeat keeps first position") << "Ideas work IDEAS"
                                                 << "ideas, work";
    QTest::newRow("separators") << "#a,#b  c"
                                << "a, b, c";
    QTest::newRow("already formatted") << "a, q&a, to-do, 1.2"
                                       << "a, q&a, to-do, 1.2";
    QTest::newRow("formatted but a repeat") << "a, b, a"
                                            << "a, b";
    QTest::newRow("formatted but a capital") << "a, B"
                                             << "a, b";
    QTest::newRow("two blanks after a comma") << "a,  b"
                                              << "a, b";
    QTest::newRow("comma at the end") << "a, b, "
                                      << "a, b";
    QTest::newRow("no blank after a comma") << "a,b"
                                            << "a, b";
    QTest::newRow("blank before") << " a, b"
                                  << "a, b";
}

void TestRecords::format_tags()
{
    QFETCH(QString, input);
    QFETCH(QString, formatted);
    QCOMPARE(::format_tags(input), formatted);
    // Formatting the expected output again must return it unchanged.
    QCOMPARE(::format_tags(formatted), formatted);
}

namespace {

// 20 000 names t1 … t20000 in the stored form: long enough to be remembered.
QString long_formatted()
{
    QStringList names;
    for (int i = 1; i <= 20'000; ++i)
        names << QStringLiteral("t%1").arg(i);
    return names.join(QStringLiteral(", "));
}

} // namespace

void TestRecords::format_tags_of_long_text_data()
{
    // Each text has the stored form's length and differs from it in one
    // place; it is formatted right after the stored form was.
    const QString formatted = long_formatted();
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QString repeat = formatted;
    // "t20000" and "t19999" have the same length, so the size stays equal. The repeated last name
    // is dropped along with its ", ".
    repeat.replace(QStringLiteral("t20000"), QStringLiteral("t19999"));
    QTest::newRow("last name a repeat")
        << repeat << formatted.left(formatted.lastIndexOf(QStringLiteral(", ")));
    QString capital = formatted;
    // The first match is the name t500. A capital 'T' keeps the length and is lower-cased back, so
    // the stored form is expected.
    capital[capital.indexOf(QStringLiteral("t500,"))] = u'T';
    QTest::newRow("a capital") << capital << formatted;
    QString joined = formatted;
    // The match is the comma before t7. With ';' the text reads "t6; t7,", so the names become
    // "t6;" and "t7", which format as "t6;, t7,".
    joined[joined.indexOf(QStringLiteral(", t7,"))] = u';';
    QTest::newRow("a comma made a semicolon")
        << joined
        << QString(formatted).replace(QStringLiteral("t6, t7,"), QStringLiteral("t6;, t7,"));
    QTest::newRow("the stored form again") << formatted << formatted;
}

void TestRecords::format_tags_of_long_text()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString formatted = long_formatted();
    // The stored form is formatted first, so each row then checks a same-size text that differs in
    // one place and must get its own result.
    QCOMPARE(::format_tags(formatted), formatted);
    QCOMPARE(input.size(), formatted.size());
    QCOMPARE(::format_tags(input), expected);
    // Ties the two functions together: formatting equals parsing joined by ", ".
    QCOMPARE(::format_tags(input), ::parse_tags(input).join(QStringLiteral(", ")));
}

void TestRecords::time_stamp_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("stamp");
    // Milliseconds are cut, not rounded: 09.999 is written as 09.
    QTest::newRow("fraction truncated")
        << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 999), QTimeZone::utc())
        << "2024-03-05T07:08:09+00:00";
    // With the zone at +3600 s, 00:30:00.500 on 1 January is 23:30 UTC on 31 December. The year
    // goes back and the 500 ms are dropped.
    QTest::newRow("other zone converted")
        << QDateTime(QDate(2024, 1, 1), QTime(0, 30, 0, 500), QTimeZone(3600))
        << "2023-12-31T23:30:00+00:00";
}

void TestRecords::time_stamp()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, stamp);
    QCOMPARE(NoteRepository::_time_stamp(time), stamp);
}

void TestRecords::now_is_utc_whole_seconds()
{
    const QString stamp = NoteRepository::_now();
    // The pattern accepts only whole seconds and the offset +00:00.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\+00:00$"));
    QVERIFY2(form.match(stamp).hasMatch(), qPrintable(stamp));
    const QDateTime parsed = QDateTime::fromString(stamp, Qt::ISODate);
    // Two seconds of slack cover the cut fraction and a slow run.
    QVERIFY(qAbs(parsed.secsTo(QDateTime::currentDateTimeUtc())) <= 2);
}

void TestRecords::parse_time_stamp_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QDateTime>("instant");
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
    };
    QTest::newRow("own form") << "2024-03-05T07:08:09+00:00" << utc(2024, 3, 5, 7, 8, 9);
    QTest::newRow("own form, leap day")
        << "2024-02-29T23:59:59+00:00" << utc(2024, 2, 29, 23, 59, 59);
    // 01:30 at +02:00 on 10 June is 23:30 UTC on 9 June.
    QTest::newRow("other offset") << "2024-06-10T01:30:00+02:00" << utc(2024, 6, 9, 23, 30, 0);
    QTest::newRow("zulu") << "2024-06-10T01:30:00Z" << utc(2024, 6, 10, 1, 30, 0);
    QTest::newRow("no offset reads as UTC") << "2024-06-10T01:30:00" << utc(2024, 6, 10, 1, 30, 0);
    QTest::newRow("milliseconds") << "2024-06-10T01:30:00.250+00:00"
                                  << utc(2024, 6, 10, 1, 30, 0, 250);
    // This row is in the own form but has no valid month, so it must still be rejected.
    QTest::newRow("own form, no such month") << "2024-13-05T07:08:09+00:00" << QDateTime();
    QTest::newRow("own form, letter in the year") << "2o24-03-05T07:08:09+00:00" << QDateTime();
    QTest::newRow("no time stamp") << "yesterday" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

// Every reader of stamps (revision ages, list dates, the history rows) goes
// through this one parser; its fast path must agree with the general one.
void TestRecords::parse_time_stamp()
{
    QFETCH(QString, stamp);
    QFETCH(QDateTime, instant);
    const std::optional<QDateTime> parsed = ::parse_time_stamp(stamp);
    // An invalid QDateTime in a row means no value is expected.
    QCOMPARE(parsed.has_value(), instant.isValid());
    if (parsed)
        QCOMPARE(parsed->toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
}

void TestRecords::records_are_values()
{
    const Note a(1, "t", "x, y", "b", "c", "u", 0, 1);
    Note b = a;
    QCOMPARE(b, a);
    // Only the seventh argument differs, and that difference alone makes the notes unequal.
    QVERIFY(!(Note(1, "t", "x, y", "b", "c", "u", 1, 1) == a));
    // archived() reports the eighth constructor argument.
    QCOMPARE(a.archived(), 1);
    const NoteRevision r(3, 1, "t", "", "b", "c", "autosave");
    QCOMPARE(NoteRevision(r), r);
    // Only the last argument differs, and that alone makes the revisions unequal.
    QVERIFY(!(NoteRevision(3, 1, "t", "", "b", "c", "manual") == r));
}

void TestRecords::constants()
{
    QCOMPARE(QString(APP_VERSION), QString("0.1.2"));
    QVERIFY(QString(WEBSITE_URL).startsWith("https://"));
    QVERIFY(QString(FORUM_URL).startsWith("https://"));
}

// No application object is created; none of these checks needs one.
QTEST_APPLESS_MAIN(TestRecords)
#include "tst_records.moc"
