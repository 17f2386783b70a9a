#include "importers/core/family/firebird_importer.h"

#include "importers/core/family/client_fields.h"

#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace tarvix {

TImportadorFirebird::TImportadorFirebird(QObject *owner)
    : TImportador(owner), origem_(std::make_unique<TOrvIBDatabase>()),
      transacaoOrigem_(std::make_unique<TOrvIBTransaction>())
{
}

TImportadorFirebird::~TImportadorFirebird() { DesconectaOrigem(); }

void TImportadorFirebird::ConectaOrigem()
{
    if (origem_->Connected())
        return;
    QString password;
    const TFirebirdSourceParams params = ParametrosOrigem(password);
    ConnectFirebirdSource(*origem_, *transacaoOrigem_, params, password);
}

void TImportadorFirebird::DesconectaOrigem() { DisconnectFirebirdSource(*origem_, *transacaoOrigem_); }

std::vector<TClienteOrigem> TImportadorFirebird::LeClientes()
{
    ConectaOrigem();
    try {
        std::vector<TClienteOrigem> clientes = LeCadastro();
        DesconectaOrigem();
        return clientes;
    } catch (...) {
        DesconectaOrigem();
        throw;
    }
}

QString TImportadorFirebird::CampoOrigem(TDataSet &dataSet, const QString &column)
{
    return dataSet.FieldByName(column)->AsString().toUpper();
}

QString TImportadorFirebird::FormataCEP(const QString &digits)
{
    return tarvix::FormataCEP(digits);
}

} // namespace tarvix
