/*
 * Runs the queue of portal uploads: items are appended, started on worker threads by a timer and
 * ended through Finish. items_ and states_ are parallel vectors under lock_, and an item's
 * position is its public index, so entries are only appended or all cleared together. Each tick of
 * ProcessaFilaUpload takes back stalled sends, starts queued items and, when nothing else runs,
 * retries failed ones. A send taken back is superseded, not killed: its thread still comes to
 * Finish, which frees its slot but ignores its outcome.
 */
#include "portal/queue/upload_center_core.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include "framework/app/guarded_slots.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/transaction_params.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "platform/core/exception_message.h"
#include "registry/core/dm_tarvix.h"
#include "framework/dbmodule/cm_db_data_module.h"

namespace tarvix {

namespace {

struct TLogTarget {
    const char *screen;
    const char *form;
};

// Names the window each kind of upload belongs to, for the user action log; Movimento and
// Protocolo share one. A value outside the enum gives two empty texts.
TLogTarget LogTargetOf(TUploadKind kind)
{
    switch (kind) {
    case TUploadKind::Cadastro:
        return {"Exportar Cadastros para o Servidor Web", "frmExportarCadastroNovo"};
    case TUploadKind::Movimento:
    case TUploadKind::Protocolo:
        return {"Manutenção Protocolo Eletrônico", "frmManutencaoProtocolo"};
    case TUploadKind::Arquivo:
        return {"Gerenciador de Arquivos", "frmAnexos"};
    case TUploadKind::Funcionarios:
        return {"Exportar Funcionários para servidor web", "frmExportarFuncionarioNovo"};
    case TUploadKind::Arquivos:
        return {"Enviar arquivo para várias empresas", "frmArquivoEmpresas"};
    case TUploadKind::ConfirmacaoPagamento:
        return {"Cadastro de Contas a Receber", "frmCadLancTituloReceber"};
    }
    return {"", ""};
}

// The id the log entry points to; kinds without one of these three ids log 0.
int LogRecordOf(const TUpload &item)
{
    switch (item.Tipo) {
    case TUploadKind::Protocolo:
        return item.Protocolo.ProtocoloId;
    case TUploadKind::Arquivo:
        return item.Arquivo.ArquivoId;
    case TUploadKind::Arquivos:
        return item.Arquivos.ArquivoEmpId;
    default:
        return 0;
    }
}

const TOrvUnitLog queueLog(QStringLiteral("upload_center"));

// Waiting for a thread: neither under way nor ended. A stalled or reset item counts as queued
// again because both flags are cleared.
bool IsQueued(const TUpload &item) { return !item.Status.Enviando && !item.Status.Concluido; }

} // namespace

TUploadCenterCore::TUploadCenterCore(TSettingsLoader loader, std::shared_ptr<TUploadClock> clock,
                                     TSenderFactory senders, QObject *parent)
    : QObject(parent), loader_(std::move(loader)), clock_(clock ? std::move(clock) : SteadyUploadClock()),
      senders_(std::move(senders))
{
    RecarregaOpcoes();
    timer_.setInterval(kTimerMs);
    ConnectGuarded(&timer_, &QTimer::timeout, this, &TUploadCenterCore::ProcessaFilaUpload);
    timer_.start();
}

// Sends hold a bare pointer to their item and to this object, so their threads must have ended
// before the members go. All are superseded first and joined afterwards, so the waits overlap
// instead of adding up.
TUploadCenterCore::~TUploadCenterCore()
{
    timer_.stop();
    std::map<quint64, TWorkerThread> threads;
    {
        std::lock_guard hold(lock_);
        for (TItemState &state : states_)
            if (state.control)
                state.control->Supersede();
        threads.swap(threads_);
    }
    for (auto &[id, thread] : threads)
        thread.Join();
}

// While off, nothing is started, retried or declared stalled; sends already running still end
// through Finish.
void TUploadCenterCore::SetTimerEnabled(bool on) { on ? timer_.start() : timer_.stop(); }

// Affects only sends started later: Start gives each thread its own copy of settings_.
void TUploadCenterCore::RecarregaOpcoes()
{
    if (loader_)
        settings_ = loader_();
}

int TUploadCenterCore::EnfileiraUpload(std::unique_ptr<TUpload> item)
{
    std::vector<std::unique_ptr<TUpload>> items;
    items.push_back(std::move(item));
    return EnfileiraUploads(std::move(items));
}

// Returns the index of the first item, or -1 when the list is empty or web export is not
// configured; the items are then dropped.
int TUploadCenterCore::EnfileiraUploads(std::vector<std::unique_ptr<TUpload>> items)
{
    if (items.empty() || !TdmTarvix::IsWebExportConfigured(settings_.Option))
        return -1;
    // Batches still being made were promised the next indices, so they must enter the queue before
    // these items.
    TerminaFatias();
    return Enfileira(std::move(items));
}

// Queues items made on demand, without holding the thread for all of them at once. The first slice
// is made here, so a small batch may already be queued when this returns.
int TUploadCenterCore::EnfileiraEmFatias(int count, TUploadMaker make)
{
    if (count <= 0 || !TdmTarvix::IsWebExportConfigured(settings_.Option))
        return -1;
    // The index is promised before the items exist: with 10 queued and 200 being made, this batch
    // starts at 210. It holds because batches enter in order, direct additions finish them first,
    // and LiberaItensCompletados refuses to clear the queue meanwhile.
    const int first = Count() + makingCount_;
    making_.push_back({count, std::move(make), {}});
    making_.back().made.reserve(size_t(count));
    makingCount_ += count;
    ContinuaFatias();
    return first;
}

// Works on the oldest batch until the slice's time is up, then has itself called again for the
// rest. If TerminaFatias finished everything in between, the later call finds nothing to do.
void TUploadCenterCore::ContinuaFatias()
{
    sliceQueued_ = false;
    QElapsedTimer slice;
    slice.start();
    while (!making_.empty() && slice.elapsed() < kQueueSliceMs) {
        TBatchInMaking &batch = making_.front();
        // The clock is read once per round of up to 64 items: 150 items take rounds of 64, 64 and
        // 22. A batch is queued only when complete, so listeners get one ItemsQueued for it.
        for (int n = 0; n < 64 && int(batch.made.size()) < batch.count; ++n)
            batch.made.push_back(batch.make(int(batch.made.size())));
        if (int(batch.made.size()) < batch.count)
            continue;
        // Taken out of making_ before Enfileira, whose signals may lead back into the queue; the
        // batch reference must not be used after pop_front.
        std::vector<std::unique_ptr<TUpload>> items = std::move(batch.made);
        makingCount_ -= batch.count;
        making_.pop_front();
        Enfileira(std::move(items));
    }
    if (!making_.empty() && !sliceQueued_) {
        sliceQueued_ = true;
        InvokeGuarded(this, [this] { ContinuaFatias(); });
    }
}

// Finishes the batches in making without regard to time, for callers that need them in the queue
// first.
void TUploadCenterCore::TerminaFatias()
{
    while (!making_.empty()) {
        TBatchInMaking &batch = making_.front();
        while (int(batch.made.size()) < batch.count)
            batch.made.push_back(batch.make(int(batch.made.size())));
        std::vector<std::unique_ptr<TUpload>> items = std::move(batch.made);
        makingCount_ -= batch.count;
        making_.pop_front();
        Enfileira(std::move(items));
    }
}

// The one place where items enter the queue. Each gets its index, its progress hook and a state of
// its own, which keeps items_ and states_ the same length.
int TUploadCenterCore::Enfileira(std::vector<std::unique_ptr<TUpload>> items)
{
    int first;
    {
        std::lock_guard hold(lock_);
        first = int(items_.size());
        items_.reserve(items_.size() + items.size());
        states_.reserve(states_.size() + items.size());
        for (std::unique_ptr<TUpload> &item : items) {
            const int index = int(items_.size());
            item->Indice = index;
            item->OnProgresso = [this, index](TUpload *) { emit ItemChanged(index); };
            items_.push_back(std::move(item));
            states_.emplace_back();
        }
    }
    // The pointers have been moved out, but the vector keeps its size, so the count is still
    // right.
    emit ItemsQueued(first, int(items.size()));
    EmitStatus();
    return first;
}

int TUploadCenterCore::AdicionaCadastro(bool somenteAlterados)
{
    auto item = std::make_unique<TUpload>(TUploadKind::Cadastro);
    item->SomenteAlterados = somenteAlterados;
    return EnfileiraUpload(std::move(item));
}

int TUploadCenterCore::AdicionaProtocolo(const QString &referencia, const QString &codigoEmpresa, int protocoloId,
                                         int clienteId, const QString &nomeEmpresa)
{
    auto item = std::make_unique<TUpload>(TUploadKind::Protocolo);
    item->Referencia = referencia;
    item->Protocolo = TUploadProtocolo{codigoEmpresa, clienteId, protocoloId, nomeEmpresa, referencia};
    return EnfileiraUpload(std::move(item));
}

// The maker captures the list by value, since later slices may run after the caller's list is
// gone.
int TUploadCenterCore::AdicionaProtocolos(const QList<TUploadProtocolo> &protocolos)
{
    // An office's years of protocols come in one reply: made in slices, queued as one batch.
    return EnfileiraEmFatias(int(protocolos.size()), [protocolos](int i) {
        const TUploadProtocolo &p = protocolos.at(i);
        auto item = std::make_unique<TUpload>(TUploadKind::Protocolo);
        item->Referencia = p.Referencia;
        item->Protocolo = p;
        return item;
    });
}

// A file is queued once: a second request for the same ArquivoId returns the index of the first.
// If that one had ended, it is reset to be sent again; if it is waiting or under way, it is left
// alone.
int TUploadCenterCore::AdicionaArquivo(const QString &empresa, const QString &descricao, int loteId, int anexoId,
                                       int arquivoId)
{
    {
        std::lock_guard hold(lock_);
        for (int i = 0; i < int(items_.size()); ++i) {
            TUpload &item = *items_[size_t(i)];
            if (item.Tipo != TUploadKind::Arquivo || item.Arquivo.ArquivoId != arquivoId)
                continue;
            if (item.Status.Concluido)
                Reset(i);
            return i;
        }
    }
    auto item = std::make_unique<TUpload>(TUploadKind::Arquivo);
    item->Arquivo = TUploadArquivo{arquivoId, anexoId, loteId, empresa, descricao};
    return EnfileiraUpload(std::move(item));
}

int TUploadCenterCore::AdicionaFuncionarios(const QString &codigoEmpresa, const QString &nomeEmpresa, int clienteId)
{
    auto item = std::make_unique<TUpload>(TUploadKind::Funcionarios);
    item->Funcionario = TUploadFuncionario{codigoEmpresa, clienteId, nomeEmpresa};
    return EnfileiraUpload(std::move(item));
}

int TUploadCenterCore::AdicionaArquivos(const QString &descricao, int arquivoEmpId, const QString &clientes,
                                        int anexoId)
{
    auto item = std::make_unique<TUpload>(TUploadKind::Arquivos);
    item->Arquivos = TUploadArquivos{arquivoEmpId, anexoId, descricao, clientes};
    return EnfileiraUpload(std::move(item));
}

// Null for an index out of range. The pointer holds until LiberaItensCompletados clears the queue,
// since growth of items_ moves only the unique_ptrs.
TUpload *TUploadCenterCore::UploadItem(int index)
{
    std::lock_guard hold(lock_);
    if (index < 0 || index >= int(items_.size()))
        return nullptr;
    return items_[size_t(index)].get();
}

// Ends every unfinished item as not sent, whether waiting or running. The cancelled mark keeps the
// retry pass from picking them up; ReiniciaUpload, ReenviaFalhas or a repeated AdicionaArquivo can
// queue them again.
void TUploadCenterCore::CancelaPendentes()
{
    // Otherwise batches still in making would be queued after the cancel and be sent.
    TerminaFatias();
    std::vector<TUpload *> cancelled;
    {
        std::lock_guard hold(lock_);
        for (size_t i = 0; i < items_.size(); ++i) {
            TUpload &item = *items_[i];
            TItemState &state = states_[i];
            const bool running = item.Status.Enviando && !item.Status.Concluido;
            if (!IsQueued(item) && !running)
                continue;
            if (running) {
                // The request under way is abandoned (the sender gives up once superseded) and its
                // end, whenever it comes, changes nothing: the item ends cancelled.
                if (state.control) {
                    state.control->Supersede();
                    state.control.reset();
                }
                item.SetMensagem(kCancelledMessage);
                item.Status.ComErro = true;
            }
            item.Status.Concluido = true;
            item.Status.Enviado = false;
            item.Status.Enviando = false;
            state.cancelled = true;
            cancelled.push_back(&item);
        }
    }
    for (TUpload *item : cancelled)
        item->NotifyChanged();
    EmitStatus();
}

// Items still being made count as pending, though they are not in items_ yet.
bool TUploadCenterCore::HaPendentes()
{
    if (makingCount_ > 0)
        return true;
    std::lock_guard hold(lock_);
    for (const auto &item : items_)
        if (!item->Status.Concluido)
            return true;
    return false;
}

// Cancelled items count as failures too: they are ended and not sent.
bool TUploadCenterCore::HaFalhas()
{
    std::lock_guard hold(lock_);
    for (const auto &item : items_)
        if (item->Status.Concluido && !item->Status.Enviado)
            return true;
    return false;
}

bool TUploadCenterCore::HaCadastroConcluido()
{
    std::lock_guard hold(lock_);
    for (const auto &item : items_)
        if (item->Status.Concluido && item->Tipo == TUploadKind::Cadastro)
            return true;
    return false;
}

// Puts an item back with no tries used; the caller holds lock_. An old thread may still run: live
// is left as it is, so ProcessaFilaUpload waits for that thread's Finish before starting the item
// again.
void TUploadCenterCore::Reset(int index)
{
    TUpload &item = *items_[size_t(index)];
    TItemState &state = states_[size_t(index)];
    if (state.control) {
        state.control->Supersede();
        state.control.reset();
    }
    state.cancelled = false;
    item.SetMaximo(0);
    item.SetPosicao(0);
    item.Status.Enviando = false;
    item.Status.Enviado = false;
    item.Status.Concluido = false;
    item.Status.Tentativas = 0;
    item.Status.InicioEnvio = 0;
}

void TUploadCenterCore::ReiniciaUpload(int index)
{
    {
        std::lock_guard hold(lock_);
        if (index < 0 || index >= int(items_.size()))
            return;
        Reset(index);
    }
    emit ItemChanged(index);
    EmitStatus();
}

// Queues all ended, unsent items again, cancelled ones included. Unlike Reset it keeps Tentativas,
// so an item that had used up its tries gets this one send and no automatic retry after it.
void TUploadCenterCore::ReenviaFalhas()
{
    std::vector<int> queuedAgain;
    {
        std::lock_guard hold(lock_);
        for (size_t i = 0; i < items_.size(); ++i) {
            TUpload &item = *items_[i];
            if (!item.Status.Concluido || item.Status.Enviado || item.Status.Enviando)
                continue;
            item.SetMaximo(0);
            item.SetPosicao(0);
            item.Status.Concluido = false;
            states_[i].cancelled = false;
            queuedAgain.push_back(int(i));
        }
    }
    for (int index : queuedAgain)
        emit ItemChanged(index);
    EmitStatus();
}

// Starts one send on a thread of its own; the caller holds lock_ and has checked that no earlier
// thread of the item is live. With no sender for the kind the item stays queued, so the caller
// looks at Enviando to see whether a slot was taken.
void TUploadCenterCore::Start(int index)
{
    TUpload *item = items_[size_t(index)].get();
    TItemState &state = states_[size_t(index)];
    TUploadSender sender = senders_ ? senders_(item->Tipo) : TUploadSender();
    if (!sender)
        return;
    // Marked here, before the thread runs, so that the next step never takes it for queued.
    item->Status.Enviando = true;
    item->Status.Concluido = false;
    item->Status.Enviado = false;
    item->Status.ComErro = false;
    item->Status.InicioEnvio = clock_->NowMs();
    item->Status.Tentativas += 1;
    item->SetMensagem(QString());
    // A fresh control for each try: Finish compares it with state.control to tell this send from
    // one taken back earlier.
    auto control = std::make_shared<TSendControl>();
    state.control = control;
    state.live += 1;
    ++liveTotal_;
    const quint64 id = nextThread_++;
    const TPortalSettings settings = settings_;
    // The program's end stops a send as the queue does when it takes one back.
    threads_[id] = TWorkerThread(QStringLiteral("Envio ao portal (%1)").arg(RowTexts(*item).at(0)), [this, item, index, id, control, sender, settings] {
        TSendOutcome outcome;
        // An exception becomes a failed outcome here, so that Finish still runs and the slot is
        // freed.
        try {
            outcome = sender(*item, settings, *control);
        } catch (const std::exception &error) {
            outcome.Enviado = false;
            outcome.Mensagem = QStringLiteral("Exception:") + ExceptionMessage(error);
        } catch (...) {
            outcome.Enviado = false;
            outcome.Mensagem = QStringLiteral("Exception:falha desconhecida no envio");
        }
        InvokeGuarded(this, [this, index, id, control, outcome] { Finish(index, id, control, outcome); });
    }, [control] { control->Supersede(); });
    emit ItemChanged(index);
}

// One tick of the queue: stalled sends first, then waiting items in queue order, then retries. The
// end callbacks run after the lock is released, since they may call UploadItem and other methods
// that take it.
void TUploadCenterCore::ProcessaFilaUpload()
{

    std::vector<int> gaveUp;
    std::vector<int> queuedAgain;
    {
        std::lock_guard hold(lock_);
        const qint64 now = clock_->NowMs();
        for (size_t i = 0; i < items_.size(); ++i) {
            TUpload &item = *items_[i];
            // The time runs from the start of the send, however much progress it has reported
            // since.
            if (item.Status.Enviando && !item.Status.Concluido && item.Status.InicioEnvio > 0 &&
                now >= item.Status.InicioEnvio + kStallMs) {
                // a stalled send is one of the item's tries: queued again while it has tries
                // left, failed after the last one
                TItemState &state = states_[i];
                if (state.control) {
                    state.control->Supersede();
                    state.control.reset();
                }
                item.SetMaximo(0);
                item.SetPosicao(0);
                item.Status.Enviando = false;
                item.Status.Enviado = false;
                if (item.Status.Tentativas >= kMaxTries) {
                    item.SetMensagem(kStallMessage);
                    item.Status.ComErro = true;
                    item.Status.Concluido = true;
                    gaveUp.push_back(int(i));
                } else {
                    item.Status.Concluido = false;
                    queuedAgain.push_back(int(i));
                }
            }
        }
        // Counts threads, not items marked as sending: a superseded send keeps its slot until its
        // thread comes to Finish.
        int running = liveTotal_;
        const bool busy = running >= kMaxRunning;
        if (!busy) {
            for (size_t i = 0; i < items_.size() && running < kMaxRunning; ++i) {
                // An item taken back waits here until its old thread is gone, so two threads never
                // work on the same TUpload.
                if (!IsQueued(*items_[i]) || states_[i].live > 0)
                    continue;
                Start(int(i));
                if (items_[i]->Status.Enviando)
                    ++running;
            }
        }
        // Retries come only when the pass above left nothing running, so waiting items go before
        // failed ones.
        if (!busy && running == 0) {
            for (size_t i = 0; i < items_.size() && running < kMaxRunning; ++i) {
                TUpload &item = *items_[i];
                // Passes over items that are unfinished, sent, cancelled, still live, out of tries
                // or too recent. The wait runs from the start of the last try, not its end: one
                // started at 1000 ms is due at 1000 + kRetryAfterMs.
                if (!item.Status.Concluido || item.Status.Enviado || states_[i].cancelled || states_[i].live > 0 ||
                    item.Status.Tentativas >= kMaxTries || item.Status.InicioEnvio + kRetryAfterMs > now)
                    continue;
                Start(int(i));
                if (item.Status.Enviando)
                    ++running;
            }
        }
    }
    for (int index : gaveUp)
        Ended(index, *UploadItem(index));
    for (int index : queuedAgain)
        emit ItemChanged(index);
    EmitStatus();
}

// Takes in a thread's end. The slot is given back in each case, but the outcome is used only if
// this send is still the item's current one, so a late answer cannot overwrite a cancel, a reset
// or a newer try.
void TUploadCenterCore::Finish(int index, quint64 threadId, std::shared_ptr<TSendControl> control,
                               const TSendOutcome &outcome)
{
    TUpload *item = nullptr;
    bool current = false;
    {
        std::lock_guard hold(lock_);
        auto found = threads_.find(threadId);
        if (found != threads_.end()) {
            // A short wait even under lock_: handing over to Finish was the thread's last step.
            found->second.Join();
            threads_.erase(found);
        }
        TItemState &state = states_[size_t(index)];
        state.live -= 1;
        --liveTotal_;
        current = state.control == control && !control->Superseded();
        item = items_[size_t(index)].get();
        if (current) {
            state.control.reset();
            item->SetMensagem(outcome.Mensagem);
            item->Status.ComErro = !outcome.Mensagem.isEmpty();
            item->SetHistorico(outcome.Historico);
            if (item->Tipo == TUploadKind::Protocolo || item->Tipo == TUploadKind::Arquivo ||
                item->Tipo == TUploadKind::Arquivos)
                item->SetResposta(outcome.Resposta);
            item->Status.Enviado = outcome.Enviado;
            item->Status.Concluido = true;
            item->Status.Enviando = false;
        }
    }
    if (current)
        Ended(index, *item);
    EmitStatus();
}

// Tells the item's own listeners, writes the log and emits ItemFinished, in that order, without
// lock_. Both a finished send and one given up as stalled come here; a cancelled item does not and
// leaves no log entry.
void TUploadCenterCore::Ended(int index, TUpload &item)
{
    if (item.OnAlteracao)
        item.OnAlteracao(&item);
    if (item.OnConcluido)
        item.OnConcluido(&item);
    if (item.OnProgresso)
        item.OnProgresso(&item);
    RegistraEnvio(item);
    emit ItemFinished(index);
}

// On the program's own connection, in a transaction of its own: a second connection's attach for
// every send that ends would hold the window thread longer than the send's whole end.
void TUploadCenterCore::RegistraEnvio(TUpload &item)
{
    if (!ClsDBDataModule || !ClsDBDataModule->dbMain())
        return;
    // History and message are joined by a bar: history A with message Exception:x is logged as
    // A|Erro:Exception:x, and without a message as A.
    QString text = item.HistoricoText();
    const QString message = item.MensagemText();
    // The messages of failed sends name themselves ("Erro:conexão"): "Erro:" is written once.
    if (!message.isEmpty())
        text += QLatin1Char('|') + (message.startsWith(QLatin1String("Erro:")) ? message : QStringLiteral("Erro:") + message);
    const TLogTarget target = LogTargetOf(item.Tipo);
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(ClsDBDataModule->dbMain());
    transaction.SetParams(ReadCommittedParams());
    // A failure here goes to the program's log and is rolled back; the item's result stands, and
    // Ended still emits ItemFinished.
    try {
        RunInTransactionReconnectingOnce(&transaction, [&] {
            if (item.Tipo == TUploadKind::Arquivo) {
                TCmIBSQL sql;
                sql.SetDatabase(ClsDBDataModule->dbMain());
                sql.SetTransaction(&transaction);
                sql.SetSQL(QStringLiteral("update ARQUIVO set CAPTURA_ENVIADO = :CAPTURA_ENVIADO where ID = :ID"));
                sql.ParamByName(QStringLiteral("CAPTURA_ENVIADO")).SetAsString(QStringLiteral("S"));
                sql.ParamByName(QStringLiteral("ID")).SetAsInteger(item.Arquivo.ArquivoId);
                sql.ExecQuery();
            }
            ClsDBDataModule->LogUserAction(&transaction, QString::fromUtf8(target.screen),
                                           QString::fromUtf8(target.form), text, LogRecordOf(item));
        });
        transaction.Commit();
    } catch (const std::exception &error) {
        queueLog.Write(kLogError, QStringLiteral("RegistraEnvio"), ExceptionMessage(error));
        if (transaction.InTransaction())
            transaction.Rollback();
    }
}

// Clears the queue whole or not at all: it must hold items, all of them ended, with no batch in
// making and no live thread, since even a superseded send still points to its item. Afterwards
// indices start at 0 again.
bool TUploadCenterCore::LiberaItensCompletados()
{
    if (makingCount_ > 0)
        return false;
    {
        std::lock_guard hold(lock_);
        if (items_.empty() || liveTotal_ > 0)
            return false;
        for (const auto &item : items_)
            if (!item->Status.Concluido)
                return false;
        items_.clear();
        states_.clear();
    }
    emit QueueEmptied();
    EmitStatus();
    return true;
}

int TUploadCenterCore::Count() const
{
    std::lock_guard hold(lock_);
    return int(items_.size());
}

int TUploadCenterCore::FinishedCount() const
{
    std::lock_guard hold(lock_);
    int finished = 0;
    for (const auto &item : items_)
        finished += item->Status.Concluido ? 1 : 0;
    return finished;
}

// Includes superseded sends whose thread has not come to Finish yet.
int TUploadCenterCore::LiveSends() const
{
    std::lock_guard hold(lock_);
    return liveTotal_;
}

// Both counts take lock_, so callers release it first.
void TUploadCenterCore::EmitStatus() { emit StatusChanged(FinishedCount(), Count()); }

QStringList TUploadCenterCore::RowTexts(const TUpload &item)
{
    switch (item.Tipo) {
    case TUploadKind::Cadastro:
        return {QStringLiteral("Cadastro"), QStringLiteral("Clientes, Impostos, Usuários, Feriados, Eventos Folha "), {}};
    case TUploadKind::Movimento:
        return {QStringLiteral("Movimento"),
                QStringLiteral("Cód. Emp.:") + item.Movimento.CodigoEmpresa + QStringLiteral(" Referente a ") +
                    item.Referencia,
                {}};
    case TUploadKind::Protocolo:
        return {QStringLiteral("e-Protocolo No.: ") + QString::number(item.Protocolo.ProtocoloId),
                QStringLiteral("Empresa:") + item.Protocolo.CodigoEmpresa + QStringLiteral("-") + item.Protocolo.NomeEmpresa,
                {}};
    case TUploadKind::Arquivo:
        return {QStringLiteral("Arquivo"), QStringLiteral("Empresa:") + item.Arquivo.Empresa, item.Arquivo.Arquivo};
    case TUploadKind::Funcionarios:
        return {QStringLiteral("Funcionários"),
                QStringLiteral("Empresa:") + item.Funcionario.CodigoEmpresa + QStringLiteral("-") +
                    item.Funcionario.NomeEmpresa,
                {}};
    case TUploadKind::Arquivos:
        return {QStringLiteral("Arquivos"), item.Arquivos.Descricao, {}};
    case TUploadKind::ConfirmacaoPagamento:
        return {QStringLiteral("Confirmação Pagamento"), QStringLiteral("Exportação de títulos recebidos"), {}};
    }
    return {{}, {}, {}};
}

QString TUploadCenterCore::StatusText(const TUpload &item)
{
    return UploadStatusText(item);
}

} // namespace tarvix
