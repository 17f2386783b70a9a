/*
 * Keeps the pointer to the registered connection module and holds the rule that hands a
 * connection, a transaction and the user context to the components of an owner. The pointer is
 * only stored, never deleted here, so whoever registers a module must remove it before it goes
 * away.
 */
#include "framework/data/db_module_hooks.h"

#include <QCoreApplication>
#include <QThread>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"

namespace tarvix {

namespace {
IDBModuleHooks *g_hooks = nullptr;
}

IDBModuleHooks *DBModuleHooks()
{
    return g_hooks;
}

void SetDBModuleHooks(IDBModuleHooks *hooks)
{
    g_hooks = hooks;
}

bool OnInterfaceThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void BindOwnedComponents(QObject *owner, TOrvIBDatabase *database, TOrvIBTransaction *transaction,
                         TCmSQLGlobals *globals, bool withUserContext)
{
    if (!owner)
        return;
    // children() lists direct children only; components owned by a child need a call of their own.
    for (QObject *child : owner->children()) {
        auto *component = qobject_cast<TComponent *>(child);
        // The tag is tested as a bit: Tag 33 (32 + 1) is passed over, Tag 1 is bound.
        if (!component || (component->Tag() & kOwnConnectionTag))
            continue;
        // Each property is filled only where it is empty, so what a component was given earlier
        // stays, and a data set may keep its own database yet take the shared transaction.
        if (auto *ds = qobject_cast<TCmDataSet *>(component)) {
            if (!ds->Database())
                ds->SetDatabase(database);
            if (!ds->Transaction())
                ds->SetTransaction(transaction);
            if (withUserContext && !ds->SQLGlobals())
                ds->SetSQLGlobals(globals);
        } else if (auto *sql = qobject_cast<TCmIBSQL *>(component)) {
            if (!sql->Database())
                sql->SetDatabase(database);
            if (!sql->Transaction())
                sql->SetTransaction(transaction);
        } else if (auto *tr = qobject_cast<TOrvIBTransaction *>(component)) {
            if (!tr->DefaultDatabase())
                tr->SetDefaultDatabase(database);
        }
    }
}

} // namespace tarvix
