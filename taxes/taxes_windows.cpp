/*
 * Connects the tax windows to the main menu and queues the start-up work of the tax subsystem.
 * RegisterTaxesWindows fills the window table and the main window's hooks at once, but only queues
 * the two module steps, because they need data modules that are created later.
 */
#include "taxes/taxes_windows.h"

#include "forms/menu/feature_windows.h"
#include "forms/menu/main_window_hooks.h"
#include "framework/data/orv_ib_database.h"
#include "platform/data/datasource.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "registry/core/dm_tarvix.h"
#include "taxes/calendar/due_dates.h"
#include "taxes/catalogue/frm_cad_impostos.h"
#include "taxes/clienttaxes/frm_cad_imposto_cliente.h"
#include "taxes/eprotocol/dm_protocolo.h"
#include "taxes/eprotocol/frm_manutencao_protocolo_novo.h"
#include "taxes/imported/frm_autorizar_impostos_importados.h"
#include "taxes/manual/frm_lancar_impostos.h"
#include "taxes/search/frm_pesquisa_protocolo.h"
#include "taxes/authgroups/frm_cad_grupo_autorizacao.h"
#include "taxes/groups/frm_grupos_vencimento.h"
#include "taxes/reports/rpt_imp_sem_protocolo.h"
#include "taxes/reports/rpt_impostos.h"
#include "taxes/reports/rpt_rastreador_impostos.h"
#include "taxes/withheld/frm_contrato106.h"

namespace tarvix {

namespace {

// Does nothing while there is no main data module or its database is not in use, so a call that
// comes too early leaves the holidays unloaded. It takes no arguments because it is also stored as
// dmTarvix's LoadHolidays.
void loadOfficeHolidays()
{
    if (ClsDBDataModule && ClsDBDataModule->dbMain() && ClsDBDataModule->dbMain()->InUse())
        CarregaFeriados(ClsDBDataModule->dbMain());
}

} // namespace

void RegisterTaxesWindows()
{
    // A second call must do nothing: the start-up steps are appended to a list, and registering
    // again would queue them twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Each window is entered under its class name as text, so renaming a class means changing the
    // text and whatever looks it up.
    RegisterFeatureWindow(QStringLiteral("TfrmCadImpostos"), FormClassOf<TfrmCadImpostos>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadImpostoCliente"), FormClassOf<TfrmCadImpostoCliente>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadGrupoCAE"), FormClassOf<TfrmCadGrupoCAE>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadGrupoISS"), FormClassOf<TfrmCadGrupoISS>());
    RegisterFeatureWindow(QStringLiteral("TfrmVencimentoCAE"), FormClassOf<TfrmVencimentoCAE>());
    RegisterFeatureWindow(QStringLiteral("TfrmVencimentoISS"), FormClassOf<TfrmVencimentoISS>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadGrupoAutorizacao"), FormClassOf<TfrmCadGrupoAutorizacao>());
    RegisterFeatureWindow(QStringLiteral("TfrmSelImpostos"), FormClassOf<TfrmSelImpostos>());
    RegisterFeatureWindow(QStringLiteral("TfrmSelImpSemProtocolo"), FormClassOf<TfrmSelImpSemProtocolo>());
    RegisterFeatureWindow(QStringLiteral("TfrmSelImpostoRastreadorNovo"), FormClassOf<TfrmSelImpostoRastreadorNovo>());
    RegisterFeatureWindow(QStringLiteral("TfrmContrato106"), FormClassOf<TfrmContrato106>());
    RegisterFeatureWindow(QStringLiteral("TfrmManutencaoProtocoloNovo"), FormClassOf<TfrmManutencaoProtocoloNovo>());
    RegisterFeatureWindow(QStringLiteral("TfrmAutorizarImpostosImportados"),
                          FormClassOf<TfrmAutorizarImpostosImportados>());
    RegisterFeatureWindow(QStringLiteral("TfrmPesquisaProtocolo"), FormClassOf<TfrmPesquisaProtocolo>());
    RegisterFeatureWindow(QStringLiteral("TfrmLancarImpostos"), FormClassOf<TfrmLancarImpostos>());
    // Through these hooks the main window can reach the protocol search without including its
    // form.
    MainWindowHooks().IsProtocolSearchOpen = IsProtocolSearchOpen;
    MainWindowHooks().OpenProtocolSearch = OpenProtocolSearchNotSent;
    // After the registry's modules: the main data module exists by then.
    StartupModuleSteps().push_back([](QObject *) {
        // Storing the function lets dmTarvix load the holidays again later; the call below makes
        // the first load even without dmTarvix.
        if (dmTarvix)
            dmTarvix->LoadHolidays = loadOfficeHolidays;
        loadOfficeHolidays();
    });
    // The protocol data module lives as long as the main data module that owns it.
    StartupModuleSteps().push_back([](QObject *owner) {
        // Made once, and only with a main data module, whose database the constructor takes.
        if (!dmProtocolo && ClsDBDataModule)
            dmProtocolo = new TdmProtocolo(ClsDBDataModule->dbMain(), owner);
    });
}

} // namespace tarvix
