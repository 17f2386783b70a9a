#include "portal/files/file_sql.h"

#include "framework/data/orv_ib_transaction.h"
#include "platform/core/exceptions.h"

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

} // namespace tarvix
