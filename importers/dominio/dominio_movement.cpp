// The Domínio movement import: the month's tax figures Domínio computed for a client, one reader
// per tax of the client.

#include "importers/dominio/dominio_importer.h"

#include "framework/data/cm_ibsql.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "importers/core/family/tax_reading.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

namespace {

QString FonteEfsdoimp(int codigo)
{
    return QStringLiteral("select dvct_sim, sdev_sim from bethadba.efsdoimp where codi_emp = :codi_emp and data_sim = "
                          ":competencia and codi_imp = %1")
        .arg(codigo);
}

const QString kDominioGPS = QStringLiteral("select competencia, vencimento, valor_inss, terceiros_guia, multa, total_guia from "
                                    "bethadba.foguiainss  where codi_emp = :codi_emp and competencia = :competencia ");
const QString kDominioIRRF = QStringLiteral("select periodo_inicio, periodo_fim, codigo_rec, valor, vencimento from "
                                     "bethadba.focalcirrf  where codi_emp = :codi_emp and periodo_inicio = :competencia ");
const QString kDominioRB = QStringLiteral("select COMPETENCIA, CODIGO_RECEITA, VENCIMENTO, VALOR_TOTAL from "
                                   "bethadba.FOGUIA_INSS_EMPRESA_RECEITA_BRUTA  where CODI_EMP = :codi_emp and "
                                   "COMPETENCIA = :competencia and  CODIGO_RECEITA = :codi_rec");

const QString kDominioSemRegistro = QStringLiteral("Não existe registro para este imposto.");

struct LeituraE {
    int impostoId;
    int codigo;
    bool periodo;     // carries PERIODO_APURACAO
    const char *obs;  // OBS, or none
};

const LeituraE kLeiturasE[] = {
    {4, 4, true, nullptr},   {5, 5, true, nullptr},   {10, 44, true, nullptr},
    {12, 2, true, nullptr},  {13, 3, true, nullptr},  {17, 17, true, nullptr},
    {18, 19, true, nullptr}, {27, 9, false, "ICMS-Substituição Tributária"},
};

} // namespace

void TdmImportacaoDominio::AbreOrigemMovimento()
{
    ReadOptions();
    dados_.clear();
    CriaDSNSQLAnywhere();
    ConectaDominio();
}

void TdmImportacaoDominio::FechaOrigemMovimento() noexcept
{
    DesconectaDominio();
}

const TdmImportacaoDominio::DadosCliente &TdmImportacaoDominio::Dados(int clienteId)
{
    auto it = dados_.find(clienteId);
    if (it != dados_.end())
        return it->second;
    TCmIBSQL sql;
    sql.SetDatabase(Database());
    sql.SetTransaction(Transacao());
    sql.SetSQL(QStringLiteral("select UF, CIDADE, CI, UTILIZA_QUOTA from CLIENTE where ID = :ID"));
    sql.ParamByName(QStringLiteral("ID")).SetAsInteger(clienteId);
    sql.ExecQuery();
    DadosCliente d;
    if (!sql.Eof()) {
        d.UF = sql.FieldByName(QStringLiteral("UF")).AsString().trimmed();
        d.CIDADE = sql.FieldByName(QStringLiteral("CIDADE")).AsString().trimmed();
        d.CI = sql.FieldByName(QStringLiteral("CI")).AsString().trimmed();
        d.UTILIZA_QUOTA = sql.FieldByName(QStringLiteral("UTILIZA_QUOTA")).AsString().trimmed();
    }
    return dados_.emplace(clienteId, d).first->second;
}

bool TdmImportacaoDominio::Abre(const QString &sql, const TClienteMovimento &cliente, const TInfoImportMov &info,
                                const QString &dueColumn, const QString &codigoReceita)
{
    ADOSQL->Close();
    ADOSQL->SetSQL(sql);
    // each client is read from its own Domínio company
    DefineCodigoEmpresa(ADOSQL->Params().ParamByName(QStringLiteral("codi_emp")), cliente.CODIGO);
    ADOSQL->Params().ParamByName(QStringLiteral("competencia")).SetAsDate(QDate(info.Ano, info.Mes, 1));
    if (!codigoReceita.isEmpty())
        ADOSQL->Params().ParamByName(QStringLiteral("codi_rec")).SetAsString(codigoReceita);
    ADOSQL->Open();
    return !ADOSQL->Eof() && !ADOSQL->FieldByName(dueColumn)->IsNull();
}

void TdmImportacaoDominio::Autorizado(const TClienteMovimento &cliente, const TInfoImportMov &info,
                                      const TMovimentoImposto &item)
{
    VerificaImpostoAutorizado(Database(), Transacao(), cliente.ID, info, item);
}

QString TdmImportacaoDominio::CodigoGPS(const TClienteMovimento &cliente, const TInfoImportMov &info,
                                        const TMovimentoImposto &item)
{
    if (item.VALOR != Currency())
        return Abre(QStringLiteral("select CODIGO_GPS from bethadba.FOVSERVICOS where CODI_EMP = :codi_emp"), cliente,
                    info, QStringLiteral("CODIGO_GPS"))
                   ? ADOSQL->FieldByName(QStringLiteral("CODIGO_GPS"))->AsString().trimmed().left(10)
                   : QString();
    return Dados(cliente.ID).CI.isEmpty() ? QStringLiteral("2119") : QStringLiteral("2216");
}

std::vector<TMovimentoImposto> TdmImportacaoDominio::DivideQuotas(const TInfoImportMov &info,
                                                                  const TClienteMovimento &cliente, int impostoId,
                                                                  Currency valor)
{
    const auto vencimento = [&](int k) {
        const QDate mes = QDate(info.Ano, info.Mes, 1).addMonths(k - 1);
        return VencimentoRegra(
            [&] {
                return impostoId == 6 ? VencimentoIRPJ(mes.year(), mes.month(), info, 0)
                                      : VencimentoCSLL(mes.year(), mes.month(), info, 0);
            },
            impostoId == 6 ? QStringLiteral("Data vencimento IRPJ inválida")
                           : QStringLiteral("Data vencimento CONTR inválida"));
    };
    int quotas = 1;
    if (Dados(cliente.ID).UTILIZA_QUOTA == QLatin1String("1")) {
        if (valor >= Currency::FromDouble(3000.00))
            quotas = 3;
        else if (valor >= Currency::FromDouble(2000.00))
            quotas = 2;
    }
    std::vector<TMovimentoImposto> items;
    for (int k = 1; k <= quotas; ++k) {
        TMovimentoImposto m;
        LimpaMovimentoImposto(m);
        m.IMPOSTOID = impostoId;
        m.PERIODO_APURACAO = QDate(info.Ano, info.Mes, 1).addMonths(1).addDays(-1);
        m.VENCIMENTO = vencimento(k);
        if (quotas == 1) {
            m.VALOR = valor;
        } else {
            m.VALOR = ArredondaValor(2, valor.ToDouble() / quotas);
            m.QUOTA = QString::number(k);
            if (k > 1)
                m.VALOR_JUROS = ArredondaValor(2, m.VALOR.ToDouble() * 0.01);
        }
        Autorizado(cliente, info, m);
        items.push_back(m);
    }
    return items;
}

std::vector<TMovimentoImposto> TdmImportacaoDominio::LeImpostos(const TInfoImportMov &infoRun,
                                                                const TClienteMovimento &cliente,
                                                                const TImpostoCliente &imposto)
{
    const int id = imposto.IMPOSTOID;
    // only the GPS is read for a part of the month
    if (infoRun.Escolha != 3 && id != 14)
        return {};
    TInfoImportMov info = infoRun;
    info.UF = Dados(cliente.ID).UF;
    info.Cidade = Dados(cliente.ID).CIDADE;

    TMovimentoImposto m;
    LimpaMovimentoImposto(m);
    m.IMPOSTOID = id;
    m.PERIODO_APURACAO = QDate(info.Ano, info.Mes, 1).addMonths(1).addDays(-1);
    const auto amount = [&](const char *column) {
        return ADOSQL->FieldByName(QLatin1String(column))->AsCurrency();
    };
    const auto due = [&](const char *column) { return ADOSQL->FieldByName(QLatin1String(column))->AsDate(); };

    for (const LeituraE &e : kLeiturasE) {
        if (e.impostoId != id)
            continue;
        if (!Abre(FonteEfsdoimp(e.codigo), cliente, info, QStringLiteral("dvct_sim")))
            RaiseOrvError(kDominioSemRegistro);
        m.VALOR = amount("sdev_sim");
        m.VENCIMENTO = due("dvct_sim");
        ADOSQL->Close();
        if (!e.periodo)
            m.PERIODO_APURACAO = QDate();
        if (e.obs)
            m.OBS = QString::fromUtf8(e.obs);
        Autorizado(cliente, info, m);
        return {m};
    }
    switch (id) {
    case 6:
    case 7: {
        if (!Abre(FonteEfsdoimp(id == 6 ? 7 : 6), cliente, info, QStringLiteral("dvct_sim")))
            RaiseOrvError(kDominioSemRegistro);
        const Currency valor = amount("sdev_sim");
        ADOSQL->Close();
        return DivideQuotas(info, cliente, id, valor);
    }
    case 11: {
        // the ICMS of a rate difference when the normal one has no figure
        const bool normal = Abre(FonteEfsdoimp(1), cliente, info, QStringLiteral("dvct_sim")) && amount("sdev_sim") != Currency();
        if (!normal && !Abre(FonteEfsdoimp(8), cliente, info, QStringLiteral("dvct_sim")))
            RaiseOrvError(kDominioSemRegistro);
        m.VALOR = amount("sdev_sim");
        m.VENCIMENTO = due("dvct_sim");
        m.PERIODO_APURACAO = QDate();
        ADOSQL->Close();
        Autorizado(cliente, info, m);
        return {m};
    }
    case 14: {
        if (!Abre(kDominioGPS, cliente, info, QStringLiteral("vencimento")))
            RaiseOrvError(kDominioSemRegistro);
        m.VALOR = std::max(amount("valor_inss"), Currency());
        m.VENCIMENTO = due("vencimento");
        m.BASE_CALCULO = amount("terceiros_guia");
        ADOSQL->Close();
        m.CODIGO_SERVICO = CodigoGPS(cliente, info, m);
        ADOSQL->Close();
        Autorizado(cliente, info, m);
        return {m};
    }
    case 23:
        if (!Abre(kDominioIRRF, cliente, info, QStringLiteral("vencimento")))
            RaiseOrvError(kDominioSemRegistro);
        m.VALOR = amount("valor");
        m.VENCIMENTO = due("vencimento");
        ADOSQL->Close();
        Autorizado(cliente, info, m);
        return {m};
    case 25:
    case 26: {
        if (!Abre(kDominioRB, cliente, info, QStringLiteral("VENCIMENTO"),
                  id == 26 ? QStringLiteral("2991") : QStringLiteral("2985")))
            RaiseOrvError(kDominioSemRegistro);
        m.VALOR = amount("VALOR_TOTAL");
        m.VENCIMENTO = due("VENCIMENTO");
        ADOSQL->Close();
        if (id == 26)
            m.OBS = QStringLiteral("Contr. Prev. S/Rec. Bruta Indústria");
        Autorizado(cliente, info, m);
        return {m};
    }
    default:
        return {};
    }
}

} // namespace tarvix
