#include "framework/data/cls_data_module.h"

#include <map>

#include <QPointer>

#include "framework/data/cm_dataset.h"
#include "framework/data/db_module_hooks.h"

namespace tarvix {

namespace {
std::map<std::type_index, QPointer<TClsDataModule>> &instances()
{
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

void TClsDataModule::Loaded()
{
    TDataModule::Loaded();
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
    IDBModuleHooks *hooks = DBModuleHooks();
    if (!hooks)
        return;
    for (QObject *child : children())
        if (auto *ds = qobject_cast<TCmDataSet *>(child)) {
            ds->SetDatabase(hooks->MainDatabase());
            ds->SetSQLGlobals(hooks->MainSQLGlobals());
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
