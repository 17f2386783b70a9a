#pragma once
// The IntSys importer (source system code "13"): the company register of IntSys's Firebird
// database (TABGREMPR with its city, complement and trade-name tables) becomes office clients,
// and the month's DARF, GARE and GPS guides become imported taxes. Connection values are the
// office options INTSYS_SERVER, INTSYS_PATH, INTSYS_USER and INTSYS_PASS.

#include "importers/core/family/firebird_importer.h"

namespace tarvix {

class TdmImportacaoIntSys : public TImportadorFirebird {
    Q_OBJECT
public:
    using TImportadorFirebird::TImportadorFirebird;

protected:
    TFirebirdSourceParams ParametrosOrigem(QString &password) override;
    std::vector<TClienteOrigem> LeCadastro() override;
    bool ImportaMovimentoDisponivel() const override { return true; }
    QString RotuloImposto(const TImpostoCliente &imposto) const override;
    bool LeImposto(const TInfoImportMov &info, const TClienteMovimento &cliente, const TImpostoCliente &imposto,
                   TMovimentoImposto &movimento) override;
};

void RegisterImportadorIntSys();

} // namespace tarvix
