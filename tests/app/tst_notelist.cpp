#include "app/notelist.h"
#include "common/text.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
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
    void words_data();
    void words();
    void words_follow_the_rule_for_every_code_point();
    void words_follow_the_rule_on_random_text();
    void document_count_follows_every_edit();
    void minutes_data();
    void minutes();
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
    QTest::newRow("today locally, yesterday in UTC") << "2024-06-09T23:30:00+00:00"
                                                     << "en"
                                                     << "TODAY";
    QTest::newRow("yesterday locally, two days ago in UTC") << "2024-06-08T23:30:00+00:00"
                                                            << "en"
                                                            << "YESTERDAY";
    QTest::newRow("earlier year") << "2019-03-05T10:00:00+00:00"
                                  << "en"
                                  << "MAR 05";
    QTest::newRow("no language means English") << "2019-03-05T10:00:00+00:00"
                                               << ""
                                               << "MAR 05";
    QTest::newRow("future date") << "2024-12-25T10:00:00+00:00"
                                 << "en"
                                 << "DEC 25";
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
    QCOMPARE(list_date_text(updated_at, QDate(2024, 6, 10), "TODAY", "YESTERDAY", language),
             expected);
}

void TestNoteList::preview_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first line of trimmed body") << "  \nBuy milk and eggs\nlater"
                                                << ""
                                                << "Buy milk and eggs";
    QTest::newRow("inner and trailing spaces of the line kept") << "a  b  \nc"
                                                                << ""
                                                                << "a  b  ";
    QTest::newRow("cut at 34 code points, no ellipsis")
        << QString(40, 'x') << "" << QString(34, 'x');
    // 33 letters then an emoji: the pair is the 34th code point and stays whole.
    QTest::newRow("emoji is one code point")
        << QString(33, 'a') + QString::fromUtf16(u"\U0001F600tail") << ""
        << QString(33, 'a') + QString::fromUtf16(u"\U0001F600");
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
    preview_data();
    const QString line30 = QString(30, 'w');
    QTest::newRow("spaces past the 30th code point, then the end")
        << line30 + QString(20, ' ') << "" << line30;
    QTest::newRow("spaces past the 30th code point, then a blank line")
        << line30 + QString(20, ' ') + "\n \n"
        << "" << line30;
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
    for (qsizetype points = 0; points <= length + 1; ++points) {
        const QString start = text::left_code_points(body, points);
        const bool whole = points >= length;
        const std::optional<QString> from_start = list_preview_of_start(start, whole, tags);
        if (from_start || whole)
            QCOMPARE(from_start.value_or("(none)"), preview);
        const std::optional<QString> tip = list_tooltip_of_start(tags, start, whole);
        if (tip || whole)
            QCOMPARE(tip.value_or("(none)"), tooltip);
        if (points >= 100)
            QVERIFY(tip);
    }
    // The list reads 120 code points: enough for a first line near the start.
    const QString start = text::left_code_points(body, 120);
    if (body.startsWith(QLatin1String("Buy")) || body.startsWith(QLatin1String("word")))
        QVERIFY(list_preview_of_start(start, length <= 120, tags));
}

void TestNoteList::label()
{
    QCOMPARE(list_label(true, "TODAY", "Plan", "Buy milk and eggs"),
             QString::fromUtf16(u"\u25cf TODAY  \u00b7  Plan\nBuy milk and eggs"));
    QCOMPARE(list_label(false, "MAR 05", "<b>x</b>", ""),
             QString::fromUtf16(u"MAR 05  \u00b7  <b>x</b>\n"));
}

void TestNoteList::label_keeps_a_title_on_one_line_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line feed") << "Plan\nB"
                               << "Plan B";
    QTest::newRow("CR LF is one break") << "a\r\nb"
                                        << "a b";
    QTest::newRow("CR CR are two") << "a\r\rb"
                                   << "a  b";
    QTest::newRow("every line break")
        << QString::fromUtf16(u"a\u000bb\u000cc\u001cd\u001de\u001ef\u0085g\u2028h\u2029i\rj")
        << "a b c d e f g h i j";
    QTest::newRow("break at either end") << "\nPlan\n"
                                         << " Plan ";
    QTest::newRow("unit separator is no break")
        << QStringLiteral(u"a\u001fb") << QStringLiteral(u"a\u001fb");
    // A row lays out what it is given: a title of megabytes is cut to a
    // prefix with an ellipsis, never split inside a code point.
    QTest::newRow("title at the bound")
        << QString(LIST_TITLE_CODE_POINTS, u'x') << QString(LIST_TITLE_CODE_POINTS, u'x');
    QTest::newRow("ten megabytes of title")
        << QString(10 * 1024 * 1024, u'x') << QString(LIST_TITLE_CODE_POINTS, u'x') + QChar(0x2026);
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
    QCOMPARE(label.count(u'\n'), 1);
}

void TestNoteList::local_date_follows_the_local_zone_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::newRow("midday") << "2024-06-10T12:00:00+00:00";
    QTest::newRow("before local midnight") << "2024-06-09T22:59:59+00:00";
    QTest::newRow("after local midnight") << "2024-06-09T23:00:00+00:00";
    QTest::newRow("new year") << "2023-12-31T23:30:00+00:00";
    QTest::newRow("leap day") << "2024-02-29T23:30:00+00:00";
    QTest::newRow("epoch") << "1970-01-01T00:00:00+00:00";
    QTest::newRow("other offset") << "2024-06-10T01:30:00+02:00";
}

// The C library's local time and Qt's (the fallback where the C library has
// no localtime_r) give the same calendar date.
void TestNoteList::local_date_follows_the_local_zone()
{
    QFETCH(QString, stamp);
    const QDateTime moment = QDateTime::fromString(stamp, Qt::ISODate);
    QVERIFY(moment.isValid());
    QCOMPARE(local_date(stamp), moment.toLocalTime().date());
}

void TestNoteList::tooltip_data()
{
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tags") << "work, ideas"
                          << "body"
                          << "work, ideas";
    QTest::newRow("body as stored") << ""
                                    << "  raw body"
                                    << "  raw body";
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

void TestNoteList::words_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("two words") << "hello world" << 2;
    QTest::newRow("contraction") << "don't" << 1;
    QTest::newRow("one apostrophe per word") << "rock'n'roll" << 2;
    QTest::newRow("typographic apostrophe") << QString::fromUtf16(u"don\u2019t") << 1;
    QTest::newRow("underscore separates") << "snake_case" << 2;
    QTest::newRow("hyphen separates") << "e-mail" << 2;
    QTest::newRow("dot separates") << "3.14" << 2;
    QTest::newRow("dangling apostrophe") << "dogs' bones" << 2;
    QTest::newRow("non-latin letters") << QString::fromUtf16(u"привет мир 東京") << 3;
    QTest::newRow("markdown punctuation") << "# Title\n- [[Link]] *x*" << 3;
    QTest::newRow("lone surrogate") << QString("ab ") + QChar(0xd800) + "cd" << 2;
}

void TestNoteList::words()
{
    QFETCH(QString, body);
    QFETCH(int, count);
    QCOMPARE(count_words(body), count);
}

namespace {

// The word rule as a pattern: count_words must give exactly its count.
int words_by_rule(const QString &body)
{
    static const QRegularExpression word(
        QStringLiteral(u"[\\p{L}\\p{N}]+(?:['\u2019][\\p{L}\\p{N}]+)?"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString text = body;
    // The pattern matches nothing in a text with a lone surrogate; it reads as U+FFFD.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(0xfffd);
    }
    int count = 0;
    for (auto matches = word.globalMatch(text); matches.hasNext(); matches.next())
        ++count;
    return count;
}

QString from_code_point(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

void TestNoteList::words_follow_the_rule_for_every_code_point()
{
    // One pattern run over every code point, each alone between spaces: the
    // positions it matches are the letters and numbers of the rule.
    QString all;
    QList<std::pair<char32_t, qsizetype>> offsets;
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        if (c >= 0xd800 && c <= 0xdfff)
            continue;
        offsets.append({c, all.size()});
        all += from_code_point(c);
        all += QLatin1Char(' ');
    }
    const QRegularExpression letter_or_number(QStringLiteral("[\\p{L}\\p{N}]"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QSet<qsizetype> matched;
    for (auto matches = letter_or_number.globalMatch(all); matches.hasNext();)
        matched.insert(matches.next().capturedStart());
    int checked = 0;
    for (const auto &[c, offset] : offsets) {
        const int expected = matched.contains(offset) ? 1 : 0;
        if (count_words(from_code_point(c)) != expected)
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
        ++checked;
    }
    QCOMPARE(checked, 0x110000 - 0x800);
}

void TestNoteList::words_follow_the_rule_on_random_text()
{
    // Pieces where the rule has its edges: both apostrophes, runs of them,
    // letters outside the BMP, marks, lone surrogates, digits and numerals.
    const QList<QString> pieces = {
        "a",
        "Z",
        "7",
        "'",
        QString(QChar(0x2019)),
        "_",
        " ",
        "\n",
        "-",
        QString(QChar(0x00bd)),
        QString(QChar(0x0301)),
        QString(QChar(0x00e9)),
        QString(QChar(0x4eac)),
        from_code_point(0x1d400),
        from_code_point(0x1f600),
        QString(QChar(0xd800)),
        QString(QChar(0xdc00)),
        QString(QChar(0x00a0)),
        QString(QChar(0x2028)),
        QString(QChar(0x0660)),
        "``",
        "#",
    };
    QRandomGenerator random(13);
    for (int round = 0; round < 20000; ++round) {
        QString body;
        const int length = (random.bounded(24));
        for (int i = 0; i < length; ++i)
            body += pieces[random.bounded(int(pieces.size()))];
        if (count_words(body) != words_by_rule(body))
            QFAIL(qPrintable(QStringLiteral("count differs for %1")
                                 .arg(QString::fromLatin1(body.toUtf8().toPercentEncoding()))));
    }
}

void TestNoteList::document_count_follows_every_edit()
{
    // Random edits of an editor's document, undo and redo, paragraph breaks
    // made and joined, the text replaced: after each, the kept count equals
    // a count of the whole plain text.
    const QList<QString> pieces = {"word",
                                   " ",
                                   "\n",
                                   "'",
                                   QString(QChar(0x2019)),
                                   "don't",
                                   "x_y",
                                   "\n\n",
                                   "3.14",
                                   QString(QChar(0x2029)),
                                   QString(QChar(0x2028)),
                                   QString(QChar(0x00a0)),
                                   "\u00e9t\u00e9"};
    QRandomGenerator random(7);
    QTextEdit editor;
    QTextDocument *document = editor.document();
    editor.setPlainText("first words\nand more");
    QCOMPARE(document_word_count(document), 4);
    for (int step = 0; step < 3000; ++step) {
        QTextCursor cursor(document);
        const int size = document->characterCount() - 1;
        const int at = (random.bounded(size + 1));
        switch (random.bounded(8)) {
        case 0:
        case 1:
        case 2: {
            QString inserted;
            for (int i = (random.bounded(1, 6)); i > 0; --i)
                inserted += pieces[random.bounded(int(pieces.size()))];
            cursor.setPosition(at);
            cursor.insertText(inserted);
            break;
        }
        case 3:
        case 4:
            cursor.setPosition(at);
            cursor.setPosition(std::min(size, at + (random.bounded(12))),
                               QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 5:
            document->undo();
            break;
        case 6:
            document->redo();
            break;
        default:
            // Now and then a body long enough to be counted from the whole text.
            if (random.bounded(20) == 0)
                editor.setPlainText(
                    QString("x one\ny'z two ")
                        .repeated(random.bounded(2) ? (random.bounded(4)) : 9000));
            break;
        }
        if (document_word_count(document) != count_words(document->toPlainText()))
            QFAIL(qPrintable(QStringLiteral("step %1: %2 against %3")
                                 .arg(step)
                                 .arg(document_word_count(document))
                                 .arg(count_words(document->toPlainText()))));
    }
}

void TestNoteList::minutes_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("minutes");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("200") << 200 << 1;
    QTest::newRow("201") << 201 << 2;
}

void TestNoteList::minutes()
{
    QFETCH(int, words);
    QFETCH(int, minutes);
    QCOMPARE(reading_minutes(words), minutes);
}

QTEST_MAIN(TestNoteList)
#include "tst_notelist.moc"
