/*
 * Holds what a movement import needs whatever the tax: money arithmetic, due dates by group, the
 * run's log and client list, and the guarded running of readers. IniciaExecucao has to come first,
 * since it creates the log and the list; NovoCliente then adds the client that GravaImportado
 * stores into. The group tables are read once per run and turned into dates for each client.
 * GravaClientes consolidates and saves at the end, inside a transaction that the caller commits.
 */
#include "importers/contmatic/importacao_movimento.h"
#include "framework/app/termination.h"

#include "importers/core/family/importer_family.h"
#include "controls/simple/run_log.h"

#include <algorithm>
#include <unordered_set>

#include <QLocale>
#include <QPlainTextEdit>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "platform/core/exception_message.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

Currency ResiduoDezReais(const TPeriodoImposto &anterior, bool comNegativos)
{
    Currency sum = anterior.Residuo;
    if (comNegativos || anterior.Valor > Currency())
        sum += anterior.Valor;
    return sum < Currency(10) ? sum : Currency();
}

// Drops both separators and reads the digits as cents, so the text must carry exactly two
// decimals: "1.234,56" becomes 123456 cents, that is 1234.56, and "1234" is 12.34. A leading minus
// sign is kept. Empty or blank text gives zero, while other text that isn't a number raises an
// error.
Currency TextoParaValor(const QString &texto)
{
    QString digits = texto;
    digits.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
    digits = digits.trimmed();
    if (digits.isEmpty())
        return Currency();
    bool ok = false;
    const qint64 cents = digits.toLongLong(&ok);
    if (!ok)
        RaiseOrvError(QStringLiteral("'%1' não é um valor válido.").arg(texto.trimmed()));
    // Cents become the raw units of Currency: with four decimals, each cent is 100 of them.
    return Currency::FromRaw(cents * (Currency::kScale / 100));
}

namespace {

// Gives 1 for zero or a negative n.
qint64 Power10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Works on whole numbers throughout, so no binary fraction can disturb a half. 10.00 × 165 / 10000
// at two decimals: raw 100000 × 165 = 16500000, over 10000 × 100 = 1000000, gives 16 with
// remainder 500000. Twice that equals the divisor, so rounding gives 17, or 0.17, and truncation
// 0.16. The denominator must not be zero.
Currency Scaled(Currency value, qint64 numerator, qint64 denominator, int casas, bool round)
{
    // raw ten-thousandths × numerator / denominator, brought to `casas` decimals
    const int places = std::clamp(casas, 0, 4);
    // Raw units in one step of the wanted precision: 100 for two decimals, 1 for four.
    const __int128 unit = Power10(4 - places);
    // The product of an amount and a rate may pass 64 bits, hence the wider type; only the final
    // result has to fit qint64.
    const __int128 num = __int128(value.Raw()) * numerator;
    const __int128 den = __int128(denominator) * unit;
    __int128 q = num / den;
    const __int128 r = num % den;
    if (round && r != 0) {
        const __int128 twice = (r < 0 ? -r : r) * 2;
        const __int128 absDen = den < 0 ? -den : den;
        // Division drops the fraction towards zero, so the correction goes away from zero, with
        // the sign of the exact result. That sign is taken from the operands because q may be 0,
        // as when -0.005 becomes -0.01.
        if (twice >= absDen)
            q += ((num < 0) != (den < 0)) ? -1 : 1;
    }
    return Currency::FromRaw(qint64(q * unit));
}

} // namespace

Currency Multiplica(Currency value, qint64 numerator, qint64 denominator, int casas)
{
    return Scaled(value, numerator, denominator, casas, true);
}

Currency MultiplicaTruncado(Currency value, qint64 numerator, qint64 denominator, int casas)
{
    return Scaled(value, numerator, denominator, casas, false);
}

// Brazilian format with two decimals, such as "1.234,50". It is for display: the value passes
// through a double.
QString FormataValor(Currency value)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value.ToDouble(), 'f', 2);
}

TImportacaoMovimento::TImportacaoMovimento(QObject *owner) : TImportador(owner) {}

TImportacaoMovimento::~TImportacaoMovimento() = default;

// The current client is simply the last one added; null before the first NovoCliente of a run and
// after EncerraExecucao.
TMovimentoImpostosClientes *TImportacaoMovimento::ClienteAtual() const
{
    return Clientes && Clientes->Quantidade() > 0 ? Clientes->Item(Clientes->Quantidade() - 1) : nullptr;
}

// Resets whatever a previous run of the same object left behind.
void TImportacaoMovimento::IniciaExecucao(const TInfoImportMov &info, QPlainTextEdit *log)
{
    Info = info;
    Log = std::make_unique<TRunLog>(log);
    Log->Clear();
    Clientes = std::make_unique<TClientes>();
    Clientes->Transacao = Transacao();
    EncerraLeiturasExecucao();
    // The cached group rows belong to one year and month; if Lido stayed true, the next run would
    // use the dates of the previous one.
    gruposCAE_ = {};
    gruposISS_ = {};
}

void TImportacaoMovimento::Linha(const QString &text) const
{
    if (Log)
        Log->Add(text);
}

void TImportacaoMovimento::EncerraExecucao()
{
    Clientes.reset();
    if (Log)
        Log->Flush();
}

// Makes the new item the current client, so later stores go to it. Clientes takes the pointer; the
// returned reference is good only while the list holds the item. The first 8 characters of the
// CNPJ are kept as the root.
TMovimentoImpostosClientes &TImportacaoMovimento::NovoCliente(qint32 clienteId, const QString &codigo,
                                                              const QString &cnpjCpf, bool consolidarMatFil)
{
    auto *item = new TMovimentoImpostosClientes;
    item->Ano = Info.Ano;
    item->Mes = Info.Mes;
    item->Codigo = codigo;
    item->ClienteID = clienteId;
    item->ConsolidarMatFil = consolidarMatFil;
    item->RaizCNPJ = cnpjCpf.left(8);
    item->Transacao = Transacao();
    Clientes->Adiciona(item);
    return *item;
}

// Returns a due date per group for the run's month. Dates registered for the month win; a group
// without one gets a date worked out from its rule. The rows are cached in linhas, but the
// calculated dates are not, because the business-day adjustment takes Info, whose state and city
// change with the client.
std::vector<TVencimentoGrupo> TImportacaoMovimento::CarregaVencimentos(const QString &grupo, TGrupoExecucao &linhas)
{
    // grupo is "CAE" or "ISS", never data
    if (!Transacao()->InTransaction())
        Transacao()->StartTransaction();
    if (!linhas.Lido) {
        TCmIBSQL sql;
        sql.SetDatabase(Database());
        sql.SetTransaction(Transacao());
        // The group name is part of table and column names, which can't be bound as parameters.
        // The join leaves out dates whose group no longer exists.
        sql.SetSQL(QStringLiteral("select VC.CODIGO_GRUPO_%1, VC.VENCIMENTO from VENCIMENTO_%1 VC, GRUPO_%1 GC "
                                  "where VC.ANOREFERENCIA = :ANO and VC.MESREFERENCIA = :MES "
                                  "and VC.CODIGO_GRUPO_%1 = GC.CODIGO_GRUPO_%1")
                       .arg(grupo));
        sql.ParamByName(QStringLiteral("ANO")).SetAsInteger(Info.Ano);
        sql.ParamByName(QStringLiteral("MES")).SetAsInteger(Info.Mes);
        for (sql.ExecQuery(); !sql.Eof(); sql.Next())
            linhas.DoMes.push_back({sql.FieldByName(QStringLiteral("CODIGO_GRUPO_") + grupo).AsInteger(),
                                    sql.FieldByName(QStringLiteral("VENCIMENTO")).AsDate()});
        sql.Close();
        sql.SetSQL(QStringLiteral("select CODIGO_GRUPO_%1, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL from GRUPO_%1").arg(grupo));
        for (sql.ExecQuery(); !sql.Eof(); sql.Next())
            linhas.Regras.push_back({sql.FieldByName(QStringLiteral("CODIGO_GRUPO_") + grupo).AsInteger(),
                                     sql.FieldByName(QStringLiteral("DIA_VENCIMENTO")).AsInteger(),
                                     sql.FieldByName(QStringLiteral("MES_VENCIMENTO")).AsInteger(),
                                     sql.FieldByName(QStringLiteral("DIA_UTIL")).AsInteger()});
        sql.Close();
        linhas.Lido = true;
    }

    // A copy, so that the calculated dates don't enter the cache and pass for registered ones with
    // the next client.
    std::vector<TVencimentoGrupo> list = linhas.DoMes;
    const QDate first(Info.Ano, Info.Mes, 1);
    for (const TRegraGrupo &regra : linhas.Regras) {
        const qint32 code = regra.Codigo;
        // Also makes the first rule count when a code appears twice.
        if (std::any_of(list.begin(), list.end(), [code](const TVencimentoGrupo &g) { return g.Codigo == code; }))
            continue;
        const int day = std::min(regra.Dia, first.daysInMonth());
        const int months = regra.Meses;
        // A rule with no day, or with a month offset other than 1 or 2, gives no date; the group
        // is then missing from the list, and asking for it raises the error in GroupDate.
        if (day <= 0 || (months != 1 && months != 2))
            continue;
        const QDate target = first.addMonths(months);
        // The day is limited again to the length of the target month, or the date would be
        // invalid: day 31 in a January run with one month added becomes the last day of February.
        QDate date(target.year(), target.month(), std::min(day, target.daysInMonth()));
        // 1 moves the date with DiaUtilPosterior and 2 with DiaUtilAnterior; other values leave
        // the calendar day as it is.
        if (regra.DiaUtil == 1)
            date = DiaUtilPosterior(Info, date);
        else if (regra.DiaUtil == 2)
            date = DiaUtilAnterior(Info, date);
        list.push_back({code, date});
    }
    return list;
}

void TImportacaoMovimento::CarregaVencimentosCAE()
{
    VencimentosCAE = CarregaVencimentos(QStringLiteral("CAE"), gruposCAE_);
}
void TImportacaoMovimento::CarregaVencimentosISS()
{
    VencimentosISS = CarregaVencimentos(QStringLiteral("ISS"), gruposISS_);
}
namespace {

// Raises an error instead of returning an empty date, so a tax can't be stored without its due
// date. kind and nome serve only the message.
QDate GroupDate(const std::vector<TVencimentoGrupo> &list, qint32 code, const QString &kind, const QString &nome)
{
    for (const TVencimentoGrupo &g : list)
        if (g.Codigo == code)
            return g.Data;
    RaiseOrvError(QStringLiteral("Desculpe mas o vencimento de %1 do código %2 não está cadastrado. Empresa: %3.")
                      .arg(kind)
                      .arg(code)
                      .arg(nome));
}

} // namespace

QDate TImportacaoMovimento::VencimentoGrupoICMS(qint32 codigo, const QString &nome) const
{
    return GroupDate(VencimentosCAE, codigo, QStringLiteral("ICMS"), nome);
}

// Uses the same CAE list as the ICMS; only the name in the error message differs.
QDate TImportacaoMovimento::VencimentoGrupoICMSST(qint32 codigo, const QString &nome) const
{
    return GroupDate(VencimentosCAE, codigo, QStringLiteral("ICMS ST"), nome);
}

QDate TImportacaoMovimento::VencimentoGrupoISS(qint32 codigo, const QString &nome) const
{
    return GroupDate(VencimentosISS, codigo, QStringLiteral("ISS"), nome);
}

// Checks the item against the current client and the run's month and year. It raises an error when
// there is no client, which is what lets GravaImportado use ClienteAtual without a test of its
// own.
void TImportacaoMovimento::VerificaImpostoAutorizado(const TMovimentoImposto &item)
{
    TMovimentoImpostosClientes *client = ClienteAtual();
    if (!client)
        RaiseOrvError(QStringLiteral("Nenhum cliente em importação."));
    VerificaAutorizacaoExecucao(client->ClienteID, Info.Mes, Info.Ano, item);
}

// The check comes first, so an item that raises an error there is never added to the client.
void TImportacaoMovimento::GravaImportado(const TMovimentoImposto &item)
{
    VerificaImpostoAutorizado(item);
    ClienteAtual()->AdicionaMovimento(item);
}

// Runs one reader and turns its error into a log line and a false result, so that the client's
// other taxes are still read. Items the reader stored before failing are not taken back here.
bool TImportacaoMovimento::ExecutaLeitor(const QString &titulo, const std::function<void()> &leitor,
                                         const QString &tituloErro)
{
    const QString blanks(8, QLatin1Char(' '));
    try {
        leitor();
        Linha(blanks + titulo + QStringLiteral("=>[OK]"));
        return true;
    } catch (const EImportacaoCancelada &) {
        // Passed on ahead of the general handler, so that a cancel ends the run and isn't logged
        // as an error of this tax.
        throw;
    } catch (const std::exception &e) {
        Linha(blanks + QStringLiteral("[ERRO]") + (tituloErro.isEmpty() ? titulo : tituloErro) + QStringLiteral("=>") +
              ExceptionMessage(e));
        return false;
    }
}

// Reports the position first and then looks for a cancel or a request to terminate, which it
// raises as an exception. Callers must therefore expect it to throw; without a monitor it does
// nothing.
void TImportacaoMovimento::Progresso(int posicao, int maximo, const QString &texto)
{
    if (TImportacaoMonitor *monitor = ImportacaoMonitor()) {
        monitor->Progresso(posicao, maximo, texto);
        if (monitor->Cancelado() || TerminationRequested())
            throw EImportacaoCancelada();
    }
}

// Gives the caller one message for both ways a rule can fail, an exception or an invalid date; the
// rule's own error text is dropped.
QDate TImportacaoMovimento::Vencimento(const std::function<QDate()> &regra, const QString &falha)
{
    QDate date;
    try {
        date = regra();
    } catch (const std::exception &) {
        RaiseOrvError(falha);
    }
    if (!date.isValid())
        RaiseOrvError(falha);
    return date;
}

void TImportacaoMovimento::GravaClientes()
{
    // Branches have to be merged before saving, or the figures would be written unconsolidated.
    Clientes->ConsolidaFiliais();
    Clientes->GravaTodos();
}

void TImportacaoMovimento::GravaHistoricoImportacao()
{
    ClsDBDataModule->LogUserAction(Transacao(), QStringLiteral("Importar Movimento"),
                                   QStringLiteral("frmImportarMovimento"),
                                   QStringLiteral("Importa Movimentos Empresa: %1 | Ref.: %2/%3")
                                       .arg(Info.Codigo)
                                       .arg(Info.Mes)
                                       .arg(Info.Ano),
                                   0);
}

// Lists the clients a run covers: all of them, or the one asked for followed by the branches of
// its CNPJ root when it consolidates. An individual run with an unknown code gives an empty list.
std::vector<TClienteImportacao> TImportacaoMovimento::ClientesDaExecucao()
{
    // (the head office's UTILIZA_QUOTA, which no reader takes, is not read: as a column of its
    // own it walked the whole of CLIENTE for every client)
    static const QString colunas = QStringLiteral(
        "C.ID, C.CODIGO, C.NOME, C.CNPJ_CPF, C.UF, C.CIDADE, C.CONSOLIDAR_MAT_FIL, C.UTILIZA_QUOTA, "
        "C.CODIGO_GRUPO_CAE, C.CODIGO_GRUPO_ISS");
    TCmIBSQL sql;
    sql.SetDatabase(Database());
    sql.SetTransaction(Transacao());
    std::unordered_set<qint32> lidos; // each client once, where it first came
    const auto ler = [&sql, &lidos](std::vector<TClienteImportacao> &list) {
        for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
            const auto text = [&](const char *n) { return sql.FieldByName(QLatin1String(n)).AsString().trimmed(); };
            TClienteImportacao c;
            c.ID = sql.FieldByName(QStringLiteral("ID")).AsInteger();
            c.CODIGO = text("CODIGO");
            c.NOME = text("NOME");
            c.CNPJ_CPF = text("CNPJ_CPF");
            c.UF = text("UF");
            c.CIDADE = text("CIDADE");
            c.CONSOLIDAR_MAT_FIL = text("CONSOLIDAR_MAT_FIL");
            c.UTILIZA_QUOTA = text("UTILIZA_QUOTA");
            c.CODIGO_GRUPO_CAE = sql.FieldByName(QStringLiteral("CODIGO_GRUPO_CAE")).AsInteger();
            c.CODIGO_GRUPO_ISS = sql.FieldByName(QStringLiteral("CODIGO_GRUPO_ISS")).AsInteger();
            // insert reports false for an id already taken, so a client matched by more than one
            // query stays at its first position.
            if (lidos.insert(c.ID).second)
                list.push_back(c);
        }
        sql.Close();
    };
    std::vector<TClienteImportacao> clientes;
    if (!Info.Individual) {
        sql.SetSQL(QStringLiteral("select ") + colunas + QStringLiteral(" from CLIENTE C order by C.ID"));
        ler(clientes);
        return clientes;
    }
    sql.SetSQL(QStringLiteral("select ") + colunas + QStringLiteral(" from CLIENTE C where C.CODIGO = :CODIGO"));
    sql.ParamByName(QStringLiteral("CODIGO")).SetAsString(Info.Codigo);
    ler(clientes);
    // A copy, because ler appends to clientes inside the loop and could move the elements being
    // walked.
    const std::vector<TClienteImportacao> cabecas = clientes;
    for (const TClienteImportacao &cabeca : cabecas) {
        // without a CNPJ root of 8 characters the pattern would take in every client
        if (cabeca.CONSOLIDAR_MAT_FIL != QLatin1String("S") || cabeca.CNPJ_CPF.size() < 8)
            continue;
        sql.SetSQL(QStringLiteral("select ") + colunas +
                   QStringLiteral(" from CLIENTE C where C.CNPJ_CPF like :RAIZ and C.CNPJ_CPF <> :CNPJ order by C.ID"));
        sql.ParamByName(QStringLiteral("RAIZ")).SetAsString(cabeca.CNPJ_CPF.left(8) + QLatin1Char('%'));
        sql.ParamByName(QStringLiteral("CNPJ")).SetAsString(cabeca.CNPJ_CPF);
        ler(clientes);
    }
    return clientes;
}

// Takes the ids from the run's shared reading of the clients' taxes, for the run's month as it
// stands in Info, in the order that reading gives them.
QList<int> TImportacaoMovimento::ImpostosDoMes(qint32 clienteId)
{
    QList<int> ids;
    for (const TImpostoCliente &imposto : ImpostosDoMesExecucao(clienteId, Info.Mes))
        ids << imposto.IMPOSTOID;
    return ids;
}

} // namespace tarvix
