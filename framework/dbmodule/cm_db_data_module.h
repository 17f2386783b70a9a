#pragma once
// The connection data module: the one module made first and freed last. It owns the main
// connection dbMain with its transaction trMain, the user context CmSQLGlobals and the
// keep-alive timer, and offers the stored parameters (GETPARAMS/SETPARAMS), the user action
// log (USUARIO_LOG), the permission check of a routine number, second connections for worker
// threads, the binding of data sets to the main connection, and the exception and
// database-error logs. It is the application's exception handler. Connecting dbMain to the
// embedded default file beside the program creates that database first when it is missing.
//
// Build it with TClsDataModule::Create<TClsDBDataModule>(owner); the global ClsDBDataModule
// points to it while it exists. Threads: NewConnection, FreeConnection, ThreadConnection,
// BindDataSets (which then binds to the thread's own connection), HandleException and
// LogUserAction (with the caller's own transaction) may be called from worker threads;
// everything else belongs to the user-interface thread.

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <QList>
#include <QString>

#include "framework/data/cls_data_module.h"
#include "framework/data/db_module_hooks.h"
#include "framework/dbmodule/error_logs.h"

class QThread;

namespace tarvix {

class TCmIBSQL;
class TCmSQLGlobals;
class TCmTimer;
class TOrvIBDatabase;
class TOrvIBTransaction;

class TClsDBDataModule : public TClsDataModule, public IDBModuleHooks {
    Q_OBJECT
public:
    explicit TClsDBDataModule(QObject *owner = nullptr, bool autoSetup = true);
    ~TClsDBDataModule() override;

    // ---- components
    TOrvIBDatabase *dbMain() const { return dbMain_; }
    TOrvIBTransaction *trMain() const { return trMain_; }
    TOrvIBTransaction *trKeepAlive() const { return trKeepAlive_; }
    TOrvIBTransaction *trIBSQLPERMISSAO() const { return trIBSQLPERMISSAO_; }
    TCmIBSQL *IBSQLPERMISSAO() const { return IBSQLPERMISSAO_; }
    TOrvIBTransaction *trIBSQLLOG() const { return trIBSQLLOG_; }
    TCmIBSQL *IBSQLLOG() const { return IBSQLLOG_; }
    TOrvIBTransaction *trPARAMETROS() const { return trPARAMETROS_; }
    TCmIBSQL *PARAMETROS() const { return PARAMETROS_; }
    TCmSQLGlobals *CmSQLGlobals() const { return CmSQLGlobals_; }
    TCmTimer *TimeKeepAlive() const { return TimeKeepAlive_; }

    // ---- events
    // After an exception has been logged: the exception and every database error since start-up.
    std::function<void(const std::exception &error, const QList<TLogErrorDataBase> &databaseErrors)> OnError;
    // A guarded routine was refused and the caller asked for the dialog.
    std::function<void(const QString &routine, const QString &supervisor)> OnNoPermission;

    // ---- stored parameters (names, users and modules upper-cased; year and month 0)
    // VALOR, empty when never stored; on any failure the one character of code 255.
    QString GetParam(const QString &name);
    QString GetParamFor(const QString &name, const QString &user, const QString &module);
    // Several of one user and module read in one transaction (a window's stored choices): each
    // transaction's start is a write to the database's header.
    QStringList GetParamsFor(const QStringList &names, const QString &user, const QString &module);
    // True when the procedure ran.
    bool SetParam(const QString &name, const QString &value);
    bool SetParamFor(const QString &name, const QString &value, const QString &user, const QString &module);
    // What a failed read returns.
    static QString ParamReadFailure() { return QString(QChar(0xFF)); }
    // The longest value PARAMETROS.VALOR holds.
    static constexpr int kParamValueLength = 100;
    // A value the user typed: raises the Portuguese error, naming the field by `label`, when it
    // is longer than the column (before anything is written) or when the write failed, so that
    // the caller tells the user and logs a change only once this returned.
    void StoreTypedParamFor(const QString &name, const QString &label, const QString &value, const QString &user,
                            const QString &module);
    // The refusal of a value too long for the column, raised before any write; nothing when it fits.
    static void CheckTypedParamLength(const QString &label, const QString &value);
    // A value written inside the caller's `transaction`, so that it is stored or undone with the
    // rest of the caller's save (its record, its other values, its log row); nothing is
    // committed here. A value too long for the column is refused before writing, and the
    // engine's refusal (a trigger of the office, a lost connection) is raised naming the field
    // by `label`.
    void WriteParamIn(TOrvIBTransaction *transaction, const QString &name, const QString &label, const QString &value,
                      const QString &user, const QString &module);

    // ---- user action log
    // One USUARIO_LOG row of the logged-in user and module. With `transaction` the row joins it
    // and its owner commits; with none the module's log transaction is used and committed.
    // Passwords in the text are masked. Errors reach the caller.
    void LogUserAction(TOrvIBTransaction *transaction, const QString &screen, const QString &formName,
                       const QString &text, int recordId);

    // ---- permissions
    // TUDO "S" of the user's module row grants every routine; otherwise the active routine's
    // USUARIO_ROTINA row must have STATUS 1 or 2. A failed query refuses without a dialog.
    bool CheckUserPermission(int routine, int userId, TOrvIBTransaction *transaction, bool showDialog,
                             int moduleId);

    // ---- second connections
    // A new connected connection "Clone_<n>" to dbMain's database with its own started
    // transaction; numbered from 1 in order of creation. A refused connection raises.
    TOrvIBDatabase *NewConnection();
    // Commits (commit) or rolls back the connection's transaction, disconnects and frees both.
    // An error of the commit reaches the caller after the connection has been freed.
    void FreeConnection(TOrvIBDatabase *connection, bool commit);
    // The second connections not freed yet.
    int OpenConnectionCount() const;
    // How many second connections were made since start-up.
    int ConnectionCounter() const { return connectionCounter_.load(); }

    // ---- other operations
    // Whether the configured DATABASENAME is on one of the maker's hosted servers.
    bool IsHostedDatabase() const;
    static bool IsHostedDatabaseName(const QString &databaseName);
    // On the user-interface thread: the main connection (and the user context when asked). On
    // a worker thread: the connection that thread took (ThreadConnection), never the user
    // context; nothing when it took none.
    void BindDataSets(QObject *owner, bool withUserContext) override;
    void LogError(const QString &message);
    void LogAndShowError(const std::exception &error, bool silent);
    // The application's exception handler: logs (database errors to the DBA log, the rest to
    // the exception log), then runs OnError with a copy of the database errors taken under the
    // log lock (the lock is not held while OnError runs); shows nothing itself.
    void HandleException(QObject *sender, const std::exception &error);
    // Copies taken under the log lock: worker threads append while others read.
    QList<TLogErrorDataBase> DatabaseErrors() const;
    QList<TLogError> Errors() const;

    // One keep-alive round (the timer's tick). While the server stays down only the first
    // failure is reported; the next ones reach the trace log until a round succeeds again.
    void KeepAliveTick();

    // IDBModuleHooks
    TOrvIBDatabase *MainDatabase() const override { return dbMain_; }
    TOrvIBTransaction *MainTransaction() const override { return trMain_; }
    TCmSQLGlobals *MainSQLGlobals() const override { return CmSQLGlobals_; }
    TOrvIBDatabase *ThreadConnection() const override;

    void CreateComponents() override;
    void SetupDataSets() override;

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    void SetupKeepAlive();
    void KeepAlivePing();
    QStringList ReadParams(const QStringList &names, const QString &user, const QString &module);
    bool WriteParam(const QString &name, const QString &value, const QString &user, const QString &module);
    void AddError(const QString &message);
    void AddDatabaseError(const QString &message, int sqlCode, const QString &detail = {});
    void WriteUnwrittenLogs() noexcept;
    bool OnOwnThread() const;

    TOrvIBDatabase *dbMain_ = nullptr;
    TOrvIBTransaction *trMain_ = nullptr;
    TOrvIBTransaction *trKeepAlive_ = nullptr;
    TOrvIBTransaction *trIBSQLPERMISSAO_ = nullptr;
    TCmIBSQL *IBSQLPERMISSAO_ = nullptr;
    TOrvIBTransaction *trIBSQLLOG_ = nullptr;
    TCmIBSQL *IBSQLLOG_ = nullptr;
    TOrvIBTransaction *trPARAMETROS_ = nullptr;
    TCmIBSQL *PARAMETROS_ = nullptr;
    TCmSQLGlobals *CmSQLGlobals_ = nullptr;
    TCmTimer *TimeKeepAlive_ = nullptr;

    QList<TLogErrorDataBase> databaseErrors_;
    QList<TLogError> errors_;
    mutable std::recursive_mutex logMutex_; // the two lists and their files

    std::atomic<int> connectionCounter_{0};
    mutable std::mutex connectionMutex_;    // creating second connections, and the set below
    // The second connections not freed yet, in order of creation, with the thread that took each.
    std::vector<std::pair<TOrvIBDatabase *, QThread *>> connections_;
    std::mutex userLogMutex_;               // IBSQLLOG is shared by every caller

    bool keepAliveBusy_ = false;
    bool keepAliveDown_ = false;
};

// The connection module while it exists.
extern TClsDBDataModule *ClsDBDataModule;

} // namespace tarvix
