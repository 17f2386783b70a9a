#pragma once
// The worker threads that free themselves when done (synchronisations, checks, downloads). The
// program's end waits for them before the modules and the connection they use are freed.

class QThread;

namespace tarvix {

// Registers a thread made on the user-interface thread; it leaves the list when it is freed.
void TrackWorkerThread(QThread *thread);
// Waits up to `ms` in all for the registered threads still running; false when one still runs.
bool WaitForWorkerThreads(int ms);

} // namespace tarvix
