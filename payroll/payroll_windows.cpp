/*
 * Enters the payroll windows in the main menu's table, pairing a name with a form class for each
 * one. The program calls the single function here before the main window is built, and nothing is
 * opened or created as a window at that point.
 */
#include "payroll/payroll_windows.h"

#include "forms/menu/feature_windows.h"
#include "payroll/apontamento/frm_exportar_apontamento.h"
#include "payroll/employees/frm_cad_funcionario.h"
#include "payroll/employees/import/frm_importa_sefip.h"
#include "payroll/events/frm_cad_evento_cliente.h"
#include "payroll/events/frm_cad_evento_folha.h"
#include "payroll/reports/rel_apontamento.h"
#include "payroll/upload/frm_exportar_funcionario_fila.h"

namespace tarvix {

void RegisterPayrollWindows()
{
    // The flag lives as long as the program, so a second call returns before the table is touched
    // and no name is registered twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterFeatureWindow(QStringLiteral("TfrmExportarApontamento"), FormClassOf<TfrmExportarApontamento>());
    RegisterFeatureWindow(QStringLiteral("TfrmExportarFuncionarioFila"), FormClassOf<TfrmExportarFuncionarioFila>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadEventoFolha"), FormClassOf<TfrmCadEventoFolha>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadEventoCliente"), FormClassOf<TfrmCadEventoCliente>());
    RegisterFeatureWindow(QStringLiteral("TfrmCadFuncionario"), FormClassOf<TfrmCadFuncionario>());
    RegisterFeatureWindow(QStringLiteral("TfrmImportaSEFIP"), FormClassOf<TfrmImportaSEFIP>());
    RegisterFeatureWindow(QStringLiteral("TfrmSelRelacaoEventos"), FormClassOf<TfrmSelRelacaoEventos>());
}

} // namespace tarvix
