// TarvixCore's main: the feature libraries register their windows and start-up steps, then the
// program block runs (configuration, connection, login, main window, message loop).
//
// Each feature library offers one registration function, declared in
// "<library>/<library>_windows.h" (see forms/menu/feature_windows.h).

#include "startup/app/tarvix_core.h"
#include "importers/importers_windows.h"
#include "payroll/payroll_windows.h"
#include "portal/portal_windows.h"
#include "registry/registry_windows.h"
#include "taxes/taxes_windows.h"

namespace {

// Before the main window exists; the menu logs at start-up every window still missing.
void RegisterFeatureLibraries()
{
    tarvix::RegisterRegistryWindows();
    tarvix::RegisterTaxesWindows();
    tarvix::RegisterPortalWindows();
    tarvix::RegisterImportersWindows();
    tarvix::RegisterPayrollWindows();
}

} // namespace

int main(int argc, char *argv[])
{
    RegisterFeatureLibraries();
    return tarvix::RunTarvixCore(argc, argv);
}
