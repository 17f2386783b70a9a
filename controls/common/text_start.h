#pragma once
// An edit whose text is longer than its box shows the start of its text while it is not being
// edited: when a record, a program or a choice puts a text in it, when the user leaves it, and
// while its whole text is selected on entry (selected from the end back to the start).
// A box that shows the end ("…DA SILVA LTDA") reads as another name. While the user is in the
// edit the cursor stays where the user put it. `InstallWidgetCover` gives it to every edit.

class QLineEdit;

namespace tarvix {

// Once per edit; later calls do nothing. Not for a spin box's or a date box's own edit, which
// keeps its cursor on the section being changed.
void ShowTextStartWhileNotEdited(QLineEdit *edit);

// Selects the whole text from its end back to its start, so that the start shows: an edit
// narrower than its text would otherwise scroll to the end as it is entered, and a click at
// its left edge would land after the hidden first character.
void SelectWholeShowingStart(QLineEdit *edit);

} // namespace tarvix
