#pragma once
// The keyboard's way into a window: a window opens with the focus on the first control of the
// page shown, unless it put the focus somewhere of its own while showing; and the keys of a page
// control (Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDown, Ctrl+PgUp) turn its pages from wherever the
// focus is in the window, the focus going on to the first control of the page turned to (a page
// with none leaves it where it was).

#include <Qt>

class QWidget;

namespace tarvix {

// The first widget inside `root` (the window itself when it is the window), in tab order, that
// Tab reaches: shown, enabled, taking the focus by Tab; a page control's tab bar and a list's
// cell editors are not controls here. Null when none.
QWidget *FirstFocusableControl(QWidget *root);

// Puts the focus of `window`, just shown, on the first control of the page shown (the current
// page of its first page control, when it has one with controls; else the window's first control)
// unless the window's own focus is already on a control it shows.
void FocusFirstControlUnlessPlaced(QWidget *window);

// Turns the page of `window`'s page control for a page key pressed on `target`: the page control
// holding `target`, else the window's first one with its tabs shown. True when a page was turned
// (the key is then used up).
bool TurnPageByKey(QWidget *window, QWidget *target, int key, Qt::KeyboardModifiers modifiers);

} // namespace tarvix
