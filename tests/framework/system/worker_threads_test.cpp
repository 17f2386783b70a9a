// The one way every background thread stops: a tracked QThread and a std::thread of the registry
// both see the stop request, a std::thread's owner reacts to it, and one that does not end in time
// is named instead of waited for.

#include <atomic>
#include <future>

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include "framework/system/worker_threads.h"

namespace tarvix {
namespace {

TEST(WorkerThreads, EveryKindOfThreadStopsOnOneRequestAndOneThatHangsIsNamed)
{
    // A QThread and a std::thread that run until asked to stop, a std::thread that waits on its
    // owner's condition (woken by its own reaction to the stop), and one blocked in a call that
    // does not return until the test lets it.
    std::atomic<bool> qthreadSaw{false};
    QThread *qthread = QThread::create([&] {
        while (!WorkerStopRequested())
            QThread::msleep(2);
        qthreadSaw = true;
    });
    qthread->setObjectName(QStringLiteral("Sincronização de teste"));
    TrackWorkerThread(qthread);
    qthread->start();

    std::atomic<bool> stdSaw{false};
    TWorkerThread polling(QStringLiteral("Leitura de teste"), [&] {
        while (!WorkerStopRequested())
            QThread::msleep(2);
        stdSaw = true;
    });

    std::atomic<bool> woken{false};
    std::promise<void> wake;
    std::shared_future<void> woke = wake.get_future().share();
    TWorkerThread waiting(QStringLiteral("Compressão de teste"), [woke] { woke.wait(); },
                          [&] {
                              woken = true;
                              wake.set_value();
                          });

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    TWorkerThread stuck(QStringLiteral("Consulta ODBC sem resposta"), [released] { released.wait(); });

    EXPECT_FALSE(WorkerStopRequested()) << "the user-interface thread is never asked";
    QElapsedTimer clock;
    clock.start();
    const QStringList running = StopWorkerThreads(300);
    EXPECT_GE(clock.elapsed(), 250) << "the stuck thread was waited for up to the bound";
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(running, QStringList{QStringLiteral("Consulta ODBC sem resposta")});
    EXPECT_TRUE(qthreadSaw);
    EXPECT_TRUE(stdSaw);
    EXPECT_TRUE(woken);

    release.set_value();
    stuck.Join();
    EXPECT_TRUE(WaitForWorkerThreads(5000));
    EXPECT_TRUE(StopWorkerThreads(0).isEmpty()) << "ended threads leave the registry";
    delete qthread;
}

} // namespace
} // namespace tarvix
