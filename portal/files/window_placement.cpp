/*
 * Adds the named panes to the form's stored properties and activates its storage; a form without
 * storage is left alone.
 */
#include "portal/files/window_placement.h"

#include "controls/simple/orv_storage.h"
#include "forms/base/cls_form.h"

namespace tarvix {

void KeepWindowPlacement(TClsForm *form, const QStringList &panes)
{
    TOrvFormStorage *storage = form->FormStorage();
    if (!storage)
        return;
    storage->StoredProps() << panes;
    storage->SetActive(true);
}

} // namespace tarvix
