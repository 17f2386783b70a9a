/*
 * Keeps one process-wide holder in a function-local static; installing swaps it, and a point calls
 * it synchronously, so the run waits until it returns.
 */
#include "framework/app/hold_point.h"

#include <utility>

namespace tarvix {

namespace {

THoldPointHolder &CurrentHoldPointHolder()
{
    static THoldPointHolder holder;
    return holder;
}

} // namespace

THoldPointHolder SetHoldPointHolder(THoldPointHolder holder)
{
    return std::exchange(CurrentHoldPointHolder(), std::move(holder));
}

void HoldPoint(const QString &point)
{
    if (const THoldPointHolder &holder = CurrentHoldPointHolder())
        holder(point);
}

} // namespace tarvix
