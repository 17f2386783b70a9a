// The client listing to PDF (the rows the choices ask for, in their order), the listing's
// texts, and the address labels: blank positions, copies, postal or main address.
#include <QApplication>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_radio_group.h"
#include "platform/report/text/text_preview.h"
#include "controls/labels/cm_modal.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "registry/clients/client_report.h"
#include "registry/clients/frm_etiqueta.h"
#include "tests/forms/core/modal_script.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

// Runs the client selection dialog against three seeded clients and checks what comes out of it:
// the listing as PDF, the listing as text in a preview window, and the address labels. The tests
// set the dialog's controls directly and call its click handlers, so the handlers run without
// mouse events. The PDF is read back as plain text through the external pdftotext program, while
// the text layout is read from the preview window itself. Names, postal addresses and the
// deactivation date differ between the seeded clients so that order, address choice and filtering
// show in the output. The phone formatting is tested apart, on a table in memory with no database.
class ClientReportTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        // Zelia has the lower ID but sorts after Antonio by name, so output left in ID order would
        // fail the order check. She has a postal CEP without a postal address, Antonio has a full
        // postal address, and Baixada carries a deactivation date, which keeps it out of the
        // default selection.
        Exec({"insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, "
              "PST_CEP, RESP) values (1, '00000002', 'ZELIA MODAS LTDA', 2, '11222333000181', 'RUA A', '10', 'CENTRO', "
              "'SANTOS', 'SP', '11010-000', '99999-999', 'ZELIA')",
              "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, ENDERECO, PST_ENDERECO, PST_NUMERO, "
              "PST_CIDADE, PST_UF, PST_CEP) values (2, '00000001', 'ANTONIO PEREIRA', 1, '52998224725', 'RUA B', "
              "'CAIXA POSTAL', '55', 'SANTOS', 'SP', '11000-100')",
              "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, DESATIVACAO_DATA) values (3, '00000003', "
              "'BAIXADA COMERCIO', 2, '2025-01-01')"});
    }

    QString Pdf(TfrmSelCliente *dialog)
    {
        const QString pdf = dir_.File(QStringLiteral("clientes.pdf"));
        // The same path serves every call, and one test calls this twice. Without the removal, a
        // second run that wrote nothing would hand back the text of the first listing.
        QFile::remove(pdf);
        dialog->SetExportPDF(true);
        dialog->SetFileNamePDF(pdf);
        dialog->btnOKClick();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns a QString.
        EXPECT_TRUE(text.waitForFinished());
        return QString::fromUtf8(text.readAllStandardOutput());
    }
};

TEST_F(ClientReportTest, ListingToPdfHasTheChosenClientsInTheirOrder)
{
    TFormPtr<TfrmSelCliente> dialog(CreateForm<TfrmSelCliente>(nullptr));
    dialog->Show();
    EXPECT_TRUE(dialog->chbAtivos->isChecked());
    EXPECT_TRUE(dialog->rbNome->isChecked());
    ASSERT_NE(dialog->rgModoImpressao->Button(1), nullptr);
    EXPECT_TRUE(dialog->rgModoImpressao->Button(1)->isEnabled()) << "the listing has a text layout";

    QString out = Pdf(dialog.get());
    EXPECT_TRUE(out.contains(QStringLiteral("RELAÇÃO CLIENTES")));
    EXPECT_TRUE(out.contains(QStringLiteral("Listagem dos clientes: ativos,")));
    EXPECT_TRUE(out.contains(QStringLiteral("11.222.333/0001-81")));
    EXPECT_TRUE(out.contains(QStringLiteral("O MESMO")));   // Zelia has only a postal CEP
    EXPECT_TRUE(out.contains(QStringLiteral("CAIXA POSTAL, 55"))); // Antonio's postal address
    EXPECT_FALSE(out.contains(QStringLiteral("BAIXADA")));
    EXPECT_LT(out.indexOf(QStringLiteral("ANTONIO PEREIRA")), out.indexOf(QStringLiteral("ZELIA MODAS")));

    // Both unticked is not possible; deactivated only, by code.
    dialog->chbAtivos->setChecked(false);
    // setChecked does not emit clicked, so the handler is called by hand. With chbDesativados
    // still unticked, it has to tick chbAtivos again.
    dialog->chbAtivosClick();
    EXPECT_TRUE(dialog->chbAtivos->isChecked());
    dialog->chbDesativados->setChecked(true);
    dialog->chbAtivos->setChecked(false);
    dialog->rbCodigo->setChecked(true);
    // The query is compared as exact text, including the two blanks before "order" and the one at
    // the end, so even a change of spacing in the builder fails here.
    EXPECT_EQ(dialog->QueryText(), QStringLiteral("select * from CLIENTE where DESATIVACAO_DATA is not NULL  order by CODIGO "));
    out = Pdf(dialog.get());
    EXPECT_TRUE(out.contains(QStringLiteral("BAIXADA COMERCIO")));
    EXPECT_FALSE(out.contains(QStringLiteral("ZELIA")));
}

TEST_F(ClientReportTest, TextLayoutLabelsFieldsByPersonType)
{
    TFormPtr<TfrmSelCliente> dialog(CreateForm<TfrmSelCliente>(nullptr));
    dialog->Show();
    dialog->rgSaida->SetItemIndex(0);         // screen
    dialog->rgModoImpressao->SetItemIndex(1); // text
    dialog->btnOKClick();
    // The dialog does not return the preview, so it is looked up among the application's top-level
    // windows by its type.
    TZRPreviewWindow *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TZRPreviewWindow *>(w))
            preview = p;
    ASSERT_TRUE(preview);
    const QString page = preview->PageText();
    EXPECT_TRUE(page.contains(QStringLiteral("Listagem de Clientes")));
    EXPECT_TRUE(page.contains(QStringLiteral("Nome.....:")));  // Antonio, a natural person
    EXPECT_TRUE(page.contains(QStringLiteral("C.P.F...:")));
    EXPECT_TRUE(page.contains(QStringLiteral("529.982.247-25")));
    EXPECT_TRUE(page.contains(QStringLiteral("Raz. Soc.:"))); // Zelia, a company
    EXPECT_TRUE(page.contains(QStringLiteral("C.N.P.J.:")));
    EXPECT_EQ(page.count(QStringLiteral("C.C.M..:")), 1);     // only the company prints it
    // A preview left alive would stay among the top-level windows, where a later search of the
    // same kind could find it instead of its own.
    delete preview;
}

TEST_F(ClientReportTest, LabelsStartAtTheChosenPositionWithTheirCopies)
{
    TFormPtr<TfrmSelCliente> selection(CreateForm<TfrmSelCliente>(nullptr));
    selection->Show();
    // The script must be in place before the click at the end, since its checks run while the
    // label dialog is open.
    ScriptedModals modals;
    modals.Expect<TfrmSelEtiquetaFatura>([](TfrmSelEtiquetaFatura *d) {
        ASSERT_EQ(d->CLIENTE->RecordCount(), 2);
        d->CLIENTE->First(); // by name: Antonio first, with his postal address
        EXPECT_EQ(d->CLIENTE->FieldByName("ENDERECO")->AsString(), QStringLiteral("CAIXA POSTAL"));
        EXPECT_EQ(d->CLIENTE->FieldByName("IDENTIFICACAO")->AsString(), QStringLiteral("Cód. Cliente:00000001"));
        d->CLIENTE->Next(); // Zelia: only PST_CEP, so her main address
        EXPECT_EQ(d->CLIENTE->FieldByName("ENDERECO")->AsString(), QStringLiteral("RUA A"));
        EXPECT_EQ(d->CLIENTE->FieldByName("CEP")->AsString(), QStringLiteral("11010-000"));

        d->EdtColuna->setValue(2);
        d->EdtLinha->setValue(3);
        d->edtCopia->setValue(3);
        TFormPtr<TfrmRptEtiquetaFatura> report(CreateForm<TfrmRptEtiquetaFatura>(d));
        report->PrepareReport();
        TOrvMemoryData *labels = report->ETIQUETA;
        // Column 2, row 3 leaves 12 blank positions, which fits a sheet filled column by column
        // with ten rows: (2 - 1) * 10 + (3 - 1) = 12. The other 6 are two clients with three
        // copies each.
        ASSERT_EQ(labels->RecordCount(), 12 + 6);
        QStringList names;
        // A record whose JUMP is "T" is a skipped position and is written as "-", so blanks and
        // names can be compared in one list.
        for (labels->First(); !labels->Eof(); labels->Next())
            names << (labels->FieldByName("JUMP")->AsString() == QLatin1String("T") ? QStringLiteral("-")
                                                                                     : labels->FieldByName("NOME")->AsString());
        // Index 11 is the last of the 12 blanks, so this slice shows where the blanks end and that
        // a client's copies stay together.
        EXPECT_EQ(names.mid(11), (QStringList{QStringLiteral("-"), QStringLiteral("ANTONIO PEREIRA"),
                                              QStringLiteral("ANTONIO PEREIRA"), QStringLiteral("ANTONIO PEREIRA"),
                                              QStringLiteral("ZELIA MODAS LTDA"), QStringLiteral("ZELIA MODAS LTDA"),
                                              QStringLiteral("ZELIA MODAS LTDA")}));
        d->SetModalResult(mrCancel);
    });
    selection->btnImprimirEtiquetaClick();
    // If the dialog never opened, none of the checks inside the script would have run; this call
    // makes that a failure.
    modals.VerifyAllShown();
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// The text layout prints the address with number and complement, the telephones with their
// DDD in parentheses and the responsible person's R.G. through its mask.
TEST_F(ClientReportTest, TextLayoutPrintsAddressPhonesAndRGAsShown)
{
    // Client 1 is Zelia. The area codes are stored with a leading blank, so " 13" must come out as
    // "(13)", and the R.G. "12345678X" as "12.345.678-X".
    Exec("update CLIENTE set COMPLEMENTO = 'SALA 2', TEL_DDD = ' 13', TEL = '3333-4444', CEL_DDD = ' 11', "
         "CEL = '98888-7777', RG_RESP = '12345678X' where ID = 1");
    TFormPtr<TfrmSelCliente> dialog(CreateForm<TfrmSelCliente>(nullptr));
    dialog->Show();
    dialog->rgSaida->SetItemIndex(0);         // screen
    dialog->rgModoImpressao->SetItemIndex(1); // text
    dialog->btnOKClick();
    TZRPreviewWindow *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TZRPreviewWindow *>(w))
            preview = p;
    ASSERT_TRUE(preview);
    const QString page = preview->PageText();
    for (const char *shown : {"RUA A, 10 - SALA 2", "(13) 3333-4444", "(11) 98888-7777", "12.345.678-X"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(shown))) << shown << "\n" << page.toStdString();
    delete preview;
}

// The graphic listing's phones: an area code is stored right-aligned (" 41"), and printed without
// its blank, where the line would break.
TEST(ClientReportTexts, PhonesPrintTheAreaCodeWithoutItsAlignmentBlank)
{
    TOrvMemoryData table;
    for (const char *name : {"TEL_DDD", "TEL", "CEL_DDD", "CEL", "FAX_DDD", "FAX"})
        table.FieldDefs().Add(QLatin1String(name), ftString, 12);
    table.Open();
    table.Append();
    table.FieldByName("TEL_DDD")->SetAsString(QStringLiteral(" 41"));
    table.FieldByName("TEL")->SetAsString(QStringLiteral("3333-4444"));
    // A leading zero is not a blank: "011" keeps its three digits, while " 41" above shrinks to
    // "41".
    table.FieldByName("CEL_DDD")->SetAsString(QStringLiteral("011"));
    table.FieldByName("CEL")->SetAsString(QStringLiteral("98888-7777"));
    table.Post();
    // The fax fields are never filled, so the second line keeps its label and empty parentheses,
    // "TEL2:()".
    EXPECT_EQ(ClientTelefoneText(&table).toStdString(), "TEL1:(41)3333-4444      CEL:(011)98888-7777\nTEL2:()");
}

} // namespace
} // namespace tarvix::test
