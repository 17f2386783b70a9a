#pragma once
// The office's one upload queue, as the windows of every feature see it.
//
// The queue itself (the "Central Upload" window, its timer, the sender threads) belongs to the
// portal library, which sits above this one: it installs a factory here (SetUploadQueueFactory)
// and the main data module creates the queue through it when it is created. Registry, tax,
// file-manager and payroll windows queue items through IUploadQueue only and never include a
// portal header. Without a portal library the queue is a null queue that refuses every item
// (index -1), as a queue does when the portal is not configured.
//
// An item (TUpload) is owned by the queue; an index stays valid until the queue is emptied by
// "Limpar exportações completadas". Its callbacks are fired on the sending thread: a window
// hands its repaint to the main thread (QMetaObject::invokeMethod with a queued call).

#include <QDate>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "controls/pictures/upload_pictures.h"

namespace tarvix {

class TdmTarvix;

// What an upload sends (TUpload::Tipo). Kind 2 is not used; nothing queues kinds 1 and 7.
enum class TUploadKind : quint8 {
    Cadastro = 0,
    Movimento = 1,
    Protocolo = 3,
    Arquivo = 4,
    Funcionarios = 5,
    Arquivos = 6,
    ConfirmacaoPagamento = 7,
};

// The progress and outcome of an item. Queued: neither Enviando nor Concluido; sending:
// Enviando; sent: Concluido and Enviado; failed: Concluido and not Enviado.
struct TStatusUpload {
    std::atomic<bool> Enviando{false};
    std::atomic<bool> Enviado{false};
    std::atomic<bool> Concluido{false};
    std::atomic<bool> ComErro{false};
    QString Mensagem;   // error text shown in place of "Falha" (guarded by the item lock)
    QString Historico;  // text written to the user action log when the send ends
    QString Resposta;   // the portal's reply to the last send (kinds 3, 4, 6)
    std::atomic<int> Tentativas{0};
    std::atomic<qint64> InicioEnvio{0};  // monotonic milliseconds of the last start; 0 never started
};

struct TUploadMovimento { QString CodigoEmpresa; int ClienteId = 0; QString Referencia; };
struct TUploadProtocolo {
    QString CodigoEmpresa;
    int ClienteId = 0;
    int ProtocoloId = 0;
    QString NomeEmpresa;
    QString Referencia;
};
struct TUploadArquivo { int ArquivoId = 0; int AnexoId = 0; int LoteId = 0; QString Empresa; QString Arquivo; };
struct TUploadArquivos { int ArquivoEmpId = 0; int AnexoId = 0; QString Descricao; QString Clientes; };
struct TUploadFuncionario { QString CodigoEmpresa; int ClienteId = 0; QString NomeEmpresa; };

class TUpload {
public:
    using Callback = std::function<void(TUpload *)>;

    explicit TUpload(TUploadKind kind) : Tipo(kind) {}
    TUpload(const TUpload &) = delete;
    TUpload &operator=(const TUpload &) = delete;

    const TUploadKind Tipo;
    int Indice = -1;  // the queue index, set when queued

    // Kind data: only the record of the item's kind is filled.
    bool SomenteAlterados = false;  // kind 0
    QString Referencia;             // kinds 1 and 3: "dd/mm/yyyy"
    TUploadMovimento Movimento;
    TUploadProtocolo Protocolo;
    TUploadArquivo Arquivo;
    TUploadArquivos Arquivos;
    TUploadFuncionario Funcionario;
    QString ConfirmacaoPagamento;

    TStatusUpload Status;

    // Set by the window that queued the item (OnAlteracao, OnConcluido) and by the queue
    // (OnProgresso). Fired on the sending thread. Set them right after queueing, before the
    // next timer step of the queue.
    Callback OnAlteracao;
    Callback OnConcluido;
    Callback OnProgresso;

    int Maximo() const { return maximo_.load(); }
    void SetMaximo(int n);
    int GetPosicao() const;
    void SetPosicao(int n);
    // Referencia when it is a valid "dd/mm/yyyy" date, else today.
    QDate DataReferencia() const;

    // The error text and reply, under the item lock (a sender thread writes them).
    void SetMensagem(const QString &text);
    QString MensagemText() const;
    void SetResposta(const QString &text);
    QString RespostaText() const;
    void SetHistorico(const QString &text);
    QString HistoricoText() const;

    // Fires OnAlteracao then OnProgresso, each when set.
    void NotifyChanged();

private:
    std::atomic<int> maximo_{0};
    int posicao_ = 0;
    mutable QMutex lock_;
};

// The percentage of an upload: 0 for a maximum of 0 or less, else the integer part of
// position / maximum × 100, at most 100.
int PercentualEnvio(int maximo, int posicao);

// The picture of an item's state, as every upload row shows it beside its status text:
// sending, else sent, else queued while not finished, else failed.
TUploadPicture UploadPictureOf(const TUpload &item);

// The status text of an item, as every upload row shows it beside that picture: the try while
// sending, "Completado", "Aguardando na fila...", the failure's message, else "Falha" (padded).
QString UploadStatusText(const TUpload &item);

class IUploadQueue {
public:
    virtual ~IUploadQueue() = default;

    // Each returns the new item's index, or -1 when the portal address or export password is
    // missing (nothing is queued then).
    virtual int AdicionaCadastro(bool somenteAlterados) = 0;
    virtual int AdicionaProtocolo(const QString &referencia, const QString &codigoEmpresa, int protocoloId,
                                  int clienteId, const QString &nomeEmpresa) = 0;
    // Many e-Protocols at once, in their order: the index of the first, or -1. A queue with a
    // window changes its status and repaints once for all of them.
    virtual int AdicionaProtocolos(const QList<TUploadProtocolo> &protocolos);
    // An item with this ARQUIVO id already queued gives its index (reset to queued when finished).
    virtual int AdicionaArquivo(const QString &empresa, const QString &descricao, int loteId, int anexoId,
                                int arquivoId) = 0;
    virtual int AdicionaFuncionarios(const QString &codigoEmpresa, const QString &nomeEmpresa, int clienteId) = 0;
    virtual int AdicionaArquivos(const QString &descricao, int arquivoEmpId, const QString &clientes,
                                 int anexoId) = 0;

    // The item of an index, or nullptr at or beyond the end of the queue (and for a negative one).
    virtual TUpload *UploadItem(int index) = 0;
    virtual void CancelaPendentes() = 0;
    virtual bool HaPendentes() = 0;
    virtual bool HaFalhas() = 0;
    virtual bool HaCadastroConcluido() = 0;
    virtual void RecarregaOpcoes() = 0;
    // Shows the "Central Upload" window (what a window does after queueing a register upload).
    virtual void MostraJanela() = 0;
};

// The queue every window uses: the one the main data module created, else a null queue.
IUploadQueue &UploadQueue();

// Installed by the portal library's registration; the main data module calls it when it is
// created and keeps the queue as long as it lives.
using TUploadQueueFactory = std::function<std::unique_ptr<IUploadQueue>(TdmTarvix &)>;
void SetUploadQueueFactory(TUploadQueueFactory factory);
bool HasUploadQueueFactory();
std::unique_ptr<IUploadQueue> CreateUploadQueue(TdmTarvix &module);

// Tests and the data module set the queue UploadQueue() answers with (nullptr: the null queue).
void SetCurrentUploadQueue(IUploadQueue *queue);

} // namespace tarvix
