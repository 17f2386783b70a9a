// An office configured for Contmatic runs both imports from their dialogs against fixture files.

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "contmatic_fixture.h"
#include "controls/simple/cm_radio_group.h"
#include "controls/simple/orv_date_edit.h"
#include "forms/core/form.h"
#include "importers/contmatic/dm_importacao.h"
#include "importers/core/btrieve/btrieve_fixture_engine.h"
#include "importers/windows/frm_importar_cliente.h"
#include "importers/windows/frm_importar_movimento.h"
#include "support/message_script.h"
#include "taxes/calendar/due_dates.h"
#include "tests/registry/support/registry_modules_fixture.h"

#include <QLineEdit>

namespace tarvix {
namespace {

using test::Fields;

// Sets up a small office with one client, DEMO, whose register row and 2024 movement lie in
// fixture files, so both windows can run against the same folder tree.
class ContmaticDialogs : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        test::RegistryModulesTest::SetUp();
        InstallBtrieveRequester(&engine_);
        // An empty holiday list keeps due dates independent of any holiday table; TearDown
        // releases it.
        DefineFeriados({});
        // The registration lasts beyond this fixture, so TearDown removes it under the same class
        // name, "TdmImportacao".
        RegisterContmaticImporter();
        const QString base = dir_.Path() + QStringLiteral("/Phoenix");
        Store(QStringLiteral("DIR_SISTEMA"), QStringLiteral("1"));
        Store(QStringLiteral("DIR_EXEC"), base);
        test::WriteContmatic(base + QStringLiteral("/geral"), QStringLiteral("CADGW"),
                             {Fields({{"cadastroID", 1}, {"Apelido", "DEMO"}, {"RazaoSocial", "Demo Ltda"},
                                      {"Cgc", "11222333000181"}})});
        // The file is written without rows: it can be opened, but adds no e-mail or page to DEMO.
        test::WriteContmatic(base + QStringLiteral("/geral"), QStringLiteral("CADGWSLD"), {});
        // The year in the path must match the reference date typed into the second window, because
        // movement files are kept per company and year.
        test::WriteContmatic(base + QStringLiteral("/empresas/DEMO/2024"), QStringLiteral("FISCSLD"),
                             {test::FiscsldRow("GIA0065102####", {{"I1", 5102}, {"Vl1", 10000.0}})});
    }
    void TearDown() override
    {
        UnregisterImportador(QStringLiteral("TdmImportacao"));
        InstallBtrieveRequester(nullptr);
        LiberaFeriados();
        test::RegistryModulesTest::TearDown();
    }
    btrieve::FixtureEngine engine_;
};

TEST_F(ContmaticDialogs, ClientsThenTheMonthFromTheImportWindows)
{
    // Serves both windows, so it is declared outside the inner block and checked once at the end.
    test::ScriptedMessages boxes;
    {
        TFormPtr<TfrmImportarCliente> form(CreateForm<TfrmImportarCliente>(nullptr));
        form->show();
        // The expected box has to be queued before the click, since it opens inside the click
        // handler.
        boxes.Expect(QStringLiteral("Processo terminado."), BoxResult::Ok);
        form->btnOKClick();
    }
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from CLIENTE where CODIGO = 'DEMO'")).toString(), QStringLiteral("DEMO LTDA"));
    // released for the portal in the client configuration, which the import leaves alone
    Exec({QStringLiteral("update CLIENTE set IMPORTAR_DADOS = '1' where CODIGO = 'DEMO'"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) select ID, 4 from CLIENTE where CODIGO = 'DEMO'"),
          QStringLiteral("update IMPOSTO set MES6 = '1' where ID = 4")});

    // This window depends on the first one: the client row it works on was created there, and the
    // updates above then release it and link it to tax 4.
    TFormPtr<TfrmImportarMovimento> form(CreateForm<TfrmImportarMovimento>(nullptr));
    form->show();
    form->edtApelido->setText(QStringLiteral("DEMO"));
    // Only month and year count for the result: 10 June 2024 shows up in the log as ANO[2024]
    // MES[6].
    form->edtDataRef->SetDate(QDate(2024, 6, 10));
    form->rgOpcao->SetItemIndex(1);
    // The handler is called directly after the index is set, so the form reacts as it would to a
    // user choosing the option.
    form->rgOpcaoClick();
    boxes.Expect(QStringLiteral("Processo terminado."), BoxResult::Ok);
    form->btnOKClick();
    // The whole log is compared, so an additional tax line or a warning would fail the test too.
    // PIS is the one tax linked to DEMO.
    EXPECT_EQ(form->memLog->toPlainText().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("ANO[2024] MES[6]"), QStringLiteral("Importando empresa DEMO..."),
                           QStringLiteral("        PIS=>[OK]")}));
    // 10,000.00 of sales at 0.65%
    EXPECT_EQ(Scalar(QStringLiteral("select VALOR from IMPOSTO_DISPONIVEL where IMPOSTOID = 4 and MESREFERENCIA = 6 "
                                    "and ANOREFERENCIA = 2024")).toDouble(),
              65.0);
    // Fails if one of the two announced boxes never opened, which would mean that an import ended
    // without its closing message.
    boxes.VerifyAllShown();
}

} // namespace
} // namespace tarvix
