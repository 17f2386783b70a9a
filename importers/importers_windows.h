#pragma once

namespace tarvix {

// The importers' windows in the menu table ("Importar Cliente", "Movimento do Mês...") and the
// in-program importers in the importer family.
void RegisterImportersWindows();

} // namespace tarvix
