#include "platform/data/large_pages.h"

#include <atomic>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// The sanitizer build takes these buffers from the ordinary heap, where it watches them.
#if defined(__SANITIZE_ADDRESS__)
#define TARVIX_LARGE_PAGES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIX_LARGE_PAGES_FROM_HEAP 1
#endif
#endif
#if !defined(__linux__) || !defined(MADV_HUGEPAGE)
#define TARVIX_LARGE_PAGES_FROM_HEAP 1
#endif

namespace tarvix {

namespace {

std::atomic<std::size_t> largePageBytesHeld{0};

} // namespace

std::size_t LargePageBytesHeld() noexcept { return largePageBytesHeld.load(std::memory_order_relaxed); }

#if defined(TARVIX_LARGE_PAGES_FROM_HEAP)

void *AllocateLargePages(std::size_t bytes)
{
    void *memory = ::operator new(bytes, std::align_val_t(kLargePageBytes));
    largePageBytesHeld.fetch_add(bytes, std::memory_order_relaxed);
    return memory;
}

void FreeLargePages(void *memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    largePageBytesHeld.fetch_sub(bytes, std::memory_order_relaxed);
    ::operator delete(memory, bytes, std::align_val_t(kLargePageBytes));
}

#else

void *AllocateLargePages(std::size_t bytes)
{
    // Mapped with a large page's room to spare, then trimmed to an aligned run.
    const std::size_t mapped = bytes + kLargePageBytes;
    void *raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargePageBytes - 1) & ~std::uintptr_t(kLargePageBytes - 1);
    const std::size_t head = aligned - start;
    if (head != 0)
        munmap(raw, head);
    if (mapped - head > bytes)
        munmap(reinterpret_cast<void *>(aligned + bytes), mapped - head - bytes);
    // Advice only: without large pages the run is mapped 4 KiB at a time, as any memory is.
    madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
    largePageBytesHeld.fetch_add(bytes, std::memory_order_relaxed);
    return reinterpret_cast<void *>(aligned);
}

void FreeLargePages(void *memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    largePageBytesHeld.fetch_sub(bytes, std::memory_order_relaxed);
    munmap(memory, bytes);
}

#endif

} // namespace tarvix
