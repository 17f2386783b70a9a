// Every printed report of the program, built as its menu builds it: each element of each band
// lies inside the printable width of the page the report prints on (a header rule, a column of
// figures, a label of its own that prints whole past its box).

#include <functional>

#include <gtest/gtest.h>

#include "forms/reports/userlog/cm_report_user_log.h"
#include "payroll/reports/rel_apontamento.h"
#include "portal/files/file_receipt.h"
#include "registry/clients/client_report.h"
#include "registry/clients/frm_etiqueta.h"
#include "registry/processes/frm_sel_processos.h"
#include "startup/support/office_menu_fixture.h"
#include "support/report_width.h"
#include "taxes/reports/rpt_imp_sem_protocolo.h"
#include "taxes/reports/rpt_impostos.h"
#include "taxes/reports/rpt_rastreador_impostos.h"
#include "taxes/search/rpt_comprovante_assinatura.h"

namespace tarvix::test {
namespace {

// ADMIN logs in without being a supervisor.
class ReportPagesTest : public OfficeMenuTest {
protected:
    ReportPagesTest() : OfficeMenuTest(false) {}
};

template <class T>
std::function<QStringList()> ReportForm()
{
    return [] {
        TFormPtr<T> form(CreateForm<T>(nullptr));
        return ElementsBeyondPage(form->QuickRep);
    };
}

TEST_F(ReportPagesTest, EveryReportFitsThePrintableWidthOfItsPage)
{
    const struct {
        const char *name;
        std::function<QStringList()> beyond;
    } reports[] = {
        {"ANDAMENTO PROCESSO", ReportForm<TfrmRptProcessos>()},
        {"CONFERÊNCIA DE IMPOSTOS", ReportForm<TfrmRptRastreadorImpostosNovo>()},
        {"impostos do mês", ReportForm<TfrmrptImpostos>()},
        {"impostos sem protocolo", ReportForm<TfrmRptImpSemProtocolo>()},
        {"APONTAMENTO FOLHA", ReportForm<TfrmRptApontamento>()},
        {"RELAÇÃO DE EVENTOS", ReportForm<TfrmRptRelacaoEventos>()},
        {"relação de clientes", ReportForm<TfrmRptCliente>()},
        {"etiquetas", ReportForm<TfrmRptEtiquetaFatura>()},
        {"log de usuário", ReportForm<TClsReportFormLogUser>()},
        {"comprovante de visualização", ReportForm<TfrmRptComprovanteVisualizacaoArquivo>()},
        {"comprovante de assinatura",
         [] {
             TrptComprovanteAssinatura receipt{TComprovanteAssinatura{}};
             return ElementsBeyondPage(receipt.QuickRep);
         }},
    };
    for (const auto &report : reports) {
        SCOPED_TRACE(report.name);
        EXPECT_EQ(report.beyond().join(QLatin1Char('\n')).toStdString(), "");
    }
}

} // namespace
} // namespace tarvix::test
