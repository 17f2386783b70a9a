// Every register window of the menu whose record carries rows in other tables, in the
// full-length office: Novo while another record with every row is on screen, the record typed,
// every line ticked, none or a mix, Gravar; then Alterar, the rows changed, Gravar. A window
// that only changes records: Alterar, its rows changed as a user does, Gravar, three times.
// After each save the rows read back from the database are exactly those the window showed, the
// other record keeps its own, and the user log names the record's number.

#include <memory>
#include <optional>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "forms/nav/nav_db_form.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/fields.h"
#include "startup/support/office_menu_fixture.h"
#include "startup/support/record_rows_cases.h"
#include "support/db_query.h"
#include "support/full_length_office.h"

namespace tarvix::test {
namespace {

class RecordRowsOfEveryRegister : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        office_ = SeedFullLengthOffice(dbPath_);
        for (const auto &[name, window] : RecordRowsWindows()) {
            for (const QString &statement : window.seed)
                Exec(statement.arg(kRecordRowsShown));
            // New records are numbered above every stored one, as the program's own saves leave it.
            if (!window.generator.isEmpty())
                Exec(QStringLiteral("alter sequence %1 restart with %2").arg(window.generator).arg(kRecordRowsShown + 10));
        }
        // The authorisation groups' window is in use.
        ClsDBDataModule->SetParamFor(QStringLiteral("USA_GRUPO_AUT"), QStringLiteral("T"), QString(),
                                     QStringLiteral("8"));
        witness_.emplace();
        ShowMainMenu();
        window_->AjustarMenuGrupoAutorizacao();
    }
    void TearDown() override
    {
        witness_.reset();
        OfficeMenuTest::TearDown();
    }
    std::string TakeShown() { return witness_->Take(); }
    QStringList Stored(const RecordRowsWindow &window, qint64 id)
    {
        return StoredRecordRows(window, id, [this](const QString &sql) { return QueryRows(dbPath_, sql); });
    }

    // Novo while the other record is shown, for each way of ticking; then Alterar.
    void JudgeNovoAndAlterar(TClsNavDBForm *form, const RecordRowsWindow &c);
    // Alterar of the window's record, its rows changed three times.
    void JudgeAlterar(TClsNavDBForm *form, const RecordRowsWindow &c);

    FullLengthOffice office_;
    std::optional<RecordRowsWitness> witness_;
};

void RecordRowsOfEveryRegister::JudgeNovoAndAlterar(TClsNavDBForm *form, const RecordRowsWindow &c)
{
    TDataSet *ds = form->ActiveDataSet();
    const QStringList shownRecordRows = Stored(c, kRecordRowsShown);
    ASSERT_FALSE(shownRecordRows.isEmpty());
    int round = 0;
    for (TickMode mode : {TickMode::All, TickMode::None, TickMode::Mix}) {
        SCOPED_TRACE(TickModeName(mode));
        ++round;
        ASSERT_NO_FATAL_FAILURE(ShowRecordWithRows(form, kRecordRowsShown));
        ASSERT_EQ(SortedRows(c.shown(form)), shownRecordRows) << "the record before Novo shows its rows";
        ClickOn(form->bbtNew);
        ASSERT_EQ(ds->State(), dsInsert);
        EXPECT_EQ(TakeShown(), "") << "Novo";
        c.type(form, round);
        EXPECT_EQ(TakeShown(), "") << "typing the record";
        TickLines(form, mode);
        EXPECT_EQ(TakeShown(), "") << "ticking";
        const QStringList typed = SortedRows(c.shown(form));
        ClickOn(form->bbtOk);
        EXPECT_EQ(TakeShown(), "") << "Gravar";
        ASSERT_EQ(ds->State(), dsBrowse);
        const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
        EXPECT_EQ(Stored(c, id), typed) << "the new record's rows";
        EXPECT_EQ(SortedRows(c.shown(form)), typed) << "shown after Gravar";
        EXPECT_EQ(Stored(c, kRecordRowsShown), shownRecordRows) << "the record shown before Novo";
        // The record's own line; each tick has its own beside it (judged by the whole life).
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO_LOG where TABLEID = %1 and FORMNAME = '%2' and "
                                        "LOG starting with 'Registro Inserido'")
                             .arg(id)
                             .arg(form->Name()))
                      .toInt(),
                  1)
            << "the log of the insertion names the record";

        // Alterar: the next way of ticking, from what the record shows.
        const TickMode next = mode == TickMode::All ? TickMode::Mix : mode == TickMode::None ? TickMode::All : TickMode::None;
        ClickOn(form->bbtModify);
        ASSERT_EQ(ds->State(), dsEdit);
        if (c.change)
            c.change(form);
        else
            TickLines(form, next);
        EXPECT_EQ(TakeShown(), "") << "changing the rows after Alterar";
        const QStringList changed = SortedRows(c.shown(form));
        EXPECT_NE(changed, typed);
        ClickOn(form->bbtOk);
        EXPECT_EQ(TakeShown(), "") << "Gravar after Alterar";
        ASSERT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(Stored(c, id), changed) << "the changed rows";
        EXPECT_EQ(Stored(c, kRecordRowsShown), shownRecordRows);
    }
}

void RecordRowsOfEveryRegister::JudgeAlterar(TClsNavDBForm *form, const RecordRowsWindow &c)
{
    TDataSet *ds = form->ActiveDataSet();
    const QStringList otherRecordRows = Stored(c, kRecordRowsShown);
    ASSERT_FALSE(otherRecordRows.isEmpty());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(ShowRecordWithRows(form, c.record));
        const QStringList before = Stored(c, c.record);
        ASSERT_EQ(SortedRows(c.shown(form)), before) << "the record shows its stored rows";
        ClickOn(form->bbtModify);
        ASSERT_EQ(ds->State(), dsEdit);
        c.type(form, round);
        EXPECT_EQ(TakeShown(), "") << "changing the rows";
        const QStringList typed = SortedRows(c.shown(form));
        EXPECT_NE(typed, before);
        EXPECT_EQ(Stored(c, c.record), before) << "nothing stored before Gravar";
        ClickOn(form->bbtOk);
        EXPECT_EQ(TakeShown(), "") << "Gravar";
        ASSERT_EQ(ds->State(), dsBrowse);
        EXPECT_EQ(Stored(c, c.record), typed) << "the rows as shown";
        EXPECT_EQ(SortedRows(c.shown(form)), typed) << "shown after Gravar";
        EXPECT_EQ(Stored(c, kRecordRowsShown), otherRecordRows) << "the other record";
    }
}

TEST_F(RecordRowsOfEveryRegister, NovoAfterARecordWithRowsAndAlterarStoreTheRowsAsShown)
{
    JudgeEveryRecordRowsWindow(window_, *witness_, [this](TClsNavDBForm *form, const RecordRowsWindow &c) {
        if (c.record > 0)
            JudgeAlterar(form, c);
        else
            JudgeNovoAndAlterar(form, c);
    });
}

} // namespace
} // namespace tarvix::test
