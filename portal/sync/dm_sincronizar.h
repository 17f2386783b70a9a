#pragma once
// The two portal synchronisations of one run: the portal answers a GET with a gzip file of an
// SQL script that brings back what happened there (TdmSincronizarArquivo: which portal users
// viewed which attachments; TdmSincronizarProtocolo: which e-Protocols they signed).
//
// A run takes a connection of its own, stamps SINC for the kind before the download (so a
// failed run still waits 20 minutes), downloads and unpacks the script and runs it through the
// restricted mode of the script runner: only updates of the kind's table, on the columns the
// portal fills, one row by ID, with the values bound. Anything else refuses the whole script,
// which then changes nothing. A text value is taken as typing takes it (what cannot be typed
// left out; what the database cannot keep stored as "?"), and the windows name the values so
// changed (SetSyncChanges). The reply and the expanded script are bounded (MaxScriptBytes)
// while they are read: past the bound the run fails, its files are removed and nothing runs.
// The expanded script is read from its file statement by statement, never whole, so memory
// stays flat whatever its size. A successful run stamps SINC again, and its row of the last
// success (SyncSuccessType); a run that fails says why before its end message (SetSyncFailure,
// and in SINC's MOTIVO_FALHA beside its start), so the windows show the failure and its reason
// and keep the last success's time. A stop request of the
// worker (WorkerStopRequested) ends the run between its steps and before each statement: what
// the script did is rolled back and no end stamp is written. The windows of the kind learn
// of the start and end by window messages.
//
// Made and used on one worker thread (TThreadBuscarInformacoes, TThreadBuscarAssinaturaProtocolo);
// tests call Sincronizar directly.

#include <functional>
#include <memory>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "framework/schema/sql_statement_gate.h"
#include "portal/sync/sync_state.h"
#include "registry/core/options.h"
#include "framework/http/http_client.h"

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;

// The most a synchronisation script may hold once expanded, and so the most of the gzip reply
// kept: 64 MB, some 250,000 update statements (docs/ARCHITECTURE.md, "Bounds on outside data").
inline constexpr qint64 kMaxSyncScriptBytes = 64 * 1024 * 1024;

// The options a run works with, copied when the thread is made.
struct TSyncSettings {
    TOption Option;
    THttpRequestOptions Http;
    qint64 MaxScriptBytes = kMaxSyncScriptBytes;
};

// What the windows say of a run's values stored otherwise than the portal sent them
// (TCmIBSQLObj::ChangedValues and their count): the first three named; empty when none.
QString SyncChangesText(const QStringList &lines, qsizetype count);

// Minutes from the last stamp to the server's now, with four decimals; 0 without a stamp.
double SyncElapsedMinutes(const QDate &lastDate, const QTime &lastTime, const QDate &nowDate, const QTime &nowTime);
// Due without a stamp, when more than 20 minutes passed, or when the stamp lies ahead of the
// server's clock. A stamp of this very second is not due.
bool SyncIsDue(bool hasStamp, double elapsedMinutes);

class TdmSincronizar {
public:
    TdmSincronizar(TSyncKind kind, TSyncSettings settings);
    virtual ~TdmSincronizar();
    TdmSincronizar(const TdmSincronizar &) = delete;
    TdmSincronizar &operator=(const TdmSincronizar &) = delete;

    int Periodo = 0;
    bool Forcar = false;
    TSyncKind Kind() const { return kind_; }
    const TSyncSettings &Settings() const { return settings_; }

    // One run: start message, own connection, the kind's work, end message. A failure raises
    // "Erro na sincronização." after the connection is released and the end message posted.
    void Sincronizar();

    // The statement forms a script of the kind may hold.
    virtual QList<TSqlAllowedForm> AllowedForms() const = 0;

    // Where window messages go (PostToNamedWindow by default; tests catch them here).
    std::function<void(const QString &window, int msg, qintptr wParam)> PostMessage;

protected:
    // The kind's work on the run's connection.
    virtual void Buscar() = 0;
    // The windows told at the start (0) and end (1) of a run.
    virtual void NotifyWindows(int wParam) = 0;
    // Whether a script must carry the end marker to be run.
    virtual bool RequiresEndMarker() const { return false; }
    // After a successful script run.
    virtual void AfterScript() {}

    bool SincronizacaoVencida();
    // Stamps the kind's row with the server's now; at the start of a run (success false) it first
    // keeps the stamp so far as the last success when the database has no such row yet, at the
    // end of a successful run the last success takes the new stamp.
    void GravarSinc(bool success = false);
    // Why the run failed, in the words of the windows' label (the log keeps the details).
    void Falha(const QString &reason) { failure_ = reason; }
    // Stores why the run failed beside the stamp of its start, so that every workstation, and
    // this one after the program or the server started again, says why; nothing when the run
    // stamped no start (the failure the windows show is then an earlier one's, with its reason).
    void GravarFalha(const QString &reason);
    // GET the address, unpack, run the script; raises "Download and Atualização Banco de Dados."
    void BaixarScript(const QString &url);
    void AtualizarBanco(const QString &sqlFile);
    QString PortalAddress() const;
    void Post(const QString &window, int msg, qintptr wParam);

    TOrvIBDatabase *Connection() const { return connection_; }
    TOrvIBTransaction *OrvIBTransaction() const { return transaction_.get(); }
    void EnsureTransaction(bool *started = nullptr);

private:
    TSyncKind kind_;
    TSyncSettings settings_;
    TOrvIBDatabase *connection_ = nullptr;
    std::unique_ptr<TOrvIBTransaction> transaction_;
    QString failure_;
    bool startStamped_ = false;
};

// Attachment views: ANEXO's view columns by ID. Runs only with the portal address and password
// set; the period 0 to 2 (else 0).
class TdmSincronizarArquivo : public TdmSincronizar {
public:
    explicit TdmSincronizarArquivo(TSyncSettings settings);
    QList<TSqlAllowedForm> AllowedForms() const override;
    static QList<TSqlAllowedForm> Forms();

protected:
    void Buscar() override;
    void NotifyWindows(int wParam) override;
};

// Protocol signatures: PROTOCOLO's signature columns by ID; the script must end with the
// marker "<--%FIM%-->". Runs only with the portal address and password set, as the views do.
// Every such run, due or not, ends by counting the e-Protocols of the last month neither
// signed nor sent, and tells the main window when there are any.
class TdmSincronizarProtocolo : public TdmSincronizar {
public:
    explicit TdmSincronizarProtocolo(TSyncSettings settings);
    QList<TSqlAllowedForm> AllowedForms() const override;
    static QList<TSqlAllowedForm> Forms();

    int Mes = 0;
    int Ano = 0;

    void VerificarProtocolosNaoNotificados();

protected:
    void Buscar() override;
    void NotifyWindows(int wParam) override;
    bool RequiresEndMarker() const override { return true; }
    void AfterScript() override { VerificarProtocolosNaoNotificados(); }
};

// The end-of-download marker of a protocol script.
inline constexpr char kSyncEndMarker[] = "<--%FIM%-->";

} // namespace tarvix
