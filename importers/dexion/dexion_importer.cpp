/*
 * Reads the clients and the monthly tax figures of one source system from its Firebird database.
 * The client walk uses a query taken from the family's source, while the tax figures go through
 * the single statement SQLD, which Executa closes, binds and runs anew for each figure. LeImpostos
 * picks the SQL by tax number, has Executa place the statement on its first row, and copies
 * amounts out of that row before closing it. Due dates come either from the source row or from the
 * due-date rules, depending on the tax. DesconectaOrigem closes SQLD before the base class drops
 * the connection under it.
 */
#include "importers/dexion/dexion_importer.h"

#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_query.h"
#include "framework/data/schema_version_tests.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "importers/clientonly/client_values.h"
#include "importers/core/family/tax_reading.h"
#include "platform/core/formats.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

namespace {

QString DexionApuracao(const QString &imposto)
{
    // The tax name serves as table suffix, alias and column qualifier at once, so one replace
    // adapts the whole text: COFINS gives "select COFINS.MES ... from F_APURACAO_COFINS COFINS".
    // The letters PIS must therefore not appear in this text for another purpose. The name goes
    // into the SQL unbound and comes from the fixed table in LeImpostos.
    QString sql = QStringLiteral("select  PIS.MES, PIS.IMPOSTO_RECOLHER from F_APURACAO_PIS PIS  where  ( PIS.MES >= "
                                 ":INICIO ) and ( PIS.MES <= :FIM ) and ( PIS.EMPRESA = :CODIGO ) ");
    return sql.replace(QStringLiteral("PIS"), imposto);
}

const QString kDexionSemRegistro = QStringLiteral("Não existe registro para este imposto.");

} // namespace

// SQLD starts with no database or transaction; Executa gives it both before each run.
TdmImportacaoDexion::TdmImportacaoDexion(QObject *owner)
    : TImportadorFirebird(owner), SQLD(std::make_unique<TCmIBSQL>())
{
}

TdmImportacaoDexion::~TdmImportacaoDexion()
{
    // Once this destructor ends, the base class can no longer reach this override, so the
    // disconnect is called here while SQLD still exists.
    DesconectaOrigem();
}

TFirebirdSourceParams TdmImportacaoDexion::ParametrosOrigem(QString &password)
{
    if (!dmTarvix)
        RaiseOrvError(QStringLiteral("As opções do escritório não estão disponíveis."));
    // The options are read again on each call, so changed settings apply to the next connection.
    // The password travels through the reference parameter, apart from the returned server, path
    // and user.
    dmTarvix->ReadOptions(option_);
    const TImportDexion &o = option_.Dexion;
    password = o.DEXION_PASS;
    return {o.DEXION_SERVER, o.DEXION_PATH, o.DEXION_USER};
}

void TdmImportacaoDexion::DesconectaOrigem() noexcept
{
    // The method is noexcept, so an exception leaving Close would end the program. It is
    // swallowed, and the base class disconnect still runs.
    try {
        SQLD->Close();
    } catch (...) {
    }
    TImportadorFirebird::DesconectaOrigem();
}

std::vector<TClienteOrigem> TdmImportacaoDexion::LeCadastro()
{
    // The version test looks at the registry's own database, not at the source. It decides whether
    // the CAE and CI columns are handed over further down.
    const bool esquemaNovo = ExisteVersaoBanco8(Database(), Transacao());
    const std::unique_ptr<TCmQuery> consulta = FonteOrigem().Consulta(
        QStringLiteral("select EMPRESA, NOME, NOME_FANTASIA, CPF_CNPJ, INSCRICAO_ESTADUAL, INSCRICAO_MUNICIPAL, CEI, "
                       "CNAE, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, E_MAIL, SITE, TELEFONE1, FAX "
                       "from EMPRESAS order by EMPRESA"));
    TCmQuery &EMPRESAS = *consulta;
    std::vector<TClienteOrigem> clientes;
    for (EMPRESAS.Open(); !EMPRESAS.Eof(); EMPRESAS.Next()) {
        // Every text is upper-cased as it is read, e-mail and site included.
        const auto v = [&](const char *name) { return EMPRESAS.FieldByName(QLatin1String(name))->AsString().toUpper(); };
        TClienteOrigem c;
        Coluna(c, QStringLiteral("CODIGO"), v("EMPRESA"));
        Coluna(c, QStringLiteral("NOME"), v("NOME"));
        Coluna(c, QStringLiteral("FANTASIA"), v("NOME_FANTASIA"));
        const QString documento = OnlyDigits(v("CPF_CNPJ"));
        // Only the digit count decides the person type: 14 digits give "2", and anything else, a
        // blank document included, gives "1".
        Coluna(c, QStringLiteral("TIPOPESSOA"), documento.size() == 14 ? QStringLiteral("2") : QStringLiteral("1"));
        Coluna(c, QStringLiteral("CNPJ_CPF"), documento);
        Coluna(c, QStringLiteral("IE_RG"), v("INSCRICAO_ESTADUAL"));
        Coluna(c, QStringLiteral("CCM"), v("INSCRICAO_MUNICIPAL"));
        for (const char *name : {"ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE", "UF"})
            Coluna(c, QLatin1String(name), v(name));
        Coluna(c, QStringLiteral("CEP"), FormataCEP(v("CEP")));
        Coluna(c, QStringLiteral("EMAIL"), v("E_MAIL"));
        Coluna(c, QStringLiteral("PAGINA"), v("SITE"));
        if (esquemaNovo) {
            Coluna(c, QStringLiteral("CAE"), v("CNAE"));
            Coluna(c, QStringLiteral("CI"), v("CEI"));
        }
        // The two variables are shared by both numbers, so the telephone's parts must be stored
        // before the fax is split into them.
        QString ddd, numero;
        SeparaTelefoneDDD(v("TELEFONE1"), ddd, numero);
        Coluna(c, QStringLiteral("TEL"), numero);
        Coluna(c, QStringLiteral("TEL_DDD"), ddd);
        SeparaTelefoneDDD(v("FAX"), ddd, numero);
        Coluna(c, QStringLiteral("FAX"), numero);
        Coluna(c, QStringLiteral("FAX_DDD"), ddd);
        clientes.push_back(c);
    }
    return clientes;
}

bool TdmImportacaoDexion::Executa(const QString &sql, const TClienteMovimento &cliente, const TInfoImportMov &info,
                                  const QString &column)
{
    // The period is built from the first day of the month. Adding a month and taking off a day
    // gives its last day whatever the length: 2024-02-01 becomes 2024-03-01 and then 2024-02-29.
    const QDate inicio(info.Ano, info.Mes, 1);
    // A run that raised may have left the statement open on its row, so it is closed before new
    // SQL is set.
    SQLD->Close();
    SQLD->SetDatabase(Origem());
    SQLD->SetTransaction(TransacaoOrigem());
    SQLD->SetSQL(sql);
    // each client is read from its own Dexion company
    const auto set = [&](const char *name, const auto &apply) {
        // Only parameters named in the text are bound, since each statement uses its own subset.
        // This is a plain, case-sensitive search, so a new parameter whose name begins with one of
        // these names, such as :COMPLEMENTO with :COMP, would match too.
        if (sql.contains(QLatin1Char(':') + QLatin1String(name)))
            apply(SQLD->ParamByName(QLatin1String(name)));
    };
    set("CODIGO", [&](TParam &p) { p.SetAsString(cliente.CODIGO); });
    set("INICIO", [&](TParam &p) { p.SetAsDate(inicio); });
    set("FIM", [&](TParam &p) { p.SetAsDate(inicio.addMonths(1).addDays(-1)); });
    set("PERIODO", [&](TParam &p) { p.SetAsDate(inicio.addMonths(1).addDays(-1)); });
    set("COMP", [&](TParam &p) { p.SetAsDate(inicio); });
    SQLD->ExecQuery();
    // An empty `column` asks only for a row. Otherwise a null in that column counts as no record.
    // The statement is left open so that the caller can read the row.
    return !SQLD->Eof() && (column.isEmpty() || !SQLD->FieldByName(column).IsNull());
}

std::vector<TMovimentoImposto> TdmImportacaoDexion::LeImpostos(const TInfoImportMov &infoRun,
                                                               const TClienteMovimento &cliente,
                                                               const TImpostoCliente &imposto)
{
    const int id = imposto.IMPOSTOID;
    // With Escolha other than 3, only tax 14 is read; other taxes return an empty list without
    // touching the source.
    if (infoRun.Escolha != 3 && id != 14)
        return {};
    const TInfoImportMov &info = infoRun;
    const bool temCi = !cliente.CI.isEmpty();
    TMovimentoImposto m;
    LimpaMovimentoImposto(m);
    m.IMPOSTOID = id;
    m.PERIODO_APURACAO = QDate(info.Ano, info.Mes, 1).addMonths(1).addDays(-1);
    // Reads from the row SQLD stands on, so it must be called after Executa and before SQLD is
    // closed or run again.
    const auto amount = [&](const char *column) { return SQLD->FieldByName(QLatin1String(column)).AsCurrency(); };
    const int ano = info.Ano, mes = info.Mes;

    struct Apuracao {
        int id;
        const char *tabela;
        const char *mensagem;
    };
    // These five taxes share one query shape and differ in table name and in the message for a bad
    // due date. A tax added here also needs its case in the switch below, or it gets the monthly
    // IPI rule.
    static const Apuracao apuracoes[] = {
        {4, "PIS", "Data vencimento do PIS inválida"},
        {5, "COFINS", "Data vencimento do COFINS inválida"},
        {6, "IRPJ", "Data vencimento do IRPJ inválida"},
        {7, "CSLL", "Data vencimento do CSLL inválida"},
        {12, "IPI", "Data de vencimento IPI Mensal inválida"},
    };
    for (const Apuracao &a : apuracoes) {
        if (a.id != id)
            continue;
        QString sql = DexionApuracao(QLatin1String(a.tabela));
        if (id == 12)
            sql.replace(QStringLiteral("where  ("), QStringLiteral("where ("));
        // MES is tested because a row with a null month counts as missing, and the tax then raises
        // instead of importing zero.
        if (!Executa(sql, cliente, info, QStringLiteral("MES")))
            RaiseOrvError(kDexionSemRegistro);
        // The amount is copied before Close, since the row is gone afterwards.
        m.VALOR = amount("IMPOSTO_RECOLHER");
        SQLD->Close();
        m.VENCIMENTO = VencimentoRegra(
            [&] {
                // The source has no due date for these taxes, so it is worked out from year and
                // month. Default stands for 12, the one table entry without a case of its own.
                switch (id) {
                case 4: return VencimentoPIS(ano, mes, info);
                case 5: return VencimentoCOFINS(ano, mes, info);
                case 6: return VencimentoIRPJ(ano, mes, info, 0);
                case 7: return VencimentoCSLL(ano, mes, info, 0);
                default: return VencimentoIPIMensal(ano, mes, info);
                }
            },
            QString::fromUtf8(a.mensagem));
        return {m};
    }
    switch (id) {
    // ICMS takes its due date from the source row. The period is matched against the last day of
    // the month, while tax 14 below matches the first day.
    case 11:
        if (!Executa(QStringLiteral("select VENCIMENTO, VALOR from EMPRESAS_DAR where EMPRESA = :CODIGO and "
                                    "NOME_IMPOSTO = 'ICMS' and PERIODO_APURACAO = :PERIODO"),
                     cliente, info, QStringLiteral("VENCIMENTO")))
            RaiseOrvError(kDexionSemRegistro);
        m.VALOR = amount("VALOR");
        m.VENCIMENTO = SQLD->FieldByName(QStringLiteral("VENCIMENTO")).AsDate();
        break;
    case 14: {
        if (!Executa(QStringLiteral("select CODIGO_PAGAMENTO, VALOR_INSS, VALOR_OUTRAS_ENTIDADES, VENCIMENTO from "
                                    "EMPRESAS_GPS  where COMPETENCIA = :COMP and EMPRESA = :CODIGO and GPS_NORMAL = '1' "),
                     cliente, info, QStringLiteral("VENCIMENTO")))
            RaiseOrvError(kDexionSemRegistro);
        // A negative INSS becomes zero: -10.00 gives 0.00, which then also selects the fixed
        // payment codes below.
        m.VALOR = std::max(amount("VALOR_INSS"), Currency());
        m.BASE_CALCULO = amount("VALOR_OUTRAS_ENTIDADES");
        m.VENCIMENTO = SQLD->FieldByName(QStringLiteral("VENCIMENTO")).AsDate();
        const QString codigo = SQLD->FieldByName(QStringLiteral("CODIGO_PAGAMENTO")).AsString().trimmed();
        // The source's payment code, cut to 10 characters, is used only with an amount above zero.
        // With a zero amount the code depends on whether the client has a CI: 2216 with one, 2119
        // without.
        if (m.VALOR != Currency())
            m.CODIGO_SERVICO = codigo.left(10);
        else
            m.CODIGO_SERVICO = temCi ? QStringLiteral("2216") : QStringLiteral("2119");
        break;
    }
    case 23: {
        // no figure for the month is an IRRF of 0
        Executa(QStringLiteral("select F.EMPRESA, sum(F.IRRF_VALOR) as SALARIO, sum(F.IRRF_VALOR_13) as SAL_13, "
                               "sum(IRRF_VALOR_FERIAS) as FERIAS from P_TRABALHADORES_FOLHAS F  where ( F.COMPETENCIA >= "
                               ":INICIO ) and ( F.COMPETENCIA <= :FIM ) and ( F.EMPRESA = :CODIGO ) group by F.EMPRESA "),
                cliente, info, QString());
        // Because of the group by, a month without payroll rows yields no row at all rather than
        // one of nulls. That is why Executa's result is ignored here and Eof is tested before any
        // field is read.
        const bool linha = !SQLD->Eof();
        const Currency salario = linha ? amount("SALARIO") : Currency();
        const Currency ferias = linha ? amount("FERIAS") : Currency();
        const Currency decimo = linha ? amount("SAL_13") : Currency();
        SQLD->Close();
        m.VALOR = salario + ferias + decimo;
        // The month is padded to two digits, so March 2024 gives "(03/2024)".
        const QString referencia = QStringLiteral("(%1/%2)").arg(mes, 2, 10, QLatin1Char('0')).arg(ano);
        const std::pair<Currency, const char *> partes[] = {
            {salario, " /IRRF Sal."}, {ferias, " /IRRF Férias"}, {decimo, " /IRRF 13 Sal."}};
        // Only parts above zero are named in the note. With salary and holiday amounts but no
        // 13th, OBS holds two entries, while VALOR is still the sum of the three parts.
        for (const auto &[valor, texto] : partes)
            if (valor > Currency())
                m.OBS += QString::fromUtf8(texto) + referencia + QStringLiteral(":R$") +
                         FormatFloat(QStringLiteral("#,##0.00"), valor.ToDouble());
        m.OBS = m.OBS.left(240);
        m.VENCIMENTO = VencimentoRegra([&] { return VencimentoIRRFSalario(ano, mes, info, true); },
                                       QStringLiteral("Data vencimento do IRRF S/ SALÁRIO inválida"));
        break;
    }
    // A tax number without a reader here gives an empty list, not an error.
    default:
        return {};
    }
    SQLD->Close();
    return {m};
}

QString TdmImportacaoDexion::RotuloImposto(const TImpostoCliente &imposto) const
{
    // These numbers match the ones LeImpostos can read, so a tax added there wants a label here.
    // Others fall back to the client's own title.
    static const std::pair<int, const char *> rotulos[] = {
        {4, "PIS"},  {5, "COFINS"},     {6, "IRPJ"}, {7, "CSLL"},
        {11, "ICMS"}, {12, "IPI Mensal"}, {14, "GPS"}, {23, "IRRF S/ SALÁRIO"},
    };
    for (const auto &[id, rotulo] : rotulos)
        if (id == imposto.IMPOSTOID)
            return QString::fromUtf8(rotulo);
    return imposto.TITULO;
}

void RegisterDexionImporter()
{
    // The importer is registered under its class name as text, with a factory that creates the
    // module for the given owner.
    RegisterImportador(
        QStringLiteral("TdmImportacaoDexion"),
        [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoDexion>(owner); }, true);
}

} // namespace tarvix
