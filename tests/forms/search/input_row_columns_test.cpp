// The input row of both find windows (the locate window and the SQL search window) stands over
// the list's columns: each cell starts where its column starts and is as wide, for every column,
// narrow ones titled wider than their values among them, as the list opens, after it is
// scrolled sideways by the wheel and by its scroll bar, and after a column is widened or narrowed
// by dragging its title's edge.
#include <functional>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "forms/locate/locate_form.h"
#include "forms/search/input_row.h"
#include "forms/search/sql_search_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "support/fb_temp_database.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix {
namespace {

// Where each input cell stands against its list column, in the window's coordinates; empty when
// every cell is over its column.
QStringList CellsOffTheirColumns(QWidget *window, TCmDBGrid *grid, TFindInputGrid *input)
{
    QStringList off;
    const QHeaderView *titles = grid->horizontalHeader();
    for (int c = 0; c < input->columnCount(); ++c) {
        const QString field = input->Fields().value(c);
        const int section = grid->Columns().IndexOf(grid->Columns().ColumnOfField(field));
        if (section < 0 || titles->isSectionHidden(section)) {
            off << field + QStringLiteral(": no list column");
            continue;
        }
        const int columnLeft = grid->viewport()->mapTo(window, QPoint(titles->sectionViewportPosition(section), 0)).x();
        const int cellLeft = input->viewport()->mapTo(window, QPoint(input->columnViewportPosition(c), 0)).x();
        const bool last = c + 1 == input->columnCount();
        if (cellLeft != columnLeft || (!last && input->columnWidth(c) != titles->sectionSize(section)))
            off << QStringLiteral("%1: cell at %2 width %3, column at %4 width %5")
                       .arg(field)
                       .arg(cellLeft)
                       .arg(input->columnWidth(c))
                       .arg(columnLeft)
                       .arg(titles->sectionSize(section));
    }
    return off;
}

void Wheel(TCmDBGrid *grid, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at = grid->viewport()->rect().center();
    QWheelEvent event(at, grid->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid->viewport(), &event);
}

// Drags the right edge of the section's title by `by` pixels, as the user resizes a column.
void DragColumnEdge(TCmDBGrid *grid, int section, int by)
{
    QHeaderView *titles = grid->horizontalHeader();
    const int edge = titles->sectionViewportPosition(section) + titles->sectionSize(section) - 1;
    const QPoint from(edge, titles->height() / 2);
    QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(by, 0)),
                     QPointF(titles->viewport()->mapToGlobal(from + QPoint(by, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(titles->viewport(), &move);
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, from + QPoint(by, 0));
}

class FindInputRowColumns : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A register's columns as an office fills them: long texts, and narrow ones whose title
        // is wider than their values (a person's kind of one letter, a state of two).
        db.Execute(QStringLiteral("create table CLIENTE (ID integer not null primary key, NOME varchar(60), TIPO char(1), UF char(2), "
                                  "FANTASIA varchar(60), CIDADE varchar(60), ENDERECO varchar(60), EMAIL varchar(60))"));
        QStringList rows;
        for (int id = 1; id <= 30; ++id)
            rows << QStringLiteral("insert into CLIENTE values (%1, 'MÁQUINAS MÜLLER & IRMÃOS %1 LTDA - SÃO JOÃO', '2', 'SÃ', "
                                   "'AÇÃO ÉTICA COMÉRCIO %1', 'SÃO JOÃO DA BOA VISTA', 'AVENIDA BRIGADEIRO FARIA "
                                   "LIMA %1', 'financeiro%1@maquinasmuller.com.br')")
                        .arg(id);
        db.Execute(rows);
        database.SetDatabaseName(db.Path());
        database.SetParams(db.Params());
        database.SetLoginPrompt(false);
        database.Open();
        tr.SetDefaultDatabase(&database);
        tr.SetParams({"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        caller.SetDatabase(&database);
        caller.SetTransaction(&tr);
        caller.SetSelectSQL("select ID, NOME, TIPO, UF, FANTASIA, CIDADE, ENDERECO, EMAIL from CLIENTE");
        caller.SetOrderByFields("CLIENTE.ID");
        caller.Open();
        caller.FieldByName("TIPO")->SetDisplayLabel("Tipo Pessoa");
        caller.FieldByName("TIPO")->SetDisplayWidth(1);
        caller.FieldByName("UF")->SetDisplayLabel("UF");
        caller.FieldByName("UF")->SetDisplayWidth(2);
    }
    void TearDown() override
    {
        caller.Close();
        if (tr.InTransaction())
            tr.Rollback();
    }

    test::TempDatabase db;
    TOrvIBDatabase database;
    TOrvIBTransaction tr;
    TCmDataSet caller;
};

TEST_F(FindInputRowColumns, EachCellStaysOverItsColumnAsTheListScrollsAndItsColumnsResize)
{
    struct Window {
        const char *name;
        std::function<TClsFindForm *()> make;
        std::function<TFindInputGrid *(TClsFindForm *)> input;
    };
    const Window windows[] = {
        {"locate", [] { return static_cast<TClsFindForm *>(CreateForm<TClsLocateForm>(nullptr)); },
         [](TClsFindForm *w) { return static_cast<TClsLocateForm *>(w)->grdInput; }},
        {"SQL search", [] { return static_cast<TClsFindForm *>(CreateForm<TClsSqlSearchForm>(nullptr)); },
         [](TClsFindForm *w) { return static_cast<TClsSqlSearchForm *>(w)->grdInput; }},
    };
    for (const Window &kind : windows) {
        SCOPED_TRACE(kind.name);
        TFormPtr<TClsFindForm> form(kind.make());
        form->SetSearchDataSet(&caller);
        form->SetFieldsText(QStringLiteral("@ID"));
        test::ScriptedModals modals;
        modals.Expect<TClsFindForm>([&](TClsFindForm *w) {
            TCmDBGrid *grid = w->grdBrowse;
            TFindInputGrid *input = kind.input(w);
            QCoreApplication::processEvents();
            QScrollBar *bar = grid->horizontalScrollBar();
            ASSERT_GT(bar->maximum(), 0) << "the list must be wider than its window";
            const int uf = grid->Columns().IndexOf(grid->Columns().ColumnOfField(QStringLiteral("UF")));
            const auto expectOver = [&](const char *after) {
                EXPECT_EQ(CellsOffTheirColumns(w, grid, input).join('\n').toStdString(), "") << after;
            };
            expectOver("opening");
            for (int i = 0; i < 2; ++i)
                Wheel(grid, QPoint(-120, 0));
            ASSERT_GT(bar->value(), 0) << "the wheel scrolled the list sideways";
            expectOver("the wheel to the right");
            Wheel(grid, QPoint(0, -120), Qt::AltModifier);
            expectOver("Alt and the wheel");
            bar->setValue(bar->maximum());
            expectOver("the scroll bar at its end");
            bar->setValue(0);
            expectOver("the scroll bar at its start");
            const int name = grid->Columns().IndexOf(grid->Columns().ColumnOfField(QStringLiteral("NOME")));
            DragColumnEdge(grid, name, -60);
            expectOver("the name's column narrowed");
            DragColumnEdge(grid, uf, 40);
            expectOver("the state's column widened");
            Wheel(grid, QPoint(-120, 0));
            expectOver("the wheel after the resizes");
            w->btCancel->click();
        });
        form->ShowModal();
    }
}

} // namespace
} // namespace tarvix
