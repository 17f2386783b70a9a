#pragma once

namespace tarvix {

// The importers' windows in the menu table ("Importar Cliente", "Movimento do Mês...") and the
// importer family's members.
void RegisterImportersWindows();

} // namespace tarvix
