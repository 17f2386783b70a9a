#include "portal/files/file_sql.h"

#include "framework/data/orv_ib_transaction.h"
#include "platform/core/exceptions.h"
#include "registry/core/portal_sync_seam.h"

namespace tarvix {

std::unique_ptr<TCmIBSQL> FileStatement(TOrvIBTransaction *transaction, const QString &sql)
{
    if (!transaction)
        throw Exception(QStringLiteral("Nenhuma transação foi informada ao gerenciador de arquivos."));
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
    const int result = statement->Eof() ? 0 : statement->Fields(0).AsInteger();
    statement->Close();
    return result;
}

QString LastFileSyncCaption(TOrvIBTransaction *transaction)
{
    try {
        auto sql = FileStatement(transaction, QStringLiteral("select LAST_SINC_DATE, LAST_SINC_TIME from SINC where "
                                                             "TYPE_SINC = 2"));
        sql->ExecQuery();
        QDate date;
        QTime time;
        if (!sql->Eof()) {
            const TCmIBSQLField day = sql->FieldByName(QStringLiteral("LAST_SINC_DATE"));
            const TCmIBSQLField at = sql->FieldByName(QStringLiteral("LAST_SINC_TIME"));
            if (!day.IsNull())
                date = day.AsDate();
            if (!at.IsNull())
                time = at.AsVariant().toTime();
        }
        sql->Close();
        return LastSyncCaption(date, time);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace tarvix
