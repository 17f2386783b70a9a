#pragma once
// Statements of the file manager's windows on the transaction they work in.

#include <memory>

#include <QString>

#include "framework/data/cm_ibsql.h"

namespace tarvix {

class TOrvIBTransaction;

// A statement on `transaction` (and its database), with `sql` set when given.
std::unique_ptr<TCmIBSQL> FileStatement(TOrvIBTransaction *transaction, const QString &sql = {});
// The first column of the first row of `sql` with one integer parameter bound; 0 without rows.
int FileScalar(TOrvIBTransaction *transaction, const QString &sql, const QString &param = {}, int value = 0);
// The last-synchronisation label of the attachment views (SyncCaption): the latest success, and
// before it the failure of a later run with its reason; empty when the database cannot be read.
QString LastFileSyncCaption(TOrvIBTransaction *transaction);

} // namespace tarvix
