// The word lists' memory reads as zero when it is handed out, however it was
// obtained: the hash table takes a slot never written for an empty one. Each
// case first frees a block full of other bytes, so a reused block shows.

#include "editing/spellmemory.h"

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

enum class Source { Heap, Bulk, Vector };

void *take(Source source, std::size_t bytes)
{
    switch (source) {
    case Source::Heap:
        return spell::heap_allocate(bytes);
    case Source::Bulk:
        return spell::bulk_allocate(bytes);
    case Source::Vector:
        return spell::BulkAllocator<char>().allocate(bytes);
    }
    return nullptr;
}

void give_back(Source source, void *p, std::size_t bytes)
{
    switch (source) {
    case Source::Heap:
        std::free(p);
        break;
    case Source::Bulk:
        spell::bulk_free(p, bytes);
        break;
    case Source::Vector:
        spell::BulkAllocator<char>().deallocate(static_cast<char *>(p), bytes);
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Source)

class TestSpellMemory : public QObject {
    Q_OBJECT

private slots:
    void fresh_memory_reads_as_zero_data();
    void fresh_memory_reads_as_zero();
};

void TestSpellMemory::fresh_memory_reads_as_zero_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<qulonglong>("bytes");
    // The heap is what bulk allocation falls back to where there is no mmap.
    QTest::newRow("heap, small") << Source::Heap << qulonglong(200);
    QTest::newRow("heap, threshold") << Source::Heap << qulonglong(spell::BULK_THRESHOLD);
    QTest::newRow("bulk, threshold") << Source::Bulk << qulonglong(spell::BULK_THRESHOLD);
    QTest::newRow("bulk, huge pages") << Source::Bulk << qulonglong(5 << 20);
    QTest::newRow("vector, small") << Source::Vector << qulonglong(200);
    QTest::newRow("vector, bulk") << Source::Vector << qulonglong(spell::BULK_THRESHOLD);
}

void TestSpellMemory::fresh_memory_reads_as_zero()
{
    QFETCH(Source, source);
    QFETCH(qulonglong, bytes);
    const auto size = std::size_t(bytes);
    for (int round = 0; round < 3; ++round) {
        auto *p = static_cast<unsigned char *>(take(source, size));
        QVERIFY(p);
        const bool zero = std::all_of(p, p + size, [](unsigned char b) { return b == 0; });
        std::memset(p, 0xa5, size);
        give_back(source, p, size);
        QVERIFY2(zero, qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

QTEST_APPLESS_MAIN(TestSpellMemory)
#include "tst_spellmemory.moc"
