#include "registry/clients/cnpj_lookup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <memory>

#include "controls/labels/cm_modal.h"
#include "framework/app/guarded_slots.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/system/worker_threads.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"
#include "forms/base/cls_form.h"
#include "forms/menu/cls_menu_form.h"
#include "registry/clients/cnpj_dialogs.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/options.h"
#include "framework/http/http_client.h"

namespace tarvix {

const QString kCnpjServiceOption = QStringLiteral("URL_CONSULTA_CNPJ");
const QString kCnpjServiceDefault = QStringLiteral("https://receitaws.com.br/v1/cnpj/");

namespace {

const TOrvUnitLog cnpjLog(QStringLiteral("cnpj_lookup"));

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
// running beneath the wait. Closing it is refused with the reason. The program's end (Sair, the
// main window's close box) is not refused: the wait ends as Cancelar ends it, and the end is
// asked again once the click handler has returned.
class TRecusaFechar {
public:
    TRecusaFechar(QWidget *window, std::function<void()> cancelar)
        : form_(window ? ParentForm(window) : nullptr)
    {
        if (!form_)
            return;
        anterior_ = form_->OnCloseQuery;
        form_->OnCloseQuery = [this, anterior = anterior_, cancelar = std::move(cancelar)](TForm *form, bool &canClose) {
            if (anterior)
                anterior(form, canClose);
            if (!canClose)
                return;
            canClose = false;
            auto *menu = qobject_cast<TClsMenuForm *>(RegisteredMainForm());
            if (menu && menu->Closing()) {
                fimPedido_ = menu;
                cancelar();
                return;
            }
            ShowMessageBox(QStringLiteral("Atenção!"),
                           QStringLiteral("Aguarde o fim da consulta do CNPJ ou cancele-a pelo botão "
                                          "\"Cancelar\" ou pela tecla Esc na janela da consulta."), BoxIcon::Warning);
        };
    }
    ~TRecusaFechar()
    {
        if (form_)
            form_->OnCloseQuery = anterior_;
        if (fimPedido_)
            SingleShotGuarded(0, fimPedido_.data(), [menu = fimPedido_] {
                if (menu)
                    menu->Close();
            });
    }
    TRecusaFechar(const TRecusaFechar &) = delete;
    TRecusaFechar &operator=(const TRecusaFechar &) = delete;

private:
    QPointer<TForm> form_;
    TFormCloseQueryEvent anterior_;
    QPointer<TClsMenuForm> fimPedido_; // the menu window whose close ended the wait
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

    QEventLoop loop;
    bool cancelado = false;
    TRecusaFechar recusa(window, [&] {
        cancelado = true;
        loop.quit();
    });
    TSoltaDoDono solta(window);
    TFormPtr<TfrmAguardaConsultaCNPJ> aguarde(CreateForm<TfrmAguardaConsultaCNPJ>(window));
    aguarde->SetCNPJ(cnpj);
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    ConnectGuarded(aguarde.get(), &TfrmAguardaConsultaCNPJ::Cancelado, &loop, [&] {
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
    // Only a text is taken as a field's text: a number, an object or a list in its place is
    // another answer's shape, and the field is noted instead of read as digits or blanked.
    const auto text = [this, &o](const char *name) {
        const QJsonValue v = o.value(QLatin1String(name));
        if (v.isString())
            return v.toString();
        (v.isUndefined() || v.isNull() ? ausentes : outroTipo).append(QLatin1String(name));
        return QString();
    };
    const QDate dataSituacao = QDate::fromString(text("data_situacao"), QStringLiteral("dd/MM/yyyy"));
    if (dataSituacao.isValid())
        data_situacao = QDateTime(dataSituacao, QTime(0, 0));
    complemento = text("complemento");
    nome = text("nome");
    uf = text("uf");
    telefone = text("telefone");
    email = text("email");
    situacao = text("situacao");
    bairro = text("bairro");
    logradouro = text("logradouro");
    numero = text("numero");
    cep = text("cep");
    municipio = text("municipio");
    abertura = text("abertura");
    natureza_juridica = text("natureza_juridica");
    fantasia = text("fantasia");
    porte = text("porte");
    cnpj = text("cnpj");
    ultima_atualizacao = text("ultima_atualizacao");
    status = text("status");
    _message = text("message");
    tipo = text("tipo");
    efr = text("efr");
    motivo_situacao = text("motivo_situacao");
    situacao_especial = text("situacao_especial");
    data_situacao_especial = text("data_situacao_especial");
    capital_social = text("capital_social");
    // A partner is a name to choose: items without a text name are no partner.
    for (const QJsonValue &item : o.value(QStringLiteral("qsa")).toArray()) {
        const QJsonObject p = item.toObject();
        const QJsonValue partner = p.value(QStringLiteral("nome"));
        if (partner.isString() && !partner.toString().trimmed().isEmpty())
            qsa.append({p.value(QStringLiteral("qual")).toString(), partner.toString()});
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
    // The CEP's punctuation goes; any other character keeps the text as sent, so that it shows
    // as what it is instead of as the digits hidden in it.
    static const QRegularExpression cepPunctuation(QStringLiteral("^[0-9.\\- ]*$"));
    r.cep = cepPunctuation.match(w.cep).hasMatch() ? OnlyDigits(w.cep) : w.cep;
    r.bairro = w.bairro;
    r.ultima_atualizacao = w.ultima_atualizacao;
    r.qsa = w.qsa;
    r.CamposAusentes = w.ausentes;
    r.CamposOutroTipo = w.outroTipo;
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
    // A reply about another company, or about none, is no answer to this question.
    const QString replyCnpj = CNPJCharacters(rec.cnpj);
    if (replyCnpj.isEmpty())
        return Fail(rec, QStringLiteral("A resposta do serviço de consulta de CNPJ não informou o CNPJ consultado (%1). "
                                        "Nenhum campo foi alterado.")
                             .arg(FormatCNPJ(cnpj)));
    if (replyCnpj != cnpj)
        return Fail(rec, QStringLiteral("O serviço de consulta de CNPJ respondeu com o CNPJ %1, diferente do consultado "
                                        "(%2). Nenhum campo foi alterado.")
                             .arg(FormatCNPJ(replyCnpj), FormatCNPJ(cnpj)));
    if (rec.nome.trimmed().isEmpty())
        return Fail(rec, QStringLiteral("A resposta do serviço de consulta de CNPJ não trouxe a razão social. "
                                        "Nenhum campo foi alterado."));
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

} // namespace tarvix
