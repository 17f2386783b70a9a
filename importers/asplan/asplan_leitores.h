#pragma once
// The tax readers over Asplan's movement tables, shared by the in-program Asplan importer and the
// Asplan importer library. Each reader finds the client's figures in one table, builds its items
// and writes one log line; what differs between the two (due-date rules, the ICMS period, the
// base of the non-cumulative PIS, when the ISS due date is looked up) is a policy.

#include <functional>
#include <memory>

#include <QDate>
#include <QString>

#include "importers/core/family/client_fields.h"
#include "registry/core/movement_import.h"
#include "taxes/items/tax_items.h"

namespace tarvix {

class TDbfTable;

// The Asplan tables a movement run reads: PARCLI from the register folder, the rest from the
// movement folder.
struct TTabelasAsplan {
    std::unique_ptr<TDbfTable> PARCLI, TABSER, CADAPUSV, CADAPU, CADPRE, CADPIS;
    TTabelasAsplan();
    ~TTabelasAsplan();
    // Opens the six tables; `semPaginaCodigo` is the code page of tables whose header names none.
    void Abre(const QString &cadastro, const QString &movimento, int semPaginaCodigo);
    void Fecha();
};

// An Asplan table of a folder, opened.
std::unique_ptr<TDbfTable> AbreTabelaAsplan(const QString &folder, const QString &name, int semPaginaCodigo);

using TRegraVencimento = std::function<QDate(int ano, int mes, const TInfoImportMov &cliente)>;

struct TPoliticaAsplan {
    TRegraVencimento IPI, PIS, COFINS, PISNaoCumulativo, COFINSNaoCumulativo, IRPJ, CSLL, Simples,
        IRPJAntecipado, CSLLAntecipado;
    bool PeriodoICMS = false;          // the ICMS item carries the month's last day as its period
    bool BaseNaoCumulativoPIS = false; // tax 17 carries PIS_RSIMPE as its base (18 always does)
    bool VencimentoISSPrimeiro = false; // the ISS due date is looked up before the table is read
};

// What the readers need from the run.
class TExecucaoAsplan {
public:
    virtual ~TExecucaoAsplan() = default;
    virtual const TInfoImportMov &InfoAtual() const = 0; // UF and Cidade of the client
    virtual QString CodigoCliente() const = 0;
    virtual QString UtilizaQuota() const = 0;
    virtual QDate VencimentoCAE() const = 0; // raise when the group has no date
    virtual QDate VencimentoISS() const = 0;
    // The authorisation check and the append to the client's item.
    virtual void GravaItem(const TMovimentoImposto &item) = 0;
    // One reader's "=>[OK]" or "[ERRO]" line around `leitor`.
    virtual void Leitor(const QString &nome, const std::function<void()> &leitor) = 0;
};

class TLeitoresAsplan {
public:
    TLeitoresAsplan(TExecucaoAsplan &execucao, TTabelasAsplan &tabelas, TPoliticaAsplan politica);
    // Runs the reader of the tax (nothing for a tax without one, or outside its period choice).
    void LeImposto(int impostoId);

    void ImportaICMS();
    void ImportaIPI(int decendio);
    void ImportaTrimestral(int impostoId);
    void ImportaPISCOFINS(int impostoId);
    void ImportaSimples();
    void ImportaISS();
    void ImportaAntecipado(int impostoId);

private:
    int Empresa() const;
    const TInfoImportMov &Info() const { return execucao_.InfoAtual(); }
    TMovimentoImposto NovoItem(int impostoId) const;
    QDate Vencimento(const TRegraVencimento &rule, int ano, int mes, const QString &erro) const;
    QDate FimDoMes() const;

    TExecucaoAsplan &execucao_;
    TTabelasAsplan &tabelas_;
    TPoliticaAsplan politica_;
};


// An anticipated IRPJ or CSLL item of the month of `info`: the quarter's last day as its period,
// the OBS "[Fevereiro]-Antecipação do imposto do 1o Trimestre de 2024", and PAGAR_ATRASADO_ATE the
// last business day of the next month ("yyyy/mm/dd", the client's state and city).
void PreencheAntecipacao(const TInfoImportMov &info, TMovimentoImposto &item);

} // namespace tarvix
