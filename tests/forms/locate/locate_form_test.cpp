// The locate window over a data set: listed columns with their input cells, the search with
// its messages, the input row's keys, the title-click guard, and Execute's refusal.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_dbgrid.h"
#include "forms/locate/locate_form.h"
#include "forms/search/input_row.h"
#include "tests/forms/search/input_row_typing.h"
#include "framework/util/orvexception.h"
#include "platform/data/memorydata.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix {
namespace {

// Each test gets a three-row memory table and a form bound to it. The form searches by moving that
// table's own cursor, so the tests read a search's outcome as the current ID. The form is declared
// after the table and so is destroyed first, while the table it points to still exists.
class LocateForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.FieldDefs().Add("ID", ftInteger);
        t.FieldDefs().Add("CODIGO", ftString, 10);
        t.FieldDefs().Add("NOME", ftString, 30);
        t.Open();
        t.FieldByName("NOME")->SetDisplayLabel("Nome");
        for (auto [id, c, n] : {std::tuple{1, "A1", "Banana"}, {2, "B2", "Maçã"}, {3, "C3", "Abacaxi"}}) {
            t.Append();
            t.FieldByName("ID")->SetAsInteger(id);
            t.FieldByName("CODIGO")->SetAsString(c);
            t.FieldByName("NOME")->SetAsString(QString::fromUtf8(n));
            t.Post();
        }
        // The IDs the tests expect count from row 1, so the cursor has to go back there after the
        // appends.
        t.First();
        form.reset(CreateForm<TClsLocateForm>(nullptr));
        form->SetSearchDataSet(&t);
    }
    int Id() const { return t.FieldByName("ID")->AsInteger(); }
    // Cells are counted along the input fields, not the table: with "CODIGO;NOME" cell 0 is CODIGO
    // and cell 1 is NOME.
    QLineEdit *Cell(int i) const { return form->grdInput->Cell(i); }

    TOrvMemoryData t;
    TFormPtr<TClsLocateForm> form;
};

TEST_F(LocateForm, TheFieldListChoosesColumnsAndInputCells)
{
    // Made by the factory: named after its class as a form definition would be.
    EXPECT_EQ(form->Name(), "ClsLocateForm");
    struct Case {
        const char *fields;
        QStringList inputs;
    };
    // A plain list keeps the named fields, a leading @ keeps all but the named one, and an empty
    // list keeps every field. Names match in any case: "nome" yields the field NOME.
    for (const Case &c : {Case{"CODIGO;NOME", {"CODIGO", "NOME"}}, Case{"@ID", {"CODIGO", "NOME"}},
                          Case{"nome", {"NOME"}}, Case{"", {"ID", "CODIGO", "NOME"}}}) {
        SCOPED_TRACE(c.fields);
        TFormPtr<TClsLocateForm> f(CreateForm<TClsLocateForm>(nullptr));
        f->SetSearchDataSet(&t);
        f->SetFieldsText(c.fields);
        test::ScriptedModals modals;
        // The script has to be registered before ShowModal blocks, and it must end by closing the
        // window so that ShowModal can return.
        modals.Expect<TClsLocateForm>([&](TClsLocateForm *w) {
            EXPECT_EQ(w->InputFields(), c.inputs);
            const int last = int(c.inputs.size()) - 1;
            EXPECT_EQ(w->grdInput->columnCount(), c.inputs.size());
            // Every case ends in NOME, the one field SetUp gives a display label, so the header is
            // compared with the list's own title and not with the field name.
            EXPECT_EQ(w->grdInput->horizontalHeaderItem(last)->text(),
                      w->grdBrowse->Columns().ColumnOfField(c.inputs.last())->TitleCaption());
            w->btCancel->click();
        });
        EXPECT_EQ(f->ShowModal(), mrCancel);
    }
}

TEST_F(LocateForm, NextAndPriorFindPartialTextAndSayWhenTheyWrap)
{
    form->SetFieldsText("CODIGO;NOME");
    test::ScriptedModals modals;
    modals.Expect<TClsLocateForm>([&](TClsLocateForm *w) {
        // Every cell shows a line of text below its title; the second one is clicked and typed in.
        for (int c = 0; c < w->grdInput->columnCount(); ++c)
            EXPECT_GE(test::VisibleInputCell(w->grdInput, c).height(), w->grdInput->fontMetrics().height()) << c;
        test::ClickInputCellAndType(w->grdInput, 1, "  a  ");
        QTest::mouseClick(w->btLocate, Qt::LeftButton);
        EXPECT_EQ(Cell(1)->text(), "a"); // trimmed and written back
        // Banana in row 1 also contains an "a", yet the search lands on row 2: it starts after the
        // current record.
        EXPECT_EQ(Id(), 2);
        EXPECT_FALSE(w->pnlMessage->isVisibleTo(w));
        w->btLocate->click();
        EXPECT_EQ(Id(), 3);
        w->btLocate->click();
        // Nothing follows row 3, so the search goes on from the top, finds row 1 and says that it
        // wrapped.
        EXPECT_EQ(Id(), 1);
        EXPECT_EQ(w->lblMsg->text(), "Atingido o fim dos registros, continuando do início");
        EXPECT_TRUE(w->imgFimRegistro->isVisibleTo(w));
        // This button searches backwards: no record precedes row 1, so it wraps to row 3 with the
        // opposite message.
        w->CmButton1->click();
        EXPECT_EQ(Id(), 3);
        EXPECT_EQ(w->lblMsg->text(), "Atingido o início dos registros, continuando do final");
        // Both typed columns must match.
        Cell(0)->setText("b2");
        // "b2" fits only row 2 and "abac" only row 3, both regardless of case. No row has both, so
        // the search fails and the cursor stays on row 3.
        Cell(1)->setText("abac");
        w->btLocate->click();
        EXPECT_EQ(Id(), 3);
        EXPECT_EQ(w->lblMsg->text(), "Texto não encontrado");
        EXPECT_TRUE(w->imgNaoEncontrado->isVisibleTo(w));
        w->btClear->click();
        EXPECT_EQ(Cell(0)->text(), "");
        EXPECT_FALSE(w->pnlMessage->isVisibleTo(w));
        w->btOk->click();
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
}

TEST_F(LocateForm, KeysOfTheInputRow)
{
    form->SetFieldsText("CODIGO;NOME");
    test::ScriptedModals modals;
    modals.Expect<TClsLocateForm>([&](TClsLocateForm *w) {
        Cell(1)->setFocus();
        // Up and Down move the list's record while the focus stays in the input cell.
        QTest::keyClick(Cell(1), Qt::Key_Down);
        EXPECT_EQ(Id(), 2);
        QTest::keyClick(Cell(1), Qt::Key_Up);
        EXPECT_EQ(Id(), 1);
        QTest::keyClicks(Cell(1), "xi");
        QTest::keyClick(Cell(1), Qt::Key_Return);
        // Only Abacaxi contains "xi", so Return goes from row 1 straight to row 3.
        EXPECT_EQ(Id(), 3);
        // A plain Return only searches and leaves the window open; Return with Ctrl accepts the
        // record and closes with mrOk.
        EXPECT_EQ(w->ModalResult(), mrNone);
        QTest::keyClick(Cell(1), Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(Id(), 3);
}

TEST_F(LocateForm, ADoubleClickRightAfterATitleClickChoosesNothing)
{
    test::ScriptedModals modals;
    modals.Expect<TClsLocateForm>([&](TClsLocateForm *w) {
        // While this timer runs, a title click counts as just made and the double-click handler
        // does nothing. Once it is stopped, the same call chooses the record and closes with mrOk.
        w->CmTimer->start();
        w->grdBrowseDblClick();
        EXPECT_EQ(w->ModalResult(), mrNone);
        w->CmTimer->stop();
        w->grdBrowseDblClick();
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
}

TEST(FindForm, ExecuteNeedsAnOfficeDataSet)
{
    TOrvMemoryData memory;
    try {
        TClsFindForm::Execute(&memory, {}, {}, &TClsLocateForm::staticMetaObject, nullptr);
        // Reached only if Execute accepts the plain memory table; the test would otherwise pass
        // without any exception.
        ADD_FAILURE() << "accepted";
    } catch (const EOrvException &e) {
        EXPECT_EQ(e.Message(), "LocateForm needs CmDataSet");
    }
}

TEST(FindForm, HighlightMaskCoversOverlappingOccurrences)
{
    const QList<bool> mask = MatchHighlightMask("BANANA", "ANA");
    // ANA occurs at 1 to 3 and again at 3 to 5, sharing the A at 3. A scan that resumed behind the
    // first match would leave 4 and 5 unmarked.
    EXPECT_EQ(mask, QList<bool>({false, true, true, true, true, true}));
    // An empty search text marks nothing, but the mask still has one entry per character.
    EXPECT_EQ(MatchHighlightMask("ABC", ""), QList<bool>({false, false, false}));
    EXPECT_EQ(MatchHighlightMask("ABC", "X"), QList<bool>({false, false, false}));
}

// The input row stands over the list's columns however the list scrolls: the mouse wheel (both
// ways), the scroll bar, and a cell of the row that takes the list to its column.
TEST(LocateFormColumns, TheInputRowFollowsTheListsColumnsAsTheListScrolls)
{
    TOrvMemoryData wide;
    const QStringList names = {"RAZAO", "FANTASIA", "ENDERECO", "BAIRRO", "CIDADE", "RESPONSAVEL", "EMAIL", "OBS"};
    for (const QString &name : names)
        wide.FieldDefs().Add(name, ftString, 60);
    wide.Open();
    for (int row = 0; row < 40; ++row) {
        wide.Append();
        for (const QString &name : names)
            wide.FieldByName(name)->SetAsString(
                QStringLiteral("%1 %2 AÇÃO ÉTICA MÜLLER IRMÃOS LTDA - SÃO JOÃO DA BOA VISTA").arg(name).arg(row).left(60));
        wide.Post();
    }
    wide.First();
    TFormPtr<TClsLocateForm> form(CreateForm<TClsLocateForm>(nullptr));
    form->SetSearchDataSet(&wide);
    test::ScriptedModals modals;
    modals.Expect<TClsLocateForm>([&](TClsLocateForm *w) {
        TCmDBGrid *grid = w->grdBrowse;
        TFindInputGrid *input = w->grdInput;
        // Lets pending layout work finish before any position is read.
        QCoreApplication::processEvents();
        QScrollBar *bar = grid->horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the list must be wider than its window";
        // Each shown cell starts where its column starts and is as wide.
        const auto expectOver = [&](const char *after) {
            SCOPED_TRACE(after);
            for (int c = 0; c < input->columnCount(); ++c) {
                // The row and the list may number their columns differently, so the list's section
                // is looked up by field name.
                const int section = grid->Columns().IndexOf(grid->Columns().ColumnOfField(input->Fields()[c]));
                // Each viewport has its own origin; only after mapping both to the window can the
                // left edges be compared.
                const int columnLeft = grid->viewport()->mapTo(w, QPoint(grid->columnViewportPosition(section), 0)).x();
                const int cellLeft = input->viewport()->mapTo(w, QPoint(input->columnViewportPosition(c), 0)).x();
                EXPECT_EQ(cellLeft, columnLeft) << input->Fields()[c].toStdString();
                // The last cell's width is left out of the comparison; only its left edge must
                // fit.
                if (c + 1 < input->columnCount()) {
                    EXPECT_EQ(input->columnWidth(c), grid->columnWidth(section)) << input->Fields()[c].toStdString();
                }
            }
        };
        expectOver("opening");
        const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
            const QPointF at = grid->viewport()->rect().center();
            QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
            // sendEvent handles the event before it returns, so the positions can be checked at
            // once and the event can live on the stack.
            QCoreApplication::sendEvent(grid->viewport(), &event);
        };
        for (int i = 0; i < 3; ++i)
            wheel(QPoint(-120, 0), Qt::NoModifier);
        ASSERT_GT(bar->value(), 0) << "the wheel scrolled the list sideways";
        expectOver("the wheel to the right");
        wheel(QPoint(0, -120), Qt::AltModifier);
        expectOver("Alt and the wheel");
        wheel(QPoint(120, 0), Qt::NoModifier);
        expectOver("the wheel back");
        bar->setValue(bar->maximum());
        expectOver("the scroll bar at its end");
        // The list stands at its right end here; clicking and typing in the last cell must keep
        // both grids aligned.
        test::ClickInputCellAndType(input, input->columnCount() - 1, "OBS 3");
        expectOver("the last cell clicked and typed in");
        bar->setValue(0);
        expectOver("the scroll bar at its start");
        w->btCancel->click();
    });
    form->ShowModal();
}

} // namespace
} // namespace tarvix
