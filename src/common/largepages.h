#pragma once

// LargePageAllocator: an allocator for arrays of a million entries or more.
// Memory of a large page's size or more is mapped in whole large pages and
// offered to the system to back with them. Filling 16 MB of fresh small
// pages takes some four thousand page faults, which cost far more than the
// filling itself (several times more in a virtual machine); a few large
// pages take a few. Smaller arrays come from the ordinary heap.

#include <cstddef>
#include <memory>
#include <new>

namespace large_pages {

// The size memory is rounded to and aligned on once it reaches it.
inline constexpr std::size_t PAGE = std::size_t(2) << 20;

// `bytes` (at least PAGE) rounded up to whole pages, mapped and aligned on
// PAGE; throws std::bad_alloc.
void *map(std::size_t bytes);
// Releases what map() gave for the same `bytes`.
void unmap(void *memory, std::size_t bytes) noexcept;

} // namespace large_pages

template <typename T> class LargePageAllocator {
public:
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U> &) noexcept {}

    T *allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (count * sizeof(T) < large_pages::PAGE)
            return std::allocator<T>().allocate(count);
        return static_cast<T *>(large_pages::map(count * sizeof(T)));
    }

    void deallocate(T *memory, std::size_t count) noexcept
    {
        if (count * sizeof(T) < large_pages::PAGE)
            std::allocator<T>().deallocate(memory, count);
        else
            large_pages::unmap(memory, count * sizeof(T));
    }

    template <typename U> bool operator==(const LargePageAllocator<U> &) const noexcept
    {
        return true;
    }
};
