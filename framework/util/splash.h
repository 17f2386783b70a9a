#pragma once
// The start-up splash window: shown, repainted at once and closed by the start-up sequence.

#include <functional>

#include <QPointer>
#include <QWidget>

namespace tarvix {

using SplashFactory = std::function<QWidget *()>;

// Repaints the splash at once, when there is one.
void RefreshSplash(QWidget *splash);
// Creates the splash with the factory, shows and repaints it.
void ShowSplash(QPointer<QWidget> &splash, const SplashFactory &factory);
// Closes and frees the splash and puts the normal mouse cursor back.
void HideSplash(QPointer<QWidget> &splash);

} // namespace tarvix
