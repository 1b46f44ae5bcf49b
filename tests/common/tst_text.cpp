/*
 * Checks the text helpers against Qt and ICU: trimming, splitting on whitespace and on line
 * breaks, case mapping, counting and ordering by code point, surrogate handling and UTF-8
 * conversion. Most cases are data-driven QtTest pairs: each _data slot declares columns and adds
 * rows, and its partner slot fetches them and compares the helper's result. ICU's root-locale
 * lowering is the reference for text::lower, both on listed words and on every code point, so any
 * shortcut the helper takes must agree with it. Two exhaustive loops walk all scalar values and
 * skip the surrogate range.
 */
#include "common/text.h"

#include <QRegularExpression>
#include <QtTest>

#include <unicode/ustring.h>

#include <string>
#include <vector>

namespace {

// The reference: ICU's full lower-casing in the root locale, with no shortcut.
QString icu_lower(const QString &s)
{
    // Lowering can make the text longer. U+0130 becomes two units, i and a combining dot. So the
    // buffer allows three units per input unit plus slack; a buffer sized to the input alone could
    // be too small and set a failure status.
    std::vector<UChar> out(std::size_t(s.size()) * 3 + 8);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        u_strToLower(out.data(), int32_t(out.size()), reinterpret_cast<const UChar *>(s.utf16()),
                     int32_t(s.size()), "", &status);
    // On failure the function returns a marker string that no row expects, so the comparison fails
    // visibly instead of reading an unfilled buffer.
    if (U_FAILURE(status))
        return QStringLiteral("<ICU failed>");
    // n is the length ICU wrote, so the unused slack is not part of the result.
    return QString(reinterpret_cast<const QChar *>(out.data()), n);
}

// Built by hand: QString::fromUcs4 and fromUtf16 drop a leading U+FEFF.
QString from_code_point(char32_t c)
{
    // Below U+10000 one UTF-16 unit holds the value. Above it, a surrogate pair is built; for
    // example, U+1F600 gives D83D then DE00.
    if (c < 0x10000)
        return QString(QChar(char16_t(c)));
    const QChar pair[] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(pair, 2);
}

bool is_surrogate(char32_t c)
{
    // D800 to DFFF are not scalar values, and from_code_point would turn them into a lone unit, so
    // the exhaustive loops skip them.
    return c >= 0xd800 && c <= 0xdfff;
}

} // namespace

// QtTest runs each test slot once per row that its same-named _data slot adds, and QFETCH reads
// that row's columns.
class TestText : public QObject {
    Q_OBJECT
private slots:
    void trim_data();
    void trim();
    void split_whitespace_data();
    void split_whitespace();
    void split_lines_data();
    void split_lines();
    void case_mapping_data();
    void case_mapping();
    void upper_case_data();
    void upper_case();
    void lower_equals_icu_data();
    void lower_equals_icu();
    void lower_equals_icu_for_every_code_point();
    void code_points();
    void code_point_order_data();
    void code_point_order();
    void lone_surrogates();
    void exact_utf8_length_data();
    void exact_utf8_length();
    void code_point_at();
    void utf8_keeps_a_leading_byte_order_mark_data();
    void utf8_keeps_a_leading_byte_order_mark();
    void utf8_encoding_of_every_code_point();
    void pattern_classes();
};

void TestText::trim_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("plain") << "  a b  " << "a b";
    // Characters 1C to 1F count as space for trimming, so they are stripped like blanks.
    QTest::newRow("file separators") << QString("\x1c\x1d a\x1e\x1f") << "a";
    QTest::newRow("nel and nbsp") << QString::fromUtf16(u"\u0085\u00a0a\u3000") << "a";
    QTest::newRow("line and paragraph separators") << QString::fromUtf16(u"\u2028a\u2029") << "a";
    // U+200B must survive trimming even though it is invisible.
    QTest::newRow("zero width space is not space") << QString::fromUtf16(u"\u200ba") << QString::fromUtf16(u"\u200ba");
    QTest::newRow("all space") << " \t\n" << "";
    QTest::newRow("empty") << "" << "";
}

void TestText::trim()
{
    QFETCH(QString, input);
    QFETCH(QString, trimmed);
    QCOMPARE(text::trim(input), trimmed);
    // Trimming the start and then the end must match trim, so both halves agree on what counts as
    // space.
    QCOMPARE(text::trim_end(text::trim_start(input)), trimmed);
}

void TestText::split_whitespace_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("runs") << " a  b\tc " << QStringList{"a", "b", "c"};
    // The literal is split so that the hex escape ends after 1f instead of taking in the b.
    QTest::newRow("unit separator") << QString("a\x1f" "b") << QStringList{"a", "b"};
    QTest::newRow("ideographic space") << QString::fromUtf16(u"x\u3000y") << QStringList{"x", "y"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only space") << " \n\t " << QStringList{};
    // The emoji's two units must stay together in one part, while the space, newline and space
    // after it act as one break.
    QTest::newRow("surrogate pair")
        << QString::fromUtf16(u"\U0001F600 \n a")
        << QStringList{QString::fromUtf16(u"\U0001F600"), "a"};
}

void TestText::split_whitespace()
{
    QFETCH(QString, input);
    QFETCH(QStringList, parts);
    QCOMPARE(text::split_whitespace(input), parts);
    // The collapsed form must equal the parts joined by single spaces. For example, " a  b\tc "
    // gives "a b c", and input that is all space gives an empty string.
    QCOMPARE(text::collapse_whitespace(input), parts.join(QLatin1Char(' ')));
}

void TestText::split_lines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("withEnds");
    QTest::newRow("empty") << "" << QStringList{} << QStringList{};
    // A final break ends the last line without starting an empty one, so "a\n" gives one line.
    QTest::newRow("final break") << "a\n" << QStringList{"a"} << QStringList{"a\n"};
    QTest::newRow("crlf is one") << "a\r\nb" << QStringList{"a", "b"} << QStringList{"a\r\n", "b"};
    // Two CRs are two breaks with an empty line between them, unlike CR LF, which is one break.
    QTest::newRow("cr cr") << "a\r\rb" << QStringList{"a", "", "b"} << QStringList{"a\r", "\r", "b"};
    QTest::newRow("vt ff") << "a\vb\fc" << QStringList{"a", "b", "c"} << QStringList{"a\v", "b\f", "c"};
    // Characters 1C to 1E, U+0085, U+2028 and U+2029 all end a line, and each stays attached to
    // its line when ends are kept.
    QTest::newRow("separators") << QString::fromUtf16(u"a\x1c" u"b\x1d" u"c\x1e" u"d\u0085e\u2028f\u2029")
                                << QStringList{"a", "b", "c", "d", "e", "f"}
                                << QStringList{QString::fromUtf16(u"a\x1c"), QString::fromUtf16(u"b\x1d"),
                                               QString::fromUtf16(u"c\x1e"), QString::fromUtf16(u"d\u0085"),
                                               QString::fromUtf16(u"e\u2028"), QString::fromUtf16(u"f\u2029")};
    // 1F is whitespace for trimming and splitting but is not a line break.
    QTest::newRow("unit separator is no break") << QString("a\x1f" "b") << QStringList{QString("a\x1f" "b")}
                                                << QStringList{QString("a\x1f" "b")};
    // "\n\n" gives two empty lines, not three, because the last break adds no line.
    QTest::newRow("blank lines") << "\n\n" << QStringList{"", ""} << QStringList{"\n", "\n"};
}

void TestText::split_lines()
{
    QFETCH(QString, input);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, withEnds);
    QCOMPARE(text::split_lines(input), lines);
    // With true, each line keeps its break, so concatenating withEnds gives back the input in
    // every row.
    QCOMPARE(text::split_lines(input, true), withEnds);
}

void TestText::case_mapping_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("lowered");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ascii") << "HeLLo" << "hello" << "hello";
    // Lowering turns a final capital sigma into the final form, while folding maps every sigma to
    // the same σ.
    QTest::newRow("final sigma") << QString::fromUtf16(u"ΟΔΟΣ") << QString::fromUtf16(u"οδος")
                                 << QString::fromUtf16(u"οδοσ");
    // One unit becomes two, i plus U+0307, under both lowering and folding.
    QTest::newRow("dotted capital i") << QString::fromUtf16(u"İ") << QString::fromUtf16(u"i\u0307")
                                      << QString::fromUtf16(u"i\u0307");
    // Folding expands ß to ss, while lowering leaves it alone.
    QTest::newRow("sharp s") << QString::fromUtf16(u"Straße") << QString::fromUtf16(u"straße") << "strasse";
    // Outside the BMP the mapping works on a surrogate pair, and both the input and the result are
    // two units.
    QTest::newRow("deseret outside bmp") << QString::fromUtf16(u"\U00010400") << QString::fromUtf16(u"\U00010428")
                                         << QString::fromUtf16(u"\U00010428");
    QTest::newRow("empty") << "" << "" << "";
}

void TestText::case_mapping()
{
    QFETCH(QString, input);
    QFETCH(QString, lowered);
    QFETCH(QString, folded);
    QCOMPARE(text::lower(input), lowered);
    QCOMPARE(text::casefold(input), folded);
}

// Capitals of both kinds in one word: the shortcuts must never stop at the
// first ASCII letter.
void TestText::upper_case_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("title_first");
    QTest::newRow("ascii") << "review"
                           << "REVIEW"
                           << "Review";
    // Upper-casing ß gives SS, so the result is one unit longer than the input.
    QTest::newRow("sharp s becomes two letters")
        << QString::fromUtf16(u"straße") << "STRASSE" << QString::fromUtf16(u"Straße");
    // When ß comes first, title case gives the two letters Ss.
    QTest::newRow("sharp s first") << QString::fromUtf16(u"ßa") << "SSA"
                                   << "Ssa";
    // This digraph has separate upper (Ǆ) and title (ǅ) forms, so title_first must use title case
    // and not upper case.
    QTest::newRow("title-case digraph")
        << QString::fromUtf16(u"ǆemal") << QString::fromUtf16(u"ǄEMAL")
        << QString::fromUtf16(u"ǅemal");
    // The ligature expands to two letters: FI in upper case, Fi in title case.
    QTest::newRow("ligature") << QString::fromUtf16(u"ﬁsh") << "FISH"
                              << QString::fromUtf16(u"Fish");
    // Only the first character changes, so the capital D further in stays as it is.
    QTest::newRow("rest left as it is") << "mcDonald"
                                        << "MCDONALD"
                                        << "McDonald";
    QTest::newRow("outside the bmp")
        << QString::fromUtf16(u"𐐨x") << QString::fromUtf16(u"𐐀X") << QString::fromUtf16(u"𐐀x");
    // A leading apostrophe stays, and the t after it is not capitalised: only the first character
    // is considered.
    QTest::newRow("no letter first") << "'tis"
                                     << "'TIS"
                                     << "'tis";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestText::upper_case()
{
    QFETCH(QString, input);
    QFETCH(QString, upper);
    QFETCH(QString, title_first);
    QCOMPARE(text::upper(input), upper);
    QCOMPARE(text::title_first(input), title_first);
}

void TestText::lower_equals_icu_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("lowered");
    // The rows mix words that change with words already lower. They include sigma in final and
    // inner positions, U+0130 at the start and inside a word, numeric and circled letters that
    // have lower-case forms, and a ligature that lowering leaves unchanged.
    const std::pair<const char16_t *, const char16_t *> rows[] = {
        {u"CAFÉ", u"café"},
        {u"ESPAÑIA", u"españia"},
        {u"STRAẞE", u"straße"},
        {u"ZÜRICH", u"zürich"},
        {u"ΟΔΟΣ", u"οδος"},
        {u"ΟΔΟΣ ΚΑΙ", u"οδος και"},
        {u"ΑΣ.", u"ας."},
        {u"İ", u"i\u0307"},
        {u"İSTANBUL", u"i\u0307stanbul"},
        {u"KİLO", u"ki\u0307lo"},
        {u"ǅEMAL", u"ǆemal"},
        {u"ÀB", u"àb"},
        {u"aÉ", u"aé"},
        {u"Hello", u"hello"},
        {u"HELLO WORLD", u"hello world"},
        {u"hello", u"hello"},
        {u"café", u"café"},
        {u"straße", u"straße"},
        {u"ÅNGSTRÖM", u"ångström"},
        {u"ⅫB", u"ⅻb"},
        {u"XⒶ", u"xⓐ"},
        {u"A\U00010400B", u"a\U00010428b"},
        {u"\U00010400", u"\U00010428"},
        {u"ПРИВЕТ", u"привет"},
        {u"ﬁ", u"ﬁ"},
        {u"123 _-", u"123 _-"},
        {u"", u""},
    };
    // Each row's name is its input in UTF-8, so the empty input gives an empty row name.
    for (const auto &[input, lowered] : rows)
        QTest::newRow(QString::fromUtf16(input).toUtf8().constData())
            << QString::fromUtf16(input) << QString::fromUtf16(lowered);
    // A lone high surrogate between two capitals must pass through unchanged while its neighbours
    // are lowered.
    QString lone = QStringLiteral("AB");
    lone.insert(1, QChar(0xd800));
    QString lone_lowered = QStringLiteral("ab");
    lone_lowered.insert(1, QChar(0xd800));
    QTest::newRow("lone surrogate") << lone << lone_lowered;
}

void TestText::lower_equals_icu()
{
    QFETCH(QString, input);
    QFETCH(QString, lowered);
    QCOMPARE(text::lower(input), lowered);
    // Checking both the listed value and ICU catches a wrong row as well as a wrong helper.
    QCOMPARE(text::lower(input), icu_lower(input));
}

// Every code point alone, after an ASCII capital and after a lower-case
// letter: whichever shortcut the text takes, the result is ICU's.
void TestText::lower_equals_icu_for_every_code_point()
{
    // Every mismatch is counted but only the first is recorded; mismatches++ == 0 is true only the
    // first time.
    int mismatches = 0;
    QString first;
    // This covers about 1.1 million scalar values, four words each, with two lowerings per word.
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        if (is_surrogate(c))
            continue;
        const QString one = from_code_point(c);
        // The four forms are: alone, after an ASCII capital, after a lower-case letter, and before
        // an ASCII capital.
        for (const QString &word : {one, QStringLiteral("A") + one, QStringLiteral("a") + one,
                                    one + QStringLiteral("A")}) {
            if (text::lower(word) != icu_lower(word) && mismatches++ == 0)
                first = QStringLiteral("U+%1 in %2").arg(uint(c), 0, 16).arg(word);
        }
    }
    QVERIFY2(mismatches == 0,
             qPrintable(QString::number(mismatches) + " mismatches, first " + first));
}

void TestText::code_points()
{
    const QString s = QString::fromUtf16(u"a😀b");
    // The emoji takes two UTF-16 units, so the size is 4 while the code-point count is 3.
    QCOMPARE(s.size(), 4);
    QCOMPARE(text::code_point_count(s), 3);
    QCOMPARE(text::left_code_points(s, 2), QString::fromUtf16(u"a😀"));
    QCOMPARE(text::left_code_points(s, 0), QString());
    // A count past the end returns the whole string.
    QCOMPARE(text::left_code_points(s, 10), s);
    QCOMPARE(text::mid_code_points(s, 1, 1), QString::fromUtf16(u"😀"));
    QCOMPARE(text::mid_code_points(s, 2), QString("b"));
    // Code point 2 (b) starts at unit 3, after a and the emoji's two units.
    QCOMPARE(text::utf16_offset(s, 2), 3);
}

void TestText::code_point_order_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    // By code point, U+1F600 sorts after U+FF21. A plain comparison of UTF-16 units would put its
    // first unit, D83D, before FF21.
    QTest::newRow("astral after fullwidth") << QString::fromUtf16(u"😀") << QString::fromUtf16(u"\uff21") << 1;
    QTest::newRow("prefix first") << "ab" << "abc" << -1;
    QTest::newRow("equal") << "x" << "x" << 0;
    // There is no numeric ordering: '1' sorts before '9', so tag10 comes first.
    QTest::newRow("differs inside") << "tag10" << "tag9" << -1;
    QTest::newRow("private use before astral") << QString::fromUtf16(u"a\ue000")
                                               << QString::fromUtf16(u"a\U0001F600") << -1;
    QTest::newRow("astral pairs sharing the high half")
        << QString::fromUtf16(u"\U0001F601") << QString::fromUtf16(u"\U0001F600") << 1;
    // U+10000 is greater than 'z', even though that code point is the first past the BMP.
    QTest::newRow("astral after ascii") << QString::fromUtf16(u"x\U00010000") << "xz" << 1;
}

void TestText::code_point_order()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int r = text::compare_code_points(a, b);
    // Only the sign is compared, so any magnitude the helper returns passes.
    QCOMPARE((r > 0) - (r < 0), sign);
}

void TestText::lone_surrogates()
{
    QString s = "a";
    s.append(QChar(0xd800));
    s.append("b");
    const QString fixed = text::replace_lone_surrogates(s);
    // The lone unit is replaced one for one with U+FFFD, so the length is unchanged.
    QCOMPARE(fixed.size(), s.size());
    QCOMPARE(fixed.at(1), QChar(QChar::ReplacementCharacter));
    const QString pair = QString::fromUtf16(u"😀");
    // A valid pair has no lone half and comes back unchanged.
    QCOMPARE(text::replace_lone_surrogates(pair), pair);
}

void TestText::exact_utf8_length_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<bool>("exact");
    QTest::newRow("empty") << QString() << true;
    // The length 3 keeps the embedded NUL, which counts as one byte.
    QTest::newRow("ASCII and NUL") << QString::fromUtf16(u"a\0b", 3) << true;
    QTest::newRow("two, three and four bytes")
        << QString::fromUtf16(u"\u00e9\u20ac\U0001F600\u0800\uffff") << true;
    QTest::newRow("leading byte-order mark") << QString::fromUtf16(u"\ufeffa") << true;
    // Even a real U+FFFD in the text yields no length, the same as the lone surrogates below.
    QTest::newRow("replacement character") << QString::fromUtf16(u"a\ufffd") << false;
    QTest::newRow("lone high surrogate") << QString(QChar(0xd800)) + "a" << false;
    QTest::newRow("high surrogate at the end") << "a" + QString(QChar(0xdbff)) << false;
    QTest::newRow("lone low surrogate") << "a" + QString(QChar(0xdc00)) << false;
}

void TestText::exact_utf8_length()
{
    QFETCH(QString, s);
    QFETCH(bool, exact);
    const std::optional<qsizetype> length = text::exact_utf8_length(s);
    QCOMPARE(length.has_value(), exact);
    if (exact) {
        // When a length is given, it must equal Qt's encoded size. For example, é, €, the emoji,
        // U+0800 and U+FFFF give 2+3+4+3+3 = 15 bytes.
        QCOMPARE(*length, s.toUtf8().size());
        // What a store keeps of it reads back as it.
        QCOMPARE(text::from_utf8(s.toUtf8()), s);
    }
}

void TestText::code_point_at()
{
    QString s = QString::fromUtf16(u"a😀");
    s.append(QChar(0xdc00));
    // next receives the index just past the code point that was read.
    qsizetype next = 0;
    QCOMPARE(text::code_point_at(s, 0, &next), U'a');
    QCOMPARE(next, 1);
    // The emoji spans units 1 and 2, so next moves to 3.
    QCOMPARE(text::code_point_at(s, 1, &next), U'😀');
    QCOMPARE(next, 3);
    // A lone low surrogate at the end reads as U+FFFD and advances by one unit.
    QCOMPARE(text::code_point_at(s, 3, &next), char32_t(0xfffd));
    QCOMPARE(next, 4);
}

void TestText::utf8_keeps_a_leading_byte_order_mark_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("decoded");
    // Built by hand, so the expected value itself still starts with the mark.
    const QString mark = from_code_point(0xfeff);
    QTest::newRow("leading mark") << QByteArray("\xef\xbb\xbfPlan") << mark + "Plan";
    QTest::newRow("mark alone") << QByteArray("\xef\xbb\xbf") << mark;
    QTest::newRow("two marks") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf") << mark + mark;
    QTest::newRow("mark inside") << QByteArray("a\xef\xbb\xbf") << QString::fromUtf16(u"a\ufeff");
    QTest::newRow("plain") << QByteArray("caf\xc3\xa9") << QString::fromUtf16(u"café");
    // The invalid sequence becomes one U+FFFD, and the '(' after it is kept.
    QTest::newRow("invalid bytes") << QByteArray("a\xc3(") << QString::fromUtf16(u"a\ufffd(");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestText::utf8_keeps_a_leading_byte_order_mark()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoded);
    QCOMPARE(text::from_utf8(bytes), decoded);
}

void TestText::utf8_encoding_of_every_code_point()
{
    std::string out;
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        if (is_surrogate(c))
            continue;
        out.clear();
        // Every scalar value is both encoded and decoded and checked against Qt; QFAIL stops the
        // test at the first failure.
        text::append_utf8(out, c);
        const QByteArray expected = from_code_point(c).toUtf8();
        if (QByteArray::fromStdString(out) != expected)
            QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 16)));
        if (text::from_utf8(expected) != from_code_point(c))
            QFAIL(qPrintable(QStringLiteral("decoding U+%1").arg(uint(c), 16)));
    }
}

void TestText::pattern_classes()
{
    // SPACE_CLASS is a pattern fragment. With Unicode properties on, one or more of it splits the
    // string.
    const QRegularExpression space(QString::fromLatin1(text::SPACE_CLASS) + "+",
                                   QRegularExpression::UseUnicodePropertiesOption);
    // Characters 1C and 1F must match as space, along with the blank.
    QCOMPARE(QString("a\x1c\x1f b").split(space), (QStringList{"a", "b"}));
    const QRegularExpression word(QString::fromLatin1(text::WORD_CLASS) + "+",
                                  QRegularExpression::UseUnicodePropertiesOption);
    // The word class takes accented letters, the underscore and digits but not hyphens, so the
    // match stops at the dashes.
    QCOMPARE(word.match(QString::fromUtf16(u"--Ñandú_2--")).captured(), QString::fromUtf16(u"Ñandú_2"));
}

// No application object is created; none of these helpers is given one.
QTEST_APPLESS_MAIN(TestText)
#include "tst_text.moc"
