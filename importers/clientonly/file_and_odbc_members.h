#pragma once
// The client-only members over files (Mastermaq's dBASE table, Folhamatic's Visual FoxPro
// table) and over ODBC sources whose connection line the office keeps (Fortes, Cordilheira).

#include <memory>

#include "importers/clientonly/client_only_importer.h"

namespace tarvix {

class TDbfTable;
class TSqlSourceConnection;
class TSqlSourceQuery;

class TdmImportacaoMastermaq : public TImportacaoSomenteCliente {
    Q_OBJECT
public:
    explicit TdmImportacaoMastermaq(QObject *owner = nullptr);
    ~TdmImportacaoMastermaq() override;

protected:
    QString FormularioCliente() const override { return QStringLiteral("frmLancamentoFatura"); }
    TDataSet *AbrirConexao() override;
    void FecharConexao() noexcept override;
    TClienteOrigem Mapeia(TDataSet &linha, bool cae) override;

private:
    std::unique_ptr<TDbfTable> CLIENTES;
};

class TdmImportacaoFolhaMatic : public TImportacaoSomenteCliente {
    Q_OBJECT
public:
    explicit TdmImportacaoFolhaMatic(QObject *owner = nullptr);
    ~TdmImportacaoFolhaMatic() override;

protected:
    QString FormularioCliente() const override { return QStringLiteral("frmLancamentoFatura"); }
    TDataSet *AbrirConexao() override;
    void FecharConexao() noexcept override;
    TClienteOrigem Mapeia(TDataSet &linha, bool cae) override;

private:
    std::unique_ptr<TDbfTable> FOLHA_EMPRESAS;
};

// Fortes and Cordilheira: an ODBC source from the office's connection line, user and password.
class TImportacaoOdbc : public TImportacaoSomenteCliente {
    Q_OBJECT
public:
    explicit TImportacaoOdbc(QObject *owner = nullptr);
    ~TImportacaoOdbc() override;

protected:
    void Conecta(const QString &sistema, const QString &linha, const QString &usuario, const QString &senha);
    void FecharConexao() noexcept override;
    // Opens the query with the statement; raises what the source says.
    TDataSet *Abre(const QString &sql);

    std::unique_ptr<TSqlSourceConnection> ADOConnection;
    std::unique_ptr<TSqlSourceQuery> EMPRESAS;
};

class TdmImportacaoFortes : public TImportacaoOdbc {
    Q_OBJECT
public:
    using TImportacaoOdbc::TImportacaoOdbc;

protected:
    TDataSet *AbrirConexao() override;
    TClienteOrigem Mapeia(TDataSet &linha, bool cae) override;

private:
    bool cei_ = true;
};

class TdmImportacaoCordilheira : public TImportacaoOdbc {
    Q_OBJECT
public:
    using TImportacaoOdbc::TImportacaoOdbc;

protected:
    TDataSet *AbrirConexao() override;
    TClienteOrigem Mapeia(TDataSet &linha, bool cae) override;
};

// Mastermaq's "(DDD)number": the characters between the parentheses and those after ")".
void TelefoneMastermaq(const QString &texto, QString &ddd, QString &numero);

} // namespace tarvix
