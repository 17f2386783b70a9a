// Tax windows saving from two workstations at once (two windows, each with its own transaction,
// or a window and another attachment): a change of another field or row is kept, a change of
// the same one refuses the later save with the offer to reload, which keeps the user's other
// changes. Also what the windows show after a cancel and with the office's longest texts.
#include <QApplication>
#include <functional>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/edits/tavin_float.h"
#include "controls/simple/cm_list_view.h"
#include "forms/core/form.h"
#include "forms/locate/lookup_picker.h"
#include "framework/data/cm_sql_globals.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_statement.h"
#include "framework/data/transaction_params.h"
#include "framework/data/orv_ib_transaction.h"
#include "registry/core/upload_queue.h"
#include "support/tick_box.h"
#include "support/full_length_office.h"
#include "support/recording_queue.h"
#include "support/typing.h"
#include "taxes/authgroups/frm_cad_grupo_autorizacao.h"
#include "taxes/clienttaxes/frm_cad_imposto_cliente.h"
#include "taxes/groups/frm_grupos_vencimento.h"
#include "taxes/manual/frm_lancar_impostos.h"
#include "tests/taxes/support/due_date_window.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix {
namespace {

const QString kRefused = QStringLiteral("O registro foi alterado por outra estação de trabalho");

class TaxSavesTwoWorkstations : public test::RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        SetCurrentUploadQueue(&queue_);
        module_->CmSQLGlobals()->SetIsSupervisor(true);
    }
    void TearDown() override
    {
        SetCurrentUploadQueue(nullptr);
        RegistryModulesTest::TearDown();
    }
    template <class T>
    TFormPtr<T> open()
    {
        TFormPtr<T> form(CreateForm<T>(nullptr));
        form->Show();
        form->WaitForLoader();
        return form;
    }
    test::RecordingQueue queue_;

public:
    // The whole text of an edit replaced by what the keyboard types (nothing: cleared).
    static void retype(QWidget *edit, const QString &text)
    {
        QApplication::setActiveWindow(edit->window());
        // A click selects an edit's whole text; a note is selected by Ctrl+A (in the register
        // windows Ctrl+A is Cancelar).
        QTest::mouseClick(edit, Qt::LeftButton);
        if (qobject_cast<QPlainTextEdit *>(edit))
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        test::TypeText(edit, text);
    }
    // Ticks or unticks a line with a click on its box.
    static void clickTick(TCmListView *list, QTreeWidgetItem *line)
    {
        ASSERT_NE(line, nullptr);
        test::ClickTickBox(list, line);
    }
};

// ---------------------------------------------------------------- Impostos Manuais

class ManualTaxesTwoWorkstations : public TaxSavesTwoWorkstations {
protected:
    void SetUp() override
    {
        TaxSavesTwoWorkstations::SetUp();
        Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (501, 'ALFA', 'ALFA LTDA', '1')"),
              QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (501, 4)"),
              QStringLiteral("insert into IMPOSTO_DISPONIVEL (ID, CLIENTEID, IMPOSTOID, MESREFERENCIA, ANOREFERENCIA, VALOR, "
                             "VENCIMENTO, PERIODO_APURACAO, AUTORIZADO, ORIGEM) values (9201, 501, 4, 3, 2024, 13.75, "
                             "'2024-04-19', '2024-03-31', '1', 'D')")});
        const QString module = QString::number(module_->CmSQLGlobals()->ModuloID());
        module_->SetParamFor(QStringLiteral("DATA_REFERENCIA"), QStringLiteral("15/03/2024"), QStringLiteral("ADMIN"), module);
        module_->SetParamFor(QStringLiteral("APELIDO"), QStringLiteral("501"), QStringLiteral("ADMIN"), module);
    }
    TFormPtr<TfrmLancarImpostos> openManual()
    {
        TFormPtr<TfrmLancarImpostos> form(CreateForm<TfrmLancarImpostos>(nullptr));
        form->Show();
        return form;
    }
    static void click(QWidget *button)
    {
        QApplication::setActiveWindow(button->window());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // "valor|obs" as stored.
    QString stored()
    {
        const QVariantList row = Rows(QStringLiteral("select VALOR, OBS from IMPOSTO_DISPONIVEL where ID = 9201")).value(0);
        return row.value(0).toString() + QLatin1Char('|') + row.value(1).toString();
    }
};

TEST_F(ManualTaxesTwoWorkstations, AnotherFieldIsKeptAndTheSameFieldIsRefusedWithTheReloadOffer)
{
    test::ScriptedMessages boxes;
    auto first = openManual();
    auto second = openManual();
    ASSERT_EQ(first->Grid->topLevelItemCount(), 1);
    ASSERT_EQ(second->Grid->topLevelItemCount(), 1);

    // Both change the same tax: the first its amount, the second, open before, its note.
    click(first->bbtModify);
    click(second->bbtModify);
    ASSERT_TRUE(first->Editando());
    ASSERT_TRUE(second->Editando());
    retype(first->edtValor, QStringLiteral("20"));
    click(first->btnOK);
    ASSERT_FALSE(first->Editando());
    EXPECT_EQ(stored(), QStringLiteral("20|"));
    retype(second->memObs, QStringLiteral("Guia conferida, não pagar em duplicidade"));
    click(second->btnOK);
    ASSERT_FALSE(second->Editando());
    EXPECT_EQ(stored(), QStringLiteral("20|Guia conferida, não pagar em duplicidade"));
    EXPECT_EQ(second->edtValor->text(), QStringLiteral("20,00")) << "the window shows what is stored";
    EXPECT_TRUE(Rows(QStringLiteral("select LOG from USUARIO_LOG where TABLEID = 9201 order by ID desc"))
                    .value(0).value(0).toString().endsWith(QStringLiteral("valor 20,00")))
        << "the log names the amount stored, not the one the window read";

    // Both change the amount: the later save is refused and offers the reload, which brings
    // the other's amount and keeps this one's note.
    click(first->bbtModify);
    click(second->bbtModify);
    retype(first->edtValor, QStringLiteral("30"));
    click(first->btnOK);
    ASSERT_FALSE(first->Editando());
    retype(second->edtValor, QStringLiteral("40"));
    retype(second->memObs, QStringLiteral("Segunda estação"));
    boxes.Expect(kRefused, BoxResult::Yes);
    click(second->btnOK);
    boxes.VerifyAllShown();
    EXPECT_TRUE(second->Editando()) << "still editing after the refusal";
    EXPECT_EQ(stored(), QStringLiteral("30|Guia conferida, não pagar em duplicidade"));
    EXPECT_EQ(second->edtValor->text(), QStringLiteral("30,00"));
    EXPECT_EQ(second->memObs->toPlainText(), QStringLiteral("Segunda estação"));
    click(second->btnOK);
    ASSERT_FALSE(second->Editando());
    EXPECT_EQ(stored(), QStringLiteral("30|Segunda estação"));

    // "Não" keeps the screen; the next Gravar meets the same refusal until a reload.
    click(first->bbtModify);
    click(second->bbtModify);
    retype(first->edtValor, QStringLiteral("50"));
    click(first->btnOK);
    retype(second->edtValor, QStringLiteral("60"));
    boxes.Expect(kRefused, BoxResult::No);
    boxes.Expect(kRefused, BoxResult::No);
    click(second->btnOK);
    click(second->btnOK);
    boxes.VerifyAllShown();
    EXPECT_EQ(second->edtValor->text(), QStringLiteral("60,00"));
    EXPECT_EQ(stored(), QStringLiteral("50|Segunda estação"));
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
    click(second->btnCancel);
    boxes.VerifyAllShown();
    EXPECT_EQ(second->edtValor->text(), QStringLiteral("50,00"));
    first->Close();
    second->Close();
}

// A tax typed and cancelled in a month without typed taxes leaves nothing on screen.
TEST_F(ManualTaxesTwoWorkstations, CancelShowsWhatIsStored)
{
    Exec(QStringLiteral("delete from IMPOSTO_DISPONIVEL"));
    test::ScriptedMessages boxes;
    auto form = openManual();
    ASSERT_EQ(form->Grid->topLevelItemCount(), 0);
    click(form->bbtNew);
    ASSERT_TRUE(form->Editando());
    QTest::keyClicks(form->edtImposto->Edit, QStringLiteral("4"));
    QTest::keyClick(form->edtImposto->Edit, Qt::Key_Tab);
    retype(form->edtValor, QStringLiteral("1.234,56"));
    ASSERT_EQ(form->edtValor->text(), QStringLiteral("1.234,56"));
    // Cancelar asks first: "Não" keeps the tax being typed, "Sim" drops it.
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::No);
    click(form->btnCancel);
    EXPECT_TRUE(form->Editando());
    EXPECT_EQ(form->edtValor->text(), QStringLiteral("1.234,56"));
    boxes.Expect(QStringLiteral("Deseja realmente cancelar as alterações?"), BoxResult::Yes);
    click(form->btnCancel);
    boxes.VerifyAllShown();
    EXPECT_FALSE(form->Editando());
    EXPECT_EQ(form->edtValor->text(), QString());
    EXPECT_EQ(form->edtImposto->Edit->text(), QString());
    EXPECT_EQ(form->edtVencimento->Date(), QDate());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO_DISPONIVEL")).toInt(), 0);
    form->Close();
}

// ---------------------------------------------------------------- Vencimento CAE / ISS

// Two workstations on the same month of the office's groups (the month already holds each
// group's date): each save keeps the other's dates of other groups, and a group the other
// changed since the window read it refuses the save with the offer to reload, after which the
// window shows what is stored and keeps this user's other dates for the next Gravar.
TEST_F(TaxSavesTwoWorkstations, DueDatesOfTheMonthKeepTheOtherGroupsAndRefuseTheSameGroup)
{
    const test::FullLengthOffice office = test::SeedFullLengthOffice(dbPath_);
    const QDate month(office.today.year(), office.today.month(), 1);
    const QDate seeded(month.year(), month.month(), 20);
    const QDate empty = month.addMonths(2);  // no group has a date there
    for (const test::DueDateKind &kind : test::kDueDateKinds) {
        SCOPED_TRACE(kind.name);
        const auto stored = [&](const QDate &m) {
            QMap<int, QDate> rows;
            for (const QVariantList &row :
                 Rows(QStringLiteral("select CODIGO_GRUPO_%1, VENCIMENTO from VENCIMENTO_%1 where MESREFERENCIA = %2 "
                                     "and ANOREFERENCIA = %3")
                          .arg(QLatin1String(kind.name))
                          .arg(m.month())
                          .arg(m.year())))
                rows.insert(row.value(0).toInt(), row.value(1).toDate());
            return test::DueDates(rows);
        };
        const auto d = [&](int day) { return month.addMonths(1).addDays(day - 1); };
        test::ScriptedMessages boxes;
        test::DueDateWindow first(kind), second(kind);
        first.TypeMonth(month);
        second.TypeMonth(month);
        ASSERT_EQ(first->Linhas().size(), 3);
        ASSERT_EQ(second.Shown(), test::DueDates({{1, seeded}, {2, seeded}, {3, seeded}}));

        // Different groups: both dates stay, and the later window shows the other's.
        first.Type(1, d(10));
        first.Gravar();
        second.Type(2, d(11), test::DueDateWindow::ByTab);
        second.Gravar();
        EXPECT_EQ(stored(month), test::DueDates({{1, d(10)}, {2, d(11)}, {3, seeded}}));
        EXPECT_EQ(second.Shown(), stored(month)) << "the window shows what is stored";
        EXPECT_FALSE(second->bbtOk->isEnabled());

        // The same group: refused, nothing written. "Sim" shows the other's date and keeps this
        // user's cleared date of group 1, which the next Gravar saves.
        first.Type(3, d(12));
        first.Gravar();
        second.Type(3, d(13));
        second.Type(1, QDate());
        boxes.Expect(kRefused, BoxResult::Yes);
        second.Gravar();
        boxes.VerifyAllShown();
        EXPECT_EQ(stored(month), test::DueDates({{1, d(10)}, {2, d(11)}, {3, d(12)}}));
        EXPECT_EQ(second.Shown(), test::DueDates({{2, d(11)}, {3, d(12)}}));
        ASSERT_TRUE(second->bbtOk->isEnabled());
        second.Gravar();
        EXPECT_EQ(stored(month), test::DueDates({{2, d(11)}, {3, d(12)}}));
        EXPECT_FALSE(second->bbtOk->isEnabled());

        // A group's date cleared on one and changed on the other, and a date given to the same
        // group on both in a month without dates: the later save is refused each time.
        first.Type(2, QDate());
        first.Gravar();
        second.Type(2, d(14));
        boxes.Expect(kRefused, BoxResult::Yes);
        second.Gravar();
        boxes.VerifyAllShown();
        EXPECT_EQ(stored(month), test::DueDates({{3, d(12)}}));
        EXPECT_EQ(second.Shown(), stored(month));
        EXPECT_FALSE(second->bbtOk->isEnabled()) << "nothing of this user's is left to save";

        first.TypeMonth(empty);
        second.TypeMonth(empty);
        first.Type(1, d(15));
        first.Gravar();
        second.Type(1, d(16), test::DueDateWindow::ByTab);
        boxes.Expect(kRefused, BoxResult::Yes);
        second.Gravar();
        boxes.VerifyAllShown();
        EXPECT_EQ(stored(empty), test::DueDates({{1, d(15)}}));
        EXPECT_EQ(second.Shown(), stored(empty));
        EXPECT_EQ(stored(month), test::DueDates({{3, d(12)}})) << "another month is untouched";

        // The group register gives group 2 another code meanwhile: its date is refused, and the
        // reload lists the group under its new code.
        Exec(QStringLiteral("update GRUPO_%1 set CODIGO_GRUPO_%1 = 9 where CODIGO_GRUPO_%1 = 2").arg(QLatin1String(kind.name)));
        second.Type(2, d(17));
        boxes.Expect(kRefused, BoxResult::Yes);
        second.Gravar();
        boxes.VerifyAllShown();
        EXPECT_EQ(stored(empty), test::DueDates({{1, d(15)}}));
        QStringList groups;
        for (const auto &l : second->Linhas())
            groups << QString::number(l.Codigo);
        EXPECT_EQ(groups.join(QLatin1Char(' ')), QStringLiteral("1 3 9"));
        EXPECT_EQ(second.Shown(), stored(empty));
        EXPECT_FALSE(second->bbtOk->isEnabled()) << "the date went with the group's old code";
        first->Close();
        second->Close();
    }
}

// Both workstations give a group its first date of a month at the same moment: the other's save
// is not committed yet when this one writes. The month keeps one date per group: this save is
// refused with the reload offer, and once the other has committed, the next Gravar finds its date
// and is refused again, "Sim" showing it.
TEST_F(TaxSavesTwoWorkstations, AGroupsFirstDateOfTheMonthGivenOnBothAtOnceIsStoredOnce)
{
    const test::FullLengthOffice office = test::SeedFullLengthOffice(dbPath_);
    const QDate empty = QDate(office.today.year(), office.today.month(), 1).addMonths(2);
    const QDate mine = empty.addMonths(1).addDays(4), theirs = empty.addMonths(1).addDays(9);
    for (const test::DueDateKind &kind : test::kDueDateKinds) {
        SCOPED_TRACE(kind.name);
        const QString table = QStringLiteral("VENCIMENTO_%1").arg(QLatin1String(kind.name));
        const auto stored = [&] {
            return Rows(QStringLiteral("select VENCIMENTO from %1 where CODIGO_GRUPO_%2 = 1 and MESREFERENCIA = %3 and "
                                       "ANOREFERENCIA = %4")
                            .arg(table, QLatin1String(kind.name))
                            .arg(empty.month())
                            .arg(empty.year()));
        };
        test::ScriptedMessages boxes;
        test::DueDateWindow window(kind);
        window.TypeMonth(empty);
        window.Type(1, mine);

        TOrvIBTransaction other;
        other.SetDefaultDatabase(module_->dbMain());
        other.SetParams(ReadCommittedParams());
        other.StartTransaction();
        FbStatement insert(&other.Handle());
        insert.Prepare(QStringLiteral("insert into %1 (CODIGO_GRUPO_%2, MESREFERENCIA, ANOREFERENCIA, VENCIMENTO) "
                                      "values (1, :MES, :ANO, :DATA)")
                           .arg(table, QLatin1String(kind.name)));
        insert.SetInt64(QStringLiteral("MES"), empty.month());
        insert.SetInt64(QStringLiteral("ANO"), empty.year());
        insert.SetDate(QStringLiteral("DATA"), theirs);
        insert.Execute();

        boxes.Expect(kRefused, BoxResult::No);
        window.Gravar();
        boxes.VerifyAllShown();
        EXPECT_EQ(window.Shown(), test::DueDates({{1, mine}})) << "the typed date stays on screen";
        other.Commit();
        EXPECT_EQ(stored(), (QList<QVariantList>{{theirs}})) << "one date: the other's";

        boxes.Expect(kRefused, BoxResult::Yes);
        window.Gravar();
        boxes.VerifyAllShown();
        EXPECT_EQ(stored(), (QList<QVariantList>{{theirs}}));
        EXPECT_EQ(window.Shown(), test::DueDates({{1, theirs}}));
        window->Close();
    }
}

// The office's group descriptions at their declared length give way to the dates: at the size
// each window opens with on the 1280 x 800 screen, each date edit shows a whole date inside the
// window, and each description is cut short with its whole text in the tooltip.
TEST_F(TaxSavesTwoWorkstations, DueDatesStayUsableBesideTheLongestDescriptions)
{
    const test::FullLengthOffice office = test::SeedFullLengthOffice(dbPath_);
    const QDate month(office.today.year(), office.today.month(), 1);
    for (const test::DueDateKind &kind : test::kDueDateKinds) {
        SCOPED_TRACE(kind.name);
        const QString description = kind.DescriptionOf(office);
        ASSERT_EQ(description.size(), 255);
        test::DueDateWindow w(kind);
        w.TypeMonth(month);
        QApplication::processEvents();  // the new rows are laid out
        ASSERT_EQ(w->Linhas().size(), 3);
        EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry())) << w->frameGeometry().width();
        auto *scroll = w->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        for (const auto &l : w->Linhas()) {
            SCOPED_TRACE(l.Codigo);
            w.Type(l.Codigo, QDate(2027, 1, 20 + l.Codigo));
            const QRect inView(l.Data->mapTo(scroll->viewport(), QPoint(0, 0)), l.Data->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << "the date edit lies inside the window";
            EXPECT_LE(l.Data->fontMetrics().horizontalAdvance(l.Data->text()) + 8, l.Data->contentsRect().width());
            EXPECT_EQ(l.Rotulo->toolTip(), QStringLiteral("%1 - %2").arg(l.Codigo).arg(description));
            EXPECT_TRUE(l.Rotulo->text().endsWith(QStringLiteral("…"))) << l.Rotulo->text().toStdString();
            EXPECT_LE(l.Rotulo->fontMetrics().horizontalAdvance(l.Rotulo->text()), l.Rotulo->contentsRect().width());
        }
        test::ScriptedMessages boxes;
        boxes.Expect(QStringLiteral("Deseja realmente abandonar as alterações?"), BoxResult::Yes);
        w->Close();
    }
}

// The group registers save the fields the user changed: another workstation's change of another
// field stays, a change of the same field refuses the save with the offer to reload.
TEST_F(TaxSavesTwoWorkstations, GroupRegistersKeepAnotherFieldAndRefuseTheSameField)
{
    for (const char *kind : {"CAE", "ISS"}) {
        SCOPED_TRACE(kind);
        const QString table = QStringLiteral("GRUPO_") + QLatin1String(kind);
        Exec(QStringLiteral("insert into %1 (CODIGO_%1, DESCRICAO, DIA_VENCIMENTO) values (5, 'CAPITAL', 10)").arg(table));
        const auto stored = [&] {
            return Rows(QStringLiteral("select DESCRICAO, DIA_VENCIMENTO from %1 where CODIGO_%1 = 5").arg(table)).value(0);
        };
        test::ScriptedMessages boxes;
        TFormPtr<TfrmCadGrupoVencimento> form(
            QLatin1String(kind) == QLatin1String("CAE")
                ? static_cast<TfrmCadGrupoVencimento *>(CreateForm<TfrmCadGrupoCAE>(nullptr))
                : static_cast<TfrmCadGrupoVencimento *>(CreateForm<TfrmCadGrupoISS>(nullptr)));
        form->Show();
        form->WaitForLoader();
        ASSERT_TRUE(form->GetActiveDataSet()->Locate(QStringLiteral("CODIGO_") + table, 5));
        QApplication::setActiveWindow(form.get());

        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        ASSERT_EQ(form->State(), dsEdit);
        retype(form->edtDescricao, QStringLiteral("CAPITAL E REGIÃO"));
        Exec(QStringLiteral("update %1 set DIA_VENCIMENTO = 15 where CODIGO_%1 = 5").arg(table));
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        ASSERT_EQ(form->State(), dsBrowse);
        EXPECT_EQ(stored(), (QVariantList{QStringLiteral("CAPITAL E REGIÃO"), 15}));

        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        retype(form->edtDescricao, QStringLiteral("INTERIOR"));
        Exec(QStringLiteral("update %1 set DESCRICAO = 'LITORAL' where CODIGO_%1 = 5").arg(table));
        boxes.Expect(kRefused, BoxResult::Yes);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        boxes.VerifyAllShown();
        EXPECT_EQ(form->State(), dsEdit);
        EXPECT_EQ(stored(), (QVariantList{QStringLiteral("LITORAL"), 15}));
        EXPECT_EQ(form->edtDescricao->Text(), QStringLiteral("LITORAL"));
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_EQ(form->State(), dsBrowse);
        EXPECT_EQ(stored(), (QVariantList{QStringLiteral("LITORAL"), 15}));
        form->Close();
    }
}

// ---------------------------------------------------------------- Grupos de Autorização

TEST_F(TaxSavesTwoWorkstations, AuthorisationGroupWritesOnlyTheTicksTheUserChanged)
{
    Exec({QStringLiteral("insert into GRUPO_AUT (ID, CODIGO, NOME) values (1, 'G1', 'Fiscal')"),
          QStringLiteral("insert into GRUPO_AUT_IMP (GRUPO_AUTID, IMPOSTOID) values (1, 5)")});
    test::ScriptedMessages boxes;
    auto form = open<TfrmCadGrupoAutorizacao>();
    ASSERT_TRUE(form->GetActiveDataSet()->Locate(QStringLiteral("ID"), 1));
    TCmListView *list = form->ListImposto;
    const auto tick = [list](int tax) {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->Item(i)->text(0) == QString::number(tax)) {
                clickTick(list, list->Item(i));
                return;
            }
        ADD_FAILURE() << "tax " << tax;
    };
    const auto checked = [list](int tax) {
        for (int i = 0; i < list->ItemCount(); ++i)
            if (list->Item(i)->text(0) == QString::number(tax))
                return list->Checked(list->Item(i));
        return false;
    };
    const auto taxes = [this] {
        return Rows(QStringLiteral("select IMPOSTOID from GRUPO_AUT_IMP where GRUPO_AUTID = 1 order by 1"));
    };
    QApplication::setActiveWindow(form.get());

    // Another workstation adds tax 6 while this one adds tax 4: both stay.
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    ASSERT_EQ(form->State(), dsEdit);
    tick(4);
    Exec(QStringLiteral("insert into GRUPO_AUT_IMP (GRUPO_AUTID, IMPOSTOID) values (1, 6)"));
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    ASSERT_EQ(form->State(), dsBrowse);
    EXPECT_EQ(taxes(), (QList<QVariantList>{{4}, {5}, {6}}));
    EXPECT_TRUE(checked(6)) << "the window shows the other's tick";

    // The other removes tax 5 while this one unticks it and renames the group: refused, nothing
    // written; the reload keeps the new name and the other ticks, and the next save writes them.
    QTest::mouseClick(form->bbtModify, Qt::LeftButton);
    tick(5);
    tick(7);
    retype(form->edtNome, QStringLiteral("Fiscal e Contábil"));
    Exec(QStringLiteral("delete from GRUPO_AUT_IMP where GRUPO_AUTID = 1 and IMPOSTOID = 5"));
    boxes.Expect(kRefused, BoxResult::Yes);
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    boxes.VerifyAllShown();
    EXPECT_EQ(form->State(), dsEdit);
    EXPECT_EQ(taxes(), (QList<QVariantList>{{4}, {6}}));
    EXPECT_FALSE(checked(5));
    EXPECT_TRUE(checked(7));
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from GRUPO_AUT where ID = 1")).toString(), QStringLiteral("Fiscal"));
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(form->State(), dsBrowse);
    EXPECT_EQ(taxes(), (QList<QVariantList>{{4}, {6}, {7}}));
    EXPECT_EQ(Scalar(QStringLiteral("select NOME from GRUPO_AUT where ID = 1")).toString(),
              QStringLiteral("Fiscal e Contábil"));
    form->Close();
}

// ---------------------------------------------------------------- Impostos Clientes

// A client's taxes on two workstations: the other's ticks of other taxes are kept; a tax both
// changed (ticked, unticked or given another revenue code) refuses the save with the reload
// offer, which shows the other's change and keeps this user's other ticks for the next OK.
// A tax or user of an authorisation group ticked on two workstations, the other's link stored
// before this one's Gravar or being stored at the same moment: one link, no box; the untick that
// follows leaves none.
TEST_F(TaxSavesTwoWorkstations, AuthorisationGroupKeepsALinkTickedOnBothWorkstationsOnce)
{
    Exec(QStringLiteral("insert into GRUPO_AUT (ID, CODIGO, NOME) values (1, 'G1', 'Fiscal')"));
    auto form = open<TfrmCadGrupoAutorizacao>();
    ASSERT_TRUE(form->GetActiveDataSet()->Locate(QStringLiteral("ID"), 1));
    struct Case {
        const char *name;
        TCmListView *list;
        const char *table, *column;
        int item;
        bool atOnce;
    };
    const Case cases[] = {
        {"tax, stored before", form->ListImposto, "GRUPO_AUT_IMP", "IMPOSTOID", 4, false},
        {"tax, at the same moment", form->ListImposto, "GRUPO_AUT_IMP", "IMPOSTOID", 6, true},
        {"user, stored before", form->ListUsuario, "GRUPO_AUT_USU", "USUARIOID", 1, false},
        {"user, at the same moment", form->ListUsuario, "GRUPO_AUT_USU", "USUARIOID", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem *line = nullptr;
        for (int i = 0; i < c.list->ItemCount(); ++i)
            if (c.list->Item(i)->text(0) == QString::number(c.item))
                line = c.list->Item(i);
        ASSERT_NE(line, nullptr);
        const QString links = QStringLiteral("select count(*) from %1 where GRUPO_AUTID = 1 and %2 = %3")
                                  .arg(QLatin1String(c.table), QLatin1String(c.column))
                                  .arg(c.item);
        test::ScriptedMessages none;
        QApplication::setActiveWindow(form.get());
        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        ASSERT_EQ(form->State(), dsEdit);
        clickTick(c.list, line);
        ASSERT_TRUE(c.list->Checked(line));

        const QString insert = QStringLiteral("insert into %1 (GRUPO_AUTID, %2) values (1, %3)")
                                   .arg(QLatin1String(c.table), QLatin1String(c.column))
                                   .arg(c.item);
        TOrvIBTransaction other;
        other.SetDefaultDatabase(module_->dbMain());
        other.SetParams(ReadCommittedParams());
        other.StartTransaction();
        FbStatement st(&other.Handle());
        st.Prepare(insert);
        st.Execute();
        if (!c.atOnce)
            other.Commit();
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_EQ(form->State(), dsBrowse);
        if (c.atOnce) {
            // The window read the group's links before the other's commit: shown unticked, the
            // user ticks it once more, and it is kept once.
            other.Commit();
            EXPECT_EQ(Scalar(links).toInt(), 1);
            QTest::mouseClick(form->bbtModify, Qt::LeftButton);
            if (!c.list->Checked(line))
                clickTick(c.list, line);
            QTest::mouseClick(form->bbtOk, Qt::LeftButton);
            EXPECT_EQ(form->State(), dsBrowse);
        }
        EXPECT_EQ(Scalar(links).toInt(), 1);
        EXPECT_TRUE(c.list->Checked(line));

        QTest::mouseClick(form->bbtModify, Qt::LeftButton);
        clickTick(c.list, line);
        QTest::mouseClick(form->bbtOk, Qt::LeftButton);
        EXPECT_EQ(form->State(), dsBrowse);
        EXPECT_EQ(Scalar(links).toInt(), 0) << "the untick leaves no link";
    }
    form->Close();
}

TEST_F(TaxSavesTwoWorkstations, ClientTaxesKeepTheOtherWorkstationsTicksAndRefuseTheSameTax)
{
    Exec({QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, IMPORTAR_DADOS) values (701, 'ALFA', "
                         "'COMÉRCIO DE PEÇAS SÃO JOÃO LTDA', '1')"),
          QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (701, 4)")});
    module_->SetParamFor(QStringLiteral("APELIDO"), QStringLiteral("701"), module_->CmSQLGlobals()->Usuario(),
                         QStringLiteral("8"));
    test::ScriptedMessages boxes;
    auto form = open<TfrmCadImpostoCliente>();
    QApplication::setActiveWindow(form.get());
    TCmListView *list = form->ListImposto;
    ASSERT_TRUE(list->Checked(form->Linha(4)));
    const auto stored = [this] {
        QStringList taxes;
        for (const QVariantList &row : Rows(QStringLiteral("select IMPOSTOID, COD_REC_NOVO from CLIENTE_IMPOSTO where "
                                                           "CLIENTEID = 701 order by IMPOSTOID")))
            taxes << row[0].toString() + (row[1].toString().isEmpty() ? QString() : QLatin1Char(':') + row[1].toString());
        return taxes;
    };
    // The client's own code of a line, typed into its dialog over the code it opens with (the
    // dialog opens in that field).
    const auto recode = [&](int tax, const QString &code) {
        list->setCurrentItem(form->Linha(tax));
        const TModalShownHook previous = SetModalShownHook([&](TForm *w) {
            auto *dialog = dynamic_cast<TfrmCadImpostoClienteDarf *>(w);
            ASSERT_NE(dialog, nullptr);
            QTest::keyClick(dialog->edtCodReceitaNovo, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(dialog->edtCodReceitaNovo, Qt::Key_Backspace);
            test::TypeText(dialog->edtCodReceitaNovo, code);
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        });
        form->AlterarCdReceita1->trigger();
        SetModalShownHook(previous);
    };

    // The other ticks 6 while this one ticks 13: both kept, and the window shows both.
    clickTick(list, form->Linha(13));
    Exec(QStringLiteral("insert into CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID) values (701, 6)"));
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"4", "6", "13"}));
    EXPECT_TRUE(list->Checked(form->Linha(6)));
    EXPECT_FALSE(form->bbtOk->isEnabled());

    // The other gives tax 4 the client's own code while this one unticks it and ticks 7:
    // refused, nothing written; the reload shows 4 ticked with the other's code and keeps 7.
    clickTick(list, form->Linha(4));
    clickTick(list, form->Linha(7));
    Exec(QStringLiteral("update CLIENTE_IMPOSTO set COD_REC_NOVO = '8301' where CLIENTEID = 701 and IMPOSTOID = 4"));
    boxes.Expect(kRefused, BoxResult::Yes);
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    boxes.VerifyAllShown();
    EXPECT_EQ(stored(), (QStringList{"4:8301", "6", "13"}));
    EXPECT_TRUE(list->Checked(form->Linha(4)));
    EXPECT_EQ(form->Linha(4)->text(3), QStringLiteral("8301"));
    EXPECT_TRUE(list->Checked(form->Linha(7)));
    ASSERT_TRUE(form->bbtOk->isEnabled());
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"4:8301", "6", "7", "13"}));
    // The log names this user's tick alone, not the other's code nor the ticks read before.
    EXPECT_EQ(LogTexts(QStringLiteral("frmCadImpostoCliente")).value(1),
              QStringLiteral("Configuração do Cliente: ALFA|") + form->Linha(7)->text(2));

    // A code changed here while the other unticks 13: both kept. The same code changed on both:
    // refused, and the reload shows the other's code.
    recode(4, QStringLiteral("8302"));
    Exec(QStringLiteral("delete from CLIENTE_IMPOSTO where CLIENTEID = 701 and IMPOSTOID = 13"));
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"4:8302", "6", "7"}));
    recode(4, QStringLiteral("8303"));
    Exec(QStringLiteral("update CLIENTE_IMPOSTO set COD_REC_NOVO = null where CLIENTEID = 701 and IMPOSTOID = 4"));
    boxes.Expect(kRefused, BoxResult::Yes);
    QTest::mouseClick(form->bbtOk, Qt::LeftButton);
    boxes.VerifyAllShown();
    EXPECT_EQ(stored(), (QStringList{"4", "6", "7"}));
    EXPECT_EQ(form->Linha(4)->text(3), QStringLiteral("8109"));
    const QStringList logs = LogTexts(QStringLiteral("frmCadImpostoCliente"));
    ASSERT_EQ(logs.size(), 3);
    EXPECT_EQ(logs[0], QStringLiteral("Configuração do Cliente: ALFA|") + form->Linha(13)->text(2));
    EXPECT_EQ(logs[2], QStringLiteral("Configuração do Cliente: ALFA|") + form->Linha(4)->text(2) +
                           QStringLiteral(": 8301>>8302"));
    form->Close();
}

} // namespace
} // namespace tarvix
