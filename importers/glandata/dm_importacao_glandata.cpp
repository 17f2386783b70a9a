/*
 * Imports clients and monthly tax figures from a GlanData PostgreSQL database. Conecta reads the
 * office options and opens origem_; LeClientes opens and drops that connection itself, while
 * LeImpostos relies on AbreOrigemMovimento having opened it. LeImpostos handles one tax of one
 * client per call: it fetches single rows through LinhaGlanData, computes amount, withheld tax and
 * base, and takes the due date from the calendar rules or from the client's group. Failures reach
 * the user as Portuguese messages.
 */
#include "importers/glandata/dm_importacao_glandata.h"

#include <QMap>

#include "framework/data/cm_ibsql.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "importers/core/family/quotas.h"
#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/options.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/calendar/group_due_dates.h"

namespace tarvix {

namespace {

struct RotuloGlanData {
    int impostoId;
    const char *rotulo;
};

// Besides giving the labels, this list decides which taxes are imported: LeImpostos returns
// nothing for a number that is not here, so a new case in its switch also needs a row in this
// table.
const RotuloGlanData kRotulos[] = {
    {4, "PIS"},
    {5, "COFINS"},
    {6, "IRPJ Trimestral"},
    {7, "ContrSoc Trimestral"},
    {10, "Simples"},
    {11, "ICMS"},
    {12, "IPI Mensal"},
    {13, "ISS"},
    {14, "GPS"},
    {21, "IRPJ Antecipado"},
    {22, "ContrSoc Antecipado"},
    {23, "IRRF S/ SALÁRIO"},
    {24, "IRRF S/ PRO-LABORE"},
    {25, "Contr. Prev. S/Rec. Bruta Serviço"},
    {26, "Contr. Prev. S/Rec. Bruta Indústria"},
};

// Null means the tax is not imported from GlanData; callers test for it before using the text.
const char *RotuloGlanDataDe(int impostoId)
{
    for (const RotuloGlanData &r : kRotulos)
        if (r.impostoId == impostoId)
            return r.rotulo;
    return nullptr;
}

// Year first, as the competeinverte columns hold it: March 2024 is "202403".
QString CompetenciaGlanDataY(int ano, int mes)
{
    return QStringLiteral("%1%2").arg(ano, 4, 10, QLatin1Char('0')).arg(mes, 2, 10, QLatin1Char('0'));
}

// Month first, as the competencia columns hold it: March 2024 is "032024". Passing the wrong form
// raises no error; the row is simply not found and its amounts read as zero.
QString CompetenciaGlanDataM(int ano, int mes)
{
    return QStringLiteral("%1%2").arg(mes, 2, 10, QLatin1Char('0')).arg(ano, 4, 10, QLatin1Char('0'));
}

// The first row of one GlanData statement for a company and competence; a missing row or a
// null column reads as 0. Table and column names come from this file only.
class LinhaGlanData {
public:
    // The constructor binds but does not open, so a statement with a further parameter can have it
    // set through Query() before Abre.
    LinhaGlanData(TSqlSourceConnection *origem, const QString &sql, const QString &empresa, const QString &competencia)
    {
        query_.SetConnection(origem);
        query_.SetSQL(sql);
        query_.Params().ParamByName(QStringLiteral("APELIDO")).SetAsString(empresa);
        query_.Params().ParamByName(QStringLiteral("COMPETENCIA")).SetAsString(competencia);
    }
    // Table and column names cannot be bound as parameters, so they are written into the text,
    // while company and competence stay bound.
    static QString Tabela(const char *tabela, const char *coluna)
    {
        return QStringLiteral("select * from %1 where empresa = :APELIDO and %2 = :COMPETENCIA")
            .arg(QLatin1String(tabela), QLatin1String(coluna));
    }
    TSqlSourceQuery &Query() { return query_; }
    LinhaGlanData &Abre()
    {
        query_.Open();
        return *this;
    }
    // Reads the current row, so it also serves a loop that moves Query() forward.
    Currency Valor(const char *coluna)
    {
        if (query_.IsEmpty())
            return Currency();
        TField *f = query_.FieldByName(QLatin1String(coluna));
        return f->IsNull() ? Currency() : f->AsCurrency();
    }
    // Without a row the text is empty, which callers treat like a blank column.
    QString Texto(const char *coluna)
    {
        return query_.IsEmpty() ? QString() : query_.FieldByName(QLatin1String(coluna))->AsString();
    }

private:
    TSqlSourceQuery query_;
};

// A due-date rule whose failure is replaced by the reader's own message.
QDate RegraGlanData(const std::function<QDate()> &regra, const char *mensagem)
{
    // Whatever the rule raised is discarded, so the user sees which tax has the bad date but not
    // the underlying cause.
    try {
        return regra();
    } catch (const std::exception &) {
        RaiseOrvError(QString::fromUtf8(mensagem));
    }
}

} // namespace

// Splits "host:port" at the first colon. "srv:5433" gives host srv and port 5433; "srv" and
// "srv:abc" both give port 5432.
TPostgreSQLSourceParams GlanDataServidor(const QString &servidor)
{
    TPostgreSQLSourceParams p;
    const int colon = servidor.indexOf(QLatin1Char(':'));
    p.Host = colon < 0 ? servidor : servidor.left(colon);
    bool ok = false;
    const int port = colon < 0 ? 0 : servidor.mid(colon + 1).toInt(&ok);
    p.Port = ok ? port : 5432;
    return p;
}

TdmImportacaoGlanData::TdmImportacaoGlanData(QObject *owner) : TImportador(owner) {}

TdmImportacaoGlanData::~TdmImportacaoGlanData() = default;

// The options are read again at each connection, so a changed server or user takes effect the next
// time. The assignment to origem_ drops any earlier connection.
void TdmImportacaoGlanData::Conecta()
{
    if (!dmTarvix)
        RaiseOrvError(QStringLiteral("As opções do escritório não estão disponíveis."));
    TOption option;
    dmTarvix->ReadOptions(option);
    TPostgreSQLSourceParams params = GlanDataServidor(option.GlanData.GLANDATA_SERVER);
    params.Database = option.GlanData.GLANDATA_PATH;
    params.User = option.GlanData.GLANDATA_USER;
    origem_ = std::make_unique<TSqlSourceConnection>(QStringLiteral("GlanData"));
    origem_->OpenPostgreSQL(params, option.GlanData.GLANDATA_PASS);
}

void TdmImportacaoGlanData::AbreOrigemMovimento() { Conecta(); }

void TdmImportacaoGlanData::FechaOrigemMovimento() { origem_.reset(); }

std::vector<TClienteOrigem> TdmImportacaoGlanData::LeClientes()
{
    // The year comes from the office database server rather than from this computer's clock, so a
    // wrong local date does not select another year's companies.
    TCmIBSQL data;
    data.SetDatabase(Database());
    data.SetTransaction(Transacao());
    data.SetSQL(QStringLiteral("select current_date as DATESERVER from RDB$DATABASE"));
    data.ExecQuery();
    const int ano = data.FieldByName(QStringLiteral("DATESERVER")).AsDateTime().date().year();
    data.Close();

    Conecta();
    std::vector<TClienteOrigem> clientes;
    {
        // The query lives in its own block so that it is destroyed before origem_, the connection
        // it uses, is reset.
        TSqlSourceQuery empresas;
        empresas.SetConnection(origem_.get());
        // Only the rows of the current exercicio are listed, so a company not yet opened for this
        // year does not appear. The left join keeps companies whose city is not registered.
        empresas.SetSQL(QStringLiteral("select e.*, m.nome as cidade from empresas e\n"
                                       "left outer join municipios m on ( m.municipio = e.municipio )\n"
                                       "where\n"
                                       "e.exercicio = :ANO\n"
                                       "order by empresa"));
        empresas.Params().ParamByName(QStringLiteral("ANO")).SetAsInteger(ano);
        for (empresas.Open(); !empresas.Eof(); empresas.Next()) {
            // Each text is put in upper case, e-mail and home page included.
            const auto campo = [&](const char *name) {
                return empresas.FieldByName(QLatin1String(name))->AsString().toUpper();
            };
            TClienteOrigem c;
            c.CODIGO = campo("empresa");
            c.NOME = campo("razaosocial");
            const QString cnpj = OnlyDigits(campo("cnpj"));
            // Fourteen digits mark a company. Anything else, an empty cnpj included, is treated as
            // a person and takes the number from cpftitular.
            const bool juridica = cnpj.size() == 14;
            // "01310100" becomes "01310-100"; a text of five characters or fewer stays as it is.
            QString cep = campo("cep");
            // a "-" before the sixth character, unless the text already has it there
            if (cep.size() > 5 && cep.at(5) != QLatin1Char('-'))
                cep.insert(5, QLatin1Char('-'));
            c.Colunas = {
                {QStringLiteral("TIPOPESSOA"), juridica ? QStringLiteral("2") : QStringLiteral("1")},
                {QStringLiteral("CNPJ_CPF"), juridica ? cnpj : OnlyDigits(campo("cpftitular"))},
                {QStringLiteral("IE_RG"), campo("inscrest")},
                {QStringLiteral("CCM"), campo("inscrmun")},
                {QStringLiteral("FANTASIA"), campo("nomefantasia")},
                {QStringLiteral("ENDERECO"), campo("tipologradouro") + QLatin1Char(' ') + campo("logradouro")},
                {QStringLiteral("NUMERO"), campo("numero")},
                {QStringLiteral("COMPLEMENTO"), campo("complemento")},
                {QStringLiteral("BAIRRO"), campo("bairro")},
                {QStringLiteral("CIDADE"), campo("cidade")},
                {QStringLiteral("UF"), campo("estado")},
                {QStringLiteral("CEP"), cep},
                {QStringLiteral("TEL"), campo("telefone")},
                {QStringLiteral("TEL_DDD"), campo("ddd")},
                {QStringLiteral("EMAIL"), campo("email")},
                {QStringLiteral("PAGINA"), campo("homepage")},
                {QStringLiteral("RESP"), campo("nometitular")},
                {QStringLiteral("RG_RESP"), campo("rgtitular")},
                {QStringLiteral("CAE"), campo("cnae")},
            };
            clientes.push_back(std::move(c));
        }
    }
    // The client list needs no connection after this point; the movement import opens its own.
    origem_.reset();
    return clientes;
}

QString TdmImportacaoGlanData::RotuloImposto(const TImpostoCliente &imposto) const
{
    const char *rotulo = RotuloGlanDataDe(imposto.IMPOSTOID);
    return rotulo ? QString::fromUtf8(rotulo) : imposto.TITULO;
}

// ISS and ICMS fall due by group, not by one rule: the ISS group or the CAE group of the client
// picks the date.
QDate TdmImportacaoGlanData::VencimentoGrupo(bool iss, const TInfoImportMov &info, const TClienteMovimento &cliente)
{
    const int grupo = iss ? cliente.CODIGO_GRUPO_ISS : cliente.CODIGO_GRUPO_CAE;
    const QMap<int, QDate> datas =
        VencimentosGrupos(Transacao(), iss ? TGrupoVencimento::ISS : TGrupoVencimento::CAE, info.Ano, info.Mes, info);
    // Checked explicitly because QMap::value would return an invalid date for an unknown group
    // instead of failing.
    if (!datas.contains(grupo))
        RaiseOrvError(QStringLiteral("Desculpe mas o vencimento de %1 do código %2 não está cadastrado. Empresa: %3.")
                          .arg(iss ? QStringLiteral("ISS") : QStringLiteral("ICMS"))
                          .arg(grupo)
                          .arg(cliente.NOME));
    return datas.value(grupo);
}

// Returns one item for most taxes, several for quotas and for ISS with several services, and none
// when the tax is not imported.
std::vector<TMovimentoImposto> TdmImportacaoGlanData::LeImpostos(const TInfoImportMov &info,
                                                                 const TClienteMovimento &cliente,
                                                                 const TImpostoCliente &imposto)
{
    const int id = imposto.IMPOSTOID;
    // Only GPS, number 14, is read for every Escolha; the other taxes need the value 3.
    if (!RotuloGlanDataDe(id) || (id != 14 && info.Escolha != 3))
        return {};
    const int ano = info.Ano, mes = info.Mes;
    // Y goes with the competeinverte columns and M with the competencia ones; each statement below
    // must pair them the same way.
    const QString Y = CompetenciaGlanDataY(ano, mes), M = CompetenciaGlanDataM(ano, mes);
    const QString empresa = cliente.CODIGO;
    TSqlSourceConnection *origem = origem_.get();
    // Each call runs its own query. In a chained linha(...)->Valor(...) the temporary lives until
    // the end of the full expression, so the amount is read before the row is destroyed.
    const auto linha = [&](const char *tabela, const char *coluna, const QString &competencia) {
        auto l = std::make_unique<LinhaGlanData>(origem, LinhaGlanData::Tabela(tabela, coluna), empresa, competencia);
        l->Abre();
        return l;
    };
    const QDate fimMes = UltimoDiaMes(QDate(ano, mes, 1));
    // m carries the defaults, and each case fills in or overrides what differs.
    TMovimentoImposto m;
    LimpaMovimentoImposto(m);
    m.IMPOSTOID = id;
    m.PERIODO_APURACAO = fimMes;

    switch (id) {
    case 4:
    case 5: {
        // The withheld amount is both deducted and reported: 500 with 80 withheld gives VALOR 420
        // and RETIDO_FONTE 80. No floor is applied, so the result can be negative.
        const Currency retido = linha("deducoes", "competencia", M)->Valor(id == 4 ? "pisretidocum" : "finretidocum");
        m.VALOR = linha("acumulados", "competeinverte", Y)->Valor(id == 4 ? "valorpis" : "valorcofins") - retido;
        m.RETIDO_FONTE = retido;
        m.VENCIMENTO = id == 4 ? RegraGlanData([&] { return VencimentoPIS(ano, mes, info); }, "Data vencimento do PIS inválida")
                               : RegraGlanData([&] { return VencimentoCOFINS(ano, mes, info); },
                                       "Data vencimento COFINS inválida");
        return {m};
    }
    case 6:
    case 7: {
        Currency valor, retido;
        if (id == 6) {
            // irpjrecolher is taken as it stands, and retido stays zero for this tax.
            valor = linha("apuracaoimpostos", "competencia", M)->Valor("irpjrecolher");
        } else {
            // Integer division finds the first month of the quarter: for month 5, 4 / 3 * 3 + 1 is
            // 4, so the loop adds up the amounts withheld in months 4, 5 and 6.
            const int primeiro = (mes - 1) / 3 * 3 + 1;
            for (int k = primeiro; k < primeiro + 3; ++k)
                retido = retido + linha("deducoes", "competencia", CompetenciaGlanDataM(ano, k))->Valor("csllretido");
            valor = linha("acumulados", "competeinverte", Y)->Valor("vlrconsocial") - retido;
        }
        std::vector<TMovimentoImposto> itens =
            DivideQuotas(id, valor, cliente.UtilizaQuota, ano, mes, TArredondamentoQuota::Valor, [&](int a, int mm) {
                return id == 6 ? RegraGlanData([&] { return VencimentoIRPJ(a, mm, info, 0); }, "Data vencimento IRPJ inválida")
                               : RegraGlanData([&] { return VencimentoCSLL(a, mm, info, 0); }, "Data vencimento CONTR inválida");
            });
        // Each quota carries the whole withheld amount, not a share of it, so the quotas'
        // RETIDO_FONTE must not be added up.
        for (TMovimentoImposto &item : itens)
            item.RETIDO_FONTE = retido;
        return itens;
    }
    case 10:
        m.VALOR = linha("acumulados", "competeinverte", Y)->Valor("vlrimposimples");
        m.VENCIMENTO = RegraGlanData([&] { return VencimentoSimples(ano, mes, info); }, "Data vencimento Simples inválida");
        return {m};
    case 11:
        m.VALOR = linha("giaicms", "competeinverte", Y)->Valor("vlricmsrecolher");
        // ICMS is dated by the client's CAE group and, unlike the other taxes, carries no
        // assessment period.
        m.VENCIMENTO = VencimentoGrupo(false, info, cliente);
        m.PERIODO_APURACAO = QDate();
        return {m};
    case 12:
        m.VALOR = linha("outrosipi", "competeinverte", Y)->Valor("vlripirecolher03");
        m.VENCIMENTO =
            RegraGlanData([&] { return VencimentoIPIMensal(ano, mes, info); }, "Data de vencimento IPI Mensal inválida");
        return {m};
    case 13: {
        // One item of the result: the ISS rows that share service code and rate, added together.
        struct Entrada {
            QString codigo;
            Currency aliquota, valor, base;
        };
        std::vector<Entrada> entradas;
        LinhaGlanData iss(origem, LinhaGlanData::Tabela("guiasiss", "competencia"), empresa, M);
        // Opens the statement once and walks all its rows; Valor and Texto follow the cursor.
        for (iss.Abre(); !iss.Query().Eof(); iss.Query().Next()) {
            const Currency valor = iss.Valor("valorpagariss");
            // Rows with nothing to pay are left out, and their base is not counted either.
            if (valor == Currency())
                continue;
            const QString codigo = iss.Texto("codservico");
            const Currency aliquota = iss.Valor("aliquotaiss");
            // Code and rate must both match. Rows of one code with 30 at 2%, 20 at 2% and 10 at 5%
            // give two entries, of 50 and 10. Order of first appearance is kept.
            auto it = std::find_if(entradas.begin(), entradas.end(),
                                   [&](const Entrada &e) { return e.codigo == codigo && e.aliquota == aliquota; });
            if (it == entradas.end())
                entradas.push_back({codigo, aliquota, valor, iss.Valor("valorbaseiss")});
            else {
                it->valor = it->valor + valor;
                it->base = it->base + iss.Valor("valorbaseiss");
            }
        }
        // Looked up before the test for entries, so a client whose ISS group has no date raises
        // the error even in a month without ISS.
        m.VENCIMENTO = VencimentoGrupo(true, info, cliente);
        // A month without ISS still yields one item, with the due date but no service code.
        if (entradas.empty())
            return {m};
        std::vector<TMovimentoImposto> itens;
        for (const Entrada &e : entradas) {
            TMovimentoImposto item = m;
            item.VALOR = e.valor;
            item.BASE_CALCULO = e.base;
            item.ALIQUOTA = e.aliquota;
            // The cut to ten characters comes after the grouping, so two longer codes with the
            // same beginning remain separate items.
            item.CODIGO_SERVICO = e.codigo.left(10);
            itens.push_back(item);
        }
        return itens;
    }
    case 14: {
        // Written out instead of using Tabela because of the extra condition: only the row without
        // a departamento is wanted.
        LinhaGlanData inss(origem,
                   QStringLiteral("select * from guiasinss where empresa = :APELIDO and competeinverte = :COMPETENCIA "
                                  "and departamento is null"),
                   empresa, Y);
        inss.Abre();
        // Insured and company parts, less what was withheld and deducted: 1000 + 2000 - 300 - 100
        // gives 2600. A negative result is brought to zero below, which also changes how the code
        // is chosen.
        Currency valor = inss.Valor("vlrseguromes") + inss.Valor("vlrempresames") - inss.Valor("inssretido") -
                         inss.Valor("vlrdeducoesmes");
        if (valor < Currency())
            valor = Currency();
        m.VALOR = valor;
        m.BASE_CALCULO = inss.Valor("vlrterceirosmes");
        QString codigo;
        // With an amount, the code is the one registered for the company in that month; without
        // one, it depends only on whether the client has a CI.
        if (valor != Currency())
            codigo = linha("empresacompetencias", "competeinverte", Y)->Texto("codigopagtogps");
        else
            codigo = cliente.CI.isEmpty() ? QStringLiteral("2119") : QStringLiteral("2216");
        m.CODIGO_SERVICO = codigo.trimmed().left(10);
        // True unless the parameter GPS_GLANDATA reads "T". The null test comes first, so without
        // a database module the parameter is not asked for and the value is true.
        const bool adiante =
            !ClsDBDataModule ||
            ClsDBDataModule->GetParamFor(QStringLiteral("GPS_GLANDATA"), QString(), QStringLiteral("8")) != QLatin1String("T");
        m.VENCIMENTO = RegraGlanData([&] { return VencimentoINSS(ano, mes, info, adiante); },
                             "Data vencimento Contribuição Social inválida.");
        return {m};
    }
    case 21:
    case 22: {
        // Kept in a variable because several columns of the same row are needed, which saves
        // repeating the query.
        auto acum = linha("acumulados", "competeinverte", Y);
        Currency retido, valor;
        if (id == 21) {
            // For tax 21 both withheld amounts sit in the acumulados row already read; tax 22
            // needs a second query on deducoes.
            retido = acum->Valor("outrasirf") + acum->Valor("vlrirretido");
            valor = acum->Valor("valorirpj");
        } else {
            retido = linha("deducoes", "competencia", M)->Valor("csllretido");
            valor = acum->Valor("vlrconsocial");
        }
        m.VALOR = valor - retido;
        m.RETIDO_FONTE = retido;
        // Months left until the quarter ends: 2 for April, 1 for May, 0 for June. All three
        // therefore get 30 June as their period.
        const int k = mes % 3 == 1 ? 2 : (mes % 3 == 2 ? 1 : 0);
        m.PERIODO_APURACAO = UltimoDiaMes(QDate(ano, mes, 1).addMonths(k));
        // The month list counts from zero, hence mes - 1. The quarter is (mes - 1) / 3 + 1: month
        // 5 gives 4 / 3 + 1, which is 2.
        m.OBS = QStringLiteral("[%1]-Antecipação do imposto do %2o Trimestre de %3")
                    .arg(FormatSettings().LongMonthNames.value(mes - 1))
                    .arg((mes - 1) / 3 + 1)
                    .arg(ano);
        // Starts from the last day of the following month, so January 2024 gives 29 February,
        // which DiaUtilAnterior then adjusts. It is stored as text with the year first.
        m.PAGAR_ATRASADO_ATE =
            DiaUtilAnterior(info, UltimoDiaMes(QDate(ano, mes, 1).addMonths(1))).toString(QStringLiteral("yyyy/MM/dd"));
        m.VENCIMENTO = id == 21 ? RegraGlanData([&] { return VencimentoIRPJAntecipado(ano, mes, info); },
                                        "Data vencimento IRPJ inválida")
                                : RegraGlanData([&] { return VencimentoCSLLAntecipado(ano, mes, info); },
                                        "Data vencimento CONTR inválida");
        return {m};
    }
    case 23:
    case 24: {
        m.VALOR = linha("encargosfolha", "competencia", M)
                      ->Valor(id == 23 ? "irfrecolherfuncionario" : "irfrecolherprolabore");
        const char *erro = id == 23 ? "Data vencimento do IRRF S/ SALÁRIO inválida"
                                    : "Data vencimento do IRRF S/ PRO-LABORE inválida";
        // caixa is true only when regimepagamento is "C"; a missing row reads as empty text and
        // leaves it false. The due-date rules of both taxes receive it.
        bool caixa = false;
        // An error while reading the regime is reported with the due-date message, because the
        // date cannot be worked out without it.
        try {
            LinhaGlanData regime(origem,
                         QStringLiteral("select regimepagamento from empresacompetencias where empresa = :APELIDO and "
                                        "competeinverte = :COMPETENCIA"),
                         empresa, Y);
            caixa = regime.Abre().Texto("regimepagamento").trimmed().toUpper() == QLatin1String("C");
        } catch (const std::exception &) {
            RaiseOrvError(QString::fromUtf8(erro));
        }
        // Only tax 23 outside the "C" regime takes its period from the payment date in
        // apontamentosempresa, and without a row the period is left empty. The other combinations
        // keep the month's last day.
        if (id == 23 && !caixa) {
            LinhaGlanData apont(origem,
                        QStringLiteral(" select competencia, empresa,datapagtoir from apontamentosempresa where "
                                       "empresa = :APELIDO and competencia = :COMPETENCIA "),
                        empresa, M);
            apont.Abre();
            m.PERIODO_APURACAO = apont.Query().IsEmpty()
                                     ? QDate()
                                     : apont.Query().FieldByName(QStringLiteral("datapagtoir"))->AsDateTime().date();
        }
        m.VENCIMENTO = id == 23 ? RegraGlanData([&] { return VencimentoIRRFSalario(ano, mes, info, caixa); }, erro)
                                : RegraGlanData([&] { return VencimentoIRRFProLabore(ano, mes, info, caixa); }, erro);
        return {m};
    }
    case 25:
    case 26: {
        LinhaGlanData rb(origem,
                 QStringLiteral("select * from apuracaoimpostosinss  where empresa = :APELIDO and competencia = "
                                ":COMPETENCIA and darfinss = :COD_RECEITA"),
                 empresa, M);
        // The third parameter has to be bound before Abre runs the statement. The code separates
        // services, 2985, from industry, 2991, within the same table.
        rb.Query().Params().ParamByName(QStringLiteral("COD_RECEITA"))
            .SetAsString(id == 25 ? QStringLiteral("2985") : QStringLiteral("2991"));
        m.VALOR = rb.Abre().Valor("inssrecolher");
        m.VENCIMENTO = RegraGlanData([&] { return VencimentoContribuicaoReceitaBruta(ano, mes, info); },
                             id == 25 ? "Data vencimento da Contr. Prev. S/Rec. Bruta Serviço inválida"
                                      : "Data vencimento da Contr. Prev. S/Rec. Bruta Indústria inválida");
        return {m};
    }
    // Each number in kRotulos has a case above, so this is reached only if a label is added
    // without a reader.
    default:
        return {};
    }
}

void RegisterImportadorGlanData()
{
    RegisterImportador(
        QStringLiteral("TdmImportacaoGlanData"),
        [](QObject *owner) -> TImportador * { return TClsDataModule::Create<TdmImportacaoGlanData>(owner); }, true);
}

} // namespace tarvix
