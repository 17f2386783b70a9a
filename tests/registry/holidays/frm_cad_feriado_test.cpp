// The holiday window: the national holidays of a year, the rules of a holiday's type, and the
// year change that moves the working date of the whole program.
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "framework/util/feriados_nacionais.h"
#include "registry/holidays/frm_cad_feriado.h"
#include "startup/mainwindow/main_menu.h"
#include "support/message_script.h"
#include "tests/forms/core/modal_script.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

TEST(FeriadosFixos, MovableDatesOf2024SortedAmongTheFixedOnes)
{
    const QList<TFeriadoFixo> list = FeriadosFixos(2024);
    ASSERT_EQ(list.size(), 13);
    QStringList shown;
    for (const TFeriadoFixo &f : list)
        shown << f.Data.toString(QStringLiteral("dd/MM")) + QLatin1Char(' ') + f.Desc;
    EXPECT_EQ(shown, (QStringList{
                         QStringLiteral("01/01 Paz"), QStringLiteral("12/02 Carnaval (segunda)"),
                         QStringLiteral("13/02 Carnaval (terça)"), QStringLiteral("29/03 Sexta-feira Santa"),
                         QStringLiteral("21/04 Tiradentes"), QStringLiteral("01/05 Trabalho"),
                         QStringLiteral("30/05 Corpus Christi"), QStringLiteral("07/09 Independência"),
                         QStringLiteral("12/10 Nossa Senhora Aparecida"), QStringLiteral("02/11 Finados"),
                         QStringLiteral("15/11 Proclamação da República"),
                         QStringLiteral("20/11 Consciência Negra"), QStringLiteral("25/12 Natal")}));
    EXPECT_EQ(FeriadosFixos(2025).at(3).Data, QDate(2025, 4, 18)); // Good Friday 2025 (Easter on 20 April)
    // 20 November is national from 2024 on
    EXPECT_EQ(FeriadosFixos(2023).size(), 12);
    EXPECT_FALSE(FeriadoNacionalFixo(QDate(2023, 11, 20)));
    EXPECT_TRUE(FeriadoNacionalFixo(QDate(2024, 11, 20)));
}

class FeriadoTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        module_->CmSQLGlobals()->DataAtual().SetData(QDate(2024, 6, 15));
        Exec({"delete from FERIADO",
              "insert into FERIADO (ID, DATA, DESCRICAO, TIPO, UF) values (1, '2024-07-09', 'REVOLUCAO', 1, 'SP')",
              "insert into FERIADO (ID, DATA, DESCRICAO, TIPO, CIDADE) values (2, '2025-01-25', 'ANIVERSARIO', 2, "
              "'SAO PAULO')",
              "set generator GEN_FERIADO_ID to 10"});
    }
};

TEST_F(FeriadoTest, TypeRulesAndTheYearChange)
{
    ScriptedModals modals;
    TFormPtr<TfrmCadFeriado> form(CreateForm<TfrmCadFeriado>(nullptr));
    form->Show();
    form->WaitForLoader();
    TDataSet *ds = tarvix_->FERIADO;
    EXPECT_EQ(ds->RecordCount(), 1); // only 2024
    EXPECT_EQ(form->FIXO->RecordCount(), 13); // 20 November among them
    EXPECT_FALSE(form->edtUF->isHidden()); // a state holiday shows its state
    EXPECT_TRUE(form->edtCidade->isHidden());

    // A state holiday without a state is refused; a national one needs neither.
    form->bbtNew->click();
    ds->FieldByName("DATA")->SetAsDate(QDate(2024, 11, 20));
    ds->FieldByName("DESCRICAO")->SetAsString(QStringLiteral("Consciência Negra"));
    ds->FieldByName("TIPO")->SetAsInteger(1);
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        EXPECT_EQ(w->Lines(), QStringList{QStringLiteral("[Erro] - < FERIADO > - Falta informar o estado do feriado!")});
        w->bbtNo->click();
    });
    form->bbtOk->click();
    EXPECT_EQ(ds->State(), dsInsert);
    ds->FieldByName("TIPO")->SetAsInteger(3);
    form->bbtOk->click();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Scalar("select count(*) from FERIADO where DESCRICAO = 'Consciência Negra' and TIPO = 3").toInt(), 1);

    // The next year lists that year's rows and moves the working date of the program.
    form->CmButton2->click();
    EXPECT_EQ(module_->CmSQLGlobals()->DataAtual().Ano(), 2025);
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->FieldByName("DESCRICAO")->AsString(), QStringLiteral("ANIVERSARIO"));
    EXPECT_EQ(ds->FieldByName("calcTipo")->AsString(), QStringLiteral("Municipal: SAO PAULO"));
    form->FIXO->First();
    EXPECT_EQ(form->FIXO->FieldByName("Data")->AsDate(), QDate(2025, 1, 1));
    modals.VerifyAllShown();
}

// A date typed wrong is refused when the field is left, the typing kept to be mended; Esc then
// shows the stored date again, and the holiday saved is the one stored.
TEST_F(FeriadoTest, EscAfterARefusedDateShowsTheStoredDate)
{
    TFormPtr<TfrmCadFeriado> form(CreateForm<TfrmCadFeriado>(nullptr));
    form->Show();
    form->WaitForLoader();
    QApplication::setActiveWindow(form.get());
    TDataSet *ds = tarvix_->FERIADO;
    ASSERT_EQ(ds->FieldByName("DATA")->AsDate(), QDate(2024, 7, 9));
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(ds->State(), dsEdit);
    form->edtData->setFocus();
    QTest::keyClick(form->edtData, Qt::Key_Home);
    QTest::keyClicks(form->edtData, QStringLiteral("3102"));
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("não é uma data válida"), BoxResult::Ok);
        QTest::keyClick(form->edtData, Qt::Key_Tab);
        QCoreApplication::processEvents();
        boxes.VerifyAllShown();
    }
    ASSERT_TRUE(form->edtData->hasFocus());
    EXPECT_EQ(form->edtData->text(), QStringLiteral("31/02"));
    {
        ScriptedMessages none; // the first Esc puts the field back and asks nothing
        QTest::keyClick(form->edtData, Qt::Key_Escape);
    }
    EXPECT_EQ(form->edtData->text(), QStringLiteral("09/07"));
    EXPECT_EQ(ds->FieldByName("DATA")->AsDate(), QDate(2024, 7, 9));
    EXPECT_EQ(ds->State(), dsEdit);
    QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Scalar("select DATA from FERIADO where ID = 1").toDate(), QDate(2024, 7, 9));
}

// The main window closed (its close box) while the holiday window, opened from the menu, holds a
// holiday being typed: the question comes once, "Não" cancels the main window's close and both
// windows stay open and usable with the typing kept; "Sim" then ends both, nothing written.
TEST_F(FeriadoTest, MainWindowCloseWithAHolidayBeingTypedAsksOnceAndNoKeepsEverythingOpen)
{
    RegisterFeatureWindow(QStringLiteral("TfrmCadFeriado"), FormClassOf<TfrmCadFeriado>());
    TFormPtr<TfrmMainMenu> main(CreateForm<TfrmMainMenu>(nullptr));
    main->Show();
    main->Item(QStringLiteral("Cadastros/Feriado..."))->trigger();
    QPointer<TfrmCadFeriado> form = qobject_cast<TfrmCadFeriado *>(main->FeatureWindow(QStringLiteral("TfrmCadFeriado")));
    ASSERT_TRUE(form && form->isVisible());
    form->WaitForLoader();
    QTest::mouseClick(form->bbtNew, Qt::LeftButton);
    ASSERT_EQ(tarvix_->FERIADO->State(), dsInsert);
    QTest::keyClicks(form->edtDescricao, QStringLiteral("CARNAVAL"));
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente abandonar as alterações?"), BoxResult::No);
        main->close();
        EXPECT_EQ(boxes.Shown().size(), 1) << "asked once";
    }
    EXPECT_TRUE(main->isVisible());
    ASSERT_TRUE(form && form->isVisible());
    EXPECT_EQ(tarvix_->FERIADO->State(), dsInsert);
    EXPECT_TRUE(form->isEnabled() && main->isEnabled());
    QTest::keyClicks(form->edtDescricao, QStringLiteral(" 2"));
    EXPECT_EQ(form->edtDescricao->text(), QStringLiteral("CARNAVAL 2"));
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente abandonar as alterações?"), BoxResult::Yes);
        main->close();
        EXPECT_EQ(boxes.Shown().size(), 1);
    }
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(!form || !form->isVisible());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from FERIADO where DESCRICAO starting with 'CARNAVAL'")).toInt(), 0);
}

} // namespace
} // namespace tarvix::test
