/*
 * Counts milliseconds since construction on a monotonic clock, so changes to the system time
 * cannot disturb the queue's timing.
 */
#include "portal/queue/upload_clock.h"

#include <chrono>

namespace tarvix {

namespace {

class TSteadyUploadClock final : public TUploadClock {
public:
    qint64 NowMs() const override
    {
        // The cast truncates: 0.4 ms gives 0, returned as 1.
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count() + 1;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace

std::shared_ptr<TUploadClock> SteadyUploadClock() { return std::make_shared<TSteadyUploadClock>(); }

} // namespace tarvix
