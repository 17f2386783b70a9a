#pragma once
// The Dexion importer (source system "12"): clients from the EMPRESAS table of Dexion's
// Firebird/InterBase database and a client's monthly tax figures, read through the family's
// Firebird source (a second attachment with a read-only transaction of its own).

#include <memory>

#include "importers/core/family/firebird_importer.h"
#include "registry/core/options.h"

namespace tarvix {

class TCmIBSQL;

class TdmImportacaoDexion : public TImportadorFirebird {
    Q_OBJECT
public:
    explicit TdmImportacaoDexion(QObject *owner = nullptr);
    ~TdmImportacaoDexion() override;

    void DesconectaOrigem() noexcept override;

protected:
    TFirebirdSourceParams ParametrosOrigem(QString &password) override;
    std::vector<TClienteOrigem> LeCadastro() override;
    std::vector<TMovimentoImposto> LeImpostos(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                              const TImpostoCliente &imposto) override;
    bool ImportaMovimentoDisponivel() const override { return true; }
    QString RotuloImposto(const TImpostoCliente &imposto) const override;

private:
    // Runs a source statement with CODIGO and the month's dates; true when its first row
    // has `column` (the statement stays on that row).
    bool Executa(const QString &sql, const TClienteMovimento &cliente, const TInfoImportMov &info,
                 const QString &column);

    TOption option_;
    std::unique_ptr<TCmIBSQL> SQLD;
};

void RegisterDexionImporter();

} // namespace tarvix
