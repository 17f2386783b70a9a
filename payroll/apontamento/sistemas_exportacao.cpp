/*
 * Holds the table of payroll systems the export supports and creates the writer for a chosen one.
 * Each entry ties a numeric tag to its menu caption, its log and message names and a factory
 * function. Creation goes from tag to entry to factory, and the factory receives the client and
 * the month. The table is built once and not changed afterwards, so callers can keep pointers to
 * its entries.
 */
#include "payroll/apontamento/sistemas_exportacao.h"

#include "payroll/writers/escritor_easy_system.h"
#include "payroll/writers/escritores_largura_fixa.h"
#include "payroll/writers/escritores_parametros.h"
#include "payroll/writers/escritores_separados.h"
#include "payroll/writers/exportacao_apontamento.h"
#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

// Gives every writer class the same function signature, so that one factory field can hold any of
// them. A class used here must derive from TExportacaoApontamento and have a constructor taking
// the client id and the month.
template <class T>
std::unique_ptr<TExportacaoApontamento> escritorDoSistema(int clienteId, const QDate &competencia)
{
    return std::make_unique<T>(clienteId, competencia);
}

} // namespace

const std::vector<TSistemaExportacao> &SistemasExportacao()
{
    // Built on the first call and kept until the program ends; later calls return the same vector.
    static const std::vector<TSistemaExportacao> items = [] {
        // The texts are decoded as UTF-8 because some names carry accents, such as "Domínio
        // Sistemas".
        const auto s = [](int tag, const char *caption, const char *log, const char *message,
                          TSistemaExportacao::TFabrica fabrica) {
            return TSistemaExportacao{tag, QString::fromUtf8(caption), QString::fromUtf8(log), QString::fromUtf8(message),
                                      fabrica};
        };
        // Position and tag are unrelated: tag 8 stands at index 3, after 0, -1 and 14. Find
        // entries by tag, and give a new system a tag not used yet. Tag -1 is the separator, which
        // has no factory.
        return std::vector<TSistemaExportacao>{
            s(0, "Contmatic...", "Contmatic", "Contmatic", escritorDoSistema<TExportaContmatic>),
            s(-1, "-", "", "", nullptr),
            s(14, "Advanced (SHSoft)...", "Advanced(SHSoft)", "Advanced(SHSoft)", escritorDoSistema<TExportaAdvanced>),
            s(8, "Alterdata...", "Alterdata", "AlterData", escritorDoSistema<TExportaAlterData>),
            s(2, "Asplan...", "Asplan", "Asplan", escritorDoSistema<TExportaAsplan>),
            s(9, "Athenas3000...", "Athenas3000", "Athenas3000", escritorDoSistema<TExportaAthenas3000>),
            s(12, "ControllerPlus...", "ControllerPlus", "ControllerPlus", escritorDoSistema<TExportaControllerPlus>),
            s(3, "Domínio Sistemas...", "Domínio Sistemas", "Domínio Sistemas",
              escritorDoSistema<TExportaDominioSistemas>),
            s(15, "DP Comp...", "DP Comp", "DP Comp", escritorDoSistema<TExportaDpComp>),
            s(7, "Easy System...", "Easy System", "Easy System", escritorDoSistema<TExportaEasySystem>),
            s(5, "Folhamatic...", "Folhamatic", "Folhamatic", escritorDoSistema<TExportaFolhamatic>),
            s(1, "GlanData...", "GlanData", "GlanData", escritorDoSistema<TExportaGlanData>),
            s(11, "Mastermaq...", "Mastermaq", "Mastermaq", escritorDoSistema<TExportaMastermaq>),
            s(6, "Modulos Integrados / IntSys...", "IntSys", "IntSys", escritorDoSistema<TExportaIntSys>),
            s(4, "Prosoft...", "Prosoft", "Prosoft", escritorDoSistema<TExportaProsoft>),
            s(13, "SCI...", "SCI", "SCI", escritorDoSistema<TExportaSCI>),
            s(24, "SCI Único (Pratice)...", "SCI Único", "SCI Único", escritorDoSistema<TExportaSCIUnico>),
            s(10, "Senior...", "Senior", "Senior", escritorDoSistema<TExportaSenior>),
            s(16, "Super Soft...", "Super Soft", "Super Soft", escritorDoSistema<TExportaSuperSoft>),
            s(17, "Nasajon...", "Nasajon", "Nasajon", escritorDoSistema<TExportaNasajon>),
            s(18, "Cuca Fresca...", "Cuca Fresca", "Cuca Fresca", escritorDoSistema<TExportaCucaFresca>),
            s(19, "Questor...", "Questor", "Questor", escritorDoSistema<TExportaQuestor>),
            s(20, "PhSoft...", "PhSoft", "PhSoft", escritorDoSistema<TExportaPHSoft>),
            s(21, "Totvs...", "Totvs", "Totvs", escritorDoSistema<TExportaTotvs>),
            s(22, "EBS (Sage)...", "EBS(Sage)", "EBS(Sage)", escritorDoSistema<TExportaEBS>),
            s(23, "Datamace...", "Datamace", "Datamace", escritorDoSistema<TExportaDatamace>),
            s(25, "Net Speed...", "NetSpeed", "NetSpeed", escritorDoSistema<TExportaNetSpeed>),
        };
    }();
    return items;
}

// Returns null for an unknown tag. The pointer refers to the shared table, so the caller must not
// delete it.
const TSistemaExportacao *SistemaExportacao(int tag)
{
    for (const TSistemaExportacao &s : SistemasExportacao())
        if (s.Tag == tag && tag >= 0)
            return &s;
    return nullptr;
}

// Returns a new writer owned by the caller, made for one client and one month; exporting several
// clients takes one call for each.
std::unique_ptr<TExportacaoApontamento> CriarExportacao(int tag, int clienteId, const QDate &competencia)
{
    const TSistemaExportacao *sistema = SistemaExportacao(tag);
    // Unknown tags and the separator both end here as an exception, so a normal return means a
    // factory was found and run. For tag 99 the message names system 99.
    if (!sistema || !sistema->Fabrica)
        throw Exception(QStringLiteral("Não há exportação do apontamento para o sistema %1.").arg(tag));
    return sistema->Fabrica(clienteId, competencia);
}

} // namespace tarvix
