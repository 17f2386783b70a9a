#pragma once
// The importer family: every importer of another system is a TImportador, made for one run and
// registered by its class name. The run loops live here once, for every member:
//   - the client import (TImportador::ImportaClientes): reads the source's clients through
//     LeClientes, writes each into CLIENTE (by CODIGO) in the importer's one transaction with
//     its "(importação)" user-log row, reports each new or changed client to the client import
//     dialog, commits at the end; a failure or a cancel rolls the whole run back;
//   - the movement import (TImportador::ImportaMovimento): every client, or (Individual) the
//     chosen client and, when it consolidates, the other clients of its CNPJ root, its
//     branches (released for import or not, active or not, as each member's source reads them), the "ANO[..] MES[..]" header, one "Importando empresa ..." line per
//     client, one "=>[OK]" or "[ERRO]...=>" line per tax, ten blanks and the message when a
//     client fails outside its taxes (the run goes on with the next client), the
//     save through SalvaImpostosImportados at the end (committed whole or rolled back whole);
//     only the taxes due in the month (IMPOSTO.MES<n> = "1") are read; an item that would
//     change an imported tax already authorised is refused on its "[ERRO]" line; a failing tax
//     does not stop its client; the history row "Importa Movimentos Empresa: ..." is written
//     in the run's transaction; a failure of the run or a cancel rolls it back and writes
//     "     Problema na Importação=>" with the reason.
// Progress and cancel reach the dialogs through TImportacaoMonitor, installed while a dialog runs.

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>

#include "framework/data/cls_data_module.h"
#include "registry/core/movement_import.h"
#include "taxes/items/tax_items.h"

class QPlainTextEdit;

namespace tarvix {

class FbStatement;
class TClienteAuditado;
class TOrvIBDatabase;
class TOrvIBTransaction;
class TRunLog;

// Progress of the running import and the user's cancel; one per process, set by a dialog.
class TImportacaoMonitor {
public:
    virtual ~TImportacaoMonitor() = default;
    virtual void Progresso(int posicao, int maximo, const QString &texto) = 0;
    virtual bool Cancelado() = 0;
    // A client written by the running client import (the list of the client import dialog).
    virtual void ClienteImportado(const QString &codigo, const QString &nome) { (void)codigo, (void)nome; }
    // The run was rolled back: the clients reported so far are not in the database.
    virtual void ClientesDescartados() {}
    // The run goes on between progress steps (its save, client by client): a window may
    // process its events now.
    virtual void EmAndamento() {}
};
void SetImportacaoMonitor(TImportacaoMonitor *monitor);
TImportacaoMonitor *ImportacaoMonitor();

// Raised inside a run when the user cancelled it.
class EImportacaoCancelada : public Exception {
public:
    EImportacaoCancelada() : Exception(QStringLiteral("Importação cancelada pelo usuário.")) {}
};

// One client as a source system gives it. Columns are CLIENTE's; only the names of
// ClienteColunasImportaveis() are accepted.
struct TClienteOrigem {
    QString CODIGO;
    QString NOME;
    QList<QPair<QString, QString>> Colunas; // further columns (CNPJ_CPF, ENDERECO...), as text
};
const QStringList &ClienteColunasImportaveis();

// An office client taking part in a movement run.
struct TClienteMovimento {
    qint32 ID = 0;
    QString CODIGO;
    QString NOME;
    QString CNPJ_CPF;
    QString UF;        // the run's start record takes UF and CIDADE for the due-date rules
    QString CIDADE;
    QString CI;        // the client's CEI number (trimmed)
    bool UtilizaQuota = false;   // UTILIZA_QUOTA "1": IRPJ and CSLL may be split into quotas
    qint32 CODIGO_GRUPO_CAE = 0; // 0 = none
    qint32 CODIGO_GRUPO_ISS = 0;
    bool ConsolidarMatFil = false;
    bool InstituicaoFinanceira = false;
};

// One of a client's taxes (CLIENTE_IMPOSTO joined with IMPOSTO).
struct TImpostoCliente {
    qint32 IMPOSTOID = 0;
    QString TITULO;
    QString CODIGO_RECEITA; // trimmed
    QString COD_REC_NOVO;   // trimmed
};

// The client's taxes due in the month (IMPOSTO.MES<mes> = '1'), in the order the client has them;
// a month outside 1 to 12 raises. Every value is bound.
std::vector<TImpostoCliente> ImpostosDoMes(TOrvIBTransaction *transaction, qint32 clienteId, int mes);

// Refuses (raises) an item that would change an imported tax already authorised for the client,
// month and year: "Este imposto já pertence a um protocolo e está autorizado." when the row is
// in an e-Protocol, "Este imposto já está autorizado." otherwise. Every value is bound.
void VerificaImpostoAutorizado(TOrvIBTransaction *transaction, qint32 clienteId, int mes, int ano,
                               const TMovimentoImposto &item);

// The month's taxes of every client, read once for a whole run (what ImpostosDoMes gives for
// each client, from one query): CLIENTE_IMPOSTO has no index on CLIENTEID.
class TImpostosDoMesRun {
public:
    TImpostosDoMesRun(TOrvIBTransaction *transaction, int mes); // a month outside 1 to 12 raises
    int Mes() const { return mes_; }
    const std::vector<TImpostoCliente> &DoCliente(qint32 clienteId) const;

private:
    int mes_;
    std::unordered_map<qint32, std::vector<TImpostoCliente>> porCliente_;
};

// VerificaImpostoAutorizado for every item of a run: the client's imported rows of the month
// are read once, in the run's transaction, when its first item is checked (another workstation
// may authorise a tax meanwhile: each client sees the table as it stands when its items are
// read), and its items are answered from them; on a statement prepared once. The same rows
// serve the save (LinhasLidas).
class TVerificaAutorizacao {
public:
    explicit TVerificaAutorizacao(TOrvIBTransaction *transaction);
    ~TVerificaAutorizacao();
    TVerificaAutorizacao(const TVerificaAutorizacao &) = delete;
    TVerificaAutorizacao &operator=(const TVerificaAutorizacao &) = delete;
    void Verifica(qint32 clienteId, int mes, int ano, const TMovimentoImposto &item);
    // The client's imported rows of the month in ID order, as the last client checked read them
    // (none for another client or month): what TMovimentoImpostosClientes::LinhasLidas takes.
    std::optional<std::vector<TLinhaImportada>> LinhasLidas(qint32 clienteId, int mes, int ano) const;

private:
    struct Statement;
    struct Autorizado;
    // One query for the item (values longer than their columns, which the engine refuses).
    void VerificaPorItem(qint32 clienteId, int mes, int ano, const TMovimentoImposto &item);
    TOrvIBTransaction *transaction_;
    std::unique_ptr<Statement> statements_[4]; // with or without service code, with or without quota
    std::unique_ptr<FbStatement> porCliente_;
    std::vector<Autorizado> autorizados_;
    std::vector<TLinhaImportada> linhas_;
    qint32 cliente_ = 0;
    int mes_ = 0, ano_ = 0;
    bool lidos_ = false;
};

class TImportador : public TClsDataModule, public TMovementImporter {
    Q_OBJECT
public:
    explicit TImportador(QObject *owner = nullptr);
    ~TImportador() override;

    // The client import run; see the top of this file.
    virtual void ImportaClientes();
    // The movement run; see the top of this file. Catches its own errors.
    void ImportaMovimento(const TInfoImportMov &info, QPlainTextEdit *log) override;
    // The per-client step of a movement run: reads each of the client's taxes.
    void ImportaImpostosCliente(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                TMovimentoImpostosClientes &item, TRunLog &log);

    bool Importou = false;
    TOrvIBTransaction *Transacao() const { return transaction_; }
    // The office database of the runs: the connection module's unless one is given here (an
    // importer library's own attachment), with the transaction the runs use when one is given
    // (not owned; the runs commit or roll it back). Not while a run is open.
    void DefineBancoEscritorio(TOrvIBDatabase *database, TOrvIBTransaction *transaction = nullptr);

protected:
    // The source's clients, in the order they are written. Errors reach the run loop.
    virtual std::vector<TClienteOrigem> LeClientes() = 0;
    // Where the `indice`-th client of LeClientes came from ("arquivo "...", registro 12"), for
    // the message of a client that cannot be written; empty when the member does not say.
    virtual QString OrigemDoCliente(int indice) const
    {
        (void)indice;
        return {};
    }
    // Reads one tax of one client for the month; false when the source has no figure for it.
    // An exception is that tax's "[ERRO]" line.
    virtual bool LeImposto(const TInfoImportMov &info, const TClienteMovimento &cliente,
                           const TImpostoCliente &imposto, TMovimentoImposto &movimento);
    // The items of one tax (several for quotas or service codes). By default the one item of
    // LeImposto. Each item is checked and added in turn: an exception keeps the items added
    // before it and is the tax's "[ERRO]" line.
    virtual std::vector<TMovimentoImposto> LeImpostos(const TInfoImportMov &info, const TClienteMovimento &cliente,
                                                      const TImpostoCliente &imposto);
    // Whether the member imports movement at all.
    virtual bool ImportaMovimentoDisponivel() const { return false; }
    // The label of a tax in the log lines (the catalogue's title unless the member names it).
    virtual QString RotuloImposto(const TImpostoCliente &imposto) const { return imposto.TITULO; }
    // Called by LeImpostos/LeImposto: the tax's "=>[OK]" line names it `rotulo` instead of
    // RotuloImposto (for a variant of the figure read, as the ICMS of a rate difference).
    void RotuloLinhaOk(const QString &rotulo) { rotuloOk_ = rotulo; }
    // The source of a movement run: opened after the header line, closed at the end (also after
    // a failure; must not raise). A failure to open is the run's failure.
    virtual void AbreOrigemMovimento() {}
    virtual void FechaOrigemMovimento() {}

    TOrvIBDatabase *Database() const;
    // A row of the user action log in the run's transaction (the connection module's log unless
    // a member writes its own).
    virtual void RegistraAcao(const QString &tela, const QString &formulario, const QString &texto, int registro);
    // Writes one client of LeClientes into CLIENTE (by CODIGO) through TClienteAuditado: the
    // "(importação)" user-log row of every client, the client in the dialog's list only when its
    // row is new or changed. A new client keeps IMPORTAR_DADOS at its default: release is the
    // client configuration's switch.
    virtual void GravaCliente(const TClienteOrigem &cliente);
    // What a movement run reads once and prepares once, for the members that run their own
    // frame as for the family's: the client's taxes due in `mes` (CLIENTE_IMPOSTO read for every
    // client on the first call of a run; a month outside 1 to 12 raises) and the authorisation
    // check of one item (one execution per item, on statements prepared once).
    // EncerraLeiturasExecucao drops both: at the start and at the end of every run.
    const std::vector<TImpostoCliente> &ImpostosDoMesExecucao(qint32 clienteId, int mes);
    void VerificaAutorizacaoExecucao(qint32 clienteId, int mes, int ano, const TMovimentoImposto &item);
    void EncerraLeiturasExecucao();
    // The form name of the client import's user-log rows.
    virtual QString FormularioCliente() const { return QStringLiteral("frmCadCliente"); }
    // The frame of a client run: `corpo` runs in the importer's transaction, committed at its
    // end; an exception (a failure or the user's cancel) rolls everything back, clears Importou,
    // tells the dialog that its list is void and goes on to the caller.
    void ExecutaImportacaoClientes(const std::function<void()> &corpo);
    // Progress of a run for the dialog; raises EImportacaoCancelada when the user cancelled.
    void VerificaCancelamento(int posicao, int maximo, const QString &texto);

private:
    std::vector<TClienteMovimento> ClientesDoMovimento(const TInfoImportMov &info);

    TOrvIBTransaction *transaction_ = nullptr;
    TOrvIBDatabase *database_ = nullptr;
    QString rotuloOk_;
    // What a movement run reads once and prepares once (set for the length of the run).
    std::unique_ptr<TImpostosDoMesRun> impostosRun_;
    std::unique_ptr<TVerificaAutorizacao> verificador_;
    // The client run's writer, kept from one client to the next while the columns stay the same.
    std::unique_ptr<TClienteAuditado> gravador_;
    QStringList gravadorColunas_;
};

using TImportadorFactory = std::function<TImportador *(QObject *owner)>;

// The family's registry by class name; a member registered here is also the movement
// dispatcher's importer of that name when it imports movement.
void RegisterImportador(const QString &className, const TImportadorFactory &factory, bool importaMovimento);
void UnregisterImportador(const QString &className);
TImportador *CreateImportador(const QString &className, QObject *owner);
bool IsImportadorRegistered(const QString &className);

// Which importer a client import of the source system runs.
struct TClientImportChoice {
    enum Kind { None, Module, Library };
    Kind kind = None;
    QString Importer;         // class name, or the library's file name
    QString SourceName;
};
// DIR_SISTEMA compared exactly (empty counts as "1"); a DIR_TIPO_ASPLAN other than 1 or 2 counts
// as 1; ALTERDATA_BANCO outside 0..2 selects nothing.
TClientImportChoice ChooseClientImporter(const QString &dirSistema, int dirTipoAsplan, int alterdataBanco);

} // namespace tarvix
