// The office database's stored procedures as the access layer knows them: a transaction that
// only called procedures that read may run its statement again after a lost connection, so the
// list of those that only read is held to the database the scripts build.

#include <gtest/gtest.h>

#include <algorithm>

#include <QSet>

#include "platform/fb/statement_work.h"
#include "support/db_query.h"
#include "support/office_database.h"

namespace tarvix::test {
namespace {

// Every procedure the scripts create is listed, none is listed that they do not create, and each
// listed as only reading has a body that writes nothing (a procedure that writes is never one).
TEST(OfficeProcedures, TheListMatchesTheProceduresTheScriptsCreateAndWhatTheirBodiesDo)
{
    OfficeDatabase office;
    const QList<QVariantList> rows = QueryRows(
        office.Path(), QStringLiteral("select trim(RDB$PROCEDURE_NAME), RDB$PROCEDURE_SOURCE from RDB$PROCEDURES "
                                      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$PACKAGE_NAME is null"));
    ASSERT_FALSE(rows.isEmpty());
    QSet<QString> stored;
    for (const QVariantList &row : rows) {
        const QString name = row.value(0).toString();
        stored << name;
        SCOPED_TRACE(name.toStdString());
        const auto listed = std::find_if(OfficeProcedures().begin(), OfficeProcedures().end(),
                                         [&](const TOfficeProcedure &p) { return p.Name == name; });
        ASSERT_NE(listed, OfficeProcedures().end()) << "not in OfficeProcedures()";
        EXPECT_EQ(listed->OnlyReads, !CallMayWrite(row.value(1).toString())) << row.value(1).toString().toStdString();
    }
    for (const TOfficeProcedure &p : OfficeProcedures())
        EXPECT_TRUE(stored.contains(p.Name)) << p.Name.toStdString() << " is listed but not in the database";
}

// What a statement's text may do, as read past what only looks like a write.
TEST(OfficeProcedures, AStatementMayWriteOnlyByWhatItRuns)
{
    const struct {
        const char *sql;
        bool writes;
    } cases[] = {
        {"select TELA from USUARIO_LOG_TELAS(:MODULO)", false},
        {"execute procedure GETPARAMS(:P1, :P2, :P3, :P4, :P5, :P6)", false},
        {"Execute Procedure SETPARAMS\r (:P1, :P2)", true},
        {"execute procedure PROCEDIMENTO_NOVO", true},
        {"select * from USUARIO_LOG where LOG like '%delete%' -- update\n /* insert */", false},
        {"select LOG from USUARIO_LOG where LOG = 'it''s an update'", false},
        {"select ID from CLIENTE where ID = 1 for update with lock", false},
        {"select \"DELETE\" from T", false},
        {"execute block as begin update CLIENTE set NOME = 'A' where ID = 0; end", true},
        {"execute block returns (V varchar(10)) as begin execute statement 'select 1 from RDB$DATABASE' into :V; "
         "suspend; end",
         true},
        {"execute block returns (V varchar(100)) as begin execute procedure GETPARAMS('', '', '8', 'X', 0, 0) "
         "returning_values :V; suspend; end",
         false},
        {"merge into CLIENTE C using RDB$DATABASE on C.ID = 0 when matched then delete", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CallMayWrite(QString::fromUtf8(c.sql)), c.writes) << c.sql;
}

} // namespace
} // namespace tarvix::test
