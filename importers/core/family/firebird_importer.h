#pragma once
// The members of the importer family whose source register lies in a Firebird or InterBase
// database (SCI, IntSys, NetSpeed): one source attachment with a read-only transaction of its
// own, opened for a client run (around LeCadastro) and for a movement run (around the readers),
// rolled back and closed at the end, also after a failure. A member says where its source is
// (ParametrosOrigem) and reads it through Origem()/TransacaoOrigem().

#include <memory>

#include "importers/core/family/importer_family.h"
#include "importers/core/sources/firebird_source.h"

namespace tarvix {

class TDataSet;

class TImportadorFirebird : public TImportador {
    Q_OBJECT
public:
    explicit TImportadorFirebird(QObject *owner = nullptr);
    ~TImportadorFirebird() override;

    // Connects the source and starts its transaction; a failure raises one Portuguese line.
    void ConectaOrigem();
    // Rolls the source transaction back and disconnects; never raises.
    void DesconectaOrigem();

    // One source column as text, upper-cased with accents kept ("josé" -> "JOSÉ").
    static QString CampoOrigem(TDataSet &dataSet, const QString &column);
    // A postcode from its digits: padded with "0" on the left to 8, cut to 8, "00000-000" form.
    static QString FormataCEP(const QString &digits);

protected:
    // The source database and its password (deciphered), from the office options.
    virtual TFirebirdSourceParams ParametrosOrigem(QString &password) = 0;
    // The register's clients, read while the source is connected.
    virtual std::vector<TClienteOrigem> LeCadastro() = 0;

    std::vector<TClienteOrigem> LeClientes() override;
    void AbreOrigemMovimento() override { ConectaOrigem(); }
    void FechaOrigemMovimento() override { DesconectaOrigem(); }

    TOrvIBDatabase *Origem() const { return origem_.get(); }
    TOrvIBTransaction *TransacaoOrigem() const { return transacaoOrigem_.get(); }

private:
    std::unique_ptr<TOrvIBDatabase> origem_;
    std::unique_ptr<TOrvIBTransaction> transacaoOrigem_;
};

} // namespace tarvix
