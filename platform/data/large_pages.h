#pragma once
// Memory in whole 2 MiB pages for the data sets' big, long-lived buffers (the slabs cached
// records are cut from, the record list of a long read). Where the system offers large pages
// (Linux's transparent huge pages on request), a first touch maps 2 MiB at once instead of 512
// pages of 4 KiB one fault at a time, which is most of what a first long read of a process
// would otherwise cost on a virtual machine. Nothing process-wide is changed: the advice covers
// these buffers only, and the system may ignore it.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

namespace tarvix {

inline constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;

// `bytes` (a multiple of kLargePageBytes) aligned on a large page; throws std::bad_alloc.
void *AllocateLargePages(std::size_t bytes);
void FreeLargePages(void *memory, std::size_t bytes) noexcept;
// The bytes held in large pages now, over the whole process (what a store has not given back).
std::size_t LargePageBytesHeld() noexcept;

// An allocator that takes blocks of 2 MiB and more in large pages (rounded up to whole ones)
// and smaller ones from the ordinary heap.
template <typename T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() noexcept = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargePageBytes)
            return std::allocator<T>().allocate(n);
        return static_cast<T *>(AllocateLargePages(Rounded(bytes)));
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLargePageBytes)
            std::allocator<T>().deallocate(p, n);
        else
            FreeLargePages(p, Rounded(bytes));
    }
    template <typename U>
    bool operator==(const LargePageAllocator<U> &) const noexcept
    {
        return true;
    }

private:
    static std::size_t Rounded(std::size_t bytes) { return (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes; }
};

} // namespace tarvix
