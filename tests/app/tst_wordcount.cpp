/*
 * Checks the word count, the count kept for an editor's document and the reading time. Fixed rows
 * cover apostrophes, separators, non-Latin letters and lone surrogates. words_by_rule restates the
 * word rule as a regular expression, and two tests compare count_words with it over every code
 * point and over random text. A third test drives random edits, undo and redo through a QTextEdit
 * and requires document_word_count to equal a fresh count of the plain text after every step.
 * Another test checks that a highlighter writing its own block data and state leaves that count
 * right.
 */
#include "app/wordcount.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

class TestWordCount : public QObject {
    Q_OBJECT
private slots:
    void words_data();
    void words();
    void words_follow_the_rule_for_every_code_point();
    void words_follow_the_rule_on_random_text();
    void document_count_follows_every_edit();
    void highlighter_leaves_the_count_alone_data();
    void highlighter_leaves_the_count_alone();
    void minutes_data();
    void minutes();
};

void TestWordCount::words_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("two words") << "hello world" << 2;
    QTest::newRow("contraction") << "don't" << 1;
    // Only one apostrophe joins two runs: the rule takes "rock'n", the next apostrophe has no run
    // after it inside that match, and "roll" is a second word.
    QTest::newRow("one apostrophe per word") << "rock'n'roll" << 2;
    QTest::newRow("typographic apostrophe") << QString::fromUtf16(u"don\u2019t") << 1;
    QTest::newRow("underscore separates") << "snake_case" << 2;
    QTest::newRow("hyphen separates") << "e-mail" << 2;
    QTest::newRow("dot separates") << "3.14" << 2;
    // An apostrophe with no letter or number after it is not part of the word, so "dogs" and
    // "bones" make 2.
    QTest::newRow("dangling apostrophe") << "dogs' bones" << 2;
    QTest::newRow("non-latin letters") << QString::fromUtf16(u"привет мир 東京") << 3;
    // Only "Title", "Link" and "x" are runs of letters; the markup characters separate them,
    // giving 3.
    QTest::newRow("markdown punctuation") << "# Title\n- [[Link]] *x*" << 3;
    // The unpaired half is no letter, so it splits "ab" from "cd" and the count stays 2.
    QTest::newRow("lone surrogate") << QString("ab ") + QChar(0xd800) + "cd" << 2;
}

void TestWordCount::words()
{
    QFETCH(QString, body);
    QFETCH(int, count);
    QCOMPARE(count_words(body), count);
}

namespace {

// The word rule as a pattern: count_words must give exactly its count.
int words_by_rule(const QString &body)
{
    // A word is a run of letters or numbers, optionally followed by one apostrophe (ASCII or
    // U+2019) and a second run; a further apostrophe starts no continuation.
    static const QRegularExpression word(
        QStringLiteral(u"[\\p{L}\\p{N}]+(?:['\u2019][\\p{L}\\p{N}]+)?"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString text = body;
    // The pattern matches nothing in a text with a lone surrogate; it reads as U+FFFD.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A valid high-low pair is stepped over as one code point so that only unpaired halves are
        // replaced; "a", lone U+D800, "b" becomes "a", U+FFFD, "b", which counts 2.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(0xfffd);
    }
    int count = 0;
    // globalMatch yields non-overlapping matches from left to right, each of which is one word.
    for (auto matches = word.globalMatch(text); matches.hasNext(); matches.next())
        ++count;
    return count;
}

QString from_code_point(char32_t c)
{
    // One code point becomes one UTF-16 unit, or a surrogate pair above U+FFFF.
    return QString::fromUcs4(&c, 1);
}

} // namespace

void TestWordCount::words_follow_the_rule_for_every_code_point()
{
    // One pattern run over every code point, each alone between spaces: the
    // positions it matches are the letters and numbers of the rule.
    QString all;
    QList<std::pair<char32_t, qsizetype>> offsets;
    // Surrogates are skipped because they are no code points of their own; offsets records where
    // each code point starts in the joined text.
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        if (c >= 0xd800 && c <= 0xdfff)
            continue;
        offsets.append({c, all.size()});
        all += from_code_point(c);
        all += QLatin1Char(' ');
    }
    // Run once over the whole text rather than once per code point; a match starting at a recorded
    // offset marks that code point as a letter or number.
    const QRegularExpression letter_or_number(QStringLiteral("[\\p{L}\\p{N}]"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QSet<qsizetype> matched;
    for (auto matches = letter_or_number.globalMatch(all); matches.hasNext();)
        matched.insert(matches.next().capturedStart());
    int checked = 0;
    for (const auto &[c, offset] : offsets) {
        // Alone, a letter or number is exactly one word and anything else is none.
        const int expected = matched.contains(offset) ? 1 : 0;
        if (count_words(from_code_point(c)) != expected)
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'))));
        ++checked;
    }
    // 0x110000 code points in all, less the 0x800 surrogates skipped, gives 1,112,064 checks.
    QCOMPARE(checked, 0x110000 - 0x800);
}

void TestWordCount::words_follow_the_rule_on_random_text()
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
    // A fixed seed makes every run build the same bodies, so a failure recurs.
    QRandomGenerator random(13);
    for (int round = 0; round < 20000; ++round) {
        QString body;
        // Bodies of 0 to 23 pieces, so the empty body is among them.
        const int length = (random.bounded(24));
        for (int i = 0; i < length; ++i)
            body += pieces[random.bounded(int(pieces.size()))];
        // The failing body is printed percent-encoded so spaces, line breaks and marks can be read
        // in the message.
        if (count_words(body) != words_by_rule(body))
            QFAIL(qPrintable(QStringLiteral("count differs for %1")
                                 .arg(QString::fromLatin1(body.toUtf8().toPercentEncoding()))));
    }
}

void TestWordCount::document_count_follows_every_edit()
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
    // A fixed seed repeats the same sequence of edits on every run.
    QRandomGenerator random(7);
    QTextEdit editor;
    QTextDocument *document = editor.document();
    editor.setPlainText("first words\nand more");
    // "first", "words", "and", "more".
    QCOMPARE(document_word_count(document), 4);
    for (int step = 0; step < 3000; ++step) {
        QTextCursor cursor(document);
        // characterCount includes the final paragraph separator, so size is the text length and
        // positions 0 to size are valid.
        const int size = document->characterCount() - 1;
        const int at = (random.bounded(size + 1));
        // Values 0 to 2 insert, 3 and 4 delete, 5 undoes, 6 redoes and 7 makes one of the rare
        // large changes.
        switch (random.bounded(8)) {
        case 0:
        case 1:
        case 2: {
            QString inserted;
            // bounded(1, 6) gives 1 to 5 pieces.
            for (int i = (random.bounded(1, 6)); i > 0; --i)
                inserted += pieces[random.bounded(int(pieces.size()))];
            cursor.setPosition(at);
            cursor.insertText(inserted);
            break;
        }
        case 3:
        case 4:
            cursor.setPosition(at);
            // Up to 11 characters are selected, clamped at size so the selection never runs past
            // the end.
            cursor.setPosition(std::min(size, at + (random.bounded(12))), QTextCursor::KeepAnchor);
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
                editor.setPlainText(QString("x one\ny'z two ")
                                        .repeated(random.bounded(2) ? (random.bounded(4)) : 9000));
            // or a long span of lines put in past the start, as a body
            // filled in slices is.
            else if (random.bounded(40) == 0) {
                cursor.setPosition(at);
                // The no-break space is no letter, so each repeat is 3 words: 27,000 in all.
                cursor.insertText(QString("ab\u00a0cd\nef ").repeated(9000));
            }
            break;
        }
        // Recounting the whole plain text after every step catches any edit the kept count missed.
        if (document_word_count(document) != count_words(document->toPlainText()))
            QFAIL(qPrintable(QStringLiteral("step %1: %2 against %3")
                                 .arg(step)
                                 .arg(document_word_count(document))
                                 .arg(count_words(document->toPlainText()))));
    }
}

namespace {

// Keeps data in every block, as a syntax highlighter does.
class MarkingHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Each pass replaces the block's user data with a new object and sets its state to the text
    // length, so the count must stay right even when both are overwritten.
    void highlightBlock(const QString &text) override
    {
        setCurrentBlockUserData(new QTextBlockUserData);
        setCurrentBlockState(int(text.size()));
    }
};

} // namespace

void TestWordCount::highlighter_leaves_the_count_alone_data()
{
    QTest::addColumn<bool>("counted_first");
    // One row asks for the count before the highlighter attaches, the other only after it has run.
    QTest::newRow("count kept before the highlighter") << true;
    QTest::newRow("highlighter before the count") << false;
}

void TestWordCount::highlighter_leaves_the_count_alone()
{
    QFETCH(bool, counted_first);
    QTextEdit editor;
    QTextDocument *document = editor.document();
    // 2 + 2 + 0 + 3 = 7 words over four blocks, one of them empty.
    editor.setPlainText("first words\nand more\n\nlast line here");
    if (counted_first)
        QCOMPARE(document_word_count(document), 7);
    MarkingHighlighter highlighter(document);
    highlighter.rehighlight();
    QCOMPARE(document_word_count(document), 7);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // Adds "again", "two" and "more": 10.
    cursor.insertText(" again\ntwo more");
    QCOMPARE(document_word_count(document), 10);
    cursor.setPosition(0);
    // The selection runs from the start to the start of the second block, so removing it drops the
    // first line and its break.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCOMPARE(document_word_count(document), count_words(document->toPlainText()));
    // A second pass overwrites the block data again after the removal.
    highlighter.rehighlight();
    QCOMPARE(document_word_count(document), count_words(document->toPlainText()));
}

void TestWordCount::minutes_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("minutes");
    // One minute for each 200 words begun: 0 gives 0, 1 to 200 give 1, 201 gives 2.
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 1;
    QTest::newRow("200") << 200 << 1;
    QTest::newRow("201") << 201 << 2;
}

void TestWordCount::minutes()
{
    QFETCH(int, words);
    QFETCH(int, minutes);
    QCOMPARE(reading_minutes(words), minutes);
}

QTEST_MAIN(TestWordCount)
#include "tst_wordcount.moc"
