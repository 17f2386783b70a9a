// TarvixCore's main: the feature libraries register their windows and start-up steps, then the
// program block runs (configuration, connection, login, main window, message loop).
//
// Each feature library offers one registration function, declared in
// "<library>/<library>_windows.h" (see forms/menu/feature_windows.h); CMake defines
// TARVIX_WITH_<LIBRARY> and links the library when its target exists.

#include "startup/app/tarvix_core.h"

#if defined(TARVIX_WITH_REGISTRY) && __has_include("registry/registry_windows.h")
#include "registry/registry_windows.h"
#define TARVIX_REGISTER_REGISTRY
#endif
#if defined(TARVIX_WITH_TAXES) && __has_include("taxes/taxes_windows.h")
#include "taxes/taxes_windows.h"
#define TARVIX_REGISTER_TAXES
#endif
#if defined(TARVIX_WITH_PORTAL) && __has_include("portal/portal_windows.h")
#include "portal/portal_windows.h"
#define TARVIX_REGISTER_PORTAL
#endif
#if defined(TARVIX_WITH_IMPORTERS) && __has_include("importers/importers_windows.h")
#include "importers/importers_windows.h"
#define TARVIX_REGISTER_IMPORTERS
#endif
#if defined(TARVIX_WITH_PAYROLL) && __has_include("payroll/payroll_windows.h")
#include "payroll/payroll_windows.h"
#define TARVIX_REGISTER_PAYROLL
#endif

namespace {

// Before the main window exists; the menu logs at start-up every window still missing.
void RegisterFeatureLibraries()
{
#ifdef TARVIX_REGISTER_REGISTRY
    tarvix::RegisterRegistryWindows();
#endif
#ifdef TARVIX_REGISTER_TAXES
    tarvix::RegisterTaxesWindows();
#endif
#ifdef TARVIX_REGISTER_PORTAL
    tarvix::RegisterPortalWindows();
#endif
#ifdef TARVIX_REGISTER_IMPORTERS
    tarvix::RegisterImportersWindows();
#endif
#ifdef TARVIX_REGISTER_PAYROLL
    tarvix::RegisterPayrollWindows();
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    RegisterFeatureLibraries();
    return tarvix::RunTarvixCore(argc, argv);
}
