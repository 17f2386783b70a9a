#include "platform/data/large_pages.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/background_release.h"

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

#if defined(MADV_POPULATE_WRITE)
namespace {

// A fresh run's pages cost their first touch, on this kind of machine about a tenth of a long
// read: the releasing worker faults in the pages after the first while the reader fills it. Up
// to this much of a run, so that a read ending early leaves little faulted in for nothing.
constexpr std::size_t kFaultedAheadAtMost = std::size_t(8) << 20;

// Runs still to be faulted in. The worker faults a page at a time with the lock held and
// FreeLargePages takes a run out before unmapping it: the worker never touches memory that has
// gone, or been mapped again for something else.
struct AheadRuns {
    std::mutex mutex;
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> runs; // start, end
};

AheadRuns &Ahead()
{
    // Never destroyed: the program's end joins the releasing worker only after the statics made
    // later than it are gone, and until then it still faults runs in and frees data sets' runs.
    static AheadRuns *ahead = new AheadRuns;
    return *ahead;
}

void FaultInAhead(std::uintptr_t start, std::uintptr_t end) noexcept
{
    AheadRuns &ahead = Ahead();
    try {
        std::lock_guard lock(ahead.mutex);
        ahead.runs.emplace_back(start, end);
    } catch (...) {
        return; // no room to note it: the reader faults the run in itself
    }
    RunOnReleasingWorker([start, end] {
        AheadRuns &ahead = Ahead();
        const auto run = std::make_pair(start, end);
        for (std::uintptr_t at = start + kLargePageBytes;; at += kLargePageBytes) {
            std::lock_guard lock(ahead.mutex);
            const auto found = std::find(ahead.runs.begin(), ahead.runs.end(), run);
            if (found == ahead.runs.end())
                return; // given back meanwhile
            // Faulting in changes no byte: the reader may be writing the same page meanwhile.
            if (at >= end || madvise(reinterpret_cast<void *>(at), kLargePageBytes, MADV_POPULATE_WRITE) != 0) {
                ahead.runs.erase(found);
                return;
            }
        }
    });
}

void ForgetAhead(void *memory) noexcept
{
    AheadRuns &ahead = Ahead();
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    std::lock_guard lock(ahead.mutex);
    std::erase_if(ahead.runs, [start](const auto &run) { return run.first == start; });
}

} // namespace
#endif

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
#if defined(MADV_POPULATE_WRITE)
    if (bytes > kLargePageBytes)
        FaultInAhead(aligned, aligned + std::min(bytes, kFaultedAheadAtMost));
#endif
    return reinterpret_cast<void *>(aligned);
}

void FreeLargePages(void *memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    largePageBytesHeld.fetch_sub(bytes, std::memory_order_relaxed);
#if defined(MADV_POPULATE_WRITE)
    ForgetAhead(memory);
#endif
    munmap(memory, bytes);
}

#endif

} // namespace tarvix
