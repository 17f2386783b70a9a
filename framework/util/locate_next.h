#pragma once
// Searching a data set forward or backward from its current record, wrapping once around the
// end: the Próximo/Anterior of the find windows.

#include <QString>
#include <QVariant>

#include "platform/data/dataset.h"

namespace tarvix {

// FieldNames: ";"-separated; Values: one value, or a QVariantList with one per field. Options:
// loCaseInsensitive, loPartialKey (the field's text contains the value). A match on the record
// the search starts from does not count; the search wraps once at the end (beginning) and sets
// `wrapped`. Found: the data set stays on the match and the result is true. Not found: back on
// the starting record, and the result is whether that record matches with every field.
// With anyField one matching field is enough (not for the final check). Controls stay
// disabled while it runs.
bool LocateNext(TDataSet *dataSet, const QString &fieldNames, const QVariant &values, TLocateOptions options,
                bool &wrapped, bool anyField = false);
bool LocatePrior(TDataSet *dataSet, const QString &fieldNames, const QVariant &values, TLocateOptions options,
                 bool &wrapped, bool anyField = false);

} // namespace tarvix
