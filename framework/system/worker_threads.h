#pragma once
// The worker threads that free themselves when done (synchronisations, checks, downloads). The
// program's end asks each of them to stop and waits for every one before the modules and the
// connection they use are freed.
//
// A stop is asked through the thread's interruption request (QThread::requestInterruption);
// each worker looks at WorkerStopRequested() between its steps and ends within a second of it.

#include <QString>

class QThread;

namespace tarvix {

// Registers a thread made on the user-interface thread; it leaves the list when it is freed.
void TrackWorkerThread(QThread *thread);
// Waits up to `ms` in all for the registered threads still running; false when one still runs.
bool WaitForWorkerThreads(int ms);
// Asks every registered thread to stop, then waits until each has ended, however long that
// takes: a worker is never freed from under. `onSlow` runs once when they are not all done
// after `slowMs` (to log it).
void StopWorkerThreads(int slowMs, void (*onSlow)() = nullptr);
// True when the calling thread was asked to stop (never on the user-interface thread).
bool WorkerStopRequested();
// What a synchronisation stopped that way says of itself.
QString WorkerStoppedText();

} // namespace tarvix
