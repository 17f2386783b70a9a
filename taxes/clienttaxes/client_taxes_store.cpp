/*
 * Saves the differences between two sets of a client's taxes, one as read and one as on screen.
 * Each difference becomes one conditional insert, delete or update, and a statement that touches
 * no row means the stored data has moved on. All statements, the log entry and the commit share
 * one transaction, so the save takes effect whole or not at all.
 */
#include "taxes/clienttaxes/client_taxes_store.h"

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"

namespace tarvix {

namespace {

// The stored row of the client's tax as it was read: the client's own code compared as the
// window reads it (blank, or the catalogue's, is no code of its own).
const char kClientTaxAsRead[] =
    "CLIENTEID = :CLIENTEID and IMPOSTOID = :IMPOSTOID and coalesce(nullif(trim(COD_REC_NOVO), "
    "cast(:CATALOGO as varchar(20))), '') = cast(:LIDO as varchar(20))";

} // namespace

void GravarImpostosCliente(TOrvIBTransaction *transaction, int clienteId, const TRowSet &lidos, const TRowSet &naTela,
                           const QHash<int, QString> &catalogo, const QString &historico, const QString &tela,
                           const QString &formName)
{
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    try {
        TCmIBSQL st;
        st.SetDatabase(transaction->DefaultDatabase());
        st.SetTransaction(transaction);
        for (const TRowChange &c : ChangedRows(lidos, naTela)) {
            // With catalogue code "2089", a stored "2089", a blank and a null all reduce to '' and
            // match an empty LIDO; a stored "1708" matches only LIDO "1708".
            const QString as = QString::fromLatin1(kClientTaxAsRead);
            // The "not exists" test makes the insert affect no row, instead of adding a second
            // one, when the tax is already there.
            if (!c.WasThere)
                st.SetSQL(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID, COD_REC_NOVO) select "
                                         "cast(:CLIENTEID as integer), cast(:IMPOSTOID as integer), "
                                         "cast(:CODIGO as varchar(10)) from RDB$DATABASE where not exists (select 1 "
                                         "from CLIENTE_IMPOSTO where CLIENTEID = :CLIENTEID and IMPOSTOID = "
                                         ":IMPOSTOID)"));
            else if (!c.IsThere)
                st.SetSQL(QStringLiteral("delete from CLIENTE_IMPOSTO where ") + as);
            else
                st.SetSQL(QStringLiteral("update CLIENTE_IMPOSTO set COD_REC_NOVO = cast(:CODIGO as varchar(10)) "
                                         "where ") +
                          as);
            st.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
            st.ParamByName(QStringLiteral("IMPOSTOID")).SetAsInteger(int(c.Key));
            // Each parameter is set only when the chosen statement has it: CODIGO in insert and
            // update, CATALOGO and LIDO in update and delete.
            if (c.IsThere)
                st.ParamByName(QStringLiteral("CODIGO")).SetAsString(c.Is.toString());  // blank: the catalogue's
            if (c.WasThere) {
                st.ParamByName(QStringLiteral("CATALOGO")).SetAsString(catalogo.value(int(c.Key)));
                st.ParamByName(QStringLiteral("LIDO")).SetAsString(c.Was.toString());
            }
            st.ExecQuery();
            // Raising here also undoes the rows already written by earlier turns of the loop,
            // through the handler below.
            if (st.RowsAffected() == 0)
                RaiseRowChanged(QStringLiteral("CLIENTE_IMPOSTO: tax %1 of client %2 changed by another transaction "
                                               "since it was read")
                                    .arg(c.Key)
                                    .arg(clienteId));
        }
        st.Close();
        if (ClsDBDataModule)
            ClsDBDataModule->LogUserAction(transaction, tela, formName, historico, 0);
        transaction->CommitRetaining();
    } catch (...) {
        if (transaction->InTransaction())
            transaction->RollbackRetaining();
        // Passed on unchanged so that the caller can tell a refused save from other errors.
        throw;
    }
}

} // namespace tarvix
