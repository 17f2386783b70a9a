#pragma once
// The settings of "connection.ini" that features read straight from the file, one value at a
// time, beside the items of TOrvConfigTarvix. Values compare exactly, case included.

#include <QString>

namespace tarvix {

// "<program folder>connection.ini".
QString ConnectionIniFileName();
QString ReadConnectionIniString(const QString &section, const QString &ident, const QString &fallback = {});

enum class THttpVersionSetting { ClientDefault, Http10, Http11 };
// [HTTP] VERSION: "HTTP 1.1" or "HTTP 1.0"; anything else leaves the client's default.
THttpVersionSetting HttpVersionSetting();

// [FUNC_EXEC] NAME: "WINEXECANDWAIT32" 0, "WINEXECANDWAIT32V2" 1, "SHELLEXECUTE" 2; anything
// else, or no file, 0.
int FuncExecMode();

// [CONTRATO_106] IMPORTA_IRRF_PCC = "ATIVO": the menu item "Importar IRRF/PCC ..." shows.
bool ImportaIrrfPccAtivo();
// [CONTRATO_688] COD_EXPORTACAO = "ATIVO": the payroll events register shows the export code.
bool CodExportacaoAtivo();
// [AJUSTE_ESCALA] <user name> = "NAO" turns the preview's scale adjustment off; on otherwise.
bool AjusteEscalaAtivo(const QString &userName);
// [VELNOR] TARVIX_PATH: the main program's folder, for a program that is neither of ours.
QString TarvixPathSetting();
// [CONNECTION] DATABASENAME as the importer libraries read it (empty when not set).
QString DatabaseNameSetting();

} // namespace tarvix
