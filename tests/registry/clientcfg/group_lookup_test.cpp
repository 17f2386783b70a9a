// The client configuration's three group codes with DIR_SISTEMA 1: each a look-up with its
// "..." button and the group's description beside it, opened by Ctrl+Enter, F2, a double click
// and the button while the client is changed ("Alterar"); the description of the column's 255
// characters shows its start with "…" and whole in its tooltip.

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/labels/elided_label.h"
#include "forms/locate/locate_form.h"
#include "framework/data/cm_dataset.h"
#include "forms/search/find_form.h"
#include "registry/clientcfg/frm_cad_configuracao_cliente.h"
#include "registry/support/registry_modules_fixture.h"
#include "support/grid_titles.h"
#include "support/message_script.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix::test {
namespace {

// Drives the client configuration window through four ways of opening each of its three group
// look-ups and checks what each pick leaves behind. The fixture seeds one client and the groups
// before the window exists, because DIR_SISTEMA must be stored when the form is created. The test
// then puts the form into editing once and walks a table of groups, and inside it the list of
// ways. Each round scripts the locate window first, sends the key or click, and compares the
// stored code, the description label and the window's titles. Everything is cancelled at the end.
QString Wide(const QString &pattern, int length)
{
    return pattern.repeated(length / pattern.size() + 1).left(length);
}

class ClientCfgGroupLookUp : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        TClsFindForm::RegisterWithDataForms();
        // The pattern has 46 characters: 255 / 46 + 1 = 6 repeats give 276, cut to 255. This must
        // be set before the inserts below, which put it into the first CAE group.
        caeName_ = Wide(QStringLiteral("COMÉRCIO VAREJISTA DE MÁQUINAS E EQUIPAMENTOS "), 255);
        Exec(QStringList{
            "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, IMPORTAR_DADOS) values (12, '00000012', "
            "'A PADARIA', 2, '12345678000276', '1')",
            QStringLiteral("insert into GRUPO_CAE (ID, CODIGO_GRUPO_CAE, DESCRICAO) values (1, 2147483647, '%1')")
                .arg(caeName_),
            "insert into GRUPO_CAE (ID, CODIGO_GRUPO_CAE, DESCRICAO) values (2, 7, 'GRUPO SETE')",
            "insert into GRUPO_ISS (ID, CODIGO_GRUPO_ISS, DESCRICAO) values (1, 2147483646, 'ISS CAMPINAS')",
        });
        // Has to be stored before a test creates the form, which shows the group controls for this
        // value.
        Store("DIR_SISTEMA", "1");
    }

    QString caeName_;
};

TEST_F(ClientCfgGroupLookUp, EachGroupCodeIsALookUpWithItsDescription)
{
    // Declared before the form, so the script outlives the window it serves.
    ScriptedModals modals;
    TFormPtr<TfrmCadConfiguracaoCliente> form(CreateForm<TfrmCadConfiguracaoCliente>(nullptr));
    form->Show();
    form->WaitForLoader();
    ASSERT_TRUE(form->MasterDataSet()->Locate("ID", 12));
    QApplication::setActiveWindow(form.get());
    // One row per look-up. ICMS ST has no table of its own: it searches GRUPO_CAE by
    // CODIGO_GRUPO_CAE but writes CODIGO_GRUPO_ICMS_ST, so the field written and the key searched
    // are separate columns here. The keys 2147483647 and 2147483646 sit at the top of the 32-bit
    // range.
    const struct {
        const char *name;
        TCmTavinEdit *edit;
        const char *field, *button, *panel, *caption, *keyField;
        qlonglong key;
        QString description;
    } groups[] = {
        {"CAE", form->edtGrupoCAE, "CODIGO_GRUPO_CAE", "btnGrupoCAE", "pnlGrupoCAE", "Pesquisa Grupo CAE", "CODIGO_GRUPO_CAE", 2147483647,
         caeName_},
        {"ICMS ST", form->edtGrupoICMSST, "CODIGO_GRUPO_ICMS_ST", "btnGrupoICMSST", "pnlGrupoICMSST", "Pesquisa Grupo CAE", "CODIGO_GRUPO_CAE",
         7, QStringLiteral("GRUPO SETE")},
        {"ISS", form->edtGrupoISS, "CODIGO_GRUPO_ISS", "btnGrupoISS", "pnlGrupoISS", "Pesquisa Grupo ISS", "CODIGO_GRUPO_ISS", 2147483646,
         QStringLiteral("ISS CAMPINAS")},
    };
    enum class Way { CtrlEnter, F2, DoubleClick, Button };
    const Way ways[] = {Way::CtrlEnter, Way::F2, Way::DoubleClick, Way::Button};
    // Clicked once for all twelve openings, so every pick lands in the same unsaved edit.
    form->bbtModify->click();
    for (const auto &g : groups) {
        SCOPED_TRACE(g.name);
        ASSERT_NE(g.edit, nullptr);
        auto *button = form->findChild<QToolButton *>(QLatin1String(g.button));
        auto *panel = form->findChild<TElidedLabel *>(QLatin1String(g.panel));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("..."));
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(panel->isVisible());
        // Geometries are relative to the parent widget; the strict comparisons require edit,
        // button and description in this order without overlap.
        EXPECT_LT(g.edit->geometry().right(), button->geometry().left());
        EXPECT_LT(button->geometry().right(), panel->geometry().left());
        // The look-up names its columns for itself; the groups' registers keep their own labels.
        TDataSet *groupsSet = g.edit->LookUpDataSet();
        ASSERT_NE(groupsSet, nullptr);
        // Reads the labels afresh at each call, so the same lambda serves before the first opening
        // and after the last.
        const auto labels = [&] {
            QStringList all;
            for (TField *f : groupsSet->Fields())
                all << f->DisplayLabel();
            return all;
        };
        const QStringList registerLabels = labels();
        for (Way way : ways) {
            SCOPED_TRACE(int(way));
            // Declared inside the loop, so each way has to fill the caption and the titles again.
            QString caption;
            QStringList columns;
            // Scripted before the event that opens the window, because the checks on what it
            // collects follow directly after that event.
            modals.Expect<TClsLocateForm>([&](TClsLocateForm *find) {
                caption = find->Caption();
                columns = GridTitles(find->grdBrowse);
                // A description of 255 characters shows its start with "…", whole in its tooltip.
                if (way == Way::CtrlEnter) {
                    QApplication::processEvents();
                    EXPECT_EQ(CutCellTexts(find->grdBrowse, QStringLiteral("grdBrowse")).join(QLatin1Char('\n')).toStdString(),
                              "");
                }
                // A failed assertion leaves only this lambda, so OK is not clicked and nothing is
                // picked.
                ASSERT_TRUE(find->grdBrowse->DataSet()->Locate(QLatin1String(g.keyField), g.key));
                QTest::mouseClick(find->btOk, Qt::LeftButton);
            });
            g.edit->setFocus();
            switch (way) {
            case Way::CtrlEnter:
                QTest::keyClick(g.edit, Qt::Key_Return, Qt::ControlModifier);
                break;
            case Way::F2:
                QTest::keyClick(g.edit, Qt::Key_F2);
                break;
            case Way::DoubleClick:
                QTest::mouseDClick(g.edit, Qt::LeftButton);
                break;
            case Way::Button:
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
            modals.VerifyAllShown();
            EXPECT_EQ(caption, QString::fromUtf8(g.caption));
            EXPECT_EQ(columns, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}));
            EXPECT_EQ(form->CLIENTE_COMPLEMENTO->FieldByName(QLatin1String(g.field))->AsLargeInt(), g.key);
            (void)panel->grab();
            // The label was rendered by the grab just before, so its shown text and tooltip are
            // read after a paint.
            EXPECT_EQ(panel->text(), g.description);
            // Only the 255-character description passes this limit; the others have 10 and 12
            // characters and need no cut.
            if (g.description.size() > 60) {
                EXPECT_TRUE(panel->ShownText().endsWith(QStringLiteral("…")));
                EXPECT_EQ(panel->toolTip(), g.description);
            }
            // The panel's position is mapped to form coordinates first, since its own geometry is
            // relative to its parent.
            EXPECT_TRUE(QRect(QPoint(), form->size())
                            .contains(QRect(panel->mapTo(form.get(), QPoint()), panel->size())))
                << "the description inside the window";
        }
        EXPECT_EQ(labels(), registerLabels);
    }
    ScriptedMessages boxes;
    // The picks are still unsaved, so cancelling asks first; Yes drops them and lets the form
    // close.
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
    form->bbtCancel->click();
    boxes.VerifyAllShown();
    form->Close();
}

} // namespace
} // namespace tarvix::test
