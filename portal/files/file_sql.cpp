/*
 * Builds the statements of the file windows on the caller's transaction, starting it when needed
 * and leaving its end to the caller. FileScalar runs such a statement for a single number, and
 * LastFileSyncCaption reads one row of stamps for SyncCaption to word.
 */
#include "portal/files/file_sql.h"

#include "framework/data/orv_ib_transaction.h"
#include "platform/core/exceptions.h"
#include "portal/sync/sync_state.h"
#include "registry/core/portal_sync_seam.h"

namespace tarvix {

std::unique_ptr<TCmIBSQL> FileStatement(TOrvIBTransaction *transaction, const QString &sql)
{
    if (!transaction)
        throw Exception(QStringLiteral("Nenhuma transação foi informada ao gerenciador de arquivos."));
    // An active transaction is joined, so the new statement also sees rows written earlier in it
    // and not yet committed.
    if (!transaction->InTransaction())
        transaction->StartTransaction();
    auto statement = std::make_unique<TCmIBSQL>();
    statement->SetDatabase(transaction->DefaultDatabase());
    statement->SetTransaction(transaction);
    if (!sql.isEmpty())
        statement->SetSQL(sql);
    return statement;
}

int FileScalar(TOrvIBTransaction *transaction, const QString &sql, const QString &param, int value)
{
    auto statement = FileStatement(transaction, sql);
    if (!param.isEmpty())
        statement->ParamByName(param).SetAsInteger(value);
    statement->ExecQuery();
    // An empty result has no field to read, so Eof comes first; callers cannot tell its 0 from a
    // stored 0.
    const int result = statement->Eof() ? 0 : statement->Fields(0).AsInteger();
    statement->Close();
    return result;
}

QString LastFileSyncCaption(TOrvIBTransaction *transaction)
{
    try {
        constexpr int kind = 2; // attachment views
        auto sql = FileStatement(transaction, SyncStampsSql(kind));
        sql->ExecQuery();
        TSyncStamps stamps;
        // Fields are read by position: indexes 0 to 5 must follow the column order of
        // SyncStampsSql.
        const auto date = [&](int i) { return sql->Fields(i).IsNull() ? QDate() : sql->Fields(i).AsDate(); };
        const auto time = [&](int i) { return sql->Fields(i).IsNull() ? QTime() : sql->Fields(i).AsVariant().toTime(); };
        if (!sql->Eof()) {
            stamps.StartDate = date(0);
            stamps.StartTime = time(1);
            // This column alone decides whether a success exists; its date and time may be null
            // separately.
            stamps.SuccessRow = !sql->Fields(2).IsNull();
            stamps.SuccessDate = date(3);
            stamps.SuccessTime = time(4);
            stamps.Reason = sql->Fields(5).IsNull() ? QString() : sql->Fields(5).AsString();
        }
        sql->Close();
        return SyncCaption(stamps, SincronizandoArquivos(), SyncFailure(kind), SyncChanges(kind));
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace tarvix
