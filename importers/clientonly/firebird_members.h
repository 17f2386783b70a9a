#pragma once
// The client-only members over a Firebird/InterBase database of the source system: the source
// is the family's TOrigemFirebird, a second attachment with a read-only transaction of its own.

#include <memory>

#include <QDate>

#include "importers/clientonly/client_only_importer.h"
#include "importers/core/family/firebird_importer.h"

namespace tarvix {

class TCmQuery;

class TImportacaoFirebird : public TImportacaoSomenteCliente {
    Q_OBJECT
public:
    explicit TImportacaoFirebird(QObject *owner = nullptr);
    ~TImportacaoFirebird() override;

protected:
    // The source's server, path and user from the options; the password apart.
    virtual TFirebirdSourceParams Parametros(QString &senha) = 0;
    virtual QString SQL() const = 0;
    QString FormularioCliente() const override { return QStringLiteral("frmLancamentoFatura"); }
    TDataSet *AbrirConexao() override;
    void FecharConexao() noexcept override;
    // A further query on the source, owned by the source rows' query.
    TCmQuery *NovaConsulta(const QString &sql);

private:
    TOrigemFirebird fonte_;
    std::unique_ptr<TCmQuery> linhas_;
};

class TdmImportacaoSuperSoft : public TImportacaoFirebird {
    Q_OBJECT
public:
    using TImportacaoFirebird::TImportacaoFirebird;

protected:
    TFirebirdSourceParams Parametros(QString &senha) override;
    QString SQL() const override;
    TClienteOrigem Mapeia(TDataSet &linha, bool cae) override;

private:
    TCmQuery *PARAMLF = nullptr;
};

class TdmImportacaoControllerPlus : public TImportacaoFirebird {
    Q_OBJECT
public:
    using TImportacaoFirebird::TImportacaoFirebird;

protected:
    TFirebirdSourceParams Parametros(QString &senha) override;
    QString SQL() const override;
    TClienteOrigem Mapeia(TDataSet &linha, bool cae) override;
};

class TdmImportacaoQuestor : public TImportacaoFirebird {
    Q_OBJECT
public:
    using TImportacaoFirebird::TImportacaoFirebird;

protected:
    TFirebirdSourceParams Parametros(QString &senha) override;
    QString SQL() const override;
    TClienteOrigem Mapeia(TDataSet &linha, bool cae) override;
};

class TdmImportacaoAthenas : public TImportacaoFirebird {
    Q_OBJECT
public:
    using TImportacaoFirebird::TImportacaoFirebird;

protected:
    TFirebirdSourceParams Parametros(QString &senha) override;
    QString SQL() const override;
    TClienteOrigem Mapeia(TDataSet &linha, bool cae) override;
};

// Athenas' end of activity, month/day/year at fixed places; invalid when they make no date.
QDate DataEncerramentoAthenas(const QString &texto);
// Athenas' "DDD number" telephone.
void TelefoneAthenas(const QString &texto, QString &ddd, QString &numero);

} // namespace tarvix
