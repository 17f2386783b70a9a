#pragma once
// Every thread that runs beside the window thread (synchronisations, checks, downloads, upload
// sends, the export stream's compressor) is known here by a name, and stops the same way: the
// program's end asks each to stop, and each looks at WorkerStopRequested() between its steps
// (on a QThread as on a std::thread) and ends within a second of it. A thread may also give a
// reaction of its own to the request (abort a transfer, wake a waiting loop).
//
// The end waits for them a bounded time only: a worker stuck in a call that never returns (a
// driver that never answers) is named in the log and the program ends without it. Whatever it
// left half-done is lost with its transaction, which nothing commits.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

class QThread;

namespace tarvix {

struct TWorkerEntry;

// Registers a thread made on the user-interface thread; it leaves the list when it is freed.
// `name` (else the thread's object name, else its class) is what the log says of it.
void TrackWorkerThread(QThread *thread, const QString &name = QString());

// A std::thread the registry knows, from its start to its end. The destructor asks the thread to
// stop and joins it.
class TWorkerThread {
public:
    TWorkerThread() = default;
    // `onStop` runs once, on the thread that asks for the stop, when the stop is asked.
    TWorkerThread(const QString &name, std::function<void()> body, std::function<void()> onStop = {});
    TWorkerThread(TWorkerThread &&other) noexcept;
    TWorkerThread &operator=(TWorkerThread &&other) noexcept;
    TWorkerThread(const TWorkerThread &) = delete;
    TWorkerThread &operator=(const TWorkerThread &) = delete;
    ~TWorkerThread();

    bool Joinable() const { return thread_.joinable(); }
    void Join();
    // Asks this thread alone to stop (its WorkerStopRequested() turns true, `onStop` runs).
    void RequestStop();

private:
    std::shared_ptr<TWorkerEntry> entry_;
    std::thread thread_;
};

// Waits up to `ms` in all for the registered threads still running; false when one still runs.
bool WaitForWorkerThreads(int ms);
// Asks every registered thread to stop, then waits for them up to `ms` in all. The names of those
// still running then (empty when all ended): they must not be waited for nor freed.
QStringList StopWorkerThreads(int ms);
// True when the calling thread was asked to stop (never on the user-interface thread).
bool WorkerStopRequested();
// What a synchronisation stopped that way says of itself.
QString WorkerStoppedText();

} // namespace tarvix
