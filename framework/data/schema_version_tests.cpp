/*
 * Answers yes-or-no questions about VERSAO: each public test hands a select for one ID to
 * FirstVersionId and compares the ID that comes back with the one it asked for.
 */
#include "framework/data/schema_version_tests.h"

#include "framework/data/cm_ibsql.h"

namespace tarvix {
namespace {

int FirstVersionId(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QString &sql,
                   const QString &numero)
{
    TCmIBSQL statement;
    statement.SetDatabase(database);
    statement.SetTransaction(transaction);
    statement.SetSQL(sql);
    // Bound only when given, because the select built for an empty version has no :NUMERO.
    if (!numero.isEmpty())
        statement.ParamByName(QStringLiteral("NUMERO")).SetAsString(numero);
    statement.ExecQuery();
    // No row gives 0, which equals neither ID tested, so an empty result reads as false.
    const int id = statement.Eof() ? 0 : statement.FieldByName(QStringLiteral("ID")).AsInteger();
    statement.Close();
    return id;
}

} // namespace

bool ExisteVersaoBanco8(TOrvIBDatabase *database, TOrvIBTransaction *transaction)
{
    return FirstVersionId(database, transaction, QStringLiteral("select ID, NUMERO from VERSAO where ID = 8 "), {}) == 8;
}

bool VersaoBancoMinima(TOrvIBDatabase *database, TOrvIBTransaction *transaction, const QString &numero)
{
    const QString sql = numero.isEmpty()
        ? QStringLiteral("select ID, NUMERO from VERSAO where ID = 2 ")
        : QStringLiteral("select ID, NUMERO from VERSAO where ID = 2 and NUMERO >= :NUMERO");
    return FirstVersionId(database, transaction, sql, numero) == 2;
}

} // namespace tarvix
