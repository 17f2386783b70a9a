#pragma once
// What every window of the program gets on each of its widgets, whenever the widget appears
// (created with the window, added to a shown window later, in a dialog that is no form of ours,
// an input box, a cell's editor): its text edits refuse characters the office database cannot
// store, its lists keep their columns fitted to their texts and their titles whole, also after
// they are given another model. One filter on the application sees each widget as it is
// polished or shown, and each line edit as it takes the focus (a validator set on it since is
// wrapped in turn).

namespace tarvix {

// Installs the filter once; the program's start and the first form call it.
void InstallWidgetCover();

} // namespace tarvix
