// The office's company data: the first use appends row 1, parameters of module "1" are kept and
// logged, and a CNPJ lookup fills the row without asking for a partner.
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/data/cm_dataset.h"
#include "platform/data/fields.h"
#include "registry/clients/cnpj_lookup.h"
#include "controls/edits/tavin_custom.h"
#include "registry/office/frm_dados_empresa.h"
#include "support/full_length_office.h"
#include "support/local_http_server.h"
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
        "logradouro": "RUA DO COMERCIO", "numero": "5", "bairro": "CENTRO", "municipio": "SANTOS", "uf": "SP",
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
    // An insertion lists only fields with both texts, so only the parameter piece remains.
    EXPECT_EQ(LogTexts("frmDadosEmpresa"),
              QStringList{QStringLiteral("|DADOS_EMAIL: antigo@escritorio.com>>novo@escritorio.com")});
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
