#pragma once
// The save of a client's configured taxes (CLIENTE_IMPOSTO): only the taxes the user ticked,
// unticked or gave another revenue code since the window read them, each only while the
// database still holds it as it was read.

#include <QHash>
#include <QString>

#include "framework/data/row_set_changes.h"

namespace tarvix {

class TOrvIBTransaction;

// `lidos` and `naTela`: each ticked tax id with the client's own revenue code ("" where the
// catalogue's applies), as read and as on screen; `catalogo`: each tax's catalogue code, which
// a stored code equal to it counts as. Writes the changes and the user-log row `historico` in
// `transaction`, committed retaining. A tax another workstation ticked, unticked or recoded
// meanwhile refuses the save with ERecordChanged; then, as on any error, the transaction is
// rolled back retaining (nothing written) and the error raised.
void GravarImpostosCliente(TOrvIBTransaction *transaction, int clienteId, const TRowSet &lidos, const TRowSet &naTela,
                           const QHash<int, QString> &catalogo, const QString &historico, const QString &tela,
                           const QString &formName);

} // namespace tarvix
