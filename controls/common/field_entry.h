#pragma once
// How every field of the program's windows is entered, whatever kind of edit it is:
// - a plain line edit (a dialog's, an input box's, the name proposed for a new folder, an old
//   name to rename) selects its whole text when entered, by click, double or triple click,
//   Tab, Shift+Tab, its label's Alt+letter or by the program, as the program's own edits do:
//   what the user types replaces the proposed text instead of going beside it. Coming back to
//   the window is not entering: the cursor stays where the user left it. Read-only edits
//   (texts to copy from) and the edits inside spin and date boxes (which select their own
//   parts) are left alone.
// - a click on a field that takes no input (disabled) leaves the field that had the focus, so
//   the digits typed next do not change a field the user no longer looks at.
// Installed once for the application; windows made after it are covered as they appear.

namespace tarvix {

void InstallFieldEntryRules();

} // namespace tarvix
