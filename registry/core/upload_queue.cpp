/*
 * Keeps an upload item's progress and texts consistent between threads, derives what a row shows
 * from its status flags, and gives access to the current queue. Changing the maximum or position
 * fires the item's callbacks, while the text setters only store. For the queue, a factory is
 * installed first, CreateUploadQueue calls it, and a separate SetCurrentUploadQueue makes the
 * result the one UploadQueue answers with.
 */
#include "registry/core/upload_queue.h"

#include <QMutexLocker>

#include <algorithm>

#include "platform/core/formats.h"

namespace tarvix {

void TUpload::SetMaximo(int n)
{
    // The exchange stores and returns the old value in one atomic step, so setting the same
    // maximum again fires nothing.
    if (maximo_.exchange(n) == n)
        return;
    NotifyChanged();
}

int TUpload::GetPosicao() const
{
    QMutexLocker hold(&lock_);
    return posicao_;
}

void TUpload::SetPosicao(int n)
{
    {
        // The inner block releases the lock before NotifyChanged: a callback that calls GetPosicao
        // would otherwise deadlock on this non-recursive mutex.
        QMutexLocker hold(&lock_);
        if (posicao_ == n)
            return;
        posicao_ = n;
    }
    NotifyChanged();
}

QDate TUpload::DataReferencia() const
{
    QDate date;
    if (TryStrToDate(Referencia, date) && date.isValid())
        return date;
    return QDate::currentDate();
}

void TUpload::SetMensagem(const QString &text)
{
    QMutexLocker hold(&lock_);
    Status.Mensagem = text;
}

QString TUpload::MensagemText() const
{
    QMutexLocker hold(&lock_);
    return Status.Mensagem;
}

void TUpload::SetResposta(const QString &text)
{
    QMutexLocker hold(&lock_);
    Status.Resposta = text;
}

QString TUpload::RespostaText() const
{
    QMutexLocker hold(&lock_);
    return Status.Resposta;
}

void TUpload::SetHistorico(const QString &text)
{
    QMutexLocker hold(&lock_);
    Status.Historico = text;
}

QString TUpload::HistoricoText() const
{
    QMutexLocker hold(&lock_);
    return Status.Historico;
}

void TUpload::NotifyChanged()
{
    if (OnAlteracao)
        OnAlteracao(this);
    if (OnProgresso)
        OnProgresso(this);
}

int PercentualEnvio(int maximo, int posicao)
{
    if (maximo <= 0)
        return 0;
    // The product needs 64 bits: position 30000000 times 100 exceeds a 32-bit int. 7 of 9 gives
    // 77, and a position past the maximum is held at 100.
    const qint64 percent = qint64(posicao) * 100 / maximo;
    return int(std::clamp<qint64>(percent, 0, 100));
}

TUploadPicture UploadPictureOf(const TUpload &item)
{
    // Enviando is tested first, so an item being sent shows as sending whatever the other flags
    // hold.
    if (item.Status.Enviando)
        return TUploadPicture::Enviando;
    if (item.Status.Enviado)
        return TUploadPicture::Enviado;
    if (!item.Status.Concluido)
        return TUploadPicture::Fila;
    return TUploadPicture::Falha;
}

QString UploadStatusText(const TUpload &item)
{
    if (item.Status.Enviando)
        return QStringLiteral("Enviando...    ...tente ") + QString::number(item.Status.Tentativas.load());
    if (item.Status.Enviado)
        return QStringLiteral("Completado").leftJustified(46);
    if (!item.Status.Concluido)
        return QStringLiteral("Aguardando na fila...").leftJustified(51);
    if (item.Status.ComErro)
        return item.MensagemText();
    return QStringLiteral("Falha").leftJustified(46);
}

int IUploadQueue::AdicionaProtocolos(const QList<TUploadProtocolo> &protocolos)
{
    int first = -1;
    for (const TUploadProtocolo &p : protocolos) {
        const int index = AdicionaProtocolo(p.Referencia, p.CodigoEmpresa, p.ProtocoloId, p.ClienteId, p.NomeEmpresa);
        // A refused item leaves first negative and the loop goes on, so results -1, 4, 5 return 4.
        if (first < 0)
            first = index;
    }
    return first;
}

namespace {

// Refuses every item: what the queue does when the portal is not configured.
class TNullUploadQueue final : public IUploadQueue {
public:
    int AdicionaCadastro(bool) override { return -1; }
    int AdicionaProtocolo(const QString &, const QString &, int, int, const QString &) override { return -1; }
    int AdicionaArquivo(const QString &, const QString &, int, int, int) override { return -1; }
    int AdicionaFuncionarios(const QString &, const QString &, int) override { return -1; }
    int AdicionaArquivos(const QString &, int, const QString &, int) override { return -1; }
    TUpload *UploadItem(int) override { return nullptr; }
    void CancelaPendentes() override {}
    bool HaPendentes() override { return false; }
    bool HaFalhas() override { return false; }
    bool HaCadastroConcluido() override { return false; }
    void RecarregaOpcoes() override {}
    void MostraJanela() override {}
};

TNullUploadQueue &NullQueue()
{
    static TNullUploadQueue queue;
    return queue;
}

TUploadQueueFactory &Factory()
{
    // A function-local static is built on first use, so a factory can be installed even during
    // static initialisation.
    static TUploadQueueFactory factory;
    return factory;
}

IUploadQueue *&Current()
{
    // This pointer does not own the queue: the owner must reset it to nullptr before destroying
    // the queue, or UploadQueue would dereference a dangling pointer.
    static IUploadQueue *queue = nullptr;
    return queue;
}

} // namespace

IUploadQueue &UploadQueue()
{
    IUploadQueue *queue = Current();
    return queue ? *queue : NullQueue();
}

void SetUploadQueueFactory(TUploadQueueFactory factory) { Factory() = std::move(factory); }

bool HasUploadQueueFactory() { return bool(Factory()); }

std::unique_ptr<IUploadQueue> CreateUploadQueue(TdmTarvix &module)
{
    // Without a factory the result is a null pointer, not the null queue, so the caller must test
    // it.
    return Factory() ? Factory()(module) : nullptr;
}

void SetCurrentUploadQueue(IUploadQueue *queue) { Current() = queue; }

} // namespace tarvix
