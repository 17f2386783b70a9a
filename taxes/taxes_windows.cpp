#include "taxes/taxes_windows.h"

#include "framework/dbmodule/cm_db_data_module.h"
#include "registry/core/dm_tarvix.h"
#include "startup/app/tarvix_core.h"
#include "taxes/calendar/due_dates.h"

namespace tarvix {

namespace {

void loadOfficeHolidays()
{
    if (ClsDBDataModule && ClsDBDataModule->dbMain() && ClsDBDataModule->dbMain()->Connected())
        CarregaFeriados(ClsDBDataModule->dbMain());
}

} // namespace

void RegisterTaxesWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // After the registry's modules: the main data module exists by then.
    StartupModuleSteps().push_back([](QObject *) {
        if (dmTarvix)
            dmTarvix->LoadHolidays = loadOfficeHolidays;
        loadOfficeHolidays();
    });
}

} // namespace tarvix
