#pragma once
// The invoicing tables of the maker's other product (LOTE_TARVIX, FATURA...) may share the
// office database; this program never creates them. Their version is read as text from VERSAO
// and compared as text, as the product stores it:
// - the row whose SCRIPT is 'FATURA.SQL': 1.06 the viewer's invoice filters, 1.57 the batches,
//   1.62 the paid flag QUITADO;
// - the row of ID 2 (`VersaoBancoMinima`): the file list's paid flag (1.62).

#include <QString>

namespace tarvix {

class TOrvIBTransaction;

struct TInvoicingGates {
    QString Numero;  // NUMERO of 'FATURA.SQL', empty when there is none
    bool V106 = false;
    bool V157 = false;
    bool V162 = false;
};

// On when `numero` is not empty and not below `version` as text.
bool InvoicingGate(const QString &numero, const QString &version);
// Reads the 'FATURA.SQL' row; a missing VERSAO row (or a failed read) leaves every gate off.
TInvoicingGates ReadInvoicingGates(TOrvIBTransaction *transaction);
// VERSAO row 2 at or above "1.62".
bool ReadFileListPaidGate(TOrvIBTransaction *transaction);
// Whether the database has the batch tables at all.
bool HasInvoicingTables(TOrvIBTransaction *transaction);

} // namespace tarvix
