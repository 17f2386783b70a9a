// Every register window that offers the reload, on two workstations of one Firebird server: this
// window and another attachment that saves a field of the same record meanwhile. A save of
// another field keeps the other's value and the window then shows it as stored; a save of the
// same field is refused with the reload offer, "Sim" brings the other's value in and keeps this
// user's other typing, and the next Gravar stores it: no rule finds the record's own value
// "already" taken, and the user log names only this user's change.

#include <functional>

#include <QApplication>
#include <QDate>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "forms/core/form.h"
#include "forms/menu/feature_windows.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "forms/validation/errors_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "payroll/employees/frm_cad_funcionario.h"
#include "payroll/events/frm_cad_evento_folha.h"
#include "platform/data/dataset.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "registry/clients/frm_cad_cliente.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/holidays/frm_cad_feriado.h"
#include "registry/office/frm_dados_empresa.h"
#include "registry/processes/frm_cad_tipo_processo.h"
#include "startup/app/orv_app_data_module.h"
#include "startup/dialogs/error_dialogs.h"
#include "startup/server/server_fixture.h"
#include "startup/support/office_menu_fixture.h"
#include "support/message_script.h"
#include "support/typing.h"
#include "taxes/authgroups/frm_cad_grupo_autorizacao.h"
#include "taxes/catalogue/frm_cad_impostos.h"
#include "taxes/groups/frm_grupos_vencimento.h"

namespace tarvix::test {
namespace {

const QString kRefused = QStringLiteral("O registro foi alterado por outra estação de trabalho");

// A register window of the table as its caller makes it, and the class it is, as the menu names it.
struct RegisterMaker {
    std::function<TClsNavDBForm *()> make;
    QString className;
    TClsNavDBForm *operator()() const { return make(); }
};

// One window of the table: the record it edits, the field both workstations change (the one a
// uniqueness rule guards, where the window has one) and another field only this user changes.
struct ReloadWindow {
    const char *name;
    RegisterMaker create;
    QStringList setup;
    int clientId; // the master client of a client's details; 0 for a register of its own
    const char *table;
    int id;
    const char *field, *edit;           // both change it
    QString theirs1, theirs2, mine;     // the other's values, this user's
    const char *otherField, *otherEdit; // only this user changes it (none: the same field typed again)
    QString other1, other2;
    bool unique; // a uniqueness rule guards `field`
};

const QString kClient = QStringLiteral("update or insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, "
                                       "IMPORTAR_DADOS) values (801, '00000801', 'PADARIA SÃO JOÃO LTDA', 2, "
                                       "'12345678000276', '1') matching (ID)");

template <class T>
RegisterMaker Make()
{
    return {[] { return CreateForm<T>(nullptr); },
            QString::fromLatin1(T::staticMetaObject.className()).section(QStringLiteral("::"), -1)};
}

const ReloadWindow kWindows[] = {
    {"Clientes", Make<TfrmCadCliente>(), {kClient}, 0, "CLIENTE", 801, "CODIGO", "edCODIGO", "00000802", "00000803",
     "00000809", "NOME", "edNOME", "PADARIA SÃO JOÃO EIRELI", "PANIFICADORA SÃO JOÃO LTDA", true},
    {"Eventos Folha", Make<TfrmCadEventoFolha>(),
     {"insert into EVENTO_FOLHA (ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) values (901, '101', "
      "'HORAS EXTRAS', 'P', 1)"},
     0, "EVENTO_FOLHA", 901, "CODIGO", "edtCodigo", "102", "103", "109", "DESCRICAO", "edtDescricao",
     "HORAS EXTRAS 50%", "HORAS EXTRAS NOTURNAS", true},
    {"Funcionários (matrícula)", Make<TfrmCadFuncionario>(),
     {kClient, "update or insert into FUNCIONARIO (ID, CLIENTEID, MATRICULA, NOME, NUMERO_CTPS, SERIE_CTPS, PIS_PASEP, "
               "CATEGORIA_TRAB) values (33, 801, '15', 'ANA', '1', '1', '111', '01') matching (ID)"},
     801, "FUNCIONARIO", 33, "MATRICULA", "edtMatricula", "16", "17", "19", "NOME", "edtNome", "ANA SOUZA",
     "ANA SOUZA LIMA", true},
    {"Funcionários (PIS)", Make<TfrmCadFuncionario>(),
     {kClient, "update or insert into FUNCIONARIO (ID, CLIENTEID, MATRICULA, NOME, NUMERO_CTPS, SERIE_CTPS, PIS_PASEP, "
               "CATEGORIA_TRAB) values (33, 801, '15', 'ANA', '1', '1', '111', '01') matching (ID)"},
     801, "FUNCIONARIO", 33, "PIS_PASEP", "edtPis", "112", "113", "119", "NOME", "edtNome", "ANA SOUZA",
     "ANA SOUZA LIMA", true},
    {"Grupos de Autorização", Make<TfrmCadGrupoAutorizacao>(),
     {"insert into GRUPO_AUT (ID, CODIGO, NOME) values (1, 'G1', 'FISCAL')"}, 0, "GRUPO_AUT", 1, "CODIGO",
     "edtCodigo", "G2", "G3", "G9", "NOME", "edtNOME", "FISCAL E CONTÁBIL", "FISCAL, CONTÁBIL E PESSOAL", true},
    {"Usuários", Make<TfrmCadUsuarioCliente>(),
     {kClient, "insert into TARVIX_USUARIO (ID, CLIENTEID, USUARIO, SENHA, EMAIL, TUDO, DESATIVADO, SMS_COD_PAIS_1) "
               "values (51, 801, 'ana', 'x', 'ana@x.com', 'S', 'F', '55')"},
     801, "TARVIX_USUARIO", 51, "USUARIO", "edtUsuario", "bia", "carla", "aninha", "EMAIL", "edtEmail",
     "ana.souza@x.com", "ana.lima@x.com", true},
    {"Grupo CAE", Make<TfrmCadGrupoCAE>(),
     {"insert into GRUPO_CAE (ID, CODIGO_GRUPO_CAE, DESCRICAO, DIA_VENCIMENTO) values (5, 5, 'CAPITAL', 10)"}, 0,
     "GRUPO_CAE", 5, "CODIGO_GRUPO_CAE", "edtGrupo", "6", "7", "9", "DESCRICAO", "edtDescricao",
     "CAPITAL E REGIÃO", "CAPITAL E REGIÃO METROPOLITANA", true},
    {"Grupo ISS", Make<TfrmCadGrupoISS>(),
     {"insert into GRUPO_ISS (ID, CODIGO_GRUPO_ISS, DESCRICAO, DIA_VENCIMENTO) values (5, 5, 'CAPITAL', 10)"}, 0,
     "GRUPO_ISS", 5, "CODIGO_GRUPO_ISS", "edtGrupo", "6", "7", "9", "DESCRICAO", "edtDescricao",
     "CAPITAL E REGIÃO", "CAPITAL E REGIÃO METROPOLITANA", true},
    {"Feriado", Make<TfrmCadFeriado>(),
     {"insert into FERIADO (ID, DATA, DESCRICAO, TIPO, UF) values (901, current_date, 'REVOLUÇÃO', 1, 'SP')"}, 0,
     "FERIADO", 901, "DESCRICAO", "edtDescricao", "REVOLUÇÃO CONSTITUCIONALISTA", "REVOLUÇÃO DE 1932",
     "DATA MAGNA", "UF", "edtUF", "RJ", "MG", false},
    {"Impostos", Make<TfrmCadImpostos>(),
     {"insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA) values (150, 'TAXA DE LICENÇA', 1, 1, '1001')"}, 0,
     "IMPOSTO", 150, "TITULO", "edtTitulo", "TAXA DE LICENÇA ANUAL", "TAXA DE FUNCIONAMENTO", "TAXA MUNICIPAL",
     "CODIGO_RECEITA", "edtCodReceita", "1002", "1003", false},
    {"Tipo Processo", Make<TfrmCadTipoProcesso>(), {"insert into PROC (ID, NOME) values (901, 'ABERTURA')"}, 0,
     "PROC", 901, "NOME", "edtNome", "ABERTURA DE EMPRESA", "ABERTURA DE FILIAL", "ENCERRAMENTO", nullptr, nullptr,
     {}, {}, false},
};

class FirebirdServerReloadThenSave : public FirebirdServerTest {
protected:
    void SetUp() override
    {
        FirebirdServerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        TOrvIBDatabase *db = ClsDBDataModule->dbMain();
        db->SetDatabaseName(dbName_);
        db->Open();
        TCmSQLGlobals *g = ClsDBDataModule->CmSQLGlobals();
        g->SetUsuario(QStringLiteral("ADMIN"));
        g->SetUsuarioID(1);
        g->SetModuloID(8);
        g->SetModulo(QStringLiteral("8"));
        g->SetIsSupervisor(true);
        g->DataAtual().SetData(QDate::currentDate()); // the year the holidays' window lists
        // What the user would see: the rules' list and the program's error window.
        AppDataModuleInstance();
        SetModalShownHook([this](TForm *form) {
            if (auto *list = qobject_cast<TClsErrorsForm *>(form))
                shown_ << list->Lines();
            if (auto *errors = qobject_cast<TClsErrorHandler *>(form))
                shown_ << errors->memMensagem->toPlainText();
            form->SetModalResult(mrCancel);
        });
        common_ = TClsDataModule::Create<TdmCommon>(nullptr);
        tarvix_ = TClsDataModule::Create<TdmTarvix>(nullptr);
    }
    void TearDown() override
    {
        if (tarvix_)
            tarvix_->Free();
        if (common_)
            common_->Free();
        SetModalShownHook({});
        ResetAppDataModuleInstance();
        FirebirdServerTest::TearDown();
    }
    // The whole text of an edit replaced by what the keyboard types (a click selects it all).
    static void Retype(QWidget *edit, const QString &text)
    {
        QApplication::setActiveWindow(edit->window());
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, text);
    }
    static void Click(QWidget *button)
    {
        QApplication::setActiveWindow(button->window());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString Stored(const ReloadWindow &w, const char *field)
    {
        return Scalar(QStringLiteral("select %1 from %2 where ID = %3")
                          .arg(QLatin1String(field), QLatin1String(w.table))
                          .arg(w.id))
            .toString()
            .trimmed();
    }
    void TheirSave(const ReloadWindow &w, const QString &value)
    {
        Exec(QStringLiteral("update %1 set %2 = '%3' where ID = %4")
                 .arg(QLatin1String(w.table), QLatin1String(w.field), value)
                 .arg(w.id));
    }
    // What the rules' list and the error window showed since the last call.
    std::string TakeShown() { return std::exchange(shown_, {}).join(QLatin1Char('\n')).toStdString(); }
    int LastLogId() { return Scalar(QStringLiteral("select coalesce(max(ID), 0) from USUARIO_LOG")).toInt(); }
    QStringList LogsAfter(int id)
    {
        QStringList texts;
        for (const QVariantList &row : Rows(QStringLiteral("select LOG from USUARIO_LOG where ID > %1 order by ID").arg(id)))
            texts << row.value(0).toString();
        return texts;
    }

    TdmCommon *common_ = nullptr;
    TdmTarvix *tarvix_ = nullptr;
    QStringList shown_;
};

TEST_F(FirebirdServerReloadThenSave, EveryWindowSavesAfterTheReloadAndLogsOnlyItsOwnChange)
{
    for (const ReloadWindow &w : kWindows) {
        SCOPED_TRACE(w.name);
        Exec(w.setup);
        TFormPtr<TClsNavDBForm> form(w.create());
        form->Show();
        form->WaitForLoader();
        if (w.clientId) {
            auto *details = qobject_cast<TClsNavMasterDetailForm *>(form.get());
            ASSERT_TRUE(details && details->MasterDataSet());
            ASSERT_TRUE(details->MasterDataSet()->Locate(QStringLiteral("ID"), w.clientId));
        }
        TDataSet *ds = form->GetActiveDataSet();
        ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), w.id));
        form->RecordChanged();
        auto *edit = form->findChild<QLineEdit *>(QLatin1String(w.edit));
        ASSERT_NE(edit, nullptr) << w.edit;
        auto *otherEdit = w.otherEdit ? form->findChild<QLineEdit *>(QLatin1String(w.otherEdit)) : nullptr;
        ASSERT_TRUE(otherEdit || !w.otherEdit) << w.otherEdit;
        const auto fieldText = [ds](const char *field) { return ds->FieldByName(QLatin1String(field))->AsString().trimmed(); };

        // Another field saved here while the other saves the contested one: both kept, and the
        // window shows the other's value as stored.
        if (otherEdit) {
            ScriptedMessages boxes; // any box fails
            Click(form->bbtModify);
            ASSERT_EQ(ds->State(), dsEdit);
            Retype(otherEdit, w.other1);
            TheirSave(w, w.theirs1);
            Click(form->bbtOk);
            EXPECT_EQ(TakeShown(), "");
            ASSERT_EQ(ds->State(), dsBrowse);
            EXPECT_EQ(Stored(w, w.otherField), w.other1);
            EXPECT_EQ(Stored(w, w.field), w.theirs1);
            EXPECT_EQ(fieldText(w.field), w.theirs1) << "the window shows what is stored";
        } else {
            TheirSave(w, w.theirs1);
        }

        // Both change the contested field, this user another one too: refused, "Sim", Gravar.
        const int logBefore = LastLogId();
        Click(form->bbtModify);
        ASSERT_EQ(ds->State(), dsEdit);
        Retype(edit, w.mine);
        if (otherEdit)
            Retype(otherEdit, w.other2);
        TheirSave(w, w.theirs2);
        {
            ScriptedMessages boxes;
            boxes.Expect(kRefused, BoxResult::Yes);
            Click(form->bbtOk);
            boxes.VerifyAllShown();
        }
        EXPECT_EQ(TakeShown(), "");
        ASSERT_EQ(ds->State(), dsEdit);
        EXPECT_EQ(fieldText(w.field), w.theirs2) << "the other's value comes in";
        if (otherEdit)
            EXPECT_EQ(fieldText(w.otherField), w.other2) << "this user's other typing stays";
        else
            Retype(edit, w.mine);
        {
            ScriptedMessages boxes; // any box fails
            Click(form->bbtOk);
        }
        EXPECT_EQ(TakeShown(), "");
        ASSERT_EQ(ds->State(), dsBrowse);
        const QStringList logs = LogsAfter(logBefore);
        ASSERT_EQ(logs.size(), 1) << qPrintable(logs.join(QLatin1Char('\n')));
        if (otherEdit) {
            EXPECT_EQ(Stored(w, w.field), w.theirs2);
            EXPECT_EQ(Stored(w, w.otherField), w.other2);
            EXPECT_TRUE(logs[0].contains(w.other2)) << qPrintable(logs[0]);
            EXPECT_FALSE(logs[0].contains(w.theirs2)) << "the other's value is not this user's change: "
                                                      << qPrintable(logs[0]);
        } else {
            EXPECT_EQ(Stored(w, w.field), w.mine);
            EXPECT_TRUE(logs[0].contains(w.theirs2) && logs[0].contains(w.mine)) << qPrintable(logs[0]);
            EXPECT_FALSE(logs[0].contains(w.theirs1)) << "changed from what was reloaded: " << qPrintable(logs[0]);
        }

        // This user types the very value the other gave the record meanwhile: the record does not
        // hold it "already"; the save is refused as a change of the same field.
        if (w.unique) {
            const QString same = w.mine.chopped(1) + QLatin1Char('8');
            Click(form->bbtModify);
            Retype(edit, same);
            TheirSave(w, same);
            ScriptedMessages boxes;
            boxes.Expect(kRefused, BoxResult::Yes);
            Click(form->bbtOk);
            boxes.VerifyAllShown();
            EXPECT_EQ(TakeShown(), "");
            Click(form->bbtOk);
            EXPECT_EQ(TakeShown(), "");
            EXPECT_EQ(ds->State(), dsBrowse);
            EXPECT_EQ(Stored(w, w.field), same);
        }
        form->Close();
    }
}

// The office's own data, a dialog over one row: the same rule after "Sim".
TEST_F(FirebirdServerReloadThenSave, CompanyDataSavesAfterTheReloadAndLogsOnlyItsOwnChange)
{
    Exec({"delete from DADOS_EMPRESA",
          "insert into DADOS_EMPRESA (ID, RAZAO_SOCIAL, BAIRRO) values (1, 'CONTABILIDADE PRAIA LTDA', 'CENTRO')"});
    TFormPtr<TfrmDadosEmpresa> form(CreateForm<TfrmDadosEmpresa>(nullptr));
    form->Show();
    ASSERT_EQ(common_->DADOS_EMPRESA->State(), dsEdit);
    Retype(form->edtRazaoSocial, QStringLiteral("ESCRITÓRIO CONTÁBIL AÇÃO LTDA"));
    Retype(form->edtBairro, QStringLiteral("GONZAGA"));
    Exec("update DADOS_EMPRESA set RAZAO_SOCIAL = 'CONTABILIDADE PRAIA E MAR LTDA' where ID = 1");
    const int logBefore = LastLogId();
    {
        ScriptedMessages boxes;
        boxes.Expect(kRefused, BoxResult::Yes);
        Click(form->btnOK);
        boxes.VerifyAllShown();
    }
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->edtRazaoSocial->text(), QStringLiteral("CONTABILIDADE PRAIA E MAR LTDA"));
    {
        ScriptedMessages boxes; // any box fails
        Click(form->btnOK);
    }
    EXPECT_EQ(TakeShown(), "");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Rows("select RAZAO_SOCIAL, BAIRRO from DADOS_EMPRESA"),
              (QList<QVariantList>{{QStringLiteral("CONTABILIDADE PRAIA E MAR LTDA"), QStringLiteral("GONZAGA")}}));
    const QStringList logs = LogsAfter(logBefore);
    ASSERT_EQ(logs.size(), 1) << qPrintable(logs.join(QLatin1Char('\n')));
    EXPECT_TRUE(logs[0].contains(QStringLiteral("CENTRO>>GONZAGA"))) << qPrintable(logs[0]);
    EXPECT_FALSE(logs[0].contains(QStringLiteral("CONTABILIDADE"))) << qPrintable(logs[0]);
}

// Every register the menu opens (a window that edits records another workstation may change
// meanwhile) is a row of the table above, or left out of it by name with the test that saves it
// over another workstation's change.
class ReloadTableCoverage : public OfficeMenuTest {};

TEST_F(ReloadTableCoverage, EveryRegisterTheMenuOpensIsARowOrLeftOutWithItsTest)
{
    ShowMainMenu();
    QStringList registers, judged;
    for (const QString &name : WindowsTheMenuOpens(window_))
        if (FeatureWindowClass(name).MetaObject->inherits(&TClsNavDBForm::staticMetaObject))
            registers << name;
    for (const ReloadWindow &w : kWindows)
        judged << w.create.className;
    const QHash<QString, QString> leftOut{
        {QStringLiteral("TfrmCadConfiguracaoCliente"),
         QStringLiteral("a client's places and documents: registry_tests ClientCfgWindowTest")},
        {QStringLiteral("TfrmCadEventoCliente"),
         QStringLiteral("a client's ticked events: payroll_tests ClientEventsTest")},
        {QStringLiteral("TfrmCadImpostoCliente"),
         QStringLiteral("a client's ticked taxes: taxes_tests TaxSavesTwoWorkstations")},
    };
    EXPECT_GE(registers.size(), 10) << registers.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(TableCoverage(registers, judged, leftOut).join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
} // namespace tarvix::test
