#pragma once
// The Prosoft importer (source system "3"): the clients of each Prosoft company group from the
// group's SQL database ("prg_empresa_btr") into CLIENTE, through ODBC, written and audited as
// the client register would (only the columns Prosoft gives are touched); and a month's tax
// figures of each client with a six-character code from Prosoft's Btrieve files (through the
// Btrieve channel of libRecbridge.so) and the company's guide tables.
//
// The Btrieve files live under the folder where the Prosoft drive is mounted (stored parameter
// PROSOFT_PASTA): <folder>/PROEMP<group>/IRJM<year>/IRJPJ<company>.BTR, names matched
// without regard to case.
//
// Prosoft's databases are reached through an ODBC driver with a connection string made from the
// Prosoft options: the data source name is the drive letter of PROSOFT_DATABASE + "PROEMP" + the
// group code (FPROEMP00) or the six-character client code (FPROEMP000999).

#include <functional>
#include <memory>

#include <QList>
#include <QPair>
#include <QString>

#include "importers/contmatic/importacao_movimento.h"
#include "registry/core/options.h"

namespace tarvix {

class TClienteAuditado;
class TSqlSourceConnection;

// The ODBC key/value pairs (without the password) that reach the Prosoft data source `dsn`.
using TConexaoProsoft = std::function<QList<QPair<QString, QString>>(const TImportProsoft &options, const QString &dsn)>;
// The Pervasive client's pairs: Driver, ServerName (server + ".1583"), TCPPort, TransportHint,
// ServerDSN and UID.
QList<QPair<QString, QString>> ConexaoPervasive(const TImportProsoft &options, const QString &dsn);
// Replaces how data sources are reached (tests reach a database of their own); empty restores
// ConexaoPervasive.
void SetConexaoProsoft(const TConexaoProsoft &conexao);

// "F" + "PROEMP" + `sufixo`: the data source name; raises when the drive is not one letter or
// the suffix is not two or six letters and digits.
QString NomeFonteProsoft(const TImportProsoft &options, const QString &sufixo);

class TRecbridgeChannel;

// Makes the Btrieve channel the importer reads with (the default: libRecbridge.so over the
// Btrieve client of "connection.ini"); empty restores the default.
using TCanalBtrieveProsoft = std::function<std::unique_ptr<TRecbridgeChannel>()>;
void SetCanalBtrieveProsoft(const TCanalBtrieveProsoft &canal);

class TdmImportacaoProsoft : public TImportacaoMovimento {
    Q_OBJECT
public:
    explicit TdmImportacaoProsoft(QObject *owner = nullptr);
    ~TdmImportacaoProsoft() override;

protected:
    std::vector<TClienteOrigem> LeClientes() override;
    void GravaCliente(const TClienteOrigem &cliente) override;
    bool ImportaMovimentoDisponivel() const override { return true; }

public:
    void ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *log) override;

private:
    void LeImpostoProsoft(int impostoId);
    // The records of the months in the client's file of `tipo` ("PJ", "CS", "SI", "PI", "CF").
    // A month without a record raises "Registro do imposto não encontrado." when `obrigatorio`,
    // else it is left out.
    QStringList RegistrosBtrieve(const QString &tipo, const QList<int> &meses, bool obrigatorio);
    QString ArquivoBtrieve(const QString &tipo) const;
    void ImportaMensalBtrieve(int impostoId);
    void ImportaTrimestral(int impostoId);
    void ImportaAntecipado(int impostoId);
    void ImportaGuia(int impostoId);
    TSqlSourceConnection &FonteEmpresa();
    TMovimentoImposto NovoItem(int impostoId) const;

private:
    void LerOpcoes();
    // Connects `conexao` to the data source `dsn`; raises with the driver's reason when it
    // does not connect.
    void ConectaFonte(TSqlSourceConnection &conexao, const QString &dsn) const;
    TImportProsoft options_;
    std::unique_ptr<TClienteAuditado> gravador_;
    QString pastaUnidade_;
    TClienteImportacao cliente_;
    std::unique_ptr<TSqlSourceConnection> fonteEmpresa_; // the current client's, connected on first use
    // The channel this module made: released with the module (unless a later module replaced
    // it), so it never outlives the Btrieve requester it calls into.
    std::weak_ptr<TRecbridgeChannel> canal_;
};

void RegisterProsoftImporter();

} // namespace tarvix
