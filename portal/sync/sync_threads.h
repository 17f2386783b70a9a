#pragma once
// The threads of the two portal synchronisations. Each makes its data module, runs one
// synchronisation and frees itself; an error is logged and dropped (nothing is shown).
//
// Start them through the Iniciar functions on the user-interface thread: the kind's running
// flag is taken there, so a second caller while a run goes gets false and only shows the
// running state (SincronizandoArquivos/SincronizandoProtocolos, the start tick).

#include <QThread>

#include "portal/sync/dm_sincronizar.h"

namespace tarvix {

class TThreadBuscarInformacoes : public QThread {
    Q_OBJECT
public:
    TThreadBuscarInformacoes(TSyncSettings settings, bool forcar);

protected:
    void run() override;

private:
    TSyncSettings settings_;
    bool forcar_;
};

class TThreadBuscarAssinaturaProtocolo : public QThread {
    Q_OBJECT
public:
    TThreadBuscarAssinaturaProtocolo(TSyncSettings settings, int periodo, bool forcar);

protected:
    void run() override;

private:
    TSyncSettings settings_;
    int periodo_;
    bool forcar_;
};

// Start a run of the kind unless one is going; true when a thread was started.
bool IniciarSincronizacaoArquivos(const TSyncSettings &settings, bool forcar);
bool IniciarSincronizacaoProtocolos(const TSyncSettings &settings, int periodo, bool forcar);
// Asks the running synchronisations to stop (each rolls back what it did and writes no stamp)
// and waits up to `ms` for them to end. User-interface thread.
void PararSincronizacoes(int ms);

} // namespace tarvix
