#pragma once
// What the movement readers of the importers share: the check before a tax figure is taken (an
// imported figure that the office already authorised is never replaced, so the tax gets its
// "[ERRO]" line instead), and a due-date rule that fails with the reader's own message.

#include <QDate>

#include "framework/util/orvexception.h"
#include "registry/core/movement_import.h"
#include "taxes/items/tax_items.h"

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;

// Raises "Este imposto já pertence a um protocolo e está autorizado." when the client's
// authorised imported row of the month (same tax, and same service code and rate when the item
// has a service code, same quota when it has one) is in an e-Protocol, and "Este imposto já
// está autorizado." when it is only authorised. Values are bound.
void VerificaImpostoAutorizado(TOrvIBDatabase *database, TOrvIBTransaction *transaction, int clienteId,
                               const TInfoImportMov &info, const TMovimentoImposto &item);

// The date of `rule` (a rule of taxes/calendar); when it raises or gives no date, raises
// `mensagem` instead.
template <class Rule>
QDate VencimentoRegra(Rule rule, const QString &mensagem)
{
    QDate date;
    try {
        date = rule();
    } catch (const std::exception &) {
    }
    if (!date.isValid())
        RaiseOrvError(mensagem);
    return date;
}

} // namespace tarvix
