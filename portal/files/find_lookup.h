#pragma once
// A key edit of the file windows that opens the program's find window over its look-up data set
// (Ctrl+Enter or its button), as the data forms' selectors and look-up fields do.

namespace tarvix {

class TCmTavinCustom;

// Binds the find window registered at start-up; called when the window shows.
void UseFindWindowForLookUp(TCmTavinCustom *edit);

} // namespace tarvix
