/*
 * Holds script statements against a list of allowed forms and checks the verdict for each. A
 * statement that fits a rule comes back rewritten, with its literals moved out into bound values;
 * transaction commands and harmless header lines get verdicts of their own, and the rest is
 * refused with a reason in Portuguese. All tests build the same gate from PortalGate, so a change
 * to its rules can alter the outcome of cases in each table.
 */
#include <gtest/gtest.h>

#include "framework/schema/sql_statement_gate.h"

using namespace tarvix;

namespace {

// A rule names the verb, the table, the columns that may be written and the key columns the WHERE
// must give. Rights go by verb and table together: ANEXO may be updated but not deleted from. The
// insert rule has no keys and the delete rules have no columns to write.
TSqlStatementGate PortalGate()
{
    return TSqlStatementGate({
        {TSqlVerb::Update, QStringLiteral("ANEXO"), {QStringLiteral("QTD"), QStringLiteral("LAST_VIEW_DATE")},
         {QStringLiteral("ID")}},
        {TSqlVerb::Insert, QStringLiteral("SINC"), {QStringLiteral("TYPE_SINC"), QStringLiteral("LAST_SINC_DATE")}, {}},
        {TSqlVerb::Delete, QStringLiteral("SINC"), {}, {QStringLiteral("TYPE_SINC")}},
        {TSqlVerb::Delete, QStringLiteral("ITEM"), {}, {QStringLiteral("EMPRESA"), QStringLiteral("ID")}},
        {TSqlVerb::Update, QStringLiteral("ITEM"), {QStringLiteral("NOME")}, {QStringLiteral("EMPRESA"), QStringLiteral("ID")}},
    });
}

} // namespace

// The SQL that comes back is built anew, not copied: table and column names take the rule's
// spelling, and aliases, qualifiers and comments are gone. "UPDATE anexo A SET A.QTD = -1" thus
// becomes "update ANEXO set QTD = :P1".
TEST(SqlStatementGate, AllowedFormsComeBackBound)
{
    // Parameters are numbered as the literals appear, so "ID = 4 and EMPRESA = 1" binds 4 to P1
    // although the rule lists EMPRESA first. Null and current_date stay in the text and use no
    // number, which makes the key P1 in that case. Whole numbers are bound as 64-bit integers,
    // while 2.5 stays text. A doubled quote is undone inside its literal, and the drop table after
    // it remains part of the value.
    const struct {
        const char *statement;
        const char *sql;
        QVariantList values;
    } cases[] = {
        {"update ANEXO set QTD = 3, LAST_VIEW_DATE = '2024-05-02' where ID = 10",
         "update ANEXO set QTD = :P1, LAST_VIEW_DATE = :P2 where ID = :P3",
         {qlonglong(3), QStringLiteral("2024-05-02"), qlonglong(10)}},
        {"UPDATE anexo A SET A.QTD = -1 /* portal */ WHERE A.ID = 7", "update ANEXO set QTD = :P1 where ID = :P2",
         {qlonglong(-1), qlonglong(7)}},
        {"update ANEXO set LAST_VIEW_DATE = current_date, QTD = null where ID = 1",
         "update ANEXO set LAST_VIEW_DATE = current_date, QTD = null where ID = :P1", {qlonglong(1)}},
        {"insert into SINC (TYPE_SINC, LAST_SINC_DATE) values (2, 'x''; drop table ANEXO; --')",
         "insert into SINC (TYPE_SINC, LAST_SINC_DATE) values (:P1, :P2)",
         {qlonglong(2), QStringLiteral("x'; drop table ANEXO; --")}},
        {"delete from SINC where TYPE_SINC = 2.5", "delete from SINC where TYPE_SINC = :P1", {QStringLiteral("2.5")}},
        {"delete from ITEM where ID = 4 and EMPRESA = 1 -- linha 4", "delete from ITEM where ID = :P1 and EMPRESA = :P2",
         {qlonglong(4), qlonglong(1)}},
        {"update ITEM set NOME = 'a' where EMPRESA = 2 and ITEM.ID = 3",
         "update ITEM set NOME = :P1 where EMPRESA = :P2 and ID = :P3",
         {QStringLiteral("a"), qlonglong(2), qlonglong(3)}},
    };
    const TSqlStatementGate gate = PortalGate();
    for (const auto &c : cases) {
        TBoundSqlStatement bound;
        QString reason;
        // The bound statement has meaning only after this verdict, so another one ends the test
        // and prints the reason given.
        ASSERT_EQ(gate.Check(QString::fromUtf8(c.statement), &bound, &reason), TSqlStatementGate::TVerdict::Bound)
            << c.statement << " " << reason.toStdString();
        EXPECT_EQ(bound.Sql, QString::fromUtf8(c.sql)) << c.statement;
        EXPECT_EQ(bound.Values, c.values) << c.statement;
    }
}

// Several refused statements are valid SQL. An assignment takes a plain value, not a subquery, an
// expression such as QTD + 1 or a parameter, and the WHERE may only join key columns by equality
// with "and", so "ID > 0" and "or 1 = 1" both fail.
TEST(SqlStatementGate, EverythingElseIsRefusedWithItsReason)
{
    const TSqlStatementGate gate = PortalGate();
    // For ITEM both EMPRESA and ID must appear exactly once. Leaving ID out fails, and so does
    // giving it twice, even with the same value. Null and current_date may be assigned to a column
    // but not used for a key. Ordinary remarks such as "linha 4" pass in the test above; a comment
    // is refused when it holds another command or is never closed. Quoted names are refused even
    // when they spell an allowed table, since quotes make case and blanks count: "ID " is not ID.
    const struct {
        const char *statement;
        const char *reason; // part of the reason; null: any
    } cases[] = {
        {"drop table ANEXO", nullptr},
        {"create table X (A integer)", nullptr},
        {"alter table ANEXO add Z integer", nullptr},
        {"update CLIENTE set NOME = 'x' where ID = 1", "tabela CLIENTE"},
        {"update ANEXO set DESCRICAO = 'x' where ID = 1", "coluna DESCRICAO"},
        {"update ANEXO set QTD = 1", "sem WHERE"},
        {"update ANEXO set QTD = 1 where ID > 0", nullptr},
        {"update ANEXO set QTD = 1 where ID = 1 or 1 = 1", nullptr},
        {"update ANEXO set QTD = (select max(ID) from USUARIO) where ID = 1", nullptr},
        {"update ANEXO set QTD = QTD + 1 where ID = 1", nullptr},
        {"update ANEXO set QTD = 1, QTD = 2 where ID = 1", nullptr},
        {"update ANEXO set QTD = :P where ID = 1", nullptr},
        {"delete from ANEXO where ID = 1", nullptr}, // verb not allowed there
        {"delete from SINC", "DELETE sem WHERE"},
        {"insert into SINC values (2, '2024-01-01')", nullptr},
        {"insert into SINC (TYPE_SINC) select 1 from RDB$DATABASE", nullptr},
        {"insert into SINC (TYPE_SINC, LAST_SINC_DATE) values (1)", nullptr},
        {"insert into SINC (TYPE_SINC) values (1) returning TYPE_SINC", nullptr},
        {"execute procedure SETPARAMS('', '', '8', 'X', 0, 0, 'y')", nullptr},
        {"execute block as begin end", nullptr},
        {"select * from USUARIO", nullptr},
        {"set generator GEN_X to 0", "SET"},
        {"grant all on ANEXO to PUBLIC", nullptr},
        {"commit retain", nullptr},
        // Keys: every key column once, with a literal value.
        {"delete from ITEM where EMPRESA = 1", "chave ID não informada"},
        {"delete from ITEM where ID = 1 and ID = 1", "chave ID informada mais de uma vez"},
        {"delete from ITEM where EMPRESA = null and ID = 1", "chave EMPRESA sem valor"},
        {"delete from ITEM where EMPRESA = current_date and ID = 1", "chave EMPRESA sem valor"},
        {"update ITEM set NOME = 'x' where EMPRESA = 1 and ID = 1 and ID = 2", "mais de uma vez"},
        // Text the reader of the script would not see as it runs.
        {"update ANEXO set QTD = 1 where ID = 1 /* ; delete from ANEXO */", "comentário com outro comando"},
        {"update ANEXO set QTD = 1 where ID = 1 /* drop table ANEXO */", "comentário com outro comando"},
        {"update ANEXO set QTD = 1 where ID = 1 -- delete from ANEXO where ID = 2", "comentário com outro comando"},
        {"update ANEXO set QTD = 1 where ID = 1 /* nunca fechado", "comentário não fechado"},
        {"update ANEXO set QTD = 'unclosed where ID = 1", "texto entre aspas não fechado"},
        {"update ANEXO set QTD = 1 where ID = 1 returning QTD", "RETURNING"},
        {"merge into ANEXO A using SINC S on A.ID = S.TYPE_SINC when matched then delete", "tipo de comando"},
        {"update \"ANEXO\" set QTD = 1 where ID = 1", "entre aspas"},
        {"update ANEXO set \"QTD\" = 1 where ID = 1", "entre aspas"},
        {"update ANEXO set QTD = 1 where \"ID \" = 1", "entre aspas"},
        // Header lines: only the harmless forms.
        {"set sql dialect 1", "dialeto SQL 1"},
        {"set sql dialect 3, 1", nullptr},
        {"set names", nullptr},
        {"set autoddl maybe", nullptr},
        {"set transaction read committed", nullptr},
    };
    for (const auto &c : cases) {
        TBoundSqlStatement bound;
        QString reason;
        EXPECT_EQ(gate.Check(QString::fromUtf8(c.statement), &bound, &reason), TSqlStatementGate::TVerdict::Refused)
            << c.statement;
        // Each refusal must explain itself, including the rows that do not say which text they
        // expect.
        EXPECT_FALSE(reason.isEmpty()) << c.statement;
        // Only a part of the reason is compared, so the wording around it may change without
        // breaking the case.
        if (c.reason) {
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason))) << c.statement << " -> " << reason.toStdString();
        }
    }
}

// Header lines pass only in the listed forms: dialect 3 is ignored here, while dialect 1 is
// refused above. In the same way "commit work" ends a transaction, but "commit retain" is refused.
TEST(SqlStatementGate, TransactionAndHeaderLinesPassAsSuch)
{
    const TSqlStatementGate gate = PortalGate();
    const struct {
        const char *statement;
        TSqlStatementGate::TVerdict verdict;
    } cases[] = {
        {"commit work", TSqlStatementGate::TVerdict::Commit},
        {"ROLLBACK", TSqlStatementGate::TVerdict::Rollback},
        {"SET NAMES WIN1252", TSqlStatementGate::TVerdict::Ignored},
        {"set names utf8", TSqlStatementGate::TVerdict::Ignored},
        {"SET SQL DIALECT 3", TSqlStatementGate::TVerdict::Ignored},
        {"SET AUTODDL ON", TSqlStatementGate::TVerdict::Ignored},
        {"set autoddl off", TSqlStatementGate::TVerdict::Ignored},
        {"set autoddl", TSqlStatementGate::TVerdict::Ignored},
    };
    for (const auto &c : cases) {
        TBoundSqlStatement bound;
        QString reason;
        // The verdict is all that counts for these lines; the bound statement is passed because
        // Check takes one, and its contents are not looked at.
        EXPECT_EQ(gate.Check(QString::fromUtf8(c.statement), &bound, &reason), c.verdict)
            << c.statement << " " << reason.toStdString();
    }
}
