// Every printed report of the program, built as its menu builds it: each element of each band
// lies inside the printable width of the page the report prints on (a header rule, a column of
// figures, a label of its own that prints whole past its box). Printed with an office's rows whose
// texts fill their columns, every text is read whole: it fits its box or wraps inside it, stays
// inside the printable area, and prints over no other text; and saved as PDF, every text as the
// drawing laid it out lies whole in the box it is drawn in, inside the printable area, over no
// other text.

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_radio_group.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/report/qr_preview.h"
#include "forms/reports/userlog/cm_report_user_log.h"
#include "payroll/reports/rel_apontamento.h"
#include "portal/files/file_receipt.h"
#include "registry/clients/client_report.h"
#include "registry/clients/frm_etiqueta.h"
#include "registry/processes/frm_sel_processos.h"
#include "startup/support/office_menu_fixture.h"
#include "support/full_length_office.h"
#include "support/drawn_texts.h"
#include "support/report_width.h"
#include "taxes/reports/rpt_imp_sem_protocolo.h"
#include "taxes/reports/rpt_impostos.h"
#include "taxes/reports/rpt_rastreador_impostos.h"
#include "taxes/search/protocol_search.h"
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

// The full-length office, with its process type's check list (steps of the longest title,
// one ticked by the user) and the check's month set to the one its protocol was sent in.
class FullLengthReportsTest : public ReportPagesTest {
protected:
    void SetUp() override
    {
        ReportPagesTest::SetUp();
        office_ = SeedFullLengthOffice(dbPath_);
        const QString step = FullLengthText(QStringLiteral("Conferência dos documentos assinados pelos sócios "), 128);
        Exec({QStringLiteral("insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO) values "
                             "(9501, %1, '%2', 1, 'N')").arg(FullLengthOffice::kProcessType).arg(step),
              QStringLiteral("insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO) values "
                             "(9502, %1, '%2', 2, 'N')").arg(FullLengthOffice::kProcessType).arg(step),
              QStringLiteral("insert into PROCESSO_SCRIPT (PROC_SCRIPTID, PROCESSOID, USUARIOID, CHECK_DATA, CHECK_HORA) "
                             "values (9501, %1, %2, current_date, '10:11:12')")
                  .arg(FullLengthOffice::kProcess)
                  .arg(FullLengthOffice::kUser)});
        const QDate month = office_.today.addMonths(-1);
        ClsDBDataModule->SetParamFor(QStringLiteral("DATA_REFERENCIA"),
                                     QDate(month.year(), month.month(), 1).toString(QStringLiteral("dd/MM/yyyy")),
                                     QStringLiteral("ADMIN"), QStringLiteral("8"));
    }

    FullLengthOffice office_;

    // Prints through the dialog to the screen and reads the preview's pages.
    template <class T>
    QStringList PrintedFaults(const std::function<void(T *)> &choose = {})
    {
        TFormPtr<T> dialog(CreateForm<T>(nullptr));
        dialog->show();
        dialog->rgSaida->SetItemIndex(0);
        if (choose)
            choose(dialog.get());
        dialog->btnOKClick();
        return PreviewFaults();
    }

    // The faults of the report the preview shows, in its pages and in the PDF it saves.
    QStringList PreviewFaults()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<TQRPreviewWindow *>(window); preview && preview->isVisible()) {
                const QStringList faults = PreparedFaults(preview->Report());
                EXPECT_GT(preview->PageCount(), 0);
                delete preview;
                return faults;
            }
        ADD_FAILURE() << "no preview";
        return {};
    }

    QStringList PreparedFaults(const TQRPreparedReport &report)
    {
        const QString pdf = dir_.File(QStringLiteral("relatorio%1.pdf").arg(++saved_));
        return PrintedTextFaults(report) + DrawnTextFaults(report, pdf) + (checkGaps_ ? TextsWithoutGap(report) : QStringList());
    }

    int saved_ = 0;
    bool checkGaps_ = false;
};

TEST_F(FullLengthReportsTest, EveryTextOfTheFullLengthRowsPrintsWholeInsideThePage)
{
    const struct {
        const char *name;
        std::function<QStringList()> faults;
    } reports[] = {
        {"ANDAMENTO PROCESSO, último andamento",
         [this] {
             return PrintedFaults<TfrmSelProcessos>([](TfrmSelProcessos *d) { d->chbCheckList->setChecked(true); });
         }},
        {"ANDAMENTO PROCESSO, todos os andamentos",
         [this] {
             return PrintedFaults<TfrmSelProcessos>([](TfrmSelProcessos *d) { d->chbAndamento->setChecked(true); });
         }},
        {"CONFERÊNCIA DE IMPOSTOS", [this] { return PrintedFaults<TfrmSelImpostoRastreadorNovo>(); }},
        {"RELAÇÃO CLIENTES", [this] { return PrintedFaults<TfrmSelCliente>(); }},
        {"etiquetas",
         [this] {
             QStringList faults;
             const TModalShownHook previous = SetModalShownHook([this, &faults](TForm *form) {
                 auto *labels = qobject_cast<TfrmSelEtiquetaFatura *>(form);
                 ASSERT_NE(labels, nullptr);
                 labels->rgSaida->SetItemIndex(0);
                 labels->btnOKClick();
                 faults = PreviewFaults();
                 form->SetModalResult(mrCancel);
             });
             TFormPtr<TfrmSelCliente> dialog(CreateForm<TfrmSelCliente>(nullptr));
             dialog->show();
             dialog->btnImprimirEtiquetaClick();
             SetModalShownHook(previous);
             return faults;
         }},
        {"impostos importados do mês",
         [this] {
             return PrintedFaults<TfrmSelImpostos>([](TfrmSelImpostos *d) { d->rgListagem->SetItemIndex(0); });
         }},
        {"todos os impostos do mês",
         [this] {
             return PrintedFaults<TfrmSelImpostos>([](TfrmSelImpostos *d) { d->rgListagem->SetItemIndex(1); });
         }},
        {"impostos sem protocolo, modelo 1",
         [this] {
             return PrintedFaults<TfrmSelImpSemProtocolo>([](TfrmSelImpSemProtocolo *d) { d->rgModelo->SetItemIndex(0); });
         }},
        {"impostos sem protocolo, modelo 2",
         [this] {
             return PrintedFaults<TfrmSelImpSemProtocolo>([](TfrmSelImpSemProtocolo *d) { d->rgModelo->SetItemIndex(1); });
         }},
        {"APONTAMENTO FOLHA",
         [this] {
             Exec(QStringLiteral("update MOV_FOL_CLIENTE set DOWN_CONFIRMADO = 'S' where ID = 901"));
             const QDate month = office_.today.addMonths(-1);
             return PrintedFaults<TfrmSelApontamento>([month](TfrmSelApontamento *d) {
                 d->ClienteId = FullLengthOffice::kClient;
                 d->Referencia = QDate(month.year(), month.month(), 1);
             });
         }},
        {"RELAÇÃO DE EVENTOS", [this] { return PrintedFaults<TfrmSelRelacaoEventos>(); }},
        {"LOG USUÁRIOS", [this] { return PrintedFaults<TClsReportUserLog>(); }},
        {"comprovante de visualização",
         [this] {
             TOrvIBTransaction transaction;
             transaction.SetDefaultDatabase(ClsDBDataModule->dbMain());
             transaction.StartTransaction();
             return PrintedFaults<TfrmSelComprovanteVisualizacaoArquivo>(
                 [&transaction](TfrmSelComprovanteVisualizacaoArquivo *d) {
                     d->ArquivoId = FullLengthOffice::kFile;
                     d->FileTransaction = &transaction;
                 });
         }},
        {"comprovante de assinatura",
         [this] {
             TOrvIBTransaction transaction;
             transaction.SetDefaultDatabase(ClsDBDataModule->dbMain());
             transaction.StartTransaction();
             TFiltroProtocolo every;
             every.Periodo = 3;
             every.Assinado = every.NaoAssinado = every.Cancelado = true;
             every.DataServidor = office_.today;
             // The protocol of the office's taxes and the one its portal user of the longest login signed.
             QStringList faults;
             int printed = 0;
             for (const TProtocoloPesquisa &protocolo : PesquisaProtocolos(transaction.Handle(), every))
                 if (protocolo.ID == FullLengthOffice::kProtocol || protocolo.ID == FullLengthOffice::kProtocol + 2) {
                     TrptComprovanteAssinatura receipt(DadosComprovante(transaction.Handle(), protocolo));
                     EXPECT_GT(receipt.QuickRep->Prepare(), 0);
                     faults << PreparedFaults(*receipt.QuickRep->Prepared());
                     ++printed;
                 }
             EXPECT_EQ(printed, 2);
             return faults;
         }},
    };
    for (const auto &report : reports) {
        SCOPED_TRACE(report.name);
        EXPECT_EQ(report.faults().join(QLatin1Char('\n')).toStdString(), "");
    }
}

// The columns of the client list and of the payroll entries' printout, each filled in turn at its
// declared length with the widest capitals (a code or a document with its widest digits), on top
// of the full-length office: every text prints whole and apart from the next column's.
TEST_F(FullLengthReportsTest, EachColumnAtItsLengthInWideCapitalsPrintsWholeAndApart)
{
    const auto length = [this](const QString &table, const QString &column) {
        return Scalar(QStringLiteral("select F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS R join RDB$FIELDS F on "
                                     "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE where R.RDB$RELATION_NAME = '%1' and "
                                     "R.RDB$FIELD_NAME = '%2'")
                          .arg(table, column))
            .toInt();
    };
    const QDate month = office_.today.addMonths(-1);
    Exec(QStringLiteral("update MOV_FOL_CLIENTE set DOWN_CONFIRMADO = 'S' where ID = 901"));
    const std::function<QStringList()> clientes = [this] { return PrintedFaults<TfrmSelCliente>(); };
    const std::function<QStringList()> apontamento = [this, month] {
        return PrintedFaults<TfrmSelApontamento>([month](TfrmSelApontamento *d) {
            d->ClienteId = FullLengthOffice::kClient;
            d->Referencia = QDate(month.year(), month.month(), 1);
        });
    };
    const QString client = QStringLiteral("ID = %1").arg(FullLengthOffice::kClient);
    const QString event = QStringLiteral("ID = (select min(EVENTO_FOLHAID) from MOV_FOL where CLIENTEID = %1)")
                              .arg(FullLengthOffice::kClient);
    const QString employee = QStringLiteral("ID = %1").arg(FullLengthOffice::kEmployee);
    const QString entries = QStringLiteral("CLIENTEID = %1").arg(FullLengthOffice::kClient);
    const struct {
        const char *report;
        const char *table;
        const char *column;
        const QString &row;
        QChar widest; // a capital, or a digit for a column of digits (the narrowest, to fill a line)
        const std::function<QStringList()> &faults;
    } columns[] = {
        {"RELAÇÃO CLIENTES", "CLIENTE", "CODIGO", client, u'8', clientes},
        {"RELAÇÃO CLIENTES", "CLIENTE", "CNPJ_CPF", client, u'8', clientes},
        {"RELAÇÃO CLIENTES", "CLIENTE", "IE_RG", client, u'W', clientes},
        {"RELAÇÃO CLIENTES", "CLIENTE", "CCM", client, u'W', clientes},
        {"RELAÇÃO CLIENTES", "CLIENTE", "FANTASIA", client, u'W', clientes},
        {"RELAÇÃO CLIENTES", "CLIENTE", "NOME", client, u'W', clientes},
        {"APONTAMENTO FOLHA", "EVENTO_FOLHA", "CODIGO", event, u'8', apontamento},
        {"APONTAMENTO FOLHA", "EVENTO_FOLHA", "DESCRICAO", event, u'W', apontamento},
        // Half the widest capitals, then the narrowest: a wrapped line filled to within a letter of its edge.
        {"APONTAMENTO FOLHA", "EVENTO_FOLHA", "DESCRICAO", event, u'I', apontamento},
        {"APONTAMENTO FOLHA", "FUNCIONARIO", "NOME", employee, u'W', apontamento},
        {"APONTAMENTO FOLHA", "FUNCIONARIO", "MATRICULA", employee, u'8', apontamento},
        {"APONTAMENTO FOLHA", "MOV_FOL", "LOCAL", entries, u'W', apontamento},
        {"APONTAMENTO FOLHA", "MOV_FOL_CLIENTE", "ENVIO_IP", entries, u'8', apontamento},
    };
    checkGaps_ = true;
    for (const auto &c : columns) {
        SCOPED_TRACE(std::string(c.report) + ", " + c.table + "." + c.column);
        const int size = length(QLatin1String(c.table), QLatin1String(c.column));
        ASSERT_GT(size, 0);
        // Each column stays at its widest for the next: the widest of them side by side.
        QString value(size, c.widest);
        if (c.widest == u'I')
            value.replace(0, size / 2, QString(size / 2, u'W'));
        Exec(QStringLiteral("update %1 set %2 = '%3' where %4")
                 .arg(QLatin1String(c.table), QLatin1String(c.column), value, c.row));
        EXPECT_EQ(c.faults().join(QLatin1Char('\n')).toStdString(), "");
    }
}

} // namespace
} // namespace tarvix::test
