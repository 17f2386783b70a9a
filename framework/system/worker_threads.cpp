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

QList<QPointer<QThread>> TrackedCopy()
{
    QMutexLocker hold(&WorkerThreadsLock());
    return TrackedWorkerThreads();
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
    const QList<QPointer<QThread>> threads = TrackedCopy();
    const QDeadlineTimer deadline(ms);
    bool all = true;
    for (const QPointer<QThread> &thread : threads)
        if (thread && thread != QThread::currentThread() && !thread->wait(deadline))
            all = false;
    return all;
}

void StopWorkerThreads(int slowMs, void (*onSlow)())
{
    const QList<QPointer<QThread>> threads = TrackedCopy();
    for (const QPointer<QThread> &thread : threads)
        if (thread && thread != QThread::currentThread())
            thread->requestInterruption();
    if (WaitForWorkerThreads(slowMs))
        return;
    if (onSlow)
        onSlow();
    // The threads free themselves through deferred deletions of this thread, which cannot run
    // while it waits here.
    for (const QPointer<QThread> &thread : threads)
        if (thread && thread != QThread::currentThread())
            thread->wait();
}

bool WorkerStopRequested()
{
    QThread *thread = QThread::currentThread();
    return thread && thread->isInterruptionRequested();
}

QString WorkerStoppedText()
{
    return QStringLiteral("Sincronização interrompida: o programa está sendo encerrado.");
}

} // namespace tarvix
