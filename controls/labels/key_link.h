#pragma once
// A label that shows a link (an action offered in a window's text, not a web page) taken by the
// keyboard as a button is: Tab reaches it, Enter or Space follows its link.

#include <functional>

class QLabel;
class QWidget;

namespace tarvix {

void MakeLinkKeyable(QLabel *label);

// A control whose current line carries such a link (a list of users, each with its "editar"):
// Enter or Space on it runs `follow`.
void MakeLinesKeyable(QWidget *control, std::function<void()> follow);

// Whether `widget` is such a label or control: the window's Enter rule leaves Enter to it.
bool IsKeyableLink(const QWidget *widget);

} // namespace tarvix
