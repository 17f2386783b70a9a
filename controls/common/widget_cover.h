#pragma once
// What every window of the program gets on each of its widgets, whenever the widget appears
// (created with the window, added to a shown window later, in a dialog that is no form of ours,
// an input box, a cell's editor): its text edits refuse characters the office database cannot
// store and show the start of a text longer than their box while not being edited
// (text_start.h), its memos are left by Tab and its page tabs are no Tab stop, and its line
// edits take a paste, a drop or a middle click as typed keys (typed_text.h) and show the
// program's edit menu (edit_menu.h); its lists keep their columns fitted to their texts and their titles whole,
// also after they are given another model, and their rows as high as accented capitals need
// (row_room.h), and Space ticks their current line wherever on it the current cell is
// (tick_keys.h); a dialog that is no form (an input box) is as wide as its title. One filter on
// the application sees each widget as it is polished or shown, and each line edit as it takes
// the focus (a validator set on it since is wrapped in turn).

namespace tarvix {

// Installs the filter once; the program's start and the first form call it.
void InstallWidgetCover();

} // namespace tarvix
