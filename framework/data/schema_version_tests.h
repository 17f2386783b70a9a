#pragma once
// Tests of the schema a database stands at, read from VERSAO: whether the product's set is
// installed, and whether the companion product's set (row 2) is at a minimum version.

#include <QString>

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;

// VERSAO has the row of the product set (ID 8). Statement errors reach the caller.
bool ExisteVersaoBanco8(TOrvIBDatabase *database, TOrvIBTransaction *transaction);
// VERSAO has row 2, at or above `numero` when one is given (compared as text, as stored).
bool VersaoBancoMinima(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QString &numero = {});

} // namespace tarvix
