#pragma once
// What still uses a record the engine refused to delete: the engine names only the first rows
// it met, the user is told every kind of record to change first.

#include <QList>

#include "platform/fb/fb_error.h"

namespace tarvix {

class FbTransaction;

// Every table whose rows use the record `refusal` is about, with how many of its rows do, found
// from the database's own description of its foreign keys (only those that refuse: a cascade
// takes its rows along) in `transaction`, which sees what the refused statement saw. With
// `changingKey` the record's key was being changed rather than the record deleted. Empty when it
// cannot be told; it never throws.
QList<TRecordHolder> FindRecordHolders(FbTransaction &transaction, const TForeignKeyRefusal &refusal, bool changingKey);

} // namespace tarvix
