#include "common/largepages.h"

#include <sys/mman.h>

#include <cstdint>

namespace large_pages {

namespace {

std::size_t rounded(std::size_t bytes)
{
    return (bytes + PAGE - 1) / PAGE * PAGE;
}

} // namespace

void *map(std::size_t bytes)
{
    const std::size_t size = rounded(bytes);
    if (size < bytes || size + PAGE < size)
        throw std::bad_alloc();
    // One page more than needed, so that an aligned stretch lies inside; the
    // ends outside it are given back.
    void *mapped =
        mmap(nullptr, size + PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + PAGE - 1) / PAGE * PAGE;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const std::uintptr_t end = start + size + PAGE; end > aligned + size)
        munmap(reinterpret_cast<void *>(aligned + size), end - aligned - size);
    auto *memory = reinterpret_cast<void *>(aligned);
#ifdef MADV_HUGEPAGE
    // Only advice: without large pages the memory works as small ones.
    madvise(memory, size, MADV_HUGEPAGE);
#endif
    return memory;
}

void unmap(void *memory, std::size_t bytes) noexcept
{
    munmap(memory, rounded(bytes));
}

} // namespace large_pages
