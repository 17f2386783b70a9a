#pragma once
// The office registry's part in the program: its windows in the main menu's table and its two
// shared data modules in the start-up sequence (the client data module, then the main one).
// app/ calls it once, before the main window is built.

namespace tarvix {

void RegisterRegistryWindows();

} // namespace tarvix
