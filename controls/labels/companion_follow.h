#pragma once
// What the caption label, the panel and the speed button share: they watch their focus
// control's events through its hook chain and follow its moves (and, for some, its enabling).

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "controls/common/common_properties.h"

namespace tarvix {

// Moves `companion` by the distance the control moved (a QMoveEvent of the control).
void FollowMove(QWidget *companion, const QEvent *moveEvent);

// A companion's link to its focus control: the control's events reach `onEvent` (true eats
// the event) until another control is followed, the control is destroyed (then `onLost`
// runs) or the link goes away.
class TFocusFollower {
public:
    TFocusFollower(QObject *companion, TCmHook onEvent, std::function<void()> onLost = {});
    ~TFocusFollower();
    TFocusFollower(const TFocusFollower &) = delete;
    TFocusFollower &operator=(const TFocusFollower &) = delete;

    // Stops following the current control and follows `control` (nullptr: none).
    void Follow(QWidget *control);

private:
    void unhook();

    QObject *companion_;
    TCmHook onEvent_;
    std::function<void()> onLost_;
    QMetaObject::Connection destroyedConnection_;
    QPointer<TCommonProperties> hookedProperties_;
    TCmHookHandle hook_ = 0;
};

} // namespace tarvix
