/*
 * Hands out zeroed memory for large buffers. Below one 2 MiB huge page it maps anonymous pages,
 * prefaulted with MAP_POPULATE where available. From one huge page up it maps an aligned region
 * advised for huge pages, and without mmap it falls back to calloc. bulk_free must get the same
 * byte count as the allocation, because it recomputes the mapped length with mapped_size.
 */
#include "editing/spellmemory.h"

#include <cstdint>
#include <cstdlib>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#define SPELL_HAVE_MMAP 1
#endif

namespace spell {

#ifdef SPELL_HAVE_MMAP
namespace {

// Large tables are probed at random: huge pages spare most of the TLB misses.
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14; older kernels refuse it harmlessly
#endif

// Rounds sizes of one huge page or more up to whole huge pages, e.g. 3 MiB to 4 MiB; bulk_free
// relies on the same rounding to unmap the full region.
std::size_t mapped_size(std::size_t bytes)
{
    return bytes >= HUGE_PAGE ? (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE : bytes;
}

} // namespace
#endif

void *bulk_allocate(std::size_t bytes)
{
#ifdef SPELL_HAVE_MMAP
    if (bytes < HUGE_PAGE) {
        int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
        flags |= MAP_POPULATE;
#endif
        void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return p;
    }
    // Map one huge page more than needed and cut the region to a huge-page boundary.
    const std::size_t size = mapped_size(bytes);
    void *raw =
        mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // Rounds the start up to the next 2 MiB boundary; the two unmaps then drop the slack on either
    // side, so exactly size bytes stay mapped from aligned.
    const std::uintptr_t aligned = (start + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t end = start + size + HUGE_PAGE;
    if (end > aligned + size)
        munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
    void *p = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(p, size, MADV_HUGEPAGE);
#endif
    madvise(p, size, MADV_POPULATE_WRITE);
    return p;
#else
    return heap_allocate(bytes);
#endif
}

void *heap_allocate(std::size_t bytes)
{
    void *p = std::calloc(bytes, 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void bulk_free(void *p, std::size_t bytes)
{
#ifdef SPELL_HAVE_MMAP
    munmap(p, mapped_size(bytes));
#else
    (void)bytes;
    std::free(p);
#endif
}

} // namespace spell
