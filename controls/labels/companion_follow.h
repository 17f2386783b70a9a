#pragma once
// What the caption label, the panel and the speed button share: they watch their focus
// control's events through its hook chain and follow its moves (and, for some, its enabling).

#include <QEvent>
#include <QWidget>

namespace tarvix {

// Moves `companion` by the distance the control moved (a QMoveEvent of the control).
void FollowMove(QWidget *companion, const QEvent *moveEvent);

} // namespace tarvix
