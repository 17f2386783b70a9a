/*
 * Holds the single instances of the hooks, upload controls, actions and start-up steps, each built
 * on first use and returned by reference, so callers change the shared object itself.
 */
#include "forms/menu/main_window_hooks.h"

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

TMainWindowActions &MainWindowActions()
{
    static TMainWindowActions actions;
    return actions;
}

std::vector<TStartupStep> &StartupModuleSteps()
{
    static std::vector<TStartupStep> steps;
    return steps;
}

} // namespace tarvix
