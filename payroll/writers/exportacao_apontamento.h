#pragma once
// The base of the event-file writers: one client's month (or every client that closed it) read
// on a connection of its own, the common rules every payroll system's file follows, and the
// writing of the file. A writer overrides ExportarCliente, which builds the lines of the current
// client and writes them with GravarArquivo.
//
// Common rules: events whose export code is "S" are never exported; only months downloaded and
// confirmed; a client with work places exports only the rows of its numbered places; the file
// never replaces an existing one ("_v002" before the first dot); Windows-1252 with CRLF after
// every line; a client without lines raises "Não há movimento a ser exportado." and writes
// nothing; a file is written whole or not at all.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

#include "registry/core/options.h"

namespace tarvix {

class TOrvIBDatabase;
class TOrvIBTransaction;

struct TClienteApontamento {
    int ID = 0;
    QString CODIGO;
    QString NOME;
    int TIPOPESSOA = 0;
    QString CI;
    QString CNPJ_CPF;
};

// One MOV_FOL row of the client's month with its event and employee.
struct TLinhaApontamento {
    QString CODIGO;
    QString CODIGO_EXPORT;
    QString TIPO_LANCAMENTO;
    int TIPO_PARAMETRO = 0;
    QString DESCRICAO;
    QString LOCAL;
    QString VALOR;
    QString MATRICULA;
    QString PIS_PASEP;
    QString NUMERO_CTPS;
    QString CATEGORIA_TRAB;

    // The code in the payroll software (CodigoEventoDe).
    QString CodigoEvento() const;
};

class TExportacaoApontamento {
public:
    // clienteId below 1: every client whose month was downloaded, confirmed and has values.
    TExportacaoApontamento(int clienteId, const QDate &competencia);
    virtual ~TExportacaoApontamento();
    TExportacaoApontamento(const TExportacaoApontamento &) = delete;
    TExportacaoApontamento &operator=(const TExportacaoApontamento &) = delete;

    int ClienteID() const { return clienteId_; }
    QDate Competencia() const { return competencia_; }
    // Empty at creation; a writer sets it on its first client and keeps it for the run.
    QString NomeArquivo;
    TOption Opcoes;
    // The folder under which "ApontamentoFolha" lies: the program folder unless set.
    QString PastaRaiz;

    // Exports every client of the run; an error leaves at once (nothing more is written).
    void Executar();

    // The path itself when free, else the first free one with "_v002", "_v003"... inserted
    // before the first dot of the file name.
    static QString NomeArquivoLivre(const QString &path);
    // "ApontamentosFolha_" + mmyyyy + ".txt".
    QString NomePadrao() const;
    // The files this writer has written, in order.
    const QStringList &ArquivosGravados() const { return gravados_; }

protected:
    // Writes the current client's file(s).
    virtual void ExportarCliente() {}

    const TClienteApontamento &Cliente() const { return cliente_; }
    const std::vector<TLinhaApontamento> &Apontamentos() const { return apontamentos_; }
    QDateTime DataHora() const { return dataHora_; }
    // "0" (trimmed) or exactly one of the current client's place codes.
    bool LocalValido(const QString &codigo) const;
    // <PastaRaiz>/ApontamentoFolha/<sistema>/<CODIGO>/<yyyy>, created when missing; `codigo`
    // replaces the client code (made one safe folder name).
    QString PastaPadrao(const QString &sistema) const;
    QString PastaPadrao(const QString &sistema, const QString &codigo) const;
    // Raises "Não há movimento a ser exportado." when there are no lines.
    static void ExigirMovimento(const QStringList &linhas);
    // Writes the lines to a free name in the folder and returns its path; no lines raises
    // "Não há movimento a ser exportado.".
    QString GravarArquivo(const QString &pasta, const QString &nome, const QStringList &linhas);
    // Writes the bytes whole (or nothing) to a free name in the folder and returns its path.
    QString GravarDados(const QString &pasta, const QString &nome, const QByteArray &dados);

private:
    void AbrirDados();
    void CarregarCliente(int index);
    void FecharDados();

    int clienteId_;
    QDate competencia_;
    TOrvIBDatabase *conexao_ = nullptr;
    TOrvIBTransaction *transacao_ = nullptr;
    std::vector<TClienteApontamento> clientes_;
    TClienteApontamento cliente_;
    std::vector<TLinhaApontamento> apontamentos_;
    QStringList locais_;
    QDateTime dataHora_;
    QStringList gravados_;
};

} // namespace tarvix
