/*
 * Turns a menu tag into a new writer for one client and month. The tag is used directly as an
 * index into a table of function pointers, all made from one template so that they share a
 * signature. The caller owns the object it gets back.
 */
#include "payroll/writers/escritores.h"

#include "payroll/writers/escritor_easy_system.h"
#include "payroll/writers/escritores_largura_fixa.h"
#include "payroll/writers/escritores_parametros.h"
#include "payroll/writers/escritores_separados.h"

namespace tarvix {

namespace {

// Gives constructors, which have no address to store in a table, a plain function form: one
// instance per writer type, returning it as the base type.
template <class T>
std::unique_ptr<TExportacaoApontamento> criar(int clienteId, const QDate &competencia)
{
    return std::make_unique<T>(clienteId, competencia);
}

} // namespace

std::unique_ptr<TExportacaoApontamento> CriarEscritor(int tag, int clienteId, const QDate &competencia)
{
    using Fabrica = std::unique_ptr<TExportacaoApontamento> (*)(int, const QDate &);
    // The position in the table is the tag, so a new writer goes at the end; inserting or removing
    // one in the middle would give later tags another system's writer.
    static const Fabrica fabricas[] = {
        criar<TExportaContmatic>,      // 0
        criar<TExportaGlanData>,       // 1
        criar<TExportaAsplan>,         // 2
        criar<TExportaDominioSistemas>, // 3
        criar<TExportaProsoft>,        // 4
        criar<TExportaFolhamatic>,     // 5
        criar<TExportaIntSys>,         // 6
        criar<TExportaEasySystem>,     // 7
        criar<TExportaAlterData>,      // 8
        criar<TExportaAthenas3000>,    // 9
        criar<TExportaSenior>,         // 10
        criar<TExportaMastermaq>,      // 11
        criar<TExportaControllerPlus>, // 12
        criar<TExportaSCI>,            // 13
        criar<TExportaAdvanced>,       // 14
        criar<TExportaDpComp>,         // 15
        criar<TExportaSuperSoft>,      // 16
        criar<TExportaNasajon>,        // 17
        criar<TExportaCucaFresca>,     // 18
        criar<TExportaQuestor>,        // 19
        criar<TExportaPHSoft>,         // 20
        criar<TExportaTotvs>,          // 21
        criar<TExportaEBS>,            // 22
        criar<TExportaDatamace>,       // 23
        criar<TExportaSCIUnico>,       // 24
        criar<TExportaNetSpeed>,       // 25
    };
    // With 26 entries, tags 0 to 25 pass; -1 or 26 gives null instead of reading outside the
    // table.
    if (tag < 0 || tag >= int(std::size(fabricas)))
        return nullptr;
    return fabricas[tag](clienteId, competencia);
}

} // namespace tarvix
