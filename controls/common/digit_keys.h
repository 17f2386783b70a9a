#pragma once
// The keys a field of digits only (a place code, a phone's country code, area code and number)
// takes: the digits 0 to 9, and every key that moves or edits without typing a character (Tab
// and Shift+Tab, the arrows, Home and End, Backspace, Delete, Enter, Esc) or that Ctrl holds
// (copy, cut, paste, undo, select all). Any other character is dropped, Alt+letter among them.
// Pastes and drops are judged apart, by the text they bring.

class QKeyEvent;
class QWidget;

namespace tarvix {

bool DigitKeyPasses(const QKeyEvent &event);

// Drops, before `edit` sees them, the keys that DigitKeyPasses refuses.
void FilterDigitKeys(QWidget *edit);

} // namespace tarvix
