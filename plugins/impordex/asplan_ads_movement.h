#pragma once
// The movement run of the Asplan library, shared by the run (asplan_ads_movement.cpp) and the
// tax readers (asplan_ads_readers.cpp): the open Asplan tables, the client being read, its
// due-date lists and the run's tax items.

#include <functional>
#include <memory>

#include <QDate>
#include <QMap>
#include <QString>

#include "importers/core/sources/dbf_table.h"
#include "plugins/common/plugin_call.h"
#include "plugins/common/plugin_office.h"
#include "registry/core/movement_import.h"
#include "taxes/items/tax_items.h"

namespace tarvix::impordex {

// One office client of the run (the columns the run reads).
struct TClienteAsplan {
    int ID = 0;
    QString CODIGO;
    QString NOME;
    QString CNPJ_CPF;
    QString UF;
    QString CIDADE;
    QString IMPORTAR_DADOS;
    QString CONSOLIDAR_MAT_FIL;
    QString UTILIZA_QUOTA;
    int CODIGO_GRUPO_CAE = 0;
    int CODIGO_GRUPO_ISS = 0;
};

struct TTabelasAsplan {
    std::unique_ptr<TDbfTable> PARCLI, TABSER, CADAPUSV, CADAPU, CADPRE, CADPIS;
};

class TMovimentoAsplan {
public:
    TMovimentoAsplan(const plugin::TPluginCall &call, plugin::TPluginOffice &office, TTabelasAsplan &tabelas,
                     const TInfoImportMov &info);

    // Reads one client's taxes of the month into a new item of `clientes`.
    void ImportarEmpresa(const TClienteAsplan &cliente, TClientes &clientes);

    // The due date of the client's ICMS (CAE) or ISS group, or the Portuguese error.
    QDate VencimentoGrupoCAE() const;
    QDate VencimentoGrupoISS() const;

    // Raises when an authorised imported row of the client, tax and month exists.
    void VerificaImpostoAutorizado(const TMovimentoImposto &item);
    void AdicionaImposto(const TMovimentoImposto &item);

    // The readers (dispatch by IMPOSTOID in ImportarEmpresa).
    void ImportaICMS();
    void ImportaIPI(int decendio);
    void ImportaIPIDecendio();
    void ImportaIPIQuinzena();
    void ImportaQuarterly(int impostoId);
    void ImportaPISCOFINS(int impostoId);
    void ImportaSimples();
    void ImportaISS();
    void ImportaAntecipado(int impostoId);

private:
    // Runs a reader: its "=>[OK]" or "[ERRO]" line; errors of other kinds pass on.
    void Leitor(const QString &nome, const std::function<void()> &body);
    int Empresa() const;
    TMovimentoImposto NovoItem(int impostoId) const;
    // Day (ano, mes) of the rule, or the reader's own error text.
    QDate Vencimento(const std::function<QDate(int, int, const TInfoImportMov &)> &rule, int ano, int mes,
                     const QString &erro) const;

    const plugin::TPluginCall &call_;
    plugin::TPluginOffice &office_;
    TTabelasAsplan &tabelas_;
    TInfoImportMov info_;
    const TClienteAsplan *cliente_ = nullptr;
    TMovimentoImpostosClientes *item_ = nullptr;
    QMap<int, QDate> vencimentosCAE_;
    QMap<int, QDate> vencimentosISS_;
};

} // namespace tarvix::impordex
