#pragma once
// The upload queue without its window: the items, the timer step that starts them (at most two
// sends at a time), the 240-second stall rule (a stalled send counts as a try: the item is queued
// again, or ends failed after its last try), the automatic retry of failed items, and the end
// of each send (outcome, callbacks, user action log). Sends run on worker threads; every item
// event reaches the main thread as a signal.
//
// A send the queue takes back (stalled, restarted by the user, queue freed) is superseded: its
// request is aborted at its next progress report and its outcome is dropped, so it is never
// counted, and the item is not started again until that send's thread has ended (one live send
// per item). Sends count against the limit of two until their thread ends.
//
// The clock and the senders can be replaced (tests).

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/system/worker_threads.h"

#include "portal/queue/upload_clock.h"
#include "portal/senders/upload_senders.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

class TUploadCenterCore : public QObject, public IUploadQueue {
    Q_OBJECT
public:
    using TSettingsLoader = std::function<TPortalSettings()>;
    using TSenderFactory = std::function<TUploadSender(TUploadKind)>;

    static constexpr qint64 kStallMs = 240000;
    static constexpr qint64 kRetryAfterMs = 15000;
    static constexpr int kMaxTries = 4;
    static constexpr int kMaxRunning = 2;
    static constexpr int kTimerMs = 2000;
    // The message of an item whose every try stalled.
    static inline const QString kStallMessage =
        QStringLiteral("Erro:o servidor não respondeu ao envio em 240 segundos.");
    // The message of a send the user cancelled while it was under way.
    static inline const QString kCancelledMessage = QStringLiteral("Envio cancelado pelo usuário.");

    explicit TUploadCenterCore(TSettingsLoader loader, std::shared_ptr<TUploadClock> clock = {},
                               TSenderFactory senders = &SenderFor, QObject *parent = nullptr);
    ~TUploadCenterCore() override;

    // IUploadQueue
    int AdicionaCadastro(bool somenteAlterados) override;
    int AdicionaProtocolo(const QString &referencia, const QString &codigoEmpresa, int protocoloId, int clienteId,
                          const QString &nomeEmpresa) override;
    int AdicionaProtocolos(const QList<TUploadProtocolo> &protocolos) override;
    int AdicionaArquivo(const QString &empresa, const QString &descricao, int loteId, int anexoId,
                        int arquivoId) override;
    int AdicionaFuncionarios(const QString &codigoEmpresa, const QString &nomeEmpresa, int clienteId) override;
    int AdicionaArquivos(const QString &descricao, int arquivoEmpId, const QString &clientes, int anexoId) override;
    TUpload *UploadItem(int index) override;
    void CancelaPendentes() override;
    bool HaPendentes() override;
    bool HaFalhas() override;
    bool HaCadastroConcluido() override;
    void RecarregaOpcoes() override;
    void MostraJanela() override { emit ShowRequested(); }

    int EnfileiraUpload(std::unique_ptr<TUpload> item);
    // Several items at once: one ItemsQueued and one status change. The index of the first, or -1.
    int EnfileiraUploads(std::vector<std::unique_ptr<TUpload>> items);
    // A batch made as it is queued, a slice of the window thread's time at a time
    // (`kQueueSliceMs`, its other events between slices), then queued whole as by
    // EnfileiraUploads: an office's years of protocols. The index the first will have, or -1.
    using TUploadMaker = std::function<std::unique_ptr<TUpload>(int)>;
    int EnfileiraEmFatias(int count, TUploadMaker make);
    static constexpr int kQueueSliceMs = 20;
    // The timer step.
    void ProcessaFilaUpload();
    // Back to queued: maximum and position 0, flags off, tries and start 0 (a running send is
    // superseded).
    void ReiniciaUpload(int index);
    // "Exportar novamente os movimentos que falharam": failed items queued again, tries kept.
    void ReenviaFalhas();
    // "Limpar exportações completadas": the sent items' rows go; when every item is finished
    // (and none has a live send) the queue is emptied. True when it was emptied.
    bool LiberaItensCompletados();

    int Count() const;
    int FinishedCount() const;
    int LiveSends() const;
    // The row texts of an item (DESCRICAO, TEXTO, TEXTO2).
    static QStringList RowTexts(const TUpload &item);
    // The status text of a row (UploadPictureOf gives the picture beside it).
    static QString StatusText(const TUpload &item);

    void SetTimerEnabled(bool on);
    const TPortalSettings &Settings() const { return settings_; }

signals:
    // Items `first` to `first + count - 1` were queued.
    void ItemsQueued(int first, int count);
    // Progress or state of an item changed (emitted from any thread; connect queued or auto).
    void ItemChanged(int index);
    // A send ended and its outcome was applied (main thread).
    void ItemFinished(int index);
    void StatusChanged(int finished, int total);
    void QueueEmptied();
    void ShowRequested();

private:
    struct TItemState {
        std::shared_ptr<TSendControl> control;
        int live = 0;
        bool cancelled = false;
    };

    void Start(int index);  // under lock_
    void Reset(int index);  // under lock_
    void Finish(int index, quint64 threadId, std::shared_ptr<TSendControl> control, const TSendOutcome &outcome);
    // The end of an item (sent, failed or given up): callbacks, log row, ItemFinished; main thread.
    void Ended(int index, TUpload &item);
    void RegistraEnvio(TUpload &item);
    void EmitStatus();
    // Makes the next slice of the batches still being made; TerminaFatias makes them all now,
    // so that an item queued meanwhile keeps its place after them.
    void ContinuaFatias();
    void TerminaFatias();
    int Enfileira(std::vector<std::unique_ptr<TUpload>> items);

    TSettingsLoader loader_;
    std::shared_ptr<TUploadClock> clock_;
    TSenderFactory senders_;
    TPortalSettings settings_;
    mutable std::recursive_mutex lock_;
    std::vector<std::unique_ptr<TUpload>> items_;
    std::vector<TItemState> states_;
    std::map<quint64, TWorkerThread> threads_;
    quint64 nextThread_ = 1;
    int liveTotal_ = 0;
    QTimer timer_;
    struct TBatchInMaking {
        int count = 0;
        TUploadMaker make;
        std::vector<std::unique_ptr<TUpload>> made;
    };
    std::deque<TBatchInMaking> making_;
    int makingCount_ = 0;  // items of making_ not yet in the queue
    bool sliceQueued_ = false;
};

} // namespace tarvix
