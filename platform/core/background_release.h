#pragma once
// Frees large amounts of plain memory (a long read's records, their texts) on a worker thread of
// its own, so that closing a window over 100,000 rows does not hold the window thread while they
// are given back one by one. What is handed over must own nothing but memory: no QObject, nothing
// tied to a thread (fonts, pixmaps), nothing whose destructor calls back into the program.
// Releases are done in the order handed over; the program's exit waits for them.

#include <memory>
#include <type_traits>
#include <utility>

namespace tarvix {

namespace detail {

struct BackgroundReleaseItem {
    virtual ~BackgroundReleaseItem() = default;
};

template <typename T>
struct BackgroundReleaseHeld final : BackgroundReleaseItem {
    explicit BackgroundReleaseHeld(T &&moved) : object(std::move(moved)) {}
    T object;
};

void EnqueueBackgroundRelease(std::unique_ptr<BackgroundReleaseItem> item) noexcept;
bool OnReleasingWorker() noexcept;

} // namespace detail

// Moves `object` away, leaving it empty as its move leaves it, and destroys it on the worker.
// Where the worker cannot be had (the program ending, no thread to be made) it is destroyed here.
template <typename T>
void ReleaseInBackground(T &&object) noexcept
{
    static_assert(!std::is_lvalue_reference_v<T>, "hand over with std::move");
    std::unique_ptr<detail::BackgroundReleaseItem> item;
    try {
        item = std::make_unique<detail::BackgroundReleaseHeld<T>>(std::move(object));
    } catch (...) {
        return; // no room for the holder: the object stays with its owner, freed there
    }
    detail::EnqueueBackgroundRelease(std::move(item));
}

// Waits until everything handed over so far is freed (a check of what the process holds).
void WaitForBackgroundReleases();

// Runs `work` on the releasing worker, after what was handed over before it: work that only pays
// off off the caller's thread (faulting in fresh memory ahead of a reader). Where the worker
// cannot be had it is dropped, not run here. `work` must not throw.
template <typename F>
void RunOnReleasingWorker(F work) noexcept
{
    struct Work {
        F work;
        bool owner = true;
        explicit Work(F &&moved) : work(std::move(moved)) {}
        Work(Work &&other) : work(std::move(other.work)) { other.owner = false; }
        ~Work()
        {
            // Only the worker's copy runs it: the moved-from ones, and one freed in place where
            // no worker could be had, do nothing.
            if (owner && detail::OnReleasingWorker())
                work();
        }
    };
    ReleaseInBackground(Work(std::move(work)));
}

} // namespace tarvix
