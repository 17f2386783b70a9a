/*
 * Keeps one entry per month, with whether its download runs and when it started, shared between
 * threads under one lock. A caller takes the month with Reservar, which fails while the month
 * runs, and Finalizar ends it; the entry then stays and is reused by the next run.
 */
#include "payroll/download/progressos.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace tarvix {

qint64 TProgressos::Tick()
{
    // The clock starts at the first call, so only the difference between two ticks means
    // something.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The caller holds lock_; the pointer is good only until the next append to itens_.
TProgresso *TProgressos::Find(int chave)
{
    for (TProgresso &p : itens_)
        if (p.Chave == chave)
            return &p;
    return nullptr;
}

void TProgressos::Iniciar(int ano, int mes)
{
    QMutexLocker locker(&lock_);
    const int chave = Chave(ano, mes);
    TProgresso *p = Find(chave);
    if (!p) {
        itens_.append(TProgresso{chave});
        p = &itens_.last();
    }
    p->Executando = true;
    p->Inicio = Tick();
}

void TProgressos::Finalizar(int ano, int mes)
{
    QMutexLocker locker(&lock_);
    if (TProgresso *p = Find(Chave(ano, mes)))
        p->Executando = false;
}

std::optional<TProgresso> TProgressos::Localizar(int ano, int mes) const
{
    QMutexLocker locker(&lock_);
    for (const TProgresso &p : itens_)
        if (p.Chave == Chave(ano, mes))
            return p;
    return std::nullopt;
}

bool TProgressos::Reservar(int ano, int mes)
{
    QMutexLocker locker(&lock_);
    const int chave = Chave(ano, mes);
    TProgresso *p = Find(chave);
    if (p && p->Executando)
        return false;
    if (!p) {
        itens_.append(TProgresso{chave});
        p = &itens_.last();
    }
    p->Executando = true;
    p->Inicio = Tick();
    return true;
}

TProgressos &Progressos()
{
    static TProgressos instance;
    return instance;
}

} // namespace tarvix
