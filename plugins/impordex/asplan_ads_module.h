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

namespace tarvix {
class TDbfTable;
}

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

    // An Asplan table of a folder, opened.
    std::unique_ptr<TDbfTable> AbreTabela(const QString &folder, const QString &name) const;

private:
    const plugin::TPluginCall &call_;
    plugin::TPluginOffice office_;
};

// The digits of the text, left-padded with "0" to 14 when more than 11, else to 11.
QString CompletaCNPJCPF(const QString &digits);
// Left-padded with "0" to 8, written as 5 characters, "-" and the next 3.
QString FormataCEP(const QString &text);
// The library's phone split: fewer than 9 digits are all the number; else the last 8 digits are
// the number and the ones before it the area code, read as an integer ("0" beyond 32 bits).
void SeparaTelefone(const QString &text, QString &ddd, QString &numero);

} // namespace tarvix::impordex
