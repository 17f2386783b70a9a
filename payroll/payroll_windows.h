#pragma once
// The payroll library's part in the program: its windows in the main menu's table. app/ calls
// it once, before the main window is built.

namespace tarvix {

void RegisterPayrollWindows();

} // namespace tarvix
