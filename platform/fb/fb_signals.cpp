/*
 * Registers one callback with the Firebird client that refuses a shutdown caused by a signal and
 * passes the signal on to the program's own function.
 */
#include "platform/fb/fb_signals.h"

#include <atomic>

#include <ibase.h>

namespace tarvix {

namespace {

std::atomic<void (*)()> g_onSignal{nullptr};

int ConfirmShutdown(const int reason, const int, void *)
{
    if (reason != fb_shutrsn_signal)
        return 0;
    if (void (*notify)() = g_onSignal.load())
        notify();
    return 1; // non-zero refuses the shutdown
}

} // namespace

void RefuseEngineShutdownOnSignals(void (*onSignal)())
{
    const bool first = g_onSignal.exchange(onSignal) == nullptr;
    // A later call only swaps the function.
    if (!first)
        return;
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, ConfirmShutdown, fb_shut_confirmation, nullptr);
}

} // namespace tarvix
