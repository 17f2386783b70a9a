#include "framework/system/worker_threads.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QThread>

namespace tarvix {

namespace {

QMutex &WorkerThreadsLock()
{
    static QMutex lock;
    return lock;
}

QList<QPointer<QThread>> &TrackedWorkerThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

} // namespace

void TrackWorkerThread(QThread *thread)
{
    if (!thread)
        return;
    QMutexLocker hold(&WorkerThreadsLock());
    QList<QPointer<QThread>> &threads = TrackedWorkerThreads();
    threads.removeAll(QPointer<QThread>());
    threads.append(thread);
}

bool WaitForWorkerThreads(int ms)
{
    QList<QPointer<QThread>> threads;
    {
        QMutexLocker hold(&WorkerThreadsLock());
        threads = TrackedWorkerThreads();
    }
    const QDeadlineTimer deadline(ms);
    bool all = true;
    for (const QPointer<QThread> &thread : threads)
        if (thread && thread != QThread::currentThread() && !thread->wait(deadline))
            all = false;
    return all;
}

} // namespace tarvix
