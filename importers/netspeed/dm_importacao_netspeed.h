#pragma once
// The NetSpeed importer (source system code "14"): the company register of NetSpeed's Firebird
// database (EMPRESAS) becomes office clients; the month's tax figures come from the dBASE file
// impostos.dbf in the ESCRITA folder of the company's folder under NETSPEED_PATH.

#include <memory>

#include "importers/core/family/client_fields.h"
#include "importers/core/family/firebird_importer.h"
#include "registry/core/options.h"

namespace tarvix {

class TDbfTable;

class TdmImportacaoNetSpeed : public TImportadorFirebird {
    Q_OBJECT
public:
    explicit TdmImportacaoNetSpeed(QObject *owner = nullptr);
    ~TdmImportacaoNetSpeed() override;

protected:
    TFirebirdSourceParams ParametrosOrigem(QString &password) override;
    std::vector<TClienteOrigem> LeCadastro() override;
    bool ImportaMovimentoDisponivel() const override { return true; }
    QString RotuloImposto(const TImpostoCliente &imposto) const override;
    std::vector<TMovimentoImposto> LeImpostos(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                              const TImpostoCliente &imposto) override;
    // The movement reads the dBASE files only: the register database stays closed.
    void AbreOrigemMovimento() override;
    void FechaOrigemMovimento() override;

private:
    // impostos.dbf of the client, opened on its first tax.
    TDbfTable &Impostos(const TClienteMovimento &cliente);

    TOption option_;
    std::unique_ptr<TDbfTable> IMPOSTOS;
    QString codigoAberto_;
};


void RegisterImportadorNetSpeed();

} // namespace tarvix
