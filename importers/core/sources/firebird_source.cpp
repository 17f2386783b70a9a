/*
 * Attaches a second Firebird database for reading and detaches it again. Connecting first undoes
 * any earlier connection, then opens the database and starts its transaction; on failure both are
 * taken down before one masked message is raised.
 */
#include "importers/core/sources/firebird_source.h"

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/core/exception_message.h"
#include "platform/core/exceptions.h"

namespace tarvix {

QString FirebirdSourceDatabaseName(const TFirebirdSourceParams &params)
{
    const QString server = params.Server.trimmed();
    return server.isEmpty() ? params.Path : server + QLatin1Char(':') + params.Path;
}

void ConnectFirebirdSource(TOrvIBDatabase &database, TOrvIBTransaction &transaction,
                           const TFirebirdSourceParams &params, const QString &password)
{
    const QString name = FirebirdSourceDatabaseName(params);
    DisconnectFirebirdSource(database, transaction);
    try {
        // Checked inside the try so that this text gets the same wrapping as a connection error.
        if (params.Path.trimmed().isEmpty())
            throw Exception(QStringLiteral("caminho do banco de dados não informado"));
        database.SetDatabaseName(name);
        database.SetSQLDialect(3);
        database.SetLoginPrompt(false);
        database.SetParams({QStringLiteral("user_name=") + params.User, QStringLiteral("password=") + password});
        database.Open();
        // Replaces the parameters after Open, which still needed the password line.
        database.SetParams({QStringLiteral("user_name=") + params.User});
        transaction.SetDefaultDatabase(&database);
        transaction.SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                               QStringLiteral("nowait"), QStringLiteral("read")});
        transaction.StartTransaction();
    } catch (const std::exception &error) {
        // Open may have failed before the password line was replaced, so it is cleared here too.
        database.SetParams({});
        DisconnectFirebirdSource(database, transaction);
        QString reason = ExceptionMessage(error).trimmed();
        // The driver's own text may quote the password.
        if (!password.isEmpty())
            reason.replace(password, QStringLiteral("****"));
        throw Exception(QStringLiteral("Não foi possível conectar ao banco de dados \"%1\": %2").arg(name, reason));
    }
}

void DisconnectFirebirdSource(TOrvIBDatabase &database, TOrvIBTransaction &transaction)
{
    // Each step swallows its own failure: a failed rollback must not prevent the close, nor hide
    // the reason a connection attempt failed.
    try {
        if (transaction.InTransaction())
            transaction.Rollback();
    } catch (...) {
    }
    try {
        database.Close();
    } catch (...) {
    }
}

} // namespace tarvix
