// The rows a register saves with its record, on a Firebird server killed under the window: a
// new record with its rows typed on workstation A (another record with rows on screen before
// Novo), the server killed and started again, workstation B saving a record with rows of its
// own under the number A's record was given at Novo; A's Gravar stores A's record under the
// next free number with A's rows under it, B's record keeps its own rows, and the user log
// names A's final number. A window that only changes records: A changes the record's rows, the
// server killed, B gives the same record a row of its own; A's Gravar stores A's rows beside
// B's. Every register window of the menu that declares record rows.

#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "forms/core/form.h"
#include "forms/nav/nav_db_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/fields.h"
#include "startup/mainwindow/main_menu.h"
#include "startup/server/server_menu_fixture.h"
#include "startup/support/office_menu_fixture.h"
#include "startup/support/record_rows_cases.h"
#include "support/full_length_office.h"

namespace tarvix::test {
namespace {

class FirebirdServerRecordRowsTest : public FirebirdServerMenuTest {
protected:
    void SetUp() override
    {
        FirebirdServerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Exec(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME, CNPJ_CPF, IMPORTAR_DADOS, UF, CIDADE) values "
                            "(%1, 'BETA', 'Beta Comércio de Materiais de Construção Ltda', '11222333000181', '1', "
                            "'SP', 'São José do Rio Preto')")
                 .arg(FullLengthOffice::kClient));
        for (const auto &[name, window] : RecordRowsWindows())
            for (const QString &statement : window.seed)
                Exec(statement.arg(kRecordRowsShown));
        witness_.emplace();
        ShowMainMenuOnServer();
    }
    void TearDown() override
    {
        Server().Start();
        // The windows close under the witness, as they were opened.
        if (window_)
            FreeForm(window_);
        window_ = nullptr;
        modules_.reset();
        witness_.reset();
        FirebirdServerMenuTest::TearDown();
    }
    std::string TakeShown() { return witness_->Take(); }
    QStringList Stored(const RecordRowsWindow &window, qint64 id)
    {
        return StoredRecordRows(window, id, [this](const QString &sql) { return Rows(sql); });
    }
    int LogLines(TClsNavDBForm *form, const QString &where)
    {
        return Scalar(QStringLiteral("select count(*) from USUARIO_LOG where FORMNAME = '%1' and %2")
                          .arg(form->Name(), where))
            .toInt();
    }

    // Novo on A, the server killed, B saving under A's number, A's Gravar.
    void JudgeNovo(TClsNavDBForm *form, const RecordRowsWindow &c);
    // Alterar on A, the server killed, B giving the record a row, A's Gravar.
    void JudgeAlterar(TClsNavDBForm *form, const RecordRowsWindow &c);

    std::optional<RecordRowsWitness> witness_;
};

void FirebirdServerRecordRowsTest::JudgeNovo(TClsNavDBForm *form, const RecordRowsWindow &c)
{
    TDataSet *ds = form->ActiveDataSet();
    ASSERT_NO_FATAL_FAILURE(ShowRecordWithRows(form, kRecordRowsShown));

    // A: Novo with its rows.
    ClickOn(form->bbtNew);
    ASSERT_EQ(ds->State(), dsInsert);
    c.type(form, 1);
    TickLines(form, TickMode::Mix);
    const QStringList typed = SortedRows(c.shown(form));
    ASSERT_FALSE(typed.isEmpty());
    const int taken = ds->FieldByName(QStringLiteral("ID"))->AsInteger();

    // The server killed; B saves its own record with its rows under A's number.
    Server().Crash();
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    for (const QString &statement : c.seed)
        Exec(statement.arg(taken));
    const QStringList theirs = Stored(c, taken);
    ASSERT_FALSE(theirs.isEmpty());
    const int free =
        Scalar(QStringLiteral("select max(ID) from %1").arg(qobject_cast<TCmDataSet *>(ds)->TableName())).toInt() + 1;

    // A's Gravar.
    ClickOn(form->bbtOk);
    const QString said = QString::fromStdString(TakeShown());
    EXPECT_TRUE(said.contains(QStringLiteral("O número %1, dado a este registro ao incluí-lo, foi usado por outro "
                                             "registro enquanto este era digitado. O registro foi gravado com o "
                                             "número %2.")
                                  .arg(taken)
                                  .arg(free)))
        << said.toStdString();
    ASSERT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), free);
    EXPECT_EQ(Stored(c, free), typed) << "A's rows under A's final number";
    EXPECT_EQ(Stored(c, taken), theirs) << "B's rows untouched";
    // The record's own line; a ticked row's lines sit beside it under the same number.
    EXPECT_EQ(LogLines(form, QStringLiteral("TABLEID = %1 and LOG starting with 'Registro Inserido'").arg(free)), 1)
        << "the log of the insertion names the final number";
    EXPECT_EQ(LogLines(form, QStringLiteral("TABLEID = %1").arg(taken)), 0);
    EXPECT_EQ(LogLines(form, QStringLiteral("LOG containing '>>%1|'").arg(taken)), 0)
        << "no log line names the number the record did not get";
}

void FirebirdServerRecordRowsTest::JudgeAlterar(TClsNavDBForm *form, const RecordRowsWindow &c)
{
    TDataSet *ds = form->ActiveDataSet();
    ASSERT_NO_FATAL_FAILURE(ShowRecordWithRows(form, c.record));
    const QStringList before = Stored(c, c.record);

    // A: Alterar, the rows changed.
    ClickOn(form->bbtModify);
    ASSERT_EQ(ds->State(), dsEdit);
    c.type(form, 1);
    const QStringList typed = SortedRows(c.shown(form));
    ASSERT_NE(typed, before);

    // The server killed; B gives the record a row of its own.
    Server().Crash();
    ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
    for (const QString &statement : c.others)
        Exec(statement.arg(c.record));
    QStringList theirs = Stored(c, c.record);
    for (const QString &row : before)
        theirs.removeOne(row);
    ASSERT_FALSE(theirs.isEmpty());

    // A's Gravar: A's rows beside B's, shown as stored.
    ClickOn(form->bbtOk);
    EXPECT_EQ(TakeShown(), "") << "Gravar";
    ASSERT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Stored(c, c.record), SortedRows(typed + theirs));
    EXPECT_EQ(SortedRows(c.shown(form)), SortedRows(typed + theirs)) << "shown after Gravar";
    EXPECT_GT(LogLines(form, QStringLiteral("TABLEID = %1").arg(c.record)), 0) << "the change logged";
}

TEST_F(FirebirdServerRecordRowsTest, ANewRecordsRowsGoUnderItsFinalNumberAfterTheServerWasKilled)
{
    JudgeEveryRecordRowsWindow(window_, *witness_, [this](TClsNavDBForm *form, const RecordRowsWindow &c) {
        if (c.record > 0)
            JudgeAlterar(form, c);
        else
            JudgeNovo(form, c);
    });
}

} // namespace
} // namespace tarvix::test
