/*
 * Reads how far the invoicing tables have come and turns it into on/off gates for the queries that
 * use them. InvoicingGate compares versions as text. A VERSAO row that is missing or cannot be
 * read counts as no version, so the gates stay off and the caller gets no exception for it.
 */
#include "portal/invoices/invoicing_schema.h"

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/schema_version_tests.h"
#include "portal/files/file_sql.h"

namespace tarvix {

bool InvoicingGate(const QString &numero, const QString &version)
{
    // Characters are compared from the left: "1.60" opens 1.06 and 1.57 but not 1.62.
    return !numero.isEmpty() && numero.compare(version) >= 0;
}

TInvoicingGates ReadInvoicingGates(TOrvIBTransaction *transaction)
{
    TInvoicingGates gates;
    try {
        auto sql = FileStatement(transaction, QStringLiteral("select NUMERO  from VERSAO where SCRIPT = 'FATURA.SQL'"));
        sql->ExecQuery();
        if (!sql->Eof())
            gates.Numero = sql->FieldByName(QStringLiteral("NUMERO")).AsString().trimmed();
        sql->Close();
    } catch (const std::exception &) {
        gates.Numero.clear();
    }
    // The gates only make sense over the batch tables; a version row alone must not open them.
    if (!gates.Numero.isEmpty() && !HasInvoicingTables(transaction))
        gates.Numero.clear();
    gates.V106 = InvoicingGate(gates.Numero, QStringLiteral("1.06"));
    gates.V157 = InvoicingGate(gates.Numero, QStringLiteral("1.57"));
    gates.V162 = InvoicingGate(gates.Numero, QStringLiteral("1.62"));
    return gates;
}

bool ReadFileListPaidGate(TOrvIBTransaction *transaction)
{
    try {
        return VersaoBancoMinima(transaction->DefaultDatabase(), transaction, QStringLiteral("1.62"))
               && HasInvoicingTables(transaction);
    } catch (const std::exception &) {
        return false;
    }
}

// Both names must be found; with one table present the count is 1 and the answer is false.
bool HasInvoicingTables(TOrvIBTransaction *transaction)
{
    return FileScalar(transaction, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in "
                                                  "('LOTE_TARVIX', 'FATURA')"))
           == 2;
}

} // namespace tarvix
