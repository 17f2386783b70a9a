// The statement component: first row on execute, columns by name, null without a row,
// procedures with bound values, and texts run at once.
#include <gtest/gtest.h>

#include "framework/data/cm_ibsql.h"
#include "office_db_fixture.h"
#include "platform/core/exceptions.h"

namespace tarvix {
namespace {

// Exercises TCmIBSQL against the fixture's temporary database: statements with named parameters,
// procedure calls and texts run at once. SetUp adds a table and a procedure that echoes its
// inputs, then attaches `q` to the fixture's connection and transaction. Results are read through
// `q` inside `tr`, or through Scalar, which works in a transaction of its own and so sees what
// `tr` has committed, not its pending changes.
class CmIBSQLTest : public test::OfficeDbTest {
protected:
    void SetUp() override
    {
        OfficeDbTest::SetUp();
        // GUARDA makes bad binding visible: TOTAL adds 1, so two zeros still give 1, and TEXTO is
        // a concatenation, which SQL turns into null as soon as A or D arrives as null.
        db.Execute({
            "create table RECEBIDO (A varchar(40), B varchar(20), C varchar(20), D varchar(40), E integer, F integer)",
            "create procedure GUARDA (A varchar(40), B varchar(20), C varchar(20), D varchar(40), E integer, F integer) "
            "returns (TOTAL integer, TEXTO varchar(200)) as begin "
            "insert into RECEBIDO values (:A, :B, :C, :D, :E, :F); "
            "TOTAL = :E + :F + 1; TEXTO = '[' || :A || '|' || :D || ']'; suspend; end",
        });
        q.SetDatabase(&database);
        q.SetTransaction(&tr);
    }

    // As a member of the derived class, `q` is destroyed before the fixture's `tr` and `database`,
    // whose addresses it was given.
    TCmIBSQL q;
};

TEST_F(CmIBSQLTest, ExecQueryStandsOnTheFirstRowAndReadsColumnsByName)
{
    q.SetSQL("select ID, NOME, VALOR, NASC from CLIENTE where ATIVO = :ATIVO order by ID");
    q.ParamByName("ATIVO").SetAsString("S");
    q.ExecQuery();
    // Nothing here called StartTransaction; executing the statement started it.
    EXPECT_TRUE(tr.InTransaction());
    // ATIVO = 'S' leaves rows 1 and 3, so Ana comes first and Next goes straight to Carla.
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("nome").AsString(), QStringLiteral("Ana"));
    EXPECT_EQ(q.FieldByName("VALOR").AsCurrency(), Currency::FromDouble(10.5));
    EXPECT_EQ(q.FieldByName("NASC").AsDate(), QDate(2020, 1, 31));
    q.Next();
    EXPECT_EQ(q.FieldByName("NOME").AsString(), QStringLiteral("Carla"));
    // A null amount also reads as zero, so IsNull is what tells the two apart.
    EXPECT_TRUE(q.FieldByName("VALOR").IsNull());
    EXPECT_EQ(q.FieldByName("VALOR").AsCurrency(), Currency());
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.FieldByName("NAO_EXISTE"), EDatabaseError);
}

TEST_F(CmIBSQLTest, WithoutARowEveryColumnReadsNull)
{
    q.SetSQL("select ID, NOME, NASC from CLIENTE where ID = :ID");
    q.ParamByName("ID").SetAsInteger(999);
    q.ExecQuery();
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.FieldByName("NOME").IsNull());
    EXPECT_EQ(q.FieldByName("NOME").AsString(), QString());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 0);
    // Without a row the typed readers fall back to an empty text, 0 and an invalid date instead of
    // raising.
    EXPECT_FALSE(q.FieldByName("NASC").AsDate().isValid());
    // the same statement with another value finds its row again
    q.ParamByName("ID").SetAsInteger(3);
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName("NOME").AsString(), QStringLiteral("Carla"));
}

TEST_F(CmIBSQLTest, ProcedureValuesAreBoundAsTextEmptyTextsAndApostrophesIncluded)
{
    q.ExecuteProcedure("GUARDA", QVariantList{"", "", "", "NAME", 0, 0});
    // The text holds placeholders P1 to P6 in argument order, not the values, and a carriage
    // return after the name.
    EXPECT_EQ(q.SQLText(), QStringLiteral("Execute Procedure GUARDA\r (:P1, :P2, :P3, :P4, :P5, :P6)"));
    EXPECT_EQ(q.FieldByName("TOTAL").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("TEXTO").AsString(), QStringLiteral("[|NAME]"));

    // "2" and "3" arrive as texts and still fill the integer parameters: 2 + 3 + 1 = 6.
    q.ExecuteProcedure("GUARDA", QStringList{"x'; drop table CLIENTE; --", "", "", "D'Ávila", "2", "3"});
    EXPECT_EQ(q.FieldByName("TOTAL").AsInteger(), 6);
    EXPECT_EQ(q.FieldByName("TEXTO").AsString(), QStringLiteral("[x'; drop table CLIENTE; --|D'Ávila]"));
    // The commit has to come before the Scalar checks, which could not see the pending rows.
    tr.Commit();

    // empty texts stay empty texts, not nulls
    EXPECT_EQ(Scalar("select count(*) from RECEBIDO where A = '' and B = '' and C = '' and D = 'NAME' "
                     "and E = 0 and F = 0").toInt(), 1);
    EXPECT_EQ(Scalar("select D from RECEBIDO where E = 2").toString(), QStringLiteral("D'Ávila"));
    EXPECT_EQ(Scalar("select count(*) from CLIENTE").toInt(), 3);
}

TEST_F(CmIBSQLTest, AProcedureNameMustBeAPlainIdentifier)
{
    // The name becomes part of the statement text and cannot be bound like the values, so anything
    // beyond an identifier is refused.
    EXPECT_THROW(q.ExecuteProcedure("GUARDA (1); delete from CLIENTE", QVariantList{}), EDatabaseError);
    EXPECT_THROW(q.ExecuteProcedure("", QVariantList{}), EDatabaseError);
}

TEST_F(CmIBSQLTest, ExecuteTextRunsAtOnceAndCountsRows)
{
    q.ExecuteText("update CLIENTE set ATIVO = 'N' where ATIVO = 'S'");
    EXPECT_EQ(q.RowsAffected(), 2);
    q.ExecuteText("select current_time from RDB$DATABASE");
    EXPECT_FALSE(q.Eof());
    EXPECT_FALSE(q.Fields(0).IsNull());
    // The update was still pending in `tr`, so the rollback brings both 'S' rows back.
    tr.Rollback();
    EXPECT_EQ(Scalar("select count(*) from CLIENTE where ATIVO = 'S'").toInt(), 2);
}

TEST_F(CmIBSQLTest, AnInvalidStatementRaisesTheEngineError)
{
    q.SetSQL("select NAO_EXISTE from CLIENTE");
    EXPECT_THROW(q.ExecQuery(), EDatabaseError);
    // This statement is valid SQL but has neither a database nor a transaction, which is an error
    // of its own.
    TCmIBSQL orphan;
    orphan.SetSQL("select 1 from RDB$DATABASE");
    EXPECT_THROW(orphan.ExecQuery(), EDatabaseError);
}

} // namespace
} // namespace tarvix
