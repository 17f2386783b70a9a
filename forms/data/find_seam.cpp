/*
 * Keeps the find window's entry function and two form classes in function-local statics that start
 * empty, and builds the search call and the look-up function on them.
 */
#include "forms/data/find_seam.h"

namespace tarvix {

TLookUpFunction &FindFormExecute()
{
    static TLookUpFunction function;
    return function;
}

const QMetaObject *&SqlSearchFormClass()
{
    static const QMetaObject *cls = nullptr;
    return cls;
}

const QMetaObject *&LocateFormClass()
{
    static const QMetaObject *cls = nullptr;
    return cls;
}

bool RunSearchWindow(TDataSet *dataSet, const QString &fields, const QString &caption)
{
    const TLookUpFunction &execute = FindFormExecute();
    return execute && execute(dataSet, fields, caption, SqlSearchFormClass(), nullptr);
}

TLookUpFunction FindWindowLookUp()
{
    // Captures nothing, so the copy an edit holds cannot go stale; unbound, it answers false.
    return [](TDataSet *ds, const QString &fields, const QString &caption, const QMetaObject *formClass,
              const QMetaObject *registerClass) {
        const TLookUpFunction &execute = FindFormExecute();
        return execute && execute(ds, fields, caption, formClass, registerClass);
    };
}

void UseFindWindowForLookUp(TCmTavinCustom *edit)
{
    edit->SetEditKind(ekLookup);
    edit->LookUpFunction = FindWindowLookUp();
    // Read once here: a class bound later does not reach this edit.
    edit->LookUpFormClass = LocateFormClass();
}

} // namespace tarvix
