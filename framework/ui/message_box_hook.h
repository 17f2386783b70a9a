#pragma once
// For tests that judge a real box (its place, the window that takes the keys after it): with no
// responder installed (orvmessage.h), a box is shown and handed to the hook, which answers it (a
// button clicked) in place of the box's loop; a box left unanswered answers as closed.

#include <functional>

class QMessageBox;

namespace tarvix {

// Returns the hook it replaces; empty: real loops.
using MessageBoxShownHook = std::function<void(QMessageBox *box)>;
MessageBoxShownHook SetMessageBoxShownHook(MessageBoxShownHook hook);

} // namespace tarvix
