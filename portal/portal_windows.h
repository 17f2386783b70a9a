#pragma once
// The portal library's part in the program: the upload queue ("Central Upload") as the main data
// module's queue, its show/hide hooks on the main window, and the upload windows in the main
// menu's table. app/ calls it once, before the main window is built.

namespace tarvix {

void RegisterPortalWindows();

} // namespace tarvix
