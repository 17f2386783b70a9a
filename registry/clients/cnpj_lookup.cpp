#include "registry/clients/cnpj_lookup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <memory>

#include "controls/labels/cm_modal.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/system/worker_threads.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"
#include "registry/clients/cnpj_dialogs.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/options.h"
#include "startup/update/http_client.h"

namespace tarvix {

const QString kCnpjServiceOption = QStringLiteral("URL_CONSULTA_CNPJ");
const QString kCnpjServiceDefault = QStringLiteral("https://receitaws.com.br/v1/cnpj/");

namespace {

const TOrvUnitLog cnpjLog(QStringLiteral("cnpj_lookup"));

QString JsonText(const QJsonObject &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', v.toDouble() == qint64(v.toDouble()) ? 0 : 2);
    return QString();
}

QString ServiceUrl(const QString &cnpj)
{
    QString base;
    if (ClsDBDataModule)
        base = ClsDBDataModule->GetParamFor(kCnpjServiceOption, QString(), QStringLiteral("8")).trimmed();
    if (base.isEmpty())
        base = kCnpjServiceDefault;
    // The CNPJ holds letters and digits only, so it cannot change the address's structure.
    return base.contains(QStringLiteral("%s")) ? QString(base).replace(QStringLiteral("%s"), cnpj) : base + cnpj;
}

THttpRequestOptions RequestOptions(int timeLimitMs)
{
    THttpRequestOptions options;
    options.TimeoutMs = timeLimitMs > 0 ? timeLimitMs : kCnpjLookupTimeLimitMs;
    options.ConnectTimeoutMs = qMin(20000, options.TimeoutMs);
    if (dmTarvix) {
        try {
            TOption option;
            dmTarvix->ReadOptions(option);
            dmTarvix->ConfigureHttpClient(option, options);
        } catch (const std::exception &e) {
            cnpjLog.Write(kLogWarning, QStringLiteral("RequestOptions"),
                          QStringLiteral("Opções não lidas, consulta sem proxy: ") + ExceptionMessage(e));
        }
    }
    return options;
}

int Fail(TOrvConsultaCPNJStruct &rec, const QString &message)
{
    rec.Sucesso = false;
    rec.MensagemConsulta = message;
    return 0;
}

// The request and what it brought, shared by the waiting window and the request's thread (which
// may outlive the wait when the user cancels).
struct TPedidoCNPJ {
    std::atomic<bool> parar{false};
    std::atomic<bool> concluido{false};
    THttpResult resposta;
    qint64 duracaoMs = 0;
};

// While a lookup waits, the window that asked must not close: its click handler is still
// running beneath the wait. Closing it is refused with the reason.
class TRecusaFechar {
public:
    explicit TRecusaFechar(QWidget *window) : form_(window ? ParentForm(window) : nullptr)
    {
        if (!form_)
            return;
        anterior_ = form_->OnCloseQuery;
        form_->OnCloseQuery = [anterior = anterior_](TForm *form, bool &canClose) {
            if (anterior)
                anterior(form, canClose);
            if (!canClose)
                return;
            canClose = false;
            ShowMessageBox(QStringLiteral("Atenção!"),
                           QStringLiteral("Aguarde o fim da consulta do CNPJ ou clique em Cancelar."), BoxIcon::Warning);
        };
    }
    ~TRecusaFechar()
    {
        if (form_)
            form_->OnCloseQuery = anterior_;
    }
    TRecusaFechar(const TRecusaFechar &) = delete;
    TRecusaFechar &operator=(const TRecusaFechar &) = delete;

private:
    QPointer<TForm> form_;
    TFormCloseQueryEvent anterior_;
};

// A window-modal dialog holds its window's whole chain of owners and every window they own: the
// main window and all the others. While the lookup waits, the asking window leaves its owner's
// chain, so that the waiting dialog holds that window alone.
class TSoltaDoDono {
public:
    explicit TSoltaDoDono(QWidget *window)
    {
        QWidget *top = window ? window->window() : nullptr;
        janela_ = top ? top->windowHandle() : nullptr;
        if (!janela_)
            return;
        dono_ = janela_->transientParent();
        janela_->setTransientParent(nullptr);
    }
    ~TSoltaDoDono()
    {
        if (janela_ && dono_)
            janela_->setTransientParent(dono_);
    }
    TSoltaDoDono(const TSoltaDoDono &) = delete;
    TSoltaDoDono &operator=(const TSoltaDoDono &) = delete;

private:
    QPointer<QWindow> janela_;
    QPointer<QWindow> dono_;
};

// Asks the service on a thread of its own while the window thread goes on with the program's
// events, behind a dialog that offers to cancel. True with the reply; false when the user
// cancelled or the program is ending (the request stops behind it, within about a second).
bool AguardarResposta(QWidget *window, const QString &cnpj, const QString &url, THttpRequestOptions options,
                      THttpResult &reply, qint64 &durationMs)
{
    auto pedido = std::make_shared<TPedidoCNPJ>();
    options.Stop = [pedido] { return pedido->parar.load(); };
    QThread *thread = QThread::create([pedido, url, options] {
        QElapsedTimer clock;
        clock.start();
        pedido->resposta = HttpGet(url, options);
        pedido->duracaoMs = clock.elapsed();
        pedido->concluido.store(true, std::memory_order_release);
    });
    thread->setObjectName(QStringLiteral("ConsultaCNPJ"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    TrackWorkerThread(thread);

    TRecusaFechar recusa(window);
    TSoltaDoDono solta(window);
    TFormPtr<TfrmAguardaConsultaCNPJ> aguarde(CreateForm<TfrmAguardaConsultaCNPJ>(window));
    aguarde->SetCNPJ(cnpj);
    QEventLoop loop;
    bool cancelado = false;
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(aguarde.get(), &TfrmAguardaConsultaCNPJ::Cancelado, &loop, [&] {
        cancelado = true;
        loop.quit();
    });
    thread->start();
    aguarde->Show();
    // Ends with the reply, Cancelar, or the program's end (which stops every loop).
    loop.exec();
    QObject::disconnect(aguarde.get(), nullptr, &loop, nullptr);
    aguarde->Hide();
    if (cancelado || !pedido->concluido.load(std::memory_order_acquire)) {
        pedido->parar = true;
        return false;
    }
    reply = pedido->resposta;
    durationMs = pedido->duracaoMs;
    return true;
}

QString Segundos(qint64 ms)
{
    const qint64 seconds = qMax<qint64>(1, (ms + 500) / 1000);
    return seconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(seconds);
}

// The reason of a request that brought no reply to read.
QString MotivoFalha(const THttpResult &reply, qint64 durationMs, qint64 maxBytes)
{
    const QString service = QStringLiteral("O serviço de consulta de CNPJ");
    if (reply.TimedOut)
        return service + QStringLiteral(" ficou sem resposta em %1.").arg(Segundos(durationMs));
    if (reply.TooLarge)
        return service + QStringLiteral(" enviou uma resposta grande demais (mais de %1), que foi descartada.")
                             .arg(HttpSizeText(maxBytes));
    if (reply.Status >= 400)
        return service + QStringLiteral(" respondeu com o erro HTTP %1.").arg(reply.Status);
    if (reply.Status > 0)
        return service + QStringLiteral(" interrompeu a resposta antes do fim.");
    return QStringLiteral("Não foi possível conectar ao serviço de consulta de CNPJ.");
}

} // namespace

bool TReceitaWS::ReadJSON(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    *this = TReceitaWS();
    const QDate dataSituacao = QDate::fromString(JsonText(o, "data_situacao"), QStringLiteral("dd/MM/yyyy"));
    if (dataSituacao.isValid())
        data_situacao = QDateTime(dataSituacao, QTime(0, 0));
    complemento = JsonText(o, "complemento");
    nome = JsonText(o, "nome");
    uf = JsonText(o, "uf");
    telefone = JsonText(o, "telefone");
    email = JsonText(o, "email");
    situacao = JsonText(o, "situacao");
    bairro = JsonText(o, "bairro");
    logradouro = JsonText(o, "logradouro");
    numero = JsonText(o, "numero");
    cep = JsonText(o, "cep");
    municipio = JsonText(o, "municipio");
    abertura = JsonText(o, "abertura");
    natureza_juridica = JsonText(o, "natureza_juridica");
    fantasia = JsonText(o, "fantasia");
    porte = JsonText(o, "porte");
    cnpj = JsonText(o, "cnpj");
    ultima_atualizacao = JsonText(o, "ultima_atualizacao");
    status = JsonText(o, "status");
    _message = JsonText(o, "message");
    tipo = JsonText(o, "tipo");
    efr = JsonText(o, "efr");
    motivo_situacao = JsonText(o, "motivo_situacao");
    situacao_especial = JsonText(o, "situacao_especial");
    data_situacao_especial = JsonText(o, "data_situacao_especial");
    capital_social = JsonText(o, "capital_social");
    for (const QJsonValue &item : o.value(QStringLiteral("qsa")).toArray()) {
        const QJsonObject p = item.toObject();
        qsa.append({JsonText(p, "qual"), JsonText(p, "nome")});
    }
    return true;
}

void TOrvConsultaCPNJData::CopyReceitaWS()
{
    const TReceitaWS &w = receitaWS_;
    TOrvConsultaCPNJStruct &r = record_;
    r.StatusConsulta = w.status;
    r.MensagemConsulta = w._message;
    r.complemento = w.complemento;
    r.nome = w.nome;
    r.telefone = w.telefone;
    r.email = w.email;
    r.uf = w.uf;
    r.data_situacao = w.data_situacao;
    r.natureza_juridica = w.natureza_juridica;
    r.motivo_situacao = w.motivo_situacao;
    r.efr = w.efr;
    r.numero = w.numero;
    r.tipo = w.tipo;
    r.porte = w.porte;
    r.situacao = w.situacao;
    r.abertura = w.abertura;
    r.municipio = w.municipio;
    r.cnpj = w.cnpj;
    r.fantasia = w.fantasia;
    r.data_situacao_especial = w.data_situacao_especial;
    r.capital_social = w.capital_social;
    r.logradouro = w.logradouro;
    r.situacao_especial = w.situacao_especial;
    r.cep = OnlyDigits(w.cep);
    r.bairro = w.bairro;
    r.ultima_atualizacao = w.ultima_atualizacao;
    r.qsa = w.qsa;
}

int ConsultaCNPJWebService(QWidget *window, TOrvConsultaCPNJData &data, int timeLimitMs)
{
    TOrvConsultaCPNJStruct &rec = data.Record();
    rec.Sucesso = false;
    rec.SocioEscolhido.clear();
    QString cnpj = CNPJCharacters(rec.CNPJConsulta);
    if (cnpj.isEmpty()) {
        TFormPtr<TfrmConsultaCNPJ> ask(CreateForm<TfrmConsultaCNPJ>(window));
        if (ask->ShowModal() != mrOk) {
            rec.StatusConsulta = QStringLiteral("ABORT");
            return 0;
        }
        cnpj = CNPJCharacters(ask->edtCNPJ->text());
        rec.CNPJConsulta = cnpj;
    }
    if (cnpj.size() != 14 || !IsValidCNPJ(cnpj)) {
        rec.MensagemConsulta = QStringLiteral("CNPJ inválido: ") + FormatCNPJ(cnpj) +
                               QStringLiteral(". Confira os 14 caracteres do CNPJ e tente novamente.");
        return -1;
    }

    const THttpRequestOptions options = RequestOptions(timeLimitMs);
    THttpResult reply;
    qint64 durationMs = 0;
    if (!AguardarResposta(window, cnpj, ServiceUrl(cnpj), options, reply, durationMs)) {
        cnpjLog.Write(kLogMessage, QStringLiteral("ConsultaCNPJWebService"), QStringLiteral("Consulta cancelada."));
        rec.StatusConsulta = QStringLiteral("ABORT");
        return 0;
    }
    if (!reply.Ok) {
        cnpjLog.Write(kLogError, QStringLiteral("ConsultaCNPJWebService"),
                      QStringLiteral("HTTP %1 em %2 ms: %3").arg(reply.Status).arg(durationMs).arg(reply.Error));
        return Fail(rec, MotivoFalha(reply, durationMs, options.MaxReplyBytes));
    }
    if (!data.ReceitaWS().ReadJSON(reply.Body)) {
        cnpjLog.Write(kLogError, QStringLiteral("ConsultaCNPJWebService"),
                      QStringLiteral("Resposta não reconhecida: ") + QString::fromUtf8(reply.Body.left(200)));
        return Fail(rec, QStringLiteral("A resposta do serviço de consulta de CNPJ não foi reconhecida."));
    }
    data.CopyReceitaWS();
    if (rec.StatusConsulta.compare(QStringLiteral("OK"), Qt::CaseInsensitive) != 0) {
        if (rec.MensagemConsulta.isEmpty())
            rec.MensagemConsulta = QStringLiteral("O serviço de consulta de CNPJ não retornou os dados.");
        return 0;
    }
    if (rec.nome.trimmed().isEmpty())
        return Fail(rec, QStringLiteral("A resposta do serviço de consulta de CNPJ não trouxe a razão social."));
    if (rec.EscolherSocio && !rec.qsa.isEmpty()) {
        TFormPtr<TfrmEscolheSocio> choose(CreateForm<TfrmEscolheSocio>(window));
        choose->SetPartners(rec.qsa);
        if (choose->ShowModal() != mrOk) {
            rec.StatusConsulta = QStringLiteral("ABORT");
            return 0;
        }
        rec.SocioEscolhido = choose->Chosen();
    }
    rec.Sucesso = true;
    return 1;
}

void TOrvConsultaCPNJLib::Lookup(QWidget *window)
{
    const int result = ConsultaCNPJWebService(window, data_, timeLimitMs_);
    if (QWidget *top = window ? window->window() : QApplication::activeWindow()) {
        top->raise();
        top->activateWindow();
    }
    const TOrvConsultaCPNJStruct &rec = data_.Record();
    if (result < 0)
        throw Exception(rec.MensagemConsulta);
    if (!rec.Sucesso && rec.StatusConsulta != QStringLiteral("ABORT"))
        OrvMessage(QStringLiteral("Não foi possível realizar a consulta.\r\nMensagem: %1").arg(rec.MensagemConsulta),
                   mkError);
}

QString FormatLookupCEP(const QString &cep)
{
    const QString digits = OnlyDigits(cep);
    if (digits.size() != 8)
        return QString();
    return digits.left(5) + QLatin1Char('-') + digits.mid(5, 3);
}

} // namespace tarvix
