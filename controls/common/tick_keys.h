#pragma once
// Space (and the Select key) ticks the current line of a list with ticks wherever on the line
// the current cell is, as a click on the line's box does: the toolkit ticks only when the cell
// holding the box is the current one, and a click on a line's text, or the arrows, leave
// another cell current. The list's own answer to a tick (a refusal, a change noted) is the one
// a click gets, since the tick goes through the list's model the same way.

class QAbstractItemView;

namespace tarvix {

// Installs the rule on `view` once (the widget cover does it for every list of every window).
void TickCurrentLineBySpace(QAbstractItemView *view);

} // namespace tarvix
