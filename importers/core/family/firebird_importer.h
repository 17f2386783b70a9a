#pragma once
// The members of the importer family whose source lies in a Firebird or InterBase database.
//
// TOrigemFirebird is the source itself: one attachment with a read-only transaction of its own,
// connected from the member's options and rolled back and closed at the end, also after a
// failure. TImportadorFirebird is the member built on it (SCI, IntSys, NetSpeed, Dexion): the
// source is opened for a client run (around LeCadastro) and for a movement run (around the
// readers); a member says where its source is (ParametrosOrigem) and reads it through
// Origem()/TransacaoOrigem(). The client-only members keep a TOrigemFirebird of their own.

#include <memory>

#include "importers/core/family/client_fields.h"
#include "importers/core/family/importer_family.h"
#include "importers/core/sources/firebird_source.h"

namespace tarvix {

class TCmQuery;
class TDataSet;

class TOrigemFirebird {
public:
    TOrigemFirebird();
    ~TOrigemFirebird(); // disconnects

    // Connects the source and starts its transaction unless it is connected already; a failure
    // raises one Portuguese line.
    void Conecta(const TFirebirdSourceParams &params, const QString &password);
    // Rolls the source transaction back and disconnects; never raises.
    void Desconecta() noexcept;
    bool Conectada() const;

    TOrvIBDatabase *Database() const { return database_.get(); }
    TOrvIBTransaction *Transacao() const { return transaction_.get(); }
    // A query on the source (its database and read transaction), not opened.
    std::unique_ptr<TCmQuery> Consulta(const QString &sql) const;

private:
    std::unique_ptr<TOrvIBDatabase> database_;
    std::unique_ptr<TOrvIBTransaction> transaction_;
};

class TImportadorFirebird : public TImportador {
    Q_OBJECT
public:
    explicit TImportadorFirebird(QObject *owner = nullptr);
    ~TImportadorFirebird() override;

    // Connects the source (see TOrigemFirebird::Conecta).
    void ConectaOrigem();
    // Rolls the source transaction back and disconnects; never raises.
    virtual void DesconectaOrigem() noexcept;

    // One source column as text, upper-cased with accents kept ("josé" -> "JOSÉ").
    static QString CampoOrigem(TDataSet &dataSet, const QString &column);

protected:
    // The source database and its password (deciphered), from the office options.
    virtual TFirebirdSourceParams ParametrosOrigem(QString &password) = 0;
    // The register's clients, read while the source is connected.
    virtual std::vector<TClienteOrigem> LeCadastro() = 0;

    std::vector<TClienteOrigem> LeClientes() override;
    QString FormularioCliente() const override { return QStringLiteral("frmLancamentoFatura"); }
    void AbreOrigemMovimento() override { ConectaOrigem(); }
    void FechaOrigemMovimento() override { DesconectaOrigem(); }

    TOrvIBDatabase *Origem() const { return origem_.Database(); }
    TOrvIBTransaction *TransacaoOrigem() const { return origem_.Transacao(); }
    const TOrigemFirebird &FonteOrigem() const { return origem_; }

private:
    TOrigemFirebird origem_;
};

} // namespace tarvix
