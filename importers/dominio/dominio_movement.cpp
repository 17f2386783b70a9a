// The Domínio movement import: the month's tax figures Domínio computed for a client, one reader
// per tax of the client.

#include "importers/dominio/dominio_importer.h"

#include "framework/data/cm_ibsql.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "importers/core/family/quotas.h"
#include "importers/core/family/tax_reading.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

namespace {

// The tax code is an int of this file, so it is written into the text; company and month stay
// parameters that Abre binds under these names.
QString FonteEfsdoimp(int codigo)
{
    return QStringLiteral("select dvct_sim, sdev_sim from bethadba.efsdoimp where codi_emp = :codi_emp and data_sim = "
                          ":competencia and codi_imp = %1")
        .arg(codigo);
}

const QString kDominioGPS = QStringLiteral("select competencia, vencimento, valor_inss, terceiros_guia, multa, total_guia from "
                                    "bethadba.foguiainss  where codi_emp = :codi_emp and competencia = :competencia ");
// Here :competencia is compared with periodo_inicio, so only a period that starts on the first of
// the month is found.
const QString kDominioIRRF = QStringLiteral("select periodo_inicio, periodo_fim, codigo_rec, valor, vencimento from "
                                     "bethadba.focalcirrf  where codi_emp = :codi_emp and periodo_inicio = :competencia ");
// The one statement with a third parameter, codi_rec, which Abre binds when it is given a revenue
// code.
const QString kDominioRB = QStringLiteral("select COMPETENCIA, CODIGO_RECEITA, VENCIMENTO, VALOR_TOTAL from "
                                   "bethadba.FOGUIA_INSS_EMPRESA_RECEITA_BRUTA  where CODI_EMP = :codi_emp and "
                                   "COMPETENCIA = :competencia and  CODIGO_RECEITA = :codi_rec");

const QString kDominioSemRegistro = QStringLiteral("Não existe registro para este imposto.");

// A tax whose whole reading is one row of efsdoimp. impostoId is the number used in this program
// and codigo the one used in Domínio; they often differ, as in 10 read under 44.
struct LeituraE {
    int impostoId;
    int codigo;
    bool periodo;     // carries PERIODO_APURACAO
    const char *obs;  // OBS, or none
};

// LeImpostos searches this table before its switch, so a number listed here never reaches a case
// there. A tax that needs more than amount, due date, period and note belongs in the switch
// instead.
const LeituraE kLeiturasE[] = {
    {4, 4, true, nullptr},   {5, 5, true, nullptr},   {10, 44, true, nullptr},
    {12, 2, true, nullptr},  {13, 3, true, nullptr},  {17, 17, true, nullptr},
    {18, 19, true, nullptr}, {27, 9, false, "ICMS-Substituição Tributária"},
};

} // namespace

// A tax missing from the list keeps its own TITULO.
QString TdmImportacaoDominio::RotuloImposto(const TImpostoCliente &imposto) const
{
    static const std::pair<int, const char *> rotulos[] = {
        {4, "PIS"},
        {5, "COFINS"},
        {6, "IRPJ Trimestral"},
        {7, "ContrSoc Trimestral"},
        {10, "Simples"},
        {11, "ICMS"},
        {12, "IPI Mensal"},
        {13, "ISS"},
        {14, "GPS"},
        {17, "PIS Não-Cumulativo"},
        {18, "COFINS Não-Cumulativo"},
        {23, "IRRF S/ SALÁRIO"},
        {25, "Contr. Prev. S/Rec. Bruta Serviço"},
        {26, "Contr. Prev. S/Rec. Bruta Indústria"},
        {27, "ICMS-Substituição Tributária"},
    };
    for (const auto &[id, rotulo] : rotulos)
        if (id == imposto.IMPOSTOID)
            return QString::fromUtf8(rotulo);
    return imposto.TITULO;
}

// The options must come first: the data source and the connection are both built from them.
void TdmImportacaoDominio::AbreOrigemMovimento()
{
    ReadOptions();
    CriaDSNSQLAnywhere();
    ConectaDominio();
}

void TdmImportacaoDominio::FechaOrigemMovimento()
{
    DesconectaDominio();
}

// A row whose due date is null counts as no record. On success the cursor stays on the first row,
// so callers read their columns and then close ADOSQL.
bool TdmImportacaoDominio::Abre(const QString &sql, const TClienteMovimento &cliente, const TInfoImportMov &info,
                                const QString &dueColumn, const QString &codigoReceita)
{
    // ADOSQL is shared by all the readers, so whatever the last one left open is closed before the
    // statement changes.
    ADOSQL->Close();
    ADOSQL->SetSQL(sql);
    // each client is read from its own Domínio company
    DefineCodigoEmpresa(ADOSQL->Params().ParamByName(QStringLiteral("codi_emp")), cliente.CODIGO);
    // The month is bound as its first day: March 2024 becomes 2024-03-01.
    ADOSQL->Params().ParamByName(QStringLiteral("competencia")).SetAsDate(QDate(info.Ano, info.Mes, 1));
    if (!codigoReceita.isEmpty())
        ADOSQL->Params().ParamByName(QStringLiteral("codi_rec")).SetAsString(codigoReceita);
    ADOSQL->Open();
    return !ADOSQL->Eof() && !ADOSQL->FieldByName(dueColumn)->IsNull();
}

QString TdmImportacaoDominio::CodigoGPS(const TClienteMovimento &cliente, const TInfoImportMov &info,
                                        const TMovimentoImposto &item)
{
    if (item.VALOR != Currency())
        return Abre(QStringLiteral("select CODIGO_GPS from bethadba.FOVSERVICOS where CODI_EMP = :codi_emp"), cliente,
                    info, QStringLiteral("CODIGO_GPS"))
                   ? ADOSQL->FieldByName(QStringLiteral("CODIGO_GPS"))->AsString().trimmed().left(10)
                   : QString();
    // A GPS without a figure has no code to look up: 2119 is used for a client without CI and 2216
    // for one with it.
    return cliente.CI.isEmpty() ? QStringLiteral("2119") : QStringLiteral("2216");
}

// An empty list means the tax is not read here, while a tax that is read but has no dated row
// raises kDominioSemRegistro. The caller must have opened the connection through
// AbreOrigemMovimento.
std::vector<TMovimentoImposto> TdmImportacaoDominio::LeImpostos(const TInfoImportMov &info,
                                                                const TClienteMovimento &cliente,
                                                                const TImpostoCliente &imposto)
{
    const int id = imposto.IMPOSTOID;
    // only the GPS is read for a part of the month
    if (info.Escolha != 3 && id != 14)
        return {};

    TMovimentoImposto m;
    LimpaMovimentoImposto(m);
    m.IMPOSTOID = id;
    // The last day of the month, reached by going to the first of the next one and back a day: for
    // February 2024, 1 March less one day is 29 February. Readers that carry no period clear it
    // again.
    m.PERIODO_APURACAO = QDate(info.Ano, info.Mes, 1).addMonths(1).addDays(-1);
    // amount and due read the current row of ADOSQL, so they must be called before it is closed.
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
        return {m};
    }
    switch (id) {
    case 6:
    case 7: {
        // The numbers cross over: tax 6 is read under code 7 and tax 7 under code 6.
        if (!Abre(FonteEfsdoimp(id == 6 ? 7 : 6), cliente, info, QStringLiteral("dvct_sim")))
            RaiseOrvError(kDominioSemRegistro);
        // Only the amount is taken from the row. Its due date merely proves that the record
        // exists, because each quota gets a date computed by the rule below.
        const Currency valor = amount("sdev_sim");
        ADOSQL->Close();
        // DivideQuotas asks the callback for the due date of a given year and month; the callback
        // picks the IRPJ or CSLL rule and its own error message.
        return DivideQuotas(id, valor, cliente.UtilizaQuota, info.Ano, info.Mes, TArredondamentoQuota::Valor,
                            [&](int ano, int mes) {
                                return VencimentoRegra(
                                    [&] {
                                        return id == 6 ? VencimentoIRPJ(ano, mes, info, 0)
                                                       : VencimentoCSLL(ano, mes, info, 0);
                                    },
                                    id == 6 ? QStringLiteral("Data vencimento IRPJ inválida")
                                            : QStringLiteral("Data vencimento CONTR inválida"));
                            });
    }
    case 11: {
        // the ICMS of a rate difference when the normal one has no figure
        const bool normal = Abre(FonteEfsdoimp(1), cliente, info, QStringLiteral("dvct_sim")) && amount("sdev_sim") != Currency();
        // When normal is true the second Abre is not run, so the cursor still stands on the code 1
        // row; otherwise it stands on the code 8 row. The reads below therefore serve both cases.
        if (!normal && !Abre(FonteEfsdoimp(8), cliente, info, QStringLiteral("dvct_sim")))
            RaiseOrvError(kDominioSemRegistro);
        m.VALOR = amount("sdev_sim");
        m.VENCIMENTO = due("dvct_sim");
        m.PERIODO_APURACAO = QDate();
        ADOSQL->Close();
        // "ICMS " + (" Dif. de Aliq." or nothing) + " " before "=>[OK]"
        RotuloLinhaOk(normal ? QStringLiteral("ICMS  ") : QStringLiteral("ICMS  Dif. de Aliq. "));
        return {m};
    }
    case 14: {
        if (!Abre(kDominioGPS, cliente, info, QStringLiteral("vencimento")))
            RaiseOrvError(kDominioSemRegistro);
        // A negative figure is brought to zero: -50 becomes 0, and CodigoGPS then takes its branch
        // for a GPS without a figure.
        m.VALOR = std::max(amount("valor_inss"), Currency());
        m.VENCIMENTO = due("vencimento");
        m.BASE_CALCULO = amount("terceiros_guia");
        ADOSQL->Close();
        // This must follow the reads above: CodigoGPS chooses by m.VALOR and may reuse ADOSQL for
        // another statement.
        m.CODIGO_SERVICO = CodigoGPS(cliente, info, m);
        ADOSQL->Close();
        return {m};
    }
    case 23:
        if (!Abre(kDominioIRRF, cliente, info, QStringLiteral("vencimento")))
            RaiseOrvError(kDominioSemRegistro);
        m.VALOR = amount("valor");
        m.VENCIMENTO = due("vencimento");
        ADOSQL->Close();
        return {m};
    case 25:
    case 26: {
        // The revenue code tells the two contributions apart within the same table: 2991 for tax
        // 26 and 2985 for tax 25.
        if (!Abre(kDominioRB, cliente, info, QStringLiteral("VENCIMENTO"),
                  id == 26 ? QStringLiteral("2991") : QStringLiteral("2985")))
            RaiseOrvError(kDominioSemRegistro);
        m.VALOR = amount("VALOR_TOTAL");
        m.VENCIMENTO = due("VENCIMENTO");
        ADOSQL->Close();
        if (id == 26)
            m.OBS = QStringLiteral("Contr. Prev. S/Rec. Bruta Indústria");
        return {m};
    }
    // A tax without a reader is skipped without an error.
    default:
        return {};
    }
}

} // namespace tarvix
