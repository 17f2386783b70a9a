#pragma once
// The employee uploads one window queued ("Exportar Funcionários/Eventos Cliente"): each ticked
// client queued once through the office's upload queue, its row followed by the queue item's
// progress and outcome. Item callbacks come on sending threads: the owner's repaint is handed
// to the thread of `context` (a queued call), never run on the sender's thread.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace tarvix {

class IUploadQueue;
class TUpload;

struct TClienteFila {
    int ClienteId = 0;
    QString Codigo;
    QString Nome;
};

struct TLinhaFila {
    int Indice = -1;
    QString Codigo;
    QString Nome;
};

class TFilaFuncionarios {
public:
    // `repaint` runs on the thread of `context` after an item changed.
    TFilaFuncionarios(IUploadQueue &queue, QObject *context, std::function<void()> repaint);

    // Queues each client not queued yet; a client the queue refuses (no portal configured) gets
    // a line of index -1, tried again at the next call. Returns how many were queued.
    int EnfileirarSelecionados(const QList<TClienteFila> &clientes);
    const QList<TLinhaFila> &Linhas() const { return linhas_; }

    // "Limpar exportações completadas": drops the rows of sent items.
    void LimparConcluidas();
    // "Exportar novamente os movimentos que falharam": failed items go back in line.
    void ReenviarFalhas();
    // "Cancelar envios": every pending item of the whole queue.
    void CancelarEnvios();

private:
    IUploadQueue &queue_;
    QPointer<QObject> context_;
    std::function<void()> repaint_;
    QList<TLinhaFila> linhas_;
};

} // namespace tarvix
