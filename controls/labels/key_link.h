#pragma once
// A label that shows a link (an action offered in a window's text, not a web page) taken by the
// keyboard as a button is: Tab reaches it, Enter or Space follows its link.

class QLabel;
class QWidget;

namespace tarvix {

void MakeLinkKeyable(QLabel *label);

// Whether `widget` is such a label: the window's Enter rule leaves Enter to it.
bool IsKeyableLink(const QWidget *widget);

} // namespace tarvix
