#pragma once
// The movement run of the Asplan library, shared by the run (asplan_ads_movement.cpp) and the
// tax readers (asplan_ads_readers.cpp): the open Asplan tables, the client being read, its
// due-date lists and the run's tax items; the readers are the importers' shared ones with the
// library's policy.

#include <functional>
#include <memory>

#include <QDate>
#include <QMap>
#include <QString>

#include "importers/asplan/asplan_leitores.h"
#include "importers/core/family/importer_family.h"
#include "plugins/common/plugin_call.h"
#include "plugins/common/plugin_office.h"
#include "registry/core/movement_import.h"
#include "taxes/calendar/group_due_dates.h"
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

class TMovimentoAsplan : public TExecucaoAsplan {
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

    // TExecucaoAsplan
    const TInfoImportMov &InfoAtual() const override { return info_; }
    QString CodigoCliente() const override { return cliente_->CODIGO; }
    QString UtilizaQuota() const override { return cliente_->UTILIZA_QUOTA; }
    QDate VencimentoCAE() const override { return VencimentoGrupoCAE(); }
    QDate VencimentoISS() const override { return VencimentoGrupoISS(); }
    void GravaItem(const TMovimentoImposto &item) override { AdicionaImposto(item); }
    void Leitor(const QString &nome, const std::function<void()> &body) override;

private:
    const plugin::TPluginCall &call_;
    plugin::TPluginOffice &office_;
    TInfoImportMov info_; // before the readers, which get this movement at their construction
    TLeitoresAsplan leitores_;
    const TClienteAsplan *cliente_ = nullptr;
    TMovimentoImpostosClientes *item_ = nullptr;
    QMap<int, QDate> vencimentosCAE_;
    QMap<int, QDate> vencimentosISS_;
    // What the run reads once and prepares once: the group rows of the month, the month's
    // client taxes and the authorisation check of an item.
    std::unique_ptr<TVencimentosGruposMes> gruposCAE_, gruposISS_;
    std::unique_ptr<TImpostosDoMesRun> impostos_;
    std::unique_ptr<TVerificaAutorizacao> verificador_;
};

} // namespace tarvix::impordex
