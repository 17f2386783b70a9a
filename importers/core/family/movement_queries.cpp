// The queries a movement run repeats for every client and every item, prepared once per run.
#include "importers/core/family/importer_family.h"

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/util/orvexception.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"

namespace tarvix {

TImpostosDoMesRun::TImpostosDoMesRun(TOrvIBTransaction *transaction, int mes) : mes_(mes)
{
    if (mes < 1 || mes > 12)
        RaiseOrvError(QStringLiteral("Mês de referência inválido: %1.").arg(mes));
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    // CLIENTE_IMPOSTO has no index on CLIENTEID: one read for the whole run, in the table's ID
    // order, which is each client's own order. The month's column is one of MES1..MES12, checked above.
    FbStatement st(&transaction->Handle());
    st.Prepare(QStringLiteral("select CI.CLIENTEID, I.ID, I.TITULO, I.CODIGO_RECEITA, CI.COD_REC_NOVO "
                              "from CLIENTE_IMPOSTO CI join IMPOSTO I on I.ID = CI.IMPOSTOID "
                              "where I.MES%1 = '1' order by CI.ID")
                   .arg(mes));
    st.Execute();
    while (st.Fetch()) {
        if (st.IsNull(0))
            continue;
        porCliente_[qint32(st.AsInt64(0))].push_back(
            {qint32(st.AsInt64(1)), st.AsString(2).trimmed(), st.AsString(3).trimmed(), st.AsString(4).trimmed()});
    }
    st.Close();
}

const std::vector<TImpostoCliente> &TImpostosDoMesRun::DoCliente(qint32 clienteId) const
{
    static const std::vector<TImpostoCliente> kNenhum;
    const auto it = porCliente_.find(clienteId);
    return it == porCliente_.end() ? kNenhum : it->second;
}

struct TVerificaAutorizacao::Statement {
    FbStatement st;
    int clienteId = -1, impostoId = -1, mes = -1, ano = -1, codigoServico = -1, aliquota = -1, quota = -1;
};

// An authorised imported row of the client's month, as the check compares it.
struct TVerificaAutorizacao::Autorizado {
    qint64 id = 0, protocoloId = 0;
    qint64 impostoId = 0;
    bool temImposto = false, temServico = false, temAliquota = false, temQuota = false;
    QString codigoServico, quota; // without trailing blanks
    double aliquota = 0;
};

namespace {

// The columns' sizes (CODIGO_SERVICO varchar(20), QUOTA char(1)): a longer value is left to
// the engine, which refuses it as the per-item query always did.
constexpr int kCodigoServico = 20;
constexpr int kQuota = 1;

} // namespace

TVerificaAutorizacao::TVerificaAutorizacao(TOrvIBTransaction *transaction) : transaction_(transaction) {}

TVerificaAutorizacao::~TVerificaAutorizacao() = default;

void TVerificaAutorizacao::Verifica(qint32 clienteId, int mes, int ano, const TMovimentoImposto &item)
{
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    // (a value of blanks is still a condition: it matches an empty column, not a null one)
    const bool comServico = !item.CODIGO_SERVICO.isEmpty();
    const bool comQuota = !item.QUOTA.isEmpty();
    const QString servico = withoutTrailingBlanks(item.CODIGO_SERVICO);
    const QString quota = withoutTrailingBlanks(item.QUOTA);
    if (servico.size() > kCodigoServico || quota.size() > kQuota) {
        VerificaPorItem(clienteId, mes, ano, item);
        return;
    }
    // The client's imported rows of the month, read once for all its items in the run's
    // transaction (as the first of its items is checked, so that a tax another workstation
    // authorised before then is refused), in the order the index gives them; the save takes
    // the same rows instead of reading them again.
    if (!lidos_ || clienteId != cliente_ || mes != mes_ || ano != ano_) {
        if (!porCliente_) {
            porCliente_ = std::make_unique<FbStatement>();
            // Over IDX_IPD_CLIENTE_REF (CLIENTEID, ANOREFERENCIA, MESREFERENCIA).
            porCliente_->Prepare(&transaction_->Handle(),
                                 QStringLiteral("select ") + ColunasLinhaImportada() +
                                     QStringLiteral(" from IMPOSTO_DISPONIVEL where CLIENTEID = ? and ORIGEM = 'I' "
                                                    "and MESREFERENCIA = ? and ANOREFERENCIA = ?"));
        }
        FbStatement &st = *porCliente_;
        st.SetTransaction(&transaction_->Handle());
        st.SetInt64(0, clienteId);
        st.SetInt64(1, mes);
        st.SetInt64(2, ano);
        autorizados_.clear();
        linhas_.clear();
        lidos_ = false;
        st.Execute();
        while (st.Fetch()) {
            const TLinhaImportada &linha = linhas_.emplace_back(LeLinhaImportada(st, 0));
            QByteArrayView flag = st.RawText(2);
            while (!flag.isEmpty() && flag.back() == ' ')
                flag.chop(1);
            if (flag != "1")
                continue;
            Autorizado &a = autorizados_.emplace_back();
            a.id = linha.ID;
            a.protocoloId = st.IsNull(3) ? 0 : st.AsInt64(3);
            a.temImposto = !st.IsNull(1);
            a.impostoId = linha.IMPOSTOID;
            a.temServico = !st.IsNull(4);
            a.codigoServico = linha.CodigoServico;
            a.temAliquota = !st.IsNull(5);
            a.aliquota = a.temAliquota ? st.AsDouble(5) : 0;
            a.temQuota = !st.IsNull(6);
            a.quota = linha.Quota;
        }
        st.Close();
        OrdenaLinhasImportadas(linhas_);
        cliente_ = clienteId;
        mes_ = mes;
        ano_ = ano;
        lidos_ = true;
    }
    const double aliquota = item.ALIQUOTA.ToDouble();
    for (const Autorizado &a : autorizados_) {
        if (!a.temImposto || a.impostoId != item.IMPOSTOID)
            continue;
        if (comServico && (!a.temServico || a.codigoServico != servico || !a.temAliquota || a.aliquota != aliquota))
            continue;
        if (comQuota && (!a.temQuota || a.quota != quota))
            continue;
        if (a.protocoloId > 0)
            RaiseOrvError(QStringLiteral("Este imposto já pertence a um protocolo e está autorizado."));
        if (a.id > 0)
            RaiseOrvError(QStringLiteral("Este imposto já está autorizado."));
        return;
    }
}

std::optional<std::vector<TLinhaImportada>> TVerificaAutorizacao::LinhasLidas(qint32 clienteId, int mes, int ano) const
{
    if (!lidos_ || clienteId != cliente_ || mes != mes_ || ano != ano_)
        return std::nullopt;
    return linhas_;
}

void TVerificaAutorizacao::VerificaPorItem(qint32 clienteId, int mes, int ano, const TMovimentoImposto &item)
{
    const bool servico = !item.CODIGO_SERVICO.isEmpty();
    const bool quota = !item.QUOTA.isEmpty();
    std::unique_ptr<Statement> &slot = statements_[(servico ? 1 : 0) + (quota ? 2 : 0)];
    if (!slot) {
        // Over IDX_IPD_CLIENTE_REF (CLIENTEID, ANOREFERENCIA, MESREFERENCIA).
        QString text = QStringLiteral("select ID, PROTOCOLOID from IMPOSTO_DISPONIVEL where ORIGEM = 'I' and "
                                      "CLIENTEID = :CLIENTEID and IMPOSTOID = :IMPOSTOID and MESREFERENCIA = :MES and "
                                      "ANOREFERENCIA = :ANO and AUTORIZADO = '1'");
        if (servico)
            text += QStringLiteral(" and CODIGO_SERVICO = :CODIGO_SERVICO and ALIQUOTA = :ALIQUOTA");
        if (quota)
            text += QStringLiteral(" and QUOTA = :QUOTA");
        auto s = std::make_unique<Statement>();
        s->st.Prepare(&transaction_->Handle(), text);
        s->clienteId = s->st.ParamIndex(QStringLiteral("CLIENTEID"));
        s->impostoId = s->st.ParamIndex(QStringLiteral("IMPOSTOID"));
        s->mes = s->st.ParamIndex(QStringLiteral("MES"));
        s->ano = s->st.ParamIndex(QStringLiteral("ANO"));
        s->codigoServico = s->st.ParamIndex(QStringLiteral("CODIGO_SERVICO"));
        s->aliquota = s->st.ParamIndex(QStringLiteral("ALIQUOTA"));
        s->quota = s->st.ParamIndex(QStringLiteral("QUOTA"));
        slot = std::move(s);
    }
    Statement &s = *slot;
    s.st.SetTransaction(&transaction_->Handle());
    s.st.SetInt64(s.clienteId, clienteId);
    s.st.SetInt64(s.impostoId, item.IMPOSTOID);
    s.st.SetInt64(s.mes, mes);
    s.st.SetInt64(s.ano, ano);
    if (servico) {
        s.st.SetString(s.codigoServico, item.CODIGO_SERVICO);
        s.st.SetCurrency(s.aliquota, item.ALIQUOTA);
    }
    if (quota)
        s.st.SetString(s.quota, item.QUOTA);
    s.st.Execute();
    const bool found = s.st.Fetch();
    const qint64 protocoloId = found ? s.st.AsInt64(1) : 0;
    const qint64 id = found ? s.st.AsInt64(0) : 0;
    s.st.Close();
    if (!found)
        return;
    if (protocoloId > 0)
        RaiseOrvError(QStringLiteral("Este imposto já pertence a um protocolo e está autorizado."));
    if (id > 0)
        RaiseOrvError(QStringLiteral("Este imposto já está autorizado."));
}

} // namespace tarvix
