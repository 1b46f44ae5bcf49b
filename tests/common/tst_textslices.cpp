/*
 * Checks that TextSlices, text held as a list of QString pieces, compares against UTF-8 bytes
 * exactly as decoding them with text::from_utf8 would. It also checks that same_utf8_text compares
 * two byte arrays the same way, in either order. Rows cover invalid bytes, a kept leading
 * byte-order mark, an embedded NUL, and long inputs that cross the 64 KiB reading pieces,
 * including sequences that straddle a piece end. Each row runs again with the text cut at several
 * lengths, so pair splits and slice ends fall at many points.
 */
#include "common/text.h"
#include "common/textslices.h"

#include <QtTest>

namespace {

// Longer than the pieces stored text is read in (64 KiB), with sequences of
// every UTF-8 length across their ends.
QByteArray long_utf8()
{
    QByteArray bytes;
    // 200 KiB spans more than three 64 KiB pieces.
    while (bytes.size() < 200 * 1024)
        bytes += "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 ";
    return bytes;
}

// `text` cut into slices of `length` units, a surrogate pair split as an
// editor may split it.
TextSlices sliced(const QString &text, qsizetype length)
{
    QList<QString> slices;
    // The last slice may be shorter, because mid stops at the end. A length of 1 puts each unit,
    // and so each surrogate half, in its own slice.
    for (qsizetype at = 0; at < text.size(); at += length)
        slices << text.mid(at, length);
    return TextSlices(slices);
}

} // namespace

class TestTextSlices : public QObject {
    Q_OBJECT

private slots:
    void equals_utf8_reads_as_from_utf8_data();
    void equals_utf8_reads_as_from_utf8();
    void same_utf8_text_reads_as_from_utf8_data();
    void same_utf8_text_reads_as_from_utf8();
};

void TestTextSlices::equals_utf8_reads_as_from_utf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("equal");
    const QByteArray long_bytes = long_utf8();
    const QString long_text = text::from_utf8(long_bytes);
    // This is one byte short of a piece, so a sequence appended to it begins in the first piece
    // and ends in the next.
    const QByteArray boundary(64 * 1024 - 1, 'a');
    QTest::newRow("empty") << QByteArray() << QString() << true;
    QTest::newRow("empty against text") << QByteArray() << "a" << false;
    QTest::newRow("same") << QByteArray("plain text") << "plain text" << true;
    QTest::newRow("last character differs") << QByteArray("plain text") << "plain texT" << false;
    QTest::newRow("text one longer") << QByteArray("plain") << "plain!" << false;
    QTest::newRow("text one shorter") << QByteArray("plain") << "plai" << false;
    QTest::newRow("long, same") << long_bytes << long_text << true;
    QString changed = long_text;
    // Unit 100 Ki of the text comes from bytes past the first 64 KiB piece, so that piece still
    // compares equal.
    changed[100 * 1024] = QLatin1Char('#');
    QTest::newRow("long, differs past the first piece") << long_bytes << changed << false;
    QTest::newRow("long, text cut") << long_bytes << long_text.chopped(1) << false;
    QTest::newRow("long, text longer") << long_bytes << long_text + QLatin1Char('x') << false;
    QTest::newRow("invalid byte reads as U+FFFD") << QByteArray("a\xff"
                                                                "b")
                                                  << QString::fromUtf16(u"a\ufffdb") << true;
    // An invalid byte reads as U+FFFD, not as the Latin-1 character with the same value.
    QTest::newRow("invalid byte against its own code point")
        << QByteArray("a\xff"
                      "b")
        << QString::fromUtf16(u"a\u00ffb") << false;
    QTest::newRow("leading byte-order mark kept") << QByteArray("\xef\xbb\xbf"
                                                                "a")
                                                  << QChar(0xfeff) + QStringLiteral("a") << true;
    // The mark is kept when the bytes are read, so text without it differs.
    QTest::newRow("leading byte-order mark not dropped") << QByteArray("\xef\xbb\xbf"
                                                                       "a")
                                                         << "a" << false;
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3) << true;
    QTest::newRow("sequence across the pieces' end")
        << boundary + "\xe2\x82\xac" << QString::fromLatin1(boundary) + QChar(0x20ac) << true;
    // The sequence begun at the piece's last byte is broken by 'b', so it reads as one U+FFFD and
    // the b is kept.
    QTest::newRow("sequence cut at the pieces' end")
        << boundary + "\xe2"
                      "b"
        << QString::fromLatin1(boundary) + QChar(0xfffd) + QLatin1Char('b') << true;
    // Decoding never produces a lone surrogate, so text that holds one never equals any bytes.
    QTest::newRow("lone surrogate never stored")
        << QByteArray("a\xef\xbf\xbd") << QString::fromUtf16(u"a\xd800") << false;
}

void TestTextSlices::equals_utf8_reads_as_from_utf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, equal);
    // The row's expectation is first checked against from_utf8 itself.
    QCOMPARE(text::from_utf8(bytes) == text, equal);
    for (const qsizetype length :
         {qsizetype(1), qsizetype(3), qsizetype(7), qsizetype(40000), qsizetype(1) << 30}) {
        const TextSlices slices = sliced(text, length);
        QCOMPARE(slices.joined(), text);
        QCOMPARE(slices.equals_utf8(bytes), equal);
        // The result must hold however the text is cut, whether compared with a plain view or with
        // a single-slice TextSlices.
        QVERIFY(slices == QStringView(text));
        QVERIFY(slices == TextSlices(text));
    }
}

void TestTextSlices::same_utf8_text_reads_as_from_utf8_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("equal");
    const QByteArray long_bytes = long_utf8();
    QByteArray changed = long_bytes;
    // 150 KiB falls in the third piece of the bytes.
    changed[150 * 1024] = '#';
    QByteArray invalid = long_bytes;
    // Different invalid bytes at the same place each read as U+FFFD, so the two arrays count as
    // the same text.
    invalid.insert(150 * 1024, '\xff');
    QByteArray other_invalid = long_bytes;
    other_invalid.insert(150 * 1024, '\xfe');
    QTest::newRow("same bytes") << long_bytes << long_bytes << true;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << true;
    QTest::newRow("one empty") << QByteArray() << QByteArray("a") << false;
    QTest::newRow("differ past the first piece") << long_bytes << changed << false;
    QTest::newRow("one a prefix of the other") << long_bytes << long_bytes.chopped(1) << false;
    QTest::newRow("other invalid bytes read alike") << invalid << other_invalid << true;
    QTest::newRow("invalid byte against U+FFFD") << QByteArray("a\xff"
                                                               "b")
                                                 << QByteArray("a\xef\xbf\xbd"
                                                               "b")
                                                 << true;
    QTest::newRow("invalid byte against another character") << QByteArray("a\xff"
                                                                          "b")
                                                            << QByteArray("a\xc3\xbf"
                                                                          "b")
                                                            << false;
}

void TestTextSlices::same_utf8_text_reads_as_from_utf8()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, equal);
    QCOMPARE(text::from_utf8(a) == text::from_utf8(b), equal);
    QCOMPARE(text::same_utf8_text(a, b), equal);
    // Both orders are checked, so the comparison must not depend on which array comes first.
    QCOMPARE(text::same_utf8_text(b, a), equal);
}

QTEST_APPLESS_MAIN(TestTextSlices)
#include "tst_textslices.moc"
