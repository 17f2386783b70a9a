#include "registry/registry_windows.h"

#include "framework/data/cls_data_module.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/options/frm_opcoes.h"
#include "startup/app/tarvix_core.h"
#include "startup/mainwindow/main_menu.h"

namespace tarvix {

void RegisterRegistryWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFeatureWindow(QStringLiteral("TfrmOpcoes"), FormClassOf<TfrmOpcoes>());
    StartupModuleSteps().push_back([](QObject *application) { TClsDataModule::Create<TdmCommon>(application); });
    StartupModuleSteps().push_back([](QObject *application) { TClsDataModule::Create<TdmTarvix>(application); });
}

} // namespace tarvix
