#pragma once
// The Dexion importer (source system "12"): clients from the EMPRESAS table of Dexion's
// Firebird/InterBase database and a client's monthly tax figures, read through a second
// attachment with a read-only transaction of its own.

#include <memory>

#include "importers/core/family/importer_family.h"
#include "registry/core/options.h"

namespace tarvix {

class TCmIBSQL;
class TOrvIBDatabase;
class TOrvIBTransaction;

class TdmImportacaoDexion : public TImportador {
    Q_OBJECT
public:
    explicit TdmImportacaoDexion(QObject *owner = nullptr);
    ~TdmImportacaoDexion() override;

    void ConectaDexion();
    void DesconectaDexion() noexcept;

protected:
    std::vector<TClienteOrigem> LeClientes() override;
    std::vector<TMovimentoImposto> LeImpostos(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                              const TImpostoCliente &imposto) override;
    bool ImportaMovimentoDisponivel() const override { return true; }
    void AbreOrigemMovimento() override;
    void FechaOrigemMovimento() noexcept override;

private:
    void ReadOptions();
    // Runs a source statement with CODIGO and the month's dates; true when its first row
    // has `column` (the statement stays on that row).
    bool Executa(const QString &sql, const TClienteMovimento &cliente, const TInfoImportMov &info,
                 const QString &column);

    TOption option_;
    std::unique_ptr<TOrvIBDatabase> CmDatabaseD;
    std::unique_ptr<TOrvIBTransaction> OrvTransactionD;
    std::unique_ptr<TCmIBSQL> SQLD;
};

void RegisterDexionImporter();

} // namespace tarvix
