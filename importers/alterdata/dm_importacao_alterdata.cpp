/*
 * Reads companies and monthly tax guides from an Alterdata database, over PostgreSQL or ODBC, and
 * turns them into the importer's client and movement records. A fixed table maps each supported
 * tax id to a kind of guide, and that kind picks both the query and the way its row becomes a
 * movement. LeClientes opens and drops its own connection, while LeImpostos works on the one
 * opened by AbreOrigemMovimento, which has to run first. The options are loaded once and then
 * shared by all of these steps.
 */
#include "importers/alterdata/dm_importacao_alterdata.h"

#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "importers/core/family/quotas.h"
#include "platform/data/fields.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/catalogue/tax_ids.h"

namespace tarvix {

namespace {

// IRPJ and CSLL use the same query as DARF; they are separate kinds because their amount goes
// through DivideQuotas, each with its own due date rule.
enum class GuiaAlterdata { DARF, GPS, GARE, IRPJ, CSLL };

struct LeitorAlterdata {
    int impostoId;
    GuiaAlterdata guia;
    const char *rotulo;
};

// A tax id that is not listed here is skipped by LeImpostos without an error. The labels hold
// accented text and are decoded as UTF-8, so the source must stay in that encoding.
const LeitorAlterdata kLeitoresAlterdata[] = {
    {4, GuiaAlterdata::DARF, "PIS"},
    {5, GuiaAlterdata::DARF, "COFINS"},
    {6, GuiaAlterdata::IRPJ, "IRPJ Trimestral"},
    {7, GuiaAlterdata::CSLL, "ContrSoc Trimestral"},
    {11, GuiaAlterdata::GARE, "ICMS"},
    {12, GuiaAlterdata::DARF, "IPI Mensal"},
    {14, GuiaAlterdata::GPS, "GPS"},
    {17, GuiaAlterdata::DARF, "PIS Não-Cumulativo"},
    {18, GuiaAlterdata::DARF, "COFINS Não-Cumulativo"},
    {23, GuiaAlterdata::DARF, "IRRF S/ SALÁRIO"},
    {25, GuiaAlterdata::DARF, "Contr. Prev. S/Rec. Bruta Serviço"},
    {26, GuiaAlterdata::DARF, "Contr. Prev. S/Rec. Bruta Indústria"},
};

// Returns a pointer into the static table, or null for an unsupported tax, which both callers
// test.
const LeitorAlterdata *LeitorAlterdataDe(int impostoId)
{
    for (const LeitorAlterdata &l : kLeitoresAlterdata)
        if (l.impostoId == impostoId)
            return &l;
    return nullptr;
}

const char *const kSemGuiaAlterdata = "Não existe registro para este imposto.";

// The conditions on wm columns discard guide rows that the right join keeps without a movement.
// This is the one query with a RECEITA parameter, and LeImpostos looks for that parameter before
// binding it.
const QString kDarfAlterdata = QStringLiteral(
    "select wm.idmovguias, wm.idempresa, wm.dtapuracaofinal, wm.dtvencimento, wm.vlapagar, wd.cdreceita, "
    "wd.vlprincipal  from wguias.mov wm  right join wguias.darf wd on ( wm.idmovguias = wd.idmovguias )  where  "
    "( wm.idempresa = :EMPRESA ) and  ( wm.dtapuracaofinal = :APURACAO ) and  ( wd.cdreceita = :RECEITA )");
const QString kGpsAlterdata = QStringLiteral(
    "select wm.idmovguias, wm.idempresa, wm.dtapuracaofinal, wm.dtvencimento, wm.vlapagar, g.cdpagamento, "
    "g.referencia, g.vlinss, g.vlentidades, g.vltotal  from wguias.mov wm  right join wguias.gps g on "
    "( wm.idmovguias = g.idmovguias )  where  ( wm.idempresa = :EMPRESA ) and  ( wm.dtapuracaofinal = :APURACAO ) ");
const QString kGareAlterdata = QStringLiteral(
    "select wm.idmovguias, wm.idempresa, wm.dtapuracaofinal, wm.dtvencimento, wm.vlapagar, wg.cdreceita, "
    "wg.vltotal   from wguias.mov wm   right join wguias.garesp wg on ( wm.idmovguias = wg.idmovguias )   where   "
    "( wm.idempresa = :EMPRESA ) and   ( wm.dtapuracaofinal = :APURACAO )");

// Runs a due date rule and replaces whatever standard exception it throws with the importer's own
// message. The catch branch returns no date, so it relies on RaiseOrvError not coming back.
QDate RegraAlterdata(const std::function<QDate()> &regra, const char *mensagem)
{
    try {
        return regra();
    } catch (const std::exception &) {
        RaiseOrvError(QString::fromUtf8(mensagem));
    }
}

} // namespace

void SeparaTelefone(const QString &texto, QString &ddd, QString &numero)
{
    const QString digitos = OnlyDigits(texto);
    if (digitos.size() < 9) {
        ddd.clear();
        numero = digitos;
        return;
    }
    numero = digitos.right(8);
    bool ok = false;
    const qlonglong area = digitos.left(digitos.size() - 8).toLongLong(&ok);
    // Going through an integer drops leading zeros. A prefix too long for qlonglong fails to
    // convert and gives "0".
    ddd = QString::number(ok ? area : 0);
}

// Splits at commas and ignores everything after the second one: "RUA A, 10, SALA 2" gives "RUA A"
// and "10". Without a comma the number is empty.
void SeparaEndereco(const QString &texto, QString &endereco, QString &numero)
{
    const QStringList partes = texto.split(QLatin1Char(','));
    endereco = partes.value(0).trimmed();
    numero = partes.size() > 1 ? partes.at(1).trimmed() : QString();
}

// One cursor, i, moves through the text and each pass of the loop takes one pair.
// "DRIVER={a}}b};SERVER=x" gives DRIVER with the value "a}b" and SERVER with "x".
QList<QPair<QString, QString>> OdbcPairsFromString(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        // Skipping separators here means that a doubled or trailing semicolon adds no empty pair.
        if (text.at(i) == QLatin1Char(';') || text.at(i).isSpace()) {
            ++i;
            continue;
        }
        const int eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            RaiseOrvError(QStringLiteral("A linha de conexão do Alterdata não está no formato chave=valor."));
        const QString key = text.mid(i, eq - i).trimmed();
        QString value;
        i = eq + 1;
        // The braced form counts only when the brace directly follows the equals sign. Inside it a
        // semicolon is ordinary text and spaces are kept, unlike in the plain form, which is
        // trimmed.
        if (i < n && text.at(i) == QLatin1Char('{')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text.at(i) == QLatin1Char('}')) {
                    // Two closing braces stand for one literal brace; a single one ends the value.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text.at(i++);
            }
            if (!closed)
                RaiseOrvError(QStringLiteral("A linha de conexão do Alterdata tem uma chave sem fechamento."));
        } else {
            // A plain value runs to the next semicolon or the end of the text. The cursor stays on
            // the semicolon, which the top of the loop then skips.
            const int end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, end < 0 ? n - i : end - i).trimmed();
            i = end < 0 ? n : end;
        }
        pairs.append({key, value});
    }
    return pairs;
}

TdmImportacaoAlterdata::TdmImportacaoAlterdata(QObject *owner) : TImportador(owner) {}

TdmImportacaoAlterdata::~TdmImportacaoAlterdata() = default;

// Loads the office options on first use and keeps them, so later changes to them are not seen by
// this object. Values set earlier through DefineOpcoes win, and dmTarvix is then not needed.
const TImportAlterdata &TdmImportacaoAlterdata::Opcoes()
{
    if (!opcoes_) {
        if (!dmTarvix)
            RaiseOrvError(QStringLiteral("As opções do escritório não estão disponíveis."));
        TOption option;
        dmTarvix->ReadOptions(option);
        opcoes_ = option.Alterdata;
    }
    return *opcoes_;
}

// Replaces any earlier connection. For an engine other than 1 or 2 it leaves origem_ null and
// raises nothing, so the readers must check the engine before they use the connection.
void TdmImportacaoAlterdata::Conecta()
{
    const TImportAlterdata &o = Opcoes();
    origem_.reset();
    if (o.ALTERDATA_BANCO == 1) {
        origem_ = std::make_unique<TSqlSourceConnection>(QStringLiteral("Alterdata"));
        origem_->OpenPostgreSQL({o.ALTERDATA_SERVER, o.ALTERDATA_PORT, o.ALTERDATA_DIR, o.ALTERDATA_USER},
                                o.ALTERDATA_PASS);
    } else if (o.ALTERDATA_BANCO == 2) {
        QList<QPair<QString, QString>> pairs = OdbcPairsFromString(o.ALTERDATA_DIR);
        // An empty user leaves the pairs from ALTERDATA_DIR as they are.
        if (!o.ALTERDATA_USER.isEmpty())
            pairs.append({QStringLiteral("UID"), o.ALTERDATA_USER});
        origem_ = std::make_unique<TSqlSourceConnection>(QStringLiteral("Alterdata"));
        origem_->OpenOdbc(pairs, o.ALTERDATA_PASS);
    }
}

void TdmImportacaoAlterdata::AbreOrigemMovimento() { Conecta(); }

void TdmImportacaoAlterdata::FechaOrigemMovimento() { origem_.reset(); }

std::vector<TClienteOrigem> TdmImportacaoAlterdata::LeClientes()
{
    const int banco = Opcoes().ALTERDATA_BANCO;
    // This has to come before the query, because Conecta would leave no connection for this
    // engine.
    if (banco != 1 && banco != 2)
        RaiseOrvError(QStringLiteral("A base de dados NexusDB do Alterdata não pode ser lida por este programa: "
                                     "nenhum cliente foi importado."));
    Conecta();
    std::vector<TClienteOrigem> clientes;
    {
        // The enclosing block destroys the query before the connection it points to is released
        // below.
        TSqlSourceQuery empresas;
        empresas.SetConnection(origem_.get());
        empresas.SetSQL(QStringLiteral("select * from wphd.empresa order by CdEmpresa"));
        for (empresas.Open(); !empresas.Eof(); empresas.Next()) {
            // Upper-cases every text taken from the row, the e-mail included.
            const auto campo = [&](const char *name) {
                return empresas.FieldByName(QLatin1String(name))->AsString().toUpper();
            };
            TClienteOrigem c;
            c.CODIGO = campo("CdEmpresa");
            c.NOME = campo("NmEmpresa");
            const QString documento = OnlyDigits(campo("NrCGC"));
            QString endereco, numero, telDdd, tel, faxDdd, fax;
            SeparaEndereco(campo("DsEndereco"), endereco, numero);
            SeparaTelefone(campo("NrTelefone"), telDdd, tel);
            SeparaTelefone(campo("NrFax"), faxDdd, fax);
            // A CPF has 11 digits and a CNPJ 14, so a longer document is marked "2". A missing or
            // shorter one falls under "1".
            c.Colunas = {
                {QStringLiteral("TIPOPESSOA"), documento.size() > 11 ? QStringLiteral("2") : QStringLiteral("1")},
                {QStringLiteral("CNPJ_CPF"), documento},
                {QStringLiteral("IE_RG"), campo("NrInscrEstadual")},
                {QStringLiteral("CCM"), campo("NrInscrMunicipal")},
                {QStringLiteral("FANTASIA"), campo("NmFantasia")},
                {QStringLiteral("ENDERECO"), endereco},
                {QStringLiteral("NUMERO"), numero},
                {QStringLiteral("COMPLEMENTO"), campo("endereco_complemento")},
                {QStringLiteral("BAIRRO"), campo("NmBairro")},
                {QStringLiteral("CIDADE"), campo("NmCidade")},
                {QStringLiteral("UF"), campo("CdUF")},
                {QStringLiteral("CEP"), campo("NrCEP")},
                {QStringLiteral("TEL_DDD"), telDdd},
                {QStringLiteral("TEL"), tel},
                {QStringLiteral("FAX_DDD"), faxDdd},
                {QStringLiteral("FAX"), fax},
                {QStringLiteral("EMAIL"), campo("nmEmail")},
                {QStringLiteral("CAE"), campo("CdCNAE")},
            };
            clientes.push_back(std::move(c));
        }
    }
    origem_.reset();
    return clientes;
}

QString TdmImportacaoAlterdata::RotuloImposto(const TImpostoCliente &imposto) const
{
    const LeitorAlterdata *l = LeitorAlterdataDe(imposto.IMPOSTOID);
    return l ? QString::fromUtf8(l->rotulo) : imposto.TITULO;
}

// Yields no movement when the tax is unsupported or not due for this choice, the list from
// DivideQuotas for IRPJ and CSLL, and one movement for the other guides. A missing guide is raised
// as an error, not returned as an empty list.
std::vector<TMovimentoImposto> TdmImportacaoAlterdata::LeImpostos(const TInfoImportMov &info,
                                                                  const TClienteMovimento &cliente,
                                                                  const TImpostoCliente &imposto)
{
    const LeitorAlterdata *leitor = LeitorAlterdataDe(imposto.IMPOSTOID);
    // The GPS is read for any choice; the other guides only when Escolha is 3.
    if (!leitor || (leitor->guia != GuiaAlterdata::GPS && info.Escolha != 3))
        return {};
    const int banco = Opcoes().ALTERDATA_BANCO;
    if (banco != 1 && banco != 2)
        RaiseOrvError(QStringLiteral("Base de Dados NexusDB não existe possibilidade de importação de impostos."));
    // On PostgreSQL a client outside SP is refused before the GARE query runs.
    if (leitor->guia == GuiaAlterdata::GARE && banco == 1 && cliente.UF.trimmed() != QLatin1String("SP"))
        RaiseOrvError(QString::fromUtf8(kSemGuiaAlterdata));

    // Guides are matched on the exact last day of the month, so February 2023 looks for
    // 2023-02-28.
    const QDate fimMes = UltimoDiaMes(QDate(info.Ano, info.Mes, 1));
    TSqlSourceQuery guia;
    guia.SetConnection(origem_.get());
    const QString sql = leitor->guia == GuiaAlterdata::GPS    ? kGpsAlterdata
                        : leitor->guia == GuiaAlterdata::GARE ? kGareAlterdata
                                                              : kDarfAlterdata;
    guia.SetSQL(sql);
    guia.Params().ParamByName(QStringLiteral("EMPRESA")).SetAsString(cliente.CODIGO);
    guia.Params().ParamByName(QStringLiteral("APURACAO")).SetAsDate(fimMes);
    // COD_REC_NOVO, when filled, takes precedence over CODIGO_RECEITA.
    if (guia.Params().FindParam(QStringLiteral("RECEITA")))
        guia.Params().ParamByName(QStringLiteral("RECEITA"))
            .SetAsString(imposto.COD_REC_NOVO.isEmpty() ? imposto.CODIGO_RECEITA : imposto.COD_REC_NOVO);
    guia.Open();
    const auto field = [&](const char *name) { return guia.FieldByName(QLatin1String(name)); };
    // The emptiness test comes first so that no field is read without a row. Values are taken from
    // the first row of the result.
    if (guia.IsEmpty() || field("idmovguias")->AsString().trimmed().isEmpty()) {
        // The SQL added for PIS shows parameter names, not the bound values.
        if (imposto.IMPOSTOID == ImpostoID::PIS)
            RaiseOrvError(QString::fromUtf8(kSemGuiaAlterdata) + QStringLiteral("\nSQL: ") + sql);
        RaiseOrvError(QString::fromUtf8(kSemGuiaAlterdata));
    }

    TMovimentoImposto m;
    LimpaMovimentoImposto(m);
    m.IMPOSTOID = imposto.IMPOSTOID;
    m.PERIODO_APURACAO = fimMes;
    m.VENCIMENTO = field("dtvencimento")->AsDateTime().date();
    switch (leitor->guia) {
    case GuiaAlterdata::IRPJ:
    case GuiaAlterdata::CSLL: {
        const bool irpj = leitor->guia == GuiaAlterdata::IRPJ;
        // The callback supplies a due date for the year and month it is asked about, so the
        // guide's own dtvencimento does not reach these movements.
        return DivideQuotas(imposto.IMPOSTOID, field("vlprincipal")->AsCurrency(), cliente.UtilizaQuota, info.Ano,
                            info.Mes, TArredondamentoQuota::Texto, [&](int a, int mm) {
                                return irpj ? RegraAlterdata([&] { return VencimentoIRPJ(a, mm, info, 0); },
                                                             "Data vencimento IRPJ inválida")
                                            : RegraAlterdata([&] { return VencimentoCSLL(a, mm, info, 0); },
                                                             "Data vencimento CONTR inválida");
                            });
    }
    case GuiaAlterdata::GARE:
        m.VALOR = field("vltotal")->AsCurrency();
        // Clears the month end set above, so a GARE movement carries no assessment period.
        m.PERIODO_APURACAO = QDate();
        break;
    case GuiaAlterdata::GPS: {
        const Currency inss = field("vlinss")->AsCurrency();
        // A negative INSS amount is stored as zero: -15.00 becomes 0.00.
        m.VALOR = inss < Currency() ? Currency() : inss;
        m.BASE_CALCULO = field("vlentidades")->AsCurrency();
        m.CODIGO_SERVICO = field("cdpagamento")->AsString().trimmed().left(10);
        break;
    }
    case GuiaAlterdata::DARF:
        m.VALOR = field("vlprincipal")->AsCurrency();
        if (imposto.IMPOSTOID == ImpostoID::ReceitaBrutaIndustria)
            m.OBS = QStringLiteral("Contr. Prev. S/Rec. Bruta Indústria");
        break;
    }
    return {m};
}

// Registers a factory rather than an object; an importer is built when the factory is called with
// its owner.
void RegisterImportadorAlterdata()
{
    RegisterImportador(
        QStringLiteral("TdmImportacaoAlterdata"),
        [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoAlterdata>(owner); }, true);
}

} // namespace tarvix
