/*
 * Fills the shared tables that the main window and the start-up sequence work from: window classes
 * under their names, a hook for the saved options, and two start-up steps. The data modules are
 * not created here; their steps hold lambdas that create them when run with the application
 * object.
 */
#include "registry/registry_windows.h"

#include "forms/menu/feature_windows.h"
#include "forms/menu/main_window_hooks.h"
#include "framework/data/cls_data_module.h"
#include "registry/clientcfg/frm_cad_configuracao_cliente.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "registry/clients/client_report.h"
#include "registry/clients/frm_cad_cliente.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/dialogs/frm_exportar_anexos.h"
#include "registry/holidays/frm_cad_feriado.h"
#include "registry/office/frm_dados_empresa.h"
#include "registry/options/frm_opcoes.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "registry/processes/frm_processos.h"
#include "registry/processes/frm_sel_processos.h"

namespace tarvix {

void RegisterRegistryWindows()
{
    // Start-up steps are appended to a list, so a second pass would add both of them again; the
    // flag makes every call after the first return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFeatureWindow(QStringLiteral("TfrmOpcoes"), FormClassOf<TfrmOpcoes>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadCliente"), FormClassOf<TfrmCadCliente>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadFeriado"), FormClassOf<TfrmCadFeriado>());
    RegisterFeatureWindow(QStringLiteral("TfrmDadosEmpresa"), FormClassOf<TfrmDadosEmpresa>());
    RegisterFeatureWindow(QStringLiteral("TfrmSelCliente"), FormClassOf<TfrmSelCliente>());
    RegisterFeatureWindow(QStringLiteral("TfrmExportarAnexos"), FormClassOf<TfrmExportarAnexos>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadConfiguracaoCliente"), FormClassOf<TfrmCadConfiguracaoCliente>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadUsuarioCliente"), FormClassOf<TfrmCadUsuarioCliente>());
    // Processes: types with their check lists, the manager, the report.
    RegisterFeatureWindow(QStringLiteral("TfrmCadTipoProcesso"), FormClassOf<TfrmCadTipoProcesso>());
    RegisterFeatureWindow(QStringLiteral("TfrmProcessos"), FormClassOf<TfrmProcessos>());
    RegisterFeatureWindow(QStringLiteral("TfrmSelProcessos"), FormClassOf<TfrmSelProcessos>());
    // after the options are saved the main window shows or hides its authorisation-group item
    TfrmOpcoes::AfterSave() = [] {
        // The action is looked up at each save, not when this hook is stored, so the main window
        // may install it after this registration; an empty one is skipped.
        if (const auto &adjust = MainWindowActions().AjustarMenuGrupoAutorizacao)
            adjust();
    };
    // The order of these two lines is the order of the steps in the list: TdmCommon goes in ahead
    // of TdmTarvix.
    StartupModuleSteps().push_back([](QObject *application) { TClsDataModule::Create<TdmCommon>(application); });
    StartupModuleSteps().push_back([](QObject *application) { TClsDataModule::Create<TdmTarvix>(application); });
}

} // namespace tarvix
