#pragma once
// The importers of the source systems whose clients only are imported. They share one run: the
// family's client import over LeClientes below, which opens the member's source, maps each of
// its rows in the source's order and closes it again whatever happened. A member only says how
// its source opens and closes and how one row becomes a client.

#include <memory>

#include <QStringList>

#include "importers/core/family/importer_family.h"
#include "registry/core/options.h"

namespace tarvix {

class TDataSet;

class TImportacaoSomenteCliente : public TImportador {
    Q_OBJECT
public:
    using TImportador::TImportador;

protected:
    // Opens the source (the options are read) and gives the data set of its rows, on the first.
    virtual TDataSet *AbrirConexao() = 0;
    virtual void FecharConexao() noexcept = 0;
    // One source row as a client; `cae` is the CAE flag (the newer office schema).
    virtual TClienteOrigem Mapeia(TDataSet &linha, bool cae) = 0;

    std::vector<TClienteOrigem> LeClientes() final;
    QString OrigemDoCliente(int indice) const final;

    TOption Opcoes;

private:
    QStringList origens_; // where each client of the last LeClientes came from
};

// The text of a source column, upper-cased (accented letters too).
QString Texto(TDataSet &linha, const char *coluna);

// The eight client-only importers in the family, by their class names.
void RegisterClientOnlyImporters();

} // namespace tarvix
