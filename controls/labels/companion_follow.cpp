/*
 * Ties a companion to one control at a time: Follow hooks the control's common properties, and
 * FollowMove repeats the control's moves on the companion. Following another control, or nullptr,
 * first drops the old hook and connection.
 */
#include "controls/labels/companion_follow.h"

#include <QMoveEvent>

#include "framework/app/guarded_slots.h"

namespace tarvix {

void FollowMove(QWidget *companion, const QEvent *moveEvent)
{
    if (!companion || moveEvent->type() != QEvent::Move)
        return;
    const auto *e = static_cast<const QMoveEvent *>(moveEvent);
    // A control going from (10, 5) to (14, 5) shifts the companion by (4, 0), so the distance
    // between them is kept.
    const QPoint delta = e->pos() - e->oldPos();
    if (!delta.isNull())
        companion->move(companion->pos() + delta);
}

TFocusFollower::TFocusFollower(QObject *companion, TCmHook onEvent, std::function<void()> onLost)
    : companion_(companion), onEvent_(std::move(onEvent)), onLost_(std::move(onLost))
{
}

TFocusFollower::~TFocusFollower()
{
    unhook();
    QObject::disconnect(destroyedConnection_);
}

void TFocusFollower::unhook()
{
    if (hookedProperties_ && hook_)
        hookedProperties_->RemoveHook(hook_);
    hook_ = 0;
    hookedProperties_ = nullptr;
}

void TFocusFollower::Follow(QWidget *control)
{
    unhook();
    QObject::disconnect(destroyedConnection_);
    if (!control)
        return;
    destroyedConnection_ = ConnectGuarded(control, &QObject::destroyed, companion_, [this] {
        unhook();
        if (onLost_)
            onLost_();
    });
    // A control without common properties gets no hook, but onLost_ still runs when it is
    // destroyed.
    if (TCommonProperties *props = CommonPropertiesOf(control)) {
        hookedProperties_ = props;
        hook_ = props->AddHook(onEvent_);
    }
}

} // namespace tarvix
