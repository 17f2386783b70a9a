#include "registry/registry_windows.h"

#include "framework/data/cls_data_module.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/options/frm_opcoes.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "registry/processes/frm_processos.h"
#include "registry/processes/frm_sel_processos.h"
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
    // Processes: types with their check lists, the manager, the report.
    RegisterFeatureWindow(QStringLiteral("TfrmCadTipoProcesso"), FormClassOf<TfrmCadTipoProcesso>());
    RegisterFeatureWindow(QStringLiteral("TfrmProcessos"), FormClassOf<TfrmProcessos>());
    RegisterFeatureWindow(QStringLiteral("TfrmSelProcessos"), FormClassOf<TfrmSelProcessos>());
    StartupModuleSteps().push_back([](QObject *application) { TClsDataModule::Create<TdmCommon>(application); });
    StartupModuleSteps().push_back([](QObject *application) { TClsDataModule::Create<TdmTarvix>(application); });
}

} // namespace tarvix
