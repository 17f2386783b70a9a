#pragma once
// The Domínio importer (source system "10"): the office's clients, a client's monthly tax figures
// and, for the employee import, a company's employees, all read in place from the Domínio
// database (schema bethadba) through the ODBC data source "TARVIX" + suffix, which the module
// writes when it is missing (dominio_data_source.h). The connection is read-only.

#include <map>
#include <memory>

#include "importers/core/family/importer_family.h"
#include "importers/core/sources/sql_source.h"
#include "platform/data/params.h"
#include "registry/core/options.h"

namespace tarvix {

class TdmImportacaoDominio : public TImportador {
    Q_OBJECT
public:
    explicit TdmImportacaoDominio(QObject *owner = nullptr);
    ~TdmImportacaoDominio() override;

    // The data source of the options read last (ReadOptions).
    void CriaDSNSQLAnywhere();
    // Connects to the data source; the password is given at connect time only.
    void ConectaDominio();
    void DesconectaDominio() noexcept;

    // The employee query (dominio_employees.h): reads the options, makes sure of the data
    // source, connects and sets FOEMPREGADOS' statement without opening it.
    void AbreEmpregados();
    void FechaEmpregados() noexcept;
    TSqlSourceQuery *FOEMPREGADOS() const { return foEmpregados_.get(); }

    // The office options; refreshed by every entry operation.
    void ReadOptions();
    const TImportDominio &Opcoes() const { return option_.Dominio; }

protected:
    std::vector<TClienteOrigem> LeClientes() override;
    std::vector<TMovimentoImposto> LeImpostos(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                              const TImpostoCliente &imposto) override;
    bool ImportaMovimentoDisponivel() const override { return true; }
    void AbreOrigemMovimento() override;
    void FechaOrigemMovimento() noexcept override;

private:
    struct DadosCliente {
        QString UF, CIDADE, CI, UTILIZA_QUOTA;
    };
    const DadosCliente &Dados(int clienteId);
    // Runs a source statement with codi_emp and competencia; true when its first row has
    // the due-date column (the query stays open on that row).
    bool Abre(const QString &sql, const TClienteMovimento &cliente, const TInfoImportMov &info,
              const QString &dueColumn, const QString &codigoReceita = QString());
    QString CodigoGPS(const TClienteMovimento &cliente, const TInfoImportMov &info, const TMovimentoImposto &item);
    std::vector<TMovimentoImposto> DivideQuotas(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                                int impostoId, Currency valor);
    void Autorizado(const TClienteMovimento &cliente, const TInfoImportMov &info, const TMovimentoImposto &item);

    TOption option_;
    std::unique_ptr<TSqlSourceConnection> ADOConnection;
    std::unique_ptr<TSqlSourceQuery> foEmpregados_;
    std::unique_ptr<TSqlSourceQuery> ADOSQL;
    std::map<int, DadosCliente> dados_;
};

// The street-type word of Domínio's tipo_end_emp ("" for codes outside 0..88).
QString TipoLogradouroDominio(const QString &codigo);
// Binds a Domínio company number: as a whole number when it is one (the column's type), else
// as text.
void DefineCodigoEmpresa(TParam &param, const QString &codigo);

// Makes TdmImportacaoDominio the family's member "TdmImportacaoDominio" (clients and movement).
void RegisterDominioImporter();

} // namespace tarvix
