#pragma once
// Interleaved pairs: the one way every benchmark here times a path against its bare
// counterpart. Each pair runs both, the order alternating from pair to pair so that warm caches
// and a busy machine favour neither; the figure is the median of the pairs' ratios, reported
// with their minimum and maximum.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <time.h>

#include <QtGlobal>

namespace tarvix::bench {

// Wall-clock time; with TARVIX_BENCH_CLOCK=cpu in the environment, the process's processor time
// instead (user and system, every thread): steadier on a machine busy with other work, where
// waiting for a processor would otherwise count against whichever side happened to wait.
//
// Each reading also notes the process's processor time over the same interval
// (LastCpuNsecs), which TimePairs takes after each side's step so that every figure can show
// its processor-time ratio beside the wall-clock one.
class Stopwatch {
public:
    enum class Clock { Wall, Cpu };
    Stopwatch() : cpu_(qgetenv("TARVIX_BENCH_CLOCK") == "cpu") { restart(); }
    explicit Stopwatch(Clock clock) : cpu_(clock == Clock::Cpu) { restart(); }
    void restart()
    {
        start_ = now(cpu_);
        cpuStart_ = now(true);
    }
    qint64 nsecsElapsed() const
    {
        const qint64 elapsed = now(cpu_) - start_;
        lastCpu() = now(true) - cpuStart_;
        return elapsed;
    }
    // The processor time of the last reading of any stopwatch of this thread.
    static qint64 LastCpuNsecs() { return lastCpu(); }
    static void ForgetLastCpu() { lastCpu() = 0; }
    // For a step timed elsewhere (in a process of its own): its processor time.
    static void NoteCpuNsecs(qint64 ns) { lastCpu() = ns; }

private:
    static qint64 &lastCpu()
    {
        thread_local qint64 value = 0;
        return value;
    }
    static qint64 now(bool cpu)
    {
        timespec t{};
        clock_gettime(cpu ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    bool cpu_;
    qint64 start_ = 0, cpuStart_ = 0;
};

// Rate: the bare time over the program's (higher is better); Time: the program's time over the
// bare time (lower is better).
enum class RatioKind { Rate, Time };

struct PairTimes {
    std::vector<double> ratios, cpuRatios;
    std::vector<qint64> subject, bare; // nanoseconds

    template <typename T>
    static T medianOf(std::vector<T> v)
    {
        if (v.empty())
            return T();
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double median() const { return medianOf(ratios); }
    double min() const { return ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end()); }
    double max() const { return ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end()); }
    double cpuMedian() const { return medianOf(cpuRatios); }
    double cpuMin() const { return cpuRatios.empty() ? 0 : *std::min_element(cpuRatios.begin(), cpuRatios.end()); }
    double cpuMax() const { return cpuRatios.empty() ? 0 : *std::max_element(cpuRatios.begin(), cpuRatios.end()); }
    qint64 medianSubject() const { return medianOf(subject); }
    qint64 medianBare() const { return medianOf(bare); }
};

// One pair, the `i`th of its series (its order alternates with `i`), added to `p`; `subject` and
// `bare` run the pair's step (`i`) and give its time in ns.
inline void AddPair(PairTimes &p, int i, RatioKind kind, const std::function<qint64(int)> &subject,
                    const std::function<qint64(int)> &bare)
{
    qint64 s = 0, b = 0, sc = 0, bc = 0;
    const auto run = [i](const std::function<qint64(int)> &step, qint64 &cpu) {
        Stopwatch::ForgetLastCpu();
        const qint64 t = step(i);
        cpu = Stopwatch::LastCpuNsecs();
        return t;
    };
    if (i % 2 == 0) {
        s = run(subject, sc);
        b = run(bare, bc);
    } else {
        b = run(bare, bc);
        s = run(subject, sc);
    }
    p.subject.push_back(s);
    p.bare.push_back(b);
    p.ratios.push_back(kind == RatioKind::Rate ? double(b) / double(s) : double(s) / double(b));
    if (sc > 0 && bc > 0)
        p.cpuRatios.push_back(kind == RatioKind::Rate ? double(bc) / double(sc) : double(sc) / double(bc));
}

// `count` pairs; `subject` and `bare` run the pair's step (its index) and give its time in ns.
inline PairTimes TimePairs(int count, RatioKind kind, const std::function<qint64(int)> &subject,
                           const std::function<qint64(int)> &bare)
{
    PairTimes p;
    for (int i = 0; i < count; ++i)
        AddPair(p, i, kind, subject, bare);
    return p;
}

// "name        ratio median R (min R, max R over N pairs), program T ms, bare T ms median;
// cpu ratio median R (min R, max R)" (the processor-time ratios when both sides timed through a
// Stopwatch)
inline void ReportPairs(const char *name, const PairTimes &p)
{
    std::printf("%-11s ratio median %.3f (min %.3f, max %.3f over %zu pairs), program %.1f ms, bare %.1f ms median",
                name, p.median(), p.min(), p.max(), p.ratios.size(), p.medianSubject() / 1e6, p.medianBare() / 1e6);
    if (p.cpuRatios.size() == p.ratios.size() && !p.cpuRatios.empty())
        std::printf("; cpu ratio median %.3f (min %.3f, max %.3f)", p.cpuMedian(), p.cpuMin(), p.cpuMax());
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace tarvix::bench
