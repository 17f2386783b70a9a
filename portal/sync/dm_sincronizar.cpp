/*
 * Brings the portal's changes into the office's database by downloading a gzip SQL script and
 * running it under a short list of allowed statements. Sincronizar opens a connection and a
 * transaction, then calls the kind's Buscar, which decides from the stamps in SINC whether to run,
 * stamps the start and passes an address to BaixarScript; that unpacks the script and gives it to
 * AtualizarBanco, which stamps the success. The reason of a failure is kept in failure_ on the
 * way, so that the windows and SINC get it even though the exceptions carry more general texts.
 * Windows are notified with 0 at the start and 1 at the end, on success and failure alike.
 */
#include "portal/sync/dm_sincronizar.h"

#include <cmath>

#include <QFile>
#include <QFileInfo>

#include "framework/app/hold_point.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/schema/cmibsqlobj.h"
#include "framework/schema/isql_script_file.h"
#include "framework/system/worker_threads.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "registry/attachments/gzip_compressor.h"
#include "portal/senders/portal_reply.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/portal_sync_seam.h"

namespace tarvix {

namespace {

const TOrvUnitLog syncLog(QStringLiteral("portal_sync"));

// Removes the run's temporary files however the run ends.
struct TSyncTempFiles {
    // Names are added before the files are written. Removing a file that was never created, or is
    // already gone, merely returns false, so the list needs no upkeep after an early removal.
    QStringList names;
    ~TSyncTempFiles()
    {
        for (const QString &name : names)
            QFile::remove(name);
    }
};

// Raises when the worker running the synchronisation was asked to stop.
void ThrowIfStopped()
{
    if (WorkerStopRequested())
        RaiseOrvError(WorkerStoppedText());
}

} // namespace

// Builds the one-line summary from the change lines and the total count, which may be larger than
// the number of lines. With count 5 and lines beginning "A.", "B.", "C." the result is "5 valores
// do portal gravados alterados: A; B; C; e mais 2 no log do programa."
QString SyncChangesText(const QStringList &lines, qsizetype count)
{
    if (count <= 0)
        return QString();
    // The window's label names a few; the log has them all.
    constexpr qsizetype kShown = 3;
    QStringList shown;
    // The line's own full stop goes, because the lines are joined with semicolons and the sentence
    // gets a single stop at its end.
    for (const QString &line : lines.mid(0, kShown))
        shown << (line.endsWith(QLatin1Char('.')) ? line.chopped(1) : line);
    QString text = (count == 1 ? QStringLiteral("1 valor do portal gravado alterado: ")
                               : QStringLiteral("%1 valores do portal gravados alterados: ").arg(count)) +
                   shown.join(QStringLiteral("; "));
    // Measured against the lines really shown, not kShown, so the remainder is right when fewer
    // than three lines were given.
    if (count > shown.size())
        text += QStringLiteral("; e mais %1 no log do programa").arg(count - shown.size());
    return text + QLatin1Char('.');
}

double SyncElapsedMinutes(const QDate &lastDate, const QTime &lastTime, const QDate &nowDate, const QTime &nowTime)
{
    if (!lastDate.isValid() || !nowDate.isValid())
        return 0;
    const QDateTime last(lastDate, lastTime.isValid() ? lastTime : QTime(0, 0), Qt::UTC);
    const QDateTime now(nowDate, nowTime.isValid() ? nowTime : QTime(0, 0), Qt::UTC);
    const double minutes = double(last.msecsTo(now)) / 60000.0;
    return std::round(minutes * 10000.0) / 10000.0;
}

// The limit is strict: exactly 20 minutes is not yet due, 20.0083 is.
bool SyncIsDue(bool hasStamp, double elapsedMinutes)
{
    // A stamp ahead of the server's clock (the clock was set back) would otherwise hold every
    // run back until the clock caught up with it.
    return !hasStamp || elapsedMinutes > 20.0 || elapsedMinutes < 0.0;
}

// ---- TdmSincronizar --------------------------------------------------------------------

TdmSincronizar::TdmSincronizar(TSyncKind kind, TSyncSettings settings) : kind_(kind), settings_(std::move(settings))
{
    // The default delivery to a window found by name; the member can be replaced, and Post ignores
    // the message when it is empty.
    PostMessage = [](const QString &window, int msg, qintptr wParam) { PostToNamedWindow(window, msg, wParam); };
}

TdmSincronizar::~TdmSincronizar() = default;

void TdmSincronizar::Post(const QString &window, int msg, qintptr wParam)
{
    if (PostMessage)
        PostMessage(window, msg, wParam);
}

QString TdmSincronizar::PortalAddress() const { return settings_.Option.Exportacao.CHAVE_EXP; }

void TdmSincronizar::Sincronizar()
{
    MarkSyncStart(kind_);
    NotifyWindows(0);
    try {
        // Raised inside the try so that a missing database takes the same way out as other
        // failures: the reason is recorded and the windows still get their end notice.
        if (!ClsDBDataModule)
            RaiseOrvError(QStringLiteral("Sem conexão com o banco de dados."));
        connection_ = ClsDBDataModule->NewConnection();
        transaction_ = std::make_unique<TOrvIBTransaction>();
        transaction_->setObjectName(QStringLiteral("OrvIBTransaction"));
        transaction_->SetDefaultDatabase(connection_);
        transaction_->SetParams(ReadCommittedParams());
        Buscar();
    } catch (const std::exception &error) {
        syncLog.Write(kLogError, QStringLiteral("Sincronizar"), ExceptionMessage(error));
        // failure_ holds the reason meant for the windows; the exception that arrives here from
        // BaixarScript has only its general text, so it serves as the fallback.
        const QString reason = failure_.isEmpty() ? ExceptionMessage(error) : failure_;
        SetSyncFailure(int(kind_), reason);
        // The rollback must come before GravarFalha: that method joins an open transaction and
        // commits it, which would make the unfinished work of the failed run permanent.
        if (transaction_ && transaction_->InTransaction()) {
            try {
                transaction_->Rollback();
            } catch (...) {
            }
        }
        GravarFalha(reason);
        // The transaction object is destroyed before the connection it works on is released; keep
        // this order on both ways out.
        transaction_.reset();
        if (connection_) {
            try {
                ClsDBDataModule->FreeConnection(connection_, false);
            } catch (...) {
            }
            connection_ = nullptr;
        }
        NotifyWindows(1);
        RaiseOrvError(QStringLiteral("Erro na sincronização."));
    }
    // A run can fail without an exception: AtualizarBanco just returns when the script lacks its
    // end marker. The reason is then recorded here while the transaction and connection still
    // exist.
    if (!failure_.isEmpty()) {
        SetSyncFailure(int(kind_), failure_);
        GravarFalha(failure_);
    }
    transaction_.reset();
    try {
        ClsDBDataModule->FreeConnection(connection_, false);
    } catch (const std::exception &error) {
        // Only logged: by now the run's outcome is settled, and a connection that cannot be
        // released does not turn it into a failure.
        syncLog.Write(kLogError, QStringLiteral("Sincronizar"), ExceptionMessage(error));
    }
    connection_ = nullptr;
    NotifyWindows(1);
}

// Reports through `started` whether this call opened the transaction, so that a caller can tell
// its own transaction from one it joined and finish it accordingly.
void TdmSincronizar::EnsureTransaction(bool *started)
{
    const bool start = !transaction_->InTransaction();
    if (start)
        transaction_->StartTransaction();
    if (started)
        *started = start;
}

// Reads the kind's stamp and the server's clock in one query, so the clocks of the workstations
// play no part. That row is restamped when a run starts, so a failed run also holds the next one
// back for 20 minutes unless it is forced. If the check itself fails, the answer is true: a
// needless run is preferred to none.
bool TdmSincronizar::SincronizacaoVencida()
{
    try {
        EnsureTransaction();
        TCmIBSQL sql;
        sql.SetDatabase(connection_);
        sql.SetTransaction(transaction_.get());
        sql.SetSQL(QStringLiteral("select S.*, (select current_date from RDB$DATABASE) as DATA_AGORA, "
                                  "(select cast(current_timestamp as time) from RDB$DATABASE) as TEMPO_AGORA from SINC S "
                                  "where S.TYPE_SINC = :TYPE_SINC"));
        sql.ParamByName(QStringLiteral("TYPE_SINC")).SetAsInteger(int(kind_));
        sql.ExecQuery();
        double elapsed = 0;
        // Having no row and having a row with a null date both mean that no run was stamped;
        // either makes the synchronisation due.
        const bool hasStamp = !sql.Eof() && !sql.FieldByName(QStringLiteral("LAST_SINC_DATE")).IsNull();
        if (hasStamp) {
            elapsed = SyncElapsedMinutes(sql.FieldByName(QStringLiteral("LAST_SINC_DATE")).AsDate(),
                                         sql.FieldByName(QStringLiteral("LAST_SINC_TIME")).AsVariant().toTime(),
                                         sql.FieldByName(QStringLiteral("DATA_AGORA")).AsDate(),
                                         sql.FieldByName(QStringLiteral("TEMPO_AGORA")).AsVariant().toTime());
        }
        sql.Close();
        // Ends the transaction so that the GravarSinc that follows opens its own and really
        // commits the stamp, instead of retaining this one.
        transaction_->Commit();
        return SyncIsDue(hasStamp, elapsed);
    } catch (const std::exception &error) {
        syncLog.Write(kLogWarning, QStringLiteral("SincronizacaoVencida"), ExceptionMessage(error));
        try {
            if (transaction_->InTransaction())
                transaction_->Rollback();
        } catch (...) {
        }
        return true;
    }
}

// Keeps two rows per kind in SINC: the kind's own row has the latest start or success, the row
// numbered by SyncSuccessType the last success. A start moves only the first, a success brings
// both to the same stamp; a first row later than the second therefore tells of a run that began
// and did not succeed.
void TdmSincronizar::GravarSinc(bool success)
{
    bool started = false;
    EnsureTransaction(&started);
    TCmIBSQL sql;
    sql.SetDatabase(connection_);
    sql.SetTransaction(transaction_.get());
    const QString kindRow = QString::number(int(kind_));
    const QString successRow = QString::number(SyncSuccessType(int(kind_)));
    if (!success) {
        // Without a success row yet, the kind's present stamp is saved as one before it is
        // overwritten. If the kind row says 10:00 and a run starts at 10:30, the success row gets
        // 10:00 and the kind row 10:30. With no kind row either, the success row is made with null
        // date and time. RDB$DATABASE has a single row, so at most one is inserted.
        sql.SetSQL(QStringLiteral("insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) select %2, "
                                  "(select first 1 LAST_SINC_DATE from SINC where TYPE_SINC = %1), "
                                  "(select first 1 LAST_SINC_TIME from SINC where TYPE_SINC = %1) from RDB$DATABASE "
                                  "where not exists (select 1 from SINC where TYPE_SINC = %2)")
                       .arg(kindRow, successRow));
        sql.ExecQuery();
    }
    // Delete and insert rather than update: it works whether or not the row exists, and the new
    // row does not take over the MOTIVO_FALHA of an earlier run.
    sql.SetSQL(QStringLiteral("delete from SINC where TYPE_SINC = :TYPE_SINC"));
    sql.ParamByName(QStringLiteral("TYPE_SINC")).SetAsInteger(int(kind_));
    sql.ExecQuery();
    // The time to the millisecond (current_time keeps whole seconds): a run that fails in the
    // second of the last success still reads as later than it.
    sql.SetSQL(QStringLiteral("insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) values ( :TYPE_SINC, "
                              "(select current_date from RDB$DATABASE), "
                              "(select cast(current_timestamp as time) from RDB$DATABASE) )"));
    sql.ParamByName(QStringLiteral("TYPE_SINC")).SetAsInteger(int(kind_));
    sql.ExecQuery();
    if (success) {
        // The success row is copied from the row just written instead of reading the clock again,
        // so the two stamps are identical to the millisecond.
        sql.SetSQL(QStringLiteral("delete from SINC where TYPE_SINC = %1").arg(successRow));
        sql.ExecQuery();
        sql.SetSQL(QStringLiteral("insert into SINC (TYPE_SINC, LAST_SINC_DATE, LAST_SINC_TIME) select %2, "
                                  "LAST_SINC_DATE, LAST_SINC_TIME from SINC where TYPE_SINC = %1")
                       .arg(kindRow, successRow));
        sql.ExecQuery();
    }
    // A transaction that was already open belongs to the caller: the stamp is committed but the
    // transaction stays open for it.
    if (started)
        transaction_->Commit();
    else
        transaction_->CommitRetaining();
    // Set only after the commit: from here on the kind's row belongs to this run, and GravarFalha
    // may write a reason to it.
    if (!success)
        startStamped_ = true;
}

// Writes the reason into the row stamped at the start of this run. Before that stamp the row still
// describes an earlier run, so nothing is written. Failures in here are logged and not raised,
// because callers use it while already dealing with a failure.
void TdmSincronizar::GravarFalha(const QString &reason)
{
    if (!startStamped_ || !connection_ || !transaction_)
        return;
    try {
        EnsureTransaction();
        TCmIBSQL sql;
        sql.SetDatabase(connection_);
        sql.SetTransaction(transaction_.get());
        sql.SetSQL(QStringLiteral("update SINC set MOTIVO_FALHA = :MOTIVO where TYPE_SINC = :TYPE_SINC"));
        sql.ParamByName(QStringLiteral("MOTIVO")).SetAsString(StorableSyncFailure(reason));
        sql.ParamByName(QStringLiteral("TYPE_SINC")).SetAsInteger(int(kind_));
        sql.ExecQuery();
        transaction_->Commit();
    } catch (const std::exception &error) {
        // The server gone as well: the windows of this program still have the reason.
        syncLog.Write(kLogWarning, QStringLiteral("GravarFalha"), ExceptionMessage(error));
        try {
            if (transaction_->InTransaction())
                transaction_->Rollback();
        } catch (...) {
        }
    }
}

// Downloads, checks, unpacks and runs one script. Each step that knows a precise reason gives it
// to Falha before raising; the outer catch logs the detail, adds a reason only where none was set,
// and raises one general text for Sincronizar.
void TdmSincronizar::BaixarScript(const QString &url)
{
    TSyncTempFiles files;
    try {
        const QString fileName = CreateTempFileName(GetTempFolder(), QStringLiteral("tvx"));
        files.names << fileName << fileName + QStringLiteral(".sql");
        THttpRequestOptions http = settings_.Http;
        // One bound serves twice: here for the compressed reply and below for the unpacked script,
        // since a small gzip file can expand to a very large one.
        http.MaxReplyBytes = settings_.MaxScriptBytes;
        ThrowIfStopped();
        const THttpResult reply = HttpGet(url, http);
        // Checked again before the reply is judged, so a download cut short by the program's
        // closing is reported as an interruption and not as a portal failure.
        ThrowIfStopped();
        if (!reply.Ok) {
            const QString failure = PortalExchangeFailure(reply);
            Falha(failure.isEmpty() ? kPortalUnreachable : failure);
            RaiseOrvError(QStringLiteral("Falha no download de %1: %2").arg(url, reply.Error));
        }
        // The script is a gzip file, never a transfer encoding: anything else is refused.
        if (reply.Body.size() < 2 || quint8(reply.Body.at(0)) != 0x1F || quint8(reply.Body.at(1)) != 0x8B) {
            Falha(kPortalUnreadable + QStringLiteral(" (não é um arquivo gzip)"));
            RaiseOrvError(QStringLiteral("A resposta do portal não é um arquivo gzip."));
        }
        {
            QFile file(fileName);
            // A short write, such as on a full disk, counts as a failure just like a file that
            // cannot be opened.
            if (!file.open(QIODevice::WriteOnly) || file.write(reply.Body) != reply.Body.size())
                RaiseOrvError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName));
        }
        TGzipCompressor gzip;
        gzip.SetSource(fileName);
        gzip.SetDestination(fileName + QStringLiteral(".sql"));
        gzip.SetMaxOutput(settings_.MaxScriptBytes);
        try {
            gzip.DecompressFile();
        } catch (const std::exception &error) {
            const QString why = ExceptionMessage(error);
            // The two causes are told apart by comparing the message with GzipTooLargeText for the
            // same bound; if the bound or the text differed between the two places, an oversized
            // script would be reported as a damaged file.
            Falha(why == GzipTooLargeText(settings_.MaxScriptBytes)
                      ? QStringLiteral("script do portal recusado: maior que %1 descompactado")
                            .arg(HttpSizeText(settings_.MaxScriptBytes))
                      : kPortalUnreadable + QStringLiteral(" (arquivo gzip danificado)"));
            RaiseOrvError(QStringLiteral("O script recebido do portal não pôde ser descompactado: %1").arg(why));
        }
        // The compressed copy is no longer needed, and removing it now frees its space while the
        // script runs.
        QFile::remove(fileName);
        ThrowIfStopped();
        AtualizarBanco(fileName + QStringLiteral(".sql"));
        AfterScript();
    } catch (const std::exception &error) {
        syncLog.Write(kLogError, QStringLiteral("BaixarScript"), ExceptionMessage(error));
        if (failure_.isEmpty())
            Falha(WorkerStopRequested() ? QStringLiteral("interrompida com o encerramento do programa")
                                        : QStringLiteral("script do portal recusado: ") + ExceptionMessage(error));
        RaiseOrvError(QStringLiteral("Download and Atualização Banco de Dados."));
    }
}

// Runs an unpacked script and records its success. The order matters: the success stamp is written
// only after the last statement and a last look for a stop request, so an interrupted run leaves
// SINC showing a start without a success.
void TdmSincronizar::AtualizarBanco(const QString &sqlFile)
{
    if (!QFileInfo::exists(sqlFile))
        RaiseOrvError(QStringLiteral("Não foi possível ler o arquivo \"%1\".").arg(sqlFile));
    if (RequiresEndMarker() && !FileContainsBytes(sqlFile, QByteArray(kSyncEndMarker))) {
        // An incomplete download: nothing of it runs, and SINC keeps the stamp of the start.
        syncLog.Write(kLogWarning, QStringLiteral("AtualizarBanco"),
                      QStringLiteral("Script sem a marca de fim recebido do portal: não foi executado."));
        Falha(kPortalUnreadable + QStringLiteral(" (script incompleto, sem a marca de fim)"));
        QFile::remove(sqlFile);
        return;
    }
    // The script is read from its file statement by statement, never whole: memory stays flat
    // whatever its size within the bound. A stop request ends the run before its next
    // statement; what it did is rolled back and SINC keeps the stamp of the start.
    TCmIBSQLObj runner;
    runner.SetDatabase(connection_);
    runner.SetAutoDDL(true);
    // The list comes from the subclass, which confines a script to the table and columns of its
    // own kind.
    runner.SetAllowedForms(AllowedForms());
    qint64 run = 0;
    runner.OnQueryProgress = [&run] {
        // Counting lets the first progress call pass the hold point; the stop check below is made
        // on every call.
        if (++run > 1)
            HoldPoint(QStringLiteral("sincronização")); // a scripted run of the program stops it here
        ThrowIfStopped();
    };
    try {
        runner.ExecuteScriptFile(sqlFile);
    } catch (const std::exception &error) {
        // The details go to the log; the windows say what became of the script.
        const bool refused = ExceptionMessage(error).contains(QStringLiteral("comandos não permitidos"));
        Falha(refused ? QStringLiteral("script do portal recusado (comandos não permitidos)")
                      : QStringLiteral("o script do portal não pôde ser aplicado"));
        throw;
    }
    ThrowIfStopped();
    GravarSinc(true);
    // GravarSinc commits with retaining when it joined an open transaction; this ends such a
    // transaction. When it opened its own, nothing is left to commit.
    if (transaction_->InTransaction())
        transaction_->Commit();
    // Clears the reason of an earlier failure before the changes are published, and only once the
    // success is committed.
    SetSyncFailure(int(kind_), QString());
    SetSyncChanges(int(kind_), SyncChangesText(runner.ChangedValues(), runner.ChangedValueCount()));
    QFile::remove(sqlFile);
}

// ---- TdmSincronizarArquivo -------------------------------------------------------------

TdmSincronizarArquivo::TdmSincronizarArquivo(TSyncSettings settings)
    : TdmSincronizar(TSyncKind::Arquivos, std::move(settings))
{
}

// The single form a script of this kind may use: an update of ANEXO limited to these columns, with
// ID listed apart from them. A further column sent by the portal has to be added here before
// scripts may set it.
QList<TSqlAllowedForm> TdmSincronizarArquivo::Forms()
{
    return {{TSqlVerb::Update,
             QStringLiteral("ANEXO"),
             {QStringLiteral("QTD"), QStringLiteral("LAST_TARVIX_USUARIOID"), QStringLiteral("LAST_VIEW_DATE"),
              QStringLiteral("LAST_VIEW_TIME"), QStringLiteral("LAST_VIEW_IP_USER"), QStringLiteral("ENVIO_DATA")},
             {QStringLiteral("ID")}}};
}

QList<TSqlAllowedForm> TdmSincronizarArquivo::AllowedForms() const { return Forms(); }

void TdmSincronizarArquivo::NotifyWindows(int wParam)
{
    Post(QStringLiteral("frmAnexos"), WindowMessage::SyncArquivos, wParam);
    Post(QStringLiteral("frmVisualizarLoteFatura"), WindowMessage::SyncArquivos, wParam);
}

void TdmSincronizarArquivo::Buscar()
{
    // Forcar skips the look at the stamp, but not the need for a configured portal. Returning here
    // leaves SINC as it was.
    if (!(Forcar || SincronizacaoVencida()) || !TdmTarvix::IsWebExportConfigured(Settings().Option))
        return;
    // Stamped before the download, so that an attempt that fails later is on record and its reason
    // has a row to go to.
    GravarSinc();
    // A period outside 0 to 2 falls back to 0: a value of 5 asks for periodo=0.
    const int periodo = Periodo >= 0 && Periodo <= 2 ? Periodo : 0;
    BaixarScript(PortalAddress() + QStringLiteral("/tvx_export_view_anexo.php?periodo=") + QString::number(periodo));
}

// ---- TdmSincronizarProtocolo -----------------------------------------------------------

TdmSincronizarProtocolo::TdmSincronizarProtocolo(TSyncSettings settings)
    : TdmSincronizar(TSyncKind::Protocolos, std::move(settings))
{
}

// As for the attachments, one update form only, here on PROTOCOLO with its signature and sending
// columns.
QList<TSqlAllowedForm> TdmSincronizarProtocolo::Forms()
{
    return {{TSqlVerb::Update,
             QStringLiteral("PROTOCOLO"),
             {QStringLiteral("ASSINADO"), QStringLiteral("ASSINATURA_DATA"), QStringLiteral("ASSINATURA_HORA"),
              QStringLiteral("ASSINATURA_IP"), QStringLiteral("TARVIX_USUARIOID"), QStringLiteral("ENVIADO"),
              QStringLiteral("ENVIO_DATA")},
             {QStringLiteral("ID")}}};
}

QList<TSqlAllowedForm> TdmSincronizarProtocolo::AllowedForms() const { return Forms(); }

void TdmSincronizarProtocolo::NotifyWindows(int wParam)
{
    Post(QStringLiteral("frmPesquisaProtocolo"), WindowMessage::SyncProtocolos, wParam);
}

void TdmSincronizarProtocolo::Buscar()
{
    // Without a portal there is nothing to ask and nothing signed there to count.
    if (!TdmTarvix::IsWebExportConfigured(Settings().Option))
        return;
    // When no download is due, the run still does something useful: it counts the protocols
    // awaiting notice from the data already in the database.
    if (!Forcar && !SincronizacaoVencida()) {
        VerificarProtocolosNaoNotificados();
        return;
    }
    GravarSinc();
    QString url = PortalAddress();
    // A month and year, when both are positive, take precedence over Periodo: Ano 2024 and Mes 3
    // give "?ano=2024&mes=3". With either missing, Periodo is used, and values outside 0 to 3
    // become 0.
    if (Mes > 0 && Ano > 0)
        url += QStringLiteral("/tvx_export_protocolo.php?ano=%1&mes=%2").arg(Ano).arg(Mes);
    else
        url += QStringLiteral("/tvx_export_protocolo.php?periodo=%1").arg(Periodo >= 0 && Periodo <= 3 ? Periodo : 0);
    BaixarScript(url);
}

// Counts protocols issued from one month ago up to yesterday that are unsigned, have no sending
// date and have at least one authorised IMPOSTO_DISPONIVEL row; on 15 March that covers 15
// February to 14 March. A null ASSINADO is tested separately because comparing null with '1' is
// never true, and 1899-12-30 is treated as an empty date like null. An error is logged and ends
// the check without failing the synchronisation.
void TdmSincronizarProtocolo::VerificarProtocolosNaoNotificados()
{
    int total = 0;
    try {
        EnsureTransaction();
        TCmIBSQL sql;
        sql.SetDatabase(Connection());
        sql.SetTransaction(OrvIBTransaction());
        sql.SetSQL(QStringLiteral(
            "select count(*) as TOTAL from PROTOCOLO P "
            "where P.EMISSAO between dateadd(-1 month to current_date) and current_date - 1 "
            "and (P.ASSINADO is null or P.ASSINADO <> '1') "
            "and (P.ENVIO_DATA is null or P.ENVIO_DATA = '1899-12-30') "
            "and exists (select 1 from IMPOSTO_DISPONIVEL I where I.PROTOCOLOID = P.ID and I.AUTORIZADO = '1')"));
        sql.ExecQuery();
        // A count without grouping returns exactly one row, zero included, so no end-of-data test
        // is needed.
        total = sql.FieldByName(QStringLiteral("TOTAL")).AsInteger();
        sql.Close();
        OrvIBTransaction()->Commit();
    } catch (const std::exception &error) {
        syncLog.Write(kLogWarning, QStringLiteral("VerificarProtocolosNaoNotificados"), ExceptionMessage(error));
        try {
            if (OrvIBTransaction()->InTransaction())
                OrvIBTransaction()->Rollback();
        } catch (...) {
        }
        return;
    }
    // The main window is told only that there are such protocols: the message carries 1, not the
    // total.
    if (total > 0)
        Post(QStringLiteral("frmMainMenu"), 1024 + 2001, 1);
}

} // namespace tarvix
