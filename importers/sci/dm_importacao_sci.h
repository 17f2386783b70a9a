#pragma once
// The SCI importer (source system code "15"): the companies of the SCI accounting system's
// Firebird database become office clients, and its month's payment guides (TDARFPADRAO) become
// imported taxes. Connection values are the office options SCI_SERVER, SCI_PATH, SCI_USER and
// SCI_PASS; an empty server opens the path with the embedded engine.
//
// Every reader selects the guides of the client being read, by its own code, so a branch that a
// run brings in reads its own guides, never its head office's.

#include "importers/core/family/firebird_importer.h"

namespace tarvix {

class TdmImportacaoSCI : public TImportadorFirebird {
    Q_OBJECT
public:
    explicit TdmImportacaoSCI(QObject *owner = nullptr);

    // The GPS payment code: the source's code when there is an INSS amount, else "2216" for a
    // client with a CEI number and "2119" without.
    static QString CodigoPagamentoGPS(const Currency &valorINSS, const QString &codigoOrigem, const QString &ci);

protected:
    TFirebirdSourceParams ParametrosOrigem(QString &password) override;
    std::vector<TClienteOrigem> LeCadastro() override;
    bool ImportaMovimentoDisponivel() const override { return true; }
    QString RotuloImposto(const TImpostoCliente &imposto) const override;
    bool LeImposto(const TInfoImportMov &info, const TClienteMovimento &cliente, const TImpostoCliente &imposto,
                   TMovimentoImposto &movimento) override;

private:
    void LeSocio(int codigoEmpresa, QString &nome, QString &rg);
};

void RegisterImportadorSCI();

} // namespace tarvix
