#include "platform/core/background_release.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace tarvix {

namespace {

// Set once the worker has been stopped at the program's exit: later releases happen in place.
std::atomic<bool> gReleaserClosed{false};
thread_local bool tOnWorker = false;

class Releaser {
public:
    ~Releaser()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        // A forked child has no worker (only the process that started it): its copy is left alone.
        if (OwnWorker())
            worker_->join();
        else
            (void)worker_.release();
        gReleaserClosed.store(true, std::memory_order_release);
    }

    // False where no worker could be started: the caller frees the item itself.
    bool Enqueue(std::unique_ptr<detail::BackgroundReleaseItem> &item)
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || (worker_ && !OwnWorker()))
            return false;
        if (!worker_) {
            try {
                worker_ = std::make_unique<std::thread>([this] { Run(); });
            } catch (...) {
                return false;
            }
            owner_ = getpid();
        }
        try {
            queue_.push_back(std::move(item));
        } catch (...) {
            return false;
        }
        ++handed_;
        wake_.notify_all();
        return true;
    }

    void Wait()
    {
        std::unique_lock lock(mutex_);
        const unsigned long long target = handed_;
        if (worker_ && OwnWorker())
            done_.wait(lock, [&] { return freed_ >= target; });
    }

private:
    bool OwnWorker() const { return worker_ && owner_ == getpid(); }
    void Run()
    {
        tOnWorker = true;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return; // stopping, and everything handed over is freed
            std::unique_ptr<detail::BackgroundReleaseItem> item = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            item.reset();
            lock.lock();
            ++freed_;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::unique_ptr<detail::BackgroundReleaseItem>> queue_;
    std::unique_ptr<std::thread> worker_;
    pid_t owner_ = 0;
    unsigned long long handed_ = 0, freed_ = 0;
    bool stopping_ = false;
};

Releaser &TheReleaser()
{
    static Releaser releaser;
    return releaser;
}

} // namespace

namespace detail {

void EnqueueBackgroundRelease(std::unique_ptr<BackgroundReleaseItem> item) noexcept
{
    if (gReleaserClosed.load(std::memory_order_acquire))
        return; // item freed here, as it goes out of scope
    TheReleaser().Enqueue(item);
}

bool OnReleasingWorker() noexcept { return tOnWorker; }

} // namespace detail

void WaitForBackgroundReleases()
{
    if (!gReleaserClosed.load(std::memory_order_acquire))
        TheReleaser().Wait();
}

} // namespace tarvix
