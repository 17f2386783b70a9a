/*
 * Keeps the program's main database connection and the services built on it: stored parameters,
 * the user action log, permission checks, a keep-alive ping, connections for worker threads and
 * the error logs. CreateComponents makes the main connection first, then the helper transactions
 * and statements that point to it. Those helpers end their own transactions, so the work open in
 * trMain_ is left alone. A worker thread takes a clone from NewConnection, is bound to it by
 * BindDataSets and returns it through FreeConnection. Errors meet in HandleException, which logs
 * before it tells the user. Separate mutexes guard the clones, the error lists and the log
 * statement.
 */
#include "framework/dbmodule/cm_db_data_module.h"

#include <climits>

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include "framework/app/orv_application.h"
#include "framework/config/orv_config.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/cm_timer.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/user_log_text.h"
#include "framework/log/log_files.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/schema/orv_db_admin.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"
#include "platform/fb/fb_error.h"

namespace tarvix {

// Set by the constructor and cleared by the destructor, the latter only while it still points to
// the module being destroyed.
TClsDBDataModule *ClsDBDataModule = nullptr;

namespace {

const QString kEmptyGuid = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

const TOrvUnitLog dbModuleLog(QStringLiteral("CmDBDataModule"));

// The configuration of the product, when the program registered one.
std::shared_ptr<TOrvConfigTarvix> ProductConfig()
{
    // An exception while fetching the configuration counts as having none, and the cast gives null
    // for a configuration of another type. Callers therefore test the pointer and fall back to
    // defaults.
    try {
        return std::dynamic_pointer_cast<TOrvConfigTarvix>(TOrvConfigSingleton::GetInstance());
    } catch (const std::exception &) {
        return nullptr;
    }
}

// The same lookup for the type that carries the database name and the keep-alive minutes. Null
// means no keep-alive setting and no hosted database.
std::shared_ptr<TOrvConfigBases> BasesConfig()
{
    try {
        return std::dynamic_pointer_cast<TOrvConfigBases>(TOrvConfigSingleton::GetInstance());
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Gives a transaction of this module its common settings: read committed without waiting, and
// retaining actions for the default end and the automatic stop. The old parameters are cleared
// first so that none survive beside the new ones.
void SetUpTransaction(TOrvIBTransaction *tr, TOrvIBDatabase *db)
{
    tr->Params().clear();
    tr->SetParams(ReadCommittedParams());
    tr->SetDefaultAction(TARollbackRetaining);
    tr->SetAutoStopAction(TACommitRetaining);
    tr->SetDefaultDatabase(db);
}

// A statement prepared on one attachment cannot run on another.
void PointStatement(TCmIBSQL *sql, TOrvIBDatabase *db, TOrvIBTransaction *tr)
{
    // A result still open belongs to the old transaction, so it is closed before the database or
    // the transaction is exchanged.
    sql->Close();
    // A statement handle belongs to its attachment, not to a transaction: it stays prepared when
    // only the transaction changes (the log insert of a run's every row).
    if (sql->Database() != db)
        sql->Unprepare();
    sql->SetDatabase(db);
    sql->SetTransaction(tr);
}

// Ends a transaction during cleanup, where a second error would hide the first or leave a
// destructor. A commit that fails is followed by a rollback; whatever that throws is dropped too.
// A null or inactive transaction is left as it is.
void EndQuietly(TOrvIBTransaction *tr, bool commit)
{
    try {
        if (tr && tr->InTransaction())
            commit ? tr->Commit() : tr->Rollback();
    } catch (...) {
        try {
            if (tr->InTransaction())
                tr->Rollback();
        } catch (...) {
            // The engine ends it with the attachment.
        }
    }
}

// Takes the connection off the list without freeing it. The caller must hold connectionMutex_ and
// must do this before deleting the object, or other threads could still find the pointer.
void ForgetConnection(std::vector<std::pair<TOrvIBDatabase *, QThread *>> &connections, TOrvIBDatabase *connection)
{
    std::erase_if(connections, [connection](const auto &entry) { return entry.first == connection; });
}

} // namespace

// Publishes the module and installs two handlers that capture `this`. They must not outlive the
// module, so the destructor removes them when this module is still the published one.
TClsDBDataModule::TClsDBDataModule(QObject *owner, bool autoSetup) : TClsDataModule(owner, autoSetup)
{
    setObjectName(QStringLiteral("ClsDBDataModule"));
    OnCreate = [this](TDataModule *) { DataModuleCreate(); };
    OnDestroy = [this](TDataModule *) { DataModuleDestroy(); };
    ClsDBDataModule = this;
    TOrvApplication::SetExceptionHandler(
        [this](QObject *sender, const std::exception &error) { HandleException(sender, error); });
    // An abort is a silent cancellation and is not reported here, while other errors go through
    // HandleException. The handler answers true in both cases.
    TDataModule::SetCreateExceptionHandler([this](QObject *sender, const std::exception &error) {
        if (!dynamic_cast<const EAbort *>(&error))
            HandleException(sender, error);
        return true;
    });
}

// Takes things down in order of dependence: the timer first, so that no ping starts on components
// about to go, then the pending logs, then the clones, and last the global hooks.
TClsDBDataModule::~TClsDBDataModule()
{
    // The timer is null when CreateComponents never ran.
    if (TimeKeepAlive_)
        TimeKeepAlive_->SetEnabled(false);
    BeforeDestruction();
    WriteUnwrittenLogs();
    {
        // Clones that were never given back are rolled back, not committed: nobody confirmed their
        // work. The transaction goes before the connection it runs on.
        std::lock_guard lock(connectionMutex_);
        for (const auto &[connection, owner] : connections_) {
            TOrvIBTransaction *tr = connection->DefaultTransaction();
            EndQuietly(tr, false);
            delete tr;
            delete connection;
        }
        connections_.clear();
    }
    // A later module may have registered itself meanwhile; its hooks and handlers must stay, hence
    // the comparisons with `this` before clearing.
    if (DBModuleHooks() == this)
        SetDBModuleHooks(nullptr);
    if (ClsDBDataModule == this) {
        ClsDBDataModule = nullptr;
        TOrvApplication::SetExceptionHandler(nullptr);
        TDataModule::SetCreateExceptionHandler(nullptr);
    }
}

void TClsDBDataModule::DataModuleCreate()
{
    // Numbering of clones starts over, so the first one is named Clone_1 with the transaction
    // trClone_1.
    connectionCounter_ = 0;
}

void TClsDBDataModule::DataModuleDestroy() {}

// The thread the module object belongs to is the one that uses dbMain_. Code on other threads is
// sent to a clone or to a plainer way of showing errors.
bool TClsDBDataModule::OnOwnThread() const
{
    return QThread::currentThread() == thread();
}

// ---------------------------------------------------------------- components

void TClsDBDataModule::CreateComponents()
{
    // The base builds its components first. After that the order matters: transactions and
    // statements below take dbMain_ as their database, and SetupKeepAlive needs the timer.
    TClsDataModule::CreateComponents();

    trMain_ = new TOrvIBTransaction(this);
    trMain_->SetName(QStringLiteral("trMain"));
    dbMain_ = new TOrvIBDatabase(this);
    dbMain_->SetName(QStringLiteral("dbMain"));
    // Without a product configuration the built-in defaults for user and password are used, so the
    // connection can be set up in a program that registered none.
    const auto config = ProductConfig();
    const QString user = config ? config->GetAdminUser()->GetValue() : QString::fromLatin1(TOrvConfigTarvix::kDefaultAdminUser);
    const QString password =
        config ? config->GetAdminPassword()->GetValue() : QString::fromLatin1(TOrvConfigTarvix::kDefaultAdminPassword);
    dbMain_->SetParams({QStringLiteral("user_name=") + user, QStringLiteral("password=") + password});
    dbMain_->SetLoginPrompt(false);
    dbMain_->SetIdleTimer(0);
    // NewConnection gives its clones the same dialect, so a statement is read alike on the main
    // connection and on a clone.
    dbMain_->SetSQLDialect(3);
    dbMain_->SetDefaultTransaction(trMain_);
    // The first start of an installation without a server creates its embedded database.
    dbMain_->BeforeConnect = [](TOrvIBDatabase *db) {
        // The name is examined before anything is created. A non-empty text is the reason for
        // refusal, and throwing it here stops the connection attempt.
        const QString problem = EmbeddedDefaultDatabaseProblem(db->DatabaseName());
        if (!problem.isEmpty())
            throw EDatabaseError(problem);
        // The error may stay empty; the message would then end in a blank, which trimmed()
        // removes. Both values go in through one arg() call, so a "%2" inside the database name is
        // not taken for a placeholder.
        QString error;
        if (!EnsureEmbeddedDefaultDatabase(db->DatabaseName(), &error))
            throw EDatabaseError(QStringLiteral("Não foi possível criar o banco de dados \"%1\". %2")
                                     .arg(db->DatabaseName(), error)
                                     .trimmed());
    };
    SetUpTransaction(trMain_, dbMain_);

    // The module owns these objects as their QObject parent, so nothing here deletes them by hand.
    auto makeTransaction = [this](const char *name) {
        auto *tr = new TOrvIBTransaction(this);
        tr->SetName(QString::fromLatin1(name));
        SetUpTransaction(tr, dbMain_);
        return tr;
    };
    // Parameter checking is switched on because the statements name their values, such as
    // :USUARIOID, and fill them through ParamByName.
    auto makeStatement = [this](const char *name, TOrvIBTransaction *tr) {
        auto *sql = new TCmIBSQL(this);
        sql->SetName(QString::fromLatin1(name));
        sql->SetDatabase(dbMain_);
        sql->SetTransaction(tr);
        sql->SetParamCheck(true);
        return sql;
    };
    // One transaction per job: the ping, the permission check, the log and the parameters each
    // commit or roll back without ending another's work.
    trKeepAlive_ = makeTransaction("trKeepAlive");
    trIBSQLPERMISSAO_ = makeTransaction("trIBSQLPERMISSAO");
    IBSQLPERMISSAO_ = makeStatement("IBSQLPERMISSAO", trIBSQLPERMISSAO_);
    trIBSQLLOG_ = makeTransaction("trIBSQLLOG");
    IBSQLLOG_ = makeStatement("IBSQLLOG", trIBSQLLOG_);
    trPARAMETROS_ = makeTransaction("trPARAMETROS");
    PARAMETROS_ = makeStatement("PARAMETROS", trPARAMETROS_);

    CmSQLGlobals_ = new TCmSQLGlobals(this);
    CmSQLGlobals_->SetName(QStringLiteral("CmSQLGlobals"));
    // Start values of the current date. Day, month and year are stored beside the full date and
    // have to agree with it: 4, 12 and 1899 match QDate(1899, 12, 4).
    TDataAtual &date = CmSQLGlobals_->DataAtual();
    date.SetDia(4);
    date.SetMes(12);
    date.SetAno(1899);
    date.SetData(QDate(1899, 12, 4));
    date.SetMascara(QStringLiteral("dd/mm/yyyy"));
    // Until these are set to real ids, a row written by LogUserAction carries user 0 and module 0.
    CmSQLGlobals_->SetIsSupervisor(false);
    CmSQLGlobals_->SetUsuarioID(0);
    CmSQLGlobals_->SetModuloID(0);

    // The timer stays off while its handler is attached; SetupKeepAlive then decides whether and
    // how often it runs.
    TimeKeepAlive_ = new TCmTimer(this);
    TimeKeepAlive_->SetName(QStringLiteral("TimeKeepAlive"));
    TimeKeepAlive_->SetEnabled(false);
    TimeKeepAlive_->OnTimer = [this](TCmTimer *) { KeepAliveTick(); };
    SetupKeepAlive();
}

void TClsDBDataModule::SetupDataSets()
{
    // The module offers itself through the hooks only after the base has set up its data sets.
    TClsDataModule::SetupDataSets();
    SetDBModuleHooks(this);
}

// Points the components of `owner` to the connection of the calling thread. On a worker thread
// that is its clone, bound without the globals and without user context whatever the caller asked;
// a thread with no clone gets nothing bound and no error.
void TClsDBDataModule::BindDataSets(QObject *owner, bool withUserContext)
{
    if (!OnOwnThread()) {
        if (TOrvIBDatabase *connection = ThreadConnection())
            BindOwnedComponents(owner, connection, connection->DefaultTransaction(), nullptr, false);
        return;
    }
    BindOwnedComponents(owner, dbMain_, trMain_, CmSQLGlobals_, withUserContext);
}

// Finds the clone registered by the calling thread, or null on the module's own thread, which uses
// dbMain_. A thread that opened two gets the older one, since entries are appended and the search
// stops at the first match.
TOrvIBDatabase *TClsDBDataModule::ThreadConnection() const
{
    if (OnOwnThread())
        return nullptr;
    // The lock covers the search only. The pointer stays valid afterwards until the connection is
    // given to FreeConnection or the module is destroyed.
    std::lock_guard lock(connectionMutex_);
    for (const auto &[connection, owner] : connections_)
        if (owner == QThread::currentThread())
            return connection;
    return nullptr;
}

// ---------------------------------------------------------------- keep-alive

void TClsDBDataModule::SetupKeepAlive()
{
    // Turns the configured minutes into the timer's milliseconds: 5 gives 300000. Zero, or no
    // configuration, switches the timer off.
    const auto config = BasesConfig();
    const qint64 minutes = config ? config->GetMsgKeepAlive()->GetValue() : 0;
    // Multiplied in 64 bits and then limited to int: 40000 minutes are 2400000000 ms, more than
    // INT_MAX, and would otherwise wrap to a negative interval.
    const qint64 interval = minutes * 60000;
    TimeKeepAlive_->SetInterval(int(qBound(qint64(INT_MIN), interval, qint64(INT_MAX))));
    TimeKeepAlive_->SetEnabled(interval != 0);
    // A hosted database is pinged even when the setting says no: once a minute, the fallback for a
    // timer left disabled above.
    if (IsHostedDatabase() && !TimeKeepAlive_->Enabled()) {
        TimeKeepAlive_->SetInterval(60000);
        TimeKeepAlive_->SetEnabled(true);
    }
}

// Runs one tiny query in trKeepAlive_ and throws when the server does not answer. The first
// failure is kept and rethrown after the transaction has been dealt with, because a later one from
// the commit would only be its consequence.
void TClsDBDataModule::KeepAlivePing()
{
    std::exception_ptr failure;
    try {
        // A transaction left over from an earlier ping is ended first, so that the start below
        // does not meet an active one.
        trKeepAlive_->SetActive(false);
        trKeepAlive_->StartTransaction();
        // The statement lives inside the try block, so it is gone before the commit that follows.
        TCmIBSQL sql;
        sql.SetDatabase(dbMain_);
        sql.SetTransaction(trKeepAlive_);
        sql.SetSQL(QStringLiteral("select current_time from RDB$DATABASE"));
        sql.ExecQuery();
        sql.Close();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (trKeepAlive_->InTransaction())
            trKeepAlive_->Commit();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Reports an outage once. With three failing ticks and then a good one, the first goes to
// HandleException, the next two become log warnings, and the good one logs that the connection
// answers again and clears keepAliveDown_.
void TClsDBDataModule::KeepAliveTick()
{
    // The box of an earlier round may still be open: its modal loop lets the timer tick. A
    // connection the server dropped is tried again (the ping's transaction connects).
    if (keepAliveBusy_ || !dbMain_ || !(dbMain_->Connected() || dbMain_->Lost()))
        return;
    // Set before the ping because reporting a failure can open a box, during which further ticks
    // arrive. An abort passes silently and leaves keepAliveDown_ as it was.
    keepAliveBusy_ = true;
    try {
        KeepAlivePing();
        if (keepAliveDown_)
            dbModuleLog.Write(kLogMessage, QStringLiteral("KeepAlive"), QStringLiteral("connection answers again"));
        keepAliveDown_ = false;
    } catch (const EAbort &) {
    } catch (const std::exception &error) {
        if (keepAliveDown_) {
            dbModuleLog.Write(kLogWarning, QStringLiteral("KeepAlive"), ExceptionMessage(error));
        } else {
            keepAliveDown_ = true;
            // The flag has to be cleared on this way out too; if it stayed set, the test at the
            // top would skip all later ticks.
            try {
                HandleException(this, error);
            } catch (...) {
                keepAliveBusy_ = false;
                throw;
            }
        }
    }
    keepAliveBusy_ = false;
}

// True for names that start with "FB" in either case, have a digit in third place and at least
// four characters: "fb12" passes, "FB1" is too short and "FBX1" has no digit there.
bool TClsDBDataModule::IsHostedDatabaseName(const QString &databaseName)
{
    const QString name = databaseName.toUpper();
    return name.startsWith(QStringLiteral("FB")) && name.size() >= 4 && name.at(2).isDigit();
}

bool TClsDBDataModule::IsHostedDatabase() const
{
    const auto config = BasesConfig();
    return config && IsHostedDatabaseName(config->GetDatabaseName()->GetValue());
}

// ---------------------------------------------------------------- stored parameters

QStringList TClsDBDataModule::ReadParams(const QStringList &names, const QString &user, const QString &module)
{
    // Reads the names in one transaction and returns exactly one value per name, also after a
    // failure. If the second of three names fails, the result is the first value followed by two
    // ParamReadFailure() texts. User, module and name are put in upper case here and in the
    // writers, so their case does not matter.
    QStringList values;
    try {
        if (!trPARAMETROS_->InTransaction())
            trPARAMETROS_->StartTransaction();
        PointStatement(PARAMETROS_, dbMain_, trPARAMETROS_);
        for (const QString &name : names) {
            PARAMETROS_->ExecuteProcedure(QStringLiteral("GETPARAMS"),
                                          QVariantList{QString(), user.toUpper(), module.toUpper(), name.toUpper(), 0, 0});
            // Added only once the read has succeeded, so the number of values is also the index of
            // the name that failed. The error branch relies on this.
            values << PARAMETROS_->FieldByName(QStringLiteral("VALOR")).AsString();
        }
        trPARAMETROS_->Commit();
        return values;
    } catch (const std::exception &error) {
        // When all names were read and the commit failed, no single name is to blame: the log then
        // lists them all and the values are returned as read.
        const QString name = values.size() < names.size() ? names.at(values.size()) : names.join(QLatin1Char(','));
        dbModuleLog.Write(kLogError, QStringLiteral("GetParam"), name + QStringLiteral(": ") + ExceptionMessage(error));
        EndQuietly(trPARAMETROS_, false);
        // The values read before the failure stand, as each read alone would have.
        while (values.size() < names.size())
            values << ParamReadFailure();
        return values;
    }
}

// Stores one value and commits at once. Failures are logged and told by false, without an
// exception; StoreTypedParamFor is the variant that lets the database's message through.
bool TClsDBDataModule::WriteParam(const QString &name, const QString &value, const QString &user,
                                  const QString &module)
{
    try {
        if (!trPARAMETROS_->InTransaction())
            trPARAMETROS_->StartTransaction();
        PointStatement(PARAMETROS_, dbMain_, trPARAMETROS_);
        // The arguments are positional and follow the order GETPARAMS is called with, the new
        // value coming last.
        PARAMETROS_->ExecuteProcedure(
            QStringLiteral("SETPARAMS"),
            QVariantList{QString(), user.toUpper(), module.toUpper(), name.toUpper(), 0, 0, value});
        trPARAMETROS_->Commit();
        return true;
    } catch (const std::exception &error) {
        dbModuleLog.Write(kLogError, QStringLiteral("SetParam"), name + QStringLiteral(": ") + ExceptionMessage(error));
        EndQuietly(trPARAMETROS_, false);
        return false;
    }
}

// Reads with empty user and module. Taking the first element is sound because ReadParams returns a
// value for its one name even on failure; that value is then ParamReadFailure().
QString TClsDBDataModule::GetParam(const QString &name)
{
    return ReadParams({name}, QString(), QString()).constFirst();
}

QString TClsDBDataModule::GetParamFor(const QString &name, const QString &user, const QString &module)
{
    return ReadParams({name}, user, module).constFirst();
}

QStringList TClsDBDataModule::GetParamsFor(const QStringList &names, const QString &user, const QString &module)
{
    return ReadParams(names, user, module);
}

// The result must be looked at: false is the only sign the caller gets that the value was not
// stored.
bool TClsDBDataModule::SetParam(const QString &name, const QString &value)
{
    return WriteParam(name, value, QString(), QString());
}

bool TClsDBDataModule::SetParamFor(const QString &name, const QString &value, const QString &user,
                                   const QString &module)
{
    return WriteParam(name, value, user, module);
}

void TClsDBDataModule::CheckTypedParamLength(const QString &label, const QString &value)
{
    // A value of exactly kParamValueLength characters is still accepted. The length is counted in
    // QChar units, so a character outside the basic plane counts as two.
    if (value.size() > kParamValueLength)
        throw Exception(QStringLiteral("O valor de \"%1\" tem %2 caracteres; o limite é %3.")
                            .arg(label)
                            .arg(value.size())
                            .arg(kParamValueLength));
}

void TClsDBDataModule::StoreTypedParamFor(const QString &name, const QString &label, const QString &value,
                                          const QString &user, const QString &module)
{
    // Checked before a transaction starts, so a value that is too long is refused without asking
    // the server.
    CheckTypedParamLength(label, value);
    // A transaction of its own, so that the database's refusal reaches the user in its words.
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(dbMain_);
    transaction.SetParams(ReadCommittedParams());
    transaction.SetDefaultAction(TARollback);
    // Only the write runs inside the helper. The commit is a separate step after it, and an
    // exception from either one leaves this method for the caller to show.
    RunInTransactionReconnectingOnce(&transaction, [&] { WriteParamIn(&transaction, name, label, value, user, module); });
    transaction.Commit();
}

void TClsDBDataModule::WriteParamIn(TOrvIBTransaction *transaction, const QString &name, const QString &label,
                                    const QString &value, const QString &user, const QString &module)
{
    // Checks again because this method can be called directly with a caller's transaction. It
    // neither commits nor rolls back: the value lasts only if that caller commits.
    CheckTypedParamLength(label, value);
    TCmIBSQL sql;
    // The statement must run on the attachment of its transaction, which may be a clone; dbMain_
    // is the fallback for a transaction with no database set.
    sql.SetDatabase(transaction->DefaultDatabase() ? transaction->DefaultDatabase() : dbMain_);
    sql.SetTransaction(transaction);
    try {
        sql.ExecuteProcedure(QStringLiteral("SETPARAMS"),
                             QVariantList{QString(), user.toUpper(), module.toUpper(), name.toUpper(), 0, 0, value});
    } catch (const EFbError &error) {
        // The log names the parameter, while the message for the user names the label on screen.
        // Exceptions of other types pass through unchanged.
        dbModuleLog.Write(kLogError, QStringLiteral("SetParam"), name + QStringLiteral(": ") + error.Message());
        // The same error, so that a lost connection is still known as one, told for the field.
        throw EFbError(QStringLiteral("Não foi possível gravar \"%1\". O valor anterior foi mantido.\n\n%2").arg(label, error.Message()),
                       error.SqlCode(), error.GdsCode(), error.GdsCodes(), error.SqlState(), error.Detail());
    }
    sql.Close();
}

// ---------------------------------------------------------------- user action log

void TClsDBDataModule::LogUserAction(TOrvIBTransaction *transaction, const QString &screen,
                                     const QString &formName, const QString &text, int recordId)
{
    // Writes one row of the action log. With a caller's transaction the row shares the fate of
    // that work and is not committed here; with null it runs in trIBSQLLOG_ and is committed at
    // once. A failing insert throws, and so reaches the caller's operation.
    const QString log = UserLogText(text);
    // Wider texts would make the insert fail and, with it, the caller's operation.
    const QString tela = UserLogScreen(screen).left(255);
    const QString form = formName.left(128);

    // Held to the end, since IBSQLLOG_ and its transaction are shared and the statement is pointed
    // elsewhere in between; a second thread could otherwise run it on the wrong transaction.
    std::lock_guard lock(userLogMutex_);
    TOrvIBTransaction *tr = transaction ? transaction : trIBSQLLOG_;
    if (!transaction && !tr->InTransaction())
        tr->StartTransaction();
    TOrvIBDatabase *db = tr->DefaultDatabase() ? tr->DefaultDatabase() : dbMain_;

    auto insert = [&](TCmIBSQL *sql) {
        sql->SetSQL(QStringLiteral("insert into USUARIO_LOG( USUARIOID, MODULOID, TABLEID, FORMNAME, TELA, LOG, "
                                   "LOG_TOKEN ) values ( :USUARIOID, :MODULOID, :TABLEID, :FORMNAME, :TELA, :LOG, "
                                   ":LOG_TOKEN )"));
        sql->ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(CmSQLGlobals_->UsuarioID());
        sql->ParamByName(QStringLiteral("MODULOID")).SetAsInteger(CmSQLGlobals_->ModuloID());
        // Ids of zero or below mean the action concerns no particular record, and TABLEID is
        // stored as null.
        if (recordId > 0)
            sql->ParamByName(QStringLiteral("TABLEID")).SetAsInteger(recordId);
        else
            sql->ParamByName(QStringLiteral("TABLEID")).Clear();
        sql->ParamByName(QStringLiteral("FORMNAME")).SetAsString(form);
        sql->ParamByName(QStringLiteral("TELA")).SetAsString(tela);
        sql->ParamByName(QStringLiteral("LOG")).SetAsString(log);
        sql->ParamByName(QStringLiteral("LOG_TOKEN")).SetAsString(kEmptyGuid);
        sql->Prepare();
        sql->ExecQuery();
    };

    if (db != dbMain_) {
        // Another connection (a worker thread's): a statement of its own, made and freed in the
        // calling thread, so that no statement handle is ever shared between attachments.
        TCmIBSQL local;
        local.SetDatabase(db);
        local.SetTransaction(tr);
        insert(&local);
        local.Close();
        // Nothing to commit: trIBSQLLOG_ is set up on dbMain_, so another database comes only with
        // a caller's transaction.
        return;
    }
    PointStatement(IBSQLLOG_, db, tr);
    // Gives the shared statement back after it worked in a caller's transaction, which may be gone
    // by the next call. It runs on success and on failure alike; for the module's own transaction
    // it does nothing.
    auto release = [&] {
        if (tr != trIBSQLLOG_)
            PointStatement(IBSQLLOG_, dbMain_, trIBSQLLOG_);
    };
    try {
        insert(IBSQLLOG_);
        if (!transaction)
            tr->Commit();
    } catch (...) {
        release();
        throw;
    }
    release();
}

// ---------------------------------------------------------------- permissions

bool TClsDBDataModule::CheckUserPermission(int routine, int userId, TOrvIBTransaction *transaction,
                                           bool showDialog, int moduleId)
{
    // Decides in up to three steps: full access to the module, then the routine's own record, then
    // the user's entry for that routine. A null transaction means the module's own, ended here; a
    // caller's is started if needed but never ended. An exception derived from std::exception
    // counts as a refusal.
    const bool own = !transaction;
    TOrvIBTransaction *tr = own ? trIBSQLPERMISSAO_ : transaction;
    TCmIBSQL *sql = IBSQLPERMISSAO_;
    bool result = false;
    try {
        if (!tr->InTransaction())
            tr->StartTransaction();
        PointStatement(sql, tr->DefaultDatabase() ? tr->DefaultDatabase() : dbMain_, tr);

        sql->SetSQL(QStringLiteral("select * from USUARIO_MODULO where MODULOID = :MODULOID and USUARIOID = :USUARIOID"));
        sql->ParamByName(QStringLiteral("MODULOID")).SetAsInteger(moduleId);
        sql->ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(userId);
        sql->ExecQuery();
        // No row for this user and module leaves the answer at false and the routine is checked
        // next. The text is trimmed because a fixed-width column comes padded with blanks.
        if (!sql->Eof())
            result = sql->FieldByName(QStringLiteral("TUDO")).AsString().trimmed() == QStringLiteral("S");

        QString routineName;
        // Skipped with full access. A refusal has therefore passed through here, which is why
        // routineName is filled when the dialog below needs it.
        if (!result) {
            sql->SetSQL(QStringLiteral(
                "select * from ROTINA where CTRL_INDEX = :CTRL_INDEX and MODULOID = :MODULOID and ATIVO = 1"));
            sql->ParamByName(QStringLiteral("CTRL_INDEX")).SetAsInteger(routine);
            sql->ParamByName(QStringLiteral("MODULOID")).SetAsInteger(moduleId);
            sql->ExecQuery();
            const int routineId = sql->FieldByName(QStringLiteral("ID")).AsInteger();
            routineName = sql->FieldByName(QStringLiteral("NOME")).AsString();

            sql->SetSQL(QStringLiteral("select * from USUARIO_ROTINA where ROTINAID = :ROTINAID and USUARIOID = :USUARIOID"));
            sql->ParamByName(QStringLiteral("ROTINAID")).SetAsInteger(routineId);
            sql->ParamByName(QStringLiteral("USUARIOID")).SetAsInteger(userId);
            sql->ExecQuery();
            // A null status refuses, and so does a number other than 1 or 2.
            const auto status = sql->FieldByName(QStringLiteral("STATUS"));
            result = !status.IsNull() && (status.AsInteger() == 1 || status.AsInteger() == 2);
        }

        // The outer join returns the user's row even without a supervisor, whose name columns are
        // then null. Nothing is looked up when no handler is attached.
        if (showDialog && !result && OnNoPermission) {
            sql->SetSQL(QStringLiteral("select U2.* from USUARIO U left outer join USUARIO U2 on ( U2.ID = U.SUPERVISORID ) "
                                       "where U.ID = :ID"));
            sql->ParamByName(QStringLiteral("ID")).SetAsInteger(userId);
            sql->ExecQuery();
            const QString supervisor = sql->FieldByName(QStringLiteral("PRIMEIRO_NOME")).AsString() + QLatin1Char(' ') +
                                       sql->FieldByName(QStringLiteral("ULTIMO_NOME")).AsString();
            // Closed before the handler runs: its window may lead to another permission check,
            // which would use this same statement.
            sql->Close();
            OnNoPermission(routineName, supervisor);
        }
        sql->Close();
        if (own)
            tr->Commit();
    } catch (const std::exception &error) {
        dbModuleLog.Write(kLogError, QStringLiteral("CheckUserPermission"), ExceptionMessage(error));
        try {
            sql->Close();
        } catch (...) {
            // Closing a statement of a dead connection: it goes with the connection.
        }
        // Only reads took place, so committing loses nothing, and EndQuietly falls back to a
        // rollback if the commit fails.
        if (own)
            EndQuietly(tr, true);
        // The answer may already have been true when closing or committing failed; an error
        // refuses in that case as well.
        result = false;
        // Refused without being able to ask the server (it stayed away after a new try): the
        // user who asked for the routine is told why nothing opens.
        if (showDialog)
            ShowMessageBox(QStringLiteral("Aviso"),
                           QStringLiteral("Não foi possível verificar a permissão de acesso a esta rotina.\n\n") +
                               ExceptionMessage(error),
                           BoxIcon::Warning);
    }
    return result;
}

// ---------------------------------------------------------------- second connections

TOrvIBDatabase *TClsDBDataModule::NewConnection()
{
    // Let the calling thread's pending events through before it waits for the lock; pumping
    // them while holding it could re-enter here and deadlock.
    if (QThread::currentThread()->eventDispatcher())
        QCoreApplication::processEvents();

    // Returns an open connection with its transaction started. It belongs to the calling thread
    // and has to go back through FreeConnection.
    TOrvIBDatabase *connection = nullptr;
    TOrvIBTransaction *tr = nullptr;
    {
        // Held for numbering and registering only. Opening may take long and happens outside, so
        // other threads are not kept waiting.
        std::lock_guard lock(connectionMutex_);
        const int number = ++connectionCounter_;
        // No QObject owner: the object belongs to the calling thread, and the module keeps
        // the list of what it has to free.
        connection = new TOrvIBDatabase(nullptr);
        connection->SetName(QStringLiteral("Clone_%1").arg(number));
        tr = new TOrvIBTransaction(nullptr);
        tr->SetName(QStringLiteral("trClone_%1").arg(number));
        // The thread is stored beside the connection because ThreadConnection searches by it.
        connections_.emplace_back(connection, QThread::currentThread());
    }
    try {
        connection->SetSQLDialect(3);
        connection->SetLoginPrompt(false);
        // Database, login and transaction parameters are copied from the main pair. The
        // BeforeConnect hook is not, so creating the embedded database remains the task of
        // dbMain_.
        connection->SetDatabaseName(dbMain_->DatabaseName());
        connection->SetParams(dbMain_->Params());
        // Linked both ways: BindDataSets finds the transaction from the connection, while the log
        // and the permission check find the connection from the transaction.
        connection->SetDefaultTransaction(tr);
        tr->SetDefaultDatabase(connection);
        tr->SetParams(trMain_->Params());
        connection->Open();
        tr->StartTransaction();
    } catch (...) {
        {
            // Off the list before it is deleted, so that neither a search nor the destructor meets
            // a freed pointer.
            std::lock_guard lock(connectionMutex_);
            ForgetConnection(connections_, connection);
        }
        delete tr;
        delete connection;
        throw;
    }
    return connection;
}

void TClsDBDataModule::FreeConnection(TOrvIBDatabase *connection, bool commit)
{
    // Null is accepted and does nothing. Otherwise the connection and its transaction are deleted
    // even when ending or closing fails; the first error is thrown afterwards, and the pointer
    // must not be used again in either case.
    if (!connection)
        return;
    TOrvIBTransaction *tr = connection->DefaultTransaction();
    std::exception_ptr failure;
    try {
        if (tr && tr->InTransaction())
            commit ? tr->Commit() : tr->Rollback();
    } catch (...) {
        // The error is saved before the rollback is tried: the caller has to learn that its commit
        // did not happen.
        failure = std::current_exception();
        EndQuietly(tr, false);
    }
    try {
        connection->Close();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    {
        // The entry goes before the object, as in the failure branch of NewConnection, and the
        // lock is released before the deletes.
        std::lock_guard lock(connectionMutex_);
        ForgetConnection(connections_, connection);
    }
    delete tr;
    delete connection;
    if (failure)
        std::rethrow_exception(failure);
}

int TClsDBDataModule::OpenConnectionCount() const
{
    std::lock_guard lock(connectionMutex_);
    return int(connections_.size());
}

// ---------------------------------------------------------------- error logs

void TClsDBDataModule::AddError(const QString &message)
{
    // The lock covers the entry and the writing, so two threads cannot write the log at once. The
    // whole list is handed over, not just the new entry.
    std::lock_guard lock(logMutex_);
    TLogError entry;
    entry.Message = message;
    entry.Time = QDateTime::currentDateTime();
    entry.ComputerName = ErrorLogComputerName();
    errors_.append(entry);
    WriteExceptionLog(errors_, ExceptionLogFolder(), QDateTime::currentDateTime(), ScreenFormsText());
}

void TClsDBDataModule::AddDatabaseError(const QString &message, int sqlCode, const QString &detail)
{
    // Database errors have their own list and log, with SQL code, detail and database name. The
    // name stays empty when dbMain_ does not exist yet.
    std::lock_guard lock(logMutex_);
    TLogErrorDataBase entry;
    entry.SQLCODE = sqlCode;
    entry.Message = message;
    entry.Detail = detail;
    entry.Time = QDateTime::currentDateTime();
    entry.ServerName = dbMain_ ? dbMain_->DatabaseName() : QString();
    entry.ComputerName = ErrorLogComputerName();
    databaseErrors_.append(entry);
    WriteDatabaseErrorLog(databaseErrors_, DatabaseErrorLogFolder(), QDateTime::currentDateTime(), ScreenFormsText());
}

void TClsDBDataModule::WriteUnwrittenLogs() noexcept
{
    std::lock_guard lock(logMutex_);
    const QString forms = ScreenFormsText();
    // Two separate blocks, so that a failure in the first log does not keep the second from being
    // written. Errors are dropped because the destructor calls this.
    try {
        WriteExceptionLog(errors_, ExceptionLogFolder(), QDateTime::currentDateTime(), forms);
    } catch (...) {
    }
    try {
        WriteDatabaseErrorLog(databaseErrors_, DatabaseErrorLogFolder(), QDateTime::currentDateTime(), forms);
    } catch (...) {
    }
}

void TClsDBDataModule::LogError(const QString &message)
{
    AddError(message);
}

void TClsDBDataModule::LogAndShowError(const std::exception &error, bool silent)
{
    // An abort is logged like other errors but never shown; `silent` suppresses the box for the
    // rest.
    AddError(ExceptionMessage(error));
    if (!silent && !dynamic_cast<const EAbort *>(&error))
        ShowMessage(ExceptionMessage(error));
}

void TClsDBDataModule::HandleException(QObject *sender, const std::exception &error)
{
    // The server dropped a connection: when it was the main one, it is let go, so that the
    // next action connects again instead of failing on the dead one.
    if (OnOwnThread() && dbMain_ && IsConnectionLostError(error))
        dbMain_->ProbeConnection();
    // Logged before anything is shown, so the record exists while the user still has the box open.
    // Database errors go to their own list with code and detail, the others to the general one.
    if (const auto *dbError = dynamic_cast<const EFbError *>(&error))
        AddDatabaseError(dbError->Message(), dbError->SqlCode(), dbError->Detail());
    else
        AddError(ExceptionMessage(error));
    if (!OnOwnThread()) {
        // The windows of OnError live on the user-interface thread; a plain box can be shown
        // from here (the call waits for the answer there).
        if (!dynamic_cast<const EAbort *>(&error))
            ShowMessage(ExceptionMessage(error));
        return;
    }
    if (OnError) {
        // A copy, taken under the lock and handed over after its release, so the handler can log
        // further errors while its window is open.
        const QList<TLogErrorDataBase> databaseErrors = DatabaseErrors();
        OnError(error, databaseErrors);
    }
}

// Returned by value: the caller can go through the entries while other threads add new ones.
QList<TLogErrorDataBase> TClsDBDataModule::DatabaseErrors() const
{
    std::lock_guard lock(logMutex_);
    return databaseErrors_;
}

QList<TLogError> TClsDBDataModule::Errors() const
{
    std::lock_guard lock(logMutex_);
    return errors_;
}

} // namespace tarvix
