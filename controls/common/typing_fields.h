#pragma once
// The fields of a window that take typing (an edit, a memo, a number or date box, a list to
// choose from, a check box or a radio button that is not read-only) and the first of them in
// tab order among those shown: where the focus goes when a record enters editing.

class QWidget;

namespace tarvix {

// Whether the widget is a field the user can type into or set, enabled and shown, that Tab
// reaches. Lists and grids are not fields here: they browse.
bool TakesTyping(const QWidget *widget);

// The first widget of `root`'s window, in tab order, inside `root` (the window itself when it
// is the window) that takes typing; nullptr when none.
QWidget *FirstTypingField(QWidget *root);

} // namespace tarvix
