// Process types with their check lists, a process through the manager (new, progress
// entries, ticks, close and reopen, sends), the stored filters, the user references that
// survive a deleted user, and the process report to PDF.
#include <QToolButton>
#include <QAbstractButton>
#include <QScreen>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <QTest>
#include <QToolBar>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_list_view.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/core/form.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "registry/processes/frm_cad_andamento_proc.h"
#include "registry/processes/frm_cad_proc_script.h"
#include "registry/processes/frm_cad_processo.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "registry/processes/frm_processos.h"
#include "registry/processes/frm_sel_processos.h"
#include "registry/processes/process_store.h"
#include "registry/processes/process_upload.h"
#include "platform/report/qr_preview.h"
#include "support/tick_box.h"
#include "support/message_script.h"
#include "support/full_length_office.h"
#include "support/typing.h"
#include "support/grid_titles.h"
#include "forms/locate/locate_form.h"
#include "forms/locate/lookup_picker.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_memo.h"
#include "controls/simple/cm_check_box.h"
#include "controls/labels/elided_label.h"
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include "tests/forms/search/input_row_typing.h"
#include "tests/registry/support/registry_modules_fixture.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace tarvix::test {
namespace {

// A name beside a key shows whole, or its start with "…" and the whole name as its tooltip.
bool OfferedWhole(const QWidget *window, QLabel *label, const QString &text)
{
    // The cast gives null for a plain label. Such a label has no cut form to examine, so the text
    // has to appear whole in the window to count as shown.
    auto *elided = qobject_cast<TElidedLabel *>(label);
    if (!elided)
        return ShowsWhole(window, text);
    (void)elided->grab();
    // The label has been rendered by grab() before its shown text is read, so the text belongs to
    // its present size.
    const QString shown = elided->ShownText();
    // Cutting the final "…" must leave a true start of the full name. For "Padaria Ação" shown as
    // "Padaria…", chopped(1) gives "Padaria", which is a prefix, and the tooltip must then equal
    // "Padaria Ação". A cut name without that tooltip counts as not shown.
    return ShowsWhole(window, text) || (shown.endsWith(QStringLiteral("…")) && text.startsWith(shown.chopped(1)) &&
                                        elided->toolTip() == text);
}

// Answers each modal window with the handler of its turn; a window left open is cancelled.
class ModalAnswers {
public:
    using Handler = std::function<void(TForm *)>;
    // Handlers are listed in the order the windows open, nested windows included. The hook
    // captures this object, so the object has to live until the action that opens the windows has
    // returned. The tests therefore keep it in the scope that makes the click.
    explicit ModalAnswers(QList<Handler> handlers) : handlers_(std::move(handlers))
    {
        // Installing the hook returns the one that was there before. It is kept so that the
        // destructor can put it back, which lets these objects nest with other users of the hook.
        previous_ = SetModalShownHook([this](TForm *form) {
            // A window with no handler left is reported as a failure, and then cancelled by the
            // code below, so the test goes on to its end instead of waiting in a modal loop.
            if (handlers_.isEmpty()) {
                ADD_FAILURE() << "unexpected modal window " << form->metaObject()->className();
            } else {
                // takeFirst() removes the handler before it runs. A handler whose click opens a
                // second modal window therefore finds the next handler at the front of the list,
                // while its own call is still in progress.
                handlers_.takeFirst()(form);
            }
            // A failed ASSERT inside a handler returns from that handler alone and leaves its
            // window open. Giving a still visible window without a result mrCancel ends its modal
            // loop. Handlers that just read from a window rely on this too, and need no closing
            // click of their own.
            if (form->isVisible() && form->ModalResult() == 0)
                form->SetModalResult(mrCancel);
        });
    }
    ~ModalAnswers()
    {
        // The previous hook goes back first, because the installed one points at this object.
        // Handlers still in the list mean that expected windows did not open: two handlers and one
        // window give the failure "1 modal windows not shown".
        SetModalShownHook(previous_);
        EXPECT_TRUE(handlers_.isEmpty()) << handlers_.size() << " modal windows not shown";
    }

private:
    // The handlers still waiting for a window, the next one to run at the front.
    QList<Handler> handlers_;
    // The hook in force before this object, given back by the destructor.
    TModalShownHook previous_;
};

// Fixture with a small process register: user 50 (MARIA), client 10 (C10) and process type 901
// with the check-list items 9011, 9012 and 9013. Uploads are replaced by a recorder, so a test can
// tell from sent_ which steps sent a process and how often.
class ProcessesTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        // PROC is emptied first, so type 901 is the one type unless a test adds more. Item 9011 is
        // the automatic one ('S', with the text "Contrato recebido" and kind 3), while 9012 and
        // 9013 are plain ('F'). The tick tests depend on that difference. The "update or insert"
        // statements work whether or not the row is already there.
        Exec({"delete from PROC",
              "insert into USUARIO (ID, USUARIO, SENHA, PRIMEIRO_NOME, ULTIMO_NOME) values (50, 'MARIA', 'x', 'Maria', "
              "'Souza')",
              "update or insert into USUARIO_MODULO (USUARIOID, MODULOID, TUDO) values (50, 8, 'S') matching "
              "(USUARIOID, MODULOID)",
              "update or insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (10, 'C10', 'Padaria "
              "Ação', 2, '12345678000195') matching (ID)",
              "insert into PROC (ID, NOME) values (901, 'Abertura de empresa')",
              "insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO, DESCRICAO_ANDAMENTO, "
              "DESCRICAO_TP_ANDAMENTO) values (9011, 901, 'Contrato assinado', 0, 'S', 'Contrato recebido', 3)",
              "insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO) values (9012, 901, "
              "'Registro na junta', 1, 'F')",
              "insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO) values (9013, 901, "
              "'Alvará', 2, 'F')"});
        // The replacement notes the process id and returns true without sending anything. It
        // captures this fixture, so it must not stay installed after the test.
        SetProcessUploader([this](int id, const TOption &, QWidget *) {
            sent_ << id;
            return true;
        });
    }
    void TearDown() override
    {
        // The recorder is removed before the base fixture is taken down, because it holds a
        // pointer to this object, and a later upload would call into a destroyed fixture.
        SetProcessUploader({});
        RegistryModulesTest::TearDown();
    }
    // Reads a type's check list from the database as "title:priority" strings, such as "Ata:4".
    // Comparing the result checks the items, their order and their stored numbers at once. Ties in
    // priority are ordered by ID, so the result does not vary between runs.
    QStringList Titles(int type)
    {
        QStringList titles;
        for (const QVariantList &row :
             Rows(QStringLiteral("select TITULO, PRIORIDADE from PROC_SCRIPT where PROCID = %1 order by PRIORIDADE, ID")
                      .arg(type)))
            titles << row[0].toString() + QLatin1Char(':') + row[1].toString();
        return titles;
    }

    // One process id for each upload call, in call order. Repeated sends of the same process are
    // kept, so the size counts the sends.
    QList<int> sent_;
};

// A copy keeps the order of the source items but gets new priorities that continue after the
// highest one in the target type. The source's own numbers 0, 1 and 2 are not carried over, since
// they would mix the copies with the items already there.
TEST_F(ProcessesTest, CopyingACheckListAppendsAfterTheLastPriority)
{
    // Type 902 has a single item at priority 4, not 0, which tells "after the last priority" apart
    // from "after the number of items". Type 903 has no items and covers the empty target.
    Exec({"insert into PROC (ID, NOME) values (902, 'Alteração')",
          "insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE) values (9021, 902, 'Ata', 4)",
          "insert into PROC (ID, NOME) values (903, 'Baixa')"});
    // Both copies share a transaction owned by the test, so CopyCheckList leaves the commit to its
    // caller. It is committed before the lists are read back through the fixture's queries.
    TOrvIBTransaction transaction;
    transaction.SetDefaultDatabase(module_->dbMain());
    // The return value is the number of items copied, which is three for type 901 whatever the
    // target already holds.
    EXPECT_EQ(CopyCheckList(&transaction, 901, 902), 3);
    EXPECT_EQ(CopyCheckList(&transaction, 901, 903), 3);
    transaction.Commit();
    // The highest priority in type 902 is 4, so the three copies get 4 + 1 = 5, then 6 and 7, and
    // "Ata" stays in front.
    EXPECT_EQ(Titles(902), (QStringList{"Ata:4", "Contrato assinado:5", "Registro na junta:6", "Alvará:7"}));
    // With no item in the target the numbering starts at 1, although the source starts at 0.
    EXPECT_EQ(Titles(903), (QStringList{"Contrato assinado:1", "Registro na junta:2", "Alvará:3"}));
    // Priority 1 of type 903 is the copy of item 9011. Its progress text must come along, or
    // ticking the copied item would have no text for its entry.
    EXPECT_EQ(Scalar("select DESCRICAO_ANDAMENTO from PROC_SCRIPT where PROCID = 903 and PRIORIDADE = 1").toString(),
              QStringLiteral("Contrato recebido"));
}

TEST_F(ProcessesTest, TypeWindowStoresItsItemsAndTheirOrderWithTheType)
{
    TFormPtr<TfrmCadTipoProcesso> form(CreateForm<TfrmCadTipoProcesso>(nullptr));
    form->Show();
    form->WaitForLoader();
    // The test moves the cursor of the shared PROC data set itself and then calls RecordChanged(),
    // so the window loads the check list of type 901 at once and the test need not wait for the
    // window to notice the new record.
    ASSERT_TRUE(tarvix_->PROC->LocateByID(901));
    form->RecordChanged();
    ASSERT_EQ(form->CmListView->ItemCount(), 3);

    // Moving the last item up twice and cancelling leaves the stored order.
    ScriptedMessages boxes;
    // The answer is queued before the click that raises the question, since the box opens and is
    // answered inside that click.
    boxes.Expect(QStringLiteral("Deseja realmente cancelar"), BoxResult::Yes);
    form->bbtModify->click();
    form->CmListView->setCurrentItem(form->CmListView->Item(2));
    // The selected item starts at index 2. The first two calls take it to 1 and then to 0, and the
    // third finds no row above. The moved item stays selected, so the calls need no new selection
    // between them.
    form->MoveCheckListItem(-1);
    form->MoveCheckListItem(-1);
    form->MoveCheckListItem(-1);  // beyond the top: no change
    EXPECT_EQ(form->CmListView->Item(0)->text(0), QStringLiteral("Alvará"));
    form->bbtCancel->click();
    // Cancelling puts the stored order back on screen, so the moves had changed the window's list
    // and not the database.
    EXPECT_EQ(form->CmListView->Item(0)->text(0), QStringLiteral("Contrato assinado"));

    // A new type's items are kept on screen until the type is posted; then they are stored
    // with it, in the order shown.
    form->bbtNew->click();
    // The new type already has its key before it is posted. The test keeps it to look for the
    // type's items in the database, both before and after the save.
    const int type = tarvix_->PROC->FieldByName("ID")->AsInteger();
    ASSERT_GT(type, 0);
    tarvix_->PROC->FieldByName("NOME")->SetAsString(QStringLiteral("Encerramento"));
    // Adds one item through the item window. An invalid `kind` leaves the kind field untouched.
    // With `expectError` the save must be refused by the errors window, and the item is then
    // dropped. The handlers refer to these parameters, which is sound because the window closes
    // before the lambda returns.
    const auto addItem = [&form](const QString &title, const QString &automatic, QVariant kind, bool expectError) {
        QList<ModalAnswers::Handler> answers{[&](TForm *w) {
            auto *item = qobject_cast<TfrmCadProcScript *>(w);
            ASSERT_NE(item, nullptr);
            item->WaitForLoader();
            item->StartEditing();
            TDataSet *ds = item->ActiveDataSet();
            ds->FieldByName("TITULO")->SetAsString(title);
            ds->FieldByName("DESCRICAO_AUTOMATICO")->SetAsString(automatic);
            if (kind.isValid())
                ds->FieldByName("DESCRICAO_TP_ANDAMENTO")->SetAsInteger(kind.toInt());
            // On a refused item the errors window opens inside this click and is answered by the
            // second handler. Control then comes back here, and the record is cancelled so that
            // the item window can close without the item.
            item->bbtOk->click();
            if (expectError)
                item->CancelRecord();
        }};
        if (expectError)
            answers << [](TForm *w) {
                auto *errors = qobject_cast<TClsErrorsForm *>(w);
                ASSERT_NE(errors, nullptr);
                // An automatic item with no progress text and with kind 9 breaks two rules. Both
                // messages must be in the same errors window, so the user sees all of the item's
                // problems at one go and not one after each attempt.
                EXPECT_TRUE(errors->Lines().join('|').contains(
                    QStringLiteral("< CHECK LIST > - Falta informar a descrição do andamento!")))
                    << errors->Lines().join('|').toStdString();
                EXPECT_TRUE(errors->Lines().join('|').contains(QStringLiteral("Tipo de andamento inválido!")));
                errors->bbtNo->click();
            };
        // The answers have to be in place before the button is clicked. They are checked at the
        // end of the lambda, so an errors window that should have opened and did not is reported
        // for the call that expected it.
        ModalAnswers modals(answers);
        form->CmButton1->click();
    };
    addItem(QStringLiteral("Distrato"), QStringLiteral("F"), {}, false);  // no kind needed
    addItem(QStringLiteral("Baixa CNPJ"), QStringLiteral("S"), 9, true);  // refused
    addItem(QStringLiteral("Baixa municipal"), QStringLiteral("F"), {}, false);
    // The refused "Baixa CNPJ" is not in the list, which leaves "Distrato" at index 0 and "Baixa
    // municipal" at index 1.
    ASSERT_EQ(form->CmListView->ItemCount(), 2);
    // No row exists under the new type's key yet. Stored earlier, the items would be left behind
    // if the user cancelled the type.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PROC_SCRIPT where PROCID = %1").arg(type)).toInt(), 0);

    form->CmListView->setCurrentItem(form->CmListView->Item(1));
    // This moves "Baixa municipal" above "Distrato", so the order shown differs from the order of
    // entry and the save has to follow the former.
    form->MoveCheckListItem(-1);
    form->bbtOk->click();
    EXPECT_EQ(form->State(), dsBrowse);
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from PROC where ID = %1").arg(type)).toString(),
              QStringLiteral("Encerramento"));
    // Saving numbers the items from 0 by their row in the window, so the item entered last gets 0
    // after the move.
    EXPECT_EQ(Titles(type), (QStringList{"Baixa municipal:0", "Distrato:1"}));

    // Alterar, "Remover..." an item and Gravar, on this one workstation: nobody else changed
    // the check list, so no box; the stored list is what the window shows.
    boxes.VerifyAllShown();
    form->bbtModify->click();
    ASSERT_EQ(form->State(), dsEdit);
    // The first row, "Baixa municipal", is removed. "Distrato" was stored with priority 1 and must
    // be renumbered to 0 by the save, which closes the gap left by the removed item.
    form->CmListView->setCurrentItem(form->CmListView->Item(0));
    QTest::mouseClick(form->CmButton3, Qt::LeftButton);
    ASSERT_EQ(form->CmListView->ItemCount(), 1);
    form->bbtOk->click();
    EXPECT_EQ(form->State(), dsBrowse);
    EXPECT_EQ(Titles(type), (QStringList{"Distrato:0"}));
    // A second edit right after a removal checks that the window knows its own last save as the
    // stored state, and does not mistake it for a change made elsewhere.
    form->bbtModify->click();
    addItem(QStringLiteral("Baixa estadual"), QStringLiteral("F"), {}, false);
    form->bbtOk->click();
    EXPECT_EQ(form->State(), dsBrowse);
    // The rows on screen are written in the same "title:number" form that Titles() returns, with
    // the row index as the number. The comparison then holds wherever the window places the new
    // item.
    QStringList shown;
    for (int i = 0; i < form->CmListView->ItemCount(); ++i)
        shown << form->CmListView->Item(i)->text(0) + QLatin1Char(':') + QString::number(i);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(Titles(type), shown) << "stored in the order shown";
}

// Each check-list item saved with its type writes its line of the user log as a record's line:
// a new item with every field it holds (the tick, the kind and the text too), a changed one with
// each field that changed, before and after, a removed one with what it held. The item is typed
// in its window as the user does.
// A type's check list shows its items' titles only: nothing on a line looks like a tick, and a
// click where a line's box would be, Space on it, browsing and Alterar with Gravar leave its lines,
// and the stored items, as they were.
TEST_F(ProcessesTest, TheTypesCheckListOffersNoTickThatNothingStores)
{
    TFormPtr<TfrmCadTipoProcesso> form(CreateForm<TfrmCadTipoProcesso>(nullptr));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(tarvix_->PROC->LocateByID(901));
    form->RecordChanged();
    TCmListView *list = form->CmListView;
    ASSERT_EQ(list->ItemCount(), 3);
    // Reads the items from the database, not from the window, one joined string per item with its
    // key and the fields a tick could have touched. Taken before and after, the two lists show any
    // stored change or change of order.
    const auto stored = [this] {
        QStringList rows;
        for (const QVariantList &row :
             Rows(QStringLiteral("select ID, TITULO, DESCRICAO_AUTOMATICO, DESCRICAO_ANDAMENTO, DESCRICAO_TP_ANDAMENTO "
                                 "from PROC_SCRIPT where PROCID = 901 order by PRIORIDADE, ID")))
            rows << QVariant(row).toStringList().join(QLatin1Char(';'));
        return rows;
    };
    const QStringList before = stored();
    // Qt views draw a check box when the model returns a valid value for Qt::CheckStateRole, and
    // "unchecked" is a valid value too. Testing for validity therefore finds an empty box as well
    // as a ticked one.
    const auto ticks = [list] {
        QStringList found;
        for (int i = 0; i < list->ItemCount(); ++i) {
            const QModelIndex line = list->model()->index(i, 0);
            if (line.data(Qt::CheckStateRole).isValid()) // a box is drawn
                found << line.data().toString();
        }
        return found;
    };
    // Tries both ways a user could toggle a row: the mouse on the place where a box would be, then
    // Space on the row that click selected.
    const auto clickBoxAndSpace = [list](int row) {
        ClickTickBox(list, list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_Space);
    };
    // The same attempts are made while browsing and while editing, because a list may take input
    // in one state and not in the other. The second pass stays in edit mode, so the save after the
    // loop would store whatever the clicks had changed.
    for (const char *state : {"browsing", "Alterar"}) {
        SCOPED_TRACE(state);
        if (QLatin1String(state) == QLatin1String("Alterar"))
            QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        for (int row = 0; row < list->ItemCount(); ++row)
            clickBoxAndSpace(row);
        // The titles are joined into one string so that a failure prints which rows showed a box.
        EXPECT_EQ(ticks().join(QLatin1Char('|')).toStdString(), "");
    }
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(list->ItemCount(), 3);
    EXPECT_EQ(ticks().join(QLatin1Char('|')).toStdString(), "");
}

// One edit of the type adds an item, changes another and removes a third, so a single save has to
// write three lines of different kinds.
TEST_F(ProcessesTest, ACheckListItemsLogLineNamesEveryFieldTheItemHolds)
{
    TFormPtr<TfrmCadTipoProcesso> form(CreateForm<TfrmCadTipoProcesso>(nullptr));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(tarvix_->PROC->LocateByID(901));
    form->RecordChanged();
    ASSERT_EQ(form->CmListView->ItemCount(), 3);
    // Replaces a field's content by keyboard. The old text is selected and deleted first, so
    // nothing of it is left in front of the new one, and Tab then leaves the field as a user would
    // before going on.
    const auto retype = [](TfrmCadProcScript *item, QLineEdit *edit, const QString &text) {
        QApplication::setActiveWindow(item);
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    };
    // Wraps the part that differs, the typing, in the steps common to all item windows: wait for
    // the loader, start editing, type, save. The function is captured by value because the
    // returned handler runs after this call's reference parameter is gone.
    const auto itemWindow = [](const std::function<void(TfrmCadProcScript *)> &type) -> ModalAnswers::Handler {
        return [type](TForm *w) {
            auto *item = qobject_cast<TfrmCadProcScript *>(w);
            ASSERT_NE(item, nullptr);
            item->WaitForLoader();
            item->StartEditing();
            type(item);
            QTest::mouseClick(item->bbtOk, Qt::LeftButton);
        };
    };
    // The log lines written under the item window's name, in the order they were stored.
    const auto lines = [this] {
        QStringList texts;
        for (const QVariantList &row : Rows("select LOG from USUARIO_LOG where FORMNAME = 'frmCadProcScript' order by ID"))
            texts << row.value(0).toString();
        return texts;
    };
    // The number of lines already there. Skipping that many later leaves just the lines of this
    // save, whatever the log held before.
    const int before = int(lines().size());
    ScriptedMessages boxes;
    QApplication::setActiveWindow(form.get());
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    ASSERT_EQ(form->State(), dsEdit);
    {
        ModalAnswers added({itemWindow([&](TfrmCadProcScript *item) {
            retype(item, item->edtTitulo, QStringLiteral("Certidão negativa"));
            QTest::mouseClick(item->chbAplicar, Qt::LeftButton);
            retype(item, item->edtTipoEvento, QStringLiteral("2"));
            retype(item, item->edtDescricao, QStringLiteral("Certidão pedida à prefeitura"));
        })});
        QTest::mouseClick(form->CmButton1, Qt::LeftButton);
    }
    // The kind goes from 3 to 4 and the text is replaced, but the title is left alone. The
    // expected line must therefore name two fields and not mention the title.
    form->CmListView->setCurrentItem(form->CmListView->Item(0)); // "Contrato assinado"
    {
        ModalAnswers changed({itemWindow([&](TfrmCadProcScript *item) {
            retype(item, item->edtTipoEvento, QStringLiteral("4"));
            retype(item, item->edtDescricao, QStringLiteral("Contrato conferido"));
        })});
        QTest::mouseClick(form->CmButton2, Qt::LeftButton);
    }
    // "Alvará" is still at index 2, since the added item did not push it down. It is a plain item
    // with no kind and no progress text.
    form->CmListView->setCurrentItem(form->CmListView->Item(2)); // "Alvará"
    QTest::mouseClick(form->CmButton3, Qt::LeftButton);
    // The log lines come with the save of the type, after the three item changes have been made in
    // the window's list.
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    ASSERT_EQ(form->State(), dsBrowse);

    QStringList written = lines().mid(before);
    // Sorting frees the check from the order in which the save writes its lines. "Excluído",
    // "Inserido" and "Modificado" are already in alphabetical order in the expected list.
    written.sort();
    // A removed item is logged with the fields it held, so the empty kind and text of "Alvará" are
    // left out. An inserted one marks its values with ">>", and a changed one gives the old and
    // the new value. Stored codes appear as words: 'F' as "Não", kind 3 as "3 - Aguardando
    // resultado".
    QStringList expected{
        QStringLiteral("Item Excluído:|Título:Alvará|Aplicar andamento no processo quando este for checado:Não."),
        QStringLiteral("Item Inserido:|Título:>>Certidão negativa|Aplicar andamento no processo quando este for "
                       "checado:>>Sim|Tipo Andamento:>>2 - Aguardando dados do cliente|Descrição Andamento:>>Certidão "
                       "pedida à prefeitura."),
        QStringLiteral("Item Modificado: | \"Tipo Andamento\": \"3 - Aguardando resultado\" >> \"4 - Em "
                       "processamento\" | \"Descrição Andamento\": \"Contrato recebido\" >> \"Contrato conferido\"."),
    };
    EXPECT_EQ(written, expected);
}

// Follows one process through its whole life. The steps build on each other: the number of uploads
// and of progress entries is carried from one to the next, so a step added in between changes the
// numbers expected after it.
TEST_F(ProcessesTest, AProcessThroughNewProgressTicksCloseAndReopen)
{
    ScriptedMessages boxes;
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    // The process is closed further on and must still be the current one to be reopened, so the
    // list has to show processes in every state from the start.
    manager->rdgProcesso->SetItemIndex(0);  // "Todos"
    manager->RefreshProcessList();

    // New: posted in the process window's own transaction, then found in the manager's list.
    {
        ModalAnswers modals({[](TForm *w) {
            auto *form = qobject_cast<TfrmCadProcesso *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            EXPECT_EQ(form->ActiveTransaction(), form->Transaction);  // its own
            form->StartEditing();
            TDataSet *ds = form->ActiveDataSet();
            // The type and the note are set through the data set, while the client and the
            // responsible user are given by their codes in the edits. Saving must turn "C10" into
            // client 10 and "MARIA" into user 50.
            ds->FieldByName("PROCID")->SetAsInteger(901);
            ds->FieldByName("OBSERVACAO_CLIENTE")->SetAsString(QStringLiteral("Aguardando documentos"));
            form->edtCliente->setText(QStringLiteral("C10"));
            form->edtUsuarioResp->setText(QStringLiteral("MARIA"));
            form->bbtOk->click();
        }});
        manager->NewProcess();
    }
    // The creator, the web flag and the start date were not entered by the test. The window has to
    // supply them: the current user 1, 'S' and today's date.
    const auto row = Rows("select ID, CLIENTEID, RESPONSAVELID, CRIADOID, ENVIAR_WEB, INICIO from PROCESSO");
    ASSERT_EQ(row.size(), 1);
    const int id = row[0][0].toInt();
    EXPECT_EQ(row[0][1].toInt(), 10);
    EXPECT_EQ(row[0][2].toInt(), 50);
    EXPECT_EQ(row[0][3].toInt(), 1);
    EXPECT_EQ(row[0][4].toString(), QStringLiteral("S"));
    EXPECT_EQ(row[0][5].toDate(), QDate::currentDate());
    // After the window closes, the manager's list must stand on the new process, because the steps
    // below act on the current one.
    EXPECT_EQ(manager->CurrentProcessId(), id);
    // The three items come from type 901, so the check list was loaded for the new process without
    // a further call.
    ASSERT_EQ(manager->CmListView->ItemCount(), 3);

    // A progress entry, committed by the manager when the window closes, then sent.
    {
        ModalAnswers modals({[](TForm *w) {
            auto *form = qobject_cast<TfrmCadAndamentoProc *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            TDataSet *ds = form->ActiveDataSet();
            // NewRecord() is skipped when the window has already opened on a new entry, so no
            // second blank one is started over the first.
            if (ds->State() != dsInsert)
                form->NewRecord();
            ds->FieldByName("DATA")->SetAsDate(QDate(2024, 3, 2));
            ds->FieldByName("DESCRICAO")->SetAsString(QStringLiteral("Documentos recebidos"));
            ds->FieldByName("TIPO_EVENTO")->SetAsInteger(2);
            ds->FieldByName("ENVIAR_WEB")->SetAsString(QStringLiteral("S"));
            form->bbtOk->click();
            // Closing the window ends EditProgress(), after which the entry can be looked for in
            // the database.
            form->Close();
        }});
        manager->EditProgress();
    }
    // The entry is found under user 1, which the test did not set, so the window fills in who
    // wrote it.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PROCESSO_EVE where PROCESSOID = %1 and USUARIOID = 1 and "
                                    "DESCRICAO = 'Documentos recebidos'")
                         .arg(id))
                  .toInt(),
              1);
    // One upload in all so far, although the new process was itself stored with ENVIAR_WEB 'S'.
    EXPECT_EQ(sent_, QList<int>{id});

    // Ticking the automatic item adds its entry and sends; a plain item sends nothing.
    manager->CmListView->SetChecked(manager->CmListView->Item(0), true);
    EXPECT_TRUE(manager->pnlCmdCheckList->isVisibleTo(manager.get()));
    manager->SaveCheckList();
    EXPECT_FALSE(manager->pnlCmdCheckList->isVisibleTo(manager.get()));
    // The text and the kind 3 are those of item 9011. This is what DESCRICAO_AUTOMATICO 'S' means
    // for a tick: it writes a progress entry of its own, marked for the web.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PROCESSO_EVE where PROCESSOID = %1 and DESCRICAO = "
                                    "'Contrato recebido' and TIPO_EVENTO = 3 and ENVIAR_WEB = 'S'")
                         .arg(id))
                  .toInt(),
              1);
    EXPECT_EQ(sent_.size(), 2);
    EXPECT_FALSE(manager->CmListView->Item(0)->text(2).isEmpty());  // "Data/Hora"
    // Item 9012 is plain, so its tick is stored without an entry. With nothing new to publish, the
    // number of uploads stays at 2.
    manager->CmListView->SetChecked(manager->CmListView->Item(1), true);
    manager->SaveCheckList();
    EXPECT_EQ(sent_.size(), 2);
    // Unticking the automatic item takes its entry away again. Of the two entries, "Contrato
    // recebido" goes and "Documentos recebidos" stays. The process is sent once more, the third
    // time, since its published entries have changed.
    manager->CmListView->SetChecked(manager->CmListView->Item(0), false);
    manager->SaveCheckList();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PROCESSO_EVE where PROCESSOID = %1").arg(id)).toInt(), 1);
    EXPECT_EQ(sent_.size(), 3);

    // Close, then reopen: each logged, committed and sent.
    boxes.Expect(QStringLiteral("Deseja realmente encerrar este processo?"), BoxResult::Yes);
    // The same method closes and reopens. Which of the two it does, and which question it asks,
    // depends on the state of the current process.
    manager->CloseOrReopen();
    EXPECT_EQ(Scalar(QStringLiteral("select ENCERRADO from PROCESSO where ID = %1").arg(id)).toString(),
              QStringLiteral("T"));
    EXPECT_EQ(manager->bbtEncerrar->text(), QStringLiteral("Reabrir"));
    // A closed process cannot be edited until it is reopened.
    EXPECT_FALSE(manager->bbtModify->isEnabled());
    boxes.Expect(QStringLiteral("Deseja realmente reabrir este processo?"), BoxResult::No);
    manager->CloseOrReopen();  // "No" changes nothing
    EXPECT_EQ(manager->bbtEncerrar->text(), QStringLiteral("Reabrir"));
    boxes.Expect(QStringLiteral("Deseja realmente reabrir este processo?"), BoxResult::Yes);
    manager->CloseOrReopen();
    // Reopening clears the column to null and does not write another letter. Queries for open
    // processes must therefore accept null, as the filter for status 2 does.
    EXPECT_TRUE(Scalar(QStringLiteral("select ENCERRADO from PROCESSO where ID = %1").arg(id)).isNull());
    EXPECT_EQ(manager->bbtEncerrar->text(), QStringLiteral("Encerrar"));
    // The answer "No" left no line, so there are two lines for three calls.
    EXPECT_EQ(LogTexts("frmProcessos"),
              (QStringList{QStringLiteral("Processo No.: %1 encerrado").arg(id),
                           QStringLiteral("Processo No.: %1 reaberto").arg(id)}));
    // Three uploads came before, and closing and reopening add one each. The refused reopening
    // adds none.
    EXPECT_EQ(sent_.size(), 5);
    boxes.VerifyAllShown();
    manager->Close();
}

// A user creates a process and its first progress entry with the keyboard and the mouse alone:
// keys typed, the type chosen by its name in its find window (Ctrl+Enter and the button beside
// the number), a wrong type number refused where it is typed, the client and the responsible
// user chosen in their find windows, dates typed as digits, a note typed; reopened, the window
// shows the names beside the keys and what is left of each note.
TEST_F(ProcessesTest, ProcessAndProgressEntryEnteredByKeyboardAndMouse)
{
    TClsFindForm::RegisterWithDataForms();
    // Home puts the cursor before the first digit, so the digits fill the date from its start.
    // They are typed without separators, the day first: "01032026" is 1 March 2026.
    const auto typeDate = [](QWidget *edit, const char *digits) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, QLatin1String(digits));
    };
    // Builds a handler that picks a known row in a find window. It also copies the window's
    // caption and column titles to the caller's variables while the window is open, so they can be
    // compared after it has closed. The pointers are captured by value, as the handler runs after
    // this call has returned.
    const auto pick = [](QString *caption, QStringList *columns, const char *field, QVariant key) {
        return [=](TForm *w) {
            auto *find = qobject_cast<TClsLocateForm *>(w);
            ASSERT_NE(find, nullptr);
            *caption = find->Caption();
            *columns = GridTitles(find->grdBrowse);
            ASSERT_TRUE(find->grdBrowse->DataSet()->Locate(QLatin1String(field), key));
            QTest::mouseClick(find->btOk, Qt::LeftButton);
        };
    };
    // The type's find window: its name typed in the input row's name cell, found, chosen.
    const auto pickByName = [](QString *caption, QStringList *columns, const char *typed) {
        return [=](TForm *w) {
            auto *find = qobject_cast<TClsLocateForm *>(w);
            ASSERT_NE(find, nullptr);
            *caption = find->Caption();
            *columns = GridTitles(find->grdBrowse);
            EXPECT_TRUE(find->btCad->isVisible()) << "the type register opens from the find window";
            // The column is looked up by its field name and not by a fixed position. indexOf()
            // gives -1 when the field is missing, which the next check turns into a clear failure
            // before any cell is clicked.
            const int name = int(find->grdInput->Fields().indexOf(QStringLiteral("NOME")));
            ASSERT_GE(name, 0);
            // Part of a name is enough. "contratual" finds "Alteração contratual com mudança de
            // endereço" from the middle, and "abertura" finds "Abertura de empresa" in spite of
            // the capital letter. The test then accepts the row the search stands on.
            ClickInputCellAndType(find->grdInput, name, QString::fromUtf8(typed));
            QTest::mouseClick(find->btLocate, Qt::LeftButton);
            QTest::mouseClick(find->btOk, Qt::LeftButton);
        };
    };
    Exec("insert into PROC (ID, NOME) values (902, 'Alteração contratual com mudança de endereço')");
    ScriptedMessages boxes;
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    QString clientCaption, userCaption, typeCaption, typeCaption2;
    QStringList clientColumns, userColumns, typeColumns, typeColumns2;
    QString clientName, userName, typeName, typeName2, typeNumber;
    {
        // The first handler is the process window, and it is still running while the four find
        // windows open from inside it. The rest of the list must therefore follow the order of its
        // actions: the type twice, then the client, then the user.
        ModalAnswers modals({[&](TForm *w) {
                                 auto *form = qobject_cast<TfrmCadProcesso *>(w);
                                 ASSERT_NE(form, nullptr);
                                 form->WaitForLoader();
                                 form->StartEditing();
                                 // A number no type has is refused as the user leaves the field.
                                 boxes.Expect(QStringLiteral("Tipo de Processo inválido!"), BoxResult::Ok);
                                 // No type has the number 999. Tab leaves the field, the message
                                 // is shown, and the field must get the focus back with no name
                                 // beside it, so the user can correct the number where it was
                                 // typed.
                                 QTest::mouseClick(form->edtTipoProcesso, Qt::LeftButton);
                                 QTest::keyClicks(form->edtTipoProcesso, "999");
                                 QTest::keyClick(form->edtTipoProcesso, Qt::Key_Tab);
                                 QCoreApplication::processEvents();  // the check after leaving
                                 QCoreApplication::processEvents();  // the focus given back
                                 EXPECT_TRUE(form->edtTipoProcesso->hasFocus());
                                 EXPECT_EQ(form->pnlTipoProcesso->text(), "");
                                 // Chosen by name: Ctrl+Enter in the field, then the button beside it.
                                 QTest::keyClick(form->edtTipoProcesso, Qt::Key_Return, Qt::ControlModifier);
                                 // The name and the number of the first choice are noted here,
                                 // before the button below replaces them. The first pick gives 902
                                 // and the second 901, so the stored process must hold 901.
                                 typeName = form->pnlTipoProcesso->text();
                                 typeNumber = form->edtTipoProcesso->text();
                                 QTest::mouseClick(form->btnTipoProcesso, Qt::LeftButton);
                                 typeName2 = form->pnlTipoProcesso->text();
                                 QTest::mouseClick(form->edtCliente, Qt::LeftButton);
                                 QTest::keyClick(form->edtCliente, Qt::Key_Return, Qt::ControlModifier);
                                 clientName = form->pkCliente->Panel->text();
                                 typeDate(form->edtDataInicio, "01032026");
                                 typeDate(form->edtDataTermino, "31122026");
                                 QTest::mouseClick(form->pkUsuarioResp->Button, Qt::LeftButton);
                                 userName = form->pkUsuarioResp->Panel->text();
                                 QTest::mouseClick(form->memObservacao->viewport(), Qt::LeftButton);
                                 for (const QChar c : QStringLiteral("Contrato em análise")) {
                                     // Typed as the keyboard sends it: the key's text, accents too.
                                     QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                                     QCoreApplication::sendEvent(form->memObservacao, &press);
                                 }
                                 QTest::mouseClick(form->bbtOk, Qt::LeftButton);
                             },
                             pickByName(&typeCaption, &typeColumns, "contratual"),
                             pickByName(&typeCaption2, &typeColumns2, "abertura"),
                             pick(&clientCaption, &clientColumns, "ID", 10),
                             pick(&userCaption, &userColumns, "USUARIO", "MARIA")});
        QTest::mouseClick(manager->bbtNew, Qt::LeftButton);
    }
    // The captions and columns were collected by the handlers and are compared here, where a
    // mismatch cannot cut short the handling of a window.
    EXPECT_EQ(typeCaption, "Pesquisa Tipo Processo");
    EXPECT_EQ(typeColumns.join('|'), "Código|Tipo Processo");
    EXPECT_EQ(typeNumber, "902");
    EXPECT_EQ(typeName, "Alteração contratual com mudança de endereço");
    EXPECT_EQ(typeCaption2, "Pesquisa Tipo Processo");
    EXPECT_EQ(typeName2, "Abertura de empresa");
    EXPECT_EQ(clientCaption, "Pesquisa Cliente");
    EXPECT_EQ(clientColumns.join('|'), "Código|Razão Social/Nome|C.N.P.J./C.P.F.|Endereço ( Rua, Av. etc.. )|Número|"
                                       "Complemento|Bairro|Cidade|UF|CEP");
    EXPECT_EQ(clientName, "Padaria Ação");
    EXPECT_EQ(userCaption, "Pesquisa de Usuários");
    EXPECT_EQ(userColumns.join('|'), "Usuário|Nome");
    EXPECT_EQ(userName, "Maria Souza");
    const auto process = Rows("select ID, PROCID, CLIENTEID, RESPONSAVELID, INICIO, TERMINO from PROCESSO");
    ASSERT_EQ(process.size(), 1);
    const int id = process[0][0].toInt();
    // The second choice of type replaced the first. 901 is stored, not 902.
    EXPECT_EQ(process[0][1].toInt(), 901);
    EXPECT_EQ(process[0][2].toInt(), 10);
    EXPECT_EQ(process[0][3].toInt(), 50);
    EXPECT_EQ(process[0][4].toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(process[0][5].toDate(), QDate(2026, 12, 31));

    // Reopened to change it, the window shows the chosen names beside the keys.
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadProcesso *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            form->StartEditing();
            // The same variables are filled again from the reopened window. This time the names
            // come from the stored keys and not from a choice just made.
            clientName = form->pkCliente->Panel->text();
            userName = form->pkUsuarioResp->Panel->text();
            typeName = form->pnlTipoProcesso->text();
            // "Contrato em análise" has 19 characters, so 255 - 19 = 236 are left. The other note
            // was not filled in, and its counter shows the full 255.
            EXPECT_EQ(form->edtQtd->text(), QString::number(255 - 19));
            EXPECT_EQ(form->edtQtd2->text(), "255");
            boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
            QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
        }});
        QTest::mouseClick(manager->bbtModify, Qt::LeftButton);
    }
    EXPECT_EQ(clientName, "Padaria Ação");
    EXPECT_EQ(userName, "Maria Souza");
    EXPECT_EQ(typeName, "Abertura de empresa");
    EXPECT_EQ(Scalar(QStringLiteral("select OBSERVACAO from PROCESSO where ID = %1").arg(id)).toString(),
              "Contrato em análise");

    {
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadAndamentoProc *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            // The process has no entry yet and the test types at once, so the window has to open
            // on a new entry by itself.
            typeDate(form->edtData, "02032026");
            QTest::mouseClick(form->edtDescricao, Qt::LeftButton);
            QTest::keyClicks(form->edtDescricao, "Contrato enviado");
            QTest::mouseClick(form->edtTipoEvento, Qt::LeftButton);
            QTest::keyClicks(form->edtTipoEvento, "2");
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            form->Close();
        }});
        QTest::mouseClick(manager->btnNovoAnd, Qt::LeftButton);
    }
    // The date, the text and the kind must be those typed, and a single row must exist: closing
    // the window after the save may not leave a blank entry behind.
    const auto entry = Rows(QStringLiteral("select DATA, DESCRICAO, TIPO_EVENTO from PROCESSO_EVE where PROCESSOID = %1")
                                .arg(id));
    ASSERT_EQ(entry.size(), 1);
    EXPECT_EQ(entry[0][0].toDate(), QDate(2026, 3, 2));
    EXPECT_EQ(entry[0][1].toString(), "Contrato enviado");
    EXPECT_EQ(entry[0][2].toInt(), 2);
    manager->Close();
}

// The process window opens, new or to change, with the focus in the first field the user fills
// ("Tipo Processo"); the fields that take no input ("Núm. Processo", "Criado por", the note
// counters) are drawn on the window's face and Tab passes them by.
TEST_F(ProcessesTest, TheProcessWindowOpensInTheFirstFieldTheUserFills)
{
    Exec("insert into PROCESSO (ID, PROCID, CLIENTEID, CRIADOID, RESPONSAVELID, INICIO) values (5001, 901, 10, 1, 50, "
         "'2026-03-01')");
    ScriptedMessages boxes;
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    manager->rdgProcesso->SetItemIndex(0);
    manager->RefreshProcessList();
    // The same checks run for a new process and for an existing one, since each way of opening
    // goes through a different button. The button's name in the trace tells which of them failed.
    for (TCmButton *opening : {manager->bbtNew, manager->bbtModify}) {
        SCOPED_TRACE(opening->objectName().toStdString());
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadProcesso *>(w);
            ASSERT_NE(form, nullptr);
            QApplication::setActiveWindow(form);
            form->WaitForLoader();
            form->StartEditing();
            // The focus is checked for null first, so a window without a focused field gives a
            // failure and not a crash.
            ASSERT_NE(form->focusWidget(), nullptr);
            EXPECT_EQ(form->focusWidget()->objectName(), QStringLiteral("edtTipoProcesso"));
            // The element type is spelled out because the edits are of different classes and have
            // QLineEdit as their common base.
            for (QLineEdit *readOnly : std::initializer_list<QLineEdit *>{form->CmTavinFloat1, form->edtUsuarioCriador,
                                                                          form->edtQtd, form->edtQtd2}) {
                SCOPED_TRACE(readOnly->objectName().toStdString());
                EXPECT_TRUE(readOnly->isReadOnly());
                // A read-only edit must have the window's background colour in place of the normal
                // field colour, so it does not look as if it could be typed in.
                EXPECT_EQ(readOnly->palette().color(QPalette::Active, QPalette::Base),
                          form->palette().color(QPalette::Active, QPalette::Window));
                // Without the Tab bit in its focus policy the edit is left out of the Tab chain.
                EXPECT_FALSE(readOnly->focusPolicy() & Qt::TabFocus);
            }
            QTest::mouseClick(form->edtDataTermino, Qt::LeftButton);
            QTest::keyClick(form->edtDataTermino, Qt::Key_Tab);
            EXPECT_EQ(form->focusWidget(), form->edtUsuarioResp);  // "Criado por" passed by
            boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
            QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
        }});
        QTest::mouseClick(opening, Qt::LeftButton);
    }
    boxes.VerifyAllShown();
    manager->Close();
}

TEST_F(ProcessesTest, FilterConditionsAndStoredFiltersPerUser)
{
    // The filter's values stand in the order status, client, responsible user, type. Status 1 asks
    // for closed processes, 2 for open ones, and 0 sets no condition. A zero key likewise adds
    // none.
    struct Case {
        TProcessFilter filter;
        QString where;
    } cases[] = {
        {{0, 0, 0, 0}, ""},
        {{1, 10, 0, 0}, " ( P.ENCERRADO = 'T' )  and  ( P.CLIENTEID = :FCLIENTEID ) "},
        {{2, 0, 50, 901},
         " ( P.ENCERRADO <> 'T' or P.ENCERRADO is NULL ) and  ( P.PROCID = :FPROCID )  and  ( P.RESPONSAVELID = "
         ":FRESPONSAVELID ) "},
    };
    // The text is compared exactly, spaces included. Keys appear as named parameters such as
    // :FCLIENTEID and not as values, so the caller has to bind a parameter for every nonzero key.
    for (const Case &c : cases)
        EXPECT_EQ(ProcessFilterWhere(c.filter), c.where);

    // The write and the reads name no user. They go by the current user of the SQL globals, user 1
    // here.
    WriteStoredProcessFilters({0, 10, 50, 901});
    TProcessFilter stored = ReadStoredProcessFilters();
    EXPECT_EQ(stored.ClienteId, 10);
    EXPECT_EQ(stored.ResponsavelId, 50);
    EXPECT_EQ(stored.ProcId, 901);
    // User 50 has stored nothing and reads 0 for the client. User 1 is put back right after,
    // because the rest of the test reads and writes the filters of that user.
    module_->CmSQLGlobals()->SetUsuarioID(50);  // another user keeps filters of their own
    EXPECT_EQ(ReadStoredProcessFilters().ClienteId, 0);
    module_->CmSQLGlobals()->SetUsuarioID(1);

    // A stored client that was deleted leaves the client edit empty; a code that matches no
    // client filters nothing.
    Exec({"insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO) values (70, 901, 10, '2024-03-01')",
          "insert into CLIENTE (ID, CODIGO, NOME) values (11, 'C11', 'Outro')",
          "insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO) values (71, 901, 11, '2024-03-01')"});
    // The client is deleted after the filter has been stored, so the manager opens with a key that
    // no longer leads to a client.
    WriteStoredProcessFilters({0, 11, 0, 0});
    Exec("delete from CLIENTE where ID = 11");
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    EXPECT_TRUE(manager->edtApelido->text().isEmpty());
    manager->rdgProcesso->SetItemIndex(0);
    manager->edtApelido->setText(QStringLiteral("NAOEXISTE"));
    manager->RefreshProcessList();
    // An unknown code does not empty the list. One process is listed, because process 71 no longer
    // shows once its client is gone.
    EXPECT_EQ(tarvix_->PROCESSO->RecordCount(), 1);
    manager->edtApelido->setText(QStringLiteral("C10"));
    manager->RefreshProcessList();
    EXPECT_EQ(manager->CurrentProcessId(), 70);
    manager->Close();
    // Closing the manager stores the filters last used, so the dead key 11 is replaced by client
    // 10.
    EXPECT_EQ(ReadStoredProcessFilters().ClienteId, 10);
}

TEST_F(ProcessesTest, DeletingAUserKeepsTheirProcesses)
{
    // The user is deleted with plain SQL, so it is the database itself, and no code of a window,
    // that must clear the references. The user's module rows are deleted first and the user after
    // them.
    Exec({"insert into PROCESSO (ID, PROCID, CLIENTEID, CRIADOID, RESPONSAVELID, INICIO) values (80, 901, 10, 50, 50, "
          "'2024-03-01')",
          "insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO) values (800, 80, 50, "
          "'2024-03-02', 'Início', 1)",
          "delete from USUARIO_MODULO where USUARIOID = 50", "delete from USUARIO where ID = 50"});
    const auto row = Rows("select CRIADOID, RESPONSAVELID from PROCESSO where ID = 80");
    // The process is still there, with its creator and its responsible user set to null. Code that
    // reads these columns has to expect null, in progress entries too.
    ASSERT_EQ(row.size(), 1);
    EXPECT_TRUE(row[0][0].isNull());
    EXPECT_TRUE(row[0][1].isNull());
    EXPECT_TRUE(Scalar("select USUARIOID from PROCESSO_EVE where ID = 800").isNull());
}

// Enter takes the progress entry's user from field to field he fills: after "Descrição" to
// "Tipo Andamento", over the counter "Max. 255" beside it, and after the type over the user's
// name, which only shows; Shift+Enter goes back the same way.
TEST_F(ProcessesTest, EnterInTheProgressEntryGoesToTheNextFieldTheUserFills)
{
    Exec("insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO) values (70, 901, 10, '2024-03-01')");
    ScriptedMessages boxes;
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    ASSERT_EQ(manager->CurrentProcessId(), 70);
    QStringList forward, backward;
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadAndamentoProc *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            QApplication::setActiveWindow(form);
            // Sends Enter to whichever widget has the focus and then notes the name of the one
            // that has it afterwards. The paths collected this way show where each key press led,
            // with an empty name when nothing has the focus.
            const auto enter = [&](Qt::KeyboardModifiers modifiers, QStringList &path) {
                QTest::keyClick(form->focusWidget(), Qt::Key_Return, modifiers);
                path << (form->focusWidget() ? form->focusWidget()->objectName() : QString());
            };
            QTest::mouseClick(form->edtData, Qt::LeftButton);
            QTest::keyClick(form->edtData, Qt::Key_Home);
            QTest::keyClicks(form->edtData, "02032026");
            QTest::mouseClick(form->edtDescricao, Qt::LeftButton);
            TypeText(form->edtDescricao, QStringLiteral("Contrato social enviado à Junta Comercial"));
            enter({}, forward);
            // The digit goes to the focused widget and not to a named one. Had Enter stopped at
            // the counter, the kind would stay empty and the stored row below would not match.
            QTest::keyClicks(form->focusWidget(), "2");
            enter({}, forward);
            // Two steps back from the check box lead to the kind and then to the description, so
            // the counter is passed over in this direction as well.
            enter(Qt::ShiftModifier, backward);
            enter(Qt::ShiftModifier, backward);
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            form->Close();
        }});
        QTest::mouseClick(manager->btnNovoAnd, Qt::LeftButton);
    }
    EXPECT_EQ(forward, (QStringList{"edtTipoEvento", "CmCheckBox1"}));
    EXPECT_EQ(backward, (QStringList{"edtTipoEvento", "edtDescricao"}));
    EXPECT_EQ(Rows("select DATA, DESCRICAO, TIPO_EVENTO from PROCESSO_EVE where PROCESSOID = 70"),
              (QList<QVariantList>{{QDate(2026, 3, 2), QStringLiteral("Contrato social enviado à Junta Comercial"), 2}}));
    boxes.VerifyAllShown();
    manager->Close();
}

// "Adicionar" with the focus in "Data": the new entry's date is typed at once, as in a field
// just entered (the cursor was left after the previous date, where no digit has room).
TEST_F(ProcessesTest, AfterAdicionarTheFocusedFieldTakesTheNextEntrysValue)
{
    Exec("insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO) values (70, 901, 10, '2024-03-01')");
    ScriptedMessages boxes;
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    ASSERT_EQ(manager->CurrentProcessId(), 70);
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadAndamentoProc *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            QApplication::setActiveWindow(form);
            // Fills all but the date. The date is left to the caller, since how it takes its
            // digits is what this test is about.
            const auto describe = [&](const QString &description) {
                QTest::mouseClick(form->edtDescricao, Qt::LeftButton);
                QTest::keyClicks(form->edtDescricao, description);
                QTest::mouseClick(form->edtTipoEvento, Qt::LeftButton);
                QTest::keyClicks(form->edtTipoEvento, "2");
            };
            // The description comes first and the date last in the first entry, so the focus is in
            // the date field when the entry is added.
            describe(QStringLiteral("Contrato enviado"));
            QTest::mouseClick(form->edtData, Qt::LeftButton);
            QTest::keyClicks(form->edtData, "02032026");
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            // The click on the button must not take the focus away from the date field, as the
            // user goes on typing there.
            ASSERT_EQ(form->focusWidget(), form->edtData);
            // Neither a click nor Home comes before the digits. They fit only if the cursor has
            // gone back to the start for the new entry; "18122026" must become 18 December 2026.
            QTest::keyClicks(form->edtData, "18122026");
            describe(QStringLiteral("Contrato registrado"));
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            form->Close();
        }});
        QTest::mouseClick(manager->btnNovoAnd, Qt::LeftButton);
    }
    EXPECT_EQ(Rows("select DATA, DESCRICAO from PROCESSO_EVE where PROCESSOID = 70 order by DATA"),
              (QList<QVariantList>{{QDate(2026, 3, 2), QStringLiteral("Contrato enviado")},
                                   {QDate(2026, 12, 18), QStringLiteral("Contrato registrado")}}));
    boxes.VerifyAllShown();
    manager->Close();
}

// Extracts the text of a PDF with the pdftotext command, which has to be installed where the tests
// run. "-layout" keeps the text in its place on the page, and the final "-" sends it to standard
// output. If the command cannot be started the result is an empty string.
QString PdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished();
    return QString::fromUtf8(text.readAllStandardOutput());
}

TEST_F(ProcessesTest, ReportToPdf)
{
    // Process 90 has a responsible user, a note, one ticked item and two entries. Process 91 is
    // closed and has none of these. Between them they cover the filled and the empty form of each
    // part of the report.
    Exec({"insert into PROCESSO (ID, PROCID, CLIENTEID, RESPONSAVELID, INICIO, ENVIAR_WEB, OBSERVACAO) values (90, 901, "
          "10, 50, '2024-03-01', 'S', 'Nota do escritório')",
          "insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO, ENCERRADO) values (91, 901, 10, '2024-04-01', 'T')",
          "insert into PROCESSO_SCRIPT (PROC_SCRIPTID, PROCESSOID, USUARIOID) values (9012, 90, 50)",
          "insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB) values "
          "(900, 90, 50, '2024-03-05', 'Primeiro andamento', 1, 'S')",
          "insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB) values "
          "(901, 90, 50, '2024-03-09', 'Segundo andamento', 4, 'N')"});
    const QString pdf = dir_.File(QStringLiteral("processos.pdf"));
    // Prints with the given options and returns the text of the PDF, or an empty string when no
    // file was written. A new dialog is made for every run, so no option carries over from the one
    // before.
    const auto run = [&](bool all, bool checkList, int first, int last) {
        TFormPtr<TfrmSelProcessos> dialog(CreateForm<TfrmSelProcessos>(nullptr));
        dialog->show();
        // The dialog proposes the lowest and the highest process number, 90 and 91 here. This is
        // checked before the test writes its own range over them.
        EXPECT_EQ(dialog->edtInicio->text(), QStringLiteral("90"));
        EXPECT_EQ(dialog->edtFim->text(), QStringLiteral("91"));
        dialog->edtInicio->setText(QString::number(first));
        dialog->edtFim->setText(QString::number(last));
        dialog->chbAndamento->setChecked(all);
        dialog->chbCheckList->setChecked(checkList);
        dialog->SetExportPDF(true);
        dialog->SetFileNamePDF(pdf);
        // The file of the previous run is removed first. Otherwise a run that prints nothing would
        // return the old text and look like a success.
        QFile::remove(pdf);
        dialog->btnOKClick();
        return QFile::exists(pdf) ? PdfText(pdf) : QString();
    };

    // With `all` off, just the latest entry of a process is printed: the one of 9 March for
    // process 90, not the one of 5 March.
    QString out = run(false, true, 90, 91);
    EXPECT_TRUE(out.contains(QStringLiteral("ANDAMENTO PROCESSO")));
    EXPECT_TRUE(out.contains(QStringLiteral("12.345.678/0001-95")));
    EXPECT_TRUE(out.contains(QStringLiteral("Maria Souza")));
    EXPECT_TRUE(out.contains(QStringLiteral("Último Andamento")));
    EXPECT_TRUE(out.contains(QStringLiteral("09/03/2024")));
    EXPECT_TRUE(out.contains(QStringLiteral("Segundo andamento")));
    EXPECT_FALSE(out.contains(QStringLiteral("Primeiro andamento")));
    EXPECT_TRUE(out.contains(QStringLiteral("--/--/----")));  // process 91 has no entry
    EXPECT_TRUE(out.contains(QStringLiteral("Não existe andamento para este processo.")));
    EXPECT_TRUE(out.contains(QStringLiteral("[X]")));
    // The unticked items print as a pair of brackets with blanks between them. The pattern accepts
    // any number of blanks, since the text extraction may widen them.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("\\[\\s+\\]"))));
    EXPECT_TRUE(out.contains(QStringLiteral("Encerrado")));

    out = run(true, false, 90, 90);
    // With all entries printed, the older one comes first. indexOf() gives -1 for a missing text,
    // which would pass this comparison, so the next line makes sure the first entry is really
    // there.
    EXPECT_LT(out.indexOf(QStringLiteral("Primeiro andamento")), out.indexOf(QStringLiteral("Segundo andamento")));
    EXPECT_GE(out.indexOf(QStringLiteral("Primeiro andamento")), 0);
    EXPECT_FALSE(out.contains(QStringLiteral("[X]")));
    EXPECT_FALSE(out.contains(QStringLiteral("CheckList"))); // not asked for: no heading without its list
    EXPECT_FALSE(out.contains(QStringLiteral("Não existe andamento")));

    // A reversed range prints nothing and says why.
    ModalAnswers modals({[](TForm *w) {
        auto *errors = qobject_cast<TClsErrorsForm *>(w);
        ASSERT_NE(errors, nullptr);
        EXPECT_TRUE(errors->Lines().join('|').contains(QStringLiteral("O número final é menor que o inicial.")));
        errors->bbtNo->click();
    }});
    // The handler above answers the errors window that opens inside this run. The empty result
    // shows that no PDF was written, as run() had removed the old one.
    EXPECT_TRUE(run(false, false, 91, 90).isEmpty());

    // From the manager: its status and client, whatever the range.
    TFormPtr<TfrmSelProcessos> dialog(CreateForm<TfrmSelProcessos>(nullptr));
    // The manager hands over status 1 (closed) and client 10. That selects process 91 alone, so
    // the range fields are hidden and the note of process 90 must be missing from the print.
    dialog->SetFromManager({1, 10, 0, 0});
    dialog->show();
    EXPECT_FALSE(dialog->edtInicio->isVisible());
    dialog->SetExportPDF(true);
    dialog->SetFileNamePDF(pdf);
    QFile::remove(pdf);
    dialog->btnOKClick();
    out = PdfText(pdf);
    EXPECT_TRUE(out.contains(QStringLiteral("Encerrado")));
    EXPECT_FALSE(out.contains(QStringLiteral("Nota do escritório")));
}

// "Imprimir" of the manager opens the report's selection dialog modally; its preview is used
// (closed with its own button) while the dialog still waits. The report has no text layout,
// so "Texto ( Matricial )" cannot be chosen.
TEST_F(ProcessesTest, PreviewFromThePrintDialogIsUsableWhileTheDialogWaits)
{
    Exec("insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO) values (90, 901, 10, '2024-03-01')");
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    manager->rdgProcesso->SetItemIndex(0);
    manager->RefreshProcessList();
    bool previewClosed = false;
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *dialog = qobject_cast<TfrmSelProcessos *>(w);
            ASSERT_NE(dialog, nullptr);
            ASSERT_NE(dialog->rgModoImpressao->Button(1), nullptr);
            // The choice without a layout is disabled, not hidden, so the button must exist before
            // its state is tested.
            EXPECT_FALSE(dialog->rgModoImpressao->Button(1)->isEnabled());
            QTest::mouseClick(dialog->rgSaida->Button(0), Qt::LeftButton);  // "Video"
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
            TQRPreviewWindow *preview = nullptr;
            // The preview is a top-level window of its own and not a child of the dialog, so it is
            // searched for among all top-level widgets. Hidden ones are passed over.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TQRPreviewWindow *>(top); p && p->isVisible())
                    preview = p;
            ASSERT_NE(preview, nullptr);
            // Closing may delete the window. A QPointer turns null in that case, so the check
            // after the click does not touch a deleted object.
            QPointer<TQRPreviewWindow> alive(preview);
            QToolBar *tools = preview->findChild<QToolBar *>();
            ASSERT_NE(tools, nullptr);
            QWidget *close = nullptr;
            // The action is found by its text and then its button on the tool bar is clicked with
            // the mouse. Triggering the action directly would work even if the dialog kept mouse
            // input away from the preview, and would prove nothing.
            for (QAction *action : tools->actions())
                if (action->text() == QLatin1String("Fechar"))
                    close = tools->widgetForAction(action);
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
            // A deleted window and a hidden one both count as closed.
            previewClosed = !alive || !alive->isVisible();
            // The dialog is still open at this point and has to be ended, so that the click on the
            // manager's button can return.
            dialog->btnCancel->click();
        }});
        QTest::mouseClick(manager->btnImpressora, Qt::LeftButton);
    }
    EXPECT_TRUE(previewClosed) << "the preview did not take the click while the dialog waited";
    manager->Close();
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// The manager as it is drawn: the process list with its two-line columns, state colours and
// legend, the progress entries under their titles, the filters chosen through the find windows
// (whose columns read the client look-up's labels), and sending only with a process listed.
TEST_F(ProcessesTest, ManagerGridsLegendAndFilterFindWindows)
{
    TClsFindForm::RegisterWithDataForms();
    // Client 12 has no process and gives an empty list. Process 70 is open with one entry, and
    // process 71 is closed, so both state colours appear in the grid.
    Exec({"insert into CLIENTE (ID, CODIGO, NOME) values (12, 'C12', 'Sem processos')",
          "insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO, TERMINO) values (70, 901, 10, '2024-03-01', "
          "'2024-04-30')",
          "insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO, ENCERRADO) values (71, 901, 10, '2024-03-05', 'T')",
          "insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB) values "
          "(700, 70, 50, '2024-03-02', 'Contrato recebido', 3, 'S')"});
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    manager->rdgProcesso->Button(0)->click();  // "Todos"
    ASSERT_EQ(tarvix_->PROCESSO->RecordCount(), 2);

    EXPECT_EQ(GridTitles(manager->CmDBGrid1), (QStringList{" ", "Núm.", "Iníc./Térm.", "Cliente/Tipo Processo"}));
    EXPECT_EQ(GridTitles(manager->CmDBGrid2), (QStringList{"Web", "Data", "Descrição", "Tipo Andamento", "Usuário"}));
    EXPECT_EQ(RawGridTitles(manager.get()), QStringList());
    EXPECT_TRUE(manager->CmDBGrid1->MultiLine()) << "dates and client over type take two lines";
    // The process list opens wide enough for its columns.
    for (const QString &narrow : NarrowViews(manager.get()))
        EXPECT_FALSE(narrow.startsWith(QLatin1String("CmDBGrid1:"))) << narrow.toStdString();
    for (int row = 0; row < 2; ++row) {
        // The expected colour follows from the row's own state, so the check holds in whatever
        // order the two processes are listed: light green for a closed one, pale yellow for an
        // open one.
        const bool closed = manager->CmDBGrid1->RowValue(row, "ENCERRADO").toString() == "T";
        EXPECT_EQ(manager->CmDBGrid1->CellColor(row, 1), closed ? QColor(196, 255, 196) : QColor(255, 255, 225));
    }
    QStringList legend;
    for (QLabel *label : manager->findChild<QWidget *>("pnlLegenda")->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            legend << label->text();
    EXPECT_EQ(legend, (QStringList{"Encerrado", "Em andamento"}));

    // A client without processes, chosen through the find window: nothing to edit or send.
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *find = qobject_cast<TClsLocateForm *>(w);
            ASSERT_NE(find, nullptr);
            ASSERT_TRUE(find->grdBrowse->DataSet()->Locate("ID", 12));
            find->btOk->click();
        }});
        manager->pkApelido->Button->click();
    }
    // The edit takes the client's code and not the key 12 that was located. The choice alone has
    // also filtered the list, with no refresh called by the test.
    EXPECT_EQ(manager->edtApelido->text(), "C12");
    EXPECT_TRUE(tarvix_->PROCESSO->IsEmpty());
    EXPECT_FALSE(manager->btnEnviar->isEnabled());
    EXPECT_FALSE(manager->btnNovoAnd->isEnabled());

    // The client, the type and the user through their find windows.
    QStringList clientColumns, typeColumns, userColumns;
    {
        // One handler for each of the three clicks below, in the same order. The windows open one
        // after the other here and are not nested.
        ModalAnswers modals({[&](TForm *w) {
                                 auto *find = qobject_cast<TClsLocateForm *>(w);
                                 ASSERT_NE(find, nullptr);
                                 clientColumns = GridTitles(find->grdBrowse);
                                 ASSERT_TRUE(find->grdBrowse->DataSet()->Locate("ID", 10));
                                 find->btOk->click();
                             },
                             [&](TForm *w) {
                                 auto *find = qobject_cast<TClsLocateForm *>(w);
                                 ASSERT_NE(find, nullptr);
                                 typeColumns = GridTitles(find->grdBrowse);
                                 ASSERT_TRUE(find->grdBrowse->DataSet()->Locate("ID", 901));
                                 find->btOk->click();
                             },
                             [&](TForm *w) {
                                 auto *find = qobject_cast<TClsLocateForm *>(w);
                                 ASSERT_NE(find, nullptr);
                                 // This handler reads the columns and does not confirm.
                                 // ModalAnswers then cancels the window, so no user filter is set
                                 // and both processes stay in the list.
                                 userColumns = GridTitles(find->grdBrowse);
                             }});
        manager->pkApelido->Button->click();
        manager->pkTipoProcesso->Button->click();
        manager->pkUsuario->Button->click();
    }
    EXPECT_EQ(clientColumns, (QStringList{"Código", "Razão Social/Nome", "C.N.P.J./C.P.F.", "UF", "Cidade",
                                          "Endereço ( Rua, Av. etc.. )", "Número", "Complemento", "Bairro", "CEP"}));
    EXPECT_EQ(typeColumns, (QStringList{"Código", "Tipo Processo"}));
    EXPECT_EQ(userColumns, (QStringList{"Usuário", "Nome"}));
    EXPECT_EQ(manager->edtApelido->text(), "C10");
    EXPECT_EQ(manager->lblApelido->text(), "Padaria Ação");
    EXPECT_EQ(manager->edtTipoProcesso->text(), "901");
    EXPECT_EQ(manager->lblTipoProcesso->text(), "Abertura de empresa");
    // Client 10 and type 901 match processes 70 and 71, so the list is full again after the empty
    // client, and sending is allowed once more.
    EXPECT_EQ(tarvix_->PROCESSO->RecordCount(), 2);
    EXPECT_TRUE(manager->btnEnviar->isEnabled());
    manager->Close();
}

// The process windows' lists show their columns in the order the office knows them: the manager's
// check list (its grids are checked with its legend), the progress window's entries (the same
// titles as the manager's) and the type's check list.
TEST_F(ProcessesTest, ProgressWindowGridShowsTheEntriesColumns)
{
    Exec({"insert into PROCESSO (ID, PROCID, CLIENTEID, INICIO) values (70, 901, 10, '2024-03-01')",
          "insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB) values "
          "(700, 70, 50, '2024-03-02', 'Contrato recebido', 3, 'N')"});
    {
        // The type window lives in a block of its own and is gone before the manager opens, as
        // both work on the same shared data sets.
        TFormPtr<TfrmCadTipoProcesso> type(CreateForm<TfrmCadTipoProcesso>(nullptr));
        type->Show();
        type->WaitForLoader();
        EXPECT_EQ(ShownColumnTitles(type->CmListView), QStringList{"Lista"});
    }
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    ASSERT_EQ(manager->CurrentProcessId(), 70);
    const QStringList entries{"Web", "Data", "Descrição", "Tipo Andamento", "Usuário"};
    // The first title carries the number of the current process, so it changes with the process
    // and cannot be a fixed text.
    EXPECT_EQ(ShownColumnTitles(manager->CmListView), (QStringList{"Check List Processo No. 70", "Checado por", "Data/Hora"}));
    QStringList titles, raw;
    QString kind;
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadAndamentoProc *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            // The titles are copied while the window exists. The handler leaves the window open,
            // and ModalAnswers cancels it afterwards.
            titles = ShownColumnTitles(form->gridActiveDataSet);
            raw = RawGridTitles(form);
            kind = form->gridActiveDataSet->RowDisplayText(0, "calcTipoEvento");
        }});
        ScriptedMessages boxes;
        manager->btnNovoAnd->click();
    }
    EXPECT_EQ(titles, entries);
    EXPECT_EQ(raw, QStringList());
    // The grid shows the words for the kind and not the stored number 3.
    EXPECT_EQ(kind, "Aguardando resultado");
    manager->Close();
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// The type window with its check-list item window, then the manager: the shared data sets the
// type window moved onto its own transaction come back, so the manager opens and closes cleanly.
TEST_F(ProcessesTest, ManagerOpensAndClosesAfterTheTypeWindowsCheckList)
{
    // Both ways for the type window to end are tried in turn. The data sets are shared, so the
    // second case also starts from what the first one left behind.
    struct Case {
        const char *name;
        bool closeTypeWindow;  // closed by the user, or freed with its owner
    } cases[] = {{"closed", true}, {"freed", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            TFormPtr<TfrmCadTipoProcesso> type(CreateForm<TfrmCadTipoProcesso>(nullptr));
            type->Show();
            type->WaitForLoader();
            ASSERT_TRUE(tarvix_->PROC->LocateByID(901));
            type->RecordChanged();
            QTest::mouseClick(type->bbtModify, Qt::LeftButton);
            // Two questions of the same wording are expected, one from each window. Their order
            // matters: the item window is cancelled while the type window is still waiting behind
            // it.
            ScriptedMessages boxes;
            boxes.Expect(QStringLiteral("Deseja realmente cancelar"), BoxResult::Yes)   // the item
                .Expect(QStringLiteral("Deseja realmente cancelar"), BoxResult::Yes);  // the type
            {
                ModalAnswers answers({[](TForm *w) {
                    auto *item = qobject_cast<TfrmCadProcScript *>(w);
                    ASSERT_NE(item, nullptr);
                    item->WaitForLoader();
                    item->StartEditing();
                    // The tick changes the item, so there is something to give up when it is
                    // cancelled.
                    QTest::mouseClick(item->chbAplicar, Qt::LeftButton);
                    QTest::mouseClick(item->bbtCancel, Qt::LeftButton);
                }});
                QTest::mouseClick(type->CmButton1, Qt::LeftButton);
            }
            QTest::mouseClick(type->bbtCancel, Qt::LeftButton);
            // Without this call the window is still open when the block ends, and its deletion
            // alone has to give the data sets back.
            if (c.closeTypeWindow)
                type->Close();
            boxes.VerifyAllShown();
        }
        TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
        manager->Show();
        manager->rdgProcesso->SetItemIndex(0);
        EXPECT_NO_THROW(manager->RefreshProcessList());
        EXPECT_NO_THROW(manager->Close());
        EXPECT_FALSE(manager->isVisible());
        // A data set left without a transaction could not be opened by the next window. Both sets
        // that the type window had moved must have one again.
        EXPECT_NE(tarvix_->PROC->Transaction(), nullptr);
        EXPECT_NE(tarvix_->PROC_SCRIPT->Transaction(), nullptr);
    }
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// The office whose texts fill their columns: the manager shows the process type's name of 80
// characters and the progress grid its kind and user in view; the process, reopened, shows the
// client's name of 50 characters and the type's name whole beside their keys at the opening
// size, and the note counters what is left of each full note.
class ProcessesFullLengthTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        // Seeds the office into the test's database and keeps the texts it used, so the tests
        // compare with those and not with copies of their own.
        office_ = SeedFullLengthOffice(dbPath_);
    }
    FullLengthOffice office_;
};

TEST_F(ProcessesFullLengthTest, NamesBesideKeysAndGridsShowTheirLongestTexts)
{
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    manager->rdgProcesso->SetItemIndex(0);
    manager->RefreshProcessList();
    // An empty grid has no cut text and would pass the checks below, so at least one process is
    // required first.
    ASSERT_GE(manager->CmDBGrid1->DataSet()->RecordCount(), 1); // the office holds several processes
    QCoreApplication::processEvents();
    EXPECT_EQ(CutCellTexts(manager->CmDBGrid1, QStringLiteral("CmDBGrid1")).join('\n').toStdString(), "");
    EXPECT_EQ(CutCellTexts(manager->CmDBGrid2, QStringLiteral("CmDBGrid2")).join('\n').toStdString(), "");
    QString typeName, clientName;
    bool typeWhole = false, clientWhole = false;
    QString counter, clientCounter;
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadProcesso *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            form->StartEditing();
            typeName = form->pnlTipoProcesso->text();
            clientName = form->pkCliente->Panel->text();
            // Whole, or its start with "…" and the whole name as tooltip: never past the window.
            auto *type = qobject_cast<TElidedLabel *>(form->pnlTipoProcesso);
            ASSERT_NE(type, nullptr);
            (void)type->grab();
            // The same rule as in OfferedWhole(), written out because the label is needed again
            // below, and because here it must be an elided label and nothing else.
            typeWhole = ShowsWhole(form, office_.processType) ||
                        (type->ShownText().endsWith(QStringLiteral("…")) &&
                         office_.processType.startsWith(type->ShownText().chopped(1)) &&
                         type->toolTip() == office_.processType);
            // The label's rectangle is brought into the window's coordinates. It must lie inside
            // completely, since a label running past the edge could count as whole while its end
            // is out of sight.
            EXPECT_TRUE(form->rect().contains(QRect(type->mapTo(form, QPoint()), type->size())));
            clientWhole = OfferedWhole(form, form->pkCliente->Panel, office_.clientName);
            counter = form->edtQtd->text();
            clientCounter = form->edtQtd2->text();
            // The record is cancelled by a direct call and not by the button, as no answer to a
            // cancel question is queued in this test.
            form->CancelRecord();
        }});
        QTest::mouseClick(manager->bbtModify, Qt::LeftButton);
    }
    EXPECT_EQ(typeName, office_.processType);
    EXPECT_EQ(clientName, office_.clientName);
    EXPECT_TRUE(typeWhole);
    EXPECT_TRUE(clientWhole);
    // The counter shows the characters still free, so a note of 255 characters leaves 0.
    EXPECT_EQ(counter, QString::number(255 - office_.processNote.size()));
    EXPECT_EQ(clientCounter, QString::number(255 - office_.processClientNote.size()));

    // The progress entries' window at its opening size: each entry's date whole, a description
    // of 255 characters its start with "…".
    SetProcessUploader([](int, const TOption &, QWidget *) { return true; });
    QStringList entriesCut;
    int entries = 0;
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadAndamentoProc *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            QCoreApplication::processEvents();
            // The number of rows is taken along with the cut texts, so an empty grid cannot pass
            // for one without cut texts.
            entries = form->gridActiveDataSet->model()->rowCount();
            entriesCut = CutCellTexts(form->gridActiveDataSet, QStringLiteral("gridActiveDataSet"));
            // A new entry that the window has opened by itself is dropped before closing, so it is
            // neither stored nor asked about.
            if (form->ActiveDataSet()->State() == dsInsert)
                form->CancelRecord();
            form->Close();
        }});
        QTest::mouseClick(manager->btnNovoAnd, Qt::LeftButton);
    }
    // The uploader installed for this test is taken out again here, because this fixture has no
    // TearDown of its own to do it.
    SetProcessUploader({});
    EXPECT_GT(entries, 0);
    EXPECT_EQ(entriesCut.join('\n').toStdString(), "");
    manager->Close();
}

// The office's processes split by the filter the user clicks: the closed one only under
// "Encerrado", the open ones under "Em andamento", all under "Todos".
TEST_F(ProcessesFullLengthTest, StatusFilterSplitsTheOfficesOpenAndClosedProcesses)
{
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    // Walks through the grid's data set and collects the keys. They are sorted because the test is
    // about which processes are listed, not in what order. The walk leaves the data set at its
    // end, so a following step cannot count on the current record.
    const auto listed = [&] {
        QList<int> ids;
        TDataSet *ds = manager->CmDBGrid1->DataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            ids.append(ds->FieldByName(QStringLiteral("ID"))->AsInteger());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // The office's three processes have consecutive keys, and the third is the closed one.
    constexpr int kOpen = FullLengthOffice::kProcess, kOtherOpen = kOpen + 1, kClosed = kOpen + 2;
    for (const auto &[index, expected] : {std::pair{1, QList<int>{kClosed}},
                                          std::pair{2, QList<int>{kOpen, kOtherOpen}},
                                          std::pair{0, QList<int>{kOpen, kOtherOpen, kClosed}}}) {
        QRadioButton *button = manager->rdgProcesso->Button(index);
        ASSERT_TRUE(button);
        SCOPED_TRACE(button->text().toStdString());
        QStyleOptionButton option;
        option.initFrom(button);
        // The click goes to the round mark itself, whose place is asked from the style. The middle
        // of the widget could lie beside both mark and text when the button is wider than its
        // label.
        const QRect mark = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
        QTest::mouseClick(button, Qt::LeftButton, {}, mark.center());
        ASSERT_TRUE(button->isChecked());
        EXPECT_EQ(listed(), expected);
    }
    manager->Close();
}

// A seeded process changed as a user does: Alterar, the responsible chosen again among the
// office's users in "Pesquisa de Usuários" (ADMIN is never among them), both dates typed after
// Tab and a double click in the edit, Gravar; the process keeps what was typed.
TEST_F(ProcessesFullLengthTest, AlterarTypedDatesAndResponsibleAreStored)
{
    TClsFindForm::RegisterWithDataForms();
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    manager->rdgProcesso->SetItemIndex(0);
    manager->RefreshProcessList();
    ASSERT_EQ(manager->CurrentProcessId(), FullLengthOffice::kProcess);
    // Tab from the field before, then a double click on the edit's text, then the digits.
    const auto typeDate = [](TForm *form, QWidget *before, QWidget *edit, const char *digits) {
        // The date edit may be a line edit itself or a widget with one directly inside. The digits
        // have to go to the one that takes the keys, so that one is looked up first.
        QWidget *text = qobject_cast<QLineEdit *>(edit) ? edit
                                                        : edit->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(text, nullptr);
        // The focus enters by Tab from the field before, as it does for a user working by
        // keyboard. Entering that way may select the text or move the cursor, and the double click
        // then comes on top of that state.
        before->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(before, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_TRUE(edit->hasFocus() || text->hasFocus()) << edit->objectName().toStdString();
        // The double click is sent to the window at the edit's position, not to the edit itself.
        // Qt then delivers it as it would a real one, so anything lying over the edit would
        // receive it instead.
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, text->mapTo(form, text->rect().center()));
        QTest::keyClicks(text, QLatin1String(digits));
    };
    QStringList users;
    QString responsible, shownBefore;
    ScriptedMessages boxes;
    {
        // The process window comes first and the find window opens inside its handler, so the
        // users are listed and one is chosen before the dates are typed.
        ModalAnswers modals({[&](TForm *w) {
                                 auto *form = qobject_cast<TfrmCadProcesso *>(w);
                                 ASSERT_NE(form, nullptr);
                                 form->WaitForLoader();
                                 form->StartEditing();
                                 QCoreApplication::processEvents();
                                 shownBefore = form->edtUsuarioResp->text();
                                 QTest::mouseClick(form->pkUsuarioResp->Button, Qt::LeftButton);
                                 responsible = form->pkUsuarioResp->Panel->text();
                                 typeDate(form, form->edtCliente, form->edtDataInicio, "05012026");
                                 typeDate(form, form->edtDataInicio, form->edtDataTermino, "30062027");
                                 QTest::mouseClick(form->bbtOk, Qt::LeftButton);
                             },
                             [&](TForm *w) {
                                 auto *find = qobject_cast<TClsLocateForm *>(w);
                                 ASSERT_NE(find, nullptr);
                                 TDataSet *list = find->grdBrowse->DataSet();
                                 // All the users offered are collected, so the test can check
                                 // afterwards that ADMIN is missing. The second of them is chosen;
                                 // value(1) gives an empty string when there is none, and the
                                 // search then fails.
                                 for (list->First(); !list->Eof(); list->Next())
                                     users << list->FieldByName(QStringLiteral("USUARIO"))->AsString();
                                 ASSERT_TRUE(list->Locate(QStringLiteral("USUARIO"), users.value(1)));
                                 QTest::mouseClick(find->btOk, Qt::LeftButton);
                             }});
        QTest::mouseClick(manager->bbtModify, Qt::LeftButton);
    }
    EXPECT_EQ(shownBefore, office_.otherUser);
    // Exactly two users are offered, and the first is the one already responsible. Choosing the
    // second is therefore a real change.
    ASSERT_EQ(users.size(), 2) << users.join('|').toStdString();
    EXPECT_EQ(users[0], office_.otherUser);
    EXPECT_FALSE(users.contains(QStringLiteral("ADMIN")));
    EXPECT_EQ(responsible, office_.OtherUserFullName());
    // The stored key kOtherUser + 1 shows that the new choice was saved. The note is read too, and
    // must be unchanged by an edit that did not touch it.
    EXPECT_EQ(Rows(QStringLiteral("select INICIO, TERMINO, RESPONSAVELID, OBSERVACAO from PROCESSO where ID = %1")
                       .arg(FullLengthOffice::kProcess)),
              (QList<QVariantList>{{QDate(2026, 1, 5), QDate(2027, 6, 30), FullLengthOffice::kOtherUser + 1,
                                    office_.processNote}}));
    manager->Close();
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// The same office with its names and notes in upper case, as the registers store them.
class ProcessesUpperCaseTest : public ProcessesFullLengthTest {
protected:
    void SetUp() override
    {
        ProcessesFullLengthTest::SetUp();
        // Doubles every single quote, as an SQL text literal needs: "D'Ouro" becomes "D''Ouro".
        // The texts are put straight into the statements below and would end the literal early
        // without it.
        const auto quoted = [](const QString &text) { return QString(text).replace(QLatin1Char('\''), QStringLiteral("''")); };
        type_ = office_.processType.toUpper();
        client_ = office_.clientName.toUpper();
        note_ = office_.processNote.toUpper();
        Exec({QStringLiteral("update PROC set NOME = '%1' where ID = %2").arg(quoted(type_)).arg(FullLengthOffice::kProcessType),
              QStringLiteral("update CLIENTE set NOME = '%1' where ID = %2").arg(quoted(client_)).arg(FullLengthOffice::kClient),
              QStringLiteral("update PROCESSO set OBSERVACAO = '%1' where ID = %2").arg(quoted(note_)).arg(FullLengthOffice::kProcess)});
        // Upper case can change the length of a text. The tests count on names and notes that fill
        // their columns, so the lengths 80 and 255 are confirmed, and a failure here stops the
        // test before its body runs.
        ASSERT_EQ(type_.size(), 80);
        ASSERT_EQ(note_.size(), 255);
    }
    // The window, frame included, lies on the 1280 x 800 screen with every button it shows.
    static void ExpectOnTheScreen(const QWidget *window)
    {
        // The available geometry leaves out the parts of the screen taken by the desktop, such as
        // a task bar.
        const QRect screen = window->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(window->frameGeometry()))
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        // Hidden buttons and buttons without text are passed over. Each of the others must lie on
        // the screen and inside its own window, since a button can be on the screen and still be
        // cut off by the window's edge.
        for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (!button->isVisible() || button->text().isEmpty())
                continue;
            const QRect at(button->mapToGlobal(QPoint()), button->size());
            EXPECT_TRUE(screen.contains(at)) << button->text().toStdString() << " at " << at.x() << "," << at.y();
            EXPECT_TRUE(window->rect().contains(QRect(button->mapTo(window, QPoint()), button->size())))
                << button->text().toStdString() << " outside its window";
        }
    }
    // A label that wraps shows every line of its text.
    static void ExpectWrappedWhole(const QLabel *label, const QString &text)
    {
        EXPECT_EQ(label->text(), text);
        EXPECT_TRUE(label->isVisible());
        // heightForWidth() gives the height the wrapped text needs at the label's present width. A
        // label lower than that would hide its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
        const QRect inWindow(label->mapTo(label->window(), QPoint()), label->size());
        EXPECT_TRUE(label->window()->rect().contains(inWindow)) << label->objectName().toStdString();
    }
    // The upper-case texts as stored by SetUp(), kept for comparison with what the windows show.
    QString type_, client_, note_;
};

TEST_F(ProcessesUpperCaseTest, ProgressWindowWrapsTheProcessNoteAndFitsTheScreen)
{
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    manager->rdgProcesso->SetItemIndex(0);
    manager->RefreshProcessList();
    ASSERT_EQ(manager->CurrentProcessId(), FullLengthOffice::kProcess);
    // Set after the window has been recognised, so the test cannot pass if the progress window did
    // not open.
    bool shown = false;
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadAndamentoProc *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            // Pending layout work is done first, so the sizes measured below are those the user
            // sees.
            QCoreApplication::processEvents();
            shown = true;
            ExpectOnTheScreen(form);
            ExpectWrappedWhole(form->lblDescricao, note_);
            ExpectWrappedWhole(form->lblTipoProc, type_);
        }});
        ScriptedMessages boxes;
        manager->btnNovoAnd->click();
    }
    EXPECT_TRUE(shown);
    manager->Close();
}

// The check list of a process: an item ticked by a user of a 128-character login. The items keep
// the room the name and the time leave; the name is cut with its tooltip, never the items.
TEST_F(ProcessesUpperCaseTest, CheckListGivesItsItemsTheRoom)
{
    // An existing tick is moved to the process on view and given to the user with the long login,
    // so the "checked by" column competes with the items for room.
    Exec(QStringLiteral("update PROCESSO_SCRIPT set PROCESSOID = %1, USUARIOID = %2 where ID = 901")
             .arg(FullLengthOffice::kProcess)
             .arg(FullLengthOffice::kOtherUser));
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    manager->rdgProcesso->SetItemIndex(0);
    manager->RefreshProcessList();
    ASSERT_EQ(manager->CurrentProcessId(), FullLengthOffice::kProcess);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    TCmListView *list = manager->CmListView;
    ASSERT_GE(list->ItemCount(), 1);
    // The visible width of the list is what its columns have to share. With 600 pixels, the items
    // would need at least 200 and no less than the user's column, and all the columns together
    // could not exceed 600.
    const int room = list->viewport()->width();
    EXPECT_GE(list->columnWidth(0), list->columnWidth(1)) << "the items keep the room";
    EXPECT_GE(list->columnWidth(0), room / 3);
    EXPECT_LE(list->header()->length(), room) << "no column past the list's edge";
    EXPECT_EQ(CutCellTexts(list, QStringLiteral("CmListView")).join(QLatin1Char('\n')).toStdString(), "")
        << "a cut text has its tooltip";
    manager->Close();
}

TEST_F(ProcessesUpperCaseTest, ProcessRegisterShowsUpperCaseNamesBesideTheirKeys)
{
    TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
    manager->Show();
    manager->rdgProcesso->SetItemIndex(0);
    manager->RefreshProcessList();
    bool typeOffered = false, clientWhole = false;
    QString typeName, typeTip, responsible;
    int responsibleCursor = -1;
    {
        ModalAnswers modals({[&](TForm *w) {
            auto *form = qobject_cast<TfrmCadProcesso *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            form->StartEditing();
            QCoreApplication::processEvents();
            // The type's name whole, or its start with "…" and the whole name as tooltip, inside
            // the window.
            auto *type = qobject_cast<TElidedLabel *>(form->pnlTipoProcesso);
            ASSERT_NE(type, nullptr);
            (void)type->grab();
            typeName = type->text();
            typeTip = type->toolTip();
            // Either the whole upper-case name is in view, or its start is, followed by "…" and
            // with the tooltip giving the rest.
            typeOffered = ShowsWhole(form, type_) ||
                          (type->ShownText().endsWith(QStringLiteral("…")) && type_.startsWith(type->ShownText().chopped(1)) &&
                           typeTip == type_);
            EXPECT_TRUE(form->rect().contains(QRect(type->mapTo(form, QPoint()), type->size())));
            clientWhole = OfferedWhole(form, form->pkCliente->Panel, client_);
            // The responsible user's login of 128 characters shows its start.
            responsible = form->edtUsuarioResp->text();
            // The cursor tells which part of a long login is in view. While the edit has the focus
            // the cursor belongs to the user, so the position is not judged then and counts as 0.
            responsibleCursor = form->edtUsuarioResp->hasFocus() ? 0 : form->edtUsuarioResp->cursorPosition();
            ExpectOnTheScreen(form);
            form->CancelRecord();
        }});
        QTest::mouseClick(manager->bbtModify, Qt::LeftButton);
    }
    EXPECT_EQ(typeName, type_);
    EXPECT_TRUE(typeOffered) << typeTip.toStdString();
    EXPECT_TRUE(clientWhole);
    EXPECT_EQ(responsible, office_.otherUser);
    EXPECT_EQ(responsibleCursor, 0) << "the login's start, not its middle";
    manager->Close();
}

// Browsing the process types, from one whose check list holds a short item to the full-length
// one and on: the window keeps the size and the place it opened with, and the check list's one
// column, reaching the list's right edge, widens inside the list for the longer item.
TEST_F(ProcessesFullLengthTest, TypeWindowKeepsItsSizeAndPlaceWhileBrowsing)
{
    // A type with a short item comes before the full-length one, and one with another after it.
    Exec({QStringLiteral("insert into PROC (ID, NOME) values (900, 'Abertura')"),
          QStringLiteral("insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE) values (9501, 900, 'Contrato', 1)"),
          QStringLiteral("insert into PROC (ID, NOME) values (904, 'Baixa')"),
          QStringLiteral("insert into PROC_SCRIPT (ID, PROCID, TITULO, PRIORIDADE) values (9502, 904, 'Distrato', 1)")});
    TFormPtr<TfrmCadTipoProcesso> form(CreateForm<TfrmCadTipoProcesso>(nullptr));
    form->Show();
    form->WaitForLoader();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The window's place and size after it has settled, the reference for every record visited
    // below.
    const QRect opened = form->geometry();
    QHeaderView *lista = form->CmListView->header();
    EXPECT_EQ(lista->sectionSize(0), form->CmListView->viewport()->width()) << "the \"Lista\" column reaches the edge";
    QStringList shown;
    // Goes on until the "next" button is disabled at the last type. The limit of 20 ends the loop
    // even if the button should stay enabled.
    for (int record = 0; record < 20 && form->bbtNext->isEnabled(); ++record) {
        QTest::mouseClick(form->bbtNext, Qt::LeftButton);
        form->RecordChanged(); // as the window's record timer runs it once the user stays on a record
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // A type without items gives an empty string, which needs no width and is still listed in
        // `shown`.
        const QString item = form->CmListView->ItemCount() > 0 ? form->CmListView->Item(0)->text(0) : QString();
        shown << item;
        EXPECT_EQ(form->geometry(), opened) << item.toStdString();
        // The column must be at least as wide as the item's text in the list's font, so a long
        // item is reached by scrolling and not cut.
        EXPECT_GE(form->CmListView->header()->sectionSize(0), form->CmListView->fontMetrics().horizontalAdvance(item));
    }
    ASSERT_TRUE(shown.contains(QStringLiteral("Contrato"))) << shown.join(" | ").toStdString();
    // Whatever was visited before "Contrato" is dropped. The 128-character item must then be found
    // among the rest, which proves that the window went from the short item to the long one and
    // kept its size on the way.
    shown = shown.mid(shown.indexOf(QStringLiteral("Contrato")));
    bool fullLength = false;
    for (const QString &item : shown)
        fullLength = fullLength || item.size() == 128;
    EXPECT_TRUE(fullLength) << shown.join(" | ").toStdString();
}

} // namespace
} // namespace tarvix::test
