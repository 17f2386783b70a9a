/*
 * Runs one month's download, from the check of the last sync to the commit. Sincronizar opens a
 * connection and a transaction; BuscarApontamentos leaves early when the run is not forced and the
 * month was synced within 20 minutes. Otherwise BaixarApontamentos posts the clients to the
 * portal, expands and parses the reply and has TXMLClientes store it in that same transaction. An
 * error on the way is wrapped in ESincronizacao, with a sentence for the user and a cause for the
 * log. Parcial reads what the run left in the fields, so it is called after Sincronizar.
 */
#include "payroll/download/sincronizar_apontamento.h"

#include <memory>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_unit_log.h"
#include "framework/log/orv_log.h"
#include "framework/system/worker_threads.h"
#include "platform/core/exceptions.h"
#include "payroll/download/xml_clientes.h"
#include "registry/attachments/gzip_compressor.h"
#include "registry/core/dm_tarvix.h"
#include "framework/http/http_client.h"

namespace tarvix {

namespace {

// The message and, when there is one, the technical detail.
QString causeOf(const std::exception &error)
{
    // Message "A" with detail "B" gives "A (B)"; an exception without a detail gives its what().
    const auto *own = dynamic_cast<const Exception *>(&error);
    if (own && !own->Detail().isEmpty())
        return own->Message() + QStringLiteral(" (") + own->Detail() + QLatin1Char(')');
    return QString::fromUtf8(error.what());
}

// What the user is told of a failure: the reason of a failed step, the message of the program's
// own errors (Portuguese); never a library's English text, which goes to the log only.
QString reasonOf(const std::exception &error)
{
    // ESincronizacao is tested before its base Exception: its Message() only names the failed
    // step, while Reason() holds the sentence for the user.
    if (const auto *failure = dynamic_cast<const ESincronizacao *>(&error))
        return failure->Reason();
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QStringLiteral("Erro inesperado ao gravar os apontamentos.");
}

// Why a reply of the portal was not taken. A reply cut before its end carries the status of
// its head (200) but is no answer.
QString replyFailure(const THttpResult &reply)
{
    // The order decides the sentence: a timeout is told as such whatever status came with it, then
    // come status 0 and the error codes, and what remains, such as a 200 cut short, is an
    // incomplete reply.
    if (reply.TimedOut)
        return QStringLiteral("O portal não respondeu a tempo. Tente novamente mais tarde.");
    if (reply.Status == 0)
        return QStringLiteral("Não foi possível conectar ao portal. Verifique a conexão com a internet e o "
                              "endereço do portal nas opções.");
    if (reply.Status >= 400)
        return QStringLiteral("O portal respondeu com erro (HTTP %1) ao pedido dos apontamentos.").arg(reply.Status);
    return QStringLiteral("A resposta do portal chegou incompleta: a conexão foi encerrada antes do fim.");
}

const TOrvUnitLog syncLog(QStringLiteral("sincronizar_apontamento"));

// The transaction must already have its default database, since the statement takes its connection
// from there.
std::unique_ptr<TCmIBSQL> syncStatement(TOrvIBTransaction *transaction, const QString &sql)
{
    auto st = std::make_unique<TCmIBSQL>();
    st->SetDatabase(transaction->DefaultDatabase());
    st->SetTransaction(transaction);
    st->SetSQL(sql);
    return st;
}

// The worker's connection, given back (rolled back) however the run ends.
class ThreadConnection {
public:
    ThreadConnection() : database_(ClsDBDataModule->NewConnection()) {}
    ~ThreadConnection()
    {
        // An exception leaving a destructor would end the program, so a failure to give the
        // connection back is dropped.
        try {
            ClsDBDataModule->FreeConnection(database_, false);
        } catch (...) {
            // What the run committed is kept; the rest goes with the rollback.
        }
    }
    ThreadConnection(const ThreadConnection &) = delete;
    ThreadConnection &operator=(const ThreadConnection &) = delete;
    TOrvIBDatabase *Database() const { return database_; }

private:
    TOrvIBDatabase *database_;
};

} // namespace

// Adds whole days and the signed difference of the times, so midnight needs no special case: from
// 23:50 to 00:15 the next day is 86,400,000 - 84,900,000 = 1,500,000 ms, or 25.0 minutes.
double MinutosDesdeSincronizacao(const QDate &ultimaData, const QTime &ultimaHora, const QDate &agoraData,
                                 const QTime &agoraHora)
{
    const qint64 dias = ultimaData.daysTo(agoraData);
    const qint64 ms = dias * 86400000LL + ultimaHora.msecsTo(agoraHora);
    return double(ms) / 60000.0;
}

// Exactly 20.0 minutes is not yet due; 20.5 is. A negative value is due as well, or the month
// would stay blocked until the clock caught up.
bool SincronizacaoDevida(std::optional<double> minutos)
{
    return !minutos || *minutos > 20.0 || *minutos < 0.0;
}

// The month takes two digits, so no two months share a number: December 2024 gives 3000000 +
// 202400 + 12 = 3202412.
int TipoSincApontamento(const QDate &competencia)
{
    return 3000000 + competencia.year() * 100 + competencia.month();
}

// Any day is taken to the first of its month, 17 March to 1 March, because the queries and the
// check of the reply compare COMPETENCIA as a whole date.
TdmSincronizarApontamento::TdmSincronizarApontamento(const TOption &option, const QDate &competencia, bool forcar)
    : option_(option), competencia_(QDate(competencia.year(), competencia.month(), 1)), forcar_(forcar)
{
}

void TdmSincronizarApontamento::Sincronizar()
{
    baixou_ = false;
    erroLeitura_.clear();
    recusados_ = 0;
    recusadosTextos_.clear();
    try {
        // The connection is declared first so that it is destroyed last: the transaction on it
        // must be gone before it is given back.
        ThreadConnection connection;
        TOrvIBTransaction transaction;
        transaction.SetDefaultDatabase(connection.Database());
        transaction.SetParams(ReadCommittedParams());
        transaction.SetDefaultAction(TARollback);
        transaction.StartTransaction();
        BuscarApontamentos(connection.Database(), &transaction);
        transaction.Commit();
    } catch (const std::exception &e) {
        // An error of the download arrives here already wrapped, so the cause nests: the step, in
        // brackets the sentence, and in further brackets the HTTP status. reasonOf still finds the
        // inner Reason(), so the user gets the specific sentence.
        const QString cause = causeOf(e);
        syncLog.Write(kLogError, QStringLiteral("Sincronizar"),
                      QStringLiteral("Competência %1: %2").arg(competencia_.toString(QStringLiteral("MM/yyyy")), cause));
        throw ESincronizacao(QStringLiteral("Erro na sincronização."), reasonOf(e), cause);
    }
}

namespace {

// The first few lines, each without its final stop, and how many more the log holds.
QString primeirosNomeados(const QStringList &linhas)
{
    // Five lines give the first three parted by "; ", then "; e mais 2 no log do programa" and one
    // final stop. Each line loses its own stop so that none stands in the middle. The callers pass
    // no empty list, which would give a lone stop.
    constexpr qsizetype kMostNamed = 3;
    QStringList nomeados;
    for (const QString &item : linhas.mid(0, kMostNamed)) {
        QString t = item.trimmed();
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        nomeados << t;
    }
    QString texto = nomeados.join(QStringLiteral("; "));
    if (linhas.size() > kMostNamed)
        texto += QStringLiteral("; e mais %1 no log do programa").arg(linhas.size() - kMostNamed);
    return texto + QLatin1Char('.');
}

} // namespace

QString TdmSincronizarApontamento::Parcial() const
{
    QStringList partes;
    if (!erroLeitura_.isEmpty())
        partes << QStringLiteral("a resposta do portal foi lida só até um erro (%1)").arg(erroLeitura_);
    if (recusados_ == 1)
        partes << QStringLiteral("1 item da resposta foi recusado");
    else if (recusados_ > 1)
        partes << QStringLiteral("%1 itens da resposta foram recusados").arg(recusados_);
    QString texto;
    if (!partes.isEmpty()) {
        texto = QStringLiteral("Download parcial: ") + partes.join(QStringLiteral("; ")) + QLatin1Char('.');
        // The refused items themselves, where the user reads that there were some.
        if (!recusadosTextos_.isEmpty())
            texto += QStringLiteral(" Recusados: ") + primeirosNomeados(recusadosTextos_);
    }
    // Changed texts alone do not make a download partial, so they then follow "Download
    // concluído."; otherwise they are added to the partial message.
    if (!alteradosTextos_.isEmpty())
        texto += (texto.isEmpty() ? QStringLiteral("Download concluído.") : QString()) +
                 QStringLiteral(" Gravados sem os caracteres da resposta que não se digitam: ") +
                 primeirosNomeados(alteradosTextos_);
    return texto;
}

bool TdmSincronizarApontamento::SincronizacaoVencida(TOrvIBDatabase *connection)
{
    try {
        TOrvIBTransaction leitura;
        leitura.SetDefaultDatabase(connection);
        leitura.SetParams(ReadCommittedParams());
        leitura.SetDefaultAction(TARollback);
        leitura.StartTransaction();
        // RDB$DATABASE has exactly one row, so the left join answers with the server's date and
        // time even when the month has no SINC row; LAST_SINC_DATE is then null and minutos stays
        // empty, which counts as due.
        auto st = syncStatement(&leitura, QStringLiteral(
            "select S.LAST_SINC_DATE, S.LAST_SINC_TIME, current_date as DATA_AGORA, current_time as TEMPO_AGORA "
            "from RDB$DATABASE left join SINC S on S.TYPE_SINC = :TYPE_SINC"));
        st->ParamByName(QStringLiteral("TYPE_SINC")).SetAsInteger(TipoSincApontamento(competencia_));
        st->ExecQuery();
        std::optional<double> minutos;
        if (!st->FieldByName(QStringLiteral("LAST_SINC_DATE")).IsNull()) {
            minutos = MinutosDesdeSincronizacao(
                st->FieldByName(QStringLiteral("LAST_SINC_DATE")).AsDate(),
                st->FieldByName(QStringLiteral("LAST_SINC_TIME")).AsDateTime().time(),
                st->FieldByName(QStringLiteral("DATA_AGORA")).AsDate(),
                st->FieldByName(QStringLiteral("TEMPO_AGORA")).AsDateTime().time());
        }
        st->Close();
        leitura.Commit();
        return SincronizacaoDevida(minutos);
    } catch (const std::exception &e) {
        syncLog.Write(kLogWarning, QStringLiteral("SincronizacaoVencida"), causeOf(e));
        // Answering no would end the run without a download and without an error.
        return true;
    }
}

void TdmSincronizarApontamento::BuscarApontamentos(TOrvIBDatabase *connection, TOrvIBTransaction *transaction)
{
    // A forced run does not even read the last sync. Leaving here is no failure: Sincronizar
    // commits and baixou_ stays false.
    if (!forcar_ && !SincronizacaoVencida(connection))
        return;
    const QString portal = option_.Exportacao.CHAVE_EXP.trimmed();
    if (portal.isEmpty())
        throw Exception(QStringLiteral("O endereço do portal não está informado nas opções (Ferramentas/Opções)."));
    GravarSinc(transaction);
    BaixarApontamentos(portal + QStringLiteral("/tvx_export_apontamento.php"), transaction);
}

// Deletes and inserts instead of updating, so it works with or without an earlier row and can be
// called twice in one run. The stamp is the server's date and time, the clock SincronizacaoVencida
// compares it with.
void TdmSincronizarApontamento::GravarSinc(TOrvIBTransaction *transaction)
{
    auto del = syncStatement(transaction, QStringLiteral("delete from SINC where TYPE_SINC = :TYPE_SINC"));
    del->ParamByName(QStringLiteral("TYPE_SINC")).SetAsInteger(TipoSincApontamento(competencia_));
    del->ExecQuery();
    auto ins = syncStatement(transaction, QStringLiteral(
        "insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) values ( :TYPE_SINC, "
        "(select current_date from RDB$DATABASE), (select current_time from RDB$DATABASE) )"));
    ins->ParamByName(QStringLiteral("TYPE_SINC")).SetAsInteger(TipoSincApontamento(competencia_));
    ins->ExecQuery();
}

void TdmSincronizarApontamento::BaixarApontamentos(const QString &url, TOrvIBTransaction *transaction)
{
    try {
        // Picks the clients that use the apontamento and began it by this month, unless the month
        // is already confirmed. The left join leaves DOWN_CONFIRMADO null for a client without a
        // row, which counts as unconfirmed; a confirmed row with ENVIO_POR_ID 0 is asked for
        // again.
        auto clientes = syncStatement(transaction, QStringLiteral(
            "select C.ID, MFC.DOWN_CONFIRMADO from CLIENTE C  left join MOV_FOL_CLIENTE MFC on ( MFC.CLIENTEID = C.ID "
            "and MFC.COMPETENCIA = :COMPETENCIA)  where  C.APONTAMENTO_UTILIZA = 'S' and  C.APONTAMENTO_INICIO <= "
            ":COMPETENCIA and ( ( MFC.DOWN_CONFIRMADO is NULL or MFC.DOWN_CONFIRMADO <> 'S' ) or ( MFC.ENVIO_POR_ID "
            "is not NULL and MFC.ENVIO_POR_ID = 0 ) ) order by C.ID"));
        clientes->ParamByName(QStringLiteral("COMPETENCIA")).SetAsDate(competencia_);
        QList<QPair<QString, QString>> fields;
        // What the reply may bring back: no other client and no other month.
        TPedidoApontamento pedido{competencia_, {}};
        int count = 0;
        // Each client goes both into the form and into pedido, by which Gravar later refuses what
        // was not asked for. Clients 7 and 12 in March 2024 give cliente_id[]=7, cliente_id[]=12,
        // clientes=2, mes=3, ano=2024. With no client the request still goes out, with clientes=0.
        for (clientes->ExecQuery(); !clientes->Eof(); clientes->Next()) {
            const int id = clientes->FieldByName(QStringLiteral("ID")).AsInteger();
            fields.append({QStringLiteral("cliente_id[]"), QString::number(id)});
            pedido.Clientes.insert(id);
            ++count;
        }
        clientes->Close();
        fields.append({QStringLiteral("clientes"), QString::number(count)});
        fields.append({QStringLiteral("mes"), QString::number(competencia_.month())});
        fields.append({QStringLiteral("ano"), QString::number(competencia_.year())});

        THttpRequestOptions http;
        if (!dmTarvix)
            throw Exception(QStringLiteral("O módulo de dados principal não está disponível."));
        dmTarvix->ConfigureHttpClient(option_, http);
        // Set after ConfigureHttpClient so that this limit stands whatever that call fills in.
        http.MaxReplyBytes = kMaxXml;
        const THttpResult reply = HttpPostForm(url, fields, http);
        // Asked before the reply is judged, so that a request broken off because the program ends
        // is not told as a failure of the portal.
        if (WorkerStopRequested())
            throw Exception(WorkerStoppedText());
        // Tested before Ok because replyFailure has no sentence for an oversized reply and would
        // give another reason.
        if (reply.TooLarge)
            throw Exception(reply.Error);
        if (!reply.Ok)
            throw Exception(replyFailure(reply), QStringLiteral("HTTP %1: %2").arg(reply.Status).arg(reply.Error));
        const QByteArray xml = TGzipCompressor::Decompress(reply.Body, kMaxXml);

        TXMLClientes documento;
        // A reading error does not end the run: the clients read whole before it are still stored,
        // and erroLeitura_ makes Parcial tell the user.
        if (!documento.CarregarXML(xml)) {
            erroLeitura_ = documento.ErroLeitura();
            syncLog.Write(kLogWarning, QStringLiteral("ImportarXML"),
                          QStringLiteral("Resposta do portal lida em parte (%1 clientes): %2")
                              .arg(documento.Count())
                              .arg(erroLeitura_));
        }
        if (WorkerStopRequested())
            throw Exception(WorkerStoppedText());
        // Refusals come back as texts, not as exceptions, so one refused item does not undo the
        // others.
        const TResultadoGravacao gravado = documento.Gravar(transaction, pedido);
        for (const QString &recusado : gravado.Recusados)
            syncLog.Write(kLogWarning, QStringLiteral("ImportarXML"), recusado);
        for (const QString &alterado : gravado.Alterados)
            syncLog.Write(kLogWarning, QStringLiteral("ImportarXML"), alterado);
        recusados_ = gravado.Recusados.size();
        recusadosTextos_ = gravado.Recusados;
        alteradosTextos_ = gravado.Alterados;
        // Replaces the stamp written before the request, so the 20 minutes count from the end of
        // the storing and not from the start of a slow download.
        GravarSinc(transaction);
        baixou_ = true;
    } catch (const std::exception &e) {
        throw ESincronizacao(QStringLiteral("Download and Atualização Banco de Dados."), reasonOf(e), causeOf(e));
    }
}

} // namespace tarvix
