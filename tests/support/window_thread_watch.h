#pragma once
// Watches the window thread through every loop its events run in, nested ones included (a click's
// handler waiting behind a box, a layout's slices): a timer ticks every 10 ms, and each span
// between two ticks is judged by the two figures a click waits for:
// - the window thread's own processor time in it (work that held it);
// - the time it was neither running nor waiting for a processor: asleep in a wait (a lock, a
//   synchronous read), which costs no processor time.
// What a busy machine's other work takes from the thread (the time it was ready to run and waited
// for a processor, the kernel's run-queue delay) is counted in neither.

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace tarvix::test {

// The calling thread's processor time.
inline qint64 ThreadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The calling thread's time ready to run but waiting for a processor, from the kernel's scheduler
// statistics ("run time, run-queue wait, slices" in nanoseconds); 0 where the kernel keeps none.
inline qint64 RunQueueUs()
{
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char line[128];
    const ssize_t got = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    line[got] = '\0';
    char *end = nullptr;
    std::strtoull(line, &end, 10);
    const char *queued = end;
    const unsigned long long value = std::strtoull(queued, &end, 10);
    return end != queued ? qint64(value / 1000) : 0;
}

// One span of the window thread's time, from Begin to End: its own processor time in it (work
// that held it) and the time it was neither running nor waiting for a processor (asleep in a
// wait); the run queue's delays are in neither.
class WindowThreadSpan {
public:
    void Begin()
    {
        clock_.start();
        cpu_ = ThreadCpuUs();
        queued_ = RunQueueUs();
    }
    qint64 holdUs = 0;
    qint64 asleepUs = 0;
    void End()
    {
        const qint64 wall = clock_.nsecsElapsed() / 1000;
        holdUs = ThreadCpuUs() - cpu_;
        asleepUs = wall - holdUs - (RunQueueUs() - queued_);
    }

private:
    QElapsedTimer clock_;
    qint64 cpu_ = 0;
    qint64 queued_ = 0;
};

// A fifth of a second is where a window is felt to stop. The sanitizer build runs unoptimised
// and checks every access: the same work takes several times the processor time there, and a
// wait on a worker's lock lasts as long as the worker's slowed work under it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 kWindowThreadBoundMs = 5 * 200;
#else
inline constexpr qint64 kWindowThreadBoundMs = 200;
#endif

class WindowThreadWatch {
public:
    static constexpr qint64 kBoundMs = kWindowThreadBoundMs;
    static constexpr int kTickMs = 10;

    WindowThreadWatch()
    {
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        span_.Begin();
        timer_.start();
    }
    // Judges the span since the last tick too (the work a click's handler did after it).
    void Stop()
    {
        Tick();
        timer_.stop();
    }

    // Called on each tick, after the span was judged (a test's look at the windows shown).
    std::function<void()> OnTick;
    qint64 longestHoldMs = 0;
    qint64 longestAsleepMs = 0;
    int ticks = 0;

private:
    void Tick()
    {
        span_.End();
        longestHoldMs = std::max(longestHoldMs, span_.holdUs / 1000);
        longestAsleepMs = std::max(longestAsleepMs, span_.asleepUs / 1000);
        ++ticks;
        span_.Begin();
        if (OnTick)
            OnTick();
    }

    QTimer timer_;
    WindowThreadSpan span_;
};

} // namespace tarvix::test
