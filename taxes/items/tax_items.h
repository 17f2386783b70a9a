#pragma once
// The month's taxes of the clients of one import run, as every movement importer fills them,
// and their saving as imported available taxes (IMPOSTO_DISPONIVEL rows of origin "I").
//
// How an importer uses it:
//   TClientes clientes;                       // one per import run
//   clientes.Transacao = transaction;         // the importer's own transaction
//   per client:  auto *item = new TMovimentoImpostosClientes;  fill Ano, Mes, Codigo,
//                ClienteID, ConsolidarMatFil, RaizCNPJ;  clientes.Adiciona(item);
//   per tax:     TMovimentoImposto m; LimpaMovimentoImposto(m); fill m; item->AdicionaMovimento(m);
//   at the end:  SalvaImpostosImportados(clientes, log)  — merges the branches into their head
//                office, writes every row and commits, or rolls the whole run back and says in
//                the log which client and tax the database refused.
// The lower steps (ConsolidaFiliais, GravaTodos) never commit nor roll back; an importer that
// calls them itself ends its transaction itself.

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/currency.h"
#include "platform/core/exceptions.h"
#include "registry/core/movement_import.h"

namespace tarvix {

class FbStatement;
class TOrvIBTransaction;

// One tax of one client and month; the fields bear the names of the columns they go to.
struct TMovimentoImposto {
    qint32 IMPOSTOID = 0;
    QDate VENCIMENTO;
    Currency BASE_CALCULO;
    Currency BASE_CALCULO_ACUMULADO;
    Currency VALOR;
    Currency VALOR_JUROS;
    Currency RESIDUO_ANTERIOR;
    Currency RETIDO_FONTE;
    QDate PERIODO_APURACAO;
    Currency ALIQUOTA;
    QString QUOTA;              // at most 1 character; empty = none
    QString CODIGO_SERVICO;     // at most 10 characters; empty = none
    QString OBS;                // at most 240 characters
    QString PAGAR_ATRASADO_ATE; // "yyyy/mm/dd"; empty = none (written as NULL)
};

// Zero, the null date and empty texts in every field.
void LimpaMovimentoImposto(TMovimentoImposto &item);

// Taxes whose branch figures add into the head office: PIS, COFINS, IRPJ, CSLL and their
// non-cumulative and anticipated kinds (4, 5, 6, 7, 17, 18, 21, 22).
bool ImpostoConsolidavel(int impostoId);

// An imported row (origin "I") of a client's month as the save compares it with the items.
struct TLinhaImportada {
    qint64 ID = 0;
    int IMPOSTOID = 0;
    bool Protocolado = false; // AUTORIZADO '1' and PROTOCOLOID > 0
    QString CodigoServico;     // without trailing blanks
    Currency Aliquota;
    QString Quota;             // without trailing blanks
};
// The columns a look-up of those rows reads, in this order: ID, IMPOSTOID, AUTORIZADO,
// PROTOCOLOID, CODIGO_SERVICO, ALIQUOTA, QUOTA; the row of a fetched statement whose columns
// from `first` on are those; a client's rows put in ID order.
QString ColunasLinhaImportada();
TLinhaImportada LeLinhaImportada(const FbStatement &st, int first);
// Text as SQL compares it: trailing blanks do not count.
QString withoutTrailingBlanks(const QString &text);
void OrdenaLinhasImportadas(std::vector<TLinhaImportada> &rows);

// The taxes of one client for one month.
class TMovimentoImpostosClientes {
public:
    TMovimentoImpostosClientes() = default;
    TMovimentoImpostosClientes(const TMovimentoImpostosClientes &) = delete;
    TMovimentoImpostosClientes &operator=(const TMovimentoImpostosClientes &) = delete;

    qint32 Ano = 0;
    qint32 Mes = 0;
    QString Codigo;               // CLIENTE.CODIGO
    qint32 ClienteID = 0;         // CLIENTE.ID
    bool ConsolidarMatFil = false; // CONSOLIDAR_MAT_FIL "S": absorbs its branches' figures
    QString RaizCNPJ;             // the first 8 characters of CNPJ_CPF
    std::vector<TMovimentoImposto> Movimentos;
    TOrvIBTransaction *Transacao = nullptr; // not owned
    // Called by GravaTodos after each item (a window that shows the run processes its events).
    std::function<void()> AoGravarCliente;
    // The client's imported rows of the month when the run already read them in Transacao
    // (the check of authorised taxes reads them as the client's items begin), in ID order: the
    // save then does not read them again, and looks again only when a row it updates is no
    // longer there to update (deleted, or put in an e-Protocol, by another workstation).
    std::optional<std::vector<TLinhaImportada>> LinhasLidas;

    // Appends a copy; the caller may reuse its record.
    void AdicionaMovimento(const TMovimentoImposto &item) { Movimentos.push_back(item); }
    // Saves this client's records in Transacao (started when inactive); see GravaTodos.
    void GravaMovimentosImportados();
};

// A refusal of the database while saving, naming the client and the tax.
class ETaxSaveError : public Exception {
public:
    ETaxSaveError(QString message, QString codigo, int impostoId)
        : Exception(std::move(message)), Codigo(std::move(codigo)), ImpostoID(impostoId) {}
    QString Codigo;
    int ImpostoID = 0;
};

// The clients of one import run (owns its items).
class TClientes {
public:
    TClientes() = default;
    TClientes(const TClientes &) = delete;
    TClientes &operator=(const TClientes &) = delete;

    TOrvIBTransaction *Transacao = nullptr; // not owned
    // Called by GravaTodos after each item (a window that shows the run processes its events).
    std::function<void()> AoGravarCliente;

    // Takes ownership.
    void Adiciona(TMovimentoImpostosClientes *item);
    int Quantidade() const { return int(itens_.size()); }
    // The i-th item (from 0), or none when i is out of range.
    TMovimentoImpostosClientes *Item(int i) const;
    // Copies of the records of the i-th item (empty when out of range).
    QList<TMovimentoImposto> CopiaMovimentos(int i) const;

    // For each item that consolidates, adds the consolidable taxes of the other items of the
    // same CNPJ root, year and month (same tax and quota, first match) into its own records and
    // removes them from the branch.
    void ConsolidaFiliais();

    // Writes every item in Transacao: a record whose imported row (same client, month, year and
    // tax, narrowed by service code and rate when it has a service code, by quota when it has a
    // quota) is missing is inserted; a found row is updated, unless the first found row is
    // authorised and in an e-Protocol; authorised rows in an e-Protocol are never written over.
    // Every lookup of an item sees the table as it was before that item's statements ran.
    // A refused statement raises ETaxSaveError; nothing is committed or rolled back here.
    void GravaTodos();

private:
    std::vector<std::unique_ptr<TMovimentoImpostosClientes>> itens_;
};

// The whole save of an import run: ConsolidaFiliais, GravaTodos in clientes.Transacao (started
// when inactive) and its commit. On any error the transaction is rolled back, so none of the
// run's rows remain, the message (naming the client and the tax) goes to `log`, and false is
// returned.
bool SalvaImpostosImportados(TClientes &clientes, const std::function<void(const QString &)> &log);

} // namespace tarvix
