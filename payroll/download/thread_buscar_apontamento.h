#pragma once
// The download worker: one thread per request, running one TdmSincronizarApontamento for its
// month and freeing itself when done. The Apontamento window hears of the run only through the
// signals of TAvisosApontamento (delivered on the window's thread), never through its widgets.

#include <QDate>
#include <QObject>
#include <QString>
#include <QThread>

#include "registry/core/options.h"

namespace tarvix {

// The runs' notices, emitted on the worker's thread; receivers on the user-interface thread
// get them queued.
class TAvisosApontamento : public QObject {
    Q_OBJECT
public:
    static TAvisosApontamento &Instance();

signals:
    // A run of the month started (wParam 0 of the classic message).
    void Iniciada(QDate competencia);
    // The run ended, whatever the outcome (wParam 1).
    void Concluida(QDate competencia);
    // The run failed; the message is the one written to the log.
    void Falhou(QDate competencia, QString mensagem);
    // The run stored only part of the reply; the message says what was left out.
    void Parcial(QDate competencia, QString mensagem);
};

class TThreadBuscarApontamento : public QThread {
    Q_OBJECT
public:
    // Starts a worker for the month unless one runs already (test and registration are one
    // step in Progressos); true when a worker was started.
    static bool Iniciar(const TOption &option, bool forcar, const QDate &competencia);

    // One run on the calling thread, with the notices and the month's progress entry: what the
    // worker does. Never raises.
    static void Executar(const TOption &option, bool forcar, const QDate &competencia);

protected:
    void run() override;

private:
    TThreadBuscarApontamento(const TOption &option, bool forcar, const QDate &competencia);

    TOption option_;
    bool forcar_;
    QDate competencia_;
};

} // namespace tarvix
