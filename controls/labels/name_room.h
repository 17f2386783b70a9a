#pragma once
// The width a panel beside a key needs to show a name of its column's full length whole: the
// panels of the look-ups and of the record selector are sized with it, so a client's name of
// 50 characters, in upper case as the registers store it, is read whole at the window's opening
// size.

class QWidget;

namespace tarvix {

class TField;

// Room for `characters` characters of an upper-case name in the widget's font, frame included.
int NameRoomFor(const QWidget *panel, int characters);
// Room for the field's declared length; `fallback` characters for a field of unknown size.
int NameRoomFor(const QWidget *panel, const TField *field, int fallback = 50);

} // namespace tarvix
