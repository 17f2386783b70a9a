#include "payroll/apontamento/sistemas_exportacao.h"

#include "platform/core/exceptions.h"
#include "payroll/writers/escritores.h"
#include "payroll/writers/exportacao_apontamento.h"

namespace tarvix {

const std::vector<TSistemaExportacao> &SistemasExportacao()
{
    static const std::vector<TSistemaExportacao> items = [] {
        const auto s = [](int tag, const char *caption, const char *log, const char *message) {
            return TSistemaExportacao{tag, QString::fromUtf8(caption), QString::fromUtf8(log), QString::fromUtf8(message)};
        };
        return std::vector<TSistemaExportacao>{
            s(0, "Contmatic...", "Contmatic", "Contmatic"),
            s(-1, "-", "", ""),
            s(14, "Advanced (SHSoft)...", "Advanced(SHSoft)", "Advanced(SHSoft)"),
            s(8, "Alterdata...", "Alterdata", "AlterData"),
            s(2, "Asplan...", "Asplan", "Asplan"),
            s(9, "Athenas3000...", "Athenas3000", "Athenas3000"),
            s(12, "ControllerPlus...", "ControllerPlus", "ControllerPlus"),
            s(3, "Domínio Sistemas...", "Domínio Sistemas", "Domínio Sistemas"),
            s(15, "DP Comp...", "DP Comp", "DP Comp"),
            s(7, "Easy System...", "Easy System", "Easy System"),
            s(5, "Folhamatic...", "Folhamatic", "Folhamatic"),
            s(1, "GlanData...", "GlanData", "GlanData"),
            s(11, "Mastermaq...", "Mastermaq", "Mastermaq"),
            s(6, "Modulos Integrados / IntSys...", "IntSys", "IntSys"),
            s(4, "Prosoft...", "Prosoft", "Prosoft"),
            s(13, "SCI...", "SCI", "SCI"),
            s(24, "SCI Único (Pratice)...", "SCI Único", "SCI Único"),
            s(10, "Senior...", "Senior", "Senior"),
            s(16, "Super Soft...", "Super Soft", "Super Soft"),
            s(17, "Nasajon...", "Nasajon", "Nasajon"),
            s(18, "Cuca Fresca...", "Cuca Fresca", "Cuca Fresca"),
            s(19, "Questor...", "Questor", "Questor"),
            s(20, "PhSoft...", "PhSoft", "PhSoft"),
            s(21, "Totvs...", "Totvs", "Totvs"),
            s(22, "EBS (Sage)...", "EBS(Sage)", "EBS(Sage)"),
            s(23, "Datamace...", "Datamace", "Datamace"),
            s(25, "Net Speed...", "NetSpeed", "NetSpeed"),
        };
    }();
    return items;
}

const TSistemaExportacao *SistemaExportacao(int tag)
{
    for (const TSistemaExportacao &s : SistemasExportacao())
        if (s.Tag == tag && tag >= 0)
            return &s;
    return nullptr;
}

std::unique_ptr<TExportacaoApontamento> CriarExportacao(int tag, int clienteId, const QDate &competencia)
{
    std::unique_ptr<TExportacaoApontamento> writer = CriarEscritor(tag, clienteId, competencia);
    if (!writer)
        throw Exception(QStringLiteral("Não há exportação do apontamento para o sistema %1.").arg(tag));
    return writer;
}

} // namespace tarvix
