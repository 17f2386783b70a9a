// The two windows of "Configuração Clientes" over a real office database, driven through their
// tool bars as a user does: the configuration window (groups by DIR_SISTEMA, the import
// markers, payroll-event rules through the consistency window, places that follow the client's
// save or cancel, documents, the last client remembered) and the users window (a new user's
// defaults, copies in a second company with mirrored rights, the companies dialog's guard and
// marks, the password kept out of grid and log, the search, the upload queued on close).

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QMap>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/cm_panel.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_list_view.h"
#include "forms/data/find_seam.h"
#include "forms/validation/errors_form.h"
#include "framework/app/orv_application.h"
#include "framework/data/cm_dataset.h"
#include "platform/core/exception_message.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "registry/clientcfg/client_config.h"
#include "registry/clientcfg/frm_cad_configuracao_cliente.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "registry/clientcfg/frm_cad_usuarios_empresas.h"
#include "registry/core/upload_queue.h"
#include "registry/support/browsed_pages.h"
#include "registry/support/registry_modules_fixture.h"
#include "support/tick_box.h"
#include "support/full_length_office.h"
#include "support/grid_titles.h"
#include "support/message_script.h"
#include "support/office_database.h"
#include "support/recording_queue.h"
#include "support/typing.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix::test {
namespace {

// A click on the check box of a rights tree's item, where the user clicks it.
void ClickRightBox(QTreeWidget *tree, QTreeWidgetItem *item)
{
    ClickTickBox(tree, item);
}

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

    template <class T>
    void OpenOn(T *form, int clientId)
    {
        form->Show();
        form->WaitForLoader();
        TDataSet *clients = form->MasterDataSet();
        ASSERT_TRUE(clients && clients->Active());
        ASSERT_TRUE(clients->Locate("ID", clientId));
    }
};

TEST_F(ClientCfgWindowTest, ConfigurationFollowsTheSourceSystemAndTheMarkers)
{
    struct Case {
        const char *dirSistema;
        bool groups;
        int markers;
    } cases[] = {{"3", false, 1}, {"1", true, 1}, {"10", false, 2}, {"11", false, 0}, {"15", false, 0}};
    for (const Case &c : cases) {
        Store("DIR_SISTEMA", c.dirSistema);
        TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
        form->Show();
        for (QWidget *w : form->GroupControls())
            EXPECT_EQ(!w->isHidden(), c.groups) << c.dirSistema;
        EXPECT_EQ(form->ImportMarkers().size(), c.markers) << c.dirSistema;
        EXPECT_TRUE(form->bbtNew->isHidden());
        EXPECT_TRUE(form->bbtDelete->isHidden());
        form->Close();
    }
}

// A client's name of the column's 50 characters, in upper case as the register stores it, shows
// whole beside its key in the window's record selector at the opening size.
TEST_F(ClientCfgWindowTest, ConfigurationShowsAnUpperCaseFullLengthNameWhole)
{
    const QString name = QStringLiteral("CLÍNICA ODONTOLÓGICA SORRISO SAUDÁVEL EIRELI - EPP");
    ASSERT_EQ(name.size(), 50);
    Exec(QStringLiteral("update CLIENTE set NOME = '%1' where ID = 13").arg(name));
    Store("DIR_SISTEMA", "1");
    TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 13));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->pnlSelector->Caption(), name);
    EXPECT_TRUE(test::ShowsWhole(form.get(), name)) << form->pnlSelector->contentsRect().width();
    EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry())) << form->frameGeometry().width();
    form->Close();
}

TEST_F(ClientCfgWindowTest, ConfigurationSavesRulesPlacesAndDocuments)
{
    Store("DIR_SISTEMA", "1");
    Exec("insert into GRUPO_CAE (ID, CODIGO_GRUPO_CAE, DESCRICAO) values (1, 7, 'GRUPO SETE')");
    ScriptedModals modals;
    TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12)); // the branch "0002"
    TCmDataSet *ds = form->CLIENTE_COMPLEMENTO;
    EXPECT_FALSE(form->chkConsolidar->isEnabled());
    form->bbtModify->click();
    const auto set = [&](const char *field, const QVariant &value) { ds->FieldByName(field)->SetValue(value); };
    set("CODIGO_GRUPO_CAE", 8);
    set("APONTAMENTO_UTILIZA", "S");
    set("APONTAMENTO_INICIO", QDate(2024, 3, 17));
    set("APONTAMENTO_DIA_LIMITE", 15);
    set("APONTAMENTO_DIA_NOTIFICACAO", 20);
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        const QString lines = w->Lines().join('\n');
        EXPECT_TRUE(lines.contains("Grupo CAE ICMS inválido!")) << lines.toStdString();
        EXPECT_TRUE(lines.contains("O dia de notificação não pode ser maior")) << lines.toStdString();
        w->bbtNo->click();
    });
    form->bbtOk->click();
    EXPECT_TRUE(ds->State() == dsEdit) << "refused: still editing";

    // Places: all three messages at once, then one added and undone by the cancel.
    form->edtCodigo->setText("0");
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        EXPECT_EQ(w->Lines(), (QStringList{"[Erro] - Digite um código válido.", "[Erro] - Informe um local."}));
        w->bbtNo->click();
    });
    form->btnAddClick();
    form->edtCodigo->setText("4");
    form->edtLocal->setText("OBRA");
    form->btnAddClick();
    EXPECT_EQ(form->LOCAL->RecordCount(), 1);
    {
        ScriptedMessages boxes;
        boxes.Expect("cancelar", BoxResult::Yes);
        form->bbtCancel->click();
    }
    EXPECT_EQ(form->LOCAL->RecordCount(), 0);
    EXPECT_EQ(Scalar("select count(*) from LOCAL").toInt(), 0);

    form->bbtModify->click();
    set("CODIGO_GRUPO_CAE", 7);
    set("APONTAMENTO_UTILIZA", "S");
    set("APONTAMENTO_INICIO", QDate(2024, 3, 17));
    set("APONTAMENTO_DIA_LIMITE", 35);
    set("APONTAMENTO_DIA_NOTIFICACAO", 20);
    form->edtCodigo->setText("4");
    form->edtLocal->setText("OBRA");
    form->btnAddClick();
    form->edtCodigo->setText("4");
    form->edtLocal->setText("OUTRA");
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        EXPECT_EQ(w->Lines(), QStringList{"[Erro] - Código já existente."});
        w->bbtNo->click();
    });
    form->btnAddClick();
    ASSERT_TRUE(form->Desativar1->isVisible());
    form->Desativar1Click();
    EXPECT_EQ(form->LOCAL->FieldByName("DESATIVADO")->AsString(), "S");
    form->edTipoDoc->setCurrentIndex(2);
    form->edDocumento->setText("12345678000195");
    form->OrvButton1Click();
    form->edTipoDoc->setCurrentIndex(6);
    form->edDocumento->setText("123");
    form->OrvButton1Click();
    form->Excluir2Click(); // the last one added is current
    form->bbtOk->click();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Rows("select APONTAMENTO_INICIO, APONTAMENTO_DIA_LIMITE, CODIGO_GRUPO_CAE from CLIENTE where ID = 12"),
              (QList<QVariantList>{{QDate(2024, 3, 1), 35, 7}}));
    EXPECT_EQ(Rows("select CODIGO, LOCAL, DESATIVADO from LOCAL where CLIENTEID = 12"),
              (QList<QVariantList>{{"4", "OBRA", "S"}}));
    const QString json = Scalar("select DOC_RECONHECIMENTO from CLIENTE where ID = 12").toString();
    EXPECT_TRUE(json.contains("12345678000195") && !json.contains("\"123\"")) << json.toStdString();
    const QStringList logs = LogTexts("frmCadConfiguracaoCliente");
    EXPECT_TRUE(logs.contains("Local: 4-OBRA adicionado.") && logs.contains("Local: 4-OBRA desativado."));
    EXPECT_TRUE(logs.contains("Documento: 2-12345678000195 inserido.") && logs.contains("Documento: 6-123 excluído."));
    form->Close();
    EXPECT_EQ(Scalar("select VALOR from PARAMETROS where PARAMETRO = 'APELIDO'").toString(), "12")
        << "the last client is reselected next time";
    modals.VerifyAllShown();
}

// Two workstations giving a client's work place the same code: the later one is told "Código já
// existente." at its Gravar while the other's place is still being saved (nothing of its save is
// stored, the typing stays), and by the window's own check once the other's is stored; the
// office keeps one place per code.
TEST_F(ClientCfgWindowTest, AWorkPlaceCodeGivenOnTwoWorkstationsIsKeptOnce)
{
    Store("DIR_SISTEMA", "1");
    ScriptedModals modals;
    TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
    form->bbtModify->click();
    const auto add = [&](const QString &code, const QString &place) {
        QApplication::setActiveWindow(form.get());
        QTest::mouseClick(form->edtCodigo, Qt::LeftButton);
        form->edtCodigo->selectAll();
        TypeText(form->edtCodigo, code);
        QTest::mouseClick(form->edtLocal, Qt::LeftButton);
        form->edtLocal->selectAll();
        TypeText(form->edtLocal, place);
        QTest::mouseClick(form->btnAdd, Qt::LeftButton);
    };
    QApplication::setActiveWindow(form.get());
    QTest::mouseClick(form->edtCAE, Qt::LeftButton);
    form->edtCAE->selectAll();
    TypeText(form->edtCAE, QStringLiteral("4711"));

    // The other workstation adds code 5 and has not saved it yet.
    FbAttachment other;
    other.Connect(dbPath_, test::OfficeDatabase::Params());
    FbTransaction otherSave(&other);
    otherSave.Start();
    {
        FbStatement st(&otherSave);
        st.Prepare(QStringLiteral("insert into LOCAL (CLIENTEID, CODIGO, LOCAL, DESATIVADO) values (12, '5', "
                                  "'OBRA LESTE', 'N')"));
        st.Execute();
    }
    add(QStringLiteral("5"), QStringLiteral("OBRA OESTE"));
    EXPECT_EQ(form->LOCAL->RecordCount(), 1) << "listed until the save";
    {
        // The refusal goes to the program's error window.
        QStringList told;
        const auto previous = TOrvApplication::SetExceptionHandler(
            [&told](QObject *, const std::exception &error) { told << ExceptionMessage(error); });
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        TOrvApplication::SetExceptionHandler(previous);
        EXPECT_EQ(told, QStringList{"Código já existente."});
    }
    EXPECT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsEdit) << "the typing stays";
    EXPECT_EQ(form->LOCAL->RecordCount(), 1);
    otherSave.Commit();
    EXPECT_EQ(Rows("select CODIGO, LOCAL from LOCAL where CLIENTEID = 12"), (QList<QVariantList>{{"5", "OBRA LESTE"}}));
    EXPECT_NE(Scalar("select coalesce(CAE, '') from CLIENTE where ID = 12").toString(), QStringLiteral("4711"))
        << "the configuration went back with its place";

    // Stored now: the window's own check says so; the refused place taken off, another given.
    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        EXPECT_EQ(w->Lines(), QStringList{"[Erro] - Código já existente."});
        w->bbtNo->click();
    });
    add(QStringLiteral("5"), QStringLiteral("OBRA NORTE"));
    form->Excluir1Click();
    add(QStringLiteral("6"), QStringLiteral("OBRA OESTE"));
    form->bbtOk->click();
    EXPECT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsBrowse);
    EXPECT_EQ(Rows("select CODIGO, LOCAL from LOCAL where CLIENTEID = 12 order by CODIGO"),
              (QList<QVariantList>{{"5", "OBRA LESTE"}, {"6", "OBRA OESTE"}}));
    EXPECT_EQ(Scalar("select CAE from CLIENTE where ID = 12").toString().trimmed(), QStringLiteral("4711"));
    EXPECT_EQ(form->LOCAL->RecordCount(), 2) << "the list shows what is stored";
    form->Close();
    modals.VerifyAllShown();
}

// Places chosen in the grid and deleted through its menu's "Excluir", the user's click and the
// menu's, after another workstation deleted one or changed another since the window read the
// list: Gravar is refused with the reload offer (nothing stored), "Sim" shows the changed place
// as stored and leaves the deleted one gone, "Excluir" then Gravar deletes it.
TEST_F(ClientCfgWindowTest, PlaceDeletedOverAnotherWorkstationsChangeIsRefusedWithTheReloadOffer)
{
    Store("DIR_SISTEMA", "1");
    Exec(QStringList{"insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL, DESATIVADO) values (901, 12, '1', 'OBRA "
                     "CENTRO', 'N')",
                     "insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL, DESATIVADO) values (902, 12, '2', 'OBRA "
                     "NORTE', 'N')",
                     "insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL, DESATIVADO) values (903, 12, '3', 'OBRA SUL', "
                     "'N')"});
    TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
    form->bbtModify->click();
    auto *tabs = form->pages->findChild<QTabBar *>();
    const int payrollTab = form->pages->indexOf(form->dbgLocal->parentWidget());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(payrollTab).center());
    ASSERT_TRUE(form->dbgLocal->isVisible());
    TDataSet *places = form->LOCAL;
    ASSERT_EQ(places->RecordCount(), 3);
    const auto menuOnRow = [&](const QString &codigo, const QString &item) {
        TCmDBGrid *grid = form->dbgLocal;
        int row = 0;
        while (row < grid->model()->rowCount() && grid->RowDisplayText(row, "CODIGO") != codigo)
            ++row;
        ASSERT_LT(row, grid->model()->rowCount()) << codigo.toStdString();
        const QPoint at = grid->visualRect(grid->model()->index(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(places->FieldByName("CODIGO")->AsString(), codigo);
        // The menu's own loop runs until its "Excluir" is clicked.
        QTimer::singleShot(0, [item] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction *action : menu->actions())
                if (action->isVisible() && action->text() == item) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
            ADD_FAILURE() << "no " << item.toStdString() << " in the menu";
        });
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &menuEvent);
    };
    const auto deleteRow = [&](const QString &codigo) { menuOnRow(codigo, QStringLiteral("Excluir")); };

    Exec("delete from LOCAL where ID = 902");
    deleteRow("2");
    ASSERT_EQ(places->RecordCount(), 2);
    deleteRow("1");
    ASSERT_EQ(places->RecordCount(), 1);
    Exec("update LOCAL set LOCAL = 'OBRA CENTRO II' where ID = 901");
    {
        ScriptedMessages boxes;
        boxes.Expect("Deseja recarregar o registro agora?", BoxResult::Yes);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsEdit);
    EXPECT_EQ(Rows("select ID, LOCAL from LOCAL where CLIENTEID = 12 order by ID"),
              (QList<QVariantList>{{901, "OBRA CENTRO II"}, {903, "OBRA SUL"}}))
        << "the changed place is not deleted";
    ASSERT_EQ(places->RecordCount(), 2);
    ASSERT_TRUE(places->Locate("ID", 901));
    EXPECT_EQ(places->FieldByName("LOCAL")->AsString(), "OBRA CENTRO II") << "the reload shows it as stored";
    deleteRow("1");
    // Desativar of a place the other workstation deactivated already: the state stands, no log.
    Exec("update LOCAL set DESATIVADO = 'S' where ID = 903");
    menuOnRow("3", QStringLiteral("Desativar"));
    form->bbtOk->click();
    EXPECT_EQ(Rows("select ID, DESATIVADO from LOCAL where CLIENTEID = 12"), (QList<QVariantList>{{903, "S"}}));
    const QStringList logs = LogTexts("frmCadConfiguracaoCliente");
    EXPECT_TRUE(logs.contains("Local: 1-OBRA CENTRO II excluído.")) << logs.join('\n').toStdString();
    EXPECT_FALSE(logs.contains("Local: 2-OBRA NORTE excluído.")) << "the other workstation deleted it";
    EXPECT_FALSE(logs.contains("Local: 3-OBRA SUL desativado.")) << "the other workstation deactivated it";
    form->Close();
}

// "Dia limite" alone changed by a click and typing, then Gravar clicked, for a client without
// recognition documents (most clients) and for one with a document: the day is stored and
// the documents stay as they were, their stored text untouched.
// Every page turned after a save, while the configuration is browsed, takes no typing; Sair and
// the close box store nothing; Alterar then Gravar stores what was typed on the page.
TEST_F(ClientCfgWindowTest, PagesTurnedWhileBrowsingTakeNoTypingAndStoreNothing)
{
    Store("DIR_SISTEMA", "3");
    const QString row = QStringLiteral(
        "select coalesce(IMPORTAR_DADOS, '') || '|' || coalesce(CAE, '') || '|' || coalesce(CI, '') || '|' || "
        "coalesce(UTILIZA_QUOTA, '') || '|' || coalesce(APONTAMENTO_UTILIZA, '') || '|' || "
        "coalesce(APONTAMENTO_DIA_LIMITE, '') || '|' || coalesce(APONTAMENTO_DIA_NOTIFICACAO, '') || '|' || "
        "coalesce(DOC_RECONHECIMENTO, '') from CLIENTE where ID = 12");
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Sair");
        ScriptedModals modals;
        TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
        ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
        form->bbtModify->click();
        form->bbtOk->click();
        ASSERT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsBrowse);
        const QString stored = Scalar(row).toString();
        ASSERT_NO_FATAL_FAILURE(TurnEveryPageAndType(form->pages, QStringLiteral("10")));
        EXPECT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsBrowse);
        for (QWidget *field : {static_cast<QWidget *>(form->edtLimite), static_cast<QWidget *>(form->chkApontamento),
                               static_cast<QWidget *>(form->edtCAE)})
            EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
        if (closeBox)
            form->close();
        else
            form->bbtClose->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Scalar(row).toString().toStdString(), stored.toStdString());
    }
    ScriptedModals modals;
    TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
    form->bbtModify->click();
    QTest::mouseClick(form->pages->tabBar(), Qt::LeftButton, {}, form->pages->tabBar()->tabRect(1).center());
    ASSERT_TRUE(form->edtLimite->isEnabled());
    QTest::mouseClick(form->edtLimite, Qt::LeftButton, {}, QPoint(6, form->edtLimite->height() / 2));
    ASSERT_TRUE(form->edtLimite->hasFocus());
    QTest::keyClicks(form->edtLimite, QStringLiteral("10"));
    form->bbtOk->click();
    EXPECT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsBrowse);
    EXPECT_EQ(Scalar("select APONTAMENTO_DIA_LIMITE from CLIENTE where ID = 12").toInt(), 10);
    form->Close();
}

TEST_F(ClientCfgWindowTest, GravarStoresAClientWithNoOrOneRecognitionDocument)
{
    Exec("update CLIENTE set DOC_RECONHECIMENTO = '[{\"TIPO_DOC\": 2, \"DOCUMENTO\": \"12345678000195\"}]' "
         "where ID = 13");
    const struct {
        int client;
        int documents;
        const char *day;
    } cases[] = {{12, 0, "20"}, {13, 1, "41"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.client);
        TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
        ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), c.client));
        // the window reads the client's documents once the change of client reaches it
        for (QDeadlineTimer until(10000); form->DOCUMENTOS->RecordCount() != c.documents && !until.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(form->DOCUMENTOS->RecordCount(), c.documents);
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        auto *tabs = form->pages->findChild<QTabBar *>();
        ASSERT_TRUE(tabs);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_TRUE(form->edtLimite->isVisible());
        QTest::mouseClick(form->edtLimite, Qt::LeftButton);
        QTest::keyClicks(form->edtLimite, QString::fromLatin1(c.day));
        const QVariant before =
            Scalar(QStringLiteral("select DOC_RECONHECIMENTO from CLIENTE where ID = %1").arg(c.client));
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsBrowse);
        EXPECT_EQ(Scalar(QStringLiteral("select APONTAMENTO_DIA_LIMITE from CLIENTE where ID = %1").arg(c.client)).toInt(),
                  QString::fromLatin1(c.day).toInt());
        // Untouched, the documents' text stays as stored, and the log names only the day: a
        // second workstation's save of another field is not refused over a text nobody changed.
        EXPECT_EQ(Scalar(QStringLiteral("select DOC_RECONHECIMENTO from CLIENTE where ID = %1").arg(c.client)), before);
        for (const QString &log : LogTexts("frmCadConfiguracaoCliente"))
            EXPECT_FALSE(log.contains(QLatin1String("DOC_RECONHECIMENTO"))) << log.toStdString();
        const QList<TDocumentoReconhecimento> stored = DocumentosFromJson(
            Scalar(QStringLiteral("select DOC_RECONHECIMENTO from CLIENTE where ID = %1").arg(c.client)).toString());
        ASSERT_EQ(stored.size(), c.documents);
        if (c.documents) {
            EXPECT_EQ(stored.first(), (TDocumentoReconhecimento{2, QStringLiteral("12345678000195")}));
        }
        form->Close();
    }
}

// An office's client with payroll entries switched on, its texts at their full length: Alterar
// then Gravar, with nothing typed, passes the window's own checks and stores the configuration
// as it was; the notification day typed on the payroll page is stored.
TEST_F(ClientCfgWindowTest, AlterarGravarPassesTheChecksOnAFullLengthClient)
{
    SeedFullLengthOffice(dbPath_);
    Store("DIR_SISTEMA", "1"); // the group checks apply too
    const QString row = QStringLiteral(
        "select APONTAMENTO_UTILIZA || '|' || APONTAMENTO_INICIO || '|' || APONTAMENTO_DIA_LIMITE || '|' || "
        "APONTAMENTO_DIA_NOTIFICACAO || '|' || coalesce(CAE, '') || '|' || coalesce(CI, '') from CLIENTE where ID = %1")
                            .arg(FullLengthOffice::kClient);
    const QString stored = Scalar(row).toString();
    ScriptedModals modals; // an errors window would be a modal nobody expects
    TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), FullLengthOffice::kClient));
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    ASSERT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsEdit);
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsBrowse);
    EXPECT_EQ(Scalar(row).toString().toStdString(), stored.toStdString());

    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    auto *tabs = form->pages->findChild<QTabBar *>();
    ASSERT_TRUE(tabs);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_TRUE(form->edtNotifica->isVisible());
    QTest::mouseClick(form->edtNotifica, Qt::LeftButton);
    QTest::keyClick(form->edtNotifica, Qt::Key_End);
    QTest::keyClick(form->edtNotifica, Qt::Key_Backspace);
    QTest::keyClick(form->edtNotifica, Qt::Key_Backspace);
    QTest::keyClicks(form->edtNotifica, QStringLiteral("7"));
    EXPECT_EQ(form->edtNotifica->text(), "7");
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(form->CLIENTE_COMPLEMENTO->State(), dsBrowse);
    EXPECT_EQ(Scalar(QStringLiteral("select APONTAMENTO_DIA_NOTIFICACAO from CLIENTE where ID = %1")
                         .arg(FullLengthOffice::kClient))
                  .toInt(),
              7);
    form->Close();
    modals.VerifyAllShown();
}

class PortalUsersWindowTest : public ClientCfgWindowTest {
protected:
    void SetUp() override
    {
        ClientCfgWindowTest::SetUp();
        SetCurrentUploadQueue(&queue_);
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        ClientCfgWindowTest::TearDown();
    }
    RecordingQueue queue_;
};

TEST_F(PortalUsersWindowTest, NewUserIsCopiedIntoTheTickedCompanyWithMirroredRights)
{
    ScriptedModals modals;
    {
        TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr));
        ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
        form->bbtNew->click();
        TDataSet *ds = form->dsTARVIX_USUARIO->DataSet();
        EXPECT_EQ(ds->FieldByName("SMS_COD_PAIS_1")->AsString(), "55");
        EXPECT_EQ(ds->FieldByName("FORCAR_SENHA")->AsString(), "1");
        EXPECT_EQ(form->lblPais1->text(), "55 - Brasil | América do Sul");
        ASSERT_GT(form->VirtualTree->topLevelItemCount(), 0);
        for (int i = 0; i < form->VirtualTree->topLevelItemCount(); ++i)
            EXPECT_EQ(form->VirtualTree->topLevelItem(i)->checkState(0), Qt::Checked);
        ASSERT_EQ(form->Empresas().size(), 2);
        EXPECT_EQ(form->frmEmpresas->Marcadas(), 1);

        ds->FieldByName("USUARIO")->SetValue("joao");
        form->edtSenha->setText("s3nh@");
        ds->FieldByName("EMAIL")->SetValue("Joao@X.com");
        modals.Expect<TfrmCadUsuariosEmpresas>([](TfrmCadUsuariosEmpresas *d) {
            TCmListView *list = d->ListEmpresas;
            ASSERT_EQ(list->ItemCount(), 2);
            list->SetChecked(list->Item(0), false); // the current company stays ticked
            EXPECT_TRUE(list->Checked(list->Item(0)));
            list->SetChecked(list->Item(1), true);
            d->btnOK->click();
        });
        form->CmButton1Click();
        EXPECT_EQ(form->lblEmpresas->text(), "(2) empresas");
        EXPECT_TRUE(form->chkDesativado->isHidden());
        ScriptedMessages boxes;
        boxes.Expect("Espelhar o mesmo padrão de permissão da empresa \"00000012-A PADARIA\"", BoxResult::Yes);
        form->bbtOk->click();
        EXPECT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(ds->RecordCount(), 1);
        form->Close();
    }
    EXPECT_EQ(queue_.cadastros, QList<bool>{true});
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO where USUARIO = 'joao' and EMAIL = 'joao@x.com'").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO_ROTINA").toInt(),
              2 * Scalar("select count(*) from TARVIX_ROTINA where ATIVO = 1").toInt());
    for (const QVariantList &row : Rows("select SENHA from TARVIX_USUARIO"))
        EXPECT_TRUE(row[0].toString().startsWith("RC5:")) << "enciphered at rest";
    for (const QVariantList &row : Rows("select LOG from USUARIO_LOG"))
        EXPECT_FALSE(row[0].toString().contains("s3nh@") || row[0].toString().contains("RC5:"));
    modals.VerifyAllShown();
}

// Novo starts a user with every right ticked, whatever the screen showed before: a company with
// no user yet and a company whose user on screen holds only some rights. The notice of the
// record browsed before Novo, which comes late, leaves the new user's ticks as they are, and
// Gravar stores a row for every right.
TEST_F(PortalUsersWindowTest, NewUserStartsWithEveryRightTickedAfterTheWindowSettles)
{
    Exec(QStringList{
        "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, EMAIL, TUDO, DESATIVADO) values (70, 13, 'ana', "
        "'ana@x.com', 'N', 'F')",
        "insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) values (70, 2, 1)",
    });
    const int routines = Scalar("select count(*) from TARVIX_ROTINA where ATIVO = 1").toInt();
    for (const auto &[client, login] : {std::pair{12, "sem.usuarios"}, std::pair{13, "depois.da.ana"}}) {
        SCOPED_TRACE(login);
        ScriptedModals modals;
        TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr));
        form->SetIntervalRecordChange(0); // the browse's late record notice comes at once
        ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), client));
        QCoreApplication::processEvents();
        QTest::mouseClick(form->bbtNew, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QTreeWidget *tree = form->VirtualTree;
        ASSERT_GT(tree->topLevelItemCount(), 0);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            EXPECT_EQ(tree->topLevelItem(i)->checkState(0), Qt::Checked) << tree->topLevelItem(i)->text(0).toStdString();
        TDataSet *ds = form->dsTARVIX_USUARIO->DataSet();
        ds->FieldByName("USUARIO")->SetValue(login);
        form->edtSenha->setText("s3nh@");
        ds->FieldByName("EMAIL")->SetValue(QStringLiteral("%1@x.com").arg(login));
        form->bbtOk->click();
        ASSERT_EQ(ds->State(), dsBrowse);
        form->Close();
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from TARVIX_USUARIO_ROTINA R join TARVIX_USUARIO U on U.ID = "
                                        "R.TARVIX_USUARIOID where U.USUARIO = '%1' and R.STATUS = 1")
                             .arg(login))
                      .toInt(),
                  routines);
        modals.VerifyAllShown();
    }
    EXPECT_EQ(Rows("select TARVIX_ROTINAID from TARVIX_USUARIO_ROTINA where TARVIX_USUARIOID = 70"),
              (QList<QVariantList>{{2}}));
}

// The two cellphones typed by keys alone, each as "55" Tab "41" Tab "98877-6655": every part
// lands in its own field (country, area code, number), the hyphen dropped; Delete edits.
TEST_F(PortalUsersWindowTest, CellphonesTypedWithTabLandInTheirSixFields)
{
    TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
    QApplication::setActiveWindow(form.get());
    form->bbtNew->click();
    TDataSet *ds = form->dsTARVIX_USUARIO->DataSet();
    ASSERT_EQ(ds->State(), dsInsert);
    const struct {
        TCmTavinEdit *ddi, *ddd, *number;
    } phones[] = {{form->edDDI1, form->edDDD1, form->edTel1}, {form->edDDI2, form->edDDD2, form->edTel2}};
    for (const auto &phone : phones) {
        phone.ddi->setFocus();
        // Ctrl+A is "Cancelar" while editing: the text is taken with Shift+End from its start.
        QTest::keyClick(phone.ddi, Qt::Key_Home);
        QTest::keyClick(phone.ddi, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClicks(phone.ddi, QStringLiteral("55"));
        QTest::keyClick(phone.ddi, Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("41"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("98877-6655"));
        EXPECT_EQ(phone.ddi->text(), "55");
        EXPECT_EQ(phone.ddd->text(), "41");
        EXPECT_EQ(phone.number->text(), "988776655");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        EXPECT_EQ(phone.number->text(), "88776655");
    }
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
    form->bbtCancel->click();
    boxes.VerifyAllShown();
    form->Close();
}

// The rights tree ticked as a user ticks it: a click on an item's check box and the Space key on
// the current item. The window lives on, a parent follows its children (full, partial, empty),
// ticking a partial parent ticks everything under it, and the rule that "Fatura/Boleto" needs
// "Arquivos" is met through the view before the rights are saved.
TEST_F(PortalUsersWindowTest, RightsTreeTickedByMouseAndSpaceFollowsItsRules)
{
    Exec(QStringList{
        "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (31, 31, 3, 'Andamentos', 1)",
        "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (32, 32, 3, 'Documentos', 1)",
    });
    ScriptedModals modals;
    TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
    form->bbtNew->click();
    TDataSet *ds = form->dsTARVIX_USUARIO->DataSet();
    ds->FieldByName("USUARIO")->SetValue("maria");
    form->edtSenha->setText("s3nh@");
    ds->FieldByName("EMAIL")->SetValue("maria@x.com");

    QTreeWidget *tree = form->VirtualTree;
    ASSERT_TRUE(tree->isEnabled());
    const auto item = [tree](const char *name) {
        QTreeWidgetItem *found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        EXPECT_TRUE(found) << name;
        return found;
    };
    const auto clickBox = [tree](QTreeWidgetItem *it) { ClickRightBox(tree, it); };
    const auto pressSpace = [tree](QTreeWidgetItem *it) {
        tree->setCurrentItem(it);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Space);
    };
    const auto states = [&] {
        QList<Qt::CheckState> all;
        for (const char *name : {"Impostos", "Arquivos", "Processos", "Andamentos", "Documentos", "Fatura/Boleto"})
            all.append(item(name)->checkState(0));
        return all;
    };
    using enum Qt::CheckState;

    clickBox(item("Andamentos"));
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Checked, Checked, PartiallyChecked, Unchecked, Checked, Checked}));
    pressSpace(item("Documentos"));
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Checked, Checked, Unchecked, Unchecked, Unchecked, Checked}));
    clickBox(item("Andamentos"));
    pressSpace(item("Arquivos"));
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Checked, Unchecked, PartiallyChecked, Checked, Unchecked, Checked}));

    modals.Expect<TClsErrorsForm>([](TClsErrorsForm *w) {
        const QString lines = w->Lines().join('\n');
        EXPECT_TRUE(lines.contains("Para permissão em Fatura/Boleto é necessário permissão ao módulo Arquivos."))
            << lines.toStdString();
        w->bbtNo->click();
    });
    form->bbtOk->click();
    ASSERT_EQ(ds->State(), dsInsert) << "refused: the user's ticks stay as they were";
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Checked, Unchecked, PartiallyChecked, Checked, Unchecked, Checked}));

    pressSpace(item("Fatura/Boleto"));
    clickBox(item("Processos")); // partial: everything under it ticked
    clickBox(item("Documentos"));
    EXPECT_EQ(states(), (QList<Qt::CheckState>{Checked, Unchecked, PartiallyChecked, Checked, Unchecked, Unchecked}));
    form->bbtOk->click();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Rows("select R.TARVIX_ROTINAID, R.STATUS from TARVIX_USUARIO_ROTINA R join TARVIX_USUARIO U on U.ID = "
                   "R.TARVIX_USUARIOID where U.USUARIO = 'maria' order by R.TARVIX_ROTINAID"),
              (QList<QVariantList>{{1, 1}, {3, 2}, {5, 1}, {31, 1}}));
    form->Close();
    modals.VerifyAllShown();
}

TEST_F(PortalUsersWindowTest, CompaniesDialogGuardsSignedCopiesAndMarksDeactivation)
{
    Exec(QStringList{
        "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, EMAIL, TUDO, DESATIVADO, SMS_COD_PAIS_1) values "
        "(51, 12, 'ana', 'x', 'ana@x.com', 'S', 'F', '55')",
        "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, EMAIL, TUDO, DESATIVADO, SMS_COD_PAIS_1) values "
        "(52, 13, 'ana', 'x', 'ana@x.com', 'S', 'F', '55')",
        "insert into PROTOCOLO_USUARIO (ID, TARVIX_USUARIOID) values (1, 52)",
    });
    ScriptedModals modals;
    TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
    TDataSet *ds = form->dsTARVIX_USUARIO->DataSet();
    ASSERT_EQ(ds->FieldByName("ID")->AsInteger(), 51);
    EXPECT_EQ(form->lblEmpresas->text(), "(2) empresas");
    EXPECT_EQ(form->edtSenha->text(), "x") << "a value stored before the cipher reads as it stands";
    form->bbtModify->click();
    modals.Expect<TfrmCadUsuariosEmpresas>([](TfrmCadUsuariosEmpresas *d) {
        TCmListView *list = d->ListEmpresas;
        ScriptedMessages boxes;
        boxes.Expect("Este usuário não pode ser excluído", BoxResult::Ok);
        list->SetChecked(list->Item(1), false);
        EXPECT_TRUE(list->Checked(list->Item(1))) << "a copy that signed something stays";
        list->setCurrentItem(list->Item(1));
        d->CmPopupMenuPopup();
        EXPECT_EQ(d->Command1->text(), "Desativar");
        d->Command1Click();
        EXPECT_TRUE(list->Item(1)->font(1).strikeOut());
        d->ListEmpresasColumnClick(3); // by name, ignoring case
        EXPECT_EQ(list->Item(0)->text(3), "A PADARIA");
        d->btnCancel->click(); // the ticks and marks stay in effect
    });
    form->CmButton1Click();
    {
        ScriptedMessages boxes;
        boxes.Expect("Espelhar", BoxResult::No);
        form->bbtOk->click();
    }
    EXPECT_EQ(Rows("select ID, DESATIVADO from TARVIX_USUARIO order by ID"),
              (QList<QVariantList>{{51, "F"}, {52, "T"}}));
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO_ROTINA where TARVIX_USUARIOID = 52").toInt(), 0)
        << "not mirrored: the copy keeps its own rights";
    {
        ScriptedMessages boxes;
        boxes.Expect("Este usuário não pode ser excluído", BoxResult::Ok);
        ASSERT_TRUE(ds->Locate("ID", 51));
        Exec("insert into PROTOCOLO_USUARIO (ID, TARVIX_USUARIOID) values (2, 51)");
        form->bbtDeleteClick();
    }
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO").toInt(), 2);

    // The search lands on the chosen user's client and row.
    FindFormExecute() = [](TDataSet *data, const QString &fields, const QString &caption, const QMetaObject *,
                           const QMetaObject *) {
        EXPECT_EQ(caption, "Pesquisar Usuários Clientes");
        EXPECT_FALSE(fields.contains("SENHA"));
        return data->Locate("ID", 52);
    };
    form->SearchRecord();
    FindFormExecute() = nullptr;
    EXPECT_EQ(form->MasterDataSet()->FieldByName("ID")->AsInteger(), 13);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 52);
    form->Close();
    modals.VerifyAllShown();
}

// Two workstations on one user: a save writes only the rights its user changed, so another
// workstation's untick made meanwhile stays; a right both changed is refused with the reload
// offer, "Sim" brings in the other's ticks and keeps this user's own, and the next Gravar saves.
// Deleting the user takes its rights rows with it.
TEST_F(PortalUsersWindowTest, RightsSavedOnTwoWorkstationsKeepBothChangesOrRefuseTheLater)
{
    Exec(QStringList{
        "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (31, 31, 3, 'Andamentos', 1)",
        "insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO) values (32, 32, 3, 'Documentos', 1)",
        "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, EMAIL, TUDO, DESATIVADO, SMS_COD_PAIS_1) values "
        "(51, 12, 'ana', 'x', 'ana@x.com', 'N', 'F', '55')",
        "insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) select 51, ID, 1 from "
        "TARVIX_ROTINA where ATIVO = 1",
    });
    const auto rights = [this] {
        QMap<int, int> map;
        for (const QVariantList &row : Rows("select TARVIX_ROTINAID, STATUS from TARVIX_USUARIO_ROTINA where "
                                            "TARVIX_USUARIOID = 51"))
            map.insert(row[0].toInt(), row[1].toInt());
        return map;
    };
    QMap<int, int> expected = rights();
    ASSERT_TRUE(expected.contains(1) && expected.contains(3) && expected.contains(32));

    ScriptedModals modals;
    TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
    TDataSet *ds = form->dsTARVIX_USUARIO->DataSet();
    ASSERT_EQ(ds->FieldByName("ID")->AsInteger(), 51);
    QTreeWidget *tree = form->VirtualTree;
    const auto item = [tree](const char *name) {
        QTreeWidgetItem *found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
        EXPECT_TRUE(found) << name;
        return found;
    };

    // Only the e-mail changes here; the other workstation unticks "Andamentos" meanwhile.
    form->bbtModify->click();
    ASSERT_EQ(ds->State(), dsEdit);
    QTest::mouseClick(form->edtEmail, Qt::LeftButton);
    form->edtEmail->selectAll();
    TypeText(form->edtEmail, "ana.souza@x.com");
    Exec(QStringList{"delete from TARVIX_USUARIO_ROTINA where TARVIX_USUARIOID = 51 and TARVIX_ROTINAID = 31",
                     "update TARVIX_USUARIO_ROTINA set STATUS = 2 where TARVIX_USUARIOID = 51 and TARVIX_ROTINAID = 3"});
    form->bbtOk->click();
    ASSERT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Scalar("select EMAIL from TARVIX_USUARIO where ID = 51").toString(), "ana.souza@x.com");
    expected.remove(31);
    expected[3] = 2;
    EXPECT_EQ(rights(), expected) << "the other workstation's untick is kept";

    // Here "Impostos" and "Documentos" are unticked; the other workstation unticks
    // "Documentos" as well, meanwhile.
    form->bbtModify->click();
    ASSERT_EQ(ds->State(), dsEdit);
    ASSERT_EQ(item("Andamentos")->checkState(0), Qt::Unchecked);
    ClickRightBox(tree, item("Impostos"));
    ClickRightBox(tree, item("Documentos"));
    ASSERT_EQ(item("Processos")->checkState(0), Qt::Unchecked);
    Exec(QStringList{"delete from TARVIX_USUARIO_ROTINA where TARVIX_USUARIOID = 51 and TARVIX_ROTINAID in (3, 32)"});
    expected.remove(3);
    expected.remove(32);
    {
        ScriptedMessages boxes;
        boxes.Expect("O registro foi alterado por outra estação de trabalho", BoxResult::Yes);
        form->bbtOk->click();
        boxes.VerifyAllShown();
    }
    ASSERT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(rights(), expected) << "nothing written by the refused save";
    EXPECT_EQ(item("Impostos")->checkState(0), Qt::Unchecked) << "the user's own change stays after the reload";
    EXPECT_EQ(item("Documentos")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(item("Processos")->checkState(0), Qt::Unchecked);
    form->bbtOk->click();
    ASSERT_EQ(ds->State(), dsBrowse);
    expected.remove(1);
    EXPECT_EQ(rights(), expected);

    {
        ScriptedMessages boxes;
        boxes.Expect("Deseja realmente excluir este registro?", BoxResult::Yes);
        form->bbtDelete->click();
        boxes.VerifyAllShown();
    }
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO where ID = 51").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO_ROTINA where TARVIX_USUARIOID = 51").toInt(), 0)
        << "the rights go with the user";
    form->Close();
    modals.VerifyAllShown();
}

// A user the other workstation deleted while this one changed a right and the e-mail: the save
// says the user is gone, not that it was changed (its rights went with it), and writes nothing.
TEST_F(PortalUsersWindowTest, AUserDeletedOnTheOtherWorkstationIsSaidGone)
{
    Exec(QStringList{
        "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, EMAIL, TUDO, DESATIVADO, SMS_COD_PAIS_1) values "
        "(51, 12, 'ana', 'x', 'ana@x.com', 'N', 'F', '55')",
        "insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS) select 51, ID, 1 from "
        "TARVIX_ROTINA where ATIVO = 1",
    });
    ScriptedModals modals;
    TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
    TDataSet *ds = form->dsTARVIX_USUARIO->DataSet();
    ASSERT_EQ(ds->FieldByName("ID")->AsInteger(), 51);
    form->bbtModify->click();
    ASSERT_EQ(ds->State(), dsEdit);
    QTreeWidgetItem *taxes =
        form->VirtualTree->findItems("Impostos", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(taxes, nullptr);
    ClickRightBox(form->VirtualTree, taxes);
    QTest::mouseClick(form->edtEmail, Qt::LeftButton);
    form->edtEmail->selectAll();
    TypeText(form->edtEmail, "ana.souza@x.com");
    Exec(QStringList{"delete from TARVIX_USUARIO_ROTINA where TARVIX_USUARIOID = 51",
                     "delete from TARVIX_USUARIO where ID = 51"});
    // The save fails as the program's error ("Registro não encontrado: pode ter sido excluído por
    // outro usuário."), before the rights are written; the user's typing stays.
    form->bbtOk->click();
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->FieldByName("EMAIL")->AsString(), "ana.souza@x.com");
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO_ROTINA where TARVIX_USUARIOID = 51").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from TARVIX_USUARIO where ID = 51").toInt(), 0);
    ds->Cancel(); // leaving: not what this case checks
    form->Close();
    modals.VerifyAllShown();
}

// The grid's first column pictures a user of one company, a user of several and a deactivated
// one; the company display shows the multi-company picture only for a user of several.
TEST_F(PortalUsersWindowTest, GridAndCompanyPicturesFollowTheUser)
{
    const QString insert = "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, EMAIL, TUDO, DESATIVADO, "
                           "SMS_COD_PAIS_1) values (%1, %2, '%3', 'x', '%3@x.com', 'S', '%4', '55')";
    Exec(QStringList{insert.arg(61).arg(12).arg("ana", "F"), insert.arg(62).arg(12).arg("bia", "F"),
                     insert.arg(63).arg(13).arg("bia", "F"), insert.arg(64).arg(12).arg("caio", "T")});
    TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr));
    ASSERT_NO_FATAL_FAILURE(OpenOn(form.get(), 12));
    QMap<QString, TIconeUsuarioPortal> pictures;
    for (int row = 0; row < form->gridActiveDataSet->model()->rowCount(); ++row)
        pictures.insert(form->gridActiveDataSet->RowDisplayText(row, "USUARIO"), form->IconeDaLinha(row));
    EXPECT_EQ(pictures, (QMap<QString, TIconeUsuarioPortal>{{"ana", TIconeUsuarioPortal::Unico},
                                                           {"bia", TIconeUsuarioPortal::MultiEmpresa},
                                                           {"caio", TIconeUsuarioPortal::Desativado}}));

    TDataSet *ds = form->dsTARVIX_USUARIO->DataSet();
    struct Case {
        int id;
        bool picture;
        QString label;
    };
    for (const Case &c : {Case{62, true, "(2) empresas"}, Case{61, false, ""}}) {
        ASSERT_TRUE(ds->Locate("ID", c.id));
        form->RecordChanged(); // the form's record timer, fired at once
        EXPECT_EQ(!form->imgEmpresas->isHidden(), c.picture) << c.id;
        EXPECT_FALSE(form->imgEmpresas->pixmap().isNull());
        EXPECT_EQ(form->lblEmpresas->text(), c.label) << c.id;
    }
    form->Close();
}

TEST(PortalUsersKeys, CountryNames)
{
    EXPECT_EQ(TfrmCadUsuarioCliente::NomePais("351"), "351 - Portugal | Europa");
    EXPECT_EQ(TfrmCadUsuarioCliente::NomePais("1"), "1 - Estados Unidos | América do Norte");
    EXPECT_TRUE(TfrmCadUsuarioCliente::NomePais("999").isEmpty());
}

// Opened without the shared data modules (a start that failed half-way), each window refuses
// with a plain message instead of opening with no clients and no groups.
TEST(ClientCfgWindowsWithoutModules, RefuseToOpenEmpty)
{
    ASSERT_EQ(dmCommon, nullptr);
    ASSERT_EQ(dmTarvix, nullptr);
    const std::function<void()> opens[] = {
        [] { TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr)); },
        [] { TFormPtr<TfrmCadUsuarioCliente> form(CreateForm<TfrmCadUsuarioCliente>(nullptr)); },
    };
    for (const auto &open : opens) {
        try {
            open();
            ADD_FAILURE() << "the window opened without its data modules";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Os dados do escritório não foram carregados")))
                << e.Message().toStdString();
        }
    }
}

} // namespace
} // namespace tarvix::test
