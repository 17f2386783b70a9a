#pragma once
// Which statements leave work in their transaction that a lost connection would take with it.
// A transaction that holds none may run its statement again on a new connection; one that holds
// some may not (its work is gone). Reads leave none: a select, and a call of a procedure known
// to only read. A procedure is taken to write unless it is listed here as one that only reads.

#include <QList>
#include <QString>

namespace tarvix {

// A stored procedure of the office database and whether it only reads.
struct TOfficeProcedure {
    QString Name;
    bool OnlyReads = false;
};

// Every stored procedure the office database's scripts create (a test holds the list to the
// database: each procedure is listed, and each listed as only reading has a body that writes
// nothing).
const QList<TOfficeProcedure> &OfficeProcedures();

// Whether `sql`, a select, a procedure's execution or a block, may change data: it inserts,
// updates, deletes or merges (a select's "for update" is no change), runs a statement built at
// run time, executes a procedure not known to only read or names one known to write. Comments,
// quoted texts and quoted names are not read as words.
bool CallMayWrite(const QString &sql);

} // namespace tarvix
