// The report dialog's dispatch, its stored choices, the print log and a real PDF over an
// office database.

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/report/cls_report_form.h"
#include "forms/report/cls_report_select.h"
#include "framework/data/cm_query.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/orv_ib_database.h"
#include "platform/report/qr_output.h"
#include "platform/report/quickrep.h"
#include "support/full_length_office.h"
#include "support/office_fixture.h"
#include "support/pdf_words.h"

namespace tarvix::test {

namespace {

// What the last report run was asked to do. The -1 defaults match no mode or destination the tests
// expect, so a run that never took place cannot pass for one.
struct RunRecord {
    int Mode = -1;
    int Destination = -1;
    QString FileName;
    bool Duplex = false;
};
// Shared by the whole file because the dialog creates the report itself from a class, so a test
// never holds the instance that ran.
RunRecord lastRun;

// Records how it was asked to run instead of printing; offers both modes.
class RecordingReport : public TClsReportForm {
    Q_OBJECT
    Q_CLASSINFO("TarvixTextLayout", "true")
public:
    using TClsReportForm::TClsReportForm;
    bool ExecuteReport(int mode, int destination, const QString &fileName) override
    {
        // Duplex is not an argument of the run; it is read from the report at this moment, so the
        // dialog must have set it before.
        lastRun = {mode, destination, fileName, PrintDuplex()};
        return true;
    }
};

// The log rows of this test as a banded list.
class LogListReport : public TClsReportForm {
    Q_OBJECT
public:
    explicit LogListReport(QWidget *owner = nullptr) : TClsReportForm(owner)
    {
        qlblTitulo->SetCaption(QStringLiteral("LISTA DE TESTE"));
        DetailBand->SetHeight(5);
        text_ = new TQRDBText(DetailBand);
        // Only the field name is fixed here; the data set follows in PrepareReport, when the
        // master data set is known.
        text_->SetDataField(QStringLiteral("LOG"));
        text_->SetBounds(0, 0, 100, 5);
    }

protected:
    // Only the graphic mode is announced, which is why PreviewText refuses this report until a
    // test announces the text mode too.
    void FormCreate() override { SetExistReportGraphic(true); }
    void PrepareReport() override
    {
        TClsReportForm::PrepareReport();
        // The report and its text must share one data set: the report steps through the rows and
        // the text prints the field of the row it stands on.
        QuickRep->SetDataSet(MasterDataSet());
        text_->SetDataSet(MasterDataSet());
    }

private:
    TQRDBText *text_ = nullptr;
};

class ReportSelectTest : public OfficeFormTest {
protected:
    TFormPtr<TClsReportSelect> MakeDialog(const QString &name, TFormClass cls)
    {
        TFormPtr<TClsReportSelect> dialog(CreateForm<TClsReportSelect>(nullptr));
        // The object name is more than a label: the stored choices and the print log are both kept
        // under it.
        dialog->setObjectName(name);
        dialog->SetCaption(QStringLiteral("Relatório de teste"));
        dialog->ReportFormClass = cls;
        return dialog;
    }
    QString Param(const QString &name)
    {
        // Reads with the same user and module values that the tests pass to SetParamFor; other
        // values would address other choices.
        return module_->GetParamFor(name, QStringLiteral("ADMIN"), QStringLiteral("8"));
    }
    int PrintLogRows(const QString &formName)
    {
        return LogTexts(formName).count(QStringLiteral("Impressão"));
    }
};

} // namespace

TEST_F(ReportSelectTest, DispatchesByOutputAndModeOrToPdf)
{
    // Output 0 runs with destination 1 and output 1 with destination 0, while the mode passes
    // through unchanged. A PDF overrides both: output 1 with mode 1 still runs as mode 0,
    // destination 2.
    struct Case {
        int saida, modo;
        bool pdf;
        int mode, destination;
    } cases[] = {
        {0, 0, false, 0, 1}, {0, 1, false, 1, 1}, {1, 0, false, 0, 0}, {1, 1, false, 1, 0}, {1, 1, true, 0, 2},
    };
    auto dialog = MakeDialog(QStringLiteral("ReportDispatch"), FormClassOf<RecordingReport>());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.saida << c.modo << c.pdf);
        dialog->rgSaida->SetItemIndex(c.saida);
        dialog->rgModoImpressao->SetItemIndex(c.modo);
        dialog->SetExportPDF(c.pdf);
        dialog->SetFileNamePDF(c.pdf ? QStringLiteral("/tmp/x.pdf") : QString());
        // The record is cleared for each case, so a click that runs no report shows -1 and not the
        // previous case's values.
        lastRun = {};
        dialog->btnOKClick();
        EXPECT_EQ(lastRun.Mode, c.mode);
        EXPECT_EQ(lastRun.Destination, c.destination);
        EXPECT_EQ(lastRun.FileName, c.pdf ? QStringLiteral("/tmp/x.pdf") : QString());
        // The dialog must be usable again after the run, as the next case clicks the same one.
        EXPECT_TRUE(dialog->isEnabled());
    }
    // Each of the five runs leaves one log row, the PDF included, since the recording report
    // answers true.
    EXPECT_EQ(PrintLogRows(QStringLiteral("ReportDispatch")), 5);
}

TEST_F(ReportSelectTest, StoredChoicesPerUserAndDialogName)
{
    // The key is the dialog's name cut to 16 characters plus a suffix: "RelatorioDeClientesA"
    // becomes "RelatorioDeClien", then SD for the output, MI for the mode or DU for duplex.
    module_->SetParamFor(QStringLiteral("RelatorioDeClienSD"), QStringLiteral("1"), QStringLiteral("ADMIN"),
                         QStringLiteral("8"));
    module_->SetParamFor(QStringLiteral("RelatorioDeClienDU"), QStringLiteral("S"), QStringLiteral("ADMIN"),
                         QStringLiteral("8"));
    auto dialog = MakeDialog(QStringLiteral("RelatorioDeClientesA"), FormClassOf<RecordingReport>());
    dialog->show();
    EXPECT_EQ(dialog->rgSaida->ItemIndex(), 1);
    // No MI value was stored, so the mode falls back to the first choice.
    EXPECT_EQ(dialog->rgModoImpressao->ItemIndex(), 0);
    EXPECT_TRUE(dialog->chkFrenteVerso->isChecked());
    EXPECT_TRUE(dialog->chkFrenteVerso->isEnabled());
    dialog->btnOKClick();
    EXPECT_TRUE(lastRun.Duplex);

    // Video keeps the stored check but disables it, and the report gets no duplex.
    dialog->rgSaida->SetItemIndex(0);
    dialog->rgSaidaClick();
    EXPECT_TRUE(dialog->chkFrenteVerso->isChecked());
    EXPECT_FALSE(dialog->chkFrenteVerso->isEnabled());
    dialog->btnOKClick();
    EXPECT_FALSE(lastRun.Duplex);
    dialog->rgModoImpressao->SetItemIndex(1);
    // The mode was changed after the last OK, so the stored MI of 1 shows that Cancel saves the
    // choices as well. DU stays "S" although its check box is disabled.
    dialog->btnCancelClick();
    EXPECT_EQ(Param(QStringLiteral("RelatorioDeClienSD")), QStringLiteral("0"));
    EXPECT_EQ(Param(QStringLiteral("RelatorioDeClienMI")), QStringLiteral("1"));
    EXPECT_EQ(Param(QStringLiteral("RelatorioDeClienDU")), QStringLiteral("S"));

    // Another dialog whose name shares the first 16 characters shares the choices.
    auto other = MakeDialog(QStringLiteral("RelatorioDeClientesB"), FormClassOf<RecordingReport>());
    other->show();
    EXPECT_EQ(other->rgSaida->ItemIndex(), 0);
    EXPECT_EQ(other->rgModoImpressao->ItemIndex(), 1);
    EXPECT_FALSE(other->chkFrenteVerso->isEnabled());
}

TEST_F(ReportSelectTest, MissingChoicesReadAsVideoGraphicNoDuplex)
{
    // "x" is not a number and reads as 0, just like the values that are not stored at all.
    module_->SetParamFor(QStringLiteral("SemEscolhasSD"), QStringLiteral("x"), QStringLiteral("ADMIN"),
                         QStringLiteral("8"));
    auto dialog = MakeDialog(QStringLiteral("SemEscolhas"), FormClassOf<RecordingReport>());
    dialog->show();
    EXPECT_EQ(dialog->rgSaida->ItemIndex(), 0);
    EXPECT_EQ(dialog->rgModoImpressao->ItemIndex(), 0);
    EXPECT_FALSE(dialog->chkFrenteVerso->isChecked());
}

class ReportPrintTest : public ReportSelectTest {
protected:
    void SetUp() override
    {
        ReportSelectTest::SetUp();
        // The base SetUp has to come first, as this writes to its database. The 120 rows run from
        // "Linha numero 000" to "Linha numero 119", with TABLEID as their order. Their form name
        // PDFTEST keeps them out of the print log counts, which ask for the dialog's name.
        Exec(QStringLiteral("execute block as declare i int = 0; begin while (i < 120) do begin "
                            "insert into USUARIO_LOG (ID, USUARIOID, MODULOID, DATA, HORA, TABLEID, FORMNAME, TELA, LOG) "
                            "values (900000 + :i, 1, 8, current_date, current_time, :i, 'PDFTEST', 'Tela', "
                            "'Linha numero ' || lpad(:i, 3, '0')); i = i + 1; end end"));
    }
    TFormPtr<TClsReportSelect> MakeListDialog()
    {
        auto dialog = MakeDialog(QStringLiteral("ListaTeste"), FormClassOf<LogListReport>());
        dialog->MainQuery->SetSQL(
            QStringLiteral("select LOG from USUARIO_LOG where FORMNAME = 'PDFTEST' order by TABLEID"));
        return dialog;
    }
};

TEST_F(ReportPrintTest, PdfOverTheDatabaseHasThePagesAndText)
{
    auto dialog = MakeListDialog();
    const QString pdf = dir_.File(QStringLiteral("lista.pdf"));
    dialog->SetExportPDF(true);
    dialog->SetFileNamePDF(pdf);
    dialog->btnOKClick();
    ASSERT_TRUE(QFile::exists(pdf));

    QProcess info;
    // pdfinfo and pdftotext are external programs that must be installed; if one cannot start,
    // waitForFinished returns false and the assertion stops the test.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished());
    // The line break after the 3 keeps a count such as 30 from matching.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // The title prints once per page, so three titles confirm the page count, and the first and
    // last rows show that neither end of the list is lost.
    EXPECT_EQ(out.count(QStringLiteral("LISTA DE TESTE")), 3);
    EXPECT_TRUE(out.contains(QStringLiteral("Linha numero 000")));
    EXPECT_TRUE(out.contains(QStringLiteral("Linha numero 119")));
    EXPECT_EQ(PrintLogRows(QStringLiteral("ListaTeste")), 1);
}

// The office's data at every column's declared length, upper case as Dados da Empresa stores
// them: the header's name and the footer's address print inside the sheet on every page, the
// address wrapping in its box, as the PDF's own words show.
TEST_F(ReportPrintTest, FullLengthOfficeDataPrintsInsideTheSheetOnEveryPage)
{
    QStringList columns, values;
    // The columns and their lengths in characters come from the database's system tables, so the
    // test follows the table's definition without a list of its own.
    for (const QVariantList &row : Rows(QStringLiteral(
             "select trim(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS RF join RDB$FIELDS F "
             "on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME = 'DADOS_EMPRESA' and "
             "F.RDB$FIELD_TYPE in (14, 37) order by RF.RDB$FIELD_POSITION"))) {
        columns << row.at(0).toString();
        // The sample text holds no apostrophe, so it can be quoted without escaping.
        values << QLatin1Char('\'') +
                      FullLengthText(QStringLiteral("AVENIDA DAS AMÉRICAS ÇÃO JOÃO "), row.at(1).toInt()) +
                      QLatin1Char('\'');
    }
    // Without this column the address count below would have nothing to find.
    ASSERT_TRUE(columns.contains(QStringLiteral("ENDERECO")));
    // Names and values were gathered in the same loop and so line up. Matching on ID overwrites
    // row 1 if it exists and adds it if not.
    Exec(QStringLiteral("update or insert into DADOS_EMPRESA (ID, %1) values (1, %2) matching (ID)")
             .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))));

    auto dialog = MakeListDialog();
    const QString pdf = dir_.File(QStringLiteral("escritorio.pdf"));
    dialog->SetExportPDF(true);
    dialog->SetFileNamePDF(pdf);
    dialog->btnOKClick();
    ASSERT_TRUE(QFile::exists(pdf));

    // Every word as the PDF places it (points), against the A4 sheet's width less its margins.
    const double sheet = 595.0;
    int pages = 0, addressWords = 0;
    QStringList outside;
    for (const std::vector<PdfWord> &page : PdfPageWords(pdf)) {
        ++pages;
        for (const PdfWord &word : page) {
            addressWords += word.Text.contains(QStringLiteral("AMÉRICAS")) ? 1 : 0;
            // The right limit is 595 - 14 = 581 points: a word ending at 585 is listed, one ending
            // at 580 is not.
            if (word.Box.left() < 0 || word.Box.right() > sheet - 14)
                outside << QStringLiteral("page %1: %2 at %3 pt").arg(pages).arg(word.Text).arg(word.Box.right());
        }
    }
    EXPECT_EQ(pages, 3);
    EXPECT_GE(addressWords, 3 * 3) << "the header's name and the footer's address on every page";
    // Comparing the joined list with an empty text makes a failure print each misplaced word with
    // its page and position.
    EXPECT_EQ(outside.join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(ReportPrintTest, CancelledPrinterDialogIsNotLoggedAsAPrint)
{
    auto dialog = MakeListDialog();
    dialog->rgSaida->SetItemIndex(1);
    dialog->rgModoImpressao->SetItemIndex(0);
    // The handler captures this by reference, so one handler declines the first click and accepts
    // the second.
    bool answer = false;
    const QString out = dir_.File(QStringLiteral("impresso.pdf"));
    // The handler sends the output to a PDF file, so no real printer is needed. It refers to local
    // variables of this test, so the previous handler must be put back before the test ends.
    auto previous = SetPrintDialogHandler([&](QPrinter &printer, int, int, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return answer;
    });
    dialog->btnOKClick();
    EXPECT_FALSE(QFile::exists(out));
    // Declining leaves neither a file nor a log row; the row is written only for the accepted run.
    EXPECT_EQ(PrintLogRows(QStringLiteral("ListaTeste")), 0);

    answer = true;
    dialog->btnOKClick();
    SetPrintDialogHandler(previous);
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_EQ(PrintLogRows(QStringLiteral("ListaTeste")), 1);
}

TEST_F(ReportPrintTest, MissingModeAndEmptyTextReportSayWhy)
{
    TFormPtr<LogListReport> report(CreateForm<LogListReport>(nullptr));
    {
        ScriptedMessages messages;
        messages.Expect(QStringLiteral("não está disponível em modo texto"), 1);
        EXPECT_FALSE(report->PreviewText());
    }
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(module_->dbMain());
    transaction.StartTransaction();
    TCmQuery empty;
    empty.SetDatabase(module_->dbMain());
    empty.SetTransaction(&transaction);
    // The condition is never true, so the query opens normally but has no rows.
    empty.SetSQL(QStringLiteral("select LOG from USUARIO_LOG where 1 = 0"));
    empty.Open();
    // The text mode has to be announced first, or PrintText could refuse for the missing mode and
    // never get to the missing data.
    report->SetExistReportText(true);
    report->SetMasterDataSet(&empty);
    {
        ScriptedMessages messages;
        messages.Expect(QStringLiteral("sem dados para impressão"), 1);
        EXPECT_FALSE(report->PrintText());
    }
}

} // namespace tarvix::test

#include "report_select_test.moc"
