/*
 * Reruns a whole operation at most once after a lost connection; the second function wraps the
 * transaction's start into what is rerun, so each try finds it active.
 */
#include "framework/data/reconnect_once.h"

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"

namespace tarvix {

void RunReconnectingOnce(TOrvIBDatabase *database, TOrvIBTransaction *transaction,
                         const std::function<void()> &operation)
{
    // Taken before the first try, because afterwards HasChanges could also report the operation's
    // own writes, which the second run makes again.
    const bool heldChanges = transaction && transaction->HasChanges();
    try {
        operation();
        return;
    } catch (const std::exception &error) {
        if (!database || !IsConnectionLostError(error))
            throw;
        database->MarkConnectionLost();
        if (heldChanges) {
            if (transaction)
                transaction->LostWorkTold(); // this error tells it
            throw;
        }
    }
    operation();
}

void RunInTransactionReconnectingOnce(TOrvIBTransaction *transaction, const std::function<void()> &operation)
{
    RunReconnectingOnce(transaction->DefaultDatabase(), transaction, [&] {
        if (!transaction->InTransaction())
            transaction->StartTransaction();
        operation();
    });
}

} // namespace tarvix
