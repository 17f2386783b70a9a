/*
 * Starts and stops the worker threads of the two synchronisations. An Iniciar function takes the
 * kind's flag and starts a thread; run() makes the module on that thread, runs it and gives the
 * flag back as its last step. The module's block closes before EndSync, so the module is destroyed
 * before another run of the kind can begin.
 */
#include "portal/sync/sync_threads.h"
#include "framework/system/worker_threads.h"

#include <QDeadlineTimer>
#include <QPointer>

#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "platform/core/exception_message.h"

namespace tarvix {

namespace {

const TOrvUnitLog syncThreadLog(QStringLiteral("portal_sync_thread"));

// Runs the module once; the error has been logged by the module and is dropped here.
void RunSyncModule(TdmSincronizar &module)
{
    // An exception leaving run() would end the program, so none may pass here; the callers also
    // rely on this to reach EndSync.
    try {
        module.Sincronizar();
    } catch (const std::exception &error) {
        syncThreadLog.Write(kLogWarning, QStringLiteral("Sincronizar"), ExceptionMessage(error));
    } catch (...) {
    }
}

// The running thread of each kind (user-interface thread only; cleared when it is freed).
QPointer<QThread> &RunningThread(TSyncKind kind)
{
    static QPointer<QThread> protocolos;
    static QPointer<QThread> arquivos;
    return kind == TSyncKind::Protocolos ? protocolos : arquivos;
}

template <class Thread>
void StartSelfFreeing(TSyncKind kind, Thread *thread)
{
    RunningThread(kind) = thread;
    // Connected before the start, so a short run cannot finish unnoticed. The thread object
    // belongs to the thread that made it, whose event loop does the deleting.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    TrackWorkerThread(thread);
    thread->start(QThread::HighestPriority);
}

} // namespace

TThreadBuscarInformacoes::TThreadBuscarInformacoes(TSyncSettings settings, bool forcar)
    : settings_(std::move(settings)), forcar_(forcar)
{
}

void TThreadBuscarInformacoes::run()
{
    // A stop asked for before this point skips the run, but the flag is still given back below.
    if (!isInterruptionRequested()) {
        TdmSincronizarArquivo module(settings_);
        module.Forcar = forcar_;
        RunSyncModule(module);
    }
    EndSync(TSyncKind::Arquivos);
}

TThreadBuscarAssinaturaProtocolo::TThreadBuscarAssinaturaProtocolo(TSyncSettings settings, int periodo, bool forcar)
    : settings_(std::move(settings)), periodo_(periodo), forcar_(forcar)
{
}

void TThreadBuscarAssinaturaProtocolo::run()
{
    if (!isInterruptionRequested()) {
        TdmSincronizarProtocolo module(settings_);
        module.Periodo = periodo_;
        module.Forcar = forcar_;
        RunSyncModule(module);
    }
    EndSync(TSyncKind::Protocolos);
}

bool IniciarSincronizacaoArquivos(const TSyncSettings &settings, bool forcar)
{
    if (!TryBeginSync(TSyncKind::Arquivos))
        return false;
    StartSelfFreeing(TSyncKind::Arquivos, new TThreadBuscarInformacoes(settings, forcar));
    return true;
}

bool IniciarSincronizacaoProtocolos(const TSyncSettings &settings, int periodo, bool forcar)
{
    if (!TryBeginSync(TSyncKind::Protocolos))
        return false;
    StartSelfFreeing(TSyncKind::Protocolos, new TThreadBuscarAssinaturaProtocolo(settings, periodo, forcar));
    return true;
}

void PararSincronizacoes(int ms)
{
    const QList<QPointer<QThread>> running{RunningThread(TSyncKind::Protocolos), RunningThread(TSyncKind::Arquivos)};
    // Both are asked before either is waited for, so they wind down side by side.
    for (const QPointer<QThread> &thread : running)
        if (thread)
            thread->requestInterruption();
    // One deadline serves both waits: with 5000 ms, a first thread that takes 3000 leaves 2000 for
    // the second.
    const QDeadlineTimer deadline(ms);
    for (const QPointer<QThread> &thread : running)
        if (thread)
            thread->wait(deadline);
}

} // namespace tarvix
