/*
 * Opens a Firebird or InterBase source on demand, hands out queries on it and releases it when
 * reading ends or fails. The importer asks its member for parameters only when no connection is
 * open, then passes them to the source object, which holds database and transaction. Client
 * reading connects, reads the register and disconnects; a movement run uses the same pair of calls
 * around its own readers.
 */
#include "importers/core/family/firebird_importer.h"

#include "importers/core/family/client_fields.h"

#include "framework/data/cm_query.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace tarvix {

TOrigemFirebird::TOrigemFirebird()
    : database_(std::make_unique<TOrvIBDatabase>()), transaction_(std::make_unique<TOrvIBTransaction>())
{
}

TOrigemFirebird::~TOrigemFirebird() { Desconecta(); }

void TOrigemFirebird::Conecta(const TFirebirdSourceParams &params, const QString &password)
{
    if (!Conectada())
        ConnectFirebirdSource(*database_, *transaction_, params, password);
}

void TOrigemFirebird::Desconecta() noexcept { DisconnectFirebirdSource(*database_, *transaction_); }

bool TOrigemFirebird::Conectada() const { return database_->Connected(); }

// The query borrows the database and transaction by pointer, so it must be destroyed before this
// object.
std::unique_ptr<TCmQuery> TOrigemFirebird::Consulta(const QString &sql) const
{
    auto query = std::make_unique<TCmQuery>();
    query->SetDatabase(database_.get());
    query->SetTransaction(transaction_.get());
    query->SetSQL(sql);
    return query;
}

TImportadorFirebird::TImportadorFirebird(QObject *owner) : TImportador(owner) {}

TImportadorFirebird::~TImportadorFirebird() = default;

void TImportadorFirebird::ConectaOrigem()
{
    if (origem_.Conectada())
        return;
    QString password;
    const TFirebirdSourceParams params = ParametrosOrigem(password);
    origem_.Conecta(params, password);
}

void TImportadorFirebird::DesconectaOrigem() noexcept { origem_.Desconecta(); }

std::vector<TClienteOrigem> TImportadorFirebird::LeClientes()
{
    ConectaOrigem();
    try {
        // Held in a local so that the source is closed before the clients are returned.
        std::vector<TClienteOrigem> clientes = LeCadastro();
        DesconectaOrigem();
        return clientes;
    } catch (...) {
        // Closes the source before the error goes on to the run loop.
        DesconectaOrigem();
        throw;
    }
}

QString TImportadorFirebird::CampoOrigem(TDataSet &dataSet, const QString &column)
{
    return dataSet.FieldByName(column)->AsString().toUpper();
}

} // namespace tarvix
