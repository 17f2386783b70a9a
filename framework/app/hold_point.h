#pragma once
// Named points inside long runs of the program (an import half-way, with rows written and not yet
// committed) where a scripted run of the whole program may hold, so that what it tests (a
// signal) lands there and nowhere else. Without a holder installed a point does nothing.

#include <functional>

#include <QString>

namespace tarvix {

using THoldPointHolder = std::function<void(const QString &point)>;

// Installs the holder (empty: none); the previous one is returned.
THoldPointHolder SetHoldPointHolder(THoldPointHolder holder);
// Called by a run when it reaches `point`; returns when the holder lets it go on.
void HoldPoint(const QString &point);

} // namespace tarvix
