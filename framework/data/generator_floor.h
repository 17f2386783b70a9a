#pragma once
// A generator brought up to a key the program already holds.
//
// A server that stops or goes down may come back with a generator lower than before: values
// it gave while their transactions were still open are given again. A key taken before such a
// stop and written after it (a record begun at Novo and saved after the server restarted, a row
// written again after its transaction was lost) would then be given to the next new record as
// well, and that save would meet the duplicate key.

#include <QString>

namespace tarvix {

class TOrvIBTransaction;

// Raises `generator` to `value` when it stands lower, on `transaction` (started when it is not).
// A generator does not follow the transaction: the value stays even when it rolls back.
void RaiseGeneratorTo(TOrvIBTransaction *transaction, const QString &generator, qint64 value);

// The next value of `generator` above every number stored in `table`.`column`, the generator
// raised to the highest of them first: the number for a new record whose own number another
// record took meanwhile (a generator set back, and another workstation saved that number).
qint64 NextFreeNumber(TOrvIBTransaction *transaction, const QString &generator, const QString &table,
                      const QString &column);

} // namespace tarvix
