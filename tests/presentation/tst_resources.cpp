/*
 * Checks the icon resources that resources::register_resources makes available: three PNGs at 16,
 * 32 and 64 pixels, stored uncompressed and for every locale. They are 8-bit palette images of
 * white and black with fixed metadata chunks. The larger sizes are exact 2x and 4x blow-ups of the
 * 16-pixel design. Helpers in the anonymous namespace split a PNG into chunks and build big-endian
 * fields. BLACK_COLUMNS is the expected design, row by row.
 */
#include "presentation/resources.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QResource>
#include <QtEndian>
#include <QtTest>

namespace {

// The type holds the four type bytes; the data holds the payload without its length field and CRC.
struct Chunk {
    QByteArray type;
    QByteArray data;
};

// The chunks of a PNG file in order; empty when the signature is wrong.
QList<Chunk> png_chunks(const QByteArray &file)
{
    QList<Chunk> chunks;
    if (!file.startsWith("\x89PNG\r\n\x1a\n"))
        return chunks;
    // Parsing starts after the 8-byte signature.
    qsizetype pos = 8;
    // Each chunk has 12 bytes of framing (length, type, CRC), so fewer than 12 bytes left ends the
    // walk.
    while (pos + 12 <= file.size()) {
        const quint32 length = qFromBigEndian<quint32>(file.constData() + pos);
        // If the length runs past the end, mid clips the data to what is left.
        chunks.append({file.mid(pos + 4, 4), file.mid(pos + 8, length)});
        // For example, an IHDR with length 13 moves pos from 8 to 33.
        pos += 12 + length;
    }
    return chunks;
}

// Returns the first chunk of the given type. When there is none it returns a default QByteArray,
// so isNull can tell an absent chunk apart.
QByteArray chunk_data(const QList<Chunk> &chunks, const char *type)
{
    for (const Chunk &chunk : chunks) {
        if (chunk.type == type)
            return chunk.data;
    }
    return QByteArray();
}

// For example, 16 gives the bytes 00 00 00 10.
QByteArray big_endian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The black columns of each row of the 16-pixel design, written out by hand.
const QList<QList<int>> BLACK_COLUMNS = {
    {},
    {},
    {},
    {},
    {4, 5, 11, 12},
    {3, 4, 5, 6, 10, 11, 12, 13},
    {3, 4, 5, 6, 10, 11, 12, 13},
    {3, 4, 5, 6, 10, 11, 12, 13},
    {4, 5, 6, 11, 12, 13},
    {4, 5, 11, 12},
    {3, 4, 10, 11},
    {3, 10},
    {2, 9},
    {},
    {},
    {},
};

} // namespace

class TestResources : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void folder_lists_three_icons();
    void images_data();
    void images();
    void pixels_data();
    void pixels();
    void larger_sizes_scale_the_design();
};

// Registering twice must be harmless, since every later test reads the same resources.
void TestResources::initTestCase()
{
    resources::register_resources();
    resources::register_resources(); // a second call changes nothing
}

void TestResources::folder_lists_three_icons()
{
    // The listing is sorted by name and must hold exactly these three files, nothing more.
    QCOMPARE(QDir(QStringLiteral(":/icons/")).entryList(QDir::AllEntries, QDir::Name),
             (QStringList{"16.png", "32.png", "64.png"}));
}

void TestResources::images_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("64") << 64;
}

void TestResources::images()
{
    QFETCH(int, size);
    const QString path = QStringLiteral(":/icons/%1.png").arg(size);

    const QResource resource(path);
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    // Stored for locale C: found whatever locale asks for it.
    QVERIFY(QResource(path, QLocale(QLocale::Spanish, QLocale::Mexico)).isValid());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<Chunk> chunks = png_chunks(file.readAll());
    QVERIFY(!chunks.isEmpty());
    QCOMPARE(chunks.first().type, QByteArray("IHDR"));
    QCOMPARE(chunks.last().type, QByteArray("IEND"));

    const QByteArray header = chunk_data(chunks, "IHDR");
    QCOMPARE(header.size(), 13);
    // The first eight IHDR bytes are width then height, both equal to the requested size.
    QCOMPARE(header.left(8), big_endian(size) + big_endian(size));
    QCOMPARE(int(header[8]), 8); // bits per pixel
    QCOMPARE(int(header[9]), 3); // palette
    // The palette has two entries: index 0 is white and index 1 is black.
    QCOMPARE(chunk_data(chunks, "PLTE"), QByteArray("\xff\xff\xff\x00\x00\x00", 6));
    // Without tRNS the image has no transparency, which hasAlphaChannel confirms below.
    QVERIFY(chunk_data(chunks, "tRNS").isNull());
    QCOMPARE(chunk_data(chunks, "sRGB").size(), 1);
    QCOMPARE(chunk_data(chunks, "gAMA"), big_endian(45455));
    // The pHYs chunk holds x and y pixels per unit; unit byte 1 means metres, which QImage reports
    // back as dotsPerMeterX.
    QCOMPARE(chunk_data(chunks, "pHYs"),
             big_endian(3779) + big_endian(3779) + QByteArray(1, '\x01'));

    const QImage image(path);
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(!image.hasAlphaChannel());
    QCOMPARE(image.dotsPerMeterX(), 3779);
}

void TestResources::pixels_data()
{
    QTest::addColumn<int>("row");
    // Each row gets its own test row, so a failure names the row that differs.
    for (int row = 0; row < 16; ++row)
        QTest::addRow("row %d", row) << row;
}

void TestResources::pixels()
{
    QFETCH(int, row);
    const QImage image(QStringLiteral(":/icons/16.png"));
    QList<int> black;
    for (int x = 0; x < 16; ++x) {
        const QRgb pixel = image.pixel(x, row);
        // Any colour other than pure white or black fails, whatever the column.
        QVERIFY(pixel == qRgb(255, 255, 255) || pixel == qRgb(0, 0, 0));
        if (pixel == qRgb(0, 0, 0))
            black.append(x);
    }
    QCOMPARE(black, BLACK_COLUMNS[row]);
}

void TestResources::larger_sizes_scale_the_design()
{
    // Both sides are converted to RGB32 so that pixels compare as colours, not palette indices.
    const QImage design =
        QImage(QStringLiteral(":/icons/16.png")).convertToFormat(QImage::Format_RGB32);
    for (int factor : {2, 4}) {
        const QImage large = QImage(QStringLiteral(":/icons/%1.png").arg(16 * factor))
                                 .convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < large.height(); ++y) {
            for (int x = 0; x < large.width(); ++x)
                QCOMPARE(large.pixel(x, y), design.pixel(x / factor, y / factor));
        }
    }
    // Scaled down by 4, nearest neighbour, the largest is the design again.
    const QImage reduced = QImage(QStringLiteral(":/icons/64.png"))
                               .convertToFormat(QImage::Format_RGB32)
                               .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // QImage equality requires the same size, format and pixels.
    QCOMPARE(reduced, design);
}

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
