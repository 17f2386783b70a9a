// The main window: the menu as given, the right of every guarded item, one feature window at
// a time, the visibility rules and the refused close during a synchronisation.

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include "startup/core/startup_db_fixture.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "startup/mainwindow/main_menu.h"
#include "support/message_script.h"

namespace tarvix::test {

class FakeClientWindow : public TClsForm {
    Q_OBJECT
public:
    using TClsForm::TClsForm;
    bool refuseClose = false;

protected:
    void FormCloseQuery(bool &canClose) override { canClose = !refuseClose; }
};

class FakeTaxWindow : public TClsForm {
    Q_OBJECT
public:
    using TClsForm::TClsForm;
};

namespace {

class MainMenuTest : public StartupDbTest {
protected:
    void SetUp() override
    {
        StartupDbTest::SetUp();
        ClsDBDataModule->dbMain()->SetDatabaseName(dbPath_);
        ClsDBDataModule->dbMain()->Open();
        RegisterFeatureWindow(QStringLiteral("TfrmCadCliente"), FormClassOf<FakeClientWindow>());
        RegisterFeatureWindow(QStringLiteral("TfrmCadImpostos"), FormClassOf<FakeTaxWindow>());
        ClsDBDataModule->OnNoPermission = [this](const QString &routine, const QString &supervisor) {
            refused_.append(routine + QLatin1Char('|') + supervisor);
        };
    }
    void TearDown() override
    {
        FreeForm(window_);
        window_ = nullptr;
        StartupDbTest::TearDown();
    }
    void LogIn(int id, const QString &name, bool supervisor)
    {
        TCmSQLGlobals *ctx = ClsDBDataModule->CmSQLGlobals();
        ctx->SetUsuarioID(id);
        ctx->SetUsuario(name);
        ctx->SetModuloID(8);
        ctx->SetIsSupervisor(supervisor);
    }
    TfrmMainMenu *Window()
    {
        if (!window_)
            window_ = CreateForm<TfrmMainMenu>(nullptr);
        return window_;
    }

    TfrmMainMenu *window_ = nullptr;
    QStringList refused_;
};

TEST_F(MainMenuTest, EveryGuardedItemCarriesItsRoutine)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    struct Case {
        const char *path;
        int routine;
    } cases[] = {
        {"Cadastros/Clientes...", 16},
        {"Cadastros/Configuração Clientes/Importação...", 17},
        {"Cadastros/Configuração Clientes/Usuários...", 17},
        {"Cadastros/Impostos...", 0},
        {"Cadastros/Eventos Folha...", 38},
        {"Cadastros/Dados da Empresa...", 34},
        {"Impostos/Impostos Importados ( Autorizar Publicação Web )...", 2},
        {"Impostos/Geração Protocolo Eletrônico...", 18},
        {"ZO Zerure/Cadastro Funcionários...", 40},
        {"ZO Zerure/Apontamento Folha...", 41},
        {"Arquivos/Gerenciador Arquivos...", 5},
        {"Processos/Tipo Processo...", 10},
        {"Processos/Gerenciador Processos...", 9},
        {"Relatórios/Relação de Eventos Folha...", 38},
        {"Ferramentas/Enviar Dados para Servidor Web/Movimento...", 2},
        {"Ferramentas/Importar Dados/Cadastro Clientes...", 15},
        {"Ferramentas/Importar Dados/Funcionário (SEFIP/DIMEP/ALTERDATA)...", 39},
        {"Ferramentas/Log Usuário...", 42},
        {"Ferramentas/Opções...", 36},
        {"ToolBar1/Pesquisar", 4},
        {"CmPopupMenu2/Movimento...", 2},
        {"CmPopupMenu1/Cadastro...", 15},
    };
    TfrmMainMenu *w = Window();
    for (const Case &c : cases) {
        QAction *item = w->Item(QString::fromUtf8(c.path));
        ASSERT_NE(item, nullptr) << c.path;
        // The drop-down entries forward to their menu item.
        const auto *entry = w->Entry(item);
        if (!entry)
            continue;
        EXPECT_EQ(entry->Routine, c.routine) << c.path;
    }
    // Windows no library registered: present but disabled; registered ones enabled.
    EXPECT_FALSE(w->Item(QStringLiteral("Processos/Tipo Processo..."))->isEnabled());
    EXPECT_TRUE(w->Item(QStringLiteral("Cadastros/Clientes..."))->isEnabled());
    EXPECT_TRUE(w->Item(QStringLiteral("Ajuda/Informações sobre atualizações..."))->isEnabled());
    EXPECT_FALSE(w->Item(QStringLiteral("Cadastros/Vencimento Impostos..."))->isVisible());
    EXPECT_FALSE(w->Item(QStringLiteral("Ferramentas/Gerenciador de Backups..."))->isVisible());
}

TEST_F(MainMenuTest, UserWithoutTheRightSeesTheDialogAndNoWindowOpens)
{
    const int id = AddUser(QStringLiteral("SEMDIREITO"), QStringLiteral("x1x"));
    LogIn(id, QStringLiteral("SEMDIREITO"), false);
    TfrmMainMenu *w = Window();
    w->ItemClick(w->Item(QStringLiteral("Cadastros/Clientes...")));
    ASSERT_EQ(refused_.size(), 1);
    EXPECT_TRUE(refused_.first().startsWith(QStringLiteral("Adiciona, Edita e Exclui Clientes|")));
    EXPECT_TRUE(refused_.first().contains(QStringLiteral("Administrador")));
    EXPECT_EQ(w->CurrentChild(), nullptr);
    // An item without routine opens at once.
    w->ItemClick(w->Item(QStringLiteral("Cadastros/Impostos...")));
    EXPECT_NE(qobject_cast<FakeTaxWindow *>(w->CurrentChild()), nullptr);
}

TEST_F(MainMenuTest, OneFeatureWindowAtATime)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    QAction *clients = w->Item(QStringLiteral("Cadastros/Clientes..."));
    QAction *taxes = w->Item(QStringLiteral("Cadastros/Impostos..."));
    w->ItemClick(clients);
    auto *first = qobject_cast<FakeClientWindow *>(w->CurrentChild());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->ComeFromWeb());
    w->ItemClick(clients);
    EXPECT_EQ(w->CurrentChild(), first);

    // A window that refuses to close stays current; the chosen one is not opened.
    first->refuseClose = true;
    w->ItemClick(taxes);
    EXPECT_EQ(w->CurrentChild(), first);
    EXPECT_EQ(w->FeatureWindow(QStringLiteral("TfrmCadImpostos")), nullptr);

    first->refuseClose = false;
    QPointer<QWidget> gone = first;
    w->ItemClick(taxes);
    EXPECT_TRUE(gone.isNull());
    EXPECT_NE(qobject_cast<FakeTaxWindow *>(w->CurrentChild()), nullptr);
}

TEST_F(MainMenuTest, CloseDuringASynchronisationIsRefusedButClosesTheFeatureWindow)
{
    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    w->ItemClick(w->Item(QStringLiteral("Cadastros/Impostos...")));
    ASSERT_NE(w->CurrentChild(), nullptr);
    w->SincronizandoArquivos = [] { return true; };
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("A sincronização dos arquivos com o web site está em andamento."), BoxResult::Ok);
    w->Show();
    w->Close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->CurrentChild(), nullptr);
    w->SincronizandoArquivos = nullptr;
    w->SincronizandoProtocolos = [] { return true; };
    boxes.Expect(QStringLiteral("A sincronização dos protoclos"), BoxResult::Ok);
    w->Close();
    EXPECT_TRUE(w->isVisible());
    w->SincronizandoProtocolos = nullptr;
    w->Close();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainMenuTest, VisibilityRules)
{
    EXPECT_TRUE(TfrmMainMenu::LoteFaturasVisible(QStringLiteral("1.10")));
    EXPECT_TRUE(TfrmMainMenu::LoteFaturasVisible(QStringLiteral("1.1")));
    EXPECT_TRUE(TfrmMainMenu::LoteFaturasVisible(QStringLiteral("1.06")));
    EXPECT_FALSE(TfrmMainMenu::LoteFaturasVisible(QStringLiteral("1.05")));
    EXPECT_FALSE(TfrmMainMenu::LoteFaturasVisible(QString()));

    LogIn(1, QStringLiteral("ADMIN"), true);
    TfrmMainMenu *w = Window();
    QAction *grupos = w->Item(QStringLiteral("Ferramentas/Definir Grupos para Autorização de Impostos..."));
    ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("F"), QString(), QStringLiteral("8"));
    w->AjustarMenuGrupoAutorizacao();
    EXPECT_FALSE(grupos->isVisible());
    ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("T"), QString(), QStringLiteral("8"));
    w->AjustarMenuGrupoAutorizacao();
    EXPECT_TRUE(grupos->isVisible());
    ClsDBDataModule->CmSQLGlobals()->SetIsSupervisor(false);
    w->AjustarMenuGrupoAutorizacao();
    EXPECT_FALSE(grupos->isVisible());

    QAction *lote = w->Item(QStringLiteral("Arquivos/Visualizar Lote Faturas..."));
    w->AjustarMenuLoteFaturas();
    EXPECT_FALSE(lote->isVisible()); // no FATURA.SQL row
    Exec(QStringLiteral("insert into VERSAO (ID, SCRIPT, NUMERO) values (77, 'FATURA.SQL', '1.10')"));
    w->AjustarMenuLoteFaturas();
    EXPECT_TRUE(lote->isVisible());

    EXPECT_EQ(TfrmMainMenu::ServicesAddress(QStringLiteral("12.345.678/0001-90")),
              TfrmMainMenu::ServicesPage() + QStringLiteral("?cnpj=12.345.678%2F0001-90"));
}

} // namespace
} // namespace tarvix::test

#include "main_menu_test.moc"
