#pragma once
// The queue's clock: monotonic milliseconds, never 0 (0 marks an item never started). Tests
// hand the queue a clock they move by hand.

#include <QtGlobal>

#include <atomic>
#include <memory>

namespace tarvix {

class TUploadClock {
public:
    virtual ~TUploadClock() = default;
    virtual qint64 NowMs() const = 0;
};

// steady_clock since the clock was made, plus one.
std::shared_ptr<TUploadClock> SteadyUploadClock();

// A clock that moves only when told.
class TManualUploadClock final : public TUploadClock {
public:
    qint64 NowMs() const override { return now_.load(); }
    void Advance(qint64 ms) { now_ += ms; }

private:
    std::atomic<qint64> now_{1000};
};

} // namespace tarvix
