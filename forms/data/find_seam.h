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

// A look-up function that calls the find window bound at the time of the call (so a window
// made before the binding still reaches it).
TLookUpFunction FindWindowLookUp();

// A key edit outside the data forms that opens the locate window over its look-up data set
// (Ctrl+Enter or its button), as the data forms' selectors and look-up fields do.
void UseFindWindowForLookUp(TCmTavinCustom *edit);

} // namespace tarvix
