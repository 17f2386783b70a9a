/*
 * Gathers the set-up of the importer family in one call: each importer's own register function is
 * run in turn, and the two import windows are added to the feature windows under their form names.
 * Nothing is read from any source system here.
 */
#include "importers/importers_windows.h"

#include "forms/menu/feature_windows.h"
#include "importers/asplan/dm_importacao_asplan.h"
#include "importers/contmatic/dm_importacao.h"
#include "importers/clientonly/client_only_importer.h"
#include "importers/dexion/dexion_importer.h"
#include "importers/dominio/dominio_importer.h"
#include "importers/intsys/dm_importacao_intsys.h"
#include "importers/netspeed/dm_importacao_netspeed.h"
#include "importers/prosoft/dm_importacao_prosoft.h"
#include "importers/windows/frm_importar_cliente.h"
#include "importers/windows/frm_importar_movimento.h"
#include "importers/alterdata/dm_importacao_alterdata.h"
#include "importers/glandata/dm_importacao_glandata.h"
#include "importers/sci/dm_importacao_sci.h"

namespace tarvix {

void RegisterImportersWindows()
{
    RegisterContmaticImporter();
    RegisterAsplanImporter();
    RegisterProsoftImporter();
    // The string is the name the window is registered under and the template argument is the form
    // class behind it, so the two must be changed together.
    RegisterFeatureWindow(QStringLiteral("TfrmImportarCliente"), FormClassOf<TfrmImportarCliente>());
    RegisterFeatureWindow(QStringLiteral("TfrmImportarMovimento"), FormClassOf<TfrmImportarMovimento>());
    RegisterImportadorSCI();
    RegisterImportadorGlanData();
    RegisterImportadorAlterdata();
    RegisterDominioImporter();
    RegisterClientOnlyImporters();
    RegisterDexionImporter();
    RegisterImportadorIntSys();
    RegisterImportadorNetSpeed();
}

} // namespace tarvix
