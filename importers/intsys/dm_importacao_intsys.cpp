/*
 * Reads the IntSys Firebird database for the two imports: LeCadastro turns the company register
 * into office clients, and LeImposto turns one client's guide for one month into an imported tax.
 * ParametrosOrigem supplies the connection details from the office options, and the queries run on
 * the connection and transaction given by Origem() and TransacaoOrigem(). The tax id decides the
 * path: ids listed in kDarfsIntSys share one DARF query, while ICMS, ICMS substitution and GPS
 * each have their own. A missing guide raises an error, whereas a tax that is not handled returns
 * false.
 */
#include "importers/intsys/dm_importacao_intsys.h"

#include "framework/data/cm_query.h"
#include "framework/data/schema_version_tests.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "importers/clientonly/client_values.h"
#include "importers/core/family/tax_reading.h"
#include "importers/sci/dm_importacao_sci.h"
#include "platform/data/fields.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/options.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

namespace {

// Ties an office tax id to its DARF in IntSys. guia is compared with NGUIA_DARF, while rotulo and
// erroVencimento are texts for the user.
struct DarfIntSys {
    int impostoId;
    const char *guia;
    const char *erroVencimento;
    const char *rotulo;
};

// Both RotuloImposto and LeImposto search this table by id. The source name and the label can
// differ: id 7 is looked up as "CSOC" but shown as "CSLL". A new row also needs its own case in
// the due date switch of LeImposto, or it gets the monthly IPI rule.
const DarfIntSys kDarfsIntSys[] = {
    {4, "PIS", "Data vencimento do PIS inválida", "PIS"},
    {5, "COFINS", "Data vencimento do COFINS inválida", "COFINS"},
    {6, "IRPJ", "Data vencimento do IRPJ inválida", "IRPJ"},
    {7, "CSOC", "Data vencimento do CSLL inválida", "CSLL"},
    {12, "IPI", "Data de vencimento IPI Mensal inválida", "IPI Mensal"},
};

// Raised when a query finds no row, when the checked column is null, and when an ICMS guide has a
// code and mark that are not accepted.
const QString kIntSysSemRegistro = QStringLiteral("Não existe registro para este imposto.");

} // namespace

// The password goes back through the reference parameter because the returned structure is filled
// only with server, path and user. Without dmTarvix there are no options to read, so this raises
// instead of returning blank values.
TFirebirdSourceParams TdmImportacaoIntSys::ParametrosOrigem(QString &password)
{
    TOption option;
    if (!dmTarvix)
        RaiseOrvError(QStringLiteral("As opções do escritório não estão disponíveis."));
    dmTarvix->ReadOptions(option);
    password = option.IntSys.INTSYS_PASS;
    return {option.IntSys.INTSYS_SERVER, option.IntSys.INTSYS_PATH, option.IntSys.INTSYS_USER};
}

std::vector<TClienteOrigem> TdmImportacaoIntSys::LeCadastro()
{
    // The version test runs on Database(), not on the IntSys connection, and decides below whether
    // CAE and CI are filled.
    const bool esquemaNovo = ExisteVersaoBanco8(Database(), Transacao());
    TCmQuery TABGREMPR;
    TABGREMPR.SetDatabase(Origem());
    TABGREMPR.SetTransaction(TransacaoOrigem());
    // The outer joins keep a company that has no city, complement or trade-name row; an inner join
    // would drop it from the import.
    TABGREMPR.SetSQL(QStringLiteral(
        "select E.CODIG_EMPR, E.NOCGC_EMPR, E.NOCPF_EMPR, E.RAZAO_EMPR, A.FANTA_EMPR, E.NOIES_EMPR, E.NOIMU_EMPR, "
        "E.TPEND_EMPR, E.ENDER_EMPR, E.NUMER_EMPR, E.COMPL_EMPR, E.BAIRR_EMPR, C.DESCR_MUNI, C.ESTAD_MUNI, "
        "E.NOCEP_EMPR, E.EMAIL_EMPR, E.NMTIT_EMPR, E.CDATI_EMPR, E2.CDATI_EMP2, E.NOCEI_EMPR, E.NOTEL_EMPR, "
        "E.NODDD_EMPR, E2.NTEL2_EMP2, E2.NDDD2_EMP2 from TABGREMPR E left outer join TABGRMUNI C on ( C.CODIG_MUNI = "
        "E.MUNIC_EMPR ) left outer join TABGREMP2 E2 on ( E2.CODIG_EMP2 = E.CODIG_EMPR ) left outer join TABADEMPR A on "
        "( A.CODIG_EMPR = E.CODIG_EMPR ) order by E.CODIG_EMPR"));
    std::vector<TClienteOrigem> clientes;
    for (TABGREMPR.Open(); !TABGREMPR.Eof(); TABGREMPR.Next()) {
        const auto v = [&](const char *name) { return CampoOrigem(TABGREMPR, QLatin1String(name)); };
        TClienteOrigem c;
        Coluna(c, QStringLiteral("CODIGO"), v("CODIG_EMPR"));
        Coluna(c, QStringLiteral("NOME"), v("RAZAO_EMPR"));
        Coluna(c, QStringLiteral("FANTASIA"), v("FANTA_EMPR"));
        // Punctuation is stripped before counting, so "12.345.678/0001-95" gives 14 digits and the
        // client becomes type "2" with that CNPJ. Any other length, including an empty field,
        // gives type "1" and takes the number from NOCPF_EMPR.
        const QString cnpj = OnlyDigits(v("NOCGC_EMPR"));
        const bool empresa = cnpj.size() == 14;
        Coluna(c, QStringLiteral("TIPOPESSOA"), empresa ? QStringLiteral("2") : QStringLiteral("1"));
        Coluna(c, QStringLiteral("CNPJ_CPF"), empresa ? cnpj : OnlyDigits(v("NOCPF_EMPR")));
        Coluna(c, QStringLiteral("IE_RG"), v("NOIES_EMPR"));
        Coluna(c, QStringLiteral("CCM"), v("NOIMU_EMPR"));
        Coluna(c, QStringLiteral("ENDERECO"), v("TPEND_EMPR") + QLatin1Char(' ') + v("ENDER_EMPR"));
        Coluna(c, QStringLiteral("NUMERO"), v("NUMER_EMPR"));
        Coluna(c, QStringLiteral("COMPLEMENTO"), v("COMPL_EMPR"));
        Coluna(c, QStringLiteral("BAIRRO"), v("BAIRR_EMPR"));
        Coluna(c, QStringLiteral("CIDADE"), v("DESCR_MUNI"));
        Coluna(c, QStringLiteral("UF"), v("ESTAD_MUNI"));
        Coluna(c, QStringLiteral("CEP"), FormataCEP(OnlyDigits(v("NOCEP_EMPR"))));
        Coluna(c, QStringLiteral("EMAIL"), v("EMAIL_EMPR"));
        Coluna(c, QStringLiteral("RESP"), v("NMTIT_EMPR"));
        if (esquemaNovo) {
            Coluna(c, QStringLiteral("CAE"), v("CDATI_EMP2"));
            Coluna(c, QStringLiteral("CI"), v("NOCEI_EMPR"));
        }
        Coluna(c, QStringLiteral("TEL"), v("NOTEL_EMPR"));
        Coluna(c, QStringLiteral("TEL_DDD"), v("NODDD_EMPR"));
        Coluna(c, QStringLiteral("FAX"), v("NTEL2_EMP2"));
        Coluna(c, QStringLiteral("FAX_DDD"), v("NDDD2_EMP2"));
        clientes.push_back(c);
    }
    return clientes;
}

// The DARF table is tried first; the switch names the taxes read from other guides, and any other
// id keeps its own TITULO.
QString TdmImportacaoIntSys::RotuloImposto(const TImpostoCliente &imposto) const
{
    for (const DarfIntSys &d : kDarfsIntSys)
        if (d.impostoId == imposto.IMPOSTOID)
            return QString::fromUtf8(d.rotulo);
    switch (imposto.IMPOSTOID) {
    case 11: return QStringLiteral("ICMS");
    case 14: return QStringLiteral("GPS");
    case 27: return QStringLiteral("ICMS Substituição Tributária");
    default: return imposto.TITULO;
    }
}

// Fills m from the guide of this client and month. True means m was filled, false means the tax is
// not read here, and a guide that should exist but is not found raises an error.
bool TdmImportacaoIntSys::LeImposto(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                    const TImpostoCliente &imposto, TMovimentoImposto &m)
{
    const int id = imposto.IMPOSTOID;
    // Unless Escolha is 3, only GPS (14) and ICMS substitution (27) are read; the others leave
    // before any query is opened.
    if (info.Escolha != 3 && id != 14 && id != 27)
        return false;
    // Guides are keyed by year and month as six digits, so March 2024 is "202403"; the zero
    // padding is needed for the match.
    const QString referencia = QStringLiteral("%1%2").arg(info.Ano, 4, 10, QLatin1Char('0')).arg(info.Mes, 2, 10, QLatin1Char('0'));
    // Going one month forward and one day back copes with every month length: February 2024 gives
    // 1 March, then 29 February.
    const QDate fimDoMes = QDate(info.Ano, info.Mes, 1).addMonths(1).addDays(-1);
    // each client is read from its own IntSys company
    TCmQuery q;
    q.SetDatabase(Origem());
    q.SetTransaction(TransacaoOrigem());
    // Only sets the SQL and binds company and month. The query stays closed so that a caller can
    // bind further parameters before checa opens it.
    const auto abre = [&](const QString &sql, const char *empresa, const char *periodo, const char *) {
        q.SetSQL(sql);
        q.Params().ParamByName(QLatin1String(empresa)).SetAsString(cliente.CODIGO);
        q.Params().ParamByName(QLatin1String(periodo)).SetAsString(referencia);
    };
    // Opens the query and leaves it on its first row, from which the callers then read their
    // fields.
    const auto checa = [&](const char *coluna) {
        q.Open();
        if (q.Eof() || q.FieldByName(QLatin1String(coluna))->IsNull())
            RaiseOrvError(kIntSysSemRegistro);
    };

    // An id found in the table is finished inside this loop; the others fall through to the switch
    // below.
    for (const DarfIntSys &d : kDarfsIntSys) {
        if (d.impostoId != id)
            continue;
        abre(QStringLiteral("select EMPRE_DARF, COMPE_DARF, NGUIA_DARF, VLPAG_DARF from TABFIDARF  where EMPRE_DARF = "
                            ":EMPRE_DARF and COMPE_DARF = :COMPE_DARF and NGUIA_DARF = :NGUIA_DARF"),
             "EMPRE_DARF", "COMPE_DARF", "EMPRE_DARF");
        q.Params().ParamByName(QStringLiteral("NGUIA_DARF")).SetAsString(QLatin1String(d.guia));
        checa("EMPRE_DARF");
        m.VALOR = q.FieldByName(QStringLiteral("VLPAG_DARF"))->AsCurrency();
        q.Close();
        m.PERIODO_APURACAO = fimDoMes;
        // The DARF query brings no due date, so it is worked out by the tax's calendar rule, with
        // the table's message handed over for an invalid date.
        m.VENCIMENTO = VencimentoRegra(
            [&] {
                switch (id) {
                case 4: return VencimentoPIS(info.Ano, info.Mes, info);
                case 5: return VencimentoCOFINS(info.Ano, info.Mes, info);
                case 6: return VencimentoIRPJ(info.Ano, info.Mes, info, 0);
                case 7: return VencimentoCSLL(info.Ano, info.Mes, info, 0);
                default: return VencimentoIPIMensal(info.Ano, info.Mes, info);
                }
            },
            QString::fromUtf8(d.erroVencimento));
        return true;
    }
    switch (id) {
    case 11: {
        // Code 146-6 is left out because it belongs to ICMS substitution, which is read as id 27.
        abre(QStringLiteral("select EMPRE_GARE, COMPE_GARE, RECEI_GARE, VLTOT_GARE, DIFER_GARE, DTVEN_GARE, OBSER_GARE "
                            "from TABFIGARE  where EMPRE_GARE = :EMPRE_GARE and COMPE_GARE = :COMPE_GARE and RECEI_GARE "
                            "<> '146-6' "),
             "EMPRE_GARE", "COMPE_GARE", "EMPRE_GARE");
        checa("EMPRE_GARE");
        const QString receita = q.FieldByName(QStringLiteral("RECEI_GARE"))->AsString().trimmed();
        const QString marca = q.FieldByName(QStringLiteral("DIFER_GARE"))->AsString().trimmed();
        // Two pairs are accepted: 063-2 marked S, which also brings its note, and 046-2 marked N,
        // which does not. Any other pair, such as 046-2 marked S, is reported as having no record.
        if (receita == QLatin1String("063-2") && marca == QLatin1String("S"))
            m.OBS = q.FieldByName(QStringLiteral("OBSER_GARE"))->AsString().left(240);
        else if (!(receita == QLatin1String("046-2") && marca == QLatin1String("N")))
            RaiseOrvError(kIntSysSemRegistro);
        m.VALOR = q.FieldByName(QStringLiteral("VLTOT_GARE"))->AsCurrency();
        m.VENCIMENTO = q.FieldByName(QStringLiteral("DTVEN_GARE"))->AsDate();
        m.PERIODO_APURACAO = fimDoMes;
        q.Close();
        return true;
    }
    case 27:
        abre(QStringLiteral("select EMPRE_GARE, COMPE_GARE, RECEI_GARE, VLTOT_GARE, DIFER_GARE, OBSER_GARE, DTVEN_GARE "
                            "from TABFIGARE  where EMPRE_GARE = :EMPRE_GARE and COMPE_GARE = :COMPE_GARE and RECEI_GARE = "
                            ":RECEI_GARE and DIFER_GARE = :DIFER_GARE "),
             "EMPRE_GARE", "COMPE_GARE", "EMPRE_GARE");
        q.Params().ParamByName(QStringLiteral("RECEI_GARE")).SetAsString(QStringLiteral("146-6"));
        q.Params().ParamByName(QStringLiteral("DIFER_GARE")).SetAsString(QStringLiteral("N"));
        checa("EMPRE_GARE");
        m.VALOR = q.FieldByName(QStringLiteral("VLTOT_GARE"))->AsCurrency();
        m.VENCIMENTO = q.FieldByName(QStringLiteral("DTVEN_GARE"))->AsDate();
        // The title and line break take 29 characters, so up to 211 characters of the guide's own
        // note fit within the 240.
        m.OBS = (QStringLiteral("ICMS-Substituição Tributária") + QLatin1Char('\r') +
                 q.FieldByName(QStringLiteral("OBSER_GARE"))->AsString())
                    .left(240);
        q.Close();
        return true;
    case 14: {
        abre(QStringLiteral("select GPS.EMPRE_GPS, GPS.COMPE_GPS, GPS.VENCI_GPS, GPS.TINSS_GPS, GPS.TOUTR_GPS, "
                            "GPS.TTERC_GPS, GPS.TOTAL_GPS, C.CDGPS_EMPR from TABFPTGPS GPS left outer join TABGREMPR C on "
                            "( C.CODIG_EMPR = GPS.EMPRE_GPS )  where GPS.EMPRE_GPS = :EMPRE_GPS and GPS.COMPE_GPS = "
                            ":COMPE_GPS"),
             "EMPRE_GPS", "COMPE_GPS", "VENCI_GPS");
        // The due date is the column tested here, so a GPS row without one counts as no record.
        checa("VENCI_GPS");
        const auto valor = [&](const char *c) { return q.FieldByName(QLatin1String(c))->AsCurrency(); };
        // A negative sum counts as zero: 100.00 and -130.00 give 0.00, and with 40.00 in TTERC_GPS
        // the guide total must then be 40.00 to pass the check below.
        const Currency inss = std::max(valor("TINSS_GPS") + valor("TOUTR_GPS"), Currency());
        const Currency outras = valor("TTERC_GPS");
        const Currency total = valor("TOTAL_GPS");
        const QString codigo = q.FieldByName(QStringLiteral("CDGPS_EMPR"))->AsString().trimmed();
        m.VENCIMENTO = q.FieldByName(QStringLiteral("VENCI_GPS"))->AsDate();
        q.Close();
        if (total != inss + outras)
            RaiseOrvError(QStringLiteral("Valor de INSS + Terceiros não bate com o valor total da GPS. Favor entrar em "
                                         "contato com a Dravemont."));
        // The two parts are stored apart: VALOR holds the INSS part alone and BASE_CALCULO carries
        // the TTERC_GPS amount, not a calculation base.
        m.VALOR = inss;
        m.BASE_CALCULO = outras;
        // The payment code comes from the SCI importer's rule, so a change to that rule also
        // affects GPS guides read here.
        m.CODIGO_SERVICO = TdmImportacaoSCI::CodigoPagamentoGPS(inss, codigo, cliente.CI).left(10);
        m.PERIODO_APURACAO = fimDoMes;
        return true;
    }
    default:
        // 23 included: IntSys gives no IRRF
        return false;
    }
}

// Registers a factory under the class name; the importer itself is created, with the given owner,
// only when the factory is called.
void RegisterImportadorIntSys()
{
    RegisterImportador(
        QStringLiteral("TdmImportacaoIntSys"),
        [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoIntSys>(owner); }, true);
}

} // namespace tarvix
