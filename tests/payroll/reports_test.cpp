// The payroll reports: their computed texts, and both reports written to PDF over a real office
// database.

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "forms/core/form.h"
#include "payroll/reports/rel_apontamento.h"
#include "payroll/reports/textos_relatorio.h"
#include "payroll_fixture.h"

namespace tarvix::test {
namespace {

TEST(ReportTexts, LabelsDatesAndObservationLines)
{
    // Each yyyymmdd item becomes dd/MM followed by a comma and a blank, the last one too, so the
    // result ends in ", ".
    EXPECT_EQ(LinhaDatas("20240305;20240312"), "05/03, 12/03, ");
    // Code 0 is recognised despite the blanks around it and wins over the name passed in; code 7
    // with an empty name gives an empty text.
    EXPECT_EQ(NomeLocal(" 0 ", "X"), QString::fromUtf8("Padrão"));
    EXPECT_EQ(NomeLocal("7", ""), "");
    EXPECT_EQ(RotuloLancamentoValor("D"), "Desconto");
    // "Px" still reads as Provento, so the label doesn't depend on an exact "P".
    EXPECT_EQ(RotuloLancamentoValor("Px"), "Provento");
    EXPECT_EQ(RotuloParametroValor(4), "(%)");
    EXPECT_EQ(RotuloParametroValor(6), "");
    EXPECT_EQ(RotuloParametroEvento(5), "Datas");
    EXPECT_EQ(RotuloLancamentoEvento("P"), "Proventos");

    const QString longWord(300, 'a');
    EXPECT_EQ(LinhasObservacao(longWord), QStringList{longWord + " "}) << "a word is never cut";
    QStringList words;
    for (int i = 0; i < 30; ++i)
        words << "palavra";  // 8 characters with the blank
    // Fifteen words make exactly 120 characters, which doesn't close the line; the sixteenth
    // brings it to 128 and does. The other 14 words form the second line, and the line break puts
    // "fim" on a third, with its trailing blank.
    const QStringList lines = LinhasObservacao(words.join(' ') + "\r\nfim");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 128) << "closed as soon as it passes 120";
    EXPECT_EQ(lines[2], "fim ");
}

class ReportsTest : public PayrollTest {
protected:
    // Needs pdftotext on the PATH; "-" sends the text to standard output. If the tool can't run or
    // the PDF is missing, the result is empty, so checks for expected text fail but a check that
    // text is absent would pass.
    QString PdfText(const QString &pdf)
    {
        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(text.waitForFinished());
        return QString::fromUtf8(text.readAllStandardOutput());
    }
};

TEST_F(ReportsTest, MonthReportGroupsByPlaceAndEmployeeWithDatesAndObservation)
{
    // The sender's name is reached through ENVIO_POR_ID 7. Place '0' has no LOCAL row and must
    // print as "Padrão", while '2' takes its name from the table. Employees 33 and 34 come from
    // the fixture.
    Exec(QStringList{
        "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL) values (7, 12, 'ana.portal', 'a@x.com')",
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (901, '101', 'HORAS EXTRAS', 'P', 2)",
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (902, '300', 'FALTAS', 'D', 5)",
        "insert into LOCAL (CLIENTEID, CODIGO, LOCAL) values (12, '2', 'FILIAL CENTRO')",
        "insert into MOV_FOL_CLIENTE (ID, CLIENTEID, COMPETENCIA, ENVIO_POR_ID, ENVIO_DATA, ENVIO_HORA, ENVIO_IP, "
        "DOWN_CONFIRMADO, OBSERVACAO) values (1, 12, '2024-03-01', 7, '2024-04-05', '14:03:59', '1.2.3.4', 'S', "
        "'Pagar junto com o adiantamento')",
        "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, EVENTO_FOLHAID, COMPETENCIA, LOCAL, VALOR) "
        "values (1, 12, 33, 901, '2024-03-01', '0', '1:30')",
        "insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, EVENTO_FOLHAID, COMPETENCIA, LOCAL, VALOR) "
        "values (2, 12, 34, 902, '2024-03-01', '2', '20240305;20240312')",
    });
    TFormPtr<TfrmSelApontamento> dialog(CreateForm<TfrmSelApontamento>(nullptr));
    dialog->ClienteId = 12;
    // The rows are stored under the first of March, so a date inside the month must still find
    // them.
    dialog->Referencia = QDate(2024, 3, 20);
    const QString pdf = dir_.File("apontamento.pdf");
    dialog->SetExportPDF(true);
    dialog->SetFileNamePDF(pdf);
    dialog->show();
    dialog->btnOKClick();
    // Stops here if no file was written, before the text checks run on nothing.
    ASSERT_TRUE(QFile::exists(pdf));
    const QString out = PdfText(pdf);
    for (const char *expected : {"APONTAMENTO FOLHA", "Março de 2024", "PADARIA BOA VISTA", "05/04/2024 14:03:59",
                                 "1.2.3.4", "ana.portal", "Padrão", "FILIAL CENTRO", "ANA", "BRUNO",
                                 "HORAS EXTRAS", "(Horas)", "1:30", "Desconto", "(Datas)", "05/03, 12/03,",
                                 "Observação do cliente:", "Pagar junto com o adiantamento"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(out.contains("20240305")) << "the dates of a kind-5 value print on their own line";

    // A month not downloaded gives no report.
    dialog->Referencia = QDate(2024, 2, 1);
    // The first click left this file behind; unless it goes, the final check couldn't show that
    // the second click wrote nothing.
    QFile::remove(pdf);
    {
        ScriptedMessages script;
        script.Expect(QString::fromUtf8("Não há apontamento a ser impresso"), BoxResult::Ok);
        dialog->btnOKClick();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ReportsTest, CatalogueReportListsTheEvents)
{
    // Kind 'D' with parameter 5 must print here as "Descontos" and "Datas", where the month report
    // has "Desconto" and "(Datas)".
    Exec("insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (902, '300', 'FALTAS NO MES', 'D', 5)");
    TFormPtr<TfrmSelRelacaoEventos> dialog(CreateForm<TfrmSelRelacaoEventos>(nullptr));
    const QString pdf = dir_.File("eventos.pdf");
    dialog->SetExportPDF(true);
    dialog->SetFileNamePDF(pdf);
    dialog->show();
    dialog->btnOKClick();
    const QString out = PdfText(pdf);
    EXPECT_TRUE(out.contains(QString::fromUtf8("RELAÇÃO DE EVENTOS")));
    EXPECT_TRUE(out.contains("FALTAS NO MES"));
    EXPECT_TRUE(out.contains("Descontos"));
    EXPECT_TRUE(out.contains("Datas"));
    // This event isn't inserted by the test, so finding it shows that the report also lists rows
    // already in the database.
    EXPECT_TRUE(out.contains("COMISSOES")) << "the seeded catalogue";
}

} // namespace
} // namespace tarvix::test
