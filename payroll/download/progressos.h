#pragma once
// The months whose download runs in this program run ("Progressos"): the window asks whether a
// month runs and since when; the download workers register and end their month. Every
// operation holds one lock; entries are never removed.

#include <QList>
#include <QMutex>

#include <optional>

namespace tarvix {

struct TProgresso {
    int Chave = 0;          // year × 100 + month
    bool Executando = false;
    qint64 Inicio = 0;      // monotonic milliseconds when the month's worker started
};

class TProgressos {
public:
    static int Chave(int ano, int mes) { return ano * 100 + mes; }
    // Monotonic milliseconds since the program started, the clock of Inicio.
    static qint64 Tick();

    // Finds or appends the month's entry and marks it running from now.
    void Iniciar(int ano, int mes);
    // Marks the month finished (nothing when it has no entry).
    void Finalizar(int ano, int mes);
    // A copy of the month's entry.
    std::optional<TProgresso> Localizar(int ano, int mes) const;
    // The test and the registration in one step: false when the month already runs; otherwise
    // the month runs from now and the caller starts its worker.
    bool Reservar(int ano, int mes);

private:
    TProgresso *Find(int chave);

    mutable QMutex lock_;
    QList<TProgresso> itens_;
};

// The program's one instance.
TProgressos &Progressos();

} // namespace tarvix
