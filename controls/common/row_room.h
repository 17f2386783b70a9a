#pragma once
// The height a list's row needs for its text: the font's line, and room for the marks of
// accented capitals ("Ã", "Ç", "Ü"), which many fonts draw above the line's ascent. Every list
// of the program gets it: the data grids size their rows with it, and the style every other
// list asks for its rows' size (`InstallRowRoomStyle`, run by `InstallWidgetCover`) answers no
// less for a row that shows text.

class QFont;

namespace tarvix {

// The height of one line of text in `font` drawn centred on a row, accents above capitals and
// descenders whole.
int RowRoomFor(const QFont &font);

// Makes the application's style answer at least RowRoomFor for every list row with text (its
// further lines at the font's line spacing). Once; the style's look is otherwise unchanged.
void InstallRowRoomStyle();

} // namespace tarvix
