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

TVerificaAutorizacao::TVerificaAutorizacao(TOrvIBTransaction *transaction) : transaction_(transaction) {}

TVerificaAutorizacao::~TVerificaAutorizacao() = default;

void TVerificaAutorizacao::Verifica(qint32 clienteId, int mes, int ano, const TMovimentoImposto &item)
{
    const bool servico = !item.CODIGO_SERVICO.isEmpty();
    const bool quota = !item.QUOTA.isEmpty();
    std::unique_ptr<Statement> &slot = statements_[(servico ? 1 : 0) + (quota ? 2 : 0)];
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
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
