/*
 * Holds a constant table with one row per source system and two ways to read it: the whole table
 * in order, or one row by its code. The rows live in static storage, so the span and the row
 * pointers handed out stay valid for the whole run and need no release. ChooseMovementImporter
 * looks a code up here first and turns to its own rules only when the row has no movement
 * importer.
 */
#include "registry/core/importer_systems.h"

namespace tarvix {

namespace {

// Codes must stay unique, because the lookup returns the first match. A row with Movement set must
// also name its Importer, as ChooseMovementImporter copies that name without testing it. Row order
// and SaveRank are independent: Asplan is the second row but has rank 1, Contmatic the first with
// rank 2.
const TImporterSystem kImporterSystems[] = {
    {"1", "TdmImportacao", "Contmatic", true, true, false, "radioContmatic", "Importar Contmatic Phoenix",
     "frmOpcoesContmatic", "Contmatic", 2},
    {"2", nullptr, "Asplan", false, false, false, "radioAsplan", "Importar Asplan ( Versão Windows )", "frmOpcoesAsplan",
     "Asplan", 1},
    {"3", "TdmImportacaoProsoft", "Prosoft", true, true, false, "radioProsoft", "Importar Prosoft", "frmOpcoesProsoft",
     "Prosoft", 3},
    {"4", "TdmImportacaoSuperSoft", "SuperSoft", true, false, false, "radioSuperSoft", "Importar SuperSoft",
     "frmOpcoesSuperSoft", "SuperSoft", 4},
    {"5", "TdmImportacaoControllerPlus", "Controller Plus", true, false, false, "radioControllerPlus",
     "Importar Controller-Plus", "frmOpcoesControllerPlus", "Controller-Plus", 5},
    {"6", "TdmImportacaoMastermaq", "Mastermaq", true, false, false, "radioMastermaq", "Importar Mastermaq (MS-DOS)",
     "frmOpcoesMastermaq", "Mastermaq", 6},
    {"7", "TdmImportacaoFolhaMatic", "Folhamatic", true, false, false, "radioFolhamatic", "Importar Folhamatic",
     "frmOpcoesFolhamatic", "Folhamatic", 7},
    {"8", "TdmImportacaoGlanData", "GlanData", true, true, false, "radioGlanData", "Importar GlanData",
     "frmOpcoesGlanData", "GlanData", 8},
    {"9", nullptr, "Alterdata", false, false, false, "radioAlterdata", "Importar Aterdata", "frmOpcoesAlterdata",
     "Alterdata", 10},
    {"10", "TdmImportacaoDominio", "Domínio", true, true, false, "radioDominio", "Importar Domínio Sist.",
     "frmOpcoesDominio", "Domínio", 9},
    {"11", "TdmImportacaoQuestor", "Questor", true, false, false, "radioQuestor", "Importar Questor",
     "frmOpcoesQuestor", "Questor", 11},
    {"12", "TdmImportacaoDexion", "Dexion", true, true, false, "radioDexion", "Importar Dexion", "frmOpcoesDexion",
     "Dexion", 12},
    {"13", "TdmImportacaoIntSys", "IntSys", true, true, false, "radioIntSys", "Importar IntSys/Grupo Modulos",
     "frmOpcoesIntSys", "IntSys", 13},
    {"14", "TdmImportacaoNetSpeed", "NetSpeed", true, true, false, "radioNetSpeed", "Importar NetSpeed",
     "frmOpcoesNetSpeed", "NetSpeed", 14},
    {"15", "TdmImportacaoSCI", "SCI", true, true, true, "radioSCI", "Importar SCI", "frmOpcoesSCI", "SCI", 15},
    {"16", "TdmImportacaoFortes", "Fortes", true, false, false, "radioFortes", "Importar Fortes", "frmOpcoesFortes",
     "Fortes", 16},
    {"17", "TdmImportacaoCordilheira", "Cordilheira", true, false, false, "radioCordilheira",
     "Importar Sage-Cordilheira", "frmOpcoesCordilheira", "Sage-Cordilheira", 17},
    {"18", "TdmImportacaoAthenas", "Athenas", true, false, false, "radioAthenas", "Importar Athenas",
     "frmOpcoesAthenas", "Athenas", 18},
    {"-1", nullptr, nullptr, false, false, false, "radioNenhum", "Nenhum", nullptr, nullptr, 0},
};

} // namespace

std::span<const TImporterSystem> ImporterSystems() { return kImporterSystems; }

// The comparison is exact: "10" finds Domínio, while "010" and an empty code find nothing. "-1"
// does return a row, whose Importer, SourceName, Dialog and OptionsName are null, so test those
// before use.
const TImporterSystem *ImporterSystemByCode(const QString &code)
{
    for (const TImporterSystem &system : kImporterSystems)
        if (code == QLatin1String(system.Code))
            return &system;
    return nullptr;
}

} // namespace tarvix
