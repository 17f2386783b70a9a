// The ticked-list windows of a client ("Configuração Clientes" › "Impostos..." and "Eventos..."),
// through a window of the family over the client's taxes, driven by clicks: the navigator they
// hide never starts a record of the shared data set, and Cancelar leaves nothing half-edited
// behind, so that the next Gravar and the close meet a data set at rest.

#include <QApplication>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/simple/cm_list_view.h"
#include "framework/data/orv_ib_transaction.h"
#include "platform/data/dataset.h"
#include "platform/fb/fb_statement.h"
#include "registry/clients/client_check_list_form.h"
#include "registry/support/registry_modules_fixture.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

// The family's smallest window: the tax catalogue ticked for the client, over CLIENTE_IMPOSTO.
class TTaxTicks : public TClsClientCheckListForm {
public:
    explicit TTaxTicks(QWidget *owner = nullptr)
        : TClsClientCheckListForm(owner, QStringLiteral("ListImposto"), QStringLiteral("dsCLIENTE_IMPOSTO"))
    {
        Lista()->AddColumn(QString(), 24);
        Lista()->AddColumn(QStringLiteral("Código"), 60);
        Lista()->AddColumn(QStringLiteral("Imposto"), 300);
        ListLayout()->addWidget(Lista(), 1);
        resize(640, 480);
    }
    TCmListView *List() const { return Lista(); }

protected:
    void PreencheLista(TOrvIBTransaction &tr) override
    {
        FbStatement st(&tr.Handle());
        st.Prepare(&tr.Handle(), QStringLiteral("select ID, TITULO from IMPOSTO order by ID"));
        st.Execute();
        while (st.Fetch())
            Lista()->AddItem(QString(), {QString::number(st.AsInt64(0)), st.AsString(1).trimmed()});
        st.Close();
    }
    QString ConsultaMarcados() const override
    {
        return QStringLiteral("select IMPOSTOID from CLIENTE_IMPOSTO where CLIENTEID = :ID");
    }
};

class ClientCheckListTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        Exec(QStringList{
            "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, IMPORTAR_DADOS) values (12, '00000012', "
            "'PANIFICADORA E CONFEITARIA SÃO JOÃO DO CAPIVARI ME', 2, '12345678000276', '1')",
            "insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (12, 4)",
        });
        form_.reset(CreateForm<TTaxTicks>(nullptr));
        form_->Show();
        form_->WaitForLoader();
        TDataSet *clients = form_->MasterDataSet();
        ASSERT_TRUE(clients && clients->Active() && clients->Locate(QStringLiteral("ID"), 12));
        ASSERT_NE(form_->Linha(4), nullptr);
        ASSERT_TRUE(form_->List()->Checked(form_->Linha(4)));
    }
    void TearDown() override
    {
        form_.reset();
        RegistryModulesTest::TearDown();
    }

    // A click on the tick of the tax's line.
    void ClickTick(int tax)
    {
        QTreeWidgetItem *line = form_->Linha(tax);
        ASSERT_NE(line, nullptr);
        const QRect rect = form_->List()->visualItemRect(line);
        QTest::mouseClick(form_->List()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 8, rect.center().y()));
    }
    TDataSetState State() const { return form_->ActiveDataSet()->State(); }

    TFormPtr<TTaxTicks> form_;
};

TEST_F(ClientCheckListTest, TheHiddenNavigatorStartsNothingAndAsksNothing)
{
    ScriptedMessages boxes; // any box fails: "excluir este registro?" among them
    for (TCmButton *button : {form_->bbtNew, form_->bbtModify, form_->bbtDelete, form_->bbtFirst, form_->bbtPrior,
                              form_->bbtNext, form_->bbtLast}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_TRUE(button->isHidden());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(State(), dsBrowse);
        EXPECT_FALSE(form_->AreaActive());
        EXPECT_FALSE(form_->bbtOk->isEnabled());
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());
    EXPECT_EQ(Scalar("select count(*) from CLIENTE_IMPOSTO where CLIENTEID = 12").toInt(), 1);
}

TEST_F(ClientCheckListTest, CancelarLeavesTheSharedDataSetAtRest)
{
    // The shared data set left inserting (another window of the same module, a new record
    // started before), then a tick clicked and Cancelar: the ticks are the stored ones and the
    // record is gone, so the close asks nothing.
    form_->ActiveDataSet()->Append();
    ClickTick(5);
    ASSERT_TRUE(form_->bbtCancel->isEnabled());
    {
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
        QTest::mouseClick(form_->bbtCancel, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(State(), dsBrowse);
    EXPECT_FALSE(form_->AreaActive());
    EXPECT_FALSE(form_->List()->Checked(form_->Linha(5)));
    EXPECT_TRUE(form_->List()->Checked(form_->Linha(4)));
    EXPECT_FALSE(form_->bbtOk->isEnabled());
    ScriptedMessages none; // "abandonar as alterações?" would fail here
    QPointer<TForm> closing(form_.get());
    form_->Close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(!closing || !closing->isVisible());
    EXPECT_EQ(Scalar("select count(*) from CLIENTE_IMPOSTO where CLIENTEID = 12").toInt(), 1);
}

// The keyboard ticks as the mouse does: Space on the current line ticks or unticks it, and the
// change enables Gravar and Cancelar.
TEST_F(ClientCheckListTest, SpaceTicksTheCurrentLine)
{
    QApplication::setActiveWindow(form_.get());
    TCmListView *list = form_->List();
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentItem(form_->Linha(5));
    for (const bool ticked : {true, false}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(list->Checked(form_->Linha(5)), ticked);
        EXPECT_TRUE(list->Checked(form_->Linha(4)));
    }
    EXPECT_TRUE(form_->bbtOk->isEnabled());
    EXPECT_TRUE(form_->bbtCancel->isEnabled());
}

} // namespace
} // namespace tarvix::test
