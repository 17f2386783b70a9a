#include "importers/importers_windows.h"

#include "forms/menu/feature_windows.h"
#include "importers/clientonly/client_only_importer.h"
#include "importers/dexion/dexion_importer.h"
#include "importers/dominio/dominio_importer.h"
#include "importers/windows/frm_importar_cliente.h"
#include "importers/windows/frm_importar_movimento.h"

namespace tarvix {

void RegisterImportersWindows()
{
    RegisterFeatureWindow(QStringLiteral("TfrmImportarCliente"), FormClassOf<TfrmImportarCliente>());
    RegisterFeatureWindow(QStringLiteral("TfrmImportarMovimento"), FormClassOf<TfrmImportarMovimento>());
    RegisterDominioImporter();
    RegisterClientOnlyImporters();
    RegisterDexionImporter();
}

} // namespace tarvix
