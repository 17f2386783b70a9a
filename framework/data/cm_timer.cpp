/*
 * Runs a Qt timer from two stored settings: each setter saves its value and calls Update, which
 * starts or stops the timer, and a tick calls OnTimer when bound.
 */
#include "framework/data/cm_timer.h"

#include "framework/app/guarded_slots.h"

namespace tarvix {

TCmTimer::TCmTimer(QObject *owner) : TComponent(owner)
{
    ConnectGuarded(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer(this);
    });
    Update();
}

void TCmTimer::SetInterval(int ms)
{
    interval_ = ms;
    Update();
}

void TCmTimer::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    Update();
}

void TCmTimer::Update()
{
    // start() on a running timer begins the interval again, so setting either property midway puts
    // off the next tick.
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

} // namespace tarvix
