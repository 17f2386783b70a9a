#pragma once
// A save's few statements run again together after the server dropped the connection. Each
// statement already connects again on its own (FbTransaction::RunStatement); this runs the
// whole operation once more when a later statement of it found the connection dead and the
// transaction held no work before it began.

#include <functional>

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;

// Runs `operation`; when the server dropped the connection, lets the dead connection go and,
// when `transaction` held no uncommitted change, runs it once more on a new connection. Work
// the transaction held is gone with the connection: then the error is raised instead, since
// running the operation alone would save only part of it.
void RunReconnectingOnce(TOrvIBDatabase *database, TOrvIBTransaction *transaction,
                         const std::function<void()> &operation);

// The same for work on the transaction's own handle (the access layer's statements), which
// does not start it: the transaction is started before each try, on a new connection after a
// loss.
void RunInTransactionReconnectingOnce(TOrvIBTransaction *transaction, const std::function<void()> &operation);

} // namespace tarvix
