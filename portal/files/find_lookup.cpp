/*
 * Turns a key edit into a look-up edit whose searches go to the registered find window, fetched
 * anew at each look-up; with none registered, the look-up answers false.
 */
#include "portal/files/find_lookup.h"

#include "controls/edits/tavin_custom.h"
#include "forms/data/find_seam.h"

namespace tarvix {

void UseFindWindowForLookUp(TCmTavinCustom *edit)
{
    edit->SetEditKind(ekLookup);
    edit->LookUpFunction = [](TDataSet *ds, const QString &fields, const QString &caption, const QMetaObject *formClass,
                              const QMetaObject *registerClass) {
        const TLookUpFunction &execute = FindFormExecute();
        return execute && execute(ds, fields, caption, formClass, registerClass);
    };
    edit->LookUpFormClass = LocateFormClass();
}

} // namespace tarvix
