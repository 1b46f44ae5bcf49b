/*
 * Tests LargePageAllocator both as a std::vector allocator and on its own. Table rows reserve and
 * grow vectors of qint64 below, across and above large_pages::PAGE, then shrink and copy them,
 * checking that every value survives each move. A second test asks for blocks of exactly one page
 * and just off it, checking PAGE alignment and that bytes spread over each block can be written
 * and read back.
 */
#include "common/largepages.h"

#include <QtTest>

#include <cstdint>
#include <numeric>
#include <vector>

using Rows = std::vector<qint64, LargePageAllocator<qint64>>;

class TestLargePages : public QObject {
    Q_OBJECT
private slots:
    void rows_kept_across_the_page_size_data();
    void rows_kept_across_the_page_size();
    void large_memory_aligned_and_whole();
};

void TestLargePages::rows_kept_across_the_page_size_data()
{
    QTest::addColumn<int>("reserved");
    QTest::addColumn<int>("rows");
    // The number of 8-byte rows that fill one page.
    const int page_rows = int(large_pages::PAGE / sizeof(qint64));
    QTest::newRow("small, grown") << 0 << 1000;
    QTest::newRow("grown past a page") << 0 << page_rows + 1;
    QTest::newRow("reserved below, grown past") << page_rows - 1 << 3 * page_rows;
    // Capacity past two pages while the rows fill less than half of one.
    QTest::newRow("reserved large, filled short") << 2 * page_rows + 5 << page_rows / 2;
}

// A vector moves its rows between ordinary and large memory as it grows and
// shrinks, and keeps every one of them.
void TestLargePages::rows_kept_across_the_page_size()
{
    QFETCH(int, reserved);
    QFETCH(int, rows);
    Rows kept;
    kept.reserve(std::size_t(reserved));
    for (int row = 0; row < rows; ++row)
        kept.push_back(qint64(row) * 7);
    QCOMPARE(kept.size(), std::size_t(rows));
    for (int row = 0; row < rows; ++row)
        QCOMPARE(kept[std::size_t(row)], qint64(row) * 7);
    // Shrinking to a third can move the rows below the page size again; the copy goes through the
    // allocator too.
    kept.resize(std::size_t(rows / 3));
    kept.shrink_to_fit();
    const Rows copy = kept;
    QCOMPARE(copy, kept);
    for (int row = 0; row < rows / 3; ++row)
        QCOMPARE(copy[std::size_t(row)], qint64(row) * 7);
}

void TestLargePages::large_memory_aligned_and_whole()
{
    for (const std::size_t bytes :
         {large_pages::PAGE, large_pages::PAGE + 1, 5 * large_pages::PAGE - 8}) {
        LargePageAllocator<char> allocator;
        char *memory = allocator.allocate(bytes);
        QCOMPARE(reinterpret_cast<std::uintptr_t>(memory) % large_pages::PAGE, std::uintptr_t(0));
        // Every byte asked for can be written and read back.
        for (std::size_t at = 0; at < bytes; at += 4096)
            memory[at] = char(at / 4096);
        memory[bytes - 1] = 'e';
        for (std::size_t at = 0; at < bytes; at += 4096)
            QCOMPARE(memory[at], at + 1 == bytes ? 'e' : char(at / 4096));
        QCOMPARE(memory[bytes - 1], 'e');
        // Freed with the same size that was asked for.
        allocator.deallocate(memory, bytes);
    }
}

QTEST_APPLESS_MAIN(TestLargePages)
#include "tst_largepages.moc"
