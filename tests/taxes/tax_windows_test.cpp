// The tax windows through the form framework on an office database with the registry's shared
// modules: the catalogue, the due-date groups and their monthly dates, the client taxes, the
// authorisation groups, and the three tax reports as PDF.
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QScreen>
#include "controls/labels/cm_panel.h"
#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <functional>
#include <QProcess>
#include <gtest/gtest.h>
#include "forms/data/tavin_db_form.h"

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/lookup/tavin_list.h"
#include <QListWidget>
#include <QRegularExpression>
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "support/grid_titles.h"
#include "support/report_width.h"
#include "platform/report/quickrep.h"
#include "taxes/common/client_picker.h"
#include "forms/locate/locate_form.h"
#include "forms/search/find_form.h"
#include "forms/locate/lookup_picker.h"
#include "taxes/imported/frm_autorizar_impostos_importados.h"
#include "taxes/manual/frm_lancar_impostos.h"
#include <QTest>
#include <QToolButton>
#include "controls/edits/tavin_date.h"
#include "controls/simple/orv_date_edit.h"
#include "framework/data/data_atual.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_list_view.h"
#include "platform/data/memorydata.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "platform/data/fields.h"
#include "registry/core/upload_queue.h"
#include "taxes/authgroups/frm_cad_grupo_autorizacao.h"
#include "taxes/catalogue/frm_cad_impostos.h"
#include "taxes/clienttaxes/frm_cad_imposto_cliente.h"
#include "taxes/clienttaxes/importability.h"
#include "taxes/search/frm_pesquisa_protocolo.h"
#include "taxes/imported/imported_taxes.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "taxes/groups/frm_grupos_vencimento.h"
#include "taxes/reports/rpt_imp_sem_protocolo.h"
#include "taxes/reports/rpt_impostos.h"
#include "taxes/reports/rpt_rastreador_impostos.h"
#include "tests/registry/support/registry_modules_fixture.h"
#include "support/recording_queue.h"

namespace tarvix {
namespace {

using test::RecordingQueue;


// Answers every modal window with a handler; the texts of error lists are kept.
class ModalAnswers {
public:
    // The handler works for as long as the object lives, so it must be declared before the click
    // that opens a modal window. Keeping the earlier hook lets a narrower scope set its own
    // handler and give the outer one back.
    explicit ModalAnswers(std::function<void(TForm *)> handler)
    {
        previous_ = SetModalShownHook(std::move(handler));
    }
    ~ModalAnswers() { SetModalShownHook(previous_); }

private:
    TModalShownHook previous_;
};

// The whole document as text. "-layout" keeps what stands side by side on the page on one line,
// and the closing "-" sends the text to standard output.
QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished();
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Common ground of the window tests: an office database with its modules, a supervisor at work,
// and an upload queue that only records what the windows send to it.
class TaxWindows : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        // The program's current queue is a plain pointer to a member of this fixture, so it is set
        // once the base is ready and cleared before the base and the member go away.
        SetCurrentUploadQueue(&queue_);
        // Supervisor rights are the starting point; a test of an ordinary user takes them away
        // itself.
        module_->CmSQLGlobals()->SetIsSupervisor(true);
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }
    // Opens a window as the program does and waits for its loader, so a test can read the records
    // at once. The caller holds the returned pointer, and with it the window.
    template <class T>
    TFormPtr<T> open()
    {
        TFormPtr<T> form(CreateForm<T>(nullptr));
        form->Show();
        form->WaitForLoader();
        return form;
    }
    RecordingQueue queue_;
};

// Follows one window through a refused change, a refused new tax and an accepted one; the upload
// queue must stay empty until something is really stored.
TEST_F(TaxWindows, CatalogueGuardsSystemTaxesValidatesAndQueuesTheRegister)
{
    test::ScriptedMessages boxes;
    auto form = open<TfrmCadImpostos>();
    TDataSet *ds = form->GetActiveDataSet();
    ASSERT_TRUE(ds && ds->Active());
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 4));
    // The message must be announced before the click, which shows it. Tax 4 belongs to the system,
    // so the window goes on browsing and never enters editing.
    boxes.Expect(QStringLiteral("pertencentes ao sistema"), BoxResult::Ok);
    form->bbtModify->click();
    EXPECT_EQ(form->State(), dsBrowse);

    QStringList errors;
    // Copies the lines of an error list before closing it, as the window is gone afterwards. Other
    // modal windows are simply cancelled.
    ModalAnswers answers([&errors](TForm *w) {
        if (auto *list = dynamic_cast<TClsErrorsForm *>(w))
            errors = list->Lines();
        w->SetModalResult(mrCancel);
    });
    form->bbtNew->click();
    ASSERT_EQ(form->State(), dsInsert);
    // Guide 4 is refused and the revenue code is missing, so one click on OK must report both
    // errors together, stay in the new record and queue nothing.
    ds->FieldByName(QStringLiteral("TITULO"))->SetAsString(QStringLiteral("Taxa do escritório"));
    ds->FieldByName(QStringLiteral("GRUPO"))->SetAsInteger(3);
    ds->FieldByName(QStringLiteral("GUIA"))->SetAsInteger(4);
    form->bbtOk->click();
    EXPECT_EQ(form->State(), dsInsert);
    EXPECT_TRUE(errors.contains(QStringLiteral("[Erro] - < IMPOSTO > - Guia inválida!"))) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("[Erro] - < IMPOSTO > - Falta informar o código da receita do imposto!")));
    EXPECT_TRUE(queue_.cadastros.isEmpty());

    ds->FieldByName(QStringLiteral("GUIA"))->SetAsInteger(2); // labelled "( DESATIVADO )" but accepted
    ds->FieldByName(QStringLiteral("CODIGO_RECEITA"))->SetAsString(QStringLiteral("1234"));
    form->CmLabel5->click();
    form->bbtOk->click();
    ASSERT_EQ(form->State(), dsBrowse);
    // New taxes get codes from 100 on, which leaves the numbers below to the system's own taxes;
    // the condition on ID checks this along with the title.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO where ID >= 100 and TITULO = 'Taxa do escritório' "
                                    "and MES7 = '1'")).toInt(), 1);
    // The queue is read after the window has closed: one store gives a single entry, however many
    // attempts came before it.
    form->Close();
    EXPECT_EQ(queue_.cadastros, QList<bool>{true});
    EXPECT_EQ(queue_.shown, 1);
    boxes.VerifyAllShown();
}

// The counterpart of the test above: looking at the catalogue without storing anything must not
// cause an upload.
TEST_F(TaxWindows, CatalogueClosedWithoutChangesQueuesNothing)
{
    auto form = open<TfrmCadImpostos>();
    form->Close();
    EXPECT_TRUE(queue_.cadastros.isEmpty());
}

// A new tax typed from the keyboard: the group and the guide chosen from their lists (or typed)
// reach the record, and clicking "OK" with the focus still in the list edit stores them.
TEST_F(TaxWindows, CatalogueNewTaxTakesItsListsFromTheKeyboard)
{
    // chooseGroup runs twice in each case, first in the new record's edit and again after the edit
    // was emptied, so every way of choosing has to work from an empty edit.
    struct Case {
        const char *name;
        std::function<void(QWidget *)> chooseGroup;  // the focus is in "Grupo"
        int group;
    } cases[] = {
        {"Ctrl+Enter, Down, Down, Enter",
         [](QWidget *edit) {
             QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
             QTest::keyClick(edit, Qt::Key_Down);
             QTest::keyClick(edit, Qt::Key_Down);
             QTest::keyClick(edit, Qt::Key_Return);
         },
         2},
        {"typed", [](QWidget *edit) { QTest::keyClicks(edit, QStringLiteral("3")); }, 3},
        {"typed, Enter moves on",
         [](QWidget *edit) {
             QTest::keyClicks(edit, QStringLiteral("1"));
             QTest::keyClick(edit, Qt::Key_Return);
         },
         1},
    };
    auto form = open<TfrmCadImpostos>();
    QApplication::setActiveWindow(form.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The three cases use the groups 2, 3 and 1, so a title made from the group is unique and
        // the query below finds just this case's record.
        const QString title = QStringLiteral("Taxa %1").arg(c.group);
        QTest::mouseClick(form->bbtNew, Qt::LeftButton);
        ASSERT_EQ(form->State(), dsInsert);
        form->edtTitulo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form->edtTitulo, title);
        // A real Tab key checks the tab order as well as the edit; the later fields are reached by
        // setFocus, as their order is not the subject.
        QTest::keyClick(form->edtTitulo, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), form->edtGrupo) << "Tab from the title reaches the group";
        c.chooseGroup(form->edtGrupo);
        EXPECT_EQ(form->edtGrupo->text(), QString::number(c.group));
        form->edtGuia->setFocus(Qt::TabFocusReason);
        // One Down from the empty edit stops at the first line, so the stored guide is 1.
        QTest::keyClick(form->edtGuia, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(form->edtGuia, Qt::Key_Down);
        QTest::keyClick(form->edtGuia, Qt::Key_Return);  // "1 - DARF"
        form->edtCodReceita->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form->edtCodReceita, QStringLiteral("4321"));
        // The group chosen again at the end: "OK" is clicked with the focus still in its edit.
        form->edtGrupo->setFocus(Qt::TabFocusReason);
        form->edtGrupo->selectAll();
        // Emptying the edit brings back the state the chooser expects; otherwise a typed "3" could
        // join the digit already there.
        QTest::keyClick(form->edtGrupo, Qt::Key_Backspace);
        c.chooseGroup(form->edtGrupo);
        QStringList errors;
        // Without an answer an error list would keep its modal loop running. Here it is closed and
        // its lines kept, so a refusal shows as a failed expectation with the reasons.
        ModalAnswers answers([&errors](TForm *w) {
            if (auto *list = dynamic_cast<TClsErrorsForm *>(w))
                errors = list->Lines();
            w->SetModalResult(mrCancel);
        });
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_EQ(form->State(), dsBrowse);
        // Read from the database and not from the edits, so the group chosen last, which no Tab
        // confirmed, is proved to be in the stored record.
        EXPECT_EQ(Rows(QStringLiteral("select GRUPO, GUIA, CODIGO_RECEITA from IMPOSTO where TITULO = '%1'").arg(title)),
                  (QList<QVariantList>{{c.group, 1, QStringLiteral("4321")}}));
    }
    form->Close();
}

// "Cód." is the generator's: at Novo and at Alterar it takes no key, no paste and no drop, so an
// existing tax's code (30) or one of the system's range (99) is never stored for a new tax, and
// an altered tax keeps its code.
TEST_F(TaxWindows, CatalogueCodeTakesNothingAtNewNorAtAlter)
{
    auto form = open<TfrmCadImpostos>();
    QApplication::setActiveWindow(form.get());
    // Tries each way a text could get into the edit or out of it: keys, Backspace, both paste
    // shortcuts and a drop. It checks nothing itself; the caller compares the code before and
    // after.
    const auto tryCode = [&form](const QString &text) {
        QLineEdit *code = form->edtCodigo;
        QTest::mouseClick(code, Qt::LeftButton, {}, QPoint(4, code->height() / 2));
        QTest::keyClicks(code, text);
        QTest::keyClick(code, Qt::Key_Backspace);
        // Pasting needs the text on the clipboard first, and this replaces what was there.
        QApplication::clipboard()->setText(text);
        QTest::keyClick(code, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(code, Qt::Key_Insert, Qt::ShiftModifier);
        QMimeData mime;
        mime.setText(text);
        // The drag and the drop are sent as events straight to the edit, so no real mouse movement
        // is needed. Both carry the same text, which has to outlive the two calls.
        QDragEnterEvent enter(code->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(code, &enter);
        QDropEvent drop(QPointF(code->rect().center()), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(code, &drop);
    };
    QStringList errors;
    ModalAnswers answers([&errors](TForm *w) {
        if (auto *list = dynamic_cast<TClsErrorsForm *>(w))
            errors = list->Lines();
        w->SetModalResult(mrCancel);
    });
    for (const char *typed : {"30", "99"}) {
        SCOPED_TRACE(typed);
        QTest::mouseClick(form->bbtNew, Qt::LeftButton);
        ASSERT_EQ(form->State(), dsInsert);
        // What the window shows for a new record before anything is tried; it must look the same
        // after all the attempts.
        const QString given = form->edtCodigo->displayText();
        tryCode(QString::fromLatin1(typed));
        EXPECT_EQ(form->edtCodigo->displayText(), given);
        const QString title = QStringLiteral("Taxa codigo ") + QLatin1String(typed);
        form->edtTitulo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form->edtTitulo, title);
        form->edtGrupo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form->edtGrupo, QStringLiteral("3"));
        form->edtGuia->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form->edtGuia, QStringLiteral("1"));
        form->edtCodReceita->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form->edtCodReceita, QStringLiteral("4321"));
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        ASSERT_EQ(form->State(), dsBrowse);
        const QVariant stored = Scalar(QStringLiteral("select ID from IMPOSTO where TITULO = '%1'").arg(title));
        // Neither 30 nor 99 can pass this check, so a typed code that slipped through unseen on
        // screen would still be caught in the table.
        EXPECT_GE(stored.toInt(), 100);
        EXPECT_EQ(stored.toString(), form->edtCodigo->displayText());
        // Altered: the code stays, whatever is tried in it.
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        ASSERT_EQ(form->State(), dsEdit);
        // 1015 lies above 99, in the range of new taxes, so it cannot be turned away merely for
        // being a system code; the edit itself has to refuse it.
        tryCode(QStringLiteral("1015"));
        EXPECT_EQ(form->edtCodigo->displayText(), stored.toString());
        // Saving after the attempts shows that no hidden change reached the record: the title
        // still leads to the same ID.
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        ASSERT_EQ(form->State(), dsBrowse);
        EXPECT_EQ(Scalar(QStringLiteral("select ID from IMPOSTO where TITULO = '%1'").arg(title)), stored);
        EXPECT_EQ(form->edtCodigo->displayText(), stored.toString());
    }
    // Covers both rounds at once: no tax made here ended up among the system's codes.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO where TITULO starting with 'Taxa codigo' and ID < 100"))
                  .toInt(), 0);
    form->Close();
}

// One menu action works in both directions, depending on whether the tax is active, and asks for a
// reason each time; the same handler answers both dialogs.
TEST_F(TaxWindows, ASupervisorDeactivatesAndReactivatesASystemTax)
{
    auto form = open<TfrmCadImpostos>();
    TDataSet *ds = form->GetActiveDataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 14));
    ModalAnswers answers([](TForm *w) {
        auto *dialog = dynamic_cast<TfrmMotivoImposto *>(w);
        // A failed assertion inside the handler leaves only the handler, so the test goes on after
        // it with the failure recorded.
        ASSERT_NE(dialog, nullptr);
        dialog->edtMotivo->setText(QStringLiteral("Sem uso"));
        // The date is filled in only where the dialog offers it. isVisibleTo asks whether the edit
        // is hidden within the dialog, whatever the state of the dialog itself.
        if (dialog->edtData->isVisibleTo(dialog))
            dialog->edtData->SetDate(QDate(2024, 5, 2));
        dialog->SetModalResult(mrOk);
    });
    form->menuDesativarClick();
    EXPECT_EQ(Scalar(QStringLiteral("select DESATIVACAO_DATA from IMPOSTO where ID = 14")).toDate(), QDate(2024, 5, 2));
    // The stored date, the panel and the menu's text must change together; the new text announces
    // that the next click reactivates.
    EXPECT_FALSE(form->pnlDesativado->isHidden());
    EXPECT_EQ(form->menuDesativar->text(), QStringLiteral("Reativar..."));
    form->menuDesativarClick();
    EXPECT_TRUE(Scalar(QStringLiteral("select DESATIVACAO_DATA from IMPOSTO where ID = 14")).isNull());
    // Beside the data form's own change lines, the reasons.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadImpostos")).filter(QStringLiteral("Código: 14")),
              (QStringList{QStringLiteral("Código: 14 desativado.\r\nMotivo da desativação: Sem uso"),
                           QStringLiteral("Código: 14 reativado.\r\nMotivo da reativação: Sem uso")}));

    // The right is taken away while the window stays open, so the menu has to ask for it at each
    // click and not once on opening.
    module_->CmSQLGlobals()->SetIsSupervisor(false);
    test::ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("somente um usuário supervisor"), BoxResult::Ok);
    form->menuDesativarClick();
    boxes.VerifyAllShown();
    form->Close();
}

// Two windows in a row: the register that creates the groups, then the month window, which shows
// one line for each group and stores only those with a date.
TEST_F(TaxWindows, GroupRegisterRefusesATakenCodeAndTheMonthSavesItsDates)
{
    // Written straight to the table, so that the code 10 typed in the window is already taken.
    Exec(QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                        "values (10, 'Comércio', 9, 1, 2)"));
    {
        // This block ends the answers to modal windows and closes the register before the month
        // window opens.
        QStringList errors;
        ModalAnswers answers([&errors](TForm *w) {
            if (auto *list = dynamic_cast<TClsErrorsForm *>(w))
                errors = list->Lines();
            w->SetModalResult(mrCancel);
        });
        auto form = open<TfrmCadGrupoCAE>();
        TDataSet *ds = form->GetActiveDataSet();
        form->bbtNew->click();
        ds->FieldByName(QStringLiteral("CODIGO_GRUPO_CAE"))->SetAsInteger(10);
        ds->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("Outro"));
        // 32 lies just past the allowed range of 1 to 31. Together with the taken code it must
        // give two lines, the code's first and the day's second.
        ds->FieldByName(QStringLiteral("DIA_VENCIMENTO"))->SetAsInteger(32);
        form->bbtOk->click();
        EXPECT_EQ(errors, (QStringList{QStringLiteral("[Erro] - < GRUPO CAE > - Este código de grupo já existe!"),
                                       QStringLiteral("[Erro] - < GRUPO CAE > - Dia de vencimento inválido, escolha entre "
                                                      "dia 1 e 31.!")}));
        // The refused record is still being entered, so it is enough to correct the two wrong
        // fields; the description stays as typed.
        ds->FieldByName(QStringLiteral("CODIGO_GRUPO_CAE"))->SetAsInteger(11);
        ds->FieldByName(QStringLiteral("DIA_VENCIMENTO"))->Clear(); // optional
        form->bbtOk->click();
        EXPECT_EQ(form->State(), dsBrowse);
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from GRUPO_CAE")).toInt(), 2);
        form->Close();
    }
    auto month = open<TfrmVencimentoCAE>();
    // Setting the month loads its lines: groups 10 and 11, neither with a date yet, so there is
    // nothing to save and the button is off.
    month->edtDate->SetText(QStringLiteral("03/2024"));
    ASSERT_EQ(month->Linhas().size(), 2);
    EXPECT_FALSE(month->bbtOk->isEnabled());
    // The reference month is March, yet the date lies in April: a due date is not bound to the
    // month it belongs to.
    month->Linhas()[0].Data->SetDate(QDate(2024, 4, 9));
    EXPECT_TRUE(month->bbtOk->isEnabled());
    month->bbtOk->click();
    // One row and not two: group 11 has no date, so nothing is stored for it.
    EXPECT_EQ(Rows(QStringLiteral("select CODIGO_GRUPO_CAE, VENCIMENTO from VENCIMENTO_CAE")),
              (QList<QVariantList>{{10, QDate(2024, 4, 9)}}));
    EXPECT_EQ(LogTexts(QStringLiteral("frmVencimentoCAE")), QStringList{QStringLiteral("Modificação Banco de Dados Ref.:03/2024")});
    // An invalid QDate stands for an empty edit. Saving it takes the group's row out of the table
    // and does not leave a row without a date.
    month->Linhas()[0].Data->SetDate(QDate());
    month->bbtOk->click();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from VENCIMENTO_CAE")).toInt(), 0);
    Exec(QStringLiteral("delete from GRUPO_CAE"));
    // The groups were deleted behind the open window, which learns of it only when it loads again;
    // it then shows its notice in place of the lines.
    month->Carrega();
    EXPECT_FALSE(month->lblSemGrupos->isHidden());
    month->Close();
}

// The due-date windows paint the group the user is in as the selected panel: navy with white
// texts, the others with black texts on the window's colour; the first group after a load, then
// the one whose date the user clicks or tabs into, or whose panel the user clicks beside it.
TEST_F(TaxWindows, MonthWindowsPaintTheSelectedGroupsPanel)
{
    Exec({QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO) values (10, 'Comércio')"),
          QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO) values (11, 'Indústria')"),
          QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO) values (12, 'Serviços')"),
          QStringLiteral("insert into GRUPO_ISS (CODIGO_GRUPO_ISS, DESCRICAO) values (20, 'Serviços')"),
          QStringLiteral("insert into GRUPO_ISS (CODIGO_GRUPO_ISS, DESCRICAO) values (21, 'Construção')")});
    auto cae = open<TfrmVencimentoCAE>();
    auto iss = open<TfrmVencimentoISS>();
    const QColor navy(0, 0, 128);
    // Both windows are handled through their common base class, so the same steps and expectations
    // hold for CAE and ISS.
    for (TfrmVencimentoGrupo *form : {static_cast<TfrmVencimentoGrupo *>(cae.get()), static_cast<TfrmVencimentoGrupo *>(iss.get())}) {
        SCOPED_TRACE(form->windowTitle().toStdString());
        // Keys and focus go to the active window, and the selected line follows the focus, so the
        // window under test must be made the active one.
        QApplication::setActiveWindow(form);
        const auto &rows = form->Linhas();
        ASSERT_GE(rows.size(), 2);
        // Compares the window's own idea of the selected line with what is really drawn, on every
        // line, so a panel that kept the old colour is noticed too.
        const auto expectSelected = [&](int selected, const char *how) {
            SCOPED_TRACE(how);
            EXPECT_EQ(form->Selecionada(), selected);
            for (int i = 0; i < rows.size(); ++i) {
                QWidget *panel = rows[i].Data->parentWidget();
                const QImage drawn = panel->grab().toImage();
                // Above the description, inside the panel's margin.
                const QRect caption = rows[i].Rotulo->geometry();
                // Reads the fill three pixels above the description, but never higher than y = 3:
                // a label at 10 is read at 7, one at 5 is read at 3 and not at 2, too near the
                // edge.
                const QColor fill = drawn.pixelColor(caption.center().x(), std::max(caption.top() - 3, 3));
                // Comparing two yes/no values covers both sides at once: the selected panel must
                // be navy and each other one must not.
                EXPECT_EQ(fill == navy, i == selected) << i << " " << fill.name().toStdString();
                EXPECT_EQ(rows[i].Rotulo->palette().color(QPalette::WindowText),
                          i == selected ? QColor(Qt::white) : QColor(Qt::black))
                    << i;
            }
        };
        expectSelected(0, "after the load");
        QTest::mouseClick(rows[1].Data, Qt::LeftButton);
        expectSelected(1, "a click into the second date");
        QTest::keyClick(rows[1].Data, Qt::Key_Tab);
        // ISS has just two groups here, so its Tab leaves the last date and there is no third
        // panel to expect; only CAE runs this step.
        if (rows.size() > 2)
            expectSelected(2, "Tab to the third date");
        // A description cannot be typed in, so the click has to select the line and also take the
        // focus to its date, as the last expectation checks.
        QTest::mouseClick(rows[0].Rotulo, Qt::LeftButton);
        expectSelected(0, "a click on the first group's description");
        EXPECT_TRUE(rows[0].Data->hasFocus());
        form->Close();
    }
}

// The month typed in the due-date windows shows as its whole name and year, whatever the month.
TEST_F(TaxWindows, MonthWindowsShowEveryMonthsCaptionWhole)
{
    const QStringList months{"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                             "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    auto cae = open<TfrmVencimentoCAE>();
    auto iss = open<TfrmVencimentoISS>();
    for (TClsDateAreaDBForm *form : {static_cast<TClsDateAreaDBForm *>(cae.get()), static_cast<TClsDateAreaDBForm *>(iss.get())}) {
        SCOPED_TRACE(form->windowTitle().toStdString());
        QApplication::setActiveWindow(form);
        form->edtDate->setFocus();
        for (int m = 1; m <= 12; ++m) {
            // Selecting everything first makes the typed digits replace the previous month and not
            // mix with it.
            QTest::keyClick(form->edtDate, Qt::Key_A, Qt::ControlModifier);
            // Two digits for the month and four for the year: m = 3 types "032026", which must
            // show as "Março / 2026".
            QTest::keyClicks(form->edtDate, QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) + QStringLiteral("2026"));
            const QString caption = months[m - 1] + QStringLiteral(" / 2026");
            // A wrong caption ends the test at once, since the checks of its width and height
            // below would say nothing about another text.
            ASSERT_EQ(form->pnlDateExtension->Caption(), caption);
            EXPECT_TRUE(test::ShowsWhole(form, caption)) << caption.toStdString();
            // A caption can fit in width and still be cut above or below, so the panel's inner
            // height must hold a full line of its font.
            EXPECT_GE(form->pnlDateExtension->contentsRect().height(), form->pnlDateExtension->fontMetrics().height())
                << caption.toStdString();
        }
        form->Close();
    }
}

// A client's name of the column's 50 characters, in upper case as the register stores it, shows
// whole beside its key at the window's opening size.
TEST_F(TaxWindows, ClientTaxesShowAnUpperCaseFullLengthNameWhole)
{
    const QString name = QStringLiteral("COMÉRCIO DE PEÇAS AUTOMOTIVAS SÃO JOÃO BATISTA S/A");
    // Guards the test's own data: accented letters count as one each in a QString, and a shorter
    // name would no longer test the longest case.
    ASSERT_EQ(name.size(), 50);
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (701, 'ALFA', '%1', '1')").arg(name));
    auto form = open<TfrmCadImpostoCliente>();
    ASSERT_TRUE(form->MasterDataSet()->Locate(QStringLiteral("ID"), 701));
    // Lets queued updates run, so the caption and the layout belong to the client just located.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->pnlSelector->Caption(), name);
    EXPECT_TRUE(test::ShowsWhole(form.get(), name)) << form->pnlSelector->contentsRect().width();
    // The room for the name must not come from a window that is wider than the screen or partly
    // outside it.
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry())) << form->frameGeometry().width();
    form->Close();
}

// Ticks two taxes, gives one of them a code of the client's own, saves, and then shows that the
// other kind of tax refuses such a code.
TEST_F(TaxWindows, ClientTaxesSaveTheTicksWithTheClientsOwnCode)
{
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (701, 'ALFA', 'Alfa Ltda', '1')"));
    // The source system is stored before the window opens, because the window reads it to tell
    // which taxes can be imported: with this one tax 4 can and tax 19 cannot.
    Store(QStringLiteral("DIR_SISTEMA"), QStringLiteral("1"));
    auto form = open<TfrmCadImpostoCliente>();
    ASSERT_TRUE(form->MasterDataSet()->Locate(QStringLiteral("ID"), 701));
    // Linha finds a line by the tax's code, not by its position, and gives null when the tax is
    // not listed, so this is checked before the line is used.
    ASSERT_NE(form->Linha(4), nullptr);
    EXPECT_TRUE(form->ListImposto->isEnabled()); // ticked without entering an edit mode
    EXPECT_TRUE(form->Importavel(4));
    EXPECT_FALSE(form->Importavel(19));
    form->ListImposto->SetChecked(form->Linha(4), true);
    form->ListImposto->SetChecked(form->Linha(13), true);
    // The change of code works on the current line, not on the ticked ones, so tax 4 must be made
    // current after both were ticked.
    form->ListImposto->setCurrentItem(form->Linha(4));
    // The dialog has to open with the catalogue's code, 8109; the new one is then typed in its own
    // edit and accepted.
    ModalAnswers answers([](TForm *w) {
        auto *dialog = dynamic_cast<TfrmCadImpostoClienteDarf *>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->lblCodReceita->text(), QStringLiteral("8109"));
        dialog->edtCodReceitaNovo->setText(QStringLiteral("8301"));
        dialog->SetModalResult(mrOk);
    });
    form->AlterarCdReceita1Click();
    // Column 3 is the revenue code. The list shows the new one at once, while the table gets it
    // only with OK.
    EXPECT_EQ(form->Linha(4)->text(3), QStringLiteral("8301"));
    EXPECT_TRUE(form->bbtOk->isEnabled());
    form->bbtOk->click();
    // Tax 13 was ticked without a code of its own, so its row exists with that column empty.
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID, COD_REC_NOVO from CLIENTE_IMPOSTO where CLIENTEID = 701 order by IMPOSTOID")),
              (QList<QVariantList>{{4, QStringLiteral("8301")}, {13, QString()}}));
    EXPECT_TRUE(LogTexts(QStringLiteral("frmCadImpostoCliente")).value(0).startsWith(QStringLiteral("Configuração do Cliente: ALFA|")));
    // ISS is no DARF or GARE: its code stays the catalogue's.
    test::ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Só é possível alterar o código da receita"), BoxResult::Ok);
    // Same action, other line: making ISS current is enough to get the refusal instead of the
    // dialog.
    form->ListImposto->setCurrentItem(form->Linha(13));
    form->AlterarCdReceita1Click();
    boxes.VerifyAllShown();
}

// The taxes of a client ticked from the keyboard: Tab into the list, the arrows to a tax, Space
// ticks it (and again unticks it), Alt+G saves what is ticked.
TEST_F(TaxWindows, ClientTaxesAreTickedBySpaceAndSavedByAltG)
{
    Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (701, 'ALFA', 'Alfa Ltda', '1')"));
    auto form = open<TfrmCadImpostoCliente>();
    ASSERT_TRUE(form->MasterDataSet()->Locate(QStringLiteral("ID"), 701));
    QApplication::setActiveWindow(form.get());
    TCmListView *list = form->ListImposto;
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list);
    // At most 50 steps, so a missing line ends in the assertion below and not in an endless loop.
    for (int i = 0; i < 50 && list->currentItem() != form->Linha(4); ++i)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentItem(), form->Linha(4));
    // Three presses give on, off and on again, which leaves the tax ticked for the save.
    for (const bool ticked : {true, false, true}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(list->Checked(form->Linha(4)), ticked);
    }
    ASSERT_TRUE(form->bbtOk->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    // The button goes off again once nothing is left to save. Waiting up to five seconds allows
    // for a shortcut that is handled later than the key press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->bbtOk->isEnabled(); }, 5000));
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID from CLIENTE_IMPOSTO where CLIENTEID = 701")),
              (QList<QVariantList>{{4}}));
}

// Two plain functions without a window: the first turns the code of a source system into a bit,
// the second asks whether a tax can come from the systems with those bits.
TEST_F(TaxWindows, ImportabilityBySourceSystem)
{
    // The code sets the bit one below its number: 15 gives 2 to the 14th, which is 16384. An empty
    // code and 16 both give 0, meaning no system.
    EXPECT_EQ(BitSistemaOrigem(QStringLiteral("15")), 16384);
    EXPECT_EQ(BitSistemaOrigem(QString()), 0);
    EXPECT_EQ(BitSistemaOrigem(QStringLiteral("16")), 0);
    // The same tax with two different systems gives two answers, so the bit really decides; with
    // no bit at all even tax 4, importable elsewhere in these tests, is refused.
    EXPECT_TRUE(ImpostoImportavel(8, BitSistemaOrigem(QStringLiteral("15"))));
    EXPECT_FALSE(ImpostoImportavel(8, BitSistemaOrigem(QStringLiteral("1"))));
    EXPECT_TRUE(ImpostoImportavel(24, BitSistemaOrigem(QStringLiteral("8"))));
    EXPECT_FALSE(ImpostoImportavel(4, 0));
}

// The window lists only the users its supervisor may see, and saving must not mistake a link it
// could not show for one that was taken away.
TEST_F(TaxWindows, AuthorisationGroupsKeepLinksOfUsersTheSupervisorDoesNotSee)
{
    // User 20 answers to supervisor 99, so he is out of sight for user 21, who opens the window;
    // group 1 starts with this user and with tax 5.
    Exec({QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISORID) values "
                         "(20, 'OUTRO', 'Outro', 'Supervisor', 99)"),
          QStringLiteral("insert into GRUPO_AUT (ID, CODIGO, NOME) values (1, 'G1', 'Fiscal')"),
          QStringLiteral("insert into GRUPO_AUT_USU (GRUPO_AUTID, USUARIOID) values (1, 20)"),
          QStringLiteral("insert into GRUPO_AUT_IMP (GRUPO_AUTID, IMPOSTOID) values (1, 5)")});
    // A supervisor other than user 1 sees only himself and his own users.
    Exec(QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, SUPERVISORID) values "
                        "(21, 'CHEFE', 'Chefe', 'Fiscal', 'T', 1)"));
    // The user is changed before the window is created, since its list of users depends on who is
    // working.
    module_->CmSQLGlobals()->SetUsuarioID(21);
    auto form = open<TfrmCadGrupoAutorizacao>();
    TDataSet *ds = form->GetActiveDataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 1));
    form->bbtModify->click();
    ASSERT_EQ(form->State(), dsEdit);
    // Goes through all lines and leaves tax 4 as the only one ticked. Tax 5, linked until now, is
    // thereby unticked, so saving has both a link to add and one to remove.
    for (int i = 0; i < form->ListImposto->ItemCount(); ++i) {
        TListItem *item = form->ListImposto->Item(i);
        form->ListImposto->SetChecked(item, item->text(0) == QLatin1String("4"));
    }
    form->bbtOk->click();
    EXPECT_EQ(form->State(), dsBrowse);
    EXPECT_EQ(Rows(QStringLiteral("select IMPOSTOID from GRUPO_AUT_IMP where GRUPO_AUTID = 1")), (QList<QVariantList>{{4}}));
    // The unseen user's link is still there, and just once: neither dropped nor written a second
    // time.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from GRUPO_AUT_USU where GRUPO_AUTID = 1 and USUARIOID = 20")).toInt(), 1);
    form->Close();
}

// A deleted authorisation group takes its links to taxes and users with it, and the filter of a
// user's authorised taxes gives none of its taxes; the user's other group still gives its own.
TEST_F(TaxWindows, ADeletedGroupTakesItsLinksAndItsTaxesFromItsUsers)
{
    Exec({QStringLiteral("insert into USUARIO (ID, USUARIO, PRIMEIRO_NOME, ULTIMO_NOME) values (20, 'JOÃO', 'João', "
                         "'Conceição')"),
          QStringLiteral("insert into GRUPO_AUT (ID, CODIGO, NOME) values (1, 'FEDERAIS', 'Tributos Federais')"),
          QStringLiteral("insert into GRUPO_AUT (ID, CODIGO, NOME) values (2, 'ESTADUAL', 'ICMS e Substituição')"),
          QStringLiteral("insert into GRUPO_AUT_IMP (GRUPO_AUTID, IMPOSTOID) values (1, 4)"),
          QStringLiteral("insert into GRUPO_AUT_IMP (GRUPO_AUTID, IMPOSTOID) values (1, 5)"),
          QStringLiteral("insert into GRUPO_AUT_IMP (GRUPO_AUTID, IMPOSTOID) values (2, 6)"),
          QStringLiteral("insert into GRUPO_AUT_USU (GRUPO_AUTID, USUARIOID) values (1, 20)"),
          QStringLiteral("insert into GRUPO_AUT_USU (GRUPO_AUTID, USUARIOID) values (2, 20)"),
          QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (701, 'C701', 'Padaria Pão de Açúcar Ltda')")});
    // One row for each tax, alike but for the tax itself, so a difference in what the filter
    // returns can come only from the user's groups.
    for (int tax : {4, 5, 6})
        Exec(QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                            "VENCIMENTO, ORIGEM, AUTORIZADO) values (701, %1, 3, 2024, 100, '2024-04-20', 'I', '0')")
                 .arg(tax));
    // Starts a new transaction at each call, so the second call sees the deletion committed in
    // between. It only reads, hence the rollback at the end.
    const auto authorised = [&] {
        TOrvIBTransaction tr;
        tr.SetDefaultDatabase(module_->dbMain());
        tr.SetParams(ReadCommittedParams());
        tr.StartTransaction();
        QList<int> taxes;
        // The final argument is the user whose groups limit the list.
        for (const TImpostoImportado &row : CarregaImpostosImportados(tr.Handle(), 701, 2024, 3, false, 20))
            taxes << row.ImpostoID;
        tr.Rollback();
        return taxes;
    };
    // Before the deletion the user gets the taxes of both groups: 4 and 5 from the first, 6 from
    // the second. Without this the later shorter list would prove little.
    ASSERT_EQ(authorised(), (QList<int>{4, 5, 6}));

    auto form = open<TfrmCadGrupoAutorizacao>();
    ASSERT_TRUE(form->GetActiveDataSet()->Locate(QStringLiteral("ID"), 1));
    {
        // The scripted answer is limited to this block, so it covers the question of the deletion
        // and nothing after it.
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
        QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from GRUPO_AUT where ID = 1")).toInt(), 0);
    for (const char *links : {"GRUPO_AUT_IMP", "GRUPO_AUT_USU"}) {
        SCOPED_TRACE(links);
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1 where GRUPO_AUTID = 1").arg(QLatin1String(links))).toInt(), 0);
        // Group 2 has exactly one tax and one user, so a count of 1 in each table shows that its
        // links were not swept away with the others.
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1 where GRUPO_AUTID = 2").arg(QLatin1String(links))).toInt(), 1);
    }
    EXPECT_EQ(authorised(), (QList<int>{6}));
    form->Close();
}

// Adds October 2024 data for the reports: a client released for import with configured, imported
// and typed taxes, and a second one that is not released.
class TaxReports : public TaxWindows {
protected:
    void SetUp() override
    {
        TaxWindows::SetUp();
        // For client 801 taxes 4 and 13 are configured but not entered, tax 5 is imported and
        // authorised, tax 10 is typed and not authorised. Client 802 has an imported row but is
        // closed to import. Each report is told apart by which of these it shows.
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, UF, CIDADE) values "
                             "(801, 'BETA', 'Beta Comércio Ltda', '11222333000181', '1', 'SP', 'Santos')"),
              QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (802, 'GAMA', 'Gama SA', '0')"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (801, 4)"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (801, 13)"),
              QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                             "VENCIMENTO, ORIGEM, AUTORIZADO) values (801, 5, 10, 2024, 321.5, '2024-11-25', 'I', '1')"),
              QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                             "VENCIMENTO, ORIGEM, AUTORIZADO) values (801, 10, 10, 2024, 77, '2024-11-20', 'D', '0')"),
              QStringLiteral("insert into IMPOSTO_DISPONIVEL (CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                             "ORIGEM) values (802, 4, 10, 2024, 9, 'I')")});
        // The dialogs open on the month stored for the user, so October 2024 must be in place
        // before one is created.
        ASSERT_TRUE(module_->SetParamFor(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("01/10/2024"),
                                         module_->CmSQLGlobals()->Usuario(), QStringLiteral("8")));
    }
    // Prints a report as its dialog would: shows it, lets `choose` set the options, exports to a
    // file and returns the text. Expectations about the dialog itself belong inside `choose`, as
    // the dialog is gone on return.
    template <class T>
    QString printPdf(const std::function<void(T *)> &choose)
    {
        TFormPtr<T> dialog(CreateForm<T>(nullptr));
        dialog->show();
        choose(dialog.get());
        // The file is named after the dialog's type, so a second print of the same dialog in one
        // test writes over the first; the returned text is already a copy.
        const QString pdf = dir_.File(QString::fromLatin1(typeid(T).name()) + QStringLiteral(".pdf"));
        dialog->SetExportPDF(true);
        dialog->SetFileNamePDF(pdf);
        dialog->btnOKClick();
        EXPECT_TRUE(QFile::exists(pdf));
        return pdfText(pdf);
    }
};

TEST_F(TaxReports, ImportedTaxesListing)
{
    // No option is changed, so this is the listing as it opens: imported taxes of released clients
    // for the stored month.
    const QString imported = printPdf<TfrmSelImpostos>([](TfrmSelImpostos *d) {
        EXPECT_EQ(d->DataReferencia(), QDate(2024, 10, 1));
    });
    EXPECT_TRUE(imported.contains(QStringLiteral("Listagem Impostos ( importados/digitados )")));
    EXPECT_TRUE(imported.contains(QStringLiteral("Beta Comércio Ltda")));
    EXPECT_TRUE(imported.contains(QStringLiteral("COFINS")));
    // The amount stored as 321.5 prints with a decimal comma and two places.
    EXPECT_TRUE(imported.contains(QStringLiteral("321,50")));
    EXPECT_FALSE(imported.contains(QStringLiteral("Simples")));   // typed, not imported
    EXPECT_FALSE(imported.contains(QStringLiteral("Gama SA")));   // not released for import
    // The second choice adds the typed taxes, so the one missing above has to appear now.
    const QString all = printPdf<TfrmSelImpostos>([](TfrmSelImpostos *d) { d->rgListagem->SetItemIndex(1); });
    EXPECT_TRUE(all.contains(QStringLiteral("Simples")));
}

// "Individual" of a report dialog: the client is chosen through the find window, under the
// client register's titles, and the report is printed for that client.
TEST_F(TaxReports, ReportDialogChoosesTheClientThroughTheFindWindow)
{
    // The find window has to be registered before the client's button is pressed below, because
    // that button opens it.
    TClsFindForm::RegisterWithDataForms();
    const QString pdf = printPdf<TfrmSelImpostos>([](TfrmSelImpostos *d) {
        d->rgListagem->SetItemIndex(1);
        // The second option is "Individual"; choosing it with the mouse must bring up the panel
        // that holds the client's picker.
        QTest::mouseClick(d->rgOpcao->Button(1), Qt::LeftButton);
        ASSERT_TRUE(d->pnlIndividual->isVisible());
        QStringList titles;
        {
            // This handler lives only while the client is picked. The button's click returns once
            // the find window has closed, so the titles are filled in before they are compared.
            ModalAnswers answer([&titles](TForm *w) {
                auto *find = qobject_cast<TClsLocateForm *>(w);
                ASSERT_NE(find, nullptr);
                titles = test::GridTitles(find->grdBrowse);
                // OK takes the current record, so moving to client 801 first is what chooses it.
                ASSERT_TRUE(find->grdBrowse->DataSet()->Locate(QStringLiteral("ID"), 801));
                QTest::mouseClick(find->btOk, Qt::LeftButton);
            });
            QTest::mouseClick(d->pkCliente->Button, Qt::LeftButton);
        }
        // Only the first two titles are compared; further columns of the register may follow them.
        EXPECT_EQ(titles.mid(0, 2), QStringList({QStringLiteral("Código"), QStringLiteral("Razão Social/Nome")}));
        EXPECT_EQ(d->edtApelido->text(), QStringLiteral("BETA"));
        EXPECT_EQ(d->ClienteID(), 801);
    });
    EXPECT_TRUE(pdf.contains(QStringLiteral("Beta Comércio Ltda")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Simples")));
}

// The report has two models and opens with neither chosen, so all three states are tried: none,
// authorised taxes without a protocol, and configured taxes that were not entered.
TEST_F(TaxReports, TrackingOfTaxesWithoutProtocolOrNotEntered)
{
    {
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Escolha uma opção"), BoxResult::Ok);
        TFormPtr<TfrmSelImpSemProtocolo> dialog(CreateForm<TfrmSelImpSemProtocolo>(nullptr));
        dialog->show();
        dialog->SetExportPDF(true);
        dialog->SetFileNamePDF(dir_.File(QStringLiteral("none.pdf")));
        dialog->btnOKClick();
        // The refusal must come before any printing, so not even an empty file may be there.
        EXPECT_FALSE(QFile::exists(dir_.File(QStringLiteral("none.pdf"))));
    }
    // Model 0 shows COFINS, which is authorised and has no protocol, with its stored due date.
    const QString notProtocolled =
        printPdf<TfrmSelImpSemProtocolo>([](TfrmSelImpSemProtocolo *d) { d->rgModelo->SetItemIndex(0); });
    EXPECT_TRUE(notProtocolled.contains(QStringLiteral("RASTREAMENTO DE IMPOSTOS")));
    EXPECT_TRUE(notProtocolled.contains(QStringLiteral("10/2024")));
    EXPECT_TRUE(notProtocolled.contains(QStringLiteral("COFINS")));
    EXPECT_TRUE(notProtocolled.contains(QStringLiteral("25/11/2024")));
    EXPECT_FALSE(notProtocolled.contains(QStringLiteral("Simples")));  // not authorised
    // Model 1 looks from the other side: PIS and ISS are configured for the client and have no row
    // in October.
    const QString notEntered =
        printPdf<TfrmSelImpSemProtocolo>([](TfrmSelImpSemProtocolo *d) { d->rgModelo->SetItemIndex(1); });
    EXPECT_TRUE(notEntered.contains(QStringLiteral("PIS")));
    EXPECT_TRUE(notEntered.contains(QStringLiteral("25/11/2024")));    // PIS of 10/2024 by the calendar
    EXPECT_TRUE(notEntered.contains(QStringLiteral("ISS")));           // listed without a due date
}

// Reads the check's lines straight from its data set, then switches the cancelled taxes off and on
// again before printing.
TEST_F(TaxReports, CheckOfTheMonthWithCancelledTaxesUnderTheirOwnMonth)
{
    // Both cancelled taxes hang on the same October protocol, but tax 6 refers to September. Only
    // tax 7 may show, so the tax's own reference decides and not the protocol's month.
    Exec({QStringLiteral("insert into PROTOCOLO (ID, CLIENTEID, MESREFERENCIA, ANOREFERENCIA, EMISSAO, ASSINADO) values "
                         "(55, 801, 10, 2024, '2024-11-05', '0')"),
          QStringLiteral("insert into IMPOSTO_CANCELADO (PROTOCOLOID, IMPOSTOID, REFERENCIA, VENCIMENTO, VALOR) values "
                         "(55, 7, '2024-10-01', '2025-01-31', 150)"),
          QStringLiteral("insert into IMPOSTO_CANCELADO (PROTOCOLOID, IMPOSTOID, REFERENCIA, VENCIMENTO, VALOR) values "
                         "(55, 6, '2024-09-01', '2024-10-31', 99)")});
    TFormPtr<TfrmSelImpostoRastreadorNovo> dialog(CreateForm<TfrmSelImpostoRastreadorNovo>(nullptr));
    dialog->show();
    QStringList situations;
    // Each line becomes tax:configured:situation, so one comparison covers the order, the number
    // of lines and both calculated fields.
    for (dialog->IMPOSTO->First(); !dialog->IMPOSTO->Eof(); dialog->IMPOSTO->Next())
        situations << dialog->IMPOSTO->FieldByName(QStringLiteral("IMPOSTOID"))->AsString() + QLatin1Char(':') +
                          dialog->IMPOSTO->FieldByName(QStringLiteral("calcCONFIGURADO"))->AsString() + QLatin1Char(':') +
                          dialog->IMPOSTO->FieldByName(QStringLiteral("calcPROTOCOLO"))->AsString();
    // PIS and ISS configured and pending, COFINS entered but not configured, CSLL cancelled in October.
    EXPECT_EQ(situations, (QStringList{QStringLiteral("4:Sim:Pendente"), QStringLiteral("5:Não:Pendente"),
                                       QStringLiteral("7:Não:e-Protocolo: 55"), QStringLiteral("13:Sim:Pendente")}));
    // The box starts ticked; this click takes out the cancelled tax 7 and leaves three of the four
    // lines.
    dialog->chkCancelado->click();
    int rows = 0;
    for (dialog->IMPOSTO->First(); !dialog->IMPOSTO->Eof(); dialog->IMPOSTO->Next())
        ++rows;
    EXPECT_EQ(rows, 3);
    // Ticked again, so that the printout below includes the line with the e-Protocol.
    dialog->chkCancelado->click();
    const QString pdf = dir_.File(QStringLiteral("conferencia.pdf"));
    dialog->SetExportPDF(true);
    dialog->SetFileNamePDF(pdf);
    dialog->btnOKClick();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("CONFERÊNCIA DE IMPOSTOS")));
    EXPECT_TRUE(text.contains(QStringLiteral("outubro de 2024"), Qt::CaseInsensitive));
    EXPECT_TRUE(text.contains(QStringLiteral("e-Protocolo: 55")));
    EXPECT_TRUE(text.contains(QStringLiteral("Pendente")));
}

// The three reports' month is picked in its calendar, never typed; a month picked in the listing's
// or the tracking's choices becomes the program's working date, while the check only reads the
// month picked again.
TEST_F(TaxReports, TheMonthIsPickedAndSetsTheWorkingDateExceptInTheCheck)
{
    // March differs from the stored October and from the November day picked below, so the value
    // found at the end tells which of the three was written.
    const QDateTime working(QDate(2024, 3, 1), QTime(0, 0));
    const struct {
        const char *dialog;
        std::function<TTaxReportSelect *()> make;
        bool setsWorkingDate;
    } rows[] = {
        {"Listagem de Impostos", [] { return CreateForm<TfrmSelImpostos>(nullptr); }, true},
        {"Rastreamento de Impostos", [] { return CreateForm<TfrmSelImpSemProtocolo>(nullptr); }, true},
        {"Conferência de Impostos", [] { return CreateForm<TfrmSelImpostoRastreadorNovo>(nullptr); }, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.dialog);
        // Each dialog keeps the month it closed on: every one opens on October here.
        ASSERT_TRUE(module_->SetParamFor(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("01/10/2024"),
                                         module_->CmSQLGlobals()->Usuario(), QStringLiteral("8")));
        // Set anew for each dialog, as the one before may have changed the working date.
        module_->CmSQLGlobals()->DataAtual().SetData(working);
        TFormPtr<TTaxReportSelect> dialog(row.make());
        dialog->Show();
        // The calendar opens over the dialog and takes the keys, which needs a window that is
        // really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Null for the listing and the tracking; the steps that read the check's lines are skipped
        // for them.
        auto *check = qobject_cast<TfrmSelImpostoRastreadorNovo *>(dialog.get());
        // Collects the check's taxes as one text such as "4 5 13". It uses `check` without asking,
        // so it may be called only where that is not null.
        const auto taxesShown = [check] {
            QStringList ids;
            for (check->IMPOSTO->First(); !check->IMPOSTO->Eof(); check->IMPOSTO->Next())
                ids << check->IMPOSTO->FieldByName(QStringLiteral("IMPOSTOID"))->AsString();
            return ids.join(QLatin1Char(' ')).toStdString();
        };
        if (check) {
            EXPECT_EQ(taxesShown(), "4 5 13");
        }
        TOrvDateEdit *date = dialog->edtDataRef;
        ASSERT_EQ(date->Date(), QDate(2024, 10, 1));
        // Typed keys are dropped.
        QTest::mouseClick(date, Qt::LeftButton);
        // Had the keys been taken, the date would have become 15 November 2024.
        QTest::keyClicks(date, "15112024");
        EXPECT_EQ(date->Date(), QDate(2024, 10, 1));
        EXPECT_EQ(module_->CmSQLGlobals()->DataAtual().Data(), working) << "the stored month shown is no pick";
        // The calendar by F4: five weeks on, Enter.
        QTest::keyClick(date, Qt::Key_F4);
        // F4 moves the focus into the calendar, so the focused widget is the one to send the
        // arrows to; the next line makes sure it belongs to this edit's calendar.
        QWidget *days = QApplication::focusWidget();
        ASSERT_TRUE(days && date->calendarWidget()->isAncestorOf(days));
        // Each Down goes one week on: 35 days from 1 October lead past its 31 days to 5 November.
        for (int week = 0; week < 5; ++week)
            QTest::keyClick(days, Qt::Key_Down);
        QTest::keyClick(days, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->DataReferencia(), QDate(2024, 11, 5));
        // The two reports pass the picked day on as the working date at midnight; after the check
        // it must still be March.
        EXPECT_EQ(module_->CmSQLGlobals()->DataAtual().Data(),
                  row.setsWorkingDate ? QDateTime(QDate(2024, 11, 5), QTime(0, 0)) : working);
        if (check) {
            EXPECT_EQ(taxesShown(), "4 13") << "November's check: COFINS was entered for October";
        }
        dialog->Close();
    }
}

// The companion product's box is ticked, as the check includes its documents, but no click
// changes it: its tables are not in this database, and its tooltip says so.
TEST_F(TaxReports, CheckOfTheMonthKeepsTheCompanionBoxTickedAndSaysWhy)
{
    TFormPtr<TfrmSelImpostoRastreadorNovo> dialog(CreateForm<TfrmSelImpostoRastreadorNovo>(nullptr));
    dialog->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    TCmCheckBox *box = dialog->chkSelvaro;
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(box->toolTip().contains(QStringLiteral("este banco de dados não tem"))) << box->toolTip().toStdString();
    // Eight pixels from the left, at half height, is where the tick itself is drawn, so the click
    // would change a box that was enabled.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    // The keyboard is tried as well, since a box can be switched with the space bar without any
    // click.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    dialog->Close();
}

// The check shows each situation on its status colour with its picture, the document
// formatted, and its printout keeps every column, status included, inside the A4 page.
TEST_F(TaxReports, CheckOfTheMonthColoursTheSituationAndFitsTheA4Page)
{
    // All data is changed before the dialog is created, because the dialog reads it on opening.
    Exec({QStringLiteral("update CLIENTE set TIPOPESSOA = 2 where ID = 801"),
          // the widest amount the office types: its cents print too
          QStringLiteral("update IMPOSTO_DISPONIVEL set VALOR = 9999999999.99 where CLIENTEID = 801 and IMPOSTOID = 5"),
          QStringLiteral("insert into PROTOCOLO (ID, CLIENTEID, MESREFERENCIA, ANOREFERENCIA, EMISSAO, ASSINADO) values "
                         "(55, 801, 10, 2024, '2024-11-05', '0')"),
          QStringLiteral("insert into IMPOSTO_CANCELADO (PROTOCOLOID, IMPOSTOID, REFERENCIA, VENCIMENTO, VALOR) values "
                         "(55, 7, '2024-10-01', '2025-01-31', 150)")});
    TFormPtr<TfrmSelImpostoRastreadorNovo> dialog(CreateForm<TfrmSelImpostoRastreadorNovo>(nullptr));
    // Wide enough for the situation's column to be visible, since the colours and texts are read
    // from a picture of the grid.
    dialog->resize(1600, 600);
    dialog->show();
    TCmDBGrid *grid = dialog->Grid;
    // Without the focus no cell carries a focus mark that could be taken for part of its text.
    grid->clearFocus();
    ASSERT_GE(grid->model()->rowCount(), 2);
    // The columns are looked up by field name, so the test does not depend on their number; -1
    // means not found and stops it below.
    int situation = -1, picture = -1;
    for (int c = 0; c < grid->Columns().Count(); ++c) {
        if (grid->Columns()[c]->FieldName() == "calcPROTOCOLO")
            situation = c;
        if (grid->Columns()[c]->FieldName() == "calcPROTOCOLOSTATUS")
            picture = c;
    }
    ASSERT_GE(situation, 0);
    ASSERT_EQ(picture, situation - 1) << "the picture column stands before the situation";
    EXPECT_EQ(grid->RowDisplayText(0, "CNPJ_CPF"), "11.222.333/0001-81");
    // One picture serves all lines, so the cell rectangles taken later are positions in this
    // picture.
    const QImage shot = grid->viewport()->grab().toImage();
    // The width of the text painted in a cell: from its first to its last column of pixels
    // that differ from the cell's colour.
    const auto inkWidth = [&shot](const QRect &cell, const QColor &background) {
        int left = -1, right = -1;
        for (int x = cell.left() + 1; x < cell.right() - 1; ++x)
            for (int y = cell.top() + 1; y < cell.bottom(); ++y)
                if (QColor(shot.pixel(x, y)) != background) {
                    if (left < 0)
                        left = x;
                    right = x;
                    break;
                }
        return left < 0 ? 0 : right - left + 1;
    };
    const QFont cellFont = grid->Columns()[situation]->EffectiveFont();
    QFont boldFont = cellFont;
    boldFont.setBold(true);
    int checked = 0, pending = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        // Selected and current lines are passed over, as the selection's colours may cover those
        // of the status.
        if (grid->selectionModel()->isRowSelected(row, {}) || grid->DataSet()->CurrentRow() == row)
            continue;
        const int status = grid->RowValue(row, "calcPROTOCOLOSTATUS").toInt();
        const QString text = grid->RowDisplayText(row, "calcPROTOCOLO");
        const QRect cell = grid->visualRect(grid->model()->index(row, situation));
        // Close to the right edge and at half height, past the end of the text, so the pixel shows
        // the cell's fill.
        EXPECT_EQ(QColor(shot.pixel(cell.right() - 2, cell.center().y())), ConferenciaStatusColor(status))
            << text.toStdString();
        // A pending tax is written in bold, every other situation in the column's font: the
        // painted text is as wide as in the one and not as in the other.
        const bool bold = text == QLatin1String("Pendente");
        // The painted width is compared with both fonts, not with an exact number, because
        // smoothed edges may add or hide a pixel. If 52 were painted, with 51 for bold and 46 for
        // normal, the distances 1 and 6 would say bold.
        const int ink = inkWidth(cell, ConferenciaStatusColor(status));
        const int wanted = QFontMetrics(bold ? boldFont : cellFont).tightBoundingRect(text).width();
        const int other = QFontMetrics(bold ? cellFont : boldFont).tightBoundingRect(text).width();
        // The comparison can decide only if the two fonts give this text different widths.
        ASSERT_NE(wanted, other);
        EXPECT_LT(std::abs(ink - wanted), std::abs(ink - other))
            << text.toStdString() << ": " << ink << " px painted, " << wanted << " px in its font";
        pending += bold;
        ++checked;
    }
    // Lines were skipped above, so the counts prove that at least two were examined, one of them
    // pending.
    EXPECT_GE(checked, 2);
    EXPECT_GE(pending, 1);
    // The colours were compared with the function's own answer until now; these two fixed values
    // pin the function down as well.
    EXPECT_EQ(ConferenciaStatusColor(3), QColor(255, 64, 64));
    EXPECT_EQ(ConferenciaStatusColor(1), QColor(196, 255, 196));

    const QString pdf = dir_.File(QStringLiteral("conferencia_a4.pdf"));
    dialog->SetExportPDF(true);
    dialog->SetFileNamePDF(pdf);
    dialog->btnOKClick();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("SITUAÇÃO")));
    EXPECT_TRUE(text.contains(QStringLiteral("11.222.333/0001-81")));
    EXPECT_TRUE(text.contains(QStringLiteral("9.999.999.999,99"))) << text.toStdString();
    {
        // the amount prints whole in its box, not cut at its cents
        TFormPtr<TfrmRptRastreadorImpostosNovo> report(CreateForm<TfrmRptRastreadorImpostosNovo>(dialog.get()));
        report->PrepareReport();
        report->QuickRep->Prepare();
        // Only faults that mention the widest amount count here; others are not the subject of
        // this check.
        const QStringList amountFaults =
            test::PrintedTextFaults(*report->QuickRep->Prepared()).filter(QStringLiteral("9.999.999.999,99"));
        EXPECT_TRUE(amountFaults.isEmpty()) << amountFaults.join(QLatin1Char('\n')).toStdString();
        // A tax's title, in as many lines as it takes, keeps room under its last line: the next
        // row's texts never sit on it.
        int titles = 0;
        // Page by page, because the positions start again at the top of each page and texts of two
        // pages must not be compared.
        for (const TQRPreparedPage &page : report->QuickRep->Prepared()->Pages) {
            std::vector<QRectF> column;
            // The titles are recognised by their left edge at 18 mm; the small tolerance allows
            // for rounding.
            for (const TQRPageItem &item : page.Items)
                if (item.Kind == TQRPageItem::TKind::Text && std::abs(item.Rect.left() - 18) < 0.01)
                    column.push_back(item.Rect);
            // The items need not be stored from top to bottom, and neighbours can be compared only
            // once they are sorted.
            std::sort(column.begin(), column.end(), [](const QRectF &a, const QRectF &b) { return a.top() < b.top(); });
            // Comparing i + 1 with the size keeps an empty page out of the loop, where size() - 1
            // would wrap round to a huge number. `titles` counts the pairs compared, across all
            // pages.
            for (size_t i = 0; i + 1 < column.size(); ++i, ++titles)
                EXPECT_GE(column[i + 1].top() - column[i].bottom(), 0.5) << "at " << column[i].bottom() << " mm";
        }
        EXPECT_GT(titles, 0);
    }
    // Every word of the page lies inside its width less the right margin (10 mm).
    QProcess boxes;
    // "-bbox" writes each word with its box, and the page with its size, in points.
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    boxes.waitForFinished();
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpression pageWidth(QStringLiteral("<page width=\"([0-9.]+)\""));
    // The first group catches the right edge of the word and the second its text, which is used
    // only to name it in a failure.
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    const auto page = pageWidth.match(html);
    ASSERT_TRUE(page.hasMatch());
    // 10 mm are 10 / 25.4 * 72, about 28.3 points; one point is added as tolerance. A page 595
    // points wide gives a limit of about 567.7.
    const double limit = page.captured(1).toDouble() - 10 / 25.4 * 72 + 1;
    int words = 0;
    // The words are counted in the loop's step, so the check after it can tell a page without
    // faults from an output in which no word was found.
    for (auto it = word.globalMatch(html); it.hasNext(); ++words) {
        const auto m = it.next();
        EXPECT_LE(m.captured(1).toDouble(), limit) << m.captured(2).toStdString();
    }
    EXPECT_GT(words, 0);
}

} // namespace
} // namespace tarvix

namespace tarvix {
namespace {

// The tax registers' and the check's grids show labels, never a raw column name; a coded
// field's cell shows its list line, as the field's edit does, in a column wide enough for it.
TEST_F(TaxWindows, GridsShowLabelsNotColumnNames)
{
    // The group tables need a record each, since the first row of their grids is compared cell by
    // cell.
    Exec(QStringLiteral("insert into GRUPO_CAE (CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                        "values (10, 'Comércio', 9, 1, 2)"));
    Exec(QStringLiteral("insert into GRUPO_ISS (CODIGO_GRUPO_ISS, DESCRICAO, DIA_VENCIMENTO, MES_VENCIMENTO, DIA_UTIL) "
                        "values (20, 'Serviços', 10, 2, 1)"));
    // A window, the object name of its grid and the titles in order. The check's case gives no
    // first row, so only its titles are compared.
    struct Case {
        std::function<TForm *()> create;
        const char *grid;
        QStringList titles;
        QStringList firstRow = {};  // the cells of the first row, when checked
    };
    const Case cases[] = {
        {[] { return CreateForm<TfrmCadImpostos>(nullptr); }, "GridActiveDataSet",
         {"Cód.", "Título", "Grupo", "Guia", "Cód. Receita", "Autorizar Cálculo"},
         {"1", "IPI 1o DECENDIO", "1 - FEDERAL", "1 - DARF", "5123", "S - Sim"}},
        {[] { return CreateForm<TfrmCadGrupoCAE>(nullptr); }, "GridActiveDataSet",
         {"Cód. Grupo CAE", "Descrição", "Dia Vencimento", "Mês Vencimento", "Caso seja dia não util"},
         {"10", "Comércio", "9", "1 - um mês após a apuração", "2 - imediatamente o dia util anterior ao dia vencimento"}},
        {[] { return CreateForm<TfrmCadGrupoISS>(nullptr); }, "GridActiveDataSet",
         {"Cód. Grupo ISS", "Descrição", "Dia Vencimento", "Mês Vencimento", "Caso seja dia não util"},
         {"20", "Serviços", "10", "2 - dois meses após a apuração",
          "1 - imediatamente o próximo dia util ao dia vencimento"}},
        {[] { return CreateForm<TfrmSelImpostoRastreadorNovo>(nullptr); }, "Grid",
         {"Cód. Cliente", "Razão Social/Nome", "Cód. Imposto", "Cód. Rec.", "Imposto", "Vencimento", "Valor",
          "Configurado", "Origem", "Responsável", " ", "Situação", "Emissão", "Assinatura", "Observação"}},
    };
    for (const Case &c : cases) {
        TFormPtr<TForm> form(c.create());
        form->Show();
        // Only data windows have a loader to wait for; the check's dialog is none, so the cast
        // gives null and the wait is left out.
        if (auto *data = qobject_cast<TClsTavinDBForm *>(form.get()))
            data->WaitForLoader();
        SCOPED_TRACE(form->metaObject()->className());
        auto *grid = form->findChild<TCmDBGrid *>(QLatin1String(c.grid));
        ASSERT_TRUE(grid);
        EXPECT_EQ(test::GridTitles(grid), c.titles);
        // Looks for raw column names in the whole window and not just in the grid named by the
        // case.
        EXPECT_EQ(test::RawGridTitles(form.get()), QStringList());
        if (!c.firstRow.isEmpty()) {
            QStringList cells;
            for (int column = 0; column < grid->model()->columnCount(); ++column) {
                const QString text = grid->model()->index(0, column).data().toString();
                cells << text;
                // A text wider than its column would be cut, so each cell of the first row is
                // measured in the grid's own font.
                EXPECT_LE(grid->fontMetrics().horizontalAdvance(text), grid->columnWidth(column)) << text.toStdString();
            }
            // Joined into one text, so a failure shows the whole row and a missing or extra cell
            // is noticed too.
            EXPECT_EQ(cells.join('|'), c.firstRow.join('|'));
        }
        form->Close();
    }
    // The plain lists of the client's taxes and of the e-Protocol search, in the order of their titles.
    const struct {
        std::function<TForm *()> create;
        const char *list;
        QStringList titles;
    } lists[] = {
        {[] { return CreateForm<TfrmCadImpostoCliente>(nullptr); }, "ListImposto", {"", "Código", "Imposto", "Cód. Receita"}},
        {[] { return CreateForm<TfrmPesquisaProtocolo>(nullptr); }, "Grid",
         {"", "Nº", "Emissão", "Empresa", "Telefone", "Qtd.\nCelular(es)", "Doc(s)", "Vencimento", "Gerado por",
          "Última notificação"}},
    };
    for (const auto &c : lists) {
        TFormPtr<TForm> form(c.create());
        form->Show();
        SCOPED_TRACE(form->metaObject()->className());
        auto *list = form->findChild<QAbstractItemView *>(QLatin1String(c.list));
        ASSERT_TRUE(list);
        EXPECT_EQ(test::ShownColumnTitles(list), c.titles);
        form->Close();
    }
}

// The catalogue's and the groups' coded fields are pick lists: Ctrl+Enter drops their lines
// under the edit and a second Ctrl+Enter closes them again; a typed value or a line chosen
// with Down and Enter is stored.
TEST_F(TaxWindows, CodedFieldsArePickLists)
{
    struct Pick {
        const char *edit;
        QStringList lines;
    };
    // Works on the edit named by the pick in a window that is already entering a new record. A
    // failed assertion leaves only this function, and the next pick is still tried.
    const auto drop = [](TForm *form, const Pick &p) {
        auto *edit = form->findChild<TCmTavinEdit *>(QLatin1String(p.edit));
        ASSERT_TRUE(edit) << p.edit;
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        TCmTavinList *list = edit->TavinList();
        ASSERT_TRUE(list && list->DroppedDown()) << p.edit;
        QStringList shown;
        // Reads the open list itself, so the wording and the order of all its lines are compared.
        for (int i = 0; i < list->ListBox()->count(); ++i)
            shown << list->ListBox()->item(i)->text();
        EXPECT_EQ(shown, p.lines) << p.edit;
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);  // closes it again
        EXPECT_FALSE(list->DroppedDown());
        // From the keyboard: the first line's value typed, then the next line chosen; each is
        // written to the record on leaving the edit.
        const QString first = p.lines.value(0).section(QStringLiteral(" - "), 0, 0);
        const QString second = p.lines.value(1).section(QStringLiteral(" - "), 0, 0);
        // The field is reached through the edit's own data source, so the test follows the
        // connection the edit really writes to.
        TField *field = edit->DataSource()->DataSet()->FieldByName(edit->DataField());
        QApplication::setActiveWindow(form);
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, first);
        QTest::keyClick(edit, Qt::Key_Tab);
        // Trimmed, so that blanks filling up a fixed-length column do not count as a difference.
        EXPECT_EQ(field->AsString().trimmed(), first) << p.edit;
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        // The edit holds the first line's value, so one Down leads to the second line.
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
        // Checked twice: Enter puts the value in the edit, and the Tab after it writes it to the
        // record.
        EXPECT_EQ(edit->text(), second) << p.edit;
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(field->AsString().trimmed(), second) << p.edit;
    };
    {
        auto form = open<TfrmCadImpostos>();
        // A new record is opened first, because the picks are written to the record, which must be
        // open for editing.
        form->bbtNew->click();
        const Pick picks[] = {
            {"edtGrupo", {"1 - FEDERAL", "2 - ESTADUAL", "3 - MUNICIPAL"}},
            {"edtGuia",
             {"1 - DARF", "2 - GARE ( DESATIVADO )", "3 - SIMPLES ( DESATIVADO )", "4 - DARM ( DESATIVADO )",
              "5 - GPS ( DESATIVADO )", "6 - ANEXO"}},
            {"edtAutorizaCalculo", {"S - Sim", "N - Não"}},
        };
        for (const Pick &p : picks)
            drop(form.get(), p);
        // The new record was never saved, so closing asks whether to give it up; the answer Yes
        // lets the window close and stores nothing.
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("abandonar as alterações"), BoxResult::Yes);
        form->Close();
    }
    {
        auto form = open<TfrmCadGrupoCAE>();
        form->bbtNew->click();
        const Pick picks[] = {
            {"edtMesVencimento",
             {"1 - um mês após a apuração", "2 - dois meses após a apuração", "3 - três meses após a apuração"}},
            {"edtDiaUtil",
             {"1 - imediatamente o próximo dia util ao dia vencimento",
              "2 - imediatamente o dia util anterior ao dia vencimento"}},
        };
        for (const Pick &p : picks)
            drop(form.get(), p);
        // The group register asks the same question, for its own unsaved record.
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("abandonar as alterações"), BoxResult::Yes);
        form->Close();
    }
}

// Opened without the shared data modules (a start that failed half-way), the tax register and
// the authorisation groups refuse with a plain message, as every register window does, instead
// of opening empty.
TEST(TaxWindowsWithoutModules, RefuseToOpenEmpty)
{
    // A plain test without the fixture that creates the shared modules; were they still loaded,
    // the windows would open and the test would show nothing.
    ASSERT_EQ(dmTarvix, nullptr);
    const std::function<void()> opens[] = {
        [] { TFormPtr<TfrmCadImpostos> form(CreateForm<TfrmCadImpostos>(nullptr)); },
        [] { TFormPtr<TfrmCadGrupoAutorizacao> form(CreateForm<TfrmCadGrupoAutorizacao>(nullptr)); },
    };
    for (const auto &open : opens) {
        try {
            open();
            // Reached only if the window could be created; the refusal has to come as an exception
            // out of its creation.
            ADD_FAILURE() << "the window opened without its data modules";
        } catch (const Exception &e) {
            // Only the beginning of the message is compared, which leaves its further wording
            // free.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Os dados do escritório não foram carregados")))
                << e.Message().toStdString();
        }
    }
}

} // namespace
} // namespace tarvix
