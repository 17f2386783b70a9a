// The two windows of "Configuração Clientes" over a real office database: the configuration
// window's group edits by DIR_SISTEMA and its save, and the users window's save with the
// mirroring question, the password kept out of the grid, and the register upload on close.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "registry/clientcfg/frm_cad_configuracao_cliente.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "registry/core/upload_queue.h"
#include "support/recording_queue.h"
#include "registry/support/registry_modules_fixture.h"
#include "support/message_script.h"

namespace tarvix::test {
namespace {

class ClientCfgWindowTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        Exec(QStringList{
            "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, IMPORTAR_DADOS) values (12, '00000012', "
            "'A PADARIA', 2, '12345678000276', '1')",
            "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, IMPORTAR_DADOS) values (13, '00000013', "
            "'B OFICINA', 2, '12345678000195', '1')",
        });
    }
};

TEST_F(ClientCfgWindowTest, ConfigurationWindowHidesGroupsAndSaves)
{
    Store("DIR_SISTEMA", "3");
    TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
    form->Show();
    EXPECT_TRUE(form->edtGrupoCAE->isHidden());
    ASSERT_EQ(form->cbCliente->count(), 2);
    form->cbCliente->setCurrentIndex(0); // the branch
    form->SetEditing(true);
    EXPECT_FALSE(form->chkConsolidar->isEnabled());
    form->chkApontamento->setChecked(true);
    form->edtDataInicio->setText("03/2024");
    form->edtLimite->setText("15");
    form->edtNotifica->setText("20");
    {
        ScriptedMessages boxes;
        boxes.Expect("não pode ser maior", BoxResult::Ok);
        EXPECT_FALSE(form->bbtOkClick());
    }
    form->edtLimite->setText("35");
    form->edtCodigo->setText("4");
    form->edtLocal->setText("OBRA");
    form->btnAddClick();
    EXPECT_TRUE(form->bbtOkClick());
    EXPECT_EQ(Rows("select APONTAMENTO_INICIO, APONTAMENTO_DIA_LIMITE, APONTAMENTO_DIA_NOTIFICACAO from CLIENTE where ID = 12"),
              (QList<QVariantList>{{QDate(2024, 3, 1), 35, 20}}));
    EXPECT_EQ(Scalar("select count(*) from LOCAL where CLIENTEID = 12").toInt(), 1);
    form->Close();
}

TEST_F(ClientCfgWindowTest, UsersWindowSavesCopiesAndQueuesTheUpload)
{
    RecordingQueue queue;
    SetCurrentUploadQueue(&queue);
    {
        TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr));
        form->Show();
        form->bbtNewClick();
        EXPECT_EQ(form->edDDI1->text(), "55");
        ASSERT_EQ(form->ListEmpresas->count(), 2);
        form->edtUsuario->setText("joao");
        form->edtSenha->setText("s3nh@");
        form->edtEmail->setText("Joao@x.com");
        form->ListEmpresas->item(1)->setCheckState(Qt::Checked);
        ScriptedMessages boxes;
        boxes.Expect("Espelhar o mesmo padrão de permissão da empresa \"00000012-A PADARIA\"", BoxResult::Yes);
        EXPECT_TRUE(form->bbtOkClick());
        EXPECT_EQ(form->gridActiveDataSet->rowCount(), 1);
        for (int c = 0; c < form->gridActiveDataSet->columnCount(); ++c)
            EXPECT_NE(form->gridActiveDataSet->item(0, c)->text(), "s3nh@");
        form->Close();
    }
    SetCurrentUploadQueue(nullptr);
    EXPECT_EQ(queue.cadastros, QList<bool>{true});
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO where USUARIO = 'joao' and EMAIL = 'joao@x.com'").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO_ROTINA").toInt(),
              2 * Scalar("select count(*) from TARVIX_ROTINA where ATIVO = 1").toInt());
    for (const QVariantList &row : Rows("select LOG from USUARIO_LOG"))
        EXPECT_FALSE(row[0].toString().contains("s3nh@"));
}

} // namespace
} // namespace tarvix::test
