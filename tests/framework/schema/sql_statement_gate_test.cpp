#include <gtest/gtest.h>

#include "framework/schema/sql_statement_gate.h"

using namespace tarvix;

namespace {

TSqlStatementGate PortalGate()
{
    return TSqlStatementGate({
        {TSqlVerb::Update, QStringLiteral("ANEXO"), {QStringLiteral("QTD"), QStringLiteral("LAST_VIEW_DATE")},
         {QStringLiteral("ID")}},
        {TSqlVerb::Insert, QStringLiteral("SINC"), {QStringLiteral("TYPE_SINC"), QStringLiteral("LAST_SINC_DATE")}, {}},
        {TSqlVerb::Delete, QStringLiteral("SINC"), {}, {QStringLiteral("TYPE_SINC")}},
    });
}

} // namespace

TEST(SqlStatementGate, AllowedFormsComeBackBound)
{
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
    };
    const TSqlStatementGate gate = PortalGate();
    for (const auto &c : cases) {
        TBoundSqlStatement bound;
        QString reason;
        ASSERT_EQ(gate.Check(QString::fromUtf8(c.statement), &bound, &reason), TSqlStatementGate::TVerdict::Bound)
            << c.statement << " " << reason.toStdString();
        EXPECT_EQ(bound.Sql, QString::fromUtf8(c.sql)) << c.statement;
        EXPECT_EQ(bound.Values, c.values) << c.statement;
    }
}

TEST(SqlStatementGate, EverythingElseIsRefused)
{
    const TSqlStatementGate gate = PortalGate();
    for (const char *statement : {
             "drop table ANEXO",
             "create table X (A integer)",
             "alter table ANEXO add Z integer",
             "update CLIENTE set NOME = 'x' where ID = 1",               // other table
             "update ANEXO set DESCRICAO = 'x' where ID = 1",            // other column
             "update ANEXO set QTD = 1",                                 // every row
             "update ANEXO set QTD = 1 where ID > 0",                    // not a key equality
             "update ANEXO set QTD = 1 where ID = 1 or 1 = 1",
             "update ANEXO set QTD = (select max(ID) from USUARIO) where ID = 1",
             "update ANEXO set QTD = QTD + 1 where ID = 1",
             "update ANEXO set QTD = 1, QTD = 2 where ID = 1",
             "update ANEXO set QTD = :P where ID = 1",
             "delete from ANEXO where ID = 1",                           // verb not allowed there
             "insert into SINC values (2, '2024-01-01')",                // no column list
             "insert into SINC (TYPE_SINC) select 1 from RDB$DATABASE",
             "insert into SINC (TYPE_SINC, LAST_SINC_DATE) values (1)",
             "execute procedure SETPARAMS('', '', '8', 'X', 0, 0, 'y')",
             "execute block as begin end",
             "select * from USUARIO",
             "set generator GEN_X to 0",
             "grant all on ANEXO to PUBLIC",
             "update ANEXO set QTD = 'unclosed where ID = 1",
             "commit retain",
         }) {
        TBoundSqlStatement bound;
        QString reason;
        EXPECT_EQ(gate.Check(QString::fromUtf8(statement), &bound, &reason), TSqlStatementGate::TVerdict::Refused)
            << statement;
        EXPECT_FALSE(reason.isEmpty()) << statement;
    }
    TBoundSqlStatement bound;
    QString reason;
    EXPECT_EQ(gate.Check(QStringLiteral("commit work"), &bound, &reason), TSqlStatementGate::TVerdict::Commit);
    EXPECT_EQ(gate.Check(QStringLiteral("ROLLBACK"), &bound, &reason), TSqlStatementGate::TVerdict::Rollback);
}
