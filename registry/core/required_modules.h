#pragma once
// The shared data modules a window cannot work without. The start makes them before the main
// window opens any window, so a missing one means a broken start: the window refuses to open
// with a plain message instead of opening empty. Guards that merely skip work stay only where
// a module may already be gone (a window closed while the program shuts down).

namespace tarvix {

class TdmCommon;
class TdmTarvix;

// The module, or an Exception "Os dados do escritório não foram carregados...".
TdmCommon &RequiredDmCommon();
TdmTarvix &RequiredDmTarvix();

} // namespace tarvix
