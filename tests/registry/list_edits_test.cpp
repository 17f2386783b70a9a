// Every edit of the program that offers a fixed list, used from the keyboard in its own window:
// the typed value is stored, the first letters of a line's text choose that line, and Ctrl+Enter,
// Down, Enter stores the next line's value.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_list_view.h"
#include "controls/simple/cm_radio_group.h"
#include "framework/data/cm_dataset.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "registry/clients/frm_cad_cliente.h"
#include "registry/holidays/frm_cad_feriado.h"
#include "registry/processes/frm_cad_andamento_proc.h"
#include "registry/processes/frm_cad_proc_script.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "registry/processes/frm_processos.h"
#include "registry/processes/process_upload.h"
#include "support/message_script.h"
#include "support/recording_queue.h"
#include "tests/forms/core/modal_script.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

// Works list edits by mouse and keyboard inside the windows that own them, and compares what the
// edit shows with what its dataset holds. In the first test each case opens its own window, brings
// a record to the point where it can be edited, and hands the edit and dataset to one shared check
// before closing again. The second test pairs a function that creates a window with one that finds
// its edit, so one loop serves different forms. The fixture supplies the client, process type and
// process these windows need, and replaces the upload queue and uploader.
class ListEditsTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        // Only a pointer is handed over, and queue_ belongs to the fixture, so TearDown has to
        // clear it before the fixture is destroyed.
        SetCurrentUploadQueue(&queue_);
        // The process comes last because it points to type 901 and client 10. The client is
        // written with "update or insert", so a row 10 that is already there is overwritten
        // instead of failing as a duplicate.
        Exec({"delete from PROC",
              "update or insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (10, 'C10', 'Padaria', 2) "
              "matching (ID)",
              "insert into PROC (ID, NOME) values (901, 'Abertura de empresa')",
              "insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO) values (70, 901, 10, '2024-03-01')"});
        SetProcessUploader([](int, const TOption &, QWidget *) { return true; });
    }
    void TearDown() override
    {
        SetProcessUploader({});
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }
    RecordingQueue queue_;
};

// What the user does in the list edit, with the field it writes.
using TListCheck = std::function<void(TCmTavinCustom *edit, TDataSet *data)>;

// The three stages of the check build on each other, because Down starts from the line the letters
// chose. For the holiday type, "2" is typed and stored, "e" then selects 1, and one step down
// gives 2.
TEST_F(ListEditsTest, EveryListEditTakesATypedValueAndAChoiceFromItsList)
{
    ScriptedModals modals;
    ScriptedMessages boxes;
    struct Case {
        const char *window;
        const char *field;
        const char *typed;
        QString stored;      // after typing and leaving
        const char *letters; // the start of a line's text
        QString named;       // after typing them and leaving
        QString chosen;      // after Ctrl+Enter, Down, Enter and leaving
        // Receives the check as an argument so it can run it at the right moment, while the window
        // is alive and its record can be edited.
        std::function<void(const TListCheck &)> open;
    } cases[] = {
        {"Andamento: Tipo Andamento", "TIPO_EVENTO", "2", "2", "e", "4", "5",
         [&](const TListCheck &check) {
             TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
             manager->Show();
             manager->rdgProcesso->SetItemIndex(0);
             manager->RefreshProcessList();
             ASSERT_GT(manager->CurrentProcessId(), 0);
             // Queued before EditProgress, since the handler has to be waiting when that call
             // opens the window.
             modals.Expect<TfrmCadAndamentoProc>([&](TfrmCadAndamentoProc *form) {
                 form->WaitForLoader();
                 // A new record is started only if the window did not already open on one.
                 if (form->ActiveDataSet()->State() != dsInsert)
                     form->NewRecord();
                 check(form->edtTipoEvento, form->ActiveDataSet());
                 TDataSet *ds = form->ActiveDataSet();
                 // Unlike the other cases, which cancel their record, this one saves it, so the
                 // date and description are filled in first.
                 ds->FieldByName("DATA")->SetAsDate(QDate(2024, 3, 2));
                 ds->FieldByName("DESCRICAO")->SetAsString(QStringLiteral("Documentos recebidos"));
                 form->bbtOk->click();
                 form->Close();
             });
             manager->EditProgress();
             manager->Close();
         }},
        {"Check List: Tipo Andamento", "DESCRICAO_TP_ANDAMENTO", "4", "4", "ag", "2", "3",
         [&](const TListCheck &check) {
             TFormPtr<TfrmCadTipoProcesso> type(CreateForm<TfrmCadTipoProcesso>(nullptr));
             type->Show();
             type->WaitForLoader();
             // The dataset is moved directly, not through the window, so RecordChanged is called
             // by hand before bbtModify is clicked.
             ASSERT_TRUE(tarvix_->PROC->LocateByID(901));
             type->RecordChanged();
             type->bbtModify->click();
             modals.Expect<TfrmCadProcScript>([&](TfrmCadProcScript *item) {
                 item->WaitForLoader();
                 item->StartEditing();
                 // This click has to come before the check, which stops at once if the edit is not
                 // enabled.
                 QTest::mouseClick(item->chbAplicar, Qt::LeftButton);
                 check(item->edtTipoEvento, item->ActiveDataSet());
                 item->CancelRecord();
                 item->SetModalResult(mrCancel);
             });
             type->CmButton1->click();
             // The process type has been in editing since bbtModify, so cancelling it asks for
             // confirmation.
             boxes.Expect(QStringLiteral("Deseja realmente cancelar"), BoxResult::Yes);
             type->bbtCancel->click();
         }},
        {"Cliente: Tipo Pessoa", "TIPOPESSOA", "1", "1", "J", "2", "3",
         [&](const TListCheck &check) {
             TFormPtr<TfrmCadCliente> form(CreateForm<TfrmCadCliente>(nullptr));
             form->Show();
             form->WaitForLoader();
             form->bbtNew->click();
             check(form->edTIPOPESSOA, form->ActiveDataSet());
             form->ActiveDataSet()->Cancel();
             form->Close();
         }},
        {"Feriado: Tipo", "TIPO", "2", "2", "e", "1", "2",
         [&](const TListCheck &check) {
             TFormPtr<TfrmCadFeriado> form(CreateForm<TfrmCadFeriado>(nullptr));
             form->Show();
             form->WaitForLoader();
             form->bbtNew->click();
             check(form->edtTipo, form->ActiveDataSet());
             form->ActiveDataSet()->Cancel();
             form->Close();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        // A failed ASSERT leaves only this lambda; the case that called it still goes on to close
        // its window.
        c.open([&](TCmTavinCustom *edit, TDataSet *data) {
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(edit->isEnabled());
            // Qt gives keyboard focus only within the active window, so this must come before
            // setFocus.
            QApplication::setActiveWindow(edit->window());
            edit->setFocus(Qt::TabFocusReason);
            // Selecting everything makes the typed code replace the present one instead of being
            // added to it.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            QTest::keyClick(edit, Qt::Key_Tab);  // leaving writes the field
            EXPECT_EQ(data->FieldByName(QLatin1String(c.field))->AsString().trimmed(), c.stored);

            edit->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(edit, QString::fromLatin1(c.letters));
            // The letters become the line's code at once, before the edit is left: in the client
            // case "J" gives "2", the line shown as "2 - Jurídica" in the next test.
            EXPECT_EQ(edit->text(), c.named);
            QTest::keyClick(edit, Qt::Key_Tab);
            EXPECT_EQ(data->FieldByName(QLatin1String(c.field))->AsString().trimmed(), c.named);

            edit->setFocus(Qt::TabFocusReason);
            QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);  // the list drops at the chosen line
            // One line below the one just chosen: in the client case from 2 to 3.
            QTest::keyClick(edit, Qt::Key_Down);
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(edit->text(), c.chosen);
            QTest::keyClick(edit, Qt::Key_Tab);
            EXPECT_EQ(data->FieldByName(QLatin1String(c.field))->AsString().trimmed(), c.chosen);
        });
    }
    modals.VerifyAllShown();
}

// A list edit with no panel beside it shows its line's text after the code, whole inside the
// edit: while a stored record is browsed, and while the user types another code into it.
TEST_F(ListEditsTest, ListEditsShowTheirLinesTextBrowsingAndEditing)
{
    // The register shows the holidays of the program's current year.
    const QDate holiday(ClsDBDataModule->CmSQLGlobals()->DataAtual().Ano(), 1, 25);
    // The insert gives no ID, so the case below finds this row by its DATA.
    Exec(QStringList{QStringLiteral("insert into FERIADO (DATA, DESCRICAO, TIPO, UF, CIDADE) values "
                                    "('%1', 'Aniversário da Cidade de São Paulo', 2, 'SP', 'SÃO PAULO')")
                         .arg(holiday.toString(Qt::ISODate))});
    // The text's width in pixels plus a margin of 4 must fit inside the edit: a text 100 pixels
    // wide needs at least 104.
    const auto shownWhole = [](const TCmTavinCustom *edit) {
        return edit->fontMetrics().horizontalAdvance(edit->ShownText()) + 4 <= edit->contentsRect().width();
    };
    const struct {
        const char *window;
        const char *key;
        // A QVariant, because one case looks its row up by a number and the other by a date.
        QVariant id;
        QString browsed, typed, edited;
        std::function<TClsTavinDBForm *()> create;
        // The cast down from the base form is valid only because create in the same row builds
        // that very class; change the two together.
        std::function<TCmTavinCustom *(TClsTavinDBForm *)> edit;
    } cases[] = {
        {"Cliente: Tipo Pessoa", "ID", 10, QStringLiteral("2 - Jurídica"), QStringLiteral("3"),
         QStringLiteral("3 - Estrangeiro"), [] { return CreateForm<TfrmCadCliente>(nullptr); },
         [](TClsTavinDBForm *f) { return static_cast<TfrmCadCliente *>(f)->edTIPOPESSOA; }},
        {"Feriado: Tipo", "DATA", holiday, QStringLiteral("2 - Municipal"), QStringLiteral("1"),
         QStringLiteral("1 - Estadual"), [] { return CreateForm<TfrmCadFeriado>(nullptr); },
         [](TClsTavinDBForm *f) { return static_cast<TfrmCadFeriado *>(f)->edtTipo; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        TFormPtr<TClsTavinDBForm> form(c.create());
        form->Show();
        form->WaitForLoader();
        TDataSet *data = form->ActiveDataSet();
        ASSERT_TRUE(data->Locate(QLatin1String(c.key), c.id));
        QCoreApplication::processEvents();
        TCmTavinCustom *edit = c.edit(form.get());
        // The record must still be only browsed here, or the text compared next would not be the
        // browsing one.
        ASSERT_NE(data->State(), dsEdit);
        EXPECT_EQ(edit->ShownText(), c.browsed);
        EXPECT_TRUE(shownWhole(edit)) << edit->width();

        // "Alterar", then clicked and typed into: the edit follows the new code.
        QApplication::setActiveWindow(edit->window());
        // The form is held by its base type, so the button is looked up by object name.
        QTest::mouseClick(form->findChild<QAbstractButton *>(QStringLiteral("bbtModify")), Qt::LeftButton);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        ASSERT_TRUE(edit->hasFocus());
        // Without this, typing "3" would add to the stored "2" instead of replacing it.
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(data->State(), dsEdit);
        // Read while the edit still has the focus: the line's text must follow the typing without
        // waiting for the edit to be left.
        EXPECT_EQ(edit->ShownText(), c.edited);
        EXPECT_TRUE(shownWhole(edit)) << edit->width();
        // Drops the typed code before closing, so the window does not close on a record in editing
        // and the stored row keeps its value.
        data->Cancel();
        form->Close();
    }
}

} // namespace
} // namespace tarvix::test
