#pragma once
// TdmImportacaoAsplanAds: one run of the Asplan importer library. It connects to the office
// database with the host's parameters, reads the Asplan folders from the stored parameters and
// runs either the client import (CadCli.DBF into CLIENTE) or the month's movement import (the
// Asplan movement tables into imported taxes), everything in the run's one transaction.

#include <memory>

#include <QString>

#include "plugins/common/plugin_call.h"
#include "plugins/common/plugin_office.h"
#include "registry/core/movement_import.h"

namespace tarvix::impordex {

class TdmImportacaoAsplanAds {
public:
    // Connects (a refused connection raises).
    explicit TdmImportacaoAsplanAds(const plugin::TPluginCall &call);
    ~TdmImportacaoAsplanAds();

    // The client import; raises on an error after rolling the run back.
    void ImportarCadastroClientes();
    // The movement import; an error of the run is logged and rolled back, not raised.
    void ImportarMovimentoAsplan(const TInfoImportMov &info);

    bool Importou = false;
    plugin::TPluginOffice &Office() { return office_; }

    // The Asplan folders (DIR_ASPLAN, DIR_ASPLAN_MOV) and the code page of tables whose header
    // names none (ASPLAN_PAGINA_CODIGO, 850 when not set).
    void LerOpcoesAsplan();
    QString DirCadastro;
    QString DirMovimento;
    int PaginaCodigo = 850;

private:
    const plugin::TPluginCall &call_;
    plugin::TPluginOffice office_;
};

} // namespace tarvix::impordex
