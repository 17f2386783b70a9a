// The SQL search window over a real office database: a copy of the caller's select with its
// parameters and field settings, the field list, the filter window narrowing the copy with bound
// values, the caller placed on the chosen record (or back on its own with Fechar).
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "forms/search/filters_form.h"
#include "forms/search/input_row.h"
#include "forms/search/sql_search_form.h"
#include "forms/locate/locate_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "support/fb_temp_database.h"
#include "support/message_script.h"
#include "tests/forms/search/input_row_typing.h"
#include "tests/forms/core/modal_script.h"

namespace tarvix {
namespace {

// Drives the search windows through scripted modal steps over a temporary database. SetUp opens
// the caller's data set on record 2 and hands it to the SQL search window; ShowModal then runs the
// script queued beforehand, which clicks buttons and reads the window's own query. What happened
// to the caller is checked afterwards, once the window has been destroyed. The last test does the
// same with a locate window of its own.
class SqlSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Row 4 holds a real % and _ so that a filter can look for them as plain characters. Dates
        // do not follow the IDs: row 3 falls before row 2.
        db.Execute({
            "create table FERIADO (ID integer not null primary key, DATA date, DESCRICAO varchar(60), "
            "TIPO char(1))",
            "insert into FERIADO values (1, '2024-01-01', 'Confraternização', 'N')",
            "insert into FERIADO values (2, '2024-04-21', 'Tiradentes', 'N')",
            "insert into FERIADO values (3, '2024-01-25', 'Aniversário de São Paulo', 'M')",
            "insert into FERIADO values (4, '2024-11-20', 'Consciência Negra 50% _', 'M')",
        });
        database.SetDatabaseName(db.Path());
        database.SetParams(db.Params());
        database.SetLoginPrompt(false);
        database.Open();
        tr.SetDefaultDatabase(&database);
        tr.SetParams({"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        caller.SetDatabase(&database);
        caller.SetTransaction(&tr);
        // Lower-case literal: the copy must keep it as written to return the same rows.
        caller.SetSelectSQL("select ID, DATA, DESCRICAO, TIPO from FERIADO where TIPO <> :TIPO or DESCRICAO = 'x'");
        caller.SetOrderByFields("FERIADO.ID");
        // No row has TIPO z, so the condition keeps all four rows, and no description equals 'x'.
        // A copy that lost the parameter's value could not be relied on to return the same four.
        caller.ParamByName("TIPO").SetAsString("z");
        caller.Open();
        // Set on the caller alone, so finding this label on the window's query shows that field
        // settings were carried over.
        caller.FieldByName("DESCRICAO")->SetDisplayLabel("Descrição");
        // Record 2 is neither the first nor the last, so a return to it cannot be mistaken for a
        // data set that was merely reopened or left at its end.
        caller.LocateByID(2);
        form.reset(CreateForm<TClsSqlSearchForm>(nullptr));
        form->SetSearchDataSet(&caller);
    }
    void TearDown() override
    {
        // The window was given a pointer to the caller, so it goes before the caller is closed.
        // Tests that have already reset it are unaffected, as resetting an empty pointer does
        // nothing.
        form.reset();
        caller.Close();
        if (tr.InTransaction())
            tr.Rollback();
    }
    // Reads through form, so it may be used only while the window exists; after form.reset() the
    // tests ask the caller instead.
    int QueryId() const { return form->Query()->GetCurrentID(); }
    int RowCount() const { return form->Query()->RecordCount(); }

    // Members are destroyed in reverse order, so the window, data set, transaction and connection
    // each go before what they depend on. Keep the order when adding one.
    test::TempDatabase db;
    TOrvIBDatabase database;
    TOrvIBTransaction tr;
    TCmDataSet caller;
    TFormPtr<TClsSqlSearchForm> form;
};

TEST_F(SqlSearch, BrowsesACopyWithTheCallersParametersAndSettings)
{
    // The leading @ makes this a list of fields to leave out: TIPO is dropped and the other three
    // stay, in the list and in the input row alike.
    form->SetFieldsText("@TIPO");
    test::ScriptedModals modals;
    modals.Expect<TClsSqlSearchForm>([&](TClsSqlSearchForm *w) {
        EXPECT_EQ(w->Query()->SelectSQL(), caller.SelectSQL());
        EXPECT_EQ(RowCount(), 4);
        EXPECT_EQ(w->Query()->FieldByName("DESCRICAO")->DisplayLabel(), "Descrição");
        EXPECT_EQ(w->VisibleColumns(), QStringList({"ID", "DATA", "DESCRICAO"}));
        EXPECT_EQ(w->grdInput->Fields(), QStringList({"ID", "DATA", "DESCRICAO"}));
        for (int c = 0; c < w->grdInput->columnCount(); ++c)
            EXPECT_GE(test::VisibleInputCell(w->grdInput, c).height(), w->grdInput->fontMetrics().height()) << c;
        // Column 2 is DESCRICAO. The lower-case word stands at the end of "Aniversário de São
        // Paulo", so reaching record 3 needs a match inside the text that ignores case.
        test::ClickInputCellAndType(w->grdInput, 2, "paulo");
        QTest::mouseClick(w->btLocate, Qt::LeftButton);
        EXPECT_EQ(QueryId(), 3);
        w->btOk->click();
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    form.reset();
    EXPECT_EQ(caller.GetCurrentID(), 3);
    EXPECT_EQ(caller.OrderByFields(), "FERIADO.ID");
}

// A paste of 100,000 characters into the input row's cells goes in at once and stops at what the
// searched field holds: a text its declared length, a number or a date what it can be written in.
TEST_F(SqlSearch, ALongPasteIntoTheInputRowEndsAtOnceAtTheFieldsLength)
{
    test::ScriptedModals modals;
    modals.Expect<TClsSqlSearchForm>([&](TClsSqlSearchForm *w) {
        const struct {
            const char *field;
            int length;
        } cells[] = {{"ID", 32}, {"DATA", 10}, {"DESCRICAO", 60}};
        for (const auto &cell : cells) {
            SCOPED_TRACE(cell.field);
            const int column = int(w->grdInput->Fields().indexOf(QString::fromLatin1(cell.field)));
            ASSERT_GE(column, 0);
            // Typing an empty text only clicks the cell, which gives it the focus before the
            // paste.
            test::ClickInputCellAndType(w->grdInput, column, "");
            QApplication::clipboard()->setText(QString(100000, QLatin1Char('9')));
            QElapsedTimer clock;
            // Started after the clipboard is filled, so that the limit measures the paste alone.
            clock.start();
            QTest::keyClick(w->grdInput->Cell(column), Qt::Key_V, Qt::ControlModifier);
            EXPECT_LT(clock.elapsed(), 2000);
            EXPECT_EQ(w->grdInput->Cell(column)->text(), QString(cell.length, QLatin1Char('9')));
        }
        w->btCancel->click();
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
}

TEST_F(SqlSearch, FecharPutsTheCallerBackOnItsRecord)
{
    test::ScriptedModals modals;
    modals.Expect<TClsSqlSearchForm>([&](TClsSqlSearchForm *w) {
        // Moves the window's query to record 4 while the caller stands on 2, so a caller that
        // followed the query would be noticed.
        w->Query()->Last();
        w->btCancel->click();
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    form.reset();
    EXPECT_EQ(caller.GetCurrentID(), 2);
}

TEST_F(SqlSearch, FilterWindowNarrowsTheCopyWithBoundValues)
{
    test::ScriptedModals modals;
    // The click on CmButton1 opens the filter window, whose script, queued further down, runs to
    // its end before the click returns. That is why the row count can be checked on the next line.
    // The two filter scripts serve the two clicks in turn.
    modals.Expect<TClsSqlSearchForm>([&](TClsSqlSearchForm *w) {
        w->CmButton1->click();
        EXPECT_EQ(RowCount(), 2);
        EXPECT_TRUE(w->Query()->SelectSQL().contains(":TVX_F1"));
        w->CmButton1->click(); // same data set: the criteria are still there, applied again
        EXPECT_EQ(RowCount(), 2);
        w->btCancel->click();
    });
    modals.Expect<TClsSqlSearchFiltersForm>([&](TClsSqlSearchFiltersForm *f) {
        ASSERT_EQ(f->lbFields->count(), 4);
        f->lbFields->setCurrentRow(2); // Descrição
        f->rbLike->click();
        // One value per line, and the blank line adds none. "são" finds record 3 and "50% _"
        // record 4, which gives the two rows expected above.
        f->mmEqualVals->setPlainText("são\n\n50% _");
        f->CmButton1->click();
        ASSERT_EQ(f->lbFilters->count(), 1);
        EXPECT_EQ(f->lbFilters->item(0)->text(), "Descrição contém são ou 50% _");
        f->bbtOk->click();
    });
    modals.Expect<TClsSqlSearchFiltersForm>([&](TClsSqlSearchFiltersForm *f) {
        EXPECT_EQ(f->lbFilters->count(), 1);
        f->bbtOk->click();
    });
    form->ShowModal();
}

TEST_F(SqlSearch, FilterRangesWithOneBoundAndBadDatesLoseNothing)
{
    test::ScriptedModals modals;
    test::ScriptedMessages messages;
    messages.Expect("Data inválida", BoxResult::Ok);
    modals.Expect<TClsSqlSearchForm>([&](TClsSqlSearchForm *w) {
        w->CmButton1->click();
        // Those are 21 April and 20 November; both January dates fall out.
        EXPECT_EQ(RowCount(), 2); // dates from 01/04/2024 on
        w->btCancel->click();
    });
    modals.Expect<TClsSqlSearchFiltersForm>([&](TClsSqlSearchFiltersForm *f) {
        f->lbFields->setCurrentRow(1); // DATA
        f->rbRange->click();
        // This date does not exist, yet the criterion still enters the list: it is refused only
        // when OK builds the query, which brings up the expected message.
        f->edtMin->setText("31/02/2024");
        f->CmButton1->click();
        f->bbtOk->click(); // refused: the window stays, the criterion and the query as they were
        EXPECT_EQ(f->ModalResult(), mrNone);
        EXPECT_EQ(f->lbFilters->count(), 1);
        EXPECT_EQ(RowCount(), 4);
        f->edtMin->setText("01/04/2024");
        f->CmButton1->click();
        // The entry that held 31/02/2024 now shows the new date. Had the old criterion stayed
        // beside it, OK would be refused again.
        EXPECT_EQ(f->lbFilters->item(0)->text(), "DATA maior que 01/04/2024");
        f->bbtOk->click();
    });
    form->ShowModal();
}

} // namespace
} // namespace tarvix

namespace tarvix {
namespace {

// A title click that re-ordered the caller is undone when the window goes, on the same record.
TEST_F(SqlSearch, TheCallersOrderingComesBackOnTheChosenRecord)
{
    TFormPtr<TClsLocateForm> locate(CreateForm<TClsLocateForm>(nullptr));
    locate->SetSearchDataSet(&caller);
    test::ScriptedModals modals;
    modals.Expect<TClsLocateForm>([&](TClsLocateForm *w) {
        // Reorders the caller as a title click would: closed, given the new order, opened again
        // and placed on record 4.
        caller.Close();
        caller.SetOrderByFields("FERIADO.DESCRICAO");
        caller.Open();
        caller.LocateByID(4);
        w->btOk->click();
    });
    EXPECT_EQ(locate->ShowModal(), mrOk);
    locate.reset();
    EXPECT_EQ(caller.OrderByFields(), "FERIADO.ID");
    EXPECT_EQ(caller.GetCurrentID(), 4);
    // The property alone would not prove that the rows were read again in the old order. By ID the
    // first record is 1; by description it would be 3, "Aniversário de São Paulo".
    caller.First();
    EXPECT_EQ(caller.GetCurrentID(), 1);
}

} // namespace
} // namespace tarvix
