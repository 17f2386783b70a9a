// The event catalogue's rules, a client's events rewritten in one transaction, and the employee
// register's rules, over a real office database.

#include <QCheckBox>
#include <QFile>

#include <gtest/gtest.h>
#include "forms/data/tavin_db_form.h"

#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include <QComboBox>
#include <QLabel>

#include "payroll/employees/frm_cad_funcionario.h"
#include "payroll/employees/funcionarios.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "platform/data/datasource.h"
#include "forms/core/form.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "payroll/events/eventos_folha.h"
#include "payroll/events/frm_cad_evento_cliente.h"
#include "payroll/events/frm_cad_evento_folha.h"
#include "controls/simple/cm_list_view.h"
#include "support/tick_box.h"
#include "support/message_script.h"
#include "support/typing.h"
#include "platform/data/fields.h"
#include "payroll_fixture.h"
#include "support/grid_titles.h"
#include "controls/lookup/tavin_list.h"
#include <QTest>
#include <QApplication>
#include <functional>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

namespace tarvix::test {
namespace {

TEST(EventRules, ValidationTable)
{
    // Stands in for the look-up in the event table: 300 is the one code already in use.
    const auto taken = [](const QString &code) { return code == "300"; };
    // One row per rule. A code of a single blank counts as missing. The entry kind is
    // case-sensitive, "p" being refused, and the parameter kinds 0, 6 and "x" are refused as well.
    // The last two rows differ in the old code: an event that keeps 300 does not collide with
    // itself, while one changed from 301 to 300 does.
    struct Case {
        TDadosEvento e; bool inserting; const char *oldCode; QStringList errors;
    } cases[] = {
        {{"101", "HORAS", "P", "5"}, true, "", {}},
        {{" ", "", "", ""}, true, "",
         {"< EVENTO > - Falta informar o código!", "< EVENTO > - Falta informar a descrição.!",
          "< EVENTO > - Falta informar o tipo lançamento!", "< EVENTO > - Falta informar o tipo parametro!"}},
        {{"300", "X", "p", "6"}, true, "",
         {"< EVENTO > - Este código de evento já existe!", "< EVENTO > - Tipo de lançamento inválido!",
          "< EVENTO > - Tipo de parametro inválido!"}},
        {{"300", "X", "D", "0"}, false, "300", {"< EVENTO > - Tipo de parametro inválido!"}},
        {{"300", "X", "D", "x"}, false, "301",
         {"< EVENTO > - Este código de evento já existe!", "< EVENTO > - Tipo de parametro inválido!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.e.CODIGO.toStdString());
        // The whole list is compared, so the order of the messages is part of the rule as well as
        // their text.
        EXPECT_EQ(ValidarEvento(c.e, c.inserting, QString::fromLatin1(c.oldCode), taken), c.errors);
    }
}

TEST(EventRules, ExportCodeSwitchOnlyForExactlyAtivo)
{
    TempDir dir;
    // Opening with WriteOnly empties the file first, so a second call replaces the earlier value
    // instead of adding another one.
    const auto write = [&](const QByteArray &value) {
        QFile f(dir.File("connection.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[CONTRATO_688]\r\nCOD_EXPORTACAO=" + value + "\r\n");
    };
    // Asked before the file exists: a missing connection.ini means the switch is off and is no
    // error.
    EXPECT_FALSE(EventoCodigoExportacaoAtivo(dir.Path()));
    write("ativo");
    EXPECT_FALSE(EventoCodigoExportacaoAtivo(dir.Path()));
    write("ATIVO");
    EXPECT_TRUE(EventoCodigoExportacaoAtivo(dir.Path()));
}

using ClientEventsTest = PayrollTest;

TEST_F(ClientEventsTest, RewriteIsOneTransactionWithItsLogRow)
{
    // Client 12 starts with event 901 alone; 902 is in the catalogue but not chosen.
    Exec(QStringList{
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (901, '101', 'A', 'P', 1)",
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (902, '102', 'B', 'P', 1)",
        "insert into CLIENTE_EVENTO (CLIENTEID, EVENTO_FOLHAID) values (12, 901)",
    });
    // The caller owns the transaction and ends it. The rows and their log entry are written
    // through it together, which is what lets one Commit or Rollback decide over both.
    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(module_->dbMain());
    tr.SetParams(ReadCommittedParams());
    const QString screen = "Configurações Eventos Clientes", form = "frmCadEventoCliente";
    // In the three calls of this test the first list matches what the client has stored at that
    // moment and the second is what it should have afterwards, each event with its code. Here 901
    // goes and 902 comes.
    GravarEventosCliente(&tr, 12, "Configuração do Cliente: 00000012|102|Desmarcado: 101", {{901, true}},
                         {{902, "102"}}, screen, form);
    tr.Commit();
    EXPECT_EQ(Rows("select EVENTO_FOLHAID from CLIENTE_EVENTO where CLIENTEID = 12"), (QList<QVariantList>{{902}}));
    EXPECT_EQ(LogTexts(form), QStringList{"Configuração do Cliente: 00000012|102|Desmarcado: 101"});

    // An event that does not exist fails on the foreign key: the stored choice stays.
    EXPECT_ANY_THROW(
        GravarEventosCliente(&tr, 12, "Configuração do Cliente: 00000012|101", {{902, true}},
                             {{901, "101"}, {999, "999"}}, screen, form));
    // The failed call may have left the transaction open or already ended it, so it is rolled back
    // only when still active. The next call must not build on half of this one.
    if (tr.InTransaction())
        tr.Rollback();
    // Event 901 in the refused list was valid, and still it was not stored: the failure of 999
    // takes the whole rewrite with it, including the removal of 902 and the log row, which stays
    // at one.
    EXPECT_EQ(Rows("select EVENTO_FOLHAID from CLIENTE_EVENTO where CLIENTEID = 12"), (QList<QVariantList>{{902}}));
    EXPECT_EQ(LogTexts(form).size(), 1);

    // An empty new choice is allowed and clears the client's events; the log text then carries the
    // unticked code alone.
    GravarEventosCliente(&tr, 12, "Configuração do Cliente: 00000012|Desmarcado: 102", {{902, true}}, {}, screen,
                         form);
    tr.Commit();
    EXPECT_TRUE(Rows("select EVENTO_FOLHAID from CLIENTE_EVENTO where CLIENTEID = 12").isEmpty());
    EXPECT_EQ(LogTexts(form).last(), "Configuração do Cliente: 00000012|Desmarcado: 102");
}

TEST_F(ClientEventsTest, ClientEventsWindowTicksSavesCancelsAndRemembersTheClient)
{
    // The four events serve different steps: 901 is coded and held, 902 coded and free, 903 held
    // but without a code, and 904 is the one deleted later behind the window's back.
    Exec(QStringList{
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (901, '101', 'A', 'P', 1)",
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (902, '102', 'B', 'D', 1)",
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (903, null, 'SEM CODIGO', 'P', 1)",
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (904, '104', 'C', 'D', 1)",
        "insert into CLIENTE_EVENTO (CLIENTEID, EVENTO_FOLHAID) values (12, 901)",
        "insert into CLIENTE_EVENTO (CLIENTEID, EVENTO_FOLHAID) values (12, 903)",
    });
    const QString user = module_->CmSQLGlobals()->Usuario();
    // The client to open with is stored per user under this name and key, and has to be there
    // before the window loads. Closing the window writes to the same place, which the last check
    // reads back.
    ASSERT_TRUE(module_->SetParamFor("APELIDO", "12", user, "8"));
    TFormPtr<TfrmCadEventoCliente> form(CreateForm<TfrmCadEventoCliente>(nullptr));
    form->Show();
    // The window's data is looked at only after this wait, since its datasets are filled by the
    // loader and not by Show itself.
    form->WaitForLoader();
    TDataSet *clients = form->MasterDataSet();
    ASSERT_TRUE(clients && clients->Active());
    EXPECT_EQ(clients->FieldByName("ID")->AsInteger(), 12) << "the remembered client";

    // Only coded events are offered; the uncoded one the client holds ticks nothing.
    EXPECT_EQ(form->Linha(903), nullptr);
    ASSERT_NE(form->Linha(901), nullptr);
    ASSERT_NE(form->Linha(902), nullptr);
    EXPECT_TRUE(form->ListEvento->Checked(form->Linha(901)));
    EXPECT_FALSE(form->ListEvento->Checked(form->Linha(902)));
    // The type letter is shown as a word: D appears as Descontos.
    EXPECT_EQ(form->Linha(902)->text(4), "Descontos");
    // Saving is offered only once a tick differs from what is stored, and is withdrawn again after
    // the save.
    EXPECT_FALSE(form->bbtOk->isEnabled());

    form->ListEvento->SetChecked(form->Linha(902), true);
    EXPECT_TRUE(form->bbtOk->isEnabled());
    form->bbtOk->click();
    EXPECT_FALSE(form->bbtOk->isEnabled());
    // Event 903 has no line in the list, so a save that rewrote the client's rows from the ticks
    // alone would lose it.
    EXPECT_EQ(Rows("select EVENTO_FOLHAID from CLIENTE_EVENTO where CLIENTEID = 12 order by 1"),
              (QList<QVariantList>{{901}, {902}, {903}})) << "the uncoded event, not offered, stays";
    // The log names what changed, 102, and not 101, which was ticked before.
    EXPECT_EQ(LogTexts("frmCadEventoCliente"), QStringList{"Configuração do Cliente: 00000012|102"})
        << "the event this user ticked";

    // Mark all, then cancel: the stored choice is ticked again.
    test::ScriptedMessages boxes;
    boxes.Expect("Deseja realmente cancelar as alterações?", BoxResult::Yes);
    // Marking all ticks 904 as well, which the client does not hold. Cancelling must take that
    // tick away and leave 902, saved a moment ago, in place.
    form->chbMarcarDesmarcar->click();
    EXPECT_TRUE(form->ListEvento->Checked(form->Linha(904)));
    EXPECT_TRUE(form->bbtCancel->isEnabled());
    form->bbtCancel->click();
    boxes.VerifyAllShown();
    EXPECT_FALSE(form->ListEvento->Checked(form->Linha(904)));
    EXPECT_TRUE(form->ListEvento->Checked(form->Linha(902)));

    // A save that fails (the event was deleted meanwhile) keeps the stored rows and re-reads them.
    Exec("delete from EVENTO_FOLHA where ID = 904");
    // The window has not read the catalogue again, so the line of the deleted event is still there
    // to be ticked. The untick of 901 goes into the same save, to show that a valid change is
    // undone along with the failing one.
    form->ListEvento->SetChecked(form->Linha(904), true);
    form->ListEvento->SetChecked(form->Linha(901), false);
    // Called directly and not through the button, so that the exception reaches the test.
    EXPECT_ANY_THROW(form->GravarEventos());
    EXPECT_EQ(Rows("select EVENTO_FOLHAID from CLIENTE_EVENTO where CLIENTEID = 12 order by 1"),
              (QList<QVariantList>{{901}, {902}, {903}}));
    // After the failure the ticks are read from the database again: 901 is back, 904 is not
    // ticked, and with nothing left to save the button is off.
    EXPECT_TRUE(form->ListEvento->Checked(form->Linha(901)));
    EXPECT_FALSE(form->ListEvento->Checked(form->Linha(904)));
    EXPECT_FALSE(form->bbtOk->isEnabled());

    // Another client shows its own ticks; closing remembers it.
    ASSERT_TRUE(clients->Locate("ID", 13));
    EXPECT_FALSE(form->ListEvento->Checked(form->Linha(901)));
    form->Close();
    EXPECT_EQ(module_->GetParamFor("APELIDO", user, "8"), "13");
}

// "Marcar / Desmarcar todos" tells whether every event of the client shown is ticked: ticked by
// the user with the mouse, it ticks all and is saved so; another client, a line unticked by Space
// or a cancel show it as the ticks are.
TEST_F(ClientEventsTest, MarkAllFollowsTheTicksOfTheClientShown)
{
    // Client 12 holds none of the two events and client 13 holds one, so neither shows the box as
    // ticked at the start.
    Exec(QStringList{
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (901, '101', 'A', 'P', 1)",
        "insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (902, '102', 'B', 'D', 1)",
        "insert into CLIENTE_EVENTO (CLIENTEID, EVENTO_FOLHAID) values (13, 901)",
    });
    ASSERT_TRUE(module_->SetParamFor("APELIDO", "12", module_->CmSQLGlobals()->Usuario(), "8"));
    TFormPtr<TfrmCadEventoCliente> form(CreateForm<TfrmCadEventoCliente>(nullptr));
    form->Show();
    form->WaitForLoader();
    // A widget takes the keyboard focus only in the active window, and the Space key further down
    // depends on it.
    QApplication::setActiveWindow(form.get());
    QCheckBox *all = form->chbMarcarDesmarcar;
    TDataSet *clients = form->MasterDataSet();
    ASSERT_EQ(clients->FieldByName("ID")->AsInteger(), 12);
    EXPECT_FALSE(all->isChecked());
    // The click aims 6 pixels from the left edge, at the box itself. By default QTest clicks the
    // middle of the widget, which on a wide check box can lie beyond its label, where a click does
    // nothing.
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(6, all->height() / 2));
    EXPECT_TRUE(all->isChecked());
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(Rows("select EVENTO_FOLHAID from CLIENTE_EVENTO where CLIENTEID = 12 order by 1"),
              (QList<QVariantList>{{901}, {902}}));
    EXPECT_TRUE(all->isChecked()) << "every event of client 12 is stored ticked";

    ASSERT_TRUE(clients->Locate("ID", 13));
    EXPECT_FALSE(all->isChecked()) << "client 13 holds one event of two";
    TCmListView *list = form->ListEvento;
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentItem(form->Linha(902));
    // Client 13 already holds 901, so ticking 902 completes the set, and the box follows without
    // having been clicked.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(list->Checked(form->Linha(902)));
    EXPECT_TRUE(all->isChecked());
    test::ScriptedMessages boxes;
    // Cancelling returns client 13 to one event of two, so the box goes off again. Back on client
    // 12, whose two events were saved above, it comes on.
    boxes.Expect("Deseja realmente cancelar as alterações?", BoxResult::Yes);
    QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
    boxes.VerifyAllShown();
    EXPECT_FALSE(all->isChecked());
    ASSERT_TRUE(clients->Locate("ID", 12));
    EXPECT_TRUE(all->isChecked());
    form->Close();
}

// Another workstation ticks and unticks events of the same client while this window is open:
// the save writes only this window's own changes, and an event both changed refuses the save
// with the offer to reload, which keeps this window's other ticks.
TEST_F(ClientEventsTest, ClientEventsWindowKeepsAnotherWorkstationsTicksAndRefusesTheSameEvent)
{
    QStringList seed;
    // Five events, 901 to 905, with the code id - 800, so 901 is 101 and 905 is 105. QString::arg
    // replaces all occurrences of a marker, and so %2 fills both the code and the description.
    for (int id = 901; id <= 905; ++id)
        seed << QStringLiteral("insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
                               "values (%1, '%2', 'EVENTO %2', 'P', 1)")
                    .arg(id)
                    .arg(id - 800);
    seed << "insert into CLIENTE_EVENTO (CLIENTEID, EVENTO_FOLHAID) values (12, 901)";
    Exec(seed);
    ASSERT_TRUE(module_->SetParamFor("APELIDO", "12", module_->CmSQLGlobals()->Usuario(), "8"));
    test::ScriptedMessages boxes;
    TFormPtr<TfrmCadEventoCliente> form(CreateForm<TfrmCadEventoCliente>(nullptr));
    form->Show();
    form->WaitForLoader();
    QApplication::setActiveWindow(form.get());
    TCmListView *list = form->ListEvento;
    // Ticks with the mouse as a user does, so calling it for a ticked line unticks it. The failed
    // ASSERT leaves the lambda alone, not the test.
    const auto tick = [&](int id) {
        QTreeWidgetItem *it = form->Linha(id);
        ASSERT_NE(it, nullptr) << id;
        ClickTickBox(list, it);
    };
    const auto stored = [this] {
        return Rows("select EVENTO_FOLHAID from CLIENTE_EVENTO where CLIENTEID = 12 order by 1");
    };

    // The other ticks 102 while this one ticks 104: both stay, and the window shows both.
    tick(904);
    // Written directly to the database after the window has read its ticks, which puts it in the
    // place of the other workstation.
    Exec("insert into CLIENTE_EVENTO (CLIENTEID, EVENTO_FOLHAID) values (12, 902)");
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    // Event 902 survives although this window still showed it unticked: the save compares with
    // what the window had read and writes the difference, here 904.
    EXPECT_EQ(stored(), (QList<QVariantList>{{901}, {902}, {904}}));
    EXPECT_TRUE(list->Checked(form->Linha(902)));
    EXPECT_FALSE(form->bbtOk->isEnabled());

    // The other unticks 101 while this one unticks it too and ticks 105: refused, nothing
    // written; the reload shows 101 as stored and keeps 105 ticked for the next save.
    tick(901);
    tick(905);
    Exec("delete from CLIENTE_EVENTO where CLIENTEID = 12 and EVENTO_FOLHAID = 901");
    // Answering Yes accepts the reload. The refusal covers the whole save, so 905 is not stored
    // either, although nobody else touched it.
    boxes.Expect("O registro foi alterado por outra estação de trabalho", BoxResult::Yes);
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    boxes.VerifyAllShown();
    EXPECT_EQ(stored(), (QList<QVariantList>{{902}, {904}}));
    EXPECT_FALSE(list->Checked(form->Linha(901)));
    EXPECT_TRUE(list->Checked(form->Linha(905)));
    // 905 is still an unsaved change after the reload, so saving stays on offer, and the second
    // save has no conflict left to meet.
    EXPECT_TRUE(form->bbtOk->isEnabled());
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(stored(), (QList<QVariantList>{{902}, {904}, {905}}));
    EXPECT_EQ(LogTexts("frmCadEventoCliente").last(), "Configuração do Cliente: 00000012|105")
        << "this user's tick, not the other's reloaded ones";
    form->Close();
}

TEST_F(ClientEventsTest, EmployeeRulesOverTheRegister)
{
    Exec("update FUNCIONARIO set PIS_PASEP = '111', CATEGORIA_TRAB = '01' where ID = 33");
    // Answers whether an employee with these values exists. The two lists run in parallel and must
    // be equally long; "where 1 = 1" lets each pair be added with "and" in the same way, even the
    // first.
    const auto exists = [&](const QStringList &fields, const QVariantList &values) {
        QString sql = "select count(*) from FUNCIONARIO where 1 = 1";
        for (int i = 0; i < fields.size(); ++i)
            sql += " and " + fields[i] + " = '" + values[i].toString() + "'";
        return Scalar(sql).toInt() > 0;
    };
    // The registration " 15 " collides with the stored 15 once its blanks are removed, and the PIS
    // 111 with the one just given to employee 33.
    TDadosFuncionario novo{12, " 15 ", "CARLA", "123", "1", "111", "01"};
    EXPECT_EQ(ValidarFuncionario(novo, true, {}, exists),
              (QStringList{"< FUNCIONARIO > - Esta matricula já existe!", "< FUNCIONARIO > - Este PIS/PASEP já existe!"}));
    // A registration number is unique within a category and not over the whole client: 15 is free
    // again under category 13. The PIS has to change as well, since it would still be refused.
    novo.CATEGORIA_TRAB = "13";
    novo.PIS_PASEP = "222";
    EXPECT_TRUE(ValidarFuncionario(novo, true, {}, exists).isEmpty()) << "same number, another category";

    // Editing only the name of the employee that holds the number and the PIS.
    const TDadosFuncionario antes{12, "15", "ANA", "1", "1", "111", "01"};
    TDadosFuncionario depois = antes;
    depois.NOME = "ANA MARIA";
    EXPECT_TRUE(ValidarFuncionario(depois, false, antes, exists).isEmpty());
    // Six texts are blank and five messages come: not each of them is demanded.
    EXPECT_EQ(ValidarFuncionario({12, "", "", "", "", "", ""}, true, {}, exists).size(), 5);

    TDadosFuncionario saved{0, " 77 ", "X"};
    // The last two arguments are the earlier category and the group chosen on screen. Category 14
    // belongs to group 3, so it is kept and not replaced by another of that group; group 4 gives
    // 17, and no group at all gives 01. The registration also loses its blanks here, and the
    // client number is filled in.
    PrepararFuncionario(saved, 12, "14", "3");
    EXPECT_EQ(saved.CLIENTEID, 12);
    EXPECT_EQ(saved.MATRICULA, "77");
    EXPECT_EQ(saved.CATEGORIA_TRAB, "14");
    PrepararFuncionario(saved, 12, "14", "4");
    EXPECT_EQ(saved.CATEGORIA_TRAB, "17");
    PrepararFuncionario(saved, 12, "14", "");
    EXPECT_EQ(saved.CATEGORIA_TRAB, "01");

    EXPECT_EQ(RotuloOrigem("I", QDate(2024, 3, 1)),
              "Funcionário importado através do arquivo 'SEFIP.RE' com competência de: 03/2024.");
    EXPECT_EQ(RotuloOrigem("D", {}), "Funcionário digitado. Tecle F6 para verificar detalhes.");
    EXPECT_EQ(RotuloOrigem("S", QDate(2024, 3, 1)), "");
}

TEST_F(ClientEventsTest, EventRegistryWindowValidatesAndStoresTheExcludeBox)
{
    // Gives an existing event the code that the new one below will collide with.
    Exec("update EVENTO_FOLHA set CODIGO = '100' where ID = 1");
    TFormPtr<TfrmCadEventoFolha> form(CreateForm<TfrmCadEventoFolha>(nullptr));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(form->EVENTO_FOLHA->Active());
    // Without the switch in connection.ini the window offers the exclude box and hides the edit
    // for the export code. Both concern the same column: the box is stored as S in CODIGO_EXPORT,
    // as the end of the test shows.
    EXPECT_FALSE(form->CodigoExportacaoAtivo());
    EXPECT_FALSE(form->chbExcluir->isHidden());
    EXPECT_TRUE(form->edtCodigoExport->isHidden());

    form->bbtNew->click();
    TCmDataSet *ds = form->EVENTO_FOLHA;
    // Values go straight into the dataset, so the rules are tested on the record itself, without
    // the edits that might already refuse or change a typed value.
    const auto set = [&](const char *field, const QVariant &value) { ds->FieldByName(field)->SetValue(value); };
    set("CODIGO", "100");
    set("TIPO_LANCAMENTO", "x");
    set("TIPO_PARAMETRO", 6);
    // Runs the window's checks without saving. The errors come in groups, each with its own
    // messages, so two loops flatten them into one list in the order shown.
    form->CMEVALUATE->Evaluate();
    QStringList messages;
    for (int i = 0; i < form->CMEVALUATE->Errors().Count(); ++i)
        for (int j = 0; j < form->CMEVALUATE->Errors().Items(i).Count(); ++j)
            messages << form->CMEVALUATE->Errors().Items(i).Items(j).Message;
    EXPECT_EQ(messages, (QStringList{"< EVENTO > - Este código de evento já existe!",
                                     "< EVENTO > - Falta informar a descrição.!",
                                     "< EVENTO > - Tipo de lançamento inválido!",
                                     "< EVENTO > - Tipo de parametro inválido!"}));

    set("CODIGO", "777");
    set("DESCRICAO", "PLANO ODONTO");
    set("TIPO_LANCAMENTO", "D");
    set("TIPO_PARAMETRO", 1);
    // The corrected values pass the checks now, so OK saves; the tick has to arrive in the row as
    // S.
    form->chbExcluir->setChecked(true);
    form->bbtOk->click();
    EXPECT_EQ(Scalar("select CODIGO_EXPORT from EVENTO_FOLHA where CODIGO = '777'").toString(), "S");
    form->Close();
}

// The event catalogue on two workstations: a save writes only what its user changed (the
// exclude box only when clicked), so the other's change of other fields stays; a field both
// changed is refused with the reload offer, "Sim" brings in the other's values (the box too)
// and keeps this user's own, and Gravar then saves.
TEST_F(ClientEventsTest, EventCatalogueSavesFromTwoWorkstationsKeepBothOrRefuseTheLater)
{
    // A new office's events have no code (the window's rules refuse to save one without): the
    // office has given this one its code.
    Exec(QStringList{"update EVENTO_FOLHA set CODIGO = '100', DESCRICAO = 'HORAS EXTRAS', PRIORIDADE = 1, "
                     "CODIGO_EXPORT = null where ID = 1"});
    TFormPtr<TfrmCadEventoFolha> form(CreateForm<TfrmCadEventoFolha>(nullptr));
    form->Show();
    form->WaitForLoader();
    TCmDataSet *ds = form->EVENTO_FOLHA;
    ASSERT_TRUE(ds->Locate("ID", 1));
    QApplication::setActiveWindow(form.get());
    // A click selects the edit's whole text (Ctrl+A is Cancelar in a register).
    const auto retype = [](TCmTavinEdit *edit, const QString &text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_Backspace);
        test::TypeText(edit, text);
    };
    // value(0) gives an empty list when the row is missing, so the comparison fails with a message
    // instead of reading past the end.
    const auto stored = [this] {
        return Rows("select DESCRICAO, PRIORIDADE, CODIGO_EXPORT from EVENTO_FOLHA where ID = 1").value(0);
    };

    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    ASSERT_EQ(ds->State(), dsEdit);
    retype(form->edtDescricao, "HORAS EXTRAS 50%");
    // While the description is being edited here, the other workstation changes two other fields,
    // one of them the column behind the exclude box.
    Exec("update EVENTO_FOLHA set TIPO_PARAMETRO = 2, CODIGO_EXPORT = 'S' where ID = 1");
    {
        // An empty script: this save must go through without asking anything.
        ScriptedMessages boxes; // none expected
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    }
    ASSERT_EQ(ds->State(), dsBrowse);
    // The description is this window's and the S is the other's. The box still showed the older
    // state, and because it was not clicked its value was not written back over the S.
    EXPECT_EQ(stored(), (QVariantList{"HORAS EXTRAS 50%", 1, "S"}));
    EXPECT_EQ(Scalar("select TIPO_PARAMETRO from EVENTO_FOLHA where ID = 1").toInt(), 2);

    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    ASSERT_EQ(ds->State(), dsEdit);
    retype(form->edtDescricao, "HORAS EXTRAS 100% DOMINGO E FERIADO");
    retype(form->edtPrioridade, "3");
    // Now both have changed the description, while the priority is this window's change alone and
    // the export code the other's alone.
    Exec("update EVENTO_FOLHA set DESCRICAO = 'HORAS NOTURNAS', CODIGO_EXPORT = 'N' where ID = 1");
    {
        ScriptedMessages boxes;
        boxes.Expect("O registro foi alterado por outra estação de trabalho", BoxResult::Yes);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    // The refused save leaves the record in edit, so the user's work is not lost. The stored row
    // is the other workstation's, with the priority still at 1.
    ASSERT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(stored(), (QVariantList{"HORAS NOTURNAS", 1, "N"}));
    // After the reload the three fields come from different sides: the disputed description shows
    // the other's text, the priority keeps the 3 typed here, and the box goes off because the
    // stored value is now N.
    EXPECT_EQ(form->edtDescricao->text(), "HORAS NOTURNAS");
    EXPECT_EQ(form->edtPrioridade->text(), "3");
    EXPECT_FALSE(form->chbExcluir->isChecked());
    // The second save compares with the values just reloaded, finds no conflict and adds the
    // priority to the other's row.
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    ASSERT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(stored(), (QVariantList{"HORAS NOTURNAS", 3, "N"}));
    form->Close();
}

// Excluir on an event another workstation changed since the window read it: refused with the
// reload offer, nothing deleted, and "Sim" shows the other's change; once seen, Excluir deletes.
TEST_F(ClientEventsTest, EventCatalogueRefusesToDeleteAnEventTheOtherWorkstationChanged)
{
    Exec("update EVENTO_FOLHA set CODIGO = '100', DESCRICAO = 'HORAS EXTRAS' where ID = 1");
    TFormPtr<TfrmCadEventoFolha> form(CreateForm<TfrmCadEventoFolha>(nullptr));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(form->EVENTO_FOLHA->Locate("ID", 1));
    QApplication::setActiveWindow(form.get());
    // Changed after the window has read the row, so the user is about to delete something other
    // than what is on screen.
    Exec("update EVENTO_FOLHA set DESCRICAO = 'HORAS EXTRAS NOTURNAS' where ID = 1");
    {
        ScriptedMessages boxes;
        // Two boxes in this order: the usual question, then the refusal. Yes to the first confirms
        // the deletion, Yes to the second accepts the reload.
        boxes.Expect("Deseja realmente excluir este registro?", BoxResult::Yes)
            .Expect("Nada foi excluído", BoxResult::Yes);
        QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    // The row is still there, the window stays on it with the new description, and no log entry
    // was left by the attempt.
    EXPECT_EQ(Scalar("select count(*) from EVENTO_FOLHA where ID = 1").toInt(), 1);
    EXPECT_EQ(form->EVENTO_FOLHA->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(form->edtDescricao->text(), "HORAS EXTRAS NOTURNAS");
    EXPECT_TRUE(LogTexts("frmCadEventoFolha").isEmpty());
    {
        ScriptedMessages boxes;
        // The window has now seen the current row, so the question alone is expected and the
        // deletion goes through.
        boxes.Expect("Deseja realmente excluir este registro?", BoxResult::Yes);
        QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(Scalar("select count(*) from EVENTO_FOLHA where ID = 1").toInt(), 0);
    form->Close();
}

TEST_F(ClientEventsTest, EmployeeWindowMarksSavedRowsTypedAndKeepsTheCategory)
{
    // Makes employee 33 look like one imported from SEFIP.RE for March 2024, with a category other
    // than 01, so that the save has something to lose.
    Exec("update FUNCIONARIO set ORIGEM = 'I', ATUALIZACAO_COMP = '2024-03-01', CATEGORIA_TRAB = '14', "
         "PIS_PASEP = '111', NUMERO_CTPS = '1', SERIE_CTPS = '1' where ID = 33");
    TFormPtr<TfrmCadFuncionario> form(CreateForm<TfrmCadFuncionario>(nullptr));
    form->Show();
    form->WaitForLoader();
    TDataSet *clients = form->MasterDataSet();
    ASSERT_TRUE(clients && clients->Active());
    ASSERT_TRUE(clients->Locate("ID", 12));
    TCmDataSet *ds = form->FUNCIONARIO;
    ASSERT_TRUE(ds->Locate("ID", 33));
    // Called by hand after the move, so that the origin label and the category group are worked
    // out for employee 33 before they are read.
    form->RecordChanged();
    EXPECT_EQ(form->lblStatusOrigem->text(),
              "Funcionário importado através do arquivo 'SEFIP.RE' com competência de: 03/2024.");
    // The edit shows the group and not the stored category: 14 appears as 3, with the name
    // Autônomo beside it.
    EXPECT_EQ(form->edtCategoriaTrab->text(), "3");
    EXPECT_EQ(form->pnlCategoriaTrab->text(), "Autônomo");

    form->bbtModify->click();
    ds->FieldByName("NOME")->SetValue("ANA SOUZA");
    form->bbtOk->click();
    EXPECT_EQ(Rows("select NOME, ORIGEM, CATEGORIA_TRAB, CLIENTEID from FUNCIONARIO where ID = 33"),
              (QList<QVariantList>{{"ANA SOUZA", "D", "14", 12}}));

    form->bbtNew->click();
    const auto set = [&](const char *field, const QVariant &value) { ds->FieldByName(field)->SetValue(value); };
    set("MATRICULA", " 15 ");
    set("NOME", "CARLA");
    set("NUMERO_CTPS", "9");
    set("SERIE_CTPS", "9");
    set("PIS_PASEP", "111");
    // The window must be active for the edit to take the focus; the key 1 is then typed into it as
    // a user would.
    QApplication::setActiveWindow(form.get());
    form->edtCategoriaTrab->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(form->edtCategoriaTrab, "1");
    set("CLIENTEID", 12);
    set("CATEGORIA_TRAB", "01");
    // The new employee repeats both the number 15 and the PIS 111 of employee 33. The number
    // passes, since 33 is in category 14 and this one in 01; the PIS is refused whatever the
    // category.
    form->CMEVALUATE->Evaluate();
    QStringList messages;
    for (int i = 0; i < form->CMEVALUATE->Errors().Count(); ++i)
        for (int j = 0; j < form->CMEVALUATE->Errors().Items(i).Count(); ++j)
            messages << form->CMEVALUATE->Errors().Items(i).Items(j).Message;
    EXPECT_EQ(messages, QStringList{"< FUNCIONARIO > - Este PIS/PASEP já existe!"})
        << "the same number in another category is allowed";
    {
        // The unfinished insert is cancelled here, with its own question, so that closing the
        // window does not meet a pending record.
        ScriptedMessages boxes;
        boxes.Expect("Deseja realmente cancelar", BoxResult::Yes);
        form->bbtCancel->click();
    }
    form->Close();
}

} // namespace
} // namespace tarvix::test

namespace tarvix::test {
namespace {

// The payroll registers' grids show their columns under display labels, never a raw column
// name, and the client selector reads the client look-up's labels.
// "Categoria Trabalhador" is a list of the category groups: chosen from the keyboard, its line's
// value shows with the group's name beside it and the save stores the group's category.
TEST_F(ClientEventsTest, EmployeeCategoryIsChosenFromItsListByKeyboard)
{
    // Each case gives the keys for the failure message, the action on the edit, and the three
    // results: the group shown, its name and the category stored. Ctrl+Enter opens the list and
    // two Downs reach the line with value 2, stored as 11; typing 4 without opening the list is
    // stored as 17.
    struct Case {
        const char *keys;
        std::function<void(QWidget *)> choose;
        const char *shown, *name, *stored;
    } cases[] = {
        {"Ctrl+Enter, Down, Down, Enter",
         [](QWidget *edit) {
             QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
             QTest::keyClick(edit, Qt::Key_Down);
             QTest::keyClick(edit, Qt::Key_Down);
             QTest::keyClick(edit, Qt::Key_Return);
         },
         "2", "Sócio", "11"},
        {"typed 4", [](QWidget *edit) { QTest::keyClicks(edit, "4"); }, "4", "Cooperado", "17"},
    };
    TFormPtr<TfrmCadFuncionario> form(CreateForm<TfrmCadFuncionario>(nullptr));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(form->MasterDataSet()->Locate("ID", 12));
    QApplication::setActiveWindow(form.get());
    // Counts up before each use, so the two cases get the registrations 41 and 42 and the PIS
    // numbers 5541 and 5542. Repeated numbers would be refused by the duplicate rules.
    int number = 40;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        const QString matricula = QString::number(++number);
        QTest::mouseClick(form->bbtNew, Qt::LeftButton);
        ASSERT_EQ(form->FUNCIONARIO->State(), dsInsert);
        // Focus comes first, as when a user enters the field, and the text then goes in as typing
        // and not by setText.
        const auto type = [](QLineEdit *edit, const QString &text) {
            edit->setFocus(Qt::TabFocusReason);
            TypeText(edit, text);
        };
        type(form->edtMatricula, matricula);
        // The name and the address are typed as the user types them and go in upper case.
        type(form->edtNome, QStringLiteral("carla conceição"));
        type(form->edtNumCTPS, "9");
        type(form->edtSerieCTPS, "9");
        type(form->edtPIS, "55" + matricula);
        type(form->edtEnd, QStringLiteral("rua são joão, 10"));
        type(form->edtBairro, QStringLiteral("centro"));
        type(form->edtCidade, QStringLiteral("belém"));
        type(form->edtUF, QStringLiteral("pa"));
        form->edtCategoriaTrab->setFocus(Qt::TabFocusReason);
        c.choose(form->edtCategoriaTrab);
        EXPECT_EQ(form->edtCategoriaTrab->text(), c.shown);
        EXPECT_EQ(form->pnlCategoriaTrab->text(), QString::fromUtf8(c.name));
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        ASSERT_EQ(form->FUNCIONARIO->State(), dsBrowse);
        // The row is looked up by client and registration, as the test does not know the ID the
        // insert was given.
        EXPECT_EQ(Scalar("select CATEGORIA_TRAB from FUNCIONARIO where CLIENTEID = 12 and MATRICULA = '" + matricula +
                         "'")
                      .toString(),
                  c.stored);
        // The accented letters matter here: ç, ã and é must become Ç, Ã and É, which a conversion
        // of plain ASCII letters would leave in lower case.
        EXPECT_EQ(Rows("select NOME, ENDERECO_COMPLETO, BAIRRO, CIDADE, ESTADO from FUNCIONARIO where CLIENTEID = 12 "
                       "and MATRICULA = '" + matricula + "'"),
                  (QList<QVariantList>{{QStringLiteral("CARLA CONCEIÇÃO"), QStringLiteral("RUA SÃO JOÃO, 10"),
                                        QStringLiteral("CENTRO"), QStringLiteral("BELÉM"), QStringLiteral("PA")}}));
        // The screen has to work the group out again from the stored category, 11 back to 2 and 17
        // back to 4.
        EXPECT_EQ(form->edtCategoriaTrab->text(), c.shown) << "the saved row shows its group again";
    }
    form->Close();
}

TEST_F(ClientEventsTest, RegisterGridsShowTheirColumnsUnderLabels)
{
    Exec("update EVENTO_FOLHA set CODIGO = '100' where ID = 1");
    Exec("update FUNCIONARIO set CATEGORIA_TRAB = '11' where ID = 33");
    ASSERT_TRUE(module_->SetParamFor("APELIDO", "12", module_->CmSQLGlobals()->Usuario(), "8"));
    // The two windows are told apart by a creating function; prepare is optional and brings a
    // window to the row whose computed column is checked.
    struct Case {
        std::function<TForm *()> create;
        const char *grid;
        QStringList titles;
        const char *field;  // a computed column and what the first row shows in it
        const char *shown;
        std::function<void(TForm *)> prepare = {};
    };
    // The grids' object names differ in their first letter, GridActiveDataSet and
    // gridActiveDataSet, and findChild compares names with their case. The expected texts are
    // computed from codes: P shows as Proventos, and category 11, set above for employee 33, as
    // Sócio.
    const Case cases[] = {
        {[] { return CreateForm<TfrmCadEventoFolha>(nullptr); }, "GridActiveDataSet",
         {"Código", "Descrição", "Tipo Lançamento", "Tipo Parametro"}, "calcTIPOLANCAMENTO", "Proventos"},
        {[] { return CreateForm<TfrmCadFuncionario>(nullptr); }, "gridActiveDataSet",
         {"Matrícula", "Nome", "Núm.CTPS", "Série CTPS", "PIS PASEP", "Categoria Trab."}, "calcCATEGORIATRAB",
         "Sócio",
         [](TForm *f) {
             // The employees depend on the client chosen, so client 12 has to be found before
             // employee 33. A failed ASSERT here leaves the lambda and not the test.
             auto *employees = qobject_cast<TfrmCadFuncionario *>(f);
             ASSERT_TRUE(employees->MasterDataSet()->Locate("ID", 12));
             employees->FUNCIONARIO->Locate("ID", 33);
         }},
    };
    for (const Case &c : cases) {
        TFormPtr<TForm> form(c.create());
        form->Show();
        // The forms are held as TForm, which is all the create function promises; the cast finds
        // those that load through TClsTavinDBForm and waits for them.
        if (auto *data = qobject_cast<TClsTavinDBForm *>(form.get()))
            data->WaitForLoader();
        SCOPED_TRACE(form->metaObject()->className());
        if (c.prepare)
            c.prepare(form.get());
        auto *grid = form->findChild<TCmDBGrid *>(QLatin1String(c.grid));
        ASSERT_TRUE(grid);
        EXPECT_EQ(GridTitles(grid), c.titles);
        EXPECT_EQ(RawGridTitles(form.get()), QStringList());
        // The current row is read next, so an open dataset with at least one row is made sure of
        // first.
        ASSERT_TRUE(grid->DataSet() && grid->DataSet()->Active() && !grid->DataSet()->IsEmpty());
        EXPECT_EQ(grid->DataSet()->FieldByName(QLatin1String(c.field))->DisplayText(), QString::fromUtf8(c.shown));
        form->Close();
    }
}

// The event's kind and entry are pick lists of the Part's lines; the employee's fields carry
// the SEFIP picture.
TEST_F(ClientEventsTest, EventPickListsAndEmployeeSefipPictures)
{
    TFormPtr<TfrmCadEventoFolha> form(CreateForm<TfrmCadEventoFolha>(nullptr));
    form->Show();
    form->WaitForLoader();
    form->bbtNew->click();
    // The expected lines start with the value that is stored, followed by its name; the loop below
    // relies on that first character.
    const std::pair<TCmTavinEdit *, QStringList> picks[] = {
        {form->edtTipoParametro, {"1 - Valor", "2 - Horas", "3 - Quantidade", "4 - Percentual", "5 - Datas"}},
        {form->edtTipoLancamento, {"P - Proventos", "D - Descontos"}}};
    for (const auto &[edit, lines] : picks) {
        // The same keys open and close the list, so the second press further down brings the edit
        // back to its closed state before typing starts.
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(edit->TavinList()->DroppedDown()) << edit->objectName().toStdString();
        QStringList shown;
        for (int i = 0; i < edit->TavinList()->ListBox()->count(); ++i)
            shown << edit->TavinList()->ListBox()->item(i)->text();
        EXPECT_EQ(shown, lines);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);  // closes it again
        // Typed, then the next line chosen with Down and Enter: both reach the record.
        TField *field = form->ActiveDataSet()->FieldByName(edit->DataField());
        // The first character of a line is its value: "1 - Valor" gives 1 and "2 - Horas" gives 2,
        // and for the entry kind P and D.
        const QString first = lines.value(0).left(1), second = lines.value(1).left(1);
        QApplication::setActiveWindow(form.get());
        edit->setFocus(Qt::TabFocusReason);
        // Selecting the whole text makes the typed character replace an existing value instead of
        // being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, first);
        // Leaving the edit with Tab is what the test waits for before it reads the field, both
        // after typing and after choosing. The comparison is trimmed, so blank padding in the
        // field does not matter.
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(field->AsString().trimmed(), first);
        edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        // The list opens at the value typed before, so one Down reaches the second line.
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(field->AsString().trimmed(), second);
    }
    {
        // The new event was never saved, so closing asks whether to abandon it, and Yes lets the
        // window go.
        ScriptedMessages boxes;
        boxes.Expect("abandonar as alterações", BoxResult::Yes);
        form->Close();
    }

    TFormPtr<TfrmCadFuncionario> employees(CreateForm<TfrmCadFuncionario>(nullptr));
    employees->Show();
    employees->WaitForLoader();
    // The pictures share one object name, so findChildren collects them together; the count
    // catches an employee field that lost its picture, or an extra one.
    const auto pictures = employees->findChildren<QLabel *>(QStringLiteral("imgSefip"));
    EXPECT_EQ(pictures.size(), 15);
    for (QLabel *picture : pictures) {
        EXPECT_EQ(picture->toolTip(), "Importado da SEFIP");
        // A picture that failed to load would leave a null pixmap, and the label would be there
        // with nothing to see.
        EXPECT_FALSE(picture->pixmap().isNull());
    }
    employees->Close();
}

} // namespace
} // namespace tarvix::test
