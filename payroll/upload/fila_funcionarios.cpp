/*
 * Keeps the list of clients one window sent to the shared upload queue, tying each queued line to
 * its item by the index the queue returned. Queuing appends lines, an item's change callback asks
 * the owner to repaint, and clearing or resending reads the item's status flags through that
 * index. Clearing drops lines here, while cancelling goes to the queue and leaves the lines alone.
 */
#include "payroll/upload/fila_funcionarios.h"

#include <QMetaObject>

#include "framework/app/guarded_slots.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

TFilaFuncionarios::TFilaFuncionarios(IUploadQueue &queue, QObject *context, std::function<void()> repaint)
    : queue_(queue), context_(context), repaint_(std::move(repaint))
{
}

int TFilaFuncionarios::EnfileirarSelecionados(const QList<TClienteFila> &clientes)
{
    int queued = 0;
    // A client refused before (no portal then) is tried again.
    linhas_.removeIf([](const TLinhaFila &l) { return l.Indice < 0; });
    for (const TClienteFila &c : clientes) {
        bool already = false;
        // Lines appended earlier in this loop are searched too, so a code given twice is taken
        // once.
        for (const TLinhaFila &l : linhas_)
            already = already || l.Codigo == c.Codigo;
        if (already)
            continue;
        const int index = queue_.AdicionaFuncionarios(c.Codigo, c.Nome, c.ClienteId);
        if (index < 0) {
            // Its row says why nothing goes, as the other upload windows' rows do.
            linhas_.append(TLinhaFila{-1, c.Codigo, c.Nome});
            continue;
        }
        TUpload *item = queue_.UploadItem(index);
        if (!item)
            continue;
        linhas_.append(TLinhaFila{index, c.Codigo, c.Nome});
        // The callback holds copies instead of `this`; the QPointer turns null once the context is
        // destroyed, and the repaint is then skipped.
        QPointer<QObject> context = context_;
        std::function<void()> repaint = repaint_;
        item->OnAlteracao = [context, repaint](TUpload *changed) {
            if (changed->GetPosicao() > changed->Maximo())
                changed->SetPosicao(changed->Maximo());
            if (context && repaint)
                InvokeGuarded(context.data(), repaint);
        };
        ++queued;
    }
    return queued;
}

void TFilaFuncionarios::LimparConcluidas()
{
    linhas_.removeIf([this](const TLinhaFila &l) {
        TUpload *item = queue_.UploadItem(l.Indice);
        return item && item->Status.Concluido && item->Status.Enviado;
    });
}

void TFilaFuncionarios::ReenviarFalhas()
{
    for (const TLinhaFila &l : linhas_) {
        TUpload *item = queue_.UploadItem(l.Indice);
        // Failed means finished, not sent and not being sent now.
        if (item && item->Status.Concluido && !item->Status.Enviado && !item->Status.Enviando) {
            item->SetMaximo(0);
            item->SetPosicao(0);
            item->Status.Concluido = false;
        }
    }
}

void TFilaFuncionarios::CancelarEnvios()
{
    queue_.CancelaPendentes();
}

} // namespace tarvix
