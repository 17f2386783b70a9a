#include "importers/importers_windows.h"

#include "forms/menu/feature_windows.h"
#include "importers/asplan/dm_importacao_asplan.h"
#include "importers/contmatic/dm_importacao.h"
#include "importers/prosoft/dm_importacao_prosoft.h"
#include "importers/windows/frm_importar_cliente.h"
#include "importers/windows/frm_importar_movimento.h"

namespace tarvix {

void RegisterImportersWindows()
{
    RegisterContmaticImporter();
    RegisterAsplanImporter();
    RegisterProsoftImporter();
    RegisterFeatureWindow(QStringLiteral("TfrmImportarCliente"), FormClassOf<TfrmImportarCliente>());
    RegisterFeatureWindow(QStringLiteral("TfrmImportarMovimento"), FormClassOf<TfrmImportarMovimento>());
}

} // namespace tarvix
