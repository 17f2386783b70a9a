#pragma once
// How the data forms and their editing areas reach the find window (its class method Execute)
// and the classes they call it with, without depending on the search unit's headers.

#include <QMetaObject>
#include <QString>

#include "controls/edits/tavin_custom.h"

namespace tarvix {

class TDataSet;

// TClsFindForm.Execute and the classes TClsSqlSearchForm and TClsLocateForm.
TLookUpFunction &FindFormExecute();
const QMetaObject *&SqlSearchFormClass();
const QMetaObject *&LocateFormClass();

// The data form's search: the find window over `dataSet` with the SQL search window; false
// when nothing was chosen or no find window is bound.
bool RunSearchWindow(TDataSet *dataSet, const QString &fields, const QString &caption);

} // namespace tarvix
