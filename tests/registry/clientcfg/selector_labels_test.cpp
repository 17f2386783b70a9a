// The client windows opened first after the start, before anything opened the client look-up:
// the record selector names its key and its description ("Código", "Razão Social/Nome").

#include <functional>

#include <QApplication>
#include <gtest/gtest.h>

#include "controls/labels/cm_label.h"
#include "forms/nav/master_detail_form.h"
#include "framework/data/cm_dataset.h"
#include "registry/clientcfg/frm_cad_configuracao_cliente.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

class ClientSelectorLabels : public RegistryModulesTest {};

TEST_F(ClientSelectorLabels, FirstWindowAfterTheStartNamesTheSelectorsFields)
{
    Exec("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (12, '00000012', 'A PADARIA', '1')");
    const struct {
        const char *name;
        std::function<TClsNavMasterDetailForm *()> create;
    } windows[] = {
        {"Configuração Clientes", [] { return CreateForm<TfrmCadConfiguracaoCliente>(nullptr); }},
        {"Cadastro de Usuários Clientes", [] { return CreateForm<TfrmCadUsuarioCliente>(nullptr); }},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(w.name);
        // As right after the start: nothing opened the client look-up yet.
        common_->CLIENTE_LKP->Close();
        TFormPtr<TClsNavMasterDetailForm> form(w.create());
        form->Show();
        form->WaitForLoader();
        QApplication::processEvents();
        EXPECT_EQ(form->lblSelector->Caption(), QStringLiteral("Código"));
        EXPECT_EQ(form->lblSelectorDesc->Caption(), QStringLiteral("Razão Social/Nome"));
        EXPECT_TRUE(form->lblSelector->isVisible());
        EXPECT_TRUE(form->lblSelectorDesc->isVisible());
        form->Close();
    }
}

} // namespace
} // namespace tarvix::test
