#include "controls/labels/companion_follow.h"

#include <QMoveEvent>

namespace tarvix {

void FollowMove(QWidget *companion, const QEvent *moveEvent)
{
    if (!companion || moveEvent->type() != QEvent::Move)
        return;
    const auto *e = static_cast<const QMoveEvent *>(moveEvent);
    const QPoint delta = e->pos() - e->oldPos();
    if (!delta.isNull())
        companion->move(companion->pos() + delta);
}

} // namespace tarvix
