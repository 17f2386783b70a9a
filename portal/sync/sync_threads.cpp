#include "portal/sync/sync_threads.h"
#include "framework/system/worker_threads.h"

#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "platform/core/exception_message.h"

namespace tarvix {

namespace {

const TOrvUnitLog syncThreadLog(QStringLiteral("portal_sync_thread"));

// Runs the module once; the error has been logged by the module and is dropped here.
void RunSyncModule(TdmSincronizar &module)
{
    try {
        module.Sincronizar();
    } catch (const std::exception &error) {
        syncThreadLog.Write(kLogWarning, QStringLiteral("Sincronizar"), ExceptionMessage(error));
    } catch (...) {
    }
}

template <class Thread>
void StartSelfFreeing(Thread *thread)
{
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
    {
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
    StartSelfFreeing(new TThreadBuscarInformacoes(settings, forcar));
    return true;
}

bool IniciarSincronizacaoProtocolos(const TSyncSettings &settings, int periodo, bool forcar)
{
    if (!TryBeginSync(TSyncKind::Protocolos))
        return false;
    StartSelfFreeing(new TThreadBuscarAssinaturaProtocolo(settings, periodo, forcar));
    return true;
}

} // namespace tarvix
