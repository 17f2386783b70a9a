#pragma once
// The Alterdata importer (source system code "9"): the companies of the schema wphd and the month's
// guides of the schema wguias (a DARF per receipt code, the GPS, the São Paulo GARE). The office
// option ALTERDATA_BANCO names the engine:
//   0  NexusDB: there is no client for it here; the client import says so and every movement
//      reader refuses with its line;
//   1  PostgreSQL (ALTERDATA_SERVER, ALTERDATA_PORT, ALTERDATA_DIR as the database, user and
//      password); the program runs it through libVendrel.so, which uses this module;
//   2  an ODBC data source: ALTERDATA_DIR (with ALTERDATA_DIR2) is the connection string, user
//      and password are given apart when it opens.
// Every reader selects the guides of the client being read, by its own code, with every value
// bound.

#include <memory>
#include <optional>

#include "importers/core/family/importer_family.h"
#include "importers/core/sources/sql_source.h"
#include "registry/core/options.h"

namespace tarvix {

// The number part and the area code of a telephone: fewer than 9 digits are the number alone;
// otherwise the last 8 digits are the number and the digits before them, as an integer, the
// area code ("(011) 3333-4444" gives "11" and "33334444").
void SeparaTelefone(const QString &texto, QString &ddd, QString &numero);
// The street and the number of "street, number, remark".
void SeparaEndereco(const QString &texto, QString &endereco, QString &numero);
// "key=value;..." of an ODBC connection string as pairs (braced values unquoted); raises on a
// text that is not such a string.
QList<QPair<QString, QString>> OdbcPairsFromString(const QString &text);

class TdmImportacaoAlterdata : public TImportador {
    Q_OBJECT
public:
    explicit TdmImportacaoAlterdata(QObject *owner = nullptr);
    ~TdmImportacaoAlterdata() override;

    // The Alterdata options to use instead of the office's (the importer library passes its
    // host's values).
    void DefineOpcoes(const TImportAlterdata &opcoes) { opcoes_ = opcoes; }

protected:
    std::vector<TClienteOrigem> LeClientes() override;
    bool ImportaMovimentoDisponivel() const override { return true; }
    void AbreOrigemMovimento() override;
    void FechaOrigemMovimento() override;
    QString RotuloImposto(const TImpostoCliente &imposto) const override;
    std::vector<TMovimentoImposto> LeImpostos(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                              const TImpostoCliente &imposto) override;

private:
    const TImportAlterdata &Opcoes();
    void Conecta();

    std::optional<TImportAlterdata> opcoes_;
    std::unique_ptr<TSqlSourceConnection> origem_;
};

void RegisterImportadorAlterdata();

} // namespace tarvix
