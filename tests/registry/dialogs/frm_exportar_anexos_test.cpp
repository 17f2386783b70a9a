// The attachment export dialog: a cancelled folder browser or an unknown client is reported in
// the consistency window and exports nothing; a known client and an existing folder export.
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_modal.h"
#include "forms/validation/errors_form.h"
#include "registry/dialogs/frm_exportar_anexos.h"
#include "tests/forms/core/modal_script.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

// Runs the attachment export dialog with one known client in the database and a scripted folder
// browser. ExportFolderChooser gives access to the chooser in use, so the fixture keeps the
// previous one and the test assigns its own. That chooser reads a local string by reference, so
// each case changes the browser's answer by changing the string. btnOKClick then either lists its
// errors in a window, leaving the dialog open, or ends it with mrOk.
class ExportarAnexosTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        previous_ = ExportFolderChooser();
        Exec("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (1, '00000001', 'PADARIA', 2)");
    }
    void TearDown() override
    {
        // The test's chooser refers to a local variable of the test body, so it must not stay
        // installed once the test is over.
        ExportFolderChooser() = previous_;
        RegistryModulesTest::TearDown();
    }
    TFolderChooser previous_;
};

TEST_F(ExportarAnexosTest, MissingFolderOrClientIsReportedAndNothingIsExported)
{
    ScriptedModals modals;
    TFormPtr<TfrmExportarAnexos> dialog(CreateForm<TfrmExportarAnexos>(nullptr));
    dialog->Show();
    QString folder; // the browser cancelled
    ExportFolderChooser() = [&folder](QWidget *, const QString &title) {
        EXPECT_EQ(title, QStringLiteral("Selecione a pasta de exportação dos anexos"));
        return folder;
    };
    struct Case {
        const char *code;
        bool folderExists;
        QStringList lines;
    } cases[] = {
        {"00000001", false, {QStringLiteral("[Erro] - Pasta não existente.")}},
        {"00000009", true, {QStringLiteral("[Erro] - Selecione um cliente.")}},
        {"", false, {QStringLiteral("[Erro] - Pasta não existente."), QStringLiteral("[Erro] - Selecione um cliente.")}},
    };
    // The lines are compared in order: with both inputs wrong, the folder error comes before the
    // client error.
    for (const Case &c : cases) {
        folder = c.folderExists ? dir_.Path() : QString();
        dialog->edtApelido->setText(QLatin1String(c.code));
        modals.Expect<TClsErrorsForm>([&c](TClsErrorsForm *w) {
            EXPECT_EQ(w->Lines(), c.lines) << c.code;
            w->bbtNo->click();
        });
        dialog->btnOKClick();
        EXPECT_EQ(dialog->ModalResult(), 0) << c.code; // stays open
    }
    // This matters most for the second case, where dir_ was a valid folder and only client
    // 00000009 was unknown.
    EXPECT_FALSE(QDir(dir_.File(QStringLiteral("Exportar"))).exists());

    folder = dir_.Path();
    dialog->edtApelido->setText(QStringLiteral("00000001"));
    dialog->btnOKClick();
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    modals.VerifyAllShown();
}

} // namespace
} // namespace tarvix::test
