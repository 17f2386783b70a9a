/*
 * Turns rows of an SCI Firebird database into client records and tax movements for the importer
 * base class. ParametrosOrigem supplies the connection, LeCadastro builds one record per company
 * with the partner found by LeSocio, and LeImposto reads one tax of one client for one month. What
 * differs between taxes sits mostly in the table kLeitoresSCI: the guide condition, the period
 * rule, the due date source and the label. LeImposto looks up the row, completes a shared SELECT
 * with it and then fills the movement, with special handling for a few tax ids. All queries run on
 * the base class's Origem() connection and its transaction.
 */
#include "importers/sci/dm_importacao_sci.h"

#include "framework/data/cm_query.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/options.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/catalogue/tax_ids.h"

namespace tarvix {

namespace {

// One SCI reader: the guide kinds it reads (TD.BDCODIMP), when it runs and its due date.
enum class VencimentoSCI { Guia, PIS, COFINS, IRPJ, CSLL, IPIMensal, IRRFSalario };

// One row describes how a tax is read. The condition is pasted into the SQL as it stands, so it
// must stay fixed program text and start with a space.
struct LeitorSCI {
    int impostoId;
    const char *condicao;  // fixed text after "TD.BDCODIMP"
    bool sempre;           // runs whatever the period choice; else only for the whole month
    VencimentoSCI vencimento;
    // Raised when the due date rule throws. It is empty in the Guia rows, whose date comes from
    // the guide itself, so no rule runs for them.
    const char *erroVencimento;
    // UTF-8 text, like the error message, so it has to be decoded with fromUtf8 to keep its
    // accents.
    const char *rotulo;
};

// Each impostoId may appear once, because the lookup stops at the first match. Ids 8 and 9 share
// the due date rules of 6 and 7 but read other guide kinds. Row 23 carries a :CODIMP parameter
// instead of a number, and LeImposto must bind it. Any new row with a parameter needs a binding
// there too.
const LeitorSCI kLeitoresSCI[] = {
    {4, " in (34,141) ", false, VencimentoSCI::PIS, "Data vencimento do PIS inválida", "PIS"},
    {5, " in (37,143)", false, VencimentoSCI::COFINS, "Data vencimento do COFINS inválida", "COFINS"},
    {6, " = 44", false, VencimentoSCI::IRPJ, "Data vencimento do IRPJ inválida", "IRPJ"},
    {7, " = 40", false, VencimentoSCI::CSLL, "Data vencimento do CSLL inválida", "CSLL"},
    {8, " = 66", false, VencimentoSCI::IRPJ, "Data vencimento do IRPJ inválida", "IRPJ - Lucro Real"},
    {9, " = 63", false, VencimentoSCI::CSLL, "Data vencimento do CSLL inválida", "CSLL - Lucro Real"},
    {11, " = 77", false, VencimentoSCI::Guia, "", "ICMS"},
    {12, " = 57", false, VencimentoSCI::IPIMensal, "Data de vencimento IPI Mensal inválida", "IPI Mensal"},
    {14, " in (5,7) ", true, VencimentoSCI::Guia, "", "GPS"},
    {17, " = 142", false, VencimentoSCI::Guia, "", "PIS Não-Cumulativo"},
    {18, " = 144", false, VencimentoSCI::Guia, "", "COFINS Não-Cumulativo"},
    {23, " = :CODIMP", false, VencimentoSCI::IRRFSalario, "Data vencimento do IRRF S/ SALÁRIO inválida",
     "IRRF S/ SALÁRIO"},
    {27, " = 103", true, VencimentoSCI::Guia, "", "ICMS Substituição Tributária"},
};

// The result points into the static table, so it stays valid and must not be freed. Null means
// that SCI has no reader for the tax, which callers have to test.
const LeitorSCI *LeitorSCIDe(int impostoId)
{
    for (const LeitorSCI &leitor : kLeitoresSCI)
        if (leitor.impostoId == impostoId)
            return &leitor;
    return nullptr;
}

// Open at both ends: LeImposto puts "select" and any extra columns in front, and the row's
// condition follows the final TD.BDCODIMP. The %1 is part of a parameter name, not a value. The
// outer join keeps a guide that has no 'bdCODREC' entry, with BDVALUE null.
const QString kColunasGuiaSCI = QStringLiteral(
    "EI.BDVALUE, TD.BDREFERENCIA, TD.BDPERIODO, TD.BDDATAVCTO, TD.BDQUOTA, TD.BDVALOR, TD.BDTOTAL, "
    "TD.BDVLRIMPORIGINAL, TD.BDCODREC, TD.BDCOMPENSACAO  from TDARFPADRAO TD  left outer join TEMISSAOIMPOSTO EI on  "
    "( EI.BDCODEMP = TD.BDCODEMP and EI.BDCHAVEDARF = TD.BDCHAVEDARF and EI.BDCAMPO = 'bdCODREC' )  where  "
    "TD.BDCODEMP = :CODEMP and  TD.BDREFERENCIA = :%1  and  TD.BDCODIMP");

// Works out the due date by the tax rule for the month in info. Any standard exception from the
// rule is replaced by the row's own message. A Guia row would fall through to the raise with an
// empty text, so LeImposto calls this just for rows with a rule.
QDate VencimentoRegraSCI(const LeitorSCI &leitor, const TInfoImportMov &info)
{
    try {
        switch (leitor.vencimento) {
        case VencimentoSCI::PIS: return VencimentoPIS(info.Ano, info.Mes, info);
        case VencimentoSCI::COFINS: return VencimentoCOFINS(info.Ano, info.Mes, info);
        case VencimentoSCI::IRPJ: return VencimentoIRPJ(info.Ano, info.Mes, info, 0);
        case VencimentoSCI::CSLL: return VencimentoCSLL(info.Ano, info.Mes, info, 0);
        case VencimentoSCI::IPIMensal: return VencimentoIPIMensal(info.Ano, info.Mes, info);
        case VencimentoSCI::IRRFSalario: return VencimentoIRRFSalario(info.Ano, info.Mes, info, true);
        case VencimentoSCI::Guia: break;
        }
    } catch (const std::exception &) {
        // the rule's own reason gives way to the reader's message
    }
    RaiseOrvError(QString::fromUtf8(leitor.erroVencimento));
}

// Raised by LeImposto when the month has no guide or the column it tests is null.
const char *const kSemRegistroSCI = "Não existe registro para este imposto.";

} // namespace

TdmImportacaoSCI::TdmImportacaoSCI(QObject *owner) : TImportadorFirebird(owner) {}

// The options are read again on each call, so a changed setting applies to the next connection.
// The password goes out through the parameter, apart from the server, path and user in the result.
TFirebirdSourceParams TdmImportacaoSCI::ParametrosOrigem(QString &password)
{
    if (!dmTarvix)
        RaiseOrvError(QStringLiteral("As opções do escritório não estão disponíveis."));
    TOption option;
    dmTarvix->ReadOptions(option);
    password = option.SCI.SCI_PASS;
    return {option.SCI.SCI_SERVER, option.SCI.SCI_PATH, option.SCI.SCI_USER};
}

// Finds the responsible partner of a company. Both outputs are overwritten, with empty strings
// when no partner qualifies. If several qualify, the first row returned is taken, and the
// statement sets no order.
void TdmImportacaoSCI::LeSocio(int codigoEmpresa, QString &nome, QString &rg)
{
    TCmQuery socio;
    socio.SetDatabase(Origem());
    socio.SetTransaction(TransacaoOrigem());
    // The conditions on ETS in the where clause also drop partners without an EMPRESAS_TSOC row,
    // in spite of the outer join. The subquery keeps the highest BDREFSOC of each partner, so
    // older references of the same partner do not show up.
    socio.SetSQL(QStringLiteral(
        " select  ETS.BDRGSOC, ET.BDNOMSOC from EMPRESAS_TSOC_REF ET  left outer join EMPRESAS_TSOC ETS on "
        "( ETS.BDCODEMP = ET.BDCODEMP and ETS.BDCODSOC = ET.BDCODSOC ) where  ETS.BDQUALIFICACAOSOC in ( 2, 16 ) and  "
        "ETS.BDRESPONSAVELSOC = 'TRUE' and ET.BDCODEMP = :CODEMP and ETS.BDDATASAISOC is null and  "
        "ET.BDREFSOC = (select max(BDREFSOC) from EMPRESAS_TSOC_REF where BDCODEMP = ET.BDCODEMP and "
        "BDCODSOC = ET.BDCODSOC ) "));
    socio.Params().ParamByName(QStringLiteral("CODEMP")).SetAsInteger(codigoEmpresa);
    socio.Open();
    nome = socio.IsEmpty() ? QString() : socio.FieldByName(QStringLiteral("BDNOMSOC"))->AsString();
    rg = socio.IsEmpty() ? QString() : socio.FieldByName(QStringLiteral("BDRGSOC"))->AsString();
    socio.Close();
}

// Returns the companies in order of BDCODEMP, or an empty vector when there are none. Each company
// costs one further query, made by LeSocio while this one is still open.
std::vector<TClienteOrigem> TdmImportacaoSCI::LeCadastro()
{
    TCmQuery empresas;
    empresas.SetDatabase(Origem());
    empresas.SetTransaction(TransacaoOrigem());
    // TEMPRESAS_REF can hold several references per company. The join takes the highest BDREFEMP,
    // so a company with references 1, 2 and 3 yields one row with the data of 3. The outer joins
    // keep companies that lack a reference, activity or city.
    empresas.SetSQL(QStringLiteral(
        "select E.BDCODEMP, E.BDCODCLI, E.BDCNPJEMP, E.BDIE, ER.BDIEEMP, E.BDAPELIDO, TC.BDCLASSIFICACAO, "
        "ER.BDREFEMP, ER.BDNOMEMP, ER.BDLOGREMP, ER.BDENDEMP, ER.BDNUMEMP, ER.BDCOMPLEMP, ER.BDBAIEMP, ER.BDCEPEMP, "
        "TCID.BDNOMCID, UF.BDSIGLAUF, ER.BDDDDEMP, ER.BDFONEEMP, ER.BDEMAILEMP, ER.BDIMEMP, ER.BDNOMFANEMP "
        "from TEMPRESAS E "
        "left outer join TEMPRESAS_REF ER on ( ER.BDCODEMP = E.BDCODEMP and ER.BDREFEMP = "
        "( select max(BDREFEMP) from TEMPRESAS_REF where BDCODEMP = ER.BDCODEMP )) "
        "left outer join TCNAE TC on ( TC.BDCODCNAE = ER.BDCODCNAE ) "
        "left outer join TCIDADE TCID on ( TCID.BDCODCID = ER.BDCODCID ) "
        "left outer join TUF UF on ( UF.BDCODUF = TCID.BDCODUF ) order by 1"));
    std::vector<TClienteOrigem> clientes;
    for (empresas.Open(); !empresas.Eof(); empresas.Next()) {
        // Reads from the row the query stands on, so it has to be used before Next moves on.
        const auto campo = [&](const char *name) { return CampoOrigem(empresas, QLatin1String(name)); };
        TClienteOrigem c;
        c.CODIGO = campo("BDCODEMP");
        c.NOME = campo("BDNOMEMP");
        // Stripped of punctuation first, because TIPOPESSOA below depends on the length: 14 digits
        // give "2", and anything else, such as 11 digits or an empty document, gives "1".
        const QString documento = OnlyDigits(campo("BDCNPJEMP"));
        QString resp, rgResp;
        LeSocio(empresas.FieldByName(QStringLiteral("BDCODEMP"))->AsInteger(), resp, rgResp);
        // Pairs of target column and value. The names on the left are those of the office's client
        // record, not of the SCI tables.
        c.Colunas = {
            {QStringLiteral("FANTASIA"), campo("BDNOMFANEMP")},
            {QStringLiteral("TIPOPESSOA"), documento.size() == 14 ? QStringLiteral("2") : QStringLiteral("1")},
            {QStringLiteral("CNPJ_CPF"), documento},
            {QStringLiteral("IE_RG"), campo("BDIEEMP")},
            {QStringLiteral("CCM"), campo("BDIMEMP")},
            {QStringLiteral("ENDERECO"), campo("BDLOGREMP") + QLatin1Char(' ') + campo("BDENDEMP")},
            {QStringLiteral("NUMERO"), campo("BDNUMEMP")},
            {QStringLiteral("COMPLEMENTO"), campo("BDCOMPLEMP")},
            {QStringLiteral("BAIRRO"), campo("BDBAIEMP")},
            {QStringLiteral("CIDADE"), campo("BDNOMCID")},
            {QStringLiteral("UF"), campo("BDSIGLAUF")},
            {QStringLiteral("CEP"), FormataCEP(OnlyDigits(campo("BDCEPEMP")))},
            {QStringLiteral("EMAIL"), campo("BDEMAILEMP")},
            {QStringLiteral("CAE"), campo("BDCLASSIFICACAO")},
            {QStringLiteral("TEL"), campo("BDFONEEMP").trimmed()},
            {QStringLiteral("TEL_DDD"), OnlyDigits(campo("BDDDDEMP")).trimmed()},
            {QStringLiteral("RESP"), resp},
            {QStringLiteral("RG_RESP"), rgResp},
        };
        clientes.push_back(std::move(c));
    }
    empresas.Close();
    return clientes;
}

// Taxes without an SCI reader keep the title they have in the client's own tax list.
QString TdmImportacaoSCI::RotuloImposto(const TImpostoCliente &imposto) const
{
    const LeitorSCI *leitor = LeitorSCIDe(imposto.IMPOSTOID);
    return leitor ? QString::fromUtf8(leitor->rotulo) : imposto.TITULO;
}

// The test is for a non-zero amount, not a positive one. LeImposto has already raised a negative
// total to zero, so such a guide is coded by ci. A ci made of blanks counts as absent.
QString TdmImportacaoSCI::CodigoPagamentoGPS(const Currency &valorINSS, const QString &codigoOrigem, const QString &ci)
{
    if (valorINSS != Currency())
        return codigoOrigem;
    return ci.trimmed().isEmpty() ? QStringLiteral("2119") : QStringLiteral("2216");
}

// Returns false, with m untouched, when the tax has no reader or the period choice excludes it. A
// missing guide raises an error, except for the salary IRRF. Otherwise m is filled from the first
// row found and the result is true.
bool TdmImportacaoSCI::LeImposto(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                 const TImpostoCliente &imposto, TMovimentoImposto &m)
{
    const LeitorSCI *leitor = LeitorSCIDe(imposto.IMPOSTOID);
    // Escolha 3 is the whole month. With 1 or 2 just the rows marked sempre go on, which are ids
    // 14 and 27.
    if (!leitor || (!leitor->sempre && info.Escolha != 3))
        return false;

    // The IRRF statement names its month parameter REFERENCIA where the others use REFE. The same
    // flag must drive both the text here and the binding below, or the parameter would not be
    // found.
    const bool irrf = imposto.IMPOSTOID == ImpostoID::IRRFSalario;
    QString colunas = kColunasGuiaSCI.arg(irrf ? QStringLiteral("REFERENCIA") : QStringLiteral("REFE"));
    if (imposto.IMPOSTOID == ImpostoID::INSS)
        colunas = QStringLiteral("TD.BDVLROUTENTIDADE, EI.BDVALUE, ") + colunas;
    else if (imposto.IMPOSTOID == ImpostoID::ICMSSubstituicao)
        colunas = QStringLiteral("EI.BDVALUE, TD.BDOBS, ") + colunas;
    TCmQuery guia;
    guia.SetDatabase(Origem());
    guia.SetTransaction(TransacaoOrigem());
    guia.SetSQL(QStringLiteral("select  ") + colunas + QString::fromUtf8(leitor->condicao));
    // the client's own code, bound: a code never changes the statement
    guia.Params().ParamByName(QStringLiteral("CODEMP")).SetAsString(cliente.CODIGO);
    // Year and month are zero-padded to the six characters compared with BDREFERENCIA: year 2024
    // and month 3 give "202403".
    const QString referencia = QStringLiteral("%1%2").arg(info.Ano, 4, 10, QLatin1Char('0')).arg(info.Mes, 2, 10, QLatin1Char('0'));
    guia.Params().ParamByName(irrf ? QStringLiteral("REFERENCIA") : QStringLiteral("REFE")).SetAsString(referencia);
    if (irrf)
        guia.Params().ParamByName(QStringLiteral("CODIMP")).SetAsInteger(18);
    guia.Open();

    const auto field = [&](const char *name) { return guia.FieldByName(QLatin1String(name)); };
    const bool vazio = guia.IsEmpty();
    // the GPS is tested by its due date, the IRRF not at all (no guide is an amount of 0)
    if (!irrf && (vazio || field(imposto.IMPOSTOID == ImpostoID::INSS ? "BDDATAVCTO" : "BDVALOR")->IsNull()))
        RaiseOrvError(QString::fromUtf8(kSemRegistroSCI));
    // Just the IRRF can get here with an empty result, and it then goes on with an amount of zero
    // and no guide date.
    const Currency valor = vazio ? Currency() : field("BDVALOR")->AsCurrency();
    const QDate vencimentoGuia = vazio ? QDate() : field("BDDATAVCTO")->AsDateTime().date();
    // Default assessment period, the last day of the month: for February 2024 it is 29/02/2024. Id
    // 27 clears it again below.
    const QDate ultimoDia = UltimoDiaMes(QDate(info.Ano, info.Mes, 1));
    m.IMPOSTOID = imposto.IMPOSTOID;
    m.PERIODO_APURACAO = ultimoDia;
    m.VALOR = valor;
    switch (imposto.IMPOSTOID) {
    case 14: {
        // A negative total becomes zero before the payment code is chosen: -50.00 is stored as 0,
        // and the code then depends on cliente.CI instead of the guide.
        const Currency inss = valor < Currency() ? Currency() : valor;
        m.VALOR = inss;
        m.BASE_CALCULO = field("BDVLROUTENTIDADE")->AsCurrency();
        m.VENCIMENTO = vencimentoGuia;
        m.CODIGO_SERVICO = CodigoPagamentoGPS(inss, field("BDVALUE")->AsString(), cliente.CI).left(10);
        break;
    }
    case 23:
        m.VENCIMENTO = VencimentoRegraSCI(*leitor, info);
        // The note is written for a positive amount and names the month and the value. With zero,
        // OBS stays as the caller passed it.
        if (valor > Currency())
            m.OBS = QStringLiteral(" /IRRF Sal.") + QDate(info.Ano, info.Mes, 1).toString(QStringLiteral("(MM/yyyy)")) +
                    QStringLiteral(":R$") + FormatCurr(QStringLiteral("#,##0.00"), valor);
        break;
    case 27:
        m.VENCIMENTO = vencimentoGuia;
        // Replaces the month end set above with an empty date, so this tax carries no assessment
        // period.
        m.PERIODO_APURACAO = QDate();
        // The limit of 240 covers the heading too. It takes 29 characters with its line break,
        // which leaves 211 for the guide's own text.
        m.OBS = (QStringLiteral("ICMS-Substituição Tributária\r") + field("BDOBS")->AsString()).left(240);
        break;
    default:
        // The remaining taxes differ just in where the due date comes from: the guide's BDDATAVCTO
        // for Guia rows, the tax rule for the others.
        m.VENCIMENTO = leitor->vencimento == VencimentoSCI::Guia ? vencimentoGuia : VencimentoRegraSCI(*leitor, info);
        break;
    }
    guia.Close();
    return true;
}

// Ties the class name to a function that builds the importer for a given owner. It has to run
// before an importer is asked for by that name.
void RegisterImportadorSCI()
{
    RegisterImportador(
        QStringLiteral("TdmImportacaoSCI"),
        [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoSCI>(owner); }, true);
}

} // namespace tarvix
