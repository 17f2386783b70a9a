/*
 * Hands out two function-local statics by reference, each built on first call and shared by every
 * caller.
 */
#include "startup/mainwindow/main_window_hooks.h"

namespace tarvix {

TMainWindowHooks &MainWindowHooks()
{
    static TMainWindowHooks hooks;
    return hooks;
}

TMainWindowUploadControls &MainWindowUploadControls()
{
    static TMainWindowUploadControls controls;
    return controls;
}

} // namespace tarvix
