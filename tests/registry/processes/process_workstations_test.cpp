// The processes area on two workstations: this one through its windows, the other one by its
// committed statements on a separate attachment between this one's load and save. Every save
// keeps the other workstation's change to other rows and fields, and refuses, with the offer to
// reload, a change to the same row or field: a process and its progress entries, its
// check-list ticks, its closing, a process type with its items and their order.

#include <functional>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_memo.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_list_view.h"
#include "controls/simple/cm_radio_group.h"
#include "forms/core/form.h"
#include "framework/data/cm_dataset.h"
#include "registry/processes/frm_cad_andamento_proc.h"
#include "registry/processes/frm_cad_proc_script.h"
#include "registry/processes/frm_cad_processo.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "registry/processes/frm_processos.h"
#include "registry/processes/process_upload.h"
#include "support/message_script.h"
#include "support/typing.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

const char kRefused[] = "alterado por outra estação de trabalho";

// Runs `answer` on the next modal window, then puts the previous hook back.
class NextModal {
public:
    explicit NextModal(std::function<void(TForm *)> answer)
    {
        previous_ = SetModalShownHook([this, answer = std::move(answer)](TForm *form) {
            ++shown_;
            answer(form);
        });
    }
    ~NextModal()
    {
        SetModalShownHook(previous_);
        EXPECT_EQ(shown_, 1) << "modal windows shown";
    }

private:
    TModalShownHook previous_;
    int shown_ = 0;
};

class ProcessWorkstationsTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        Exec({"delete from PROC",
              "insert into USUARIO (ID, USUARIO, SENHA, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISORID) values (50, "
              "'MARIA', 'x', 'Maria', 'Souza', 1)",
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
              "'Alvará', 2, 'F')",
              "insert into PROCESSO (ID, PROCID, CLIENTEID, CRIADOID, RESPONSAVELID, INICIO, TERMINO, OBSERVACAO, "
              "ENVIAR_WEB) values (5001, 901, 10, 1, 50, '2026-03-01', '2026-06-30', 'Aguardando contrato', 'S')",
              "insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB) values "
              "(7001, 5001, 50, '2026-03-02', 'Documentos pedidos ao cliente', 2, 'S')"});
        SetProcessUploader([this](int id, const TOption &, QWidget *) {
            sent_ << id;
            return true;
        });
    }
    void TearDown() override
    {
        SetProcessUploader({});
        RegistryModulesTest::TearDown();
    }

    // The manager on process 5001, its check list loaded.
    TFormPtr<TfrmProcessos> OpenManager()
    {
        TFormPtr<TfrmProcessos> manager(CreateForm<TfrmProcessos>(nullptr));
        manager->Show();
        QApplication::setActiveWindow(manager.get());
        manager->rdgProcesso->SetItemIndex(0);  // "Todos"
        manager->RefreshProcessList();
        EXPECT_EQ(manager->CurrentProcessId(), 5001);
        EXPECT_EQ(manager->CmListView->ItemCount(), 3);
        return manager;
    }
    // Ticks or unticks a row of the check list as the user does: the row chosen, Space.
    static void Toggle(TfrmProcessos *manager, int row)
    {
        manager->CmListView->setCurrentItem(manager->CmListView->Item(row));
        QTest::keyClick(manager->CmListView, Qt::Key_Space);
    }
    static QList<bool> Ticks(TfrmProcessos *manager)
    {
        QList<bool> ticks;
        for (int i = 0; i < manager->CmListView->ItemCount(); ++i)
            ticks << manager->CmListView->Checked(manager->CmListView->Item(i));
        return ticks;
    }
    // The ticks of process 5001 as stored: item:user, in item order.
    QStringList StoredTicks()
    {
        QStringList ticks;
        for (const QVariantList &row :
             Rows("select PROC_SCRIPTID, USUARIOID from PROCESSO_SCRIPT where PROCESSOID = 5001 order by PROC_SCRIPTID"))
            ticks << row[0].toString() + QLatin1Char(':') + row[1].toString();
        return ticks;
    }
    QStringList Titles()
    {
        QStringList titles;
        for (const QVariantList &row :
             Rows("select TITULO, PRIORIDADE from PROC_SCRIPT where PROCID = 901 order by PRIORIDADE, ID"))
            titles << row[0].toString() + QLatin1Char(':') + row[1].toString();
        return titles;
    }
    static void TypeAtEnd(QWidget *edit, const QString &text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        TypeText(edit, text);
    }

    QList<int> sent_;
};

// Ticks: items ticked on the two workstations are both kept; an item the other ticked since the
// list was loaded is refused (never stored twice), and so is a tick the other removed; "Sim"
// shows what is stored, "Não" keeps the user's ticks on screen.
TEST_F(ProcessWorkstationsTest, TicksKeepTheOtherWorkstationsAndRefuseTheSameItem)
{
    auto manager = OpenManager();
    Exec("insert into PROCESSO_SCRIPT (PROC_SCRIPTID, PROCESSOID, USUARIOID) values (9012, 5001, 50)");
    Toggle(manager.get(), 2);
    ASSERT_TRUE(manager->pnlCmdCheckList->isVisibleTo(manager.get()));
    {
        ScriptedMessages boxes;  // none
        QTest::mouseClick(manager->CmButton1, Qt::LeftButton);
    }
    EXPECT_EQ(StoredTicks(), (QStringList{"9012:50", "9013:1"}));
    EXPECT_EQ(Ticks(manager.get()), (QList<bool>{false, true, true}));
    EXPECT_FALSE(manager->pnlCmdCheckList->isVisibleTo(manager.get()));

    // The same automatic item ticked on both: one tick, one progress entry.
    Exec("insert into PROCESSO_SCRIPT (PROC_SCRIPTID, PROCESSOID, USUARIOID) values (9011, 5001, 50)");
    Toggle(manager.get(), 0);
    {
        ScriptedMessages boxes;
        boxes.Expect(QString::fromUtf8(kRefused), BoxResult::Yes);
        QTest::mouseClick(manager->CmButton1, Qt::LeftButton);
        boxes.VerifyAllShown();
        EXPECT_TRUE(boxes.Shown().value(0).Text.endsWith(QStringLiteral("Deseja recarregar o check list agora?")));
    }
    EXPECT_EQ(StoredTicks(), (QStringList{"9011:50", "9012:50", "9013:1"}));
    EXPECT_EQ(Scalar("select count(*) from PROCESSO_EVE where PROCESSOID = 5001 and DESCRICAO = 'Contrato recebido'")
                  .toInt(),
              1);
    EXPECT_EQ(manager->CmListView->Item(0)->text(1), QStringLiteral("Maria Souza"));  // "Checado por"
    EXPECT_FALSE(manager->pnlCmdCheckList->isVisibleTo(manager.get()));
    EXPECT_EQ(Scalar("select count(*) from PROCESSO_SCRIPT").toInt(), 3);

    // A tick the other removed meanwhile: refused, "Não" keeps the screen; nothing written,
    // not even the other item unticked with it.
    Exec("delete from PROCESSO_SCRIPT where PROC_SCRIPTID = 9012");
    Toggle(manager.get(), 2);
    Toggle(manager.get(), 1);
    {
        ScriptedMessages boxes;
        boxes.Expect(QString::fromUtf8(kRefused), BoxResult::No);
        QTest::mouseClick(manager->CmButton1, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(StoredTicks(), (QStringList{"9011:50", "9013:1"}));
    EXPECT_EQ(Ticks(manager.get()), (QList<bool>{true, false, false}));
    EXPECT_TRUE(manager->pnlCmdCheckList->isVisibleTo(manager.get()));

    // The database keeps one tick per item whoever writes it.
    EXPECT_ANY_THROW(Exec("insert into PROCESSO_SCRIPT (PROC_SCRIPTID, PROCESSOID, USUARIOID) values (9011, 5001, 1)"));
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("abandonar a tela sem gravar"), BoxResult::Yes);
    manager->Close();
}

// Closing a process the other workstation closed meanwhile: refused with the reload offer,
// nothing logged or sent; "Sim" shows it closed.
TEST_F(ProcessWorkstationsTest, ClosingAProcessTheOtherClosedIsRefused)
{
    auto manager = OpenManager();
    ASSERT_EQ(manager->bbtEncerrar->text(), QStringLiteral("Encerrar"));
    Exec("update PROCESSO set ENCERRADO = 'T' where ID = 5001");
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente encerrar este processo?"), BoxResult::Yes)
            .Expect(QStringLiteral("O processo foi encerrado ou excluído por outra estação de trabalho"), BoxResult::Yes);
        QTest::mouseClick(manager->bbtEncerrar, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(manager->bbtEncerrar->text(), QStringLiteral("Reabrir"));
    EXPECT_TRUE(LogTexts("frmProcessos").isEmpty());
    EXPECT_TRUE(sent_.isEmpty());
    manager->Close();
}

// The process window: the other's change of another field is kept; of the same field refused
// with the reload offer, and after "Sim" the next Gravar saves.
TEST_F(ProcessWorkstationsTest, AProcessKeepsTheOthersFieldAndRefusesTheSameOne)
{
    auto manager = OpenManager();
    const auto modify = [&](const char *other, bool refused) {
        NextModal modal([&](TForm *w) {
            auto *form = qobject_cast<TfrmCadProcesso *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            form->StartEditing();
            TypeAtEnd(form->memObservacao, QStringLiteral(" e procuração"));
            Exec(QString::fromUtf8(other));
            ScriptedMessages boxes;
            if (refused)
                boxes.Expect(QStringLiteral("Deseja recarregar o registro agora?"), BoxResult::Yes);
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            boxes.VerifyAllShown();
            if (refused) {
                EXPECT_EQ(form->memObservacao->toPlainText(), QStringLiteral("Contrato social na junta"));
                QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            }
            EXPECT_EQ(form->ActiveDataSet()->State(), dsBrowse);  // saved
        });
        QTest::mouseClick(manager->bbtModify, Qt::LeftButton);
    };
    modify("update PROCESSO set TERMINO = '2026-09-30' where ID = 5001", false);
    EXPECT_EQ(Rows("select OBSERVACAO, TERMINO from PROCESSO where ID = 5001").value(0),
              (QVariantList{QStringLiteral("Aguardando contrato e procuração"), QDate(2026, 9, 30)}));
    modify("update PROCESSO set OBSERVACAO = 'Contrato social na junta' where ID = 5001", true);
    EXPECT_EQ(Scalar("select OBSERVACAO from PROCESSO where ID = 5001").toString(),
              QStringLiteral("Contrato social na junta"));
    manager->Close();
}

// A progress entry changed on both: another field kept, the same one refused and reloaded.
TEST_F(ProcessWorkstationsTest, AProgressEntryKeepsTheOthersFieldAndRefusesTheSameOne)
{
    auto manager = OpenManager();
    const auto modify = [&](const char *other, bool refused) {
        NextModal modal([&](TForm *w) {
            auto *form = qobject_cast<TfrmCadAndamentoProc *>(w);
            ASSERT_NE(form, nullptr);
            form->WaitForLoader();
            TCmDBGrid *grid = form->gridActiveDataSet;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
            ASSERT_EQ(form->ActiveDataSet()->State(), dsEdit);
            ASSERT_EQ(form->ActiveDataSet()->FieldByName("ID")->AsInteger(), 7001);
            TypeAtEnd(form->edtDescricao, QStringLiteral(" por e-mail"));
            Exec(QString::fromUtf8(other));
            ScriptedMessages boxes;
            if (refused)
                boxes.Expect(QStringLiteral("Deseja recarregar o registro agora?"), BoxResult::Yes);
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            boxes.VerifyAllShown();
            if (refused) {
                EXPECT_EQ(form->edtDescricao->text(), QStringLiteral("Documentos recebidos"));
                QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            }
            form->Close();
        });
        QTest::mouseClick(manager->btnNovoAnd, Qt::LeftButton);
    };
    modify("update PROCESSO_EVE set TIPO_EVENTO = 4 where ID = 7001", false);
    EXPECT_EQ(Rows("select DESCRICAO, TIPO_EVENTO from PROCESSO_EVE where ID = 7001").value(0),
              (QVariantList{QStringLiteral("Documentos pedidos ao cliente por e-mail"), 4}));
    modify("update PROCESSO_EVE set DESCRICAO = 'Documentos recebidos' where ID = 7001", true);
    EXPECT_EQ(Scalar("select DESCRICAO from PROCESSO_EVE where ID = 7001").toString(),
              QStringLiteral("Documentos recebidos"));
    EXPECT_EQ(Scalar("select count(*) from PROCESSO_EVE where PROCESSOID = 5001").toInt(), 1);
    manager->Close();
}

// Tipo Processo: an item edited on both (another field kept, the same one refused), the
// type's name changed on both (refused), and the order of the check list after the other
// removed an item: refused, and after "Sim" the list shows what is stored and Gravar saves.
TEST_F(ProcessWorkstationsTest, AProcessTypeAndItsCheckListKeepOrRefuseTheOthersChanges)
{
    TFormPtr<TfrmCadTipoProcesso> form(CreateForm<TfrmCadTipoProcesso>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    form->WaitForLoader();
    ASSERT_TRUE(tarvix_->PROC->LocateByID(901));
    form->RecordChanged();
    ASSERT_EQ(form->CmListView->ItemCount(), 3);
    // An item edited in the item window; the other workstation changes it meanwhile. The items
    // go with the type: the type's Gravar keeps the other's change of another column, and is
    // refused with the reload offer over a change of the same one; "Sim" shows the item as
    // stored and the next Gravar saves.
    const auto editItem = [&](const char *other, bool refused) {
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        form->CmListView->setCurrentItem(form->CmListView->Item(1));
        const QString before = form->CmListView->Item(1)->text(0);
        NextModal modal([&](TForm *w) {
            auto *item = qobject_cast<TfrmCadProcScript *>(w);
            ASSERT_NE(item, nullptr);
            item->WaitForLoader();
            item->StartEditing();
            TypeAtEnd(item->edtTitulo, QStringLiteral(" Comercial"));
            Exec(QString::fromUtf8(other));
            ScriptedMessages none;
            QTest::mouseClick(item->bbtOk, Qt::LeftButton);
        });
        QTest::mouseClick(form->CmButton2, Qt::LeftButton);  // "Editar..."
        EXPECT_EQ(form->CmListView->Item(1)->text(0), before + QStringLiteral(" Comercial")) << "shown at once";
        {
            ScriptedMessages boxes;
            if (refused)
                boxes.Expect(QStringLiteral("Deseja recarregar o registro agora?"), BoxResult::Yes);
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            boxes.VerifyAllShown();
        }
        if (refused) {
            EXPECT_EQ(form->State(), dsEdit);
            EXPECT_EQ(form->CmListView->Item(1)->text(0), QStringLiteral("Registro na JUCESP"));
            ScriptedMessages none;
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        }
        EXPECT_EQ(form->State(), dsBrowse);
    };
    editItem("update PROC_SCRIPT set DESCRICAO_AUTOMATICO = 'S', DESCRICAO_ANDAMENTO = 'Registrado', "
             "DESCRICAO_TP_ANDAMENTO = 4 where ID = 9012",
             false);
    EXPECT_EQ(Rows("select TITULO, DESCRICAO_ANDAMENTO from PROC_SCRIPT where ID = 9012").value(0),
              (QVariantList{QStringLiteral("Registro na junta Comercial"), QStringLiteral("Registrado")}));
    editItem("update PROC_SCRIPT set TITULO = 'Registro na JUCESP' where ID = 9012", true);
    EXPECT_EQ(Scalar("select TITULO from PROC_SCRIPT where ID = 9012").toString(), QStringLiteral("Registro na JUCESP"));

    // The name on both: refused, reloaded, saved as the other stored it.
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    TypeAtEnd(form->edtNome, QStringLiteral(" limitada"));
    Exec("update PROC set NOME = 'Abertura de filial' where ID = 901");
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja recarregar o registro agora?"), BoxResult::Yes);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(form->State(), dsEdit);
    {
        ScriptedMessages boxes;  // none
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    }
    EXPECT_EQ(Scalar("select NOME from PROC where ID = 901").toString(), QStringLiteral("Abertura de filial"));

    // The order: the other removed the second item and saved its new order; this one moved the
    // last item up.
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    form->CmListView->setCurrentItem(form->CmListView->Item(2));
    QTest::mouseClick(form->CmButton4, Qt::LeftButton);
    Exec({"delete from PROC_SCRIPT where ID = 9012", "update PROC_SCRIPT set PRIORIDADE = 1 where ID = 9013"});
    {
        ScriptedMessages boxes;
        boxes.Expect(QString::fromUtf8(kRefused), BoxResult::Yes);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        boxes.VerifyAllShown();
        EXPECT_TRUE(boxes.Shown().value(0).Text.endsWith(QStringLiteral("Deseja recarregar o registro agora?")));
    }
    EXPECT_EQ(form->State(), dsEdit);
    EXPECT_EQ(Titles(), (QStringList{"Contrato assinado:0", "Alvará:1"}));
    ASSERT_EQ(form->CmListView->ItemCount(), 2);
    EXPECT_EQ(form->CmListView->Item(1)->text(0), QStringLiteral("Alvará"));
    {
        ScriptedMessages boxes;  // none: the next Gravar saves
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    }
    EXPECT_EQ(form->State(), dsBrowse);
    // Moved again after the reload: stored.
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    form->CmListView->setCurrentItem(form->CmListView->Item(1));
    QTest::mouseClick(form->CmButton4, Qt::LeftButton);
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(Titles(), (QStringList{"Alvará:0", "Contrato assinado:1"}));
    form->Close();
}

} // namespace
} // namespace tarvix::test
