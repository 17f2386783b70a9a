#pragma once
// The tax subsystem's part in the program: its windows in the main menu's table, the holiday
// cache of the due-date calendar (loaded at start-up and before every movement import).
// app/ calls it once, before the main window is built.

namespace tarvix {

void RegisterTaxesWindows();

} // namespace tarvix
