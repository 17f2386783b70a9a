/*
 * Runs a month's download on a thread of its own and tells its course through signals. Iniciar
 * reserves the month in Progressos before it creates the worker, so two quick requests cannot
 * start two. The worker's run hands over to Executar, which emits Iniciada, then Parcial or Falhou
 * when there is something to tell, and last Concluida.
 */
#include "payroll/download/thread_buscar_apontamento.h"
#include "framework/system/worker_threads.h"

#include "platform/core/exceptions.h"
#include "payroll/download/progressos.h"
#include "payroll/download/sincronizar_apontamento.h"

namespace tarvix {

TAvisosApontamento &TAvisosApontamento::Instance()
{
    static TAvisosApontamento instance;
    return instance;
}

TThreadBuscarApontamento::TThreadBuscarApontamento(const TOption &option, bool forcar, const QDate &competencia)
    : option_(option), forcar_(forcar), competencia_(competencia)
{
    setObjectName(QStringLiteral("ThreadBuscarApontamento"));
    // Iniciar keeps no pointer to the worker; it is deleted once its thread has finished.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    TrackWorkerThread(this);
}

bool TThreadBuscarApontamento::Iniciar(const TOption &option, bool forcar, const QDate &competencia)
{
    const QDate month(competencia.year(), competencia.month(), 1);
    if (!Progressos().Reservar(month.year(), month.month()))
        return false;
    auto *worker = new TThreadBuscarApontamento(option, forcar, month);
    worker->start(QThread::HighestPriority);
    return true;
}

void TThreadBuscarApontamento::run()
{
    // Stopped before it began: the reservation made by Iniciar is released, or the month would
    // count as running for good.
    if (isInterruptionRequested()) {
        Progressos().Finalizar(competencia_.year(), competencia_.month());
        return;
    }
    Executar(option_, forcar_, competencia_);
}

void TThreadBuscarApontamento::Executar(const TOption &option, bool forcar, const QDate &competencia)
{
    const QDate month(competencia.year(), competencia.month(), 1);
    TAvisosApontamento &avisos = TAvisosApontamento::Instance();
    // Renews the reservation of a started worker, and makes the entry when Executar is called
    // directly.
    Progressos().Iniciar(month.year(), month.month());
    emit avisos.Iniciada(month);
    try {
        TdmSincronizarApontamento module(option, month, forcar);
        module.Sincronizar();
        if (const QString parcial = module.Parcial(); !parcial.isEmpty())
            emit avisos.Parcial(month, parcial);
    } catch (const ESincronizacao &e) {
        // A run stopped because the program ends is no failure to tell.
        if (!WorkerStopRequested())
            emit avisos.Falhou(month, e.Reason());
    } catch (const Exception &e) {
        if (!WorkerStopRequested())
            emit avisos.Falhou(month, e.Message());
    } catch (const std::exception &) {
        if (!WorkerStopRequested())
            emit avisos.Falhou(month, QStringLiteral("Erro inesperado na sincronização dos apontamentos."));
    }
    // Ended before the notice, so that a receiver of Concluida finds this run over.
    Progressos().Finalizar(month.year(), month.month());
    emit avisos.Concluida(month);
}

} // namespace tarvix
