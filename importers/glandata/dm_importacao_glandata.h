#pragma once
// The GlanData importer (source system code "8"): GlanData keeps its companies and the month's
// computed tax figures in a PostgreSQL database, read in place. Connection values are the office
// options GLANDATA_SERVER ("host" or "host:port"), GLANDATA_PATH (the database), GLANDATA_USER
// and GLANDATA_PASS. The client import takes the companies of the office server's current year.
//
// Every reader selects the rows of the client being read, by its own code, so a branch that a
// run brings in reads its own figures, never its head office's.

#include <memory>

#include "importers/core/family/importer_family.h"
#include "importers/core/sources/sql_source.h"

namespace tarvix {

// GLANDATA_SERVER split: the host before the first ":", the port after it (5432 when missing or
// not a number).
TPostgreSQLSourceParams GlanDataServidor(const QString &servidor);

class TdmImportacaoGlanData : public TImportador {
    Q_OBJECT
public:
    explicit TdmImportacaoGlanData(QObject *owner = nullptr);
    ~TdmImportacaoGlanData() override;

protected:
    std::vector<TClienteOrigem> LeClientes() override;
    bool ImportaMovimentoDisponivel() const override { return true; }
    void AbreOrigemMovimento() override;
    void FechaOrigemMovimento() override;
    QString RotuloImposto(const TImpostoCliente &imposto) const override;
    std::vector<TMovimentoImposto> LeImpostos(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                              const TImpostoCliente &imposto) override;

private:
    void Conecta();
    QDate VencimentoGrupo(bool iss, const TInfoImportMov &info, const TClienteMovimento &cliente);

    std::unique_ptr<TSqlSourceConnection> origem_;
};

void RegisterImportadorGlanData();

} // namespace tarvix
