/*
 * Runs the client and movement imports shared by the importer family and keeps the registry that
 * creates its members. A client run reads the source's whole list, then writes it client by client
 * inside one transaction. A movement run opens the source, picks the office clients, reads and
 * checks their taxes into a list in memory, closes the source and only then saves that list. Both
 * work on transaction_ and report to the installed monitor, whose cancel travels as an exception.
 * The client writer, tax cache and authorisation check are built on that transaction, so they are
 * dropped when their run ends.
 */
#include "importers/core/family/importer_family.h"
#include "framework/app/hold_point.h"
#include "framework/app/termination.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include <QCoreApplication>
#include <QSet>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvexception.h"
#include "importers/core/family/cliente_auditado.h"
#include "controls/simple/run_log.h"
#include "platform/core/exception_message.h"
#include "registry/core/importer_systems.h"
#include <QPlainTextEdit>

namespace tarvix {

namespace {

// Null while no monitor is installed. The pointer is not owned, so it must be cleared before the
// monitor it points to is destroyed.
TImportacaoMonitor *gMonitor = nullptr;

// The map is a local static, built on the first call, so a registration made during static
// initialisation of another source file already finds it constructed.
std::map<QString, TImportadorFactory> &Familia()
{
    static std::map<QString, TImportadorFactory> familia;
    return familia;
}

} // namespace

void SetImportacaoMonitor(TImportacaoMonitor *monitor) { gMonitor = monitor; }
TImportacaoMonitor *ImportacaoMonitor() { return gMonitor; }

// GravaCliente accepts further columns only from this list. CODIGO and NOME are left out because
// it adds them itself; a source that repeats them among its further columns is refused.
const QStringList &ClienteColunasImportaveis()
{
    static const QStringList columns{
        QStringLiteral("FANTASIA"),     QStringLiteral("TIPOPESSOA"),  QStringLiteral("CNPJ_CPF"),
        QStringLiteral("IE_RG"),        QStringLiteral("CCM"),         QStringLiteral("RESP"),
        QStringLiteral("ENDERECO"),     QStringLiteral("NUMERO"),      QStringLiteral("COMPLEMENTO"),
        QStringLiteral("BAIRRO"),       QStringLiteral("CIDADE"),      QStringLiteral("UF"),
        QStringLiteral("CEP"),          QStringLiteral("TEL_DDD"),     QStringLiteral("TEL"),
        QStringLiteral("EMAIL"),        QStringLiteral("CAE"),         QStringLiteral("CI"),
        QStringLiteral("CONTMATIC_APELIDO"), QStringLiteral("RG_RESP"), QStringLiteral("FAX_DDD"),
        QStringLiteral("FAX"), QStringLiteral("PAGINA"), QStringLiteral("DESATIVACAO_DATA"),
        QStringLiteral("DESATIVACAO_PORID")};
    return columns;
}

TImportador::TImportador(QObject *owner) : TClsDataModule(owner, false)
{
    transaction_ = new TOrvIBTransaction(this);
    transaction_->SetParams(ReadCommittedParams());
    transaction_->SetDefaultDatabase(Database());
}

// An open transaction is rolled back rather than left pending. This also touches a transaction
// given to DefineBancoEscritorio, which must therefore outlive the importer.
TImportador::~TImportador()
{
    if (transaction_->InTransaction())
        transaction_->Rollback();
}

// A database given to DefineBancoEscritorio wins over the connection module's; the result is null
// when there is neither.
TOrvIBDatabase *TImportador::Database() const
{
    if (database_)
        return database_;
    return ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr;
}

// The check and the writer hold the former database or transaction, so both are dropped and
// rebuilt on next use. A given transaction replaces the current one as it stands; without one, the
// current transaction is pointed at the new database.
void TImportador::DefineBancoEscritorio(TOrvIBDatabase *database, TOrvIBTransaction *transaction)
{
    database_ = database;
    verificador_.reset();
    gravador_.reset();
    if (transaction)
        transaction_ = transaction;
    else
        transaction_->SetDefaultDatabase(Database());
}

// Without the connection module no row is written and no error is raised, so a member that runs
// without it has to override this to keep a log.
void TImportador::RegistraAcao(const QString &tela, const QString &formulario, const QString &texto, int registro)
{
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(transaction_, tela, formulario, texto, registro);
}

bool TImportador::LeImposto(const TInfoImportMov &, const TClienteMovimento &, const TImpostoCliente &,
                            TMovimentoImposto &)
{
    return false;
}

// Turns the single answer of LeImposto into a list. The item is cleared before its tax ID is set,
// so LeImposto receives a blank item that already knows its tax. An answer of false gives an empty
// list, which the caller skips without a log line.
std::vector<TMovimentoImposto> TImportador::LeImpostos(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                                       const TImpostoCliente &imposto)
{
    TMovimentoImposto movimento;
    LimpaMovimentoImposto(movimento);
    movimento.IMPOSTOID = imposto.IMPOSTOID;
    if (!LeImposto(info, cliente, imposto, movimento))
        return {};
    return {movimento};
}

// The hold point is reached only strictly between the ends: with maximo 3, positions 1 and 2 reach
// it, while 0 and 3 do not. Progress is reported before the cancel is tested, so the monitor sees
// the step at which the run stops.
void TImportador::VerificaCancelamento(int posicao, int maximo, const QString &texto)
{
    if (!gMonitor)
        return;
    gMonitor->Progresso(posicao, maximo, texto);
    // Half-way: rows written in the run's transaction, more to come.
    if (posicao > 0 && posicao < maximo)
        HoldPoint(QStringLiteral("importação"));
    // The program ending on a signal stops the run as the user's cancel does: rolled back whole.
    if (gMonitor->Cancelado() || TerminationRequested())
        throw EImportacaoCancelada();
}

// Checks and assembles the values of one client, then passes them to a writer that is reused while
// the column list stays the same. A refusal raises before the writer is called, so nothing of that
// client is written.
void TImportador::GravaCliente(const TClienteOrigem &cliente)
{
    const QString codigo = cliente.CODIGO.trimmed();
    // The length is tested after trimming: " 123 " passes as "123", while a code of nine
    // characters is refused rather than cut, since a cut code could match another client.
    if (codigo.isEmpty() || codigo.size() > 8)
        RaiseOrvError(QStringLiteral("Código de cliente inválido na origem: \"%1\" (o campo CODIGO do cliente tem de 1 a 8 "
                                     "caracteres).")
                          .arg(cliente.CODIGO));
    QStringList colunas;
    QList<QPair<QString, QString>> valores;
    colunas.reserve(cliente.Colunas.size() + 2);
    valores.reserve(cliente.Colunas.size() + 2);
    colunas << QStringLiteral("CODIGO") << QStringLiteral("NOME");
    valores.append({QStringLiteral("CODIGO"), codigo});
    // Unlike the code, a long name is shortened to its first 50 characters and accepted.
    valores.append({QStringLiteral("NOME"), cliente.NOME.left(50)});
    static const QSet<QString> importaveis(ClienteColunasImportaveis().cbegin(), ClienteColunasImportaveis().cend());
    for (const auto &[name, value] : cliente.Colunas) {
        // Since colunas grows as the loop runs, a column given twice by the source is refused at
        // its second appearance.
        if (!importaveis.contains(name) || colunas.contains(name))
            RaiseOrvError(QStringLiteral("Coluna de cliente não importável: %1.").arg(name));
        colunas << name;
        valores.append({name, value});
    }
    // The comparison includes order: CODIGO, NOME, UF, CEP followed by CODIGO, NOME, CEP, UF
    // builds a new writer. Sources that give their columns in a fixed order keep one writer for
    // the whole run.
    if (!gravador_ || gravadorColunas_ != colunas) {
        gravador_ = std::make_unique<TClienteAuditado>(Database(), transaction_, colunas, FormularioCliente());
        gravadorColunas_ = colunas;
        gravador_->VazioComoNulo = false;
        // Goes through the virtual RegistraAcao, so a member's own log is used. Capturing this is
        // sound because the importer owns the writer.
        gravador_->RegistraAcao = [this](const QString &tela, const QString &formulario, const QString &texto,
                                         int registro) { RegistraAcao(tela, formulario, texto, registro); };
    }
    gravador_->Grava(valores);
    Importou = true;
}

// A transaction that is already open is joined, so a rollback here also undoes what was done in it
// before the run.
void TImportador::ExecutaImportacaoClientes(const std::function<void()> &corpo)
{
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    try {
        corpo();
        // The writer works on this transaction, so it is released before the transaction ends,
        // here and in the failure path. A commit that raises also lands in the handler below.
        gravador_.reset();
        transaction_->Commit();
    } catch (...) {
        gravador_.reset();
        // nothing of a failed or cancelled run stays in CLIENTE
        if (transaction_->InTransaction())
            transaction_->Rollback();
        // GravaCliente sets this at the first client written, so it must be taken back once those
        // rows are gone.
        Importou = false;
        if (gMonitor)
            gMonitor->ClientesDescartados();
        throw;
    }
}

// The source is read to the end before the first write, so a read failure leaves CLIENTE
// untouched. Position i is both the progress step and the index passed to OrigemDoCliente, which
// therefore relies on the order of LeClientes.
void TImportador::ImportaClientes()
{
    ExecutaImportacaoClientes([this] {
        const std::vector<TClienteOrigem> clientes = LeClientes();
        const int total = int(clientes.size());
        for (int i = 0; i < total; ++i) {
            // Kept outside the inner try so that a cancel is not rewritten as an error of the
            // client about to be written.
            VerificaCancelamento(i, total, clientes[size_t(i)].CODIGO);
            try {
                GravaCliente(clientes[size_t(i)]);
            } catch (const Exception &e) {
                // the message says which row of which file to mend
                const QString origem = OrigemDoCliente(i);
                if (origem.isEmpty())
                    throw;
                RaiseOrvError(origem + QStringLiteral(": ") + e.Message());
            }
        }
        // Last point at which a cancel can still undo the run; the commit follows.
        VerificaCancelamento(total, total, QString());
    });
}

// Builds the client list from one select with varying conditions. The ler lambda runs the
// statement as currently set and appends its rows, so text and parameters must be in place before
// each call.
std::vector<TClienteMovimento> TImportador::ClientesDoMovimento(const TInfoImportMov &info)
{
    TCmIBSQL sql;
    sql.SetDatabase(Database());
    sql.SetTransaction(transaction_);
    const QString select = QStringLiteral(
        "select ID, CODIGO, NOME, CNPJ_CPF, UF, CIDADE, CI, UTILIZA_QUOTA, CODIGO_GRUPO_CAE, CODIGO_GRUPO_ISS, "
        "CONSOLIDAR_MAT_FIL, INSTITUICAO_FINANCEIRA from CLIENTE");
    std::vector<TClienteMovimento> clientes;
    std::unordered_set<qint32> lidos; // each client once, where it first came
    const auto ler = [&] {
        for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
            TClienteMovimento c;
            c.ID = sql.FieldByName(QStringLiteral("ID")).AsInteger();
            // insert reports false for an ID already taken. Two chosen clients of the same root
            // would otherwise bring the same branches twice, and their taxes would be read twice.
            if (!lidos.insert(c.ID).second)
                continue;
            c.CODIGO = sql.FieldByName(QStringLiteral("CODIGO")).AsString().trimmed();
            c.NOME = sql.FieldByName(QStringLiteral("NOME")).AsString().trimmed();
            c.CNPJ_CPF = sql.FieldByName(QStringLiteral("CNPJ_CPF")).AsString().trimmed();
            c.UF = sql.FieldByName(QStringLiteral("UF")).AsString().trimmed();
            c.CIDADE = sql.FieldByName(QStringLiteral("CIDADE")).AsString().trimmed();
            c.CI = sql.FieldByName(QStringLiteral("CI")).AsString().trimmed();
            c.UtilizaQuota = sql.FieldByName(QStringLiteral("UTILIZA_QUOTA")).AsString().trimmed() == QLatin1String("1");
            c.CODIGO_GRUPO_CAE = sql.FieldByName(QStringLiteral("CODIGO_GRUPO_CAE")).AsInteger();
            c.CODIGO_GRUPO_ISS = sql.FieldByName(QStringLiteral("CODIGO_GRUPO_ISS")).AsInteger();
            c.ConsolidarMatFil = sql.FieldByName(QStringLiteral("CONSOLIDAR_MAT_FIL")).AsString() == QLatin1String("S");
            c.InstituicaoFinanceira =
                sql.FieldByName(QStringLiteral("INSTITUICAO_FINANCEIRA")).AsString() == QLatin1String("S");
            clientes.push_back(c);
        }
        sql.Close();
    };
    // A full run already contains every branch as a client of its own, so the search by CNPJ root
    // is needed only for a single client.
    if (!info.Individual) {
        sql.SetSQL(select + QStringLiteral(" order by CODIGO"));
        ler();
        return clientes;
    }
    sql.SetSQL(select + QStringLiteral(" where CODIGO = :CODIGO"));
    sql.ParamByName(QStringLiteral("CODIGO")).SetAsString(info.Codigo);
    ler();
    // a head office that consolidates brings the other clients of its CNPJ root (its branches);
    // without a root of 8 characters there is nothing to bring
    const std::vector<TClienteMovimento> escolhidos = clientes;
    // The loop walks a copy because ler appends to clientes, which can move its elements. It also
    // keeps the branches just added from being expanded in their turn.
    for (const TClienteMovimento &matriz : escolhidos) {
        if (!matriz.ConsolidarMatFil || matriz.CNPJ_CPF.size() < 8)
            continue;
        // For a CNPJ of 12345678000199 this finds the others that start with 12345678. The head
        // office is left out by its full number.
        sql.SetSQL(select + QStringLiteral(" where CNPJ_CPF starting with :RAIZ and CNPJ_CPF <> :CNPJ order by CODIGO"));
        sql.ParamByName(QStringLiteral("RAIZ")).SetAsString(matriz.CNPJ_CPF.left(8));
        sql.ParamByName(QStringLiteral("CNPJ")).SetAsString(matriz.CNPJ_CPF);
        ler();
    }
    return clientes;
}

// Reads one client's taxes with a query of its own. Rows follow CI.ID, the order in which the run
// later logs and stores them.
std::vector<TImpostoCliente> ImpostosDoMes(TOrvIBTransaction *transaction, qint32 clienteId, int mes)
{
    // A column name cannot be a bound parameter, so the month goes into the statement text: 3
    // gives I.MES3. The range must be checked before that text is built.
    if (mes < 1 || mes > 12)
        RaiseOrvError(QStringLiteral("Mês de referência inválido: %1.").arg(mes));
    TCmIBSQL sql;
    sql.SetDatabase(transaction->DefaultDatabase());
    sql.SetTransaction(transaction);
    // the month's column is one of MES1..MES12, checked above
    sql.SetSQL(QStringLiteral("select I.ID, I.TITULO, I.CODIGO_RECEITA, CI.COD_REC_NOVO from CLIENTE_IMPOSTO CI "
                              "join IMPOSTO I on I.ID = CI.IMPOSTOID "
                              "where CI.CLIENTEID = :CLIENTEID and I.MES%1 = '1' order by CI.ID")
                   .arg(mes));
    sql.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
    std::vector<TImpostoCliente> impostos;
    for (sql.ExecQuery(); !sql.Eof(); sql.Next())
        impostos.push_back({sql.FieldByName(QStringLiteral("ID")).AsInteger(),
                            sql.FieldByName(QStringLiteral("TITULO")).AsString().trimmed(),
                            sql.FieldByName(QStringLiteral("CODIGO_RECEITA")).AsString().trimmed(),
                            sql.FieldByName(QStringLiteral("COD_REC_NOVO")).AsString().trimmed()});
    return impostos;
}

// The cache is kept for one month and rebuilt when another is asked for. ImportaImpostosCliente
// walks the returned reference, so the cache must not be dropped or changed to another month
// inside that loop.
const std::vector<TImpostoCliente> &TImportador::ImpostosDoMesExecucao(qint32 clienteId, int mes)
{
    if (!impostosRun_ || impostosRun_->Mes() != mes)
        impostosRun_ = std::make_unique<TImpostosDoMesRun>(transaction_, mes);
    return impostosRun_->DoCliente(clienteId);
}

// The check is created at the first item and keeps the transaction it was given, so it must not
// survive a change of transaction.
void TImportador::VerificaAutorizacaoExecucao(qint32 clienteId, int mes, int ano, const TMovimentoImposto &item)
{
    if (!verificador_)
        verificador_ = std::make_unique<TVerificaAutorizacao>(transaction_);
    verificador_->Verifica(clienteId, mes, ano, item);
}

// Without this a second run on the same importer would answer from the rows read by the first.
void TImportador::EncerraLeiturasExecucao()
{
    impostosRun_.reset();
    verificador_.reset();
}

// Builds a check for a single item and discards it, which suits a lone call; a run uses
// VerificaAutorizacaoExecucao to keep its statements and rows.
void VerificaImpostoAutorizado(TOrvIBTransaction *transaction, qint32 clienteId, int mes, int ano,
                               const TMovimentoImposto &item)
{
    TVerificaAutorizacao(transaction).Verifica(clienteId, mes, ano, item);
}

// Each tax has its own try block, so an error costs that tax alone. Only a cancel leaves the loop
// early, unless reading the month's tax list itself fails, which goes to the caller.
void TImportador::ImportaImpostosCliente(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                         TMovimentoImpostosClientes &item, TRunLog &log)
{
    const QString blanks(8, QLatin1Char(' '));
    for (const TImpostoCliente &imposto : ImpostosDoMesExecucao(cliente.ID, info.Mes)) {
        try {
            // Cleared for each tax because LeImpostos may set it; a label left from the previous
            // tax would otherwise name this one.
            rotuloOk_.clear();
            const std::vector<TMovimentoImposto> movimentos = LeImpostos(info, cliente, imposto);
            if (movimentos.empty())
                continue;
            // Check and add alternate: if the second of three items is refused, the first stays in
            // the list, the third is not looked at and the tax gets an error line instead of OK.
            for (const TMovimentoImposto &movimento : movimentos) {
                VerificaAutorizacaoExecucao(cliente.ID, info.Mes, info.Ano, movimento);
                item.AdicionaMovimento(movimento);
            }
            log.Add(blanks + (rotuloOk_.isEmpty() ? RotuloImposto(imposto) : rotuloOk_) + QStringLiteral("=>[OK]"));
        } catch (const EImportacaoCancelada &) {
            // Without this handler the next one would log the cancel as a tax error and go on.
            throw;
        } catch (const std::exception &e) {
            // a tax that cannot be read does not stop its client
            log.Add(blanks + QStringLiteral("[ERRO]") + RotuloImposto(imposto) + QStringLiteral("=>") +
                           ExceptionMessage(e));
        }
    }
    // The rows the check read for the client serve its save.
    if (verificador_ && !item.Movimentos.empty())
        item.LinhasLidas = verificador_->LinhasLidas(cliente.ID, info.Mes, info.Ano);
}

// Collects everything in lista first and saves once at the end, so a cancel during reading leaves
// no imported tax to undo. Errors end here as a log line and do not reach the caller.
void TImportador::ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *memLog)
{
    TRunLog log(memLog);
    log.Clear();
    log.Add(QStringLiteral("ANO[%1] MES[%2]").arg(info.Ano).arg(info.Mes));
    try {
        if (!transaction_->InTransaction())
            transaction_->StartTransaction();
        // Inside the try block, so a source that fails to open is logged and rolled back like
        // other failures of the run.
        AbreOrigemMovimento();
        const std::vector<TClienteMovimento> clientes = ClientesDoMovimento(info);
        // (a month out of range stays each client's error: the read of the month's taxes raises)
        EncerraLeiturasExecucao();
        TClientes lista;
        lista.Transacao = transaction_;
        // Looks up the monitor at each call instead of capturing it, so one removed in the
        // meantime is not used.
        lista.AoGravarCliente = [] {
            if (gMonitor)
                gMonitor->EmAndamento();
        };
        const int total = int(clientes.size());
        for (int i = 0; i < total; ++i) {
            const TClienteMovimento &cliente = clientes[size_t(i)];
            VerificaCancelamento(i, total, cliente.CODIGO);
            log.Add(QStringLiteral("Importando empresa ") + cliente.CODIGO + QStringLiteral("..."));
            auto item = std::make_unique<TMovimentoImpostosClientes>();
            item->Ano = info.Ano;
            item->Mes = info.Mes;
            item->Codigo = cliente.CODIGO;
            item->ClienteID = cliente.ID;
            item->ConsolidarMatFil = cliente.ConsolidarMatFil;
            item->RaizCNPJ = cliente.CNPJ_CPF.left(8);
            item->Transacao = transaction_;
            // A copy for each client, so that one client's state, city and institution flag do not
            // carry over to the next.
            TInfoImportMov clientInfo = info;
            clientInfo.InstituicaoFinanceira = cliente.InstituicaoFinanceira;
            clientInfo.UF = cliente.UF;         // the due-date rules move dates by the client's holidays
            clientInfo.Cidade = cliente.CIDADE;
            // Taken before release(), which leaves item empty. The list already holds the entry
            // while its taxes are read, so a client that fails half-way keeps the items added so
            // far.
            TMovimentoImpostosClientes &itens = *item;
            lista.Adiciona(item.release());
            try {
                ImportaImpostosCliente(clientInfo, cliente, itens, log);
            } catch (const EImportacaoCancelada &) {
                // A cancel must end the whole run; the handler below would treat it as a failure
                // of this client only.
                throw;
            } catch (const std::exception &e) {
                // a client that cannot be read keeps what it stored and the run goes on
                log.Add(QString(10, QLatin1Char(' ')) + ExceptionMessage(e));
            }
        }
        // Last cancel check before saving. The caches and the source are then released, since the
        // save works from lista alone.
        VerificaCancelamento(total, total, QString());
        EncerraLeiturasExecucao();
        FechaOrigemMovimento();
        // Written before the save so that the history row belongs to the same transaction and
        // shares its outcome.
        RegistraAcao(QStringLiteral("Importar Movimento"), QStringLiteral("frmImportarMovimento"),
                     QStringLiteral("Importa Movimentos Empresa: %1 | Ref.: %2/%3").arg(info.Codigo).arg(info.Mes).arg(info.Ano),
                     0);
        // The save reports failure by its return value and its reason through the callback.
        // Raising it as an exception brings it to the same rollback and log line as the other
        // failures.
        QString falha;
        if (!SalvaImpostosImportados(lista, [&falha](const QString &text) { falha = text; }))
            RaiseOrvError(falha.isEmpty() ? QStringLiteral("os impostos não foram gravados.") : falha);
    } catch (const std::exception &e) {
        // A failed save arrives here after the source was already closed, and a failed opening
        // before it was ever open, so FechaOrigemMovimento must tolerate both.
        EncerraLeiturasExecucao();
        FechaOrigemMovimento();
        if (transaction_->InTransaction())
            transaction_->Rollback();
        log.Add(QStringLiteral("     Problema na Importação=>") + ExceptionMessage(e));
    }
}

// Registering a name again replaces its factory. With importaMovimento false, the movement
// registration of that name is removed too, so the two registries do not disagree after a change.
void RegisterImportador(const QString &className, const TImportadorFactory &factory, bool importaMovimento)
{
    Familia()[className] = factory;
    if (importaMovimento)
        RegisterMovementImporter(className, [factory](QObject *owner) {
            return std::unique_ptr<TMovementImporter>(factory(owner));
        });
    else
        UnregisterMovementImporter(className);
}

void UnregisterImportador(const QString &className)
{
    Familia().erase(className);
    UnregisterMovementImporter(className);
}

// Returns null for an unknown name. The importer comes as a bare pointer, made by the factory with
// the given owner.
TImportador *CreateImportador(const QString &className, QObject *owner)
{
    const auto it = Familia().find(className);
    return it == Familia().end() ? nullptr : it->second(owner);
}

bool IsImportadorRegistered(const QString &className) { return Familia().count(className) > 0; }

// The system table is asked first, and codes "2" and "9" are decided here only when it has no
// client importer for them. Any other code without such an entry returns kind None with both names
// empty.
TClientImportChoice ChooseClientImporter(const QString &dirSistema, int dirTipoAsplan, int alterdataBanco)
{
    const QString code = dirSistema.isEmpty() ? QStringLiteral("1") : dirSistema;
    TClientImportChoice choice;
    if (const TImporterSystem *system = ImporterSystemByCode(code); system && system->Clients) {
        choice.kind = TClientImportChoice::Module;
        choice.Importer = QLatin1String(system->Importer);
        choice.SourceName = QString::fromUtf8(system->SourceName);
        return choice;
    }
    if (code == QLatin1String("2")) {
        choice.SourceName = QStringLiteral("Asplan");
        // Only type 2 selects the library; 0, 1 or 7 all lead to the module.
        if (dirTipoAsplan == 2) {
            choice.kind = TClientImportChoice::Library;
            choice.Importer = QStringLiteral("libImpordex.so");
        } else {
            choice.kind = TClientImportChoice::Module;
            choice.Importer = QStringLiteral("TdmImportacaoAsplan");
        }
    } else if (code == QLatin1String("9")) {
        choice.SourceName = QStringLiteral("Alterdata");
        // Values 0 and 2 share the module and 1 takes the library. With 5 the kind stays None, yet
        // SourceName is already set, so callers must test kind and not the name.
        if (alterdataBanco == 0 || alterdataBanco == 2) {
            choice.kind = TClientImportChoice::Module;
            choice.Importer = QStringLiteral("TdmImportacaoAlterdata");
        } else if (alterdataBanco == 1) {
            choice.kind = TClientImportChoice::Library;
            choice.Importer = QStringLiteral("libVendrel.so");
        }
    }
    return choice;
}

} // namespace tarvix
