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

} // namespace tarvix
