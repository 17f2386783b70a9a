/*
 * Binds a module's data sets to a database and keeps the one shared instance of each module type.
 * OwnConnection makes the choice for both Loaded and SetupDataSets: the module's own connection, a
 * worker thread's, or nullptr, which on the interface thread means the main database from the
 * hooks. RunConstruction runs Construct before SetupDataSets, so data sets made during
 * construction are bound too.
 */
#include "framework/data/cls_data_module.h"

#include <map>

#include <QPointer>

#include "framework/data/cm_dataset.h"
#include "framework/data/db_module_hooks.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"

namespace tarvix {

namespace {
std::map<std::type_index, QPointer<TClsDataModule>> &instances()
{
    // The QPointer turns null when its module is destroyed, so FindInstance gives nullptr for a
    // freed module and the caller can build and register another.
    static std::map<std::type_index, QPointer<TClsDataModule>> map;
    return map;
}
} // namespace

TClsDataModule::TClsDataModule(QObject *owner, bool autoSetup) : TDataModule(owner), autoSetup_(autoSetup) {}

void TClsDataModule::RunConstruction()
{
    Construct();
    if (autoSetup_)
        SetupDataSets();
}

TOrvIBDatabase *TClsDataModule::OwnConnection() const
{
    if (connection_)
        return connection_;
    // The interface thread stops here, so a thread connection is never asked for on it.
    if (OnInterfaceThread())
        return nullptr;
    IDBModuleHooks *hooks = DBModuleHooks();
    return hooks ? hooks->ThreadConnection() : nullptr;
}

void TClsDataModule::Loaded()
{
    TDataModule::Loaded();
    if (TOrvIBDatabase *own = OwnConnection()) {
        BindOwnedComponents(this, own, own->DefaultTransaction(), nullptr, false);
        return;
    }
    // A worker thread without a connection of its own binds nothing.
    if (!OnInterfaceThread())
        return;
    if (IDBModuleHooks *hooks = DBModuleHooks())
        hooks->BindDataSets(this, true);
}

void TClsDataModule::DoCreate()
{
    TDataModule::DoCreate();
    CreateComponents();
}

void TClsDataModule::SetupDataSets()
{
    TOrvIBDatabase *own = OwnConnection();
    IDBModuleHooks *hooks = DBModuleHooks();
    if (!own && (!hooks || !OnInterfaceThread()))
        return;
    for (QObject *child : children()) {
        auto *ds = qobject_cast<TCmDataSet *>(child);
        if (!ds)
            continue;
        if (own) {
            ds->SetSQLGlobals(nullptr);
            ds->SetDatabase(own);
            // A transaction already on this connection is kept; one of another database, or none,
            // gives way to the default transaction.
            if (!ds->Transaction() || ds->Transaction()->DefaultDatabase() != own)
                ds->SetTransaction(own->DefaultTransaction());
        } else {
            ds->SetDatabase(hooks->MainDatabase());
            ds->SetSQLGlobals(hooks->MainSQLGlobals());
        }
    }
}

TClsDataModule *TClsDataModule::FindInstance(std::type_index type)
{
    auto it = instances().find(type);
    return it == instances().end() ? nullptr : it->second.data();
}

void TClsDataModule::RegisterInstance(std::type_index type, TClsDataModule *module)
{
    instances()[type] = module;
}

} // namespace tarvix
