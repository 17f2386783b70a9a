/*
 * Shows a splash widget built by the caller's factory, forces its first paint, and later closes
 * and deletes it.
 */
#include "framework/util/splash.h"

#include <QApplication>

namespace tarvix {

void RefreshSplash(QWidget *splash)
{
    if (splash)
        splash->repaint();
}

void ShowSplash(QPointer<QWidget> &splash, const SplashFactory &factory)
{
    splash = factory();
    if (!splash)
        return;
    splash->show();
    RefreshSplash(splash);
}

void HideSplash(QPointer<QWidget> &splash)
{
    if (splash) {
        splash->close();
        delete splash.data();
    }
    splash = nullptr;
    // Override cursors form a stack, so one restore may not empty it.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace tarvix
