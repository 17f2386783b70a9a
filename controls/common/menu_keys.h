#pragma once
// The keys that open a list's right-click menu from the keyboard, Shift+F10 and the menu key,
// for a widget whose menu the toolkit opens by the mouse only (a menu of actions on a scrolled
// area or a panel). The boxes that send the user to such a menu name these keys.
//
//     OpenMenuByKeys(grdUpload, pnArea);   // Shift+F10 in the rows opens the panel's menu

class QWidget;

namespace tarvix {

// While `widget` has the focus, Shift+F10 and the menu key open the menu a right click on `owner`
// (the widget itself when null) opens, at the widget's middle. The widget becomes a Tab stop.
void OpenMenuByKeys(QWidget *widget, QWidget *owner = nullptr);

} // namespace tarvix
