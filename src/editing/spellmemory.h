#pragma once

// Allocation for the word lists' large buffers. Touching fresh memory page by
// page is the dominant cost of loading a list on some virtual machines; asking
// the kernel for the pages in one go (MAP_POPULATE) is many times cheaper.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace spell {

void *bulk_allocate(std::size_t bytes);
void bulk_free(void *p, std::size_t bytes);
// What bulk_allocate falls back to without mmap: heap memory, zeroed like the
// kernel's pages, since the tables read a slot never written as empty.
void *heap_allocate(std::size_t bytes);
// Requests at least this large go to the kernel directly.
inline constexpr std::size_t BULK_THRESHOLD = 64 * 1024;

template <typename T> struct BulkAllocator {
    using value_type = T;
    BulkAllocator() = default;
    template <typename U> BulkAllocator(const BulkAllocator<U> &) noexcept {}

    T *allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= BULK_THRESHOLD)
            return static_cast<T *>(bulk_allocate(bytes));
        return static_cast<T *>(heap_allocate(bytes));
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= BULK_THRESHOLD)
            bulk_free(p, bytes);
        else
            std::free(p);
    }
    // Fresh memory is already zero: growing a vector of plain values writes nothing.
    template <typename U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const BulkAllocator<U> &) const noexcept { return true; }
};

// Only for plain values (numbers, bytes, trivial structs): memory reads as
// zero when first handed out, not after a shrink and regrowth.
template <typename T> using BulkVector = std::vector<T, BulkAllocator<T>>;

} // namespace spell
