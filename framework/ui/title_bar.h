#pragma once
// How wide a window must be for a window manager to show its title whole.

class QWidget;

namespace tarvix {

// The title as the platform sends it (the program's name appended unless the title already ends
// with it), in bold, beside the frame's picture and its minimise, maximise and close buttons,
// each as wide as the title bar is high (`frameTop`, the frame's top margin, when known; else
// the bold font's height with some room). 0 for a frameless or untitled window.
int TitleBarWidth(const QWidget *window, int frameTop);

} // namespace tarvix
