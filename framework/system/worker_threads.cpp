/*
 * Keeps a process-wide list of worker threads so that they can be asked to stop and waited for
 * together. QThreads enter through TrackWorkerThread and std::threads through TWorkerThread; both
 * become a shared TWorkerEntry. Stopping takes a snapshot of the list, sets each entry's flag, and
 * then waits under one common deadline. The registry's lock covers the list and the ended flags,
 * while each entry's stopLock covers its onStop.
 */
#include "framework/system/worker_threads.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>

namespace tarvix {

// One registered thread: a tracked QThread, or a TWorkerThread's std::thread.
struct TWorkerEntry {
    QString name;
    QPointer<QThread> qthread;
    // Kept apart from qthread, which turns null when the thread object is freed; without it a
    // freed QThread would look like a std::thread.
    bool isQThread = false;
    std::atomic<bool> stop{false};
    bool ended = false; // std::thread: its body returned (under the registry's lock)
    // The owner's reaction to a stop; dropped (under stopLock) once the owner joined the thread,
    // since what it reaches may be gone then.
    std::mutex stopLock;
    std::function<void()> onStop;
};

namespace {

struct TRegistry {
    std::mutex lock;
    std::condition_variable ended;
    std::list<std::shared_ptr<TWorkerEntry>> entries;
};

TRegistry &Registry()
{
    static TRegistry *registry = new TRegistry; // outlives every thread that may still end
    return *registry;
}

// The entry of the std::thread running here, if it is one of ours.
thread_local TWorkerEntry *currentEntry = nullptr;

// Drops finished entries, then returns a copy. The shared pointers keep the entries alive while
// callers wait without holding the registry's lock.
std::list<std::shared_ptr<TWorkerEntry>> Snapshot()
{
    TRegistry &registry = Registry();
    std::lock_guard hold(registry.lock);
    registry.entries.remove_if([](const std::shared_ptr<TWorkerEntry> &entry) {
        return (entry->isQThread && !entry->qthread) || (!entry->isQThread && entry->ended);
    });
    return registry.entries;
}

bool Running(const TWorkerEntry &entry)
{
    if (entry.isQThread)
        return entry.qthread && !entry.qthread->isFinished();
    // The mutex is not recursive, so Running() must not be called with the registry's lock held.
    std::lock_guard hold(Registry().lock);
    return !entry.ended;
}

QString NameOf(const TWorkerEntry &entry)
{
    if (!entry.name.isEmpty())
        return entry.name;
    if (entry.qthread) {
        if (!entry.qthread->objectName().isEmpty())
            return entry.qthread->objectName();
        return QString::fromLatin1(entry.qthread->metaObject()->className());
    }
    return QStringLiteral("(sem nome)");
}

void AskToStop(TWorkerEntry &entry)
{
    // Only the first request gets past this line, so onStop runs at most once even if
    // RequestStop() is followed by StopWorkerThreads().
    if (entry.stop.exchange(true))
        return;
    if (entry.isQThread && entry.qthread)
        entry.qthread->requestInterruption();
    // Held while onStop runs, so Join() cannot drop the callback halfway. For the same reason
    // onStop must not join its own TWorkerThread.
    std::lock_guard hold(entry.stopLock);
    if (entry.onStop)
        entry.onStop();
}

// Waits for one entry until the deadline; true when it ended.
bool WaitFor(TWorkerEntry &entry, const QDeadlineTimer &deadline)
{
    if (entry.isQThread) {
        // The calling thread counts as ended, here and for std::threads below, since waiting for
        // itself could never succeed.
        QThread *thread = entry.qthread;
        return !thread || thread == QThread::currentThread() || thread->wait(deadline);
    }
    if (&entry == currentEntry)
        return true;
    TRegistry &registry = Registry();
    std::unique_lock hold(registry.lock);
    return registry.ended.wait_for(hold, std::chrono::milliseconds(deadline.remainingTime()),
                                   [&entry] { return entry.ended; });
}

QStringList WaitForAll(const std::list<std::shared_ptr<TWorkerEntry>> &entries, int ms)
{
    // One deadline serves all entries: with 1000 ms, if the first takes 700, the others share the
    // remaining 300.
    const QDeadlineTimer deadline(ms);
    QStringList running;
    for (const std::shared_ptr<TWorkerEntry> &entry : entries)
        if (!WaitFor(*entry, deadline) && Running(*entry))
            running << NameOf(*entry);
    return running;
}

} // namespace

void TrackWorkerThread(QThread *thread, const QString &name)
{
    if (!thread)
        return;
    auto entry = std::make_shared<TWorkerEntry>();
    entry->name = name;
    entry->qthread = thread;
    entry->isQThread = true;
    TRegistry &registry = Registry();
    std::lock_guard hold(registry.lock);
    registry.entries.remove_if([](const std::shared_ptr<TWorkerEntry> &e) { return e->isQThread && !e->qthread; });
    registry.entries.push_back(std::move(entry));
}

TWorkerThread::TWorkerThread(const QString &name, std::function<void()> body, std::function<void()> onStop)
    : entry_(std::make_shared<TWorkerEntry>())
{
    entry_->name = name;
    entry_->onStop = std::move(onStop);
    {
        // Registered before the thread starts, so a stop asked at once is already in the flag when
        // body() first looks.
        std::lock_guard hold(Registry().lock);
        Registry().entries.push_back(entry_);
    }
    // The lambda holds its own reference to the entry, which therefore outlives a move of the
    // TWorkerThread.
    thread_ = std::thread([entry = entry_, body = std::move(body)] {
        currentEntry = entry.get();
        // Marks the end when body() returns and wakes the waiters, which recheck their own entry.
        // body() must not let an exception escape, as that terminates the process.
        struct Ended {
            TWorkerEntry *entry;
            ~Ended()
            {
                TRegistry &registry = Registry();
                {
                    std::lock_guard hold(registry.lock);
                    entry->ended = true;
                }
                registry.ended.notify_all();
                currentEntry = nullptr;
            }
        } ended{entry.get()};
        body();
    });
}

// Leaves the source without entry or running thread, so its destructor and RequestStop() do
// nothing.
TWorkerThread::TWorkerThread(TWorkerThread &&other) noexcept = default;

TWorkerThread &TWorkerThread::operator=(TWorkerThread &&other) noexcept
{
    if (this != &other) {
        // Assigning over a joinable std::thread would terminate the process, so the old thread is
        // stopped and joined first.
        if (thread_.joinable()) {
            RequestStop();
            Join();
        }
        entry_ = std::move(other.entry_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

TWorkerThread::~TWorkerThread()
{
    if (!thread_.joinable())
        return;
    // Asking first matters: Join() has no time limit and would otherwise wait for work nobody told
    // to end.
    RequestStop();
    Join();
}

void TWorkerThread::Join()
{
    if (!thread_.joinable())
        return;
    thread_.join();
    std::lock_guard hold(entry_->stopLock);
    entry_->onStop = nullptr;
}

void TWorkerThread::RequestStop()
{
    if (entry_)
        AskToStop(*entry_);
}

bool WaitForWorkerThreads(int ms)
{
    return WaitForAll(Snapshot(), ms).isEmpty();
}

QStringList StopWorkerThreads(int ms)
{
    const std::list<std::shared_ptr<TWorkerEntry>> entries = Snapshot();
    // All are asked before any is waited for, so they wind down side by side. A thread registered
    // after the snapshot is neither asked nor waited for.
    for (const std::shared_ptr<TWorkerEntry> &entry : entries)
        AskToStop(*entry);
    return WaitForAll(entries, ms);
}

bool WorkerStopRequested()
{
    // A std::thread from TWorkerThread reads its entry's flag; other threads rely on Qt's
    // interruption flag, which AskToStop sets for tracked QThreads.
    if (currentEntry)
        return currentEntry->stop.load();
    QThread *thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

QString WorkerStoppedText()
{
    return QStringLiteral("Sincronização interrompida: o programa está sendo encerrado.");
}

} // namespace tarvix
