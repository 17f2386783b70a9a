// The client register over a new office database: numbering, validation (errors that block,
// warnings the user may confirm, the alphanumeric CNPJ), post and edit, the upload queued when
// the window closes after a change, deactivation with its reason and reactivation (supervisors
// only), deletion refused while rows depend on the client, the CNPJ lookup into the row, and the
// key filters of the code and document edits.
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/common/field_note.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/labels/cm_panel.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "platform/data/fields.h"
#include "registry/clients/cnpj_dialogs.h"
#include "registry/clients/cnpj_lookup.h"
#include "registry/clients/frm_cad_cliente.h"
#include "registry/core/upload_queue.h"
#include "registry/dialogs/dialog_imput_box.h"
#include "forms/search/filters_form.h"
#include "forms/search/find_form.h"
#include "forms/search/sql_search_form.h"
#include "support/grid_titles.h"
#include "support/local_http_server.h"
#include "support/message_script.h"
#include "tests/forms/core/modal_script.h"
#include "support/recording_queue.h"
#include "tests/registry/support/browsed_pages.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

class CadClienteTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        SetCurrentUploadQueue(&queue_);
        Exec({"insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, CIDADE, IMPORTAR_DADOS) "
              "values (1, '00000007', 'PADARIA BOM PAO', 2, '11222333000181', 'SANTOS', '1')",
              "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (2, 'ABC', 'SEM DOCUMENTO', 1)",
              "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF) values (3, '123', 'CODIGO CURTO', 1, "
              "'52998224725')",
              "set generator GEN_CLIENTE_ID to 10"});
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }

    TFormPtr<TfrmCadCliente> Open()
    {
        TFormPtr<TfrmCadCliente> form(CreateForm<TfrmCadCliente>(nullptr));
        form->Show();
        form->WaitForLoader();
        return form;
    }
    TDataSet *Ds() { return common_->CLIENTE; }
    void Set(const char *field, const QVariant &value) { Ds()->FieldByName(QLatin1String(field))->SetValue(value); }
    static void ExpectErrors(ScriptedModals &modals, const QStringList &lines, bool confirm)
    {
        modals.Expect<TClsErrorsForm>([lines, confirm](TClsErrorsForm *w) {
            EXPECT_EQ(w->Lines(), lines);
            (confirm ? w->bbtYes : w->bbtNo)->click();
        });
    }

    RecordingQueue queue_;
};

QString Err(const char *text) { return QStringLiteral("[Erro] - < CLIENTE > - ") + QString::fromUtf8(text); }
QString Warn(const char *text) { return QStringLiteral("[Aviso] - < CLIENTE > - ") + QString::fromUtf8(text); }

// Types each character as the keyboard gives it, accents and symbols included: a key with no
// code of its own comes as its upper-case character, as the platform sends it.
void TypeText(QWidget *edit, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 128 && c != QLatin1Char('\n')) {
            QTest::keyClick(edit, c.toLatin1());
            continue;
        }
        const bool enter = c == QLatin1Char('\n');
        const auto key = Qt::Key(enter ? int(Qt::Key_Return) : int(c.toUpper().unicode()));
        const QString typed = enter ? QStringLiteral("\r") : QString(c);
        QTest::sendKeyEvent(QTest::Press, edit, key, typed, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, key, typed, Qt::NoModifier);
    }
}

// Clicks into the register's edit and types over what it holds.
void TypeInto(QWidget *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(6, edit->height() / 2));
    ASSERT_TRUE(edit->hasFocus()) << edit->objectName().toStdString();
    TypeText(edit, text);
}

TEST_F(CadClienteTest, NewClientValidatesPostsAndQueuesTheUploadOnClose)
{
    ScriptedModals modals;
    auto form = Open();
    EXPECT_EQ(form->Caption().left(20), QStringLiteral("Cadastro de Clientes"));
    form->bbtNew->click();
    ASSERT_EQ(Ds()->State(), dsInsert);
    // The highest code of exactly eight digits is 7; "ABC" and "123" do not count.
    EXPECT_EQ(Ds()->FieldByName("CODIGO")->AsString(), QStringLiteral("00000008"));

    // Code, name and person type block; the missing document and the other client without one
    // are warnings.
    Set("CODIGO", QStringLiteral("  "));
    Set("TIPOPESSOA", 5);
    ExpectErrors(modals,
                 {Err("Falta informar o código!"), Err("Falta informar o nome!"), Err("Tipo de pessoa inválido!"),
                  Warn("Falta informar o documento!"), Warn("Já existe um cliente com esse documento!")},
                 false);
    form->bbtOk->click();
    EXPECT_EQ(Ds()->State(), dsInsert);

    // A code in use blocks; wrong check digits only warn, and confirming saves.
    Set("CODIGO", QStringLiteral("00000007"));
    Set("NOME", QStringLiteral("Mercado Azul"));
    Set("TIPOPESSOA", 2);
    Set("CNPJ_CPF", QStringLiteral("11444777000162"));
    ExpectErrors(modals, {Err("Este código de cliente já existe!"), Warn("Digito verificador do CNPJ não confere!")},
                 false);
    form->bbtOk->click();
    EXPECT_EQ(Ds()->State(), dsInsert);
    EXPECT_FALSE(form->UploadPending());
    Set("CODIGO", QStringLiteral("00000008"));
    ExpectErrors(modals, {Warn("Digito verificador do CNPJ não confere!")}, true);
    form->bbtOk->click();
    ASSERT_EQ(Ds()->State(), dsBrowse);
    EXPECT_EQ(Rows("select CODIGO, NOME, CNPJ_CPF from CLIENTE where CODIGO = '00000008'"),
              (QList<QVariantList>{{QStringLiteral("00000008"), QStringLiteral("MERCADO AZUL"),
                                    QStringLiteral("11444777000162")}}));
    EXPECT_TRUE(form->UploadPending());

    // A duplicate document warns; "Não" keeps the row unsaved.
    form->bbtNew->click();
    EXPECT_EQ(Ds()->FieldByName("CODIGO")->AsString(), QStringLiteral("00000009"));
    Set("NOME", QStringLiteral("Filial"));
    Set("TIPOPESSOA", 2);
    Ds()->FieldByName("CNPJ_CPF")->SetText(QStringLiteral("11.222.333/0001-81"));
    ExpectErrors(modals, {Warn("Já existe um cliente com esse documento!")}, false);
    form->bbtOk->click();
    EXPECT_EQ(Ds()->State(), dsInsert);

    // An alphanumeric CNPJ is a valid document: saved with no message, shown with the mask.
    Ds()->FieldByName("CNPJ_CPF")->SetText(QStringLiteral("12.abc.345/01de-35"));
    form->bbtOk->click();
    ASSERT_EQ(Ds()->State(), dsBrowse);
    EXPECT_EQ(Scalar("select CNPJ_CPF from CLIENTE where CODIGO = '00000009'").toString(), QStringLiteral("12ABC34501DE35"));
    EXPECT_EQ(Ds()->FieldByName("CNPJ_CPF")->DisplayText(), QStringLiteral("12.ABC.345/01DE-35"));

    // Editing keeps its own code and document without complaint.
    form->bbtModify->click();
    Set("EMAIL", QStringLiteral("Contato@Filial.COM.br"));
    form->bbtOk->click();
    EXPECT_EQ(Ds()->State(), dsBrowse);
    EXPECT_EQ(Scalar("select EMAIL from CLIENTE where CODIGO = '00000009'").toString(),
              QStringLiteral("contato@filial.com.br"));

    // Found again through the data set after a refresh.
    form->mnuUpdate->trigger();
    EXPECT_TRUE(Ds()->Locate("CODIGO", QStringLiteral("00000008")));
    EXPECT_EQ(Ds()->FieldByName("NOME")->AsString(), QStringLiteral("MERCADO AZUL"));

    EXPECT_TRUE(queue_.cadastros.isEmpty());
    form->Close();
    EXPECT_EQ(queue_.cadastros, QList<bool>{true}); // the changed registers only
    modals.VerifyAllShown();
}

// The whole stored row of a client, as one text.
QString StoredClient(const std::function<QVariant(const QString &)> &scalar, int id)
{
    static const char *const columns[] = {"CODIGO", "NOME", "TIPOPESSOA", "CNPJ_CPF", "ENDERECO", "NUMERO",
                                          "COMPLEMENTO", "BAIRRO", "CIDADE", "UF", "CEP", "PST_ENDERECO",
                                          "PST_NUMERO", "PST_COMPLEMENTO", "PST_BAIRRO", "PST_CIDADE", "PST_UF",
                                          "PST_CEP", "TEL_DDD"};
    QStringList parts;
    for (const char *c : columns)
        parts << QLatin1String(c) + QLatin1Char('=') +
                     scalar(QStringLiteral("select %1 from CLIENTE where ID = %2").arg(QLatin1String(c)).arg(id)).toString();
    return parts.join(QLatin1Char('|'));
}

TEST_F(CadClienteTest, AddressPagesTurnedWhileBrowsingTakeNoTypingAndStoreNothing)
{
    Exec("update CLIENTE set ENDERECO = 'RUA DO PAO', PST_ENDERECO = 'CAIXA POSTAL 9' where ID = 1");
    const auto scalar = [this](const QString &sql) { return Scalar(sql); };
    const QString stored = StoredClient(scalar, 1);
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Sair");
        ScriptedMessages boxes; // no box is expected: nothing was changed
        auto form = Open();
        ASSERT_TRUE(Ds()->Locate("ID", 1));
        ASSERT_NO_FATAL_FAILURE(TurnEveryPageAndType(form->CmPageArea1, QStringLiteral("UA B 12")));
        EXPECT_EQ(Ds()->State(), dsBrowse);
        EXPECT_EQ(form->edCODIGO->text(), QStringLiteral("00000007"));
        for (QLineEdit *edit : form->CmPageArea1->findChildren<QLineEdit *>())
            EXPECT_FALSE(edit->isEnabled()) << edit->objectName().toStdString();
        if (closeBox)
            form->close();
        else
            form->bbtClose->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(StoredClient(scalar, 1).toStdString(), stored.toStdString());
    }
    // Alterar opens the pages to typing; Gravar stores what was typed there.
    ScriptedModals modals;
    auto form = Open();
    ASSERT_TRUE(Ds()->Locate("ID", 1));
    form->bbtModify->click();
    ASSERT_EQ(Ds()->State(), dsEdit);
    QTest::mouseClick(form->CmPageArea1->tabBar(), Qt::LeftButton, {}, form->CmPageArea1->tabBar()->tabRect(1).center());
    // The turned page's first field takes the focus, its text selected: typing replaces it.
    ASSERT_TRUE(form->edPST_ENDERECO->hasFocus());
    TypeText(form->edPST_ENDERECO, QStringLiteral("RUA B 12"));
    form->bbtOk->click();
    EXPECT_EQ(Ds()->State(), dsBrowse);
    EXPECT_EQ(Scalar("select PST_ENDERECO from CLIENTE where ID = 1").toString(), QStringLiteral("RUA B 12"));
    EXPECT_EQ(Scalar("select CODIGO from CLIENTE where ID = 1").toString(), QStringLiteral("00000007"));
    form->Close();
}

// The three DDD edits take digits only (each letter refused with a beep); the DDD is stored
// right-aligned in its three characters.
TEST_F(CadClienteTest, DddEditsTakeDigitsOnly)
{
    ScriptedModals modals;
    auto form = Open();
    ASSERT_TRUE(Ds()->Locate("ID", 1));
    form->bbtModify->click();
    const struct {
        QLineEdit *edit;
        const char *column;
    } ddds[] = {{form->edTEL_DDD, "TEL_DDD"}, {form->edFAX_DDD, "FAX_DDD"}, {form->edCEL_DDD, "CEL_DDD"}};
    for (const auto &d : ddds) {
        const int refused = RefusedKeyCount();
        ASSERT_NO_FATAL_FAILURE(TypeInto(d.edit, QStringLiteral("Ma1r1")));
        EXPECT_EQ(RefusedKeyCount() - refused, 3) << d.column;
    }
    form->bbtOk->click();
    ASSERT_EQ(Ds()->State(), dsBrowse);
    for (const auto &d : ddds)
        EXPECT_EQ(Scalar(QStringLiteral("select %1 from CLIENTE where ID = 1").arg(QLatin1String(d.column))).toString(),
                  QStringLiteral(" 11"))
            << d.column;
    form->Close();
}

TEST_F(CadClienteTest, ClosingWithoutAChangeQueuesNothingAndARefusedQueueIsQuiet)
{
    {
        auto form = Open();
        form->Close();
    }
    EXPECT_TRUE(queue_.cadastros.isEmpty());
    SetCurrentUploadQueue(nullptr); // the null queue refuses every item
    ScriptedModals modals;
    auto form = Open();
    form->bbtModify->click();
    Set("NOME", QStringLiteral("PADARIA BOM PAO LTDA"));
    form->bbtOk->click();
    ASSERT_TRUE(form->UploadPending());
    form->Close();
    EXPECT_EQ(queue_.shown, 0);
}

TEST_F(CadClienteTest, DeactivationAsksAReasonClearsTheImportMarkAndReactivationRestoresTheClient)
{
    ScriptedMessages boxes;
    ScriptedModals modals;
    auto form = Open();
    ASSERT_TRUE(Ds()->Locate("ID", 1));

    // Only supervisors.
    module_->CmSQLGlobals()->SetIsSupervisor(false);
    boxes.Expect(QStringLiteral("somente um usuário supervisor pode desativar"), BoxResult::Ok);
    form->menuDesativar->trigger();
    EXPECT_TRUE(Scalar("select DESATIVACAO_DATA from CLIENTE where ID = 1").isNull());
    module_->CmSQLGlobals()->SetIsSupervisor(true);

    // A cancelled dialog changes nothing.
    modals.Expect<TClsDialogImputBox>([](TClsDialogImputBox *d) { d->btnCancel->click(); });
    form->menuDesativar->trigger();
    EXPECT_TRUE(Scalar("select DESATIVACAO_DATA from CLIENTE where ID = 1").isNull());

    const int admin = module_->CmSQLGlobals()->UsuarioID();
    Exec(QStringLiteral("update USUARIO set PRIMEIRO_NOME = 'Rita', ULTIMO_NOME = 'Prado' where ID = %1").arg(admin));
    modals.Expect<TClsDialogImputBox>([](TClsDialogImputBox *d) {
        EXPECT_EQ(d->Caption(), QStringLiteral("Desativar Cliente"));
        EXPECT_GE(d->pnlContador->height(), d->pnlContador->fontMetrics().height()) << "200 caracteres restantes";
        EXPECT_FALSE(d->pnlData->isHidden());
        EXPECT_TRUE(d->LabelWarning->text().contains(QStringLiteral("Desautorizar o acesso do cliente")));
        EXPECT_EQ(d->edtData->Date(), QDate::currentDate()); // the server's date
        d->edtData->SetDate(QDate(2026, 7, 31));
        d->cmmMotivo->setPlainText(QStringLiteral("Encerrou as atividades"));
        d->btnOK->click();
    });
    form->menuDesativar->trigger();
    EXPECT_EQ(Rows("select DESATIVACAO_DATA, DESATIVACAO_PORID, IMPORTAR_DADOS, NOME, CNPJ_CPF, CIDADE from CLIENTE "
                   "where ID = 1"),
              (QList<QVariantList>{{QDate(2026, 7, 31), admin, QVariant(), QStringLiteral("PADARIA BOM PAO"),
                                    QStringLiteral("11222333000181"), QStringLiteral("SANTOS")}}));
    // The post logs its change like any save; then the deactivation's own row.
    EXPECT_EQ(LogTexts("frmCadCliente").value(1),
              QStringLiteral("Código: 00000007 desativado.\r\nMotivo da desativação: Encerrou as atividades"));
    EXPECT_EQ(LogTexts("frmCadConfiguracaoCliente").size(), 1);
    EXPECT_FALSE(form->pnlDesativado->isHidden());
    EXPECT_TRUE(form->lblDesativado->text().endsWith(QStringLiteral("Por: Rita Prado")))
        << form->lblDesativado->text().toStdString();
    EXPECT_EQ(form->menuDesativar->text(), QStringLiteral("Reativar..."));
    EXPECT_TRUE(form->UploadPending());

    modals.Expect<TClsDialogImputBox>([](TClsDialogImputBox *d) {
        EXPECT_EQ(d->Caption(), QStringLiteral("Reativar Cliente"));
        EXPECT_TRUE(d->pnlData->isHidden());
        // The prompt's lines all fit in the top panel.
        EXPECT_GE(d->LabelImput->height(), d->LabelImput->heightForWidth(d->LabelImput->width()))
            << d->LabelImput->text().toStdString();
        d->cmmMotivo->setPlainText(QStringLiteral("Voltou"));
        d->btnOK->click();
    });
    form->menuDesativar->trigger();
    EXPECT_EQ(Rows("select DESATIVACAO_DATA, DESATIVACAO_PORID, IMPORTAR_DADOS from CLIENTE where ID = 1"),
              (QList<QVariantList>{{QVariant(), QVariant(), QVariant()}}));
    EXPECT_EQ(LogTexts("frmCadCliente").value(3), QStringLiteral("Código: 00000007 reativado.\r\nMotivo da reativação: Voltou"));
    EXPECT_TRUE(form->pnlDesativado->isHidden());
    EXPECT_EQ(form->menuDesativar->text(), QStringLiteral("Desativar..."));
    modals.VerifyAllShown();
    boxes.VerifyAllShown();
}

TEST_F(CadClienteTest, DeletionIsRefusedWhileRowsDependOnTheClient)
{
    Exec("insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL) values (1, 1, '0', 'Padrão')");
    ScriptedMessages boxes;
    auto form = Open();
    ASSERT_TRUE(Ds()->Locate("ID", 1));
    boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
    form->bbtDelete->click();
    form->CommitTransaction();
    EXPECT_EQ(Scalar("select count(*) from CLIENTE where ID = 1").toInt(), 1);
    EXPECT_TRUE(LogTexts("frmCadCliente").isEmpty());

    ASSERT_TRUE(Ds()->Locate("ID", 2));
    boxes.Expect(QStringLiteral("Deseja realmente excluir este registro?"), BoxResult::Yes);
    form->bbtDelete->click();
    EXPECT_EQ(Scalar("select count(*) from CLIENTE where ID = 2").toInt(), 0);
}

TEST_F(CadClienteTest, CnpjLookupFillsTheCompanyAndTheChosenPartner)
{
    LocalHttpServer server;
    Store(kCnpjServiceOption, QString::fromLatin1(server.BaseUrl()) + QStringLiteral("/cnpj/%s"));
    server.SetReply(200, R"({"status": "OK", "cnpj": "11.444.777/0001-61", "nome": "MERCADO AZUL LTDA",
        "fantasia": "AZUL", "logradouro": "AV BRASIL", "numero": "1000", "complemento": "", "bairro": "JARDIM",
        "municipio": "CAMPINAS", "uf": "SP", "cep": "13.0", "qsa": [{"qual": "Sócio", "nome": "ANA PAULA"}]})");
    ScriptedMessages boxes;
    ScriptedModals modals;
    auto form = Open();
    form->bbtNew->click();
    Set("CEP", QStringLiteral("11111-111"));

    // Only legal persons are looked up.
    Set("TIPOPESSOA", 1);
    form->edTIPOPESSOA->setText(QStringLiteral("1"));
    EXPECT_FALSE(form->btnReceita->isEnabled());
    boxes.Expect(QStringLiteral("você precisa escolher Pessoa Jurídica"), BoxResult::Ok);
    form->btnReceitaClick();

    Set("TIPOPESSOA", 2);
    form->edTIPOPESSOA->setText(QStringLiteral("2"));
    ASSERT_TRUE(form->btnReceita->isEnabled());
    Ds()->FieldByName("CNPJ_CPF")->SetText(QStringLiteral("11.444.777/0001-61"));
    modals.Expect<TfrmEscolheSocio>([](TfrmEscolheSocio *w) { w->btnOK->click(); });
    boxes.Expect(QString::fromUtf8("CEP: \"130\" não é um CEP de 8 dígitos."), BoxResult::Ok);
    form->btnReceita->click();
    EXPECT_EQ(Ds()->FieldByName("NOME")->AsString(), QStringLiteral("MERCADO AZUL LTDA"));
    EXPECT_EQ(Ds()->FieldByName("FANTASIA")->AsString(), QStringLiteral("AZUL"));
    EXPECT_EQ(Ds()->FieldByName("CIDADE")->AsString(), QStringLiteral("CAMPINAS"));
    EXPECT_EQ(Ds()->FieldByName("RESP")->AsString(), QStringLiteral("ANA PAULA"));
    EXPECT_EQ(Ds()->FieldByName("CNPJ_CPF")->AsString(), QStringLiteral("11444777000161"));
    // A short CEP is left out and listed: the one the record had stays.
    EXPECT_EQ(Ds()->FieldByName("CEP")->AsString(), QStringLiteral("11111-111"));
    EXPECT_TRUE(server.Requests().value(0).startsWith("GET /cnpj/11444777000161 "));
    boxes.VerifyAllShown();
}

// The person type typed into its edit: the company's edits go with their captions, and the
// document's caption follows. The postal page's notice has the height of its text.
TEST_F(CadClienteTest, PersonTypeSwitchesTheCompanyFields)
{
    auto form = Open();
    form->bbtNew->click();
    QApplication::setActiveWindow(form.get());
    // Enter moves on to the next field, as Tab does.
    form->edCODIGO->setFocus();
    QTest::keyClick(form->edCODIGO, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->edTIPOPESSOA);
    for (const auto &[kind, company, document] :
         {std::tuple{1, false, "C.P.F."}, std::tuple{2, true, "C.N.P.J."}, std::tuple{3, false, "Doc. Estrang."}}) {
        form->edTIPOPESSOA->setFocus();
        form->edTIPOPESSOA->selectAll();
        QTest::keyClicks(form->edTIPOPESSOA, QString::number(kind));
        QTest::keyClick(form->edTIPOPESSOA, Qt::Key_Tab);
        EXPECT_EQ(Ds()->FieldByName("TIPOPESSOA")->AsInteger(), kind);
        EXPECT_EQ(form->edCCM->isHidden(), !company) << kind;
        EXPECT_EQ(form->lblCCM->isHidden(), !company) << kind;
        EXPECT_EQ(form->edFANTASIA->isHidden(), !company) << kind;
        EXPECT_EQ(form->lblFantasia->isHidden(), !company) << kind;
        EXPECT_EQ(form->lblIE->isHidden(), kind == 3) << kind;
        EXPECT_EQ(form->lblDocumento->text(), QString::fromUtf8(document));
    }
    QTabBar *pages = form->CmPageArea1->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
    ASSERT_TRUE(form->pnlAviso->isVisible());
    EXPECT_GE(form->pnlAviso->height(), form->pnlAviso->fontMetrics().height());
    Ds()->Cancel();
}

// A change typed into the register is logged under the fields' display labels.
TEST_F(CadClienteTest, ChangeLogNamesTheFieldsByTheirLabels)
{
    ScriptedModals modals;
    auto form = Open();
    ASSERT_TRUE(Ds()->Locate("ID", 1));
    QApplication::setActiveWindow(form.get());
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    ASSERT_EQ(Ds()->State(), dsEdit);
    form->edNOME->setFocus();
    form->edNOME->selectAll();
    QTest::keyClicks(form->edNOME, QStringLiteral("PADARIA PAO QUENTE"));
    QTest::keyClick(form->edNOME, Qt::Key_Tab);
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    ASSERT_EQ(Ds()->State(), dsBrowse);
    const QStringList logs = LogTexts("frmCadCliente");
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_TRUE(logs.last().contains(QStringLiteral("\"Razão Social/Nome\": \"PADARIA BOM PAO\" >> \"PADARIA PAO QUENTE\"")))
        << logs.last().toStdString();
    EXPECT_FALSE(logs.last().contains(QStringLiteral("\"NOME\""))) << logs.last().toStdString();
    modals.VerifyAllShown();
}

// Opções › Pesquisar (F2) lists the clients under the register's labels, in its order, and
// leaves out the columns that have none.
TEST_F(CadClienteTest, SearchWindowShowsTheLabelledColumnsInTheRegistersOrder)
{
    TClsFindForm::RegisterWithDataForms();
    auto form = Open();
    QApplication::setActiveWindow(form.get());
    QStringList titles;
    {
        ScriptedModals modals;
        modals.Expect<TClsFindForm>([&titles](TClsFindForm *w) {
            titles = GridTitles(w->grdBrowse);
            QTest::mouseClick(w->btCancel, Qt::LeftButton);
        });
        QTest::keyClick(form.get(), Qt::Key_F2);
        modals.VerifyAllShown();
    }
    EXPECT_EQ(titles.join('|'),
              "Código|Razão Social/Nome|Nome Fantasia|Tipo Pessoa|C.N.P.J./C.P.F.|I.E./R.G.|C.C.M.|Responsável|"
              "R.G. Responsável|Endereço ( Rua, Av. etc.. )|Número|Complemento|Bairro|Cidade|UF|CEP|DDD|DDD|DDD|"
              "Telefone1|Telefone2|Celular|Email|Página|Observações|Desativado em|Desativador por");
}

// Esc in a changed edit first puts its value back, before the window's own Esc (cancel or close).
TEST_F(CadClienteTest, EscRestoresTheChangedFieldBeforeCancellingTheRecord)
{
    ScriptedMessages boxes;
    auto form = Open();
    ASSERT_TRUE(Ds()->Locate("ID", 2));
    form->bbtModify->click();
    ASSERT_EQ(Ds()->State(), dsEdit);
    QApplication::setActiveWindow(form.get());
    form->edNOME->setFocus();
    form->edNOME->selectAll();
    QTest::keyClicks(form->edNOME, QStringLiteral("OUTRO NOME"));
    QTest::keyClick(form->edNOME, Qt::Key_Escape);
    EXPECT_EQ(form->edNOME->text(), QStringLiteral("SEM DOCUMENTO"));
    EXPECT_EQ(Ds()->State(), dsEdit) << "the record was cancelled at once";
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(boxes.Shown().isEmpty());
    Ds()->Cancel();
}

TEST_F(CadClienteTest, ImportMarkersFollowTheConfiguredSource)
{
    struct Case {
        const char *code;
        QStringList marked; // edits with a marker, in creation order
    } cases[] = {
        {"", {}},
        {"19", {}},
        {"x", {}},
        // Alterdata (bit 2): neither PAGINA, NUMERO, COMPLEMENTO, RESP, RG_RESP nor the postal address.
        {"9",
         {"edCODIGO", "edCNPJ_CPF", "edTIPOPESSOA", "edIE_RG", "edCCM", "edNOME", "edEMAIL", "edENDERECO", "edBAIRRO",
          "edCIDADE", "edUF", "edCEP", "edTEL_DDD", "edTEL", "edFANTASIA", "edFAX_DDD", "edFAX"}},
    };
    for (const Case &c : cases) {
        Store(QStringLiteral("DIR_SISTEMA"), QLatin1String(c.code));
        auto form = Open();
        QStringList marked;
        for (QLabel *marker : form->ImportMarkers())
            marked << marker->parentWidget()->objectName();
        EXPECT_EQ(marked, c.marked) << c.code << " got: " << marked.join(QLatin1Char(' ')).toStdString();
    }
    auto form = Open();
    ASSERT_FALSE(form->ImportMarkers().isEmpty());
    EXPECT_EQ(form->ImportMarkers().at(0)->toolTip(), QStringLiteral("Código é importado do Software Alterdata"));
    // The markers of CCM and FANTASIA go with their edits for a natural person.
    form->bbtNew->click();
    Set("TIPOPESSOA", 1);
    form->OnTipoPessoa(Ds()->FieldByName("TIPOPESSOA"));
    EXPECT_FALSE(form->edCCM->findChild<QLabel *>(QStringLiteral("impedCCM"))->isVisible());
    Set("TIPOPESSOA", 2);
    form->OnTipoPessoa(Ds()->FieldByName("TIPOPESSOA"));
    EXPECT_TRUE(form->edCCM->findChild<QLabel *>(QStringLiteral("impedCCM"))->isVisible());
    Ds()->Cancel();
}

// The edits show the case the register stores while the user types: names, documents and
// addresses in upper case, e-mail and page in lower case; "ƒ", whose upper case Windows-1252
// lacks, stays as typed (not "?").
TEST_F(CadClienteTest, NamesTakeTheStoredCaseAsTheUserTypes)
{
    ScriptedModals modals;
    auto form = Open();
    QApplication::setActiveWindow(form.get());
    QTest::mouseClick(form->bbtNew, Qt::LeftButton);
    ASSERT_EQ(Ds()->State(), dsInsert);
    TypeInto(form->edTIPOPESSOA, QStringLiteral("2"));
    const struct {
        TCmTavinEdit *edit;
        const char *typed, *shown;
    } cases[] = {
        {form->edNOME, "Clínica Odontológica Sorriso Saudável ƒ Ltda - EPP", "CLÍNICA ODONTOLÓGICA SORRISO SAUDÁVEL ƒ LTDA - EPP"},
        {form->edFANTASIA, "sorriso ÿ œ", "SORRISO Ÿ Œ"},
        {form->edRESP, "joão da conceição", "JOÃO DA CONCEIÇÃO"},
        {form->edCIDADE, "são paulo", "SÃO PAULO"},
        {form->edTEL, "abc1234", "abc1234"},
        {form->edEMAIL, "Contato@Clinica.COM.BR", "contato@clinica.com.br"},
        {form->edPAGINA, "WWW.Clínica.COM", "www.clínica.com"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString());
        TypeInto(c.edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.edit->text(), QString::fromUtf8(c.shown)) << c.edit->text().toStdString();
    }
    ExpectErrors(modals, {Warn("Falta informar o documento!"), Warn("Já existe um cliente com esse documento!")}, true);
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    ASSERT_EQ(Ds()->State(), dsBrowse);
    QVariantList stored;
    for (const auto &c : cases)
        stored << QString::fromUtf8(c.shown);
    EXPECT_EQ(Rows("select NOME, FANTASIA, RESP, CIDADE, TEL, EMAIL, PAGINA from CLIENTE where CODIGO = '00000008'"),
              QList<QVariantList>{stored});
    modals.VerifyAllShown();
}

// A client whose name and city are stored in mixed case (an import, an older version): changing
// only "Bairro" writes only the district, in upper case as typed; the name stays as stored, and
// the city another workstation saved meanwhile is kept.
TEST_F(CadClienteTest, ChangingOneFieldLeavesTheStoredCaseOfTheOthersAndTheOtherWorkstationsChange)
{
    Exec("update CLIENTE set NOME = 'Padaria Bom Pão Ltda', CIDADE = 'Santos' where ID = 1");
    ScriptedModals modals;
    auto form = Open();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(Ds()->Locate("ID", 1));
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    ASSERT_EQ(Ds()->State(), dsEdit);
    EXPECT_EQ(form->edNOME->text(), QStringLiteral("Padaria Bom Pão Ltda"));
    TypeInto(form->edBAIRRO, QStringLiteral("vila mathias"));
    EXPECT_EQ(form->edBAIRRO->text(), QStringLiteral("VILA MATHIAS"));
    Exec("update CLIENTE set CIDADE = 'São Vicente' where ID = 1");
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    ASSERT_EQ(Ds()->State(), dsBrowse);
    EXPECT_EQ(Rows("select NOME, CIDADE, BAIRRO from CLIENTE where ID = 1"),
              (QList<QVariantList>{{QStringLiteral("Padaria Bom Pão Ltda"), QStringLiteral("São Vicente"),
                                    QStringLiteral("VILA MATHIAS")}}));
    modals.VerifyAllShown();
}

// Whatever the person type makes the labels say ("C.N.P.J./C.P.F." or "C.P.F.", "Razão
// Social/Nome" or "Nome"), the edits stay where they are.
TEST_F(CadClienteTest, EditsKeepTheirPlaceWhateverThePersonTypeMakesTheLabelsSay)
{
    auto form = Open();
    QApplication::setActiveWindow(form.get());
    QTest::mouseClick(form->bbtNew, Qt::LeftButton);
    ASSERT_EQ(Ds()->State(), dsInsert);
    const QList<QWidget *> edits{form->edCODIGO, form->edTIPOPESSOA, form->edCNPJ_CPF, form->edNOME, form->edRESP,
                                 form->edRG_RESP, form->edTEL_DDD, form->edTEL, form->edEMAIL, form->edPAGINA};
    auto places = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QList<QPoint> at;
        for (QWidget *edit : edits)
            at << edit->mapTo(form.get(), QPoint(0, 0));
        return at;
    };
    const QList<QPoint> before = places();
    for (const char *kind : {"2", "1", "3", "2"}) {
        TypeInto(form->edTIPOPESSOA, QLatin1String(kind));
        QTest::keyClick(form->edTIPOPESSOA, Qt::Key_Tab);
        ASSERT_EQ(Ds()->FieldByName("TIPOPESSOA")->AsString(), QLatin1String(kind));
        const QList<QPoint> after = places();
        for (int i = 0; i < edits.size(); ++i)
            EXPECT_EQ(after[i].x(), before[i].x()) << kind << " " << edits[i]->objectName().toStdString() << " ("
                                                   << form->lblDocumento->text().toStdString() << ")";
    }
    Ds()->Cancel();
}

// The edits the person type unlocks look like every other edit while the record is only
// browsed: white only while they take typing.
TEST_F(CadClienteTest, EditsThePersonTypeUnlocksLookLikeTheOthersWhileBrowsing)
{
    auto form = Open();
    QApplication::setActiveWindow(form.get());
    const auto shownBase = [](const QWidget *w) {
        return w->palette().color(w->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Base);
    };
    QTest::mouseClick(form->bbtNew, Qt::LeftButton);
    TypeInto(form->edTIPOPESSOA, QStringLiteral("2"));
    QTest::keyClick(form->edTIPOPESSOA, Qt::Key_Tab);
    for (QWidget *edit : {static_cast<QWidget *>(form->edCNPJ_CPF), static_cast<QWidget *>(form->edNOME),
                          static_cast<QWidget *>(form->edCCM), static_cast<QWidget *>(form->edFANTASIA)})
        EXPECT_EQ(shownBase(edit), QColor(Qt::white)) << edit->objectName().toStdString();
    ScriptedMessages boxes;
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
    QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
    ASSERT_NE(Ds()->State(), dsInsert);
    ASSERT_FALSE(form->edRESP->isEnabled() && !form->edRESP->isReadOnly());
    for (QWidget *edit : {static_cast<QWidget *>(form->edCNPJ_CPF), static_cast<QWidget *>(form->edNOME),
                          static_cast<QWidget *>(form->edCCM), static_cast<QWidget *>(form->edFANTASIA)})
        EXPECT_EQ(shownBase(edit), shownBase(form->edRESP)) << edit->objectName().toStdString();
}

// Novo and Alterar put the focus in the person type, the window's first question: the "2" typed
// at once is the type, and the code the window numbered stays. With a type not yet known the
// document, name, C.C.M. and trade name are read-only in silver, also when clicked, and take no
// typing nor paste.
TEST_F(CadClienteTest, NewAndAlterFocusThePersonTypeAndItsLockedFieldsStaySilver)
{
    auto form = Open();
    QApplication::setActiveWindow(form.get());
    const QColor silver(0xC0, 0xC0, 0xC0);
    for (const char *button : {"Novo", "Alterar"}) {
        SCOPED_TRACE(button);
        const bool inserting = QLatin1String(button) == QLatin1String("Novo");
        QTest::mouseClick(inserting ? form->bbtNew : form->bbtModify, Qt::LeftButton);
        ASSERT_EQ(Ds()->State(), inserting ? dsInsert : dsEdit);
        EXPECT_EQ(form->focusWidget(), form->edTIPOPESSOA);
        const QString code = Ds()->FieldByName("CODIGO")->AsString();
        // Typed where the focus is: the type, not the code.
        form->edTIPOPESSOA->selectAll();
        TypeText(QApplication::focusWidget(), QStringLiteral("2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(Ds()->FieldByName("TIPOPESSOA")->AsInteger(), 2);
        EXPECT_EQ(Ds()->FieldByName("CODIGO")->AsString(), code);
        // A type the window does not know locks the company's fields.
        Set("TIPOPESSOA", 9);
        const QString name = Ds()->FieldByName("NOME")->AsString();
        for (TCmTavinEdit *edit : {form->edNOME, form->edCNPJ_CPF, form->edCCM, form->edFANTASIA}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(6, edit->height() / 2));
            EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base), silver);
            const QString shown = edit->displayText();
            TypeText(edit, QStringLiteral("X1"));
            QApplication::clipboard()->setText(QStringLiteral("Y2"));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
            EXPECT_EQ(edit->displayText(), shown);
        }
        EXPECT_EQ(Ds()->FieldByName("NOME")->AsString(), name);
        ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
        QTest::mouseClick(form->bbtCancel, Qt::LeftButton);
        ASSERT_EQ(Ds()->State(), dsBrowse);
    }
}

// "Contém" over the names in the register's search window (F2, Filtrar) works over every
// character an office can store: a name holding "ƒ" (no upper case in Windows-1252) no longer
// fails the whole list, and letters match whatever their case.
TEST_F(CadClienteTest, ContainsSearchFindsNamesHoldingTheUpperWindows1252Characters)
{
    // The characters 0x80-0x9F Windows-1252 defines.
    const QString upper = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    QStringList inserts;
    for (int i = 0; i < upper.size(); ++i)
        inserts << QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA) values (%1, '%2', 'NOME %3 %4', 1)")
                       .arg(100 + i)
                       .arg(500 + i, 8, 10, QLatin1Char('0'))
                       .arg(i, 2, 10, QLatin1Char('0'))
                       .arg(upper[i]);
    Exec(inserts);
    const auto nameWith = [&](QChar c) {
        const int i = int(upper.indexOf(c));
        return QStringLiteral("NOME %1 %2").arg(i, 2, 10, QLatin1Char('0')).arg(c);
    };
    QStringList everyName;
    for (QChar c : upper)
        everyName << nameWith(c);
    const struct {
        QString typed;
        QStringList found;
    } cases[] = {
        {QStringLiteral("ƒ"), {nameWith(QChar(0x0192))}},
        {QStringLiteral("š"), {nameWith(QChar(0x0160)), nameWith(QChar(0x0161))}},
        {QStringLiteral("Ÿ"), {nameWith(QChar(0x0178))}},
        {QStringList(upper.begin(), upper.end()).join(QLatin1Char('\n')), everyName},
    };
    TClsFindForm::RegisterWithDataForms();
    ScriptedMessages boxes;
    auto form = Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QApplication::setActiveWindow(form.get());
        QStringList found;
        QString described;
        ScriptedModals modals;
        modals.Expect<TClsFindForm>([&](TClsFindForm *w) {
            auto *search = qobject_cast<TClsSqlSearchForm *>(w);
            ASSERT_NE(search, nullptr);
            QTest::mouseClick(search->CmButton1, Qt::LeftButton);
            for (search->Query()->First(); !search->Query()->Eof(); search->Query()->Next())
                found << search->Query()->FieldByName(QStringLiteral("NOME"))->AsString();
            QTest::mouseClick(search->btCancel, Qt::LeftButton);
        });
        modals.Expect<TClsSqlSearchFiltersForm>([&](TClsSqlSearchFiltersForm *f) {
            const auto names = f->lbFields->findItems(QStringLiteral("Razão Social/Nome"), Qt::MatchExactly);
            ASSERT_EQ(names.size(), 1);
            const QRect row = f->lbFields->visualItemRect(names.first());
            QTest::mouseClick(f->lbFields->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseClick(f->rbLike, Qt::LeftButton);
            QTest::mouseClick(f->mmEqualVals->viewport(), Qt::LeftButton);
            TypeText(f->mmEqualVals, c.typed);
            QTest::mouseClick(f->CmButton1, Qt::LeftButton);
            ASSERT_EQ(f->lbFilters->count(), 1);
            described = f->lbFilters->item(0)->text();
            QTest::mouseClick(f->bbtOk, Qt::LeftButton);
        });
        QTest::keyClick(form.get(), Qt::Key_F2);
        modals.VerifyAllShown();
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(found, expected) << described.toStdString() << ": " << found.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

TEST(CadClienteKeys, CodeAndDocumentFilters)
{
    EXPECT_TRUE(TfrmCadCliente::CodigoKeyAccepted(QLatin1Char('a')));
    EXPECT_TRUE(TfrmCadCliente::CodigoKeyAccepted(QLatin1Char('7')));
    EXPECT_FALSE(TfrmCadCliente::CodigoKeyAccepted(QLatin1Char('-')));
    struct {
        const char *kind;
        char key;
        bool ctrl, accepted;
    } cases[] = {
        {"1", '5', false, true},  {"1", 'A', false, false}, {"1", '.', false, false},
        {"2", 'B', false, true},  {"2", 'b', false, true},  {"2", '/', false, false},
        {"2", 'v', true, true},   {"2", 'z', true, false},  {"3", '#', false, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TfrmCadCliente::DocumentKeyAccepted(QLatin1String(c.kind), QLatin1Char(c.key), c.ctrl), c.accepted)
            << c.kind << " " << c.key;
}

} // namespace
} // namespace tarvix::test
