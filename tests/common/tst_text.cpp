#include "common/text.h"

#include <QRegularExpression>
#include <QtTest>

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
    void code_points();
    void code_point_order_data();
    void code_point_order();
    void lone_surrogates();
    void pattern_classes();
};

void TestText::trim_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("plain") << "  a b  " << "a b";
    QTest::newRow("file separators") << QString("\x1c\x1d a\x1e\x1f") << "a";
    QTest::newRow("nel and nbsp") << QString::fromUtf16(u"\u0085\u00a0a\u3000") << "a";
    QTest::newRow("line and paragraph separators") << QString::fromUtf16(u"\u2028a\u2029") << "a";
    QTest::newRow("zero width space is not space") << QString::fromUtf16(u"\u200ba") << QString::fromUtf16(u"\u200ba");
    QTest::newRow("all space") << " \t\n" << "";
    QTest::newRow("empty") << "" << "";
}

void TestText::trim()
{
    QFETCH(QString, input);
    QFETCH(QString, trimmed);
    QCOMPARE(text::trim(input), trimmed);
    QCOMPARE(text::trim_end(text::trim_start(input)), trimmed);
}

void TestText::split_whitespace_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("runs") << " a  b\tc " << QStringList{"a", "b", "c"};
    QTest::newRow("unit separator") << QString("a\x1f" "b") << QStringList{"a", "b"};
    QTest::newRow("ideographic space") << QString::fromUtf16(u"x\u3000y") << QStringList{"x", "y"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestText::split_whitespace()
{
    QFETCH(QString, input);
    QFETCH(QStringList, parts);
    QCOMPARE(text::split_whitespace(input), parts);
}

void TestText::split_lines_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("withEnds");
    QTest::newRow("empty") << "" << QStringList{} << QStringList{};
    QTest::newRow("final break") << "a\n" << QStringList{"a"} << QStringList{"a\n"};
    QTest::newRow("crlf is one") << "a\r\nb" << QStringList{"a", "b"} << QStringList{"a\r\n", "b"};
    QTest::newRow("cr cr") << "a\r\rb" << QStringList{"a", "", "b"} << QStringList{"a\r", "\r", "b"};
    QTest::newRow("vt ff") << "a\vb\fc" << QStringList{"a", "b", "c"} << QStringList{"a\v", "b\f", "c"};
    QTest::newRow("separators") << QString::fromUtf16(u"a\x1c" u"b\x1d" u"c\x1e" u"d\u0085e\u2028f\u2029")
                                << QStringList{"a", "b", "c", "d", "e", "f"}
                                << QStringList{QString::fromUtf16(u"a\x1c"), QString::fromUtf16(u"b\x1d"),
                                               QString::fromUtf16(u"c\x1e"), QString::fromUtf16(u"d\u0085"),
                                               QString::fromUtf16(u"e\u2028"), QString::fromUtf16(u"f\u2029")};
    QTest::newRow("unit separator is no break") << QString("a\x1f" "b") << QStringList{QString("a\x1f" "b")}
                                                << QStringList{QString("a\x1f" "b")};
    QTest::newRow("blank lines") << "\n\n" << QStringList{"", ""} << QStringList{"\n", "\n"};
}

void TestText::split_lines()
{
    QFETCH(QString, input);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, withEnds);
    QCOMPARE(text::split_lines(input), lines);
    QCOMPARE(text::split_lines(input, true), withEnds);
}

void TestText::case_mapping_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("lowered");
    QTest::addColumn<QString>("folded");
    QTest::newRow("ascii") << "HeLLo" << "hello" << "hello";
    QTest::newRow("final sigma") << QString::fromUtf16(u"ΟΔΟΣ") << QString::fromUtf16(u"οδος")
                                 << QString::fromUtf16(u"οδοσ");
    QTest::newRow("dotted capital i") << QString::fromUtf16(u"İ") << QString::fromUtf16(u"i\u0307")
                                      << QString::fromUtf16(u"i\u0307");
    QTest::newRow("sharp s") << QString::fromUtf16(u"Straße") << QString::fromUtf16(u"straße") << "strasse";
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

void TestText::code_points()
{
    const QString s = QString::fromUtf16(u"a😀b");
    QCOMPARE(s.size(), 4);
    QCOMPARE(text::code_point_count(s), 3);
    QCOMPARE(text::left_code_points(s, 2), QString::fromUtf16(u"a😀"));
    QCOMPARE(text::left_code_points(s, 0), QString());
    QCOMPARE(text::left_code_points(s, 10), s);
    QCOMPARE(text::mid_code_points(s, 1, 1), QString::fromUtf16(u"😀"));
    QCOMPARE(text::mid_code_points(s, 2), QString("b"));
    QCOMPARE(text::utf16_offset(s, 2), 3);
}

void TestText::code_point_order_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("sign");
    QTest::newRow("astral after fullwidth") << QString::fromUtf16(u"😀") << QString::fromUtf16(u"\uff21") << 1;
    QTest::newRow("prefix first") << "ab" << "abc" << -1;
    QTest::newRow("equal") << "x" << "x" << 0;
}

void TestText::code_point_order()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, sign);
    const int r = text::compare_code_points(a, b);
    QCOMPARE((r > 0) - (r < 0), sign);
}

void TestText::lone_surrogates()
{
    QString s = "a";
    s.append(QChar(0xd800));
    s.append("b");
    const QString fixed = text::replace_lone_surrogates(s);
    QCOMPARE(fixed.size(), s.size());
    QCOMPARE(fixed.at(1), QChar(QChar::ReplacementCharacter));
    const QString pair = QString::fromUtf16(u"😀");
    QCOMPARE(text::replace_lone_surrogates(pair), pair);
}

void TestText::pattern_classes()
{
    const QRegularExpression space(QString::fromLatin1(text::SPACE_CLASS) + "+",
                                   QRegularExpression::UseUnicodePropertiesOption);
    QCOMPARE(QString("a\x1c\x1f b").split(space), (QStringList{"a", "b"}));
    const QRegularExpression word(QString::fromLatin1(text::WORD_CLASS) + "+",
                                  QRegularExpression::UseUnicodePropertiesOption);
    QCOMPARE(word.match(QString::fromUtf16(u"--Ñandú_2--")).captured(), QString::fromUtf16(u"Ñandú_2"));
}

QTEST_APPLESS_MAIN(TestText)
#include "tst_text.moc"
