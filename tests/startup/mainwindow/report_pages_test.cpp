// Every printed report of the program, built as its menu builds it: each element of each band
// lies inside the printable width of the page the report prints on (a header rule, a column of
// figures, a label of its own that prints whole past its box). Printed with an office's rows whose
// texts fill their columns, every text is read whole: it fits its box or wraps inside it, stays
// inside the printable area, and prints over no other text.

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_radio_group.h"
#include "platform/report/qr_preview.h"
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

// A text of exactly `length` characters: `words` repeated.
QString Filled(const QString &words, int length)
{
    QString text;
    while (text.size() < length)
        text += words;
    text.truncate(length);
    if (text.endsWith(QLatin1Char(' ')))
        text[length - 1] = QLatin1Char('X');
    return text;
}

QString Sql(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

class FullLengthReportsTest : public ReportPagesTest {
protected:
    void SetUp() override
    {
        ReportPagesTest::SetUp();
        const QString name = Filled(QStringLiteral("COMÉRCIO DE PEÇAS AUTOMOTIVAS SÃO JOÃO "), 50);
        const auto address = [](const QString &prefix) {
            return QStringList{prefix + QStringLiteral("ENDERECO"), prefix + QStringLiteral("NUMERO"),
                               prefix + QStringLiteral("COMPLEMENTO"), prefix + QStringLiteral("BAIRRO"),
                               prefix + QStringLiteral("CIDADE"), prefix + QStringLiteral("UF"),
                               prefix + QStringLiteral("CEP")};
        };
        const QStringList addressValues{Sql(Filled(QStringLiteral("AVENIDA BRIGADEIRO LUÍS ANTÔNIO "), 40)),
                                        Sql(Filled(QStringLiteral("12345 "), 10)),
                                        Sql(Filled(QStringLiteral("CONJUNTO 1502 BLOCO "), 30)),
                                        Sql(Filled(QStringLiteral("JARDIM PAULISTANO ALTO "), 40)),
                                        Sql(Filled(QStringLiteral("SÃO JOSÉ DOS CAMPOS "), 40)),
                                        QStringLiteral("'SP'"), QStringLiteral("'12245-678'")};
        QStringList clients;
        for (int i = 0; i < 4; ++i) {
            const QString code = QStringLiteral("0000010%1").arg(i);
            clients << QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, FANTASIA, TIPOPESSOA, CNPJ_CPF, IE_RG, CCM, "
                                      "RESP, RG_RESP, TEL_DDD, TEL, FAX_DDD, FAX, CEL_DDD, CEL, EMAIL, PAGINA, "
                                      "IMPORTAR_DADOS, ") +
                           (address(QString()) + address(QStringLiteral("PST_"))).join(QStringLiteral(", ")) +
                           QStringLiteral(") values (%1, '%2', ").arg(600 + i).arg(code) +
                           QStringList{Sql(name), Sql(Filled(QStringLiteral("PEÇAS E ACESSÓRIOS JOÃO "), 50)),
                                       QStringLiteral("2"), QStringLiteral("'11222333000181'"),
                                       Sql(Filled(QStringLiteral("123.456.789.012 "), 20)),
                                       Sql(Filled(QStringLiteral("9.876.543-2 "), 20)),
                                       Sql(Filled(QStringLiteral("JOSÉ ANTÔNIO DA CONCEIÇÃO "), 35)),
                                       Sql(Filled(QStringLiteral("12.345.678-9"), 10)), QStringLiteral("' 11'"),
                                       QStringLiteral("'98765-43210'"), QStringLiteral("' 11'"),
                                       QStringLiteral("'3456-78901'"), QStringLiteral("' 11'"),
                                       QStringLiteral("'99876-54321'"),
                                       Sql(Filled(QStringLiteral("financeiro.contabilidade@sorrisosaudavel.com.br"), 50)),
                                       Sql(Filled(QStringLiteral("www.pecasautomotivassaojoao.com.br/"), 50)),
                                       QStringLiteral("'1'")}
                               .join(QStringLiteral(", ")) +
                           QStringLiteral(", ") + (addressValues + addressValues).join(QStringLiteral(", ")) +
                           QLatin1Char(')');
        }
        Exec(clients);
        const QString first = Filled(QStringLiteral("Maria da Conceição Aparecida "), 20);
        const QString last = Filled(QStringLiteral("Albuquerque Magalhães Souza "), 20);
        const QString check = Filled(QStringLiteral("Conferência dos documentos de constituição assinados pelos sócios "), 128);
        const QString note = Filled(QStringLiteral("Observação do escritório sobre o andamento da alteração contratual. "), 255);
        Exec({QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME) values (60, 'MARIA', %1, %2)")
                  .arg(Sql(first), Sql(last)),
              QStringLiteral("insert into PROC (ID, NOME) values (950, %1)")
                  .arg(Sql(Filled(QStringLiteral("Abertura de Empresa com Alteração Contratual e Registro na Junta Comercial "), 80))),
              QStringLiteral("insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO) values "
                             "(9501, 950, %1, 1, 'N')").arg(Sql(check)),
              QStringLiteral("insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO) values "
                             "(9502, 950, %1, 2, 'N')").arg(Sql(check)),
              QStringLiteral("insert into PROCESSO (ID, PROCID, CLIENTEID, CRIADOID, RESPONSAVELID, INICIO, TERMINO, "
                             "ENVIAR_WEB, OBSERVACAO) values (95, 950, 600, 60, 60, '2024-03-01', '2024-12-31', 'S', %1)")
                  .arg(Sql(note)),
              QStringLiteral("insert into PROCESSO_SCRIPT (PROC_SCRIPTID, PROCESSOID, USUARIOID, CHECK_DATA, CHECK_HORA) "
                             "values (9501, 95, 60, '2024-03-02', '10:11:12')"),
              QStringLiteral("insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB) "
                             "values (9500, 95, 60, '2024-03-05', %1, 1, 'S')").arg(Sql(note)),
              QStringLiteral("insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB) "
                             "values (9501, 95, 60, '2024-03-09', %1, 4, 'N')").arg(Sql(note))});
        // The month's check: a signed protocol of each client, the tax with the longest title.
        QStringList taxes;
        for (int i = 0; i < 4; ++i)
            taxes << QStringLiteral("insert into PROTOCOLO (ID, CLIENTEID, USUARIOID, MESREFERENCIA, ANOREFERENCIA, "
                                    "EMISSAO, ASSINADO, ASSINATURA_DATA) values (%1, %2, 60, 10, 2024, '2024-11-05', "
                                    "'1', '2024-11-06')").arg(960 + i).arg(600 + i)
                  << QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, "
                                    "VALOR, VENCIMENTO, ORIGEM, AUTORIZADO, USUARIOID, PROTOCOLOID) select %1, ID, 10, "
                                    "2024, 100000, '2024-11-25', 'C', '1', 60, %2 from IMPOSTO order by "
                                    "char_length(TITULO) desc rows 1").arg(600 + i).arg(960 + i);
        Exec(taxes);
        ClsDBDataModule->SetParamFor(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("01/10/2024"),
                                     QStringLiteral("ADMIN"), QStringLiteral("8"));
    }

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

    static QStringList PreviewFaults()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *preview = qobject_cast<TQRPreviewWindow *>(window); preview && preview->isVisible()) {
                const QStringList faults = PrintedTextFaults(preview->Report());
                EXPECT_GT(preview->PageCount(), 0);
                delete preview;
                return faults;
            }
        ADD_FAILURE() << "no preview";
        return {};
    }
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
             const TModalShownHook previous = SetModalShownHook([&faults](TForm *form) {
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
    };
    for (const auto &report : reports) {
        SCOPED_TRACE(report.name);
        EXPECT_EQ(report.faults().join(QLatin1Char('\n')).toStdString(), "");
    }
}

} // namespace
} // namespace tarvix::test
