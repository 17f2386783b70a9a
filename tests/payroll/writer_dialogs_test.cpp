// The export dialogs through their shown-hooks: what they offer, what they keep for the next
// export and which changes they log.

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/base/hint_forms.h"
#include "forms/core/form.h"
#include "payroll/writers/dlg_parametros_cuca_fresca.h"
#include "payroll/writers/dlg_parametros_empresa.h"
#include "payroll/writers/dlg_parametros_horas.h"
#include "payroll_fixture.h"
#include "support/message_script.h"
#include "support/typing.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix::test {
namespace {

// Drives the export dialogs as a user would and checks what they show, return and store as
// parameters of module 8. Show lets a test prepare a dialog, runs the answer inside the modal
// loop, presses the button and hands back the closed dialog. Most checks work in pairs: one dialog
// stores an answer and a new one must read it back, so the order of the Show calls within a test
// matters. Message boxes raised on the way are answered by scripts set up just before the click
// that causes them.
class WriterDialogsTest : public PayrollTest {
protected:
    // Shows a dialog of T modally; `answer` runs in it once shown and the dialog then closes
    // by its button. Returns the dialog, closed, for reading.
    template <class T>
    TFormPtr<T> Show(const std::function<void(T *)> &prepare, const std::function<void(T *)> &answer)
    {
        TFormPtr<T> dialog(CreateForm<T>(nullptr));
        // Preparation comes before showing, because the client code or month set here decides
        // which stored value the dialog offers.
        if (prepare)
            prepare(dialog.get());
        ScriptedModals modals;
        // The script must be in place before ShowModal, which does not return until the dialog
        // closes.
        modals.Expect<T>([answer](T *d) {
            if (answer)
                answer(d);
            // An answer that has already pressed the button and been refused relies on this second
            // press to finish the dialog.
            d->btnOK->click();
        });
        dialog->ShowModal();
        return dialog;
    }
    // Reads with an empty user; a parameter never stored compares equal to an empty string.
    QString Param(const QString &name) { return module_->GetParamFor(name, QString(), "8"); }
};

TEST_F(WriterDialogsTest, HoursDialogsKeepAndLogTheChoice)
{
    // The pointer that make returns is null and is never followed: only its type is used, to
    // choose the dialog class for this run.
    const auto run = [this](const char *parameter, auto make) {
        SCOPED_TRACE(parameter);
        using T = std::remove_pointer_t<decltype(make())>;
        const QString log = QStringLiteral("Parametro: \"%1\" alterado de \"%2\" para \"%3\".");
        // Starts at -1 so that a hook that never ran cannot pass for item 0.
        int shownItem = -1;
        auto first = Show<T>(nullptr, [&](T *d) { shownItem = d->rgbExportar->ItemIndex(); });
        EXPECT_EQ(shownItem, 0) << "never stored: centesimal";
        EXPECT_TRUE(first->Centesimal());
        // Accepting the default stores it, so the parameter goes from nothing to "0" and that
        // counts as a change.
        EXPECT_EQ(Param(parameter), "0");
        // Accepted again unchanged, which must add no log row. The next dialog switches to item 1,
        // and the last one accepts that as it stands.
        Show<T>(nullptr, nullptr);
        Show<T>(nullptr, [](T *d) { d->rgbExportar->SetItemIndex(1); });
        auto last = Show<T>(nullptr, [&](T *d) { shownItem = d->rgbExportar->ItemIndex(); });
        EXPECT_EQ(shownItem, 1);
        EXPECT_FALSE(last->Centesimal());
        EXPECT_EQ(Param(parameter), "1");
        QStringList logged;
        // The three dialogs log under the same form name, so the rows are narrowed to this
        // parameter.
        for (const QString &text : LogTexts("frmExportarApontamento"))
            if (text.contains(QLatin1String(parameter)))
                logged << text;
        // Four dialogs were accepted but only two changed the value: "" to "0", then "0" to "1".
        EXPECT_EQ(logged, (QStringList{log.arg(parameter, "", "0"), log.arg(parameter, "0", "1")}))
            << "a change is logged once; an unchanged answer is not";
    };
    run("EXP_AP_CONTMATIC", [] { return static_cast<TfrmParametrosContmatic *>(nullptr); });
    run("EXP_AP_SAGE", [] { return static_cast<TfrmParametrosSage *>(nullptr); });
    run("EXP_AP_DOMINIO", [] { return static_cast<TfrmParametrosDominio *>(nullptr); });

    // This dialog also keeps a description, stored and logged apart from the choice of hours.
    Show<TfrmParametrosDominio>(nullptr, [](TfrmParametrosDominio *d) {
        EXPECT_EQ(d->edDescricaoAtividadeRPA->maxLength(), 100);
        d->edDescricaoAtividadeRPA->setText("PEDREIRO");
    });
    EXPECT_EQ(Param("DES_ATI_RPA_DOMINIO"), "PEDREIRO");
    Show<TfrmParametrosDominio>(nullptr, [](TfrmParametrosDominio *d) {
        EXPECT_EQ(d->edDescricaoAtividadeRPA->text(), "PEDREIRO");
    });
    EXPECT_TRUE(LogTexts("frmExportarApontamento").contains(
        "Parametro: \"DES_ATI_RPA_DOMINIO\" alterado de \"\" para \"PEDREIRO\"."));
}

TEST_F(WriterDialogsTest, CompanyCodesPerClient)
{
    // Takes the base class, so the one helper prepares both company code dialogs used below.
    const auto setClient = [](const QString &code) {
        return [code](TfrmParametrosEmpresa *d) {
            d->SetCodigoEmpresa(code);
            d->SetRazaoSocial("PADARIA BOA VISTA");
        };
    };
    // A code typed with blanks is kept and used with them; a blank one falls back to the client.
    auto advanced = Show<TfrmParametrosSHSoft>(setClient("00000012"), [](TfrmParametrosSHSoft *d) {
        EXPECT_FALSE(d->edtCodigoEmpresa->isEnabled());
        EXPECT_EQ(d->edtRazaoSocial->text(), "PADARIA BOA VISTA");
        d->edtCodigoExportacao->setText(" 12 ");
    });
    EXPECT_EQ(advanced->GetCodigoExportacao(), " 12 ");
    // The parameter name is the dialog's prefix followed by the client code, which keeps the
    // clients apart.
    EXPECT_EQ(Param("ADSH_SIST_00000012"), " 12 ");
    Show<TfrmParametrosSHSoft>(setClient("00000012"), [](TfrmParametrosSHSoft *d) {
        EXPECT_EQ(d->edtCodigoExportacao->text(), " 12 ");
        d->edtCodigoExportacao->setText("   ");
    });
    // The blanks were stored as typed and are shown again; only GetCodigoExportacao replaces them,
    // with the client code 00000012.
    auto blank = Show<TfrmParametrosSHSoft>(setClient("00000012"), nullptr);
    EXPECT_EQ(blank->edtCodigoExportacao->text(), "   ");
    EXPECT_EQ(blank->GetCodigoExportacao(), "00000012");

    Show<TfrmParametrosDatamace>(setClient("00000013"), [](TfrmParametrosDatamace *d) {
        EXPECT_EQ(d->edtCodigoExportacao->maxLength(), 14);
        d->edtCodigoExportacao->setText("77");
    });
    EXPECT_EQ(Param("DMACE_SIST_00000013"), "77");
    // The other dialog's prefix for the same client stays empty: a code stored for one export does
    // not reach another.
    EXPECT_EQ(Param("ADSH_SIST_00000013"), "");

    // A name too long to be stored: nothing is kept, the user is told so in Portuguese and goes
    // on with the export ("Sim") without the answer kept.
    {
        ScriptedMessages boxes;
        boxes.Expect(QString::fromUtf8("Não foi possível gravar \"Código Exportação\". O valor anterior foi mantido."),
                     BoxResult::Yes);
        // DMACE_SIST_ plus these ten digits makes a name of 21 characters, against 19 for the
        // client codes of eight digits that are stored above.
        Show<TfrmParametrosDatamace>(setClient("0123456789"), [](TfrmParametrosDatamace *d) {
            d->edtCodigoExportacao->setText("88");
        });
    }
    auto again = Show<TfrmParametrosDatamace>(setClient("0123456789"), nullptr);
    // Nothing was kept, so the field opens empty and the getter falls back to the client code.
    EXPECT_EQ(again->edtCodigoExportacao->text(), "");
    EXPECT_EQ(again->GetCodigoExportacao(), "0123456789");
    EXPECT_TRUE(LogTexts("frmExportarApontamento").isEmpty()) << "company codes are stored without a log";
}

TEST_F(WriterDialogsTest, SeniorCalculationCodePerMonthForAllClients)
{
    // Sets both keys the dialog works with: the client code for the export code and the month for
    // the calculation code.
    const auto forClient = [](const QString &code, const QDate &month) {
        return [code, month](TfrmParametrosSenior *d) {
            d->SetCodigoEmpresa(code);
            d->SetRazaoSocial("X");
            d->SetCompetencia(month);
        };
    };
    auto first = Show<TfrmParametrosSenior>(forClient("00000012", QDate(2024, 3, 20)), [](TfrmParametrosSenior *d) {
        // The day is dropped: 20 March shows as 03/2024, and the same text ends the parameter name
        // checked below.
        EXPECT_EQ(d->edtCompetencia->text(), "03/2024");
        EXPECT_FALSE(d->edtCompetencia->isEnabled());
        d->edtCodigoExportacao->setText("S12");
        d->edtCodigoCalculoExportacao->setText("CALC3");
    });
    EXPECT_EQ(first->GetCodigoExportacao(), "S12");
    EXPECT_EQ(first->GetCodigoCalculo(), "CALC3");
    EXPECT_EQ(Param("SR_SIST_00000012"), "S12");
    EXPECT_EQ(Param("SR_SIST_DT_03/2024"), "CALC3");

    // Another client on another day of March: the export code is empty, but the calculation code
    // stored for client 12 is offered.
    Show<TfrmParametrosSenior>(forClient("00000013", QDate(2024, 3, 1)), [](TfrmParametrosSenior *d) {
        EXPECT_EQ(d->edtCodigoExportacao->text(), "");
        EXPECT_EQ(d->edtCodigoCalculoExportacao->text(), "CALC3") << "the month's code, whatever the client";
    });
    // The reverse case: client 12 in April keeps S12 and has no calculation code yet.
    Show<TfrmParametrosSenior>(forClient("00000012", QDate(2024, 4, 1)), [](TfrmParametrosSenior *d) {
        EXPECT_EQ(d->edtCodigoExportacao->text(), "S12");
        EXPECT_EQ(d->edtCodigoCalculoExportacao->text(), "");
    });
}

TEST_F(WriterDialogsTest, CucaFrescaFolderMustExist)
{
    // Only a path so far; the folder is created after the first press, so that the dialog meets
    // both cases.
    const QString folder = dir_.Path() + "/importa";
    auto dialog = Show<TfrmExportacaoApontamentoCucaFresca>(nullptr, [&](TfrmExportacaoApontamentoCucaFresca *d) {
        EXPECT_EQ(d->edtPastaCuca->text(), "");
        d->edtPastaCuca->setText(folder);
        {
            ScriptedMessages boxes;
            boxes.Expect(QString::fromUtf8("Pasta informada não existe, informe a pasta de importação do Cuca Fresca e\n"
                                           "clique no botão continuar."),
                         1);
            // This press must be refused. The press that Show makes after the hook returns is the
            // one that stores the folder and closes.
            d->btnOK->click();
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].Caption, QString::fromUtf8("Atenção!"));
            EXPECT_EQ(boxes.Shown()[0].Icon, BoxIcon::Error);
        }
        EXPECT_TRUE(d->isVisible());
        // Created while the dialog is still open, so the same typed path is now accepted.
        QDir().mkpath(folder);
    });
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Param("CUCAFRESCA_FOLD"), folder);
    Show<TfrmExportacaoApontamentoCucaFresca>(nullptr, [&](TfrmExportacaoApontamentoCucaFresca *d) {
        EXPECT_EQ(d->edtPastaCuca->text(), folder);
    });
}

// The folder dialog opens in its one field, and Enter there continues, as "Continuar" does.
TEST_F(WriterDialogsTest, CucaFrescaOpensInItsFieldAndEnterContinues)
{
    const QString folder = dir_.Path() + "/importa";
    // The folder must exist here, or Enter would meet the missing folder message instead of
    // closing the dialog.
    QDir().mkpath(folder);
    // Built without Show, whose own press of the button would hide whether Enter had continued.
    TFormPtr<TfrmExportacaoApontamentoCucaFresca> dialog(CreateForm<TfrmExportacaoApontamentoCucaFresca>(nullptr));
    ScriptedModals modals;
    QWidget *focused = nullptr;
    bool continued = false;
    modals.Expect<TfrmExportacaoApontamentoCucaFresca>([&](TfrmExportacaoApontamentoCucaFresca *d) {
        // Lets pending events, focus changes among them, be handled before the focused widget is
        // read.
        QCoreApplication::processEvents();
        focused = QApplication::focusWidget();
        TypeText(d->edtPastaCuca, folder);
        // The key goes to whatever widget holds the focus, as a real key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Closing a modal dialog ends its loop once the hook returns.
        continued = d->ModalResult() != 0;
        // If Enter did not continue, the dialog is closed here; otherwise ShowModal would not
        // return and the test would hang instead of failing.
        if (!continued)
            d->Close();
    });
    dialog->ShowModal();
    EXPECT_EQ(focused, dialog->edtPastaCuca) << (focused ? focused->objectName().toStdString() : "none");
    EXPECT_TRUE(continued);
    // Enter must also store the folder, not merely close the dialog.
    EXPECT_EQ(Param("CUCAFRESCA_FOLD"), folder);
}

// The database refuses the answer (a trigger of the office): "Continuar" shows the refusal in
// Portuguese and asks; "Não" keeps the dialog open with what was typed, the export waiting; once
// the database takes it, "Continuar" stores it and closes. Each kind of dialog: a folder, a
// company code, the hours' form.
TEST_F(WriterDialogsTest, ARefusedAnswerKeepsTheDialogOpen)
{
    // The trigger refuses a parameter while its name has a row in RECUSA_PARAMETRO, so a test
    // turns the refusal on with an insert and off with a delete. The names must fit the column's
    // 20 characters; the longest used here, DMACE_SIST_00000012, has 19.
    Exec(QStringList{"create table RECUSA_PARAMETRO (NOME varchar(20))",
                     "create exception E_PARAMETRO_RECUSADO 'parâmetro bloqueado pelo escritório'",
                     "create trigger TG_RECUSA_PARAMETRO for PARAMETROS before insert or update as begin "
                     "if (exists(select 1 from RECUSA_PARAMETRO where NOME = new.PARAMETRO)) then "
                     "exception E_PARAMETRO_RECUSADO; end"});
    const QString folder = dir_.Path() + "/importação";
    QDir().mkpath(folder);
    // A null stored stands for the folder, whose path is known only at run time.
    struct Case {
        const char *parameter, *label, *stored;
        std::function<void()> run; // shows the dialog; `answer` runs in it
    };
    // Declared before the cases because their lambdas hold it by reference. It gets its body in
    // the loop, once the case is known, and must have it before run is called.
    std::function<void(TForm *)> refuseThenTake;
    const Case cases[] = {
        {"CUCAFRESCA_FOLD", "Pasta de importação", nullptr,
         [&] {
             Show<TfrmExportacaoApontamentoCucaFresca>(nullptr, [&](TfrmExportacaoApontamentoCucaFresca *d) {
                 QTest::mouseClick(d->edtPastaCuca, Qt::LeftButton);
                 d->edtPastaCuca->selectAll();
                 TypeText(d->edtPastaCuca, folder);
                 refuseThenTake(d);
             });
         }},
        {"DMACE_SIST_00000012", "Código Exportação", "0012",
         [&] {
             Show<TfrmParametrosDatamace>(
                 [](TfrmParametrosDatamace *d) {
                     d->SetCodigoEmpresa("00000012");
                     d->SetRazaoSocial("PADARIA AÇÚCAR & CIA");
                 },
                 [&](TfrmParametrosDatamace *d) {
                     // The leading zeros of "0012" must survive: the code is kept as text.
                     QTest::mouseClick(d->edtCodigoExportacao, Qt::LeftButton);
                     TypeText(d->edtCodigoExportacao, "0012");
                     refuseThenTake(d);
                 });
         }},
        {"EXP_AP_SAGE", "Como você deseja exportar os eventos de horas?", "1",
         [&] {
             // Item 1 is chosen because accepting it stores "1", which differs from the default.
             Show<TfrmParametrosSage>(nullptr, [&](TfrmParametrosSage *d) {
                 d->rgbExportar->SetItemIndex(1);
                 refuseThenTake(d);
             });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parameter);
        const QString stored = c.stored ? QString::fromUtf8(c.stored) : folder;
        // The refusal is switched on before the dialog opens, for this case's parameter alone.
        Exec(QStringLiteral("insert into RECUSA_PARAMETRO values ('%1')").arg(QLatin1String(c.parameter)));
        refuseThenTake = [&](TForm *d) {
            {
                ScriptedMessages boxes;
                // Only the opening of the message is given here; the database's own reason is
                // checked separately below. Answering No is what keeps the dialog open.
                boxes.Expect(QStringLiteral("Não foi possível gravar \"%1\".").arg(QString::fromUtf8(c.label)),
                             BoxResult::No);
                // The hook receives a plain TForm, and the button is reached through the dialog
                // base that the three classes share.
                static_cast<TClsCustomDialog *>(d)->btnOK->click();
                ASSERT_EQ(boxes.Shown().size(), 1);
                EXPECT_TRUE(boxes.Shown()[0].Text.contains(QStringLiteral("parâmetro bloqueado pelo escritório")))
                    << boxes.Shown()[0].Text.toStdString();
            }
            EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
            // The refused write left nothing behind: the parameter had no value before and has
            // none now.
            EXPECT_EQ(Param(QLatin1String(c.parameter)), QString());
            // Lifts the refusal before the hook returns, since Show then presses the button again
            // and that press has to go through.
            Exec("delete from RECUSA_PARAMETRO");
        };
        c.run(); // "Continuar" again, taken
        // The second press stored what was typed before the refusal, without typing it again.
        EXPECT_EQ(Param(QLatin1String(c.parameter)), stored);
    }
}

} // namespace
} // namespace tarvix::test
