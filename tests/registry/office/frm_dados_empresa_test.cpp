// The office's company data: the first use appends row 1, parameters of module "1" are kept and
// logged, and a CNPJ lookup fills the row without asking for a partner.
#include <QLabel>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/data/cm_dataset.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/exception_message.h"
#include "platform/data/fields.h"
#include "registry/clients/cnpj_lookup.h"
#include "controls/edits/tavin_custom.h"
#include "registry/office/frm_dados_empresa.h"
#include "support/full_length_office.h"
#include "support/local_http_server.h"
#include "support/message_script.h"
#include "support/typing.h"
#include "tests/registry/support/all_or_nothing_save.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

class DadosEmpresaTest : public RegistryModulesTest {};

TEST_F(DadosEmpresaTest, FirstUseAppendsRowOneAndLogsTheParameters)
{
    Exec("delete from DADOS_EMPRESA");
    module_->SetParamFor(QStringLiteral("DADOS_EMAIL"), QStringLiteral("antigo@escritorio.com"), QString(),
                         QStringLiteral("1"));
    LocalHttpServer server;
    Store(kCnpjServiceOption, QString::fromLatin1(server.BaseUrl()) + QStringLiteral("/"));
    server.SetReply(200, R"({"status": "OK", "cnpj": "11.444.777/0001-61", "nome": "ESCRITORIO CONTABIL LTDA",
        "logradouro": "RUA DO COMERCIO", "numero": "5", "complemento": "", "bairro": "CENTRO", "municipio": "SANTOS", "uf": "SP",
        "cep": "11010-140", "qsa": [{"qual": "Sócio", "nome": "CARLOS"}]})");

    TFormPtr<TfrmDadosEmpresa> form(CreateForm<TfrmDadosEmpresa>(nullptr));
    form->Show();
    TCmDataSet *ds = common_->DADOS_EMPRESA;
    ASSERT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(form->edtEmail->text(), QStringLiteral("antigo@escritorio.com"));

    form->edtCNPJ->setText(QStringLiteral("11.444.777/0001-61"));
    form->btnReceitaClick(); // no partner question for the office
    EXPECT_EQ(ds->FieldByName("RAZAO_SOCIAL")->AsString(), QStringLiteral("ESCRITORIO CONTABIL LTDA"));
    EXPECT_EQ(ds->FieldByName("CEP")->AsString(), QStringLiteral("11010-140"));

    form->edtEmail->setText(QStringLiteral("novo@escritorio.com"));
    form->btnOK->click();
    EXPECT_EQ(Rows("select ID, RAZAO_SOCIAL, CNPJ, CIDADE from DADOS_EMPRESA"),
              (QList<QVariantList>{{1, QStringLiteral("ESCRITORIO CONTABIL LTDA"), QStringLiteral("11444777000161"),
                                    QStringLiteral("SANTOS")}}));
    EXPECT_EQ(module_->GetParamFor(QStringLiteral("DADOS_EMAIL"), QString(), QStringLiteral("1")),
              QStringLiteral("novo@escritorio.com"));
    // The insertion says what was inserted, then the parameter's change.
    const QStringList log = LogTexts("frmDadosEmpresa");
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Registro Inserido|"))) << log[0].toStdString();
    for (const char *piece : {"ESCRITORIO CONTABIL LTDA", ">>11444777000161", ">>SANTOS"})
        EXPECT_TRUE(log[0].contains(QLatin1String(piece))) << piece;
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(".|DADOS_EMAIL: antigo@escritorio.com>>novo@escritorio.com")))
        << log[0].toStdString();
}

// The two area codes take digits only, typed or pasted, and OK stores them so.
TEST_F(DadosEmpresaTest, AreaCodesTakeDigitsOnly)
{
    TFormPtr<TfrmDadosEmpresa> form(CreateForm<TfrmDadosEmpresa>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    for (QLineEdit *edit : {static_cast<QLineEdit *>(form->edtTelDDD), form->edtDDDFax}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, "a4");
        QApplication::clipboard()->setText(QStringLiteral("(-1)"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("41"));
    }
    form->btnOK->click();
    EXPECT_EQ(Rows("select trim(DDD) from DADOS_EMPRESA where ID = 1"), (QList<QVariantList>{{QStringLiteral("41")}}));
    EXPECT_EQ(module_->GetParamFor(QStringLiteral("DADOS_DDD_FAX"), QString(), QStringLiteral("1")), QStringLiteral("41"));
}

// Two workstations fill in the office's data for the first time at once: the later OK meets
// the row the other stored as any change of a record does. Fields only one filled in are both
// kept; a field both filled in is refused with the reload offer, "Sim" brings in the other's
// value and keeps this user's typing elsewhere, and OK then saves.
TEST_F(DadosEmpresaTest, FirstFillOnTwoWorkstationsKeepsBothOrRefusesTheSameField)
{
    const auto fill = [](QWidget *edit, const QString &text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        TypeText(edit, text);
    };
    TCmDataSet *ds = common_->DADOS_EMPRESA;
    {
        Exec("delete from DADOS_EMPRESA");
        TFormPtr<TfrmDadosEmpresa> form(CreateForm<TfrmDadosEmpresa>(nullptr));
        form->Show();
        ASSERT_EQ(ds->State(), dsInsert);
        fill(form->edtRazaoSocial, QStringLiteral("ESCRITÓRIO CONTÁBIL AÇÃO LTDA"));
        fill(form->edtBairro, QStringLiteral("GONZAGA"));
        Exec("insert into DADOS_EMPRESA (ID, CIDADE, TELEFONE) values (1, 'SANTOS', '32221111')");
        ScriptedMessages boxes; // none expected
        form->btnOK->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Rows("select RAZAO_SOCIAL, BAIRRO, CIDADE, TELEFONE from DADOS_EMPRESA"),
                  (QList<QVariantList>{{QStringLiteral("ESCRITÓRIO CONTÁBIL AÇÃO LTDA"), QStringLiteral("GONZAGA"),
                                        QStringLiteral("SANTOS"), QStringLiteral("32221111")}}));
    }
    {
        Exec("delete from DADOS_EMPRESA");
        TFormPtr<TfrmDadosEmpresa> form(CreateForm<TfrmDadosEmpresa>(nullptr));
        form->Show();
        ASSERT_EQ(ds->State(), dsInsert);
        fill(form->edtRazaoSocial, QStringLiteral("ESCRITÓRIO CONTÁBIL AÇÃO LTDA"));
        fill(form->edtBairro, QStringLiteral("GONZAGA"));
        Exec("insert into DADOS_EMPRESA (ID, RAZAO_SOCIAL, CIDADE) values (1, 'CONTABILIDADE PRAIA LTDA', 'SANTOS')");
        {
            ScriptedMessages boxes;
            boxes.Expect(QStringLiteral("O registro foi alterado por outra estação de trabalho"), BoxResult::Yes);
            form->btnOK->click();
            boxes.VerifyAllShown();
        }
        ASSERT_TRUE(form->isVisible()) << "the typing stays on screen";
        EXPECT_EQ(Rows("select RAZAO_SOCIAL, BAIRRO from DADOS_EMPRESA"),
                  (QList<QVariantList>{{QStringLiteral("CONTABILIDADE PRAIA LTDA"), QVariant()}}));
        EXPECT_EQ(form->edtRazaoSocial->text(), QStringLiteral("CONTABILIDADE PRAIA LTDA"));
        EXPECT_EQ(form->edtBairro->text(), QStringLiteral("GONZAGA"));
        EXPECT_EQ(form->edtCidade->text(), QStringLiteral("SANTOS"));
        form->btnOK->click();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(Rows("select RAZAO_SOCIAL, BAIRRO, CIDADE from DADOS_EMPRESA"),
                  (QList<QVariantList>{{QStringLiteral("CONTABILIDADE PRAIA LTDA"), QStringLiteral("GONZAGA"),
                                        QStringLiteral("SANTOS")}}));
    }
}

// The row and the five values kept as parameters are one save. The database refuses the Site
// (a trigger of the office): nothing of the OK is stored or logged, the window stays with the
// typing; Cancelar then leaves everything as it was; correcting the Site and pressing OK again
// stores all of it, with no false word of another workstation, and one log row names it all.
TEST_F(DadosEmpresaTest, TheRowAndItsValuesAreSavedTogetherOrNotAtAll)
{
    Exec(QStringList{"delete from DADOS_EMPRESA",
                     "insert into DADOS_EMPRESA (ID, RAZAO_SOCIAL, CIDADE) values (1, 'CONTABILIDADE PRAIA LTDA', 'SANTOS')",
                     "create exception E_SITE_RECUSADO 'site fora do domínio do escritório'",
                     "create trigger TG_RECUSA_SITE for PARAMETROS before insert or update as begin "
                     "if (new.PARAMETRO = 'DADOS_SITE' and new.VALOR starting with 'RECUSADO') then "
                     "exception E_SITE_RECUSADO; end"});
    module_->SetParamFor(QStringLiteral("DADOS_EMAIL"), QStringLiteral("antigo@praia.com.br"), QString(), QStringLiteral("1"));
    const auto stored = [this] {
        return QStringList{Scalar("select RAZAO_SOCIAL from DADOS_EMPRESA").toString(),
                           module_->GetParamFor(QStringLiteral("DADOS_EMAIL"), QString(), QStringLiteral("1")),
                           module_->GetParamFor(QStringLiteral("DADOS_SITE"), QString(), QStringLiteral("1"))};
    };
    ASSERT_EQ(stored(),
              (QStringList{QStringLiteral("CONTABILIDADE PRAIA LTDA"), QStringLiteral("antigo@praia.com.br"), QString()}));
    const auto company = [](QWidget *window) { return static_cast<TfrmDadosEmpresa *>(window); };
    TFormPtr<TfrmDadosEmpresa> form;
    ExpectSavedTogetherOrNotAtAll({
        .module = module_,
        .open = [&form]() -> QWidget * {
            form.reset(CreateForm<TfrmDadosEmpresa>(nullptr));
            form->Show();
            return form.get();
        },
        .typeRefused =
            [company](QWidget *window) {
                RetypeEdit(company(window)->edtRazaoSocial, QStringLiteral("CONTABILIDADE AÇÃO LTDA"));
                RetypeEdit(company(window)->edtEmail, QStringLiteral("novo@acao.com.br"));
                RetypeEdit(company(window)->edtSite, QStringLiteral("RECUSADO.com.br"));
            },
        .correct = [company](QWidget *window) { RetypeEdit(company(window)->edtSite, QStringLiteral("www.acao.com.br")); },
        .ok = [company](QWidget *window) -> QAbstractButton * { return company(window)->btnOK; },
        .cancel = [company](QWidget *window) -> QAbstractButton * { return company(window)->btnCancel; },
        .stored = stored,
        .logged = [this] { return LogTexts(QStringLiteral("frmDadosEmpresa")); },
        .refusedCaption = QStringLiteral("Site"),
        .refusal = QStringLiteral("site fora do domínio do escritório"),
        .afterRefusal =
            [company](QWidget *window, const QString &) {
                EXPECT_EQ(company(window)->edtRazaoSocial->text(), QStringLiteral("CONTABILIDADE AÇÃO LTDA"));
                EXPECT_EQ(company(window)->edtEmail->text(), QStringLiteral("novo@acao.com.br"));
            },
        .saved = {QStringLiteral("CONTABILIDADE AÇÃO LTDA"), QStringLiteral("novo@acao.com.br"),
                  QStringLiteral("www.acao.com.br")},
        .judgeLog =
            [](const QStringList &log) {
                ASSERT_EQ(log.size(), 1);
                EXPECT_TRUE(log[0].startsWith(QStringLiteral("Modificado:|"))) << log[0].toStdString();
                for (const QString &piece : {QStringLiteral(":CONTABILIDADE PRAIA LTDA>>CONTABILIDADE AÇÃO LTDA"),
                                            QStringLiteral("|DADOS_EMAIL: antigo@praia.com.br>>novo@acao.com.br"),
                                            QStringLiteral("|DADOS_SITE: >>www.acao.com.br")})
                    EXPECT_TRUE(log[0].contains(piece)) << piece.toStdString() << " in " << log[0].toStdString();
            },
    });
}

// The first row of captions and edits starts at the top of the window's area, with no empty
// band above it, at the size the window opens with.
TEST_F(DadosEmpresaTest, FieldsStartAtTheTopOfTheWindow)
{
    TFormPtr<TfrmDadosEmpresa> form(CreateForm<TfrmDadosEmpresa>(nullptr));
    form->Show();
    QWidget *first = form->edtRazaoSocial;
    int top = first->mapTo(form.get(), QPoint(0, 0)).y();
    for (const QLabel *label : form->pnArea->findChildren<QLabel *>())
        if (label->isVisible())
            top = qMin(top, label->mapTo(form.get(), QPoint(0, 0)).y());
    EXPECT_LE(top, 16) << "first row at " << top;
    form->Close();
}

// The office's name at its column's full length, in upper case, is longer than its edit: the
// window opens showing its start, and shows it again once the user leaves the edit.
TEST_F(DadosEmpresaTest, ALongNameShowsItsStart)
{
    const int length = Scalar("select f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f on "
                              "f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = 'DADOS_EMPRESA' and "
                              "r.RDB$FIELD_NAME = 'RAZAO_SOCIAL'")
                           .toInt();
    ASSERT_GE(length, 40);
    const QString name = FullLengthText(QStringLiteral("ESCRITÓRIO CONTÁBIL SÃO JOÃO DA BOA VISTA ASSESSORIA EMPRESARIAL "), length);
    Exec({"delete from DADOS_EMPRESA",
          QStringLiteral("insert into DADOS_EMPRESA (ID, RAZAO_SOCIAL) values (1, '%1')").arg(name)});
    TFormPtr<TfrmDadosEmpresa> form(CreateForm<TfrmDadosEmpresa>(nullptr));
    form->Show();
    QApplication::setActiveWindow(form.get());
    QLineEdit *edit = form->edtRazaoSocial;
    ASSERT_EQ(edit->text(), name);
    ASSERT_GT(edit->fontMetrics().horizontalAdvance(name), edit->width()) << "the name is longer than its edit";
    // Opened on this field, its whole text selected for typing over: its start shows.
    EXPECT_EQ(edit->cursorPosition(), 0);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->hasFocus());
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->cursorPosition(), 0);
    form->Close();
}

} // namespace
} // namespace tarvix::test
