/*
 * Reads a page area for callers that have only its forward declaration, answering false or null
 * when there is no area.
 */
#include "forms/base/page_area_access.h"

#include <QTabWidget>
#include <QWidget>

#include "controls/areas/cm_area.h"

namespace tarvix {

bool PageAreaAutoChangePages(TCmPageArea *area)
{
    return area && area->AutoChangePages();
}

QTabWidget *PageAreaTabs(TCmPageArea *area)
{
    // This upcast compiles only with the full class definition; null stays null.
    return area;
}

QWidget *PageAreaFirstControl(TCmPageArea *area)
{
    return area ? area->FirstControl() : nullptr;
}

QWidget *PageAreaLastControl(TCmPageArea *area)
{
    return area ? area->LastControl() : nullptr;
}

} // namespace tarvix
