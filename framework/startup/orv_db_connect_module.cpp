/*
 * Opens the main database and can move a live connection to another database. ConnectWithRetry
 * takes the name from the configuration and loops over ConnectDatabase, letting OnConnectFailed
 * change the name between attempts. ConnectDatabase notes the active datasets and transactions,
 * closes the connection, prepares and checks the new database, then reopens what it noted, or
 * returns to the old name on failure. The text for the user travels in lastFailure_, while success
 * is read from the state of the connection itself.
 */
#include "framework/startup/orv_db_connect_module.h"

#include <QList>
#include <QPointer>

#include "framework/config/orv_config.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/schema/database_builder.h"
#include "framework/log/orv_unit_log.h"
#include "framework/schema/orv_db_admin.h"
#include "platform/core/exception_message.h"
#include "framework/schema/orv_db_version.h"

namespace tarvix {

namespace {

TOrvDBConnectModule *g_instance = nullptr;

const TOrvUnitLog connectLog(QStringLiteral("orv_db_connect_module"));

// An exception while fetching the configuration becomes null, so callers test the pointer and can
// still connect without a configuration.
std::shared_ptr<TOrvConfigBases> Config()
{
    try {
        return TOrvConfigBasesSingleton::GetInstance();
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace

TOrvDBConnectModule::TOrvDBConnectModule(QObject *owner, bool autoSetup) : TClsDataModule(owner, autoSetup)
{
    setObjectName(QStringLiteral("OrvDBConnectModule"));
}

TOrvIBDatabase *TOrvDBConnectModule::MainDatabase() const
{
    return ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr;
}

bool TOrvDBConnectModule::ConnectWithRetry(QString &message)
{
    TOrvIBDatabase *db = MainDatabase();
    if (db && db->Connected())
        return true;
    if (OnBeforeConnect)
        OnBeforeConnect();
    // The destructor pairs OnAfterConnect with OnBeforeConnect on each way out from here,
    // exceptions included. The handler must not throw, because a destructor is noexcept by
    // default.
    struct AfterConnect {
        TOrvDBConnectModule *self;
        ~AfterConnect()
        {
            if (self->OnAfterConnect)
                self->OnAfterConnect();
        }
    } after{this};

    auto config = Config();
    QString name = config ? config->GetDatabaseName()->GetValue().trimmed() : QString();
    bool retry = true;
    // An empty name counts as a failed attempt without calling ConnectDatabase. Without a handler
    // there is one attempt; with one, retry stays true until the handler clears it. If the handler
    // turns "" into " main.fdb ", the next round tries "main.fdb".
    while (retry && (name.isEmpty() || !ConnectDatabase(name, message))) {
        if (name.isEmpty())
            lastFailure_ = DescribeConnectionFailure(name);
        if (OnConnectFailed)
            OnConnectFailed(name, retry);
        else
            retry = false;
        name = name.trimmed();
        if (config)
            config->GetDatabaseName()->SetValue(name);
    }
    // The handlers ran in between, so the result comes from the connection as it is now, not from
    // how the loop ended.
    db = MainDatabase();
    return db && db->Connected();
}

bool TOrvDBConnectModule::RunSchemaCheck(const QString &name, QString &message)
{
    // On false the reason is either in message or, when that is empty, in the singleton's
    // LastError(), which ConnectDatabase then reads.
    return TOrvDBVersionCommonSingleton::GetInstance()->CheckDatabaseVersion(name, message);
}

bool TOrvDBConnectModule::ConnectDatabase(const QString &givenName, QString &message)
{
    // A relative file name (as "connection.ini" keeps the default) is the program folder's.
    const QString name = TOrvConfigBases::DatabaseNameForUse(givenName);
    TOrvIBDatabase *db = MainDatabase();
    lastFailure_.clear();
    if (!db || name.trimmed().isEmpty()) {
        lastFailure_ = DescribeConnectionFailure(QString());
        return false;
    }

    // Stays empty unless an open connection gets closed below, and so tells the failure path
    // whether there is something to restore.
    QString oldName;
    // QPointer turns null if an object is deleted during the switch, and reopen() then skips it.
    QList<QPointer<TCmDataSet>> openDataSets;
    QList<QPointer<TOrvIBTransaction>> activeTransactions;
    // Serves both the new database and the return to the old one. The connection opens first, then
    // transactions, then datasets; whatever is already active by then is left alone.
    auto reopen = [&] {
        db->Open();
        for (const auto &tr : activeTransactions)
            if (tr && !tr->InTransaction())
                tr->StartTransaction();
        for (const auto &ds : openDataSets)
            if (ds && !ds->Active())
                ds->Open();
    };

    try {
        if (db->Connected()) {
            // The resolved name is compared, so asking for the database already open succeeds
            // without a schema check or a save.
            if (db->DatabaseName() == name)
                return true;
            oldName = db->DatabaseName();
            // ClsDBDataModule cannot be null here, because db was obtained through it.
            if (TCmSQLGlobals *globals = ClsDBDataModule->CmSQLGlobals())
                for (int i = 0; i < globals->DataSetCount(); ++i)
                    if (TCmDataSet *ds = globals->DataSets(i); ds && ds->Active())
                        openDataSets.append(ds);
            for (TOrvIBTransaction *tr : db->Transactions())
                if (tr->InTransaction()) {
                    activeTransactions.append(tr);
                    tr->SetActive(false);
                }
            db->Close();
        }
        db->SetDatabaseName(name);
        // The first start of an installation creates its embedded database before the check;
        // a half-made database is rebuilt or refused here, never handed to the check.
        // A program folder this user cannot write gets the plain advice, before the build tries
        // to make the folder or the engine refuses the file in English.
        const QString folderProblem = EmbeddedDefaultDatabaseProblem(name);
        QString prepareError;
        // Another start of this program folder waits until this one has its database open.
        const TDatabaseStartGuard startGuard(folderProblem.isEmpty() ? name : QString());
        // Only a passed schema check reaches reopen(). The other branches just record the reason,
        // and the Connected() test after the try block decides the outcome.
        if (!folderProblem.isEmpty()) {
            lastFailure_ = folderProblem;
        } else if (!PrepareDatabaseForConnection(name, &prepareError)) {
            message = prepareError;
            lastFailure_ = prepareError;
        } else if (RunSchemaCheck(name, message)) {
            reopen();
        } else if (message.isEmpty()) {
            lastFailure_ = DescribeConnectionFailure(name, TOrvDBVersionCommonSingleton::GetInstance()->LastError());
        } else {
            lastFailure_ = message;
        }
    } catch (const std::exception &e) {
        connectLog.Write(kLogError, QStringLiteral("ConnectDatabase"), name + QStringLiteral(": ") + ExceptionMessage(e));
        lastFailure_ = DescribeConnectionFailure(name, ExceptionMessage(e));
        try {
            // reopen() may have connected and then failed on a transaction or dataset. Closing
            // makes the test below see a failure and restore the old database.
            if (db->Connected())
                db->Close();
        } catch (const std::exception &) {
        }
    }

    if (!db->Connected()) {
        if (lastFailure_.isEmpty())
            lastFailure_ = DescribeConnectionFailure(name);
        // A refused or failed switch leaves the previous connection as it was.
        if (!oldName.isEmpty()) {
            // An error while restoring is only logged, so lastFailure_ still explains why the
            // requested switch failed.
            try {
                db->SetDatabaseName(oldName);
                reopen();
            } catch (const std::exception &again) {
                connectLog.Write(kLogError, QStringLiteral("ConnectDatabase"),
                      oldName + QStringLiteral(": ") + QString::fromUtf8(again.what()));
            }
        }
        return false;
    }
    if (auto config = Config()) {
        // Stores the resolved name, and only once connected. A failed save is logged but does not
        // undo the connection.
        config->GetDatabaseName()->SetValue(name);
        try {
            config->Save();
        } catch (const std::exception &e) {
            connectLog.Write(kLogError, QStringLiteral("ConnectDatabase"), QString::fromUtf8(e.what()));
        }
    }
    return true;
}

TOrvDBConnectModule *DBConnectModuleInstance()
{
    if (!g_instance)
        g_instance = TClsDataModule::CreateModule<TOrvDBConnectModule>(nullptr, true);
    return g_instance;
}

// Pointers handed out earlier are dead after this; the next DBConnectModuleInstance() makes a new
// module.
void ResetDBConnectModuleInstance()
{
    if (g_instance)
        g_instance->Free();
    g_instance = nullptr;
}

} // namespace tarvix
