#pragma once

namespace tarvix {

// The importers' windows in the menu table ("Importar Cliente", "Movimento do Mês...").
void RegisterImportersWindows();

} // namespace tarvix
