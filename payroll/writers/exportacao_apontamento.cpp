/*
 * Runs an export client by client: it opens a connection and transaction, reads the list of
 * clients, then for each one loads its places and event rows and hands over to the overridden
 * ExportarCliente. That override reads the current client through the protected accessors, which
 * hold one client at a time, and saves through GravarArquivo or GravarDados. Those two pick a free
 * file name and record each path written. The connection outlives a run and is given back by the
 * destructor.
 */
#include "payroll/writers/exportacao_apontamento.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "platform/core/exceptions.h"
#include "platform/core/win1252.h"
#include "payroll/writers/leituras_valor.h"

namespace tarvix {

namespace {

// Returns the statement bound to the transaction but not executed: the caller fills the parameters
// first and then calls ExecQuery. The transaction must outlive it.
std::unique_ptr<TCmIBSQL> writerStatement(TOrvIBTransaction *transaction, const QString &sql)
{
    auto st = std::make_unique<TCmIBSQL>();
    st->SetDatabase(transaction->DefaultDatabase());
    st->SetTransaction(transaction);
    st->SetSQL(sql);
    return st;
}

// The client-with-places rule: only the rows of numbered places (a whole number above 0). A
// code that is not a number is kept when it is one of the client's places, instead of failing
// the whole export on a conversion error.
bool localNumerado(const QString &local, const QStringList &locais)
{
    bool ok = false;
    const qint64 number = local.trimmed().toLongLong(&ok);
    // A number is judged by its sign alone, without looking it up: "7" passes even if it is not in
    // locais, "0" does not. Other text must equal a place code exactly, blanks included.
    return ok ? number > 0 : locais.contains(local);
}

} // namespace

QString TLinhaApontamento::CodigoEvento() const
{
    return CodigoEventoDe(CODIGO, CODIGO_EXPORT);
}

// The month is reduced to its first day because the queries compare COMPETENCIA for equality:
// 17/03/2024 becomes 01/03/2024. No connection is opened until Executar.
TExportacaoApontamento::TExportacaoApontamento(int clienteId, const QDate &competencia)
    : clienteId_(clienteId), competencia_(QDate(competencia.year(), competencia.month(), 1))
{
    PastaRaiz = TOrvSystemSingleton::GetInstance()->GetProgramFolder();
}

TExportacaoApontamento::~TExportacaoApontamento()
{
    // The transaction goes before the connection it works on. The data module is tested because it
    // may already be gone, and no exception may leave a destructor.
    delete transacao_;
    if (conexao_ && ClsDBDataModule) {
        try {
            ClsDBDataModule->FreeConnection(conexao_, false);
        } catch (...) {
            // Only read: the rollback loses nothing.
        }
    }
}

// Clients are exported in list order, and files already saved stay when a later client raises. In
// that case FecharDados is not reached and the transaction stays open, which AbrirDados allows for
// on another run.
void TExportacaoApontamento::Executar()
{
    AbrirDados();
    for (int i = 0; i < int(clientes_.size()); ++i) {
        CarregarCliente(i);
        ExportarCliente();
    }
    FecharDados();
}

void TExportacaoApontamento::AbrirDados()
{
    // Connection and transaction are created on the first run and reused by later ones.
    if (!conexao_) {
        conexao_ = ClsDBDataModule->NewConnection();
        transacao_ = new TOrvIBTransaction;
        transacao_->SetDefaultDatabase(conexao_);
        transacao_->SetParams(ReadCommittedParams());
        transacao_->SetDefaultAction(TARollback);
    }
    if (!transacao_->InTransaction())
        transacao_->StartTransaction();

    // The conditions on use, start date, confirmation and existing values apply only to the run
    // over all clients; a single client is read by its ID alone. Testing DOWN_CONFIRMADO in the
    // where clause also drops clients for which the left join found no month.
    auto clientes = writerStatement(transacao_, clienteId_ < 1
        ? QStringLiteral(
              " select C.*, MFC.DOWN_CONFIRMADO from CLIENTE C   left outer join MOV_FOL_CLIENTE MFC on ( MFC.CLIENTEID "
              "= C.ID and MFC.COMPETENCIA = :COMPETENCIA)  where   C.APONTAMENTO_UTILIZA = 'S' and   "
              "C.APONTAMENTO_INICIO <= :COMPETENCIA and   MFC.DOWN_CONFIRMADO = 'S' and   (select count(distinct "
              "MF.FUNCIONARIOID) from MOV_FOL MF where MF.CLIENTEID = C.ID and MF.COMPETENCIA = :COMPETENCIA) > 0  "
              "order by C.CODIGO ")
        : QStringLiteral("select * from CLIENTE where ID = :CLIENTEID"));
    // Each query has its own parameter, so this test must stay the same as the one that chose the
    // SQL.
    if (clienteId_ < 1)
        clientes->ParamByName(QStringLiteral("COMPETENCIA")).SetAsDate(competencia_);
    else
        clientes->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId_);
    // The whole list is held in memory, so this cursor is closed before the queries of each client
    // start. Clearing it first keeps a second run from exporting clients twice.
    clientes_.clear();
    for (clientes->ExecQuery(); !clientes->Eof(); clientes->Next()) {
        TClienteApontamento c;
        c.ID = clientes->FieldByName(QStringLiteral("ID")).AsInteger();
        c.CODIGO = clientes->FieldByName(QStringLiteral("CODIGO")).AsString();
        c.NOME = clientes->FieldByName(QStringLiteral("NOME")).AsString();
        c.TIPOPESSOA = clientes->FieldByName(QStringLiteral("TIPOPESSOA")).AsInteger();
        c.CI = clientes->FieldByName(QStringLiteral("CI")).AsString();
        c.CNPJ_CPF = clientes->FieldByName(QStringLiteral("CNPJ_CPF")).AsString();
        clientes_.push_back(c);
    }
    clientes->Close();

    // Date and time come from the database server in one statement, on a table with a single row.
    // They are read once, so all clients of a run carry the same moment.
    auto agora = writerStatement(transacao_, QStringLiteral(
        "select current_date as D, current_time as T from RDB$DATABASE"));
    agora->ExecQuery();
    dataHora_ = QDateTime(agora->FieldByName(QStringLiteral("D")).AsDate(),
                          agora->FieldByName(QStringLiteral("T")).AsDateTime().time());
    agora->Close();
}

// Replaces everything held about the previous client. The places must be read before the events,
// since the row filter depends on them.
void TExportacaoApontamento::CarregarCliente(int index)
{
    cliente_ = clientes_[size_t(index)];
    locais_.clear();
    auto locais = writerStatement(transacao_, QStringLiteral("select L.CODIGO from LOCAL L where L.CLIENTEID = :ID"));
    locais->ParamByName(QStringLiteral("ID")).SetAsInteger(cliente_.ID);
    for (locais->ExecQuery(); !locais->Eof(); locais->Next())
        locais_.append(locais->FieldByName(QStringLiteral("CODIGO")).AsString());
    locais->Close();

    // The NULL test is needed because in SQL a NULL compared with <> is not true, so events
    // without an export code would be lost. It also keeps rows whose event is not found by the
    // left join. The order keeps the rows of one employee together.
    auto eventos = writerStatement(transacao_, QStringLiteral(
        "select E.CODIGO, E.CODIGO_EXPORT, E.TIPO_LANCAMENTO, E.TIPO_PARAMETRO, E.DESCRICAO, MF.LOCAL, MF.VALOR, "
        "F.MATRICULA, F.PIS_PASEP, F.NUMERO_CTPS, F.CATEGORIA_TRAB from MOV_FOL MF  left join EVENTO_FOLHA E on ( "
        "E.ID = MF.EVENTO_FOLHAID )  left join FUNCIONARIO F on ( F.ID = MF.FUNCIONARIOID )  where ( "
        "(E.CODIGO_EXPORT is NULL) or (E.CODIGO_EXPORT <> 'S') ) and MF.CLIENTEID = :ID and MF.COMPETENCIA = "
        ":COMPETENCIA order by F.ID, MF.ID"));
    eventos->ParamByName(QStringLiteral("ID")).SetAsInteger(cliente_.ID);
    eventos->ParamByName(QStringLiteral("COMPETENCIA")).SetAsDate(competencia_);
    apontamentos_.clear();
    for (eventos->ExecQuery(); !eventos->Eof(); eventos->Next()) {
        TLinhaApontamento l;
        const auto text = [&](const char *name) { return eventos->FieldByName(QLatin1String(name)).AsString(); };
        l.CODIGO = text("CODIGO");
        l.CODIGO_EXPORT = text("CODIGO_EXPORT");
        l.TIPO_LANCAMENTO = text("TIPO_LANCAMENTO");
        l.TIPO_PARAMETRO = eventos->FieldByName(QStringLiteral("TIPO_PARAMETRO")).AsInteger();
        l.DESCRICAO = text("DESCRICAO");
        l.LOCAL = text("LOCAL");
        l.VALOR = text("VALOR");
        l.MATRICULA = text("MATRICULA");
        l.PIS_PASEP = text("PIS_PASEP");
        l.NUMERO_CTPS = text("NUMERO_CTPS");
        l.CATEGORIA_TRAB = text("CATEGORIA_TRAB");
        // A client without places keeps all its rows. With places, a row whose LOCAL is "0" or
        // empty is left out.
        if (!locais_.isEmpty() && !localNumerado(l.LOCAL, locais_))
            continue;
        apontamentos_.push_back(l);
    }
    eventos->Close();
}

// Ends the transaction only; the connection stays open for another run.
void TExportacaoApontamento::FecharDados()
{
    if (transacao_ && transacao_->InTransaction())
        transacao_->Commit();
}

bool TExportacaoApontamento::LocalValido(const QString &codigo) const
{
    return codigo.trimmed() == u"0" || locais_.contains(codigo);
}

// Month and year are zero-padded: March 2024 gives ApontamentosFolha_032024.txt.
QString TExportacaoApontamento::NomePadrao() const
{
    return QStringLiteral("ApontamentosFolha_%1%2.txt")
        .arg(competencia_.month(), 2, 10, QLatin1Char('0'))
        .arg(competencia_.year(), 4, 10, QLatin1Char('0'));
}

QString TExportacaoApontamento::PastaPadrao(const QString &sistema) const
{
    return PastaPadrao(sistema, cliente_.CODIGO);
}

QString TExportacaoApontamento::PastaPadrao(const QString &sistema, const QString &codigo) const
{
    // Without this check an empty code would put the year folder directly under the system's
    // folder, where clients would mix.
    const QString nome = SafePathComponent(codigo.trimmed());
    if (nome.isEmpty())
        throw Exception(QStringLiteral("O cliente não tem código: o arquivo não pode ser gravado."));
    QString root = PastaRaiz;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    const QString folder = root + QStringLiteral("ApontamentoFolha/") + sistema + QLatin1Char('/') + nome +
                           QLatin1Char('/') + QString::number(competencia_.year()).rightJustified(4, QLatin1Char('0'));
    // With root "D:/folha", system "Senior", code "15" and 2024 this makes
    // D:/folha/ApontamentoFolha/Senior/15/2024 with any missing parents. An existing folder counts
    // as success. Asking for the path therefore touches the disk.
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(folder));
    return folder;
}

QString TExportacaoApontamento::NomeArquivoLivre(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The search starts after the last slash so that a dot in a folder name is not taken for the
    // extension. "folha.2024.txt" becomes "folha_v002.2024.txt"; a name without a dot gets the
    // suffix at its end.
    const qsizetype dot = path.indexOf(QLatin1Char('.'), slash + 1);
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral("_v%1").arg(n, 3, 10, QLatin1Char('0'));
        const QString candidate = dot < 0 ? path + suffix : path.left(dot) + suffix + path.mid(dot);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void TExportacaoApontamento::ExigirMovimento(const QStringList &linhas)
{
    if (linhas.isEmpty())
        RaiseOrvError(QStringLiteral("Não há movimento a ser exportado."));
}

QString TExportacaoApontamento::GravarArquivo(const QString &pasta, const QString &nome, const QStringList &linhas)
{
    // Repeated here for writers that call this method directly, before any file is touched.
    ExigirMovimento(linhas);
    QByteArray bytes;
    for (const QString &line : linhas)
        bytes += ToWin1252(line) + "\r\n";
    return GravarDados(pasta, nome, bytes);
}

QString TExportacaoApontamento::GravarDados(const QString &pasta, const QString &nome, const QByteArray &dados)
{
    // The name may carry a client or company code: it stays one file inside the folder.
    const QString path = NomeArquivoLivre(pasta + QLatin1Char('/') + SafePathComponent(nome));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed open, short
    // write or failed commit leaves nothing under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(dados) != dados.size() || !file.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path), file.errorString());
    // Recorded only after the commit. The returned path may carry a version suffix, so callers
    // should use it rather than the name they passed.
    gravados_.append(path);
    return path;
}

} // namespace tarvix
